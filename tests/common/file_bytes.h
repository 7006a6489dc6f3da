// Test helpers: a whole file read or written as bytes.
#ifndef LEKVANO_TESTS_COMMON_FILE_BYTES_H
#define LEKVANO_TESTS_COMMON_FILE_BYTES_H

#include <fstream>
#include <iterator>
#include <string>

// The bytes of the file; empty when it cannot be read.
inline std::string readBinary(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// False when the file cannot be written.
inline bool writeBinary(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    return !out.fail();
}

#endif
