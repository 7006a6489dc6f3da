// The command line: argument check, usage text, and the output and
// temporary paths derived from the input path.
#ifndef LEKVANO_ARGS_H
#define LEKVANO_ARGS_H

#include <string>

struct ConvertPaths
{
    std::string input;
    std::string output;
    std::string temporary;  // the input's drive, directory and name with ".tmp"
};

// Prints the banner and the usage text on standard output.
void Usage();

// Checks the arguments of main and fills paths.  Returns EXIT_STATUS_OK when
// the run can go on; otherwise the status main must end with
// (EXIT_STATUS_NOT_READ, exit_status.h), after the usage text
// or a refusal has been printed: of a temporary path that would overwrite
// the input or the output, or of an output path that names the input (in
// any spelling, or through a link) or is a link to the temporary file.
// Nothing is read or written.
int parseArguments(int argc, char** argv, ConvertPaths& paths);

// Prints the refusal of an output path that would overwrite other (the
// input or the temporary file); returns the status main must end with.
int refuseOutput(const std::string& output, const std::string& other);

#endif
