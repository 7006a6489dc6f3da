#include "args.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "ownfiles.h"
#include "plat_path.h"

void Usage()
{
    std::printf("Lekvano - M$ Word to RTF converter, ver 1.2\n");
    std::printf("\nUsage: lekvano.exe infile.doc [outfile.rtf]\n");
}

namespace
{

int refuse(const std::string& temporary, const std::string& other)
{
    std::printf("\n004: Temporary file %s would overwrite %s", temporary.c_str(), other.c_str());
    return -1;
}

int refuseOutput(const std::string& output, const std::string& other)
{
    std::printf("\n004: Output file %s would overwrite %s ", output.c_str(), other.c_str());
    return -1;
}

// The directory of a path with its links and "." and ".." resolved, or
// empty when it does not exist.
std::string resolvedDirectory(const plat_PathParts& parts)
{
    std::string dir = parts.drive + parts.dir;
    if (dir.empty())
        dir = ".";
    char resolved[PATH_MAX];
    return realpath(dir.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Whether two paths name one file although they are spelled differently
// ("x/in.tmp" and "./x/in.tmp", or two links to one file).
bool sameFile(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    const plat_PathParts pa = plat_splitPath(a);
    const plat_PathParts pb = plat_splitPath(b);
    if (pa.name + pa.ext != pb.name + pb.ext)
        return false;
    const std::string da = resolvedDirectory(pa);
    return !da.empty() && da == resolvedDirectory(pb);
}

} // namespace

int parseArguments(int argc, char** argv, ConvertPaths& paths)
{
    if (argc != 2 && argc != 3)
    {
        Usage();
        return -1;
    }

    paths.input = argv[1];
    plat_PathParts parts = plat_splitPath(paths.input);
    paths.output = argc == 3 ? std::string(argv[2])
                             : plat_joinPath(parts.drive, parts.dir, parts.name, ".rtf");
    paths.temporary = plat_joinPath(parts.drive, parts.dir, parts.name, ".tmp");

    // The temporary file is written, read back and deleted: it must be
    // neither the input nor the output.
    if (sameFile(paths.temporary, paths.input))
        return refuse(paths.temporary, paths.input);
    if (sameFile(paths.temporary, paths.output))
        return refuse(paths.temporary, paths.output);
    // The input is read while the output is written; and a link to the
    // temporary file names a file the run deletes.
    if (sameFile(paths.output, paths.input))
        return refuseOutput(paths.output, paths.input);
    if (sameFile(linkChainEnd(paths.output), paths.temporary))
        return refuseOutput(paths.output, paths.temporary);
    return 0;
}
