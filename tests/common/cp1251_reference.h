// Test helper: the Windows code pages as the C library's converter reads
// them, a reference independent of the project's own tables.
#ifndef LEKVANO_TESTS_COMMON_CP1251_REFERENCE_H
#define LEKVANO_TESTS_COMMON_CP1251_REFERENCE_H

#include <iconv.h>

#include <cstdint>
#include <map>

// Each byte the converter reads, with its Unicode character; empty when the
// C library has no converter for the code page (for example "CP1252").
inline std::map<int, uint32_t> codePageReference(const char* codePage)
{
    std::map<int, uint32_t> table;
    iconv_t cd = iconv_open("UTF-32LE", codePage);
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
        // Converters that compose a letter with the accent after it (1255,
        // 1258) hold the letter back until told the input has ended.
        if (iconv(cd, &pin, &inLeft, &pout, &outLeft) != static_cast<size_t>(-1) &&
            iconv(cd, nullptr, nullptr, &pout, &outLeft) != static_cast<size_t>(-1) &&
            outLeft == 0)
            table[b] = out[0] | (out[1] << 8) | (out[2] << 16) | (uint32_t(out[3]) << 24);
    }
    iconv_close(cd);
    return table;
}

inline std::map<int, uint32_t> cp1251Reference()
{
    return codePageReference("CP1251");
}

#endif
