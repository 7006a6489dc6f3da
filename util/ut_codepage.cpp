#include "ut_codepage.h"

#include <cstring>

#include "ut_string.h"

namespace
{

// Bytes 0x80 to 0xBF; 0 where the code page has no character (0x98).
// Bytes 0xC0 to 0xFF are U+0410 to U+044F in order.
const uint16_t kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // 0xB8
};

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page has no character.
// From 0xA0 on it is ISO 8859-1.
const uint16_t kWesternC1[32] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000, // 0x88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178, // 0x98
};

const uint32_t kReplacement = 0xFFFD;

const uint32_t kFirstLetter = 0x0410; // А, byte 0xC0
const uint32_t kLastLetter = 0x044F;  // я, byte 0xFF

// The length of the UTF-8 character that starts with byte b, or 0 when b
// cannot start one.
int sequenceLength(unsigned char b)
{
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        return 2;
    if (b >= 0xE0 && b <= 0xEF)
        return 3;
    if (b >= 0xF0 && b <= 0xF4)
        return 4;
    return 0;
}

// Decodes the character of n bytes at p; -1 when it is not well formed
// (a missing continuation byte, an overlong form, beyond U+10FFFF).
long decode(const unsigned char* p, int n)
{
    static const uint32_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    uint32_t code = p[0] & kLeadMask[n];
    for (int i = 1; i < n; i++)
    {
        if ((p[i] & 0xC0) != 0x80)
            return -1;
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < kSmallest[n] || code > 0x10FFFF)
        return -1;
    return static_cast<long>(code);
}

} // namespace

uint32_t UT_windowsByteToUnicode(unsigned char byte, bool cyrillic)
{
    if (byte < 0x80 || (!cyrillic && byte >= 0xA0))
        return byte;
    uint32_t code;
    if (!cyrillic)
        code = kWesternC1[byte - 0x80];
    else if (byte >= 0xC0)
        code = kFirstLetter + (byte - 0xC0);
    else
        code = kUpperHalf[byte - 0x80];
    return code != 0 ? code : kReplacement;
}

int UT_unicodeToWindows1251(uint32_t code)
{
    if (code < 0x80)
        return static_cast<int>(code);
    if (code >= kFirstLetter && code <= kLastLetter)
        return static_cast<int>(code - kFirstLetter + 0xC0);
    for (int i = 0; i < 64; i++)
        if (kUpperHalf[i] == code)
            return 0x80 + i;
    return -1;
}

std::string UT_utf8ToWindows1251(const char* utf8)
{
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : "");
    while (*p)
    {
        int n = sequenceLength(*p);
        long code = -1;
        if (n > 0)
        {
            code = decode(p, n);
            if (code < 0)
                n = 1; // a broken character: one "?" for its lead byte
        }
        else
        {
            n = 1;
        }
        const int byte = code < 0 ? -1 : UT_unicodeToWindows1251(static_cast<uint32_t>(code));
        out += byte < 0 ? '?' : static_cast<char>(byte);
        p += n;
    }
    return out;
}

std::u32string UT_decodeUtf8OrWindows1252(const char* text)
{
    std::u32string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    const unsigned char* const end = p + std::strlen(reinterpret_cast<const char*>(p));
    while (p < end)
    {
        uint32_t code = 0;
        const int n = UT_decodeUTF8sequence(p, static_cast<size_t>(end - p), &code);
        if (n == 0)
        {
            out += static_cast<char32_t>(UT_windowsByteToUnicode(*p, false));
            p++;
            continue;
        }
        out += static_cast<char32_t>(code);
        p += n;
    }
    return out;
}
