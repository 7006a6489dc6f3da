/*
 * Writes the one-line cause on standard error and turns errno values into text.
 */
#include "cause.h"

#include <cstdio>
#include <cstring>

void tellCause(const std::string& file, const std::string& cause)
{
    std::fprintf(stderr, "lekvano: %s: %s\n", file.c_str(), cause.c_str());
}

std::string systemError(int error)
{
    return std::strerror(error);
}
