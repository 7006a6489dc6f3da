// Splitting a path into drive, directory, base name and extension, and
// joining such parts again.  Parts are never truncated.
#ifndef LEKVANO_PLAT_PATH_H
#define LEKVANO_PLAT_PATH_H

#include <string>

struct plat_PathParts
{
    std::string drive;  // "X:" or empty
    std::string dir;    // up to and including the last "/" or "\", or empty
    std::string name;   // the last component without its extension
    std::string ext;    // from the last "." of the component on, or empty
};

// A component whose only "." is its first character has no extension.
plat_PathParts plat_splitPath(const std::string& path);

// drive + dir + name + ext; a "/" is put after a directory that does not end
// in a separator, and a "." before an extension that lacks one.
std::string plat_joinPath(const std::string& drive, const std::string& dir,
                          const std::string& name, const std::string& ext);

#endif
