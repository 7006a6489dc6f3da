// The statuses the converter's steps end with, so that main, the argument
// check and the rewrite agree on them; scripts tell the failures apart by
// them (a shell sees -1, -2 and -3 as 255, 254 and 253).
#ifndef LEKVANO_EXIT_STATUS_H
#define LEKVANO_EXIT_STATUS_H

// What the program ends with.
enum ExitStatus
{
    // Converted; from a step of the run, the run goes on.
    EXIT_STATUS_OK = 0,
    // Nothing converted: the usage text, paths that would overwrite one
    // another, a temporary file in the way, or a document not read.
    EXIT_STATUS_NOT_READ = -1,
    // The temporary RTF file was not written.
    EXIT_STATUS_NOT_SAVED = -2,
    // The output cannot be made, or its rewrite failed.
    EXIT_STATUS_NO_OUTPUT = -3
};

// What the rewrite, convert(), returns.
enum ConvertResult
{
    CONVERT_DONE = 0,
    CONVERT_INPUT_UNREADABLE = 1,
    CONVERT_OUTPUT_NOT_CREATED = 2,
    CONVERT_OUTPUT_INCOMPLETE = 3
};

#endif
