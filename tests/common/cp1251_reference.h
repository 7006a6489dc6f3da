// Test helper: the Windows-1251 code page as the C library's converter
// reads it, a reference independent of the project's own table.
#ifndef LEKVANO_TESTS_COMMON_CP1251_REFERENCE_H
#define LEKVANO_TESTS_COMMON_CP1251_REFERENCE_H

#include <iconv.h>

#include <cstdint>
#include <map>

// Each byte the converter reads, with its Unicode character; empty when the
// C library has no converter for the code page.
inline std::map<int, uint32_t> cp1251Reference()
{
    std::map<int, uint32_t> table;
    iconv_t cd = iconv_open("UTF-32LE", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return table;
    for (int b = 0; b < 256; b++)
    {
        char in = static_cast<char>(b);
        unsigned char out[4] = {};
        char* pin = &in;
        char* pout = reinterpret_cast<char*>(out);
        size_t inLeft = 1;
        size_t outLeft = sizeof(out);
        if (iconv(cd, &pin, &inLeft, &pout, &outLeft) != static_cast<size_t>(-1) && outLeft == 0)
            table[b] = out[0] | (out[1] << 8) | (out[2] << 16) | (uint32_t(out[3]) << 24);
    }
    iconv_close(cd);
    return table;
}

#endif
