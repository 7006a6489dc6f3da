#include "args.h"

#include <cstdio>

#include "cause.h"
#include "exit_status.h"
#include "outpath.h"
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
    tellCause(temporary, "would overwrite " + other);
    return EXIT_STATUS_NOT_READ;
}

} // namespace

int refuseOutput(const std::string& output, const std::string& other)
{
    std::printf("\n004: Output file %s would overwrite %s ", output.c_str(), other.c_str());
    tellCause(output, "would overwrite " + other);
    return EXIT_STATUS_NOT_READ;
}

int parseArguments(int argc, char** argv, ConvertPaths& paths)
{
    if (argc != 2 && argc != 3)
    {
        Usage();
        return EXIT_STATUS_NOT_READ;
    }

    paths.input = argv[1];
    plat_PathParts parts = plat_splitPath(paths.input);
    paths.output = argc == 3 ? std::string(argv[2])
                             : plat_joinPath(parts.drive, parts.dir, parts.name, ".rtf");
    paths.temporary = plat_joinPath(parts.drive, parts.dir, parts.name, ".tmp");

    // The temporary file is written, read back and deleted: it must be
    // neither the input nor the output.  Names are compared as the system
    // opens them: a backslash or "c:" is part of a name like any other.
    if (samePlace(paths.temporary, paths.input))
        return refuse(paths.temporary, paths.input);
    if (samePlace(paths.temporary, paths.output))
        return refuse(paths.temporary, paths.output);
    // The input is read while the output is written; and the temporary
    // file, reached through a link, is a file the run deletes.  An output
    // that cannot be resolved is refused later, as one that cannot be made.
    OutputPlace place;
    const bool resolved = resolveOutput(paths.output, place);
    if (samePlace(paths.output, paths.input) || (resolved && samePlace(place, paths.input)))
        return refuseOutput(paths.output, paths.input);
    if (resolved && samePlace(place, paths.temporary))
        return refuseOutput(paths.output, paths.temporary);
    return EXIT_STATUS_OK;
}
