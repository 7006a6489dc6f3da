// Test helpers: a whole file read or written as bytes, and whether a
// path is there.
#ifndef LEKVANO_TESTS_COMMON_FILE_BYTES_H
#define LEKVANO_TESTS_COMMON_FILE_BYTES_H

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

// The bytes of the file; empty when it cannot be read.
inline std::string readBinary(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a text-mode write of text stores: every line feed after a carriage
// return.
inline std::string crlf(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// False when the file cannot be written.
inline bool writeBinary(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    return !out.fail();
}

// True when anything is at the path, a dangling symbolic link included:
// a check that a file is gone must not be fooled by a link left behind.
inline bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

#endif
