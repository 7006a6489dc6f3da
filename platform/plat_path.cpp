/*
 * Splits a path into drive, directory, base name and extension strings and joins them again,
 * taking both "/" and "\" as separators.
 */
#include "plat_path.h"

#include "ut_ctype.h"

namespace
{

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

plat_PathParts plat_splitPath(const std::string& path)
{
    plat_PathParts parts;
    std::string rest = path;
    // Only a letter followed by a colon is a drive: "C:x/a.txt" gives drive "C:" and directory
    // "x/".
    if (rest.size() >= 2 && UT_isLetter(rest[0]) && rest[1] == ':')
    {
        parts.drive = rest.substr(0, 2);
        rest.erase(0, 2);
    }

    std::string::size_type sep = rest.find_last_of("/\\");
    std::string file = rest;
    if (sep != std::string::npos)
    {
        parts.dir = rest.substr(0, sep + 1);
        file = rest.substr(sep + 1);
    }

    std::string::size_type dot = file.rfind('.');
    // A dot first in the component, as in ".profile", leaves no extension; "a.b.c" splits into
    // "a.b" and ".c".
    if (dot == std::string::npos || dot == 0)
        parts.name = file;
    else
    {
        parts.name = file.substr(0, dot);
        parts.ext = file.substr(dot);
    }
    return parts;
}

std::string plat_joinPath(const std::string& drive, const std::string& dir,
                          const std::string& name, const std::string& ext)
{
    std::string path = drive + dir;
    // An empty directory adds no "/", so a bare name stays relative.
    if (!dir.empty() && !isSeparator(dir.back()))
        path += '/';
    path += name;
    if (!ext.empty() && ext[0] != '.')
        path += '.';
    path += ext;
    return path;
}
