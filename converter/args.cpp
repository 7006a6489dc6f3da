#include "args.h"

#include <cstdio>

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
    if (paths.temporary == paths.input)
        return refuse(paths.temporary, paths.input);
    if (paths.temporary == paths.output)
        return refuse(paths.temporary, paths.output);
    return 0;
}
