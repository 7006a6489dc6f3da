// The one line on standard error that names the file a run failed on and
// why, besides the fixed message and status on standard output, so that a
// log of many runs tells which file failed and what to do about it.
#ifndef LEKVANO_CAUSE_H
#define LEKVANO_CAUSE_H

#include <string>

// Writes "lekvano: <file>: <cause>" and a line break on standard error.
void tellCause(const std::string& file, const std::string& cause);

// The system's text for an errno value.
std::string systemError(int error);

#endif
