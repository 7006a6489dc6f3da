// Scratch files for fuzz targets whose code under test reads or writes by
// path.  Each fuzzing process gets its own directory, so parallel jobs never
// share a file; the directory goes away when the process ends normally.
#ifndef LEKVANO_FUZZ_TMP_H
#define LEKVANO_FUZZ_TMP_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz
{

// The path of name inside this process's scratch directory.
std::string scratchPath(const char* name);

// Writes the bytes to path; false when the file cannot be written.
bool writeFile(const std::string& path, const uint8_t* data, size_t size);

// Removes the file if it exists.
void removeFile(const std::string& path);

} // namespace fuzz

#endif
