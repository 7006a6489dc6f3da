// Where an output path leads, resolved the way the kernel would open it:
// "/" is the only separator, a link's target is taken relative to the
// link's own folder, a chain ends after as many links as the kernel
// follows, and a link in a sticky, world-writable folder is followed only
// where the kernel's protected-symlinks rule allows it.
#ifndef LEKVANO_OUTPATH_H
#define LEKVANO_OUTPATH_H

#include <sys/stat.h>

#include <string>

struct OutputPlace
{
    int stream = -1;      // 1 or 2 when the path names the program's own standard output or error
    std::string path;     // otherwise the file written: the end of the path's link chain
    bool exists = false;  // whether something is at path
    struct stat st{};     // what is there, when it exists
};

// Fills place; false, with errno set, when the path cannot be written as a
// file: a link loop or too long a chain (ELOOP), a link the protected-
// symlinks rule refuses (EACCES), a name too long (ENAMETOOLONG), a
// missing folder (ENOENT, ENOTDIR), a folder (EISDIR), a descriptor of
// this process that is not open or a standard stream the caller closed
// (EBADF).
bool resolveOutput(const std::string& output, OutputPlace& place);

// Whether two looks at files saw one file: the same device and inode.
bool sameFile(const struct stat& a, const struct stat& b);

// Whether two paths lead to one file (links followed), or, where neither
// exists, name one place: the same last name in the same folder.
bool samePlace(const std::string& a, const std::string& b);

// Whether the resolved output is the file at path.
bool samePlace(const OutputPlace& place, const std::string& path);

// The folder a path's last name lies in ("." when the path has no "/").
std::string folderOf(const std::string& path);

// The path's last name (all of it when it has no "/").
std::string lastNameOf(const std::string& path);

// A descriptor of the folder a path's last name lies in, for the steps on
// that folder to take through (it needs no right to read the folder), or
// -1 with errno set.
int openFolderOf(const std::string& path);

#endif
