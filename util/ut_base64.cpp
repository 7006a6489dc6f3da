/*
 * Encodes and decodes Base64 between byte buffers and checks text against its strict form. Both
 * converters empty the destination, size it with one ins call, then fill it in place one group at
 * a time through getPointer. sixBits maps a character back to its 6-bit value and maps anything
 * outside the alphabet to 0, which keeps decoding lenient while UT_Base64IsWellFormed rejects such
 * text.
 */
#include "ut_base64.h"

#include "ut_bytebuf.h"
#include "ut_ctype.h"

namespace
{

const char s_alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Characters outside the alphabet (white space, pads, anything) count as 0.
uint32_t sixBits(UT_Byte c)
{
    if (UT_isUpper(c))
        return c - 'A';
    if (UT_isLower(c))
        return c - 'a' + 26;
    if (UT_isDigit(c))
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return 0;
}

void clear(UT_ByteBuf* pBuf)
{
    pBuf->truncate(0);
}

} // namespace

UT_Boolean UT_Base64Encode(UT_ByteBuf* pDest, const UT_ByteBuf* pSrc)
{
    clear(pDest);
    uint32_t n = pSrc->getLength();
    if (n == 0)
        return UT_TRUE;

    // Each started group of three bytes gives four characters, e.g. 4 bytes give (4 + 2) / 3 * 4 =
    // 8; the sum is done in 64 bits so a length near 2^32 cannot wrap before the check.
    uint64_t outLen = (static_cast<uint64_t>(n) + 2) / 3 * 4;
    if (outLen > 0xFFFFFFFFu || !pDest->ins(0, static_cast<unsigned int>(outLen)))
        return UT_FALSE;

    const UT_Byte* src = pSrc->getPointer(0);
    UT_Byte* dst = pDest->getPointer(0);
    for (uint32_t i = 0; i < n; i += 3)
    {
        uint32_t a = src[i];
        uint32_t b = i + 1 < n ? src[i + 1] : 0;
        uint32_t c = i + 2 < n ? src[i + 2] : 0;
        // Three bytes packed into 24 bits, cut into four 6-bit indexes; a missing byte reads as 0
        // and its characters become '='.
        uint32_t v = a * 65536 + b * 256 + c;
        UT_Byte* out = dst + 4 * (static_cast<uint64_t>(i) / 3);
        out[0] = s_alphabet[v >> 18];
        out[1] = s_alphabet[(v >> 12) & 63];
        out[2] = i + 1 < n ? s_alphabet[(v >> 6) & 63] : '=';
        out[3] = i + 2 < n ? s_alphabet[v & 63] : '=';
    }
    return UT_TRUE;
}

UT_Boolean UT_Base64Decode(UT_ByteBuf* pDest, const UT_ByteBuf* pSrc)
{
    clear(pDest);
    const uint32_t len = pSrc->getLength();
    if (len == 0)
        return UT_TRUE;

    const UT_Byte* src = pSrc->getPointer(0);
    uint32_t n = len;
    // Three bytes for each started group of four, less one for each trailing pad: "QQ==" gives 3 -
    // 2 = 1 byte.
    uint64_t m = (static_cast<uint64_t>(len) + 3) / 4 * 3;
    if (src[n - 1] == '=')
    {
        --n;
        --m;
        // The character before the pad exists only in text of two or more.
        if (len >= 2 && src[n - 1] == '=')
        {
            --n;
            --m;
        }
    }
    if (m == 0)
        return UT_TRUE;
    if (!pDest->ins(0, static_cast<unsigned int>(m)))
        return UT_FALSE;

    UT_Byte* dst = pDest->getPointer(0);
    for (uint32_t i = 0; i < n; i += 4)
    {
        // These flags say whether the third and fourth characters exist, so a short last group
        // writes only the bytes those characters complete.
        bool has3 = i + 2 < n;
        bool has4 = i + 3 < n;
        uint32_t w0 = sixBits(src[i]);
        uint32_t w1 = i + 1 < n ? sixBits(src[i + 1]) : 0;
        uint32_t w2 = has3 ? sixBits(src[i + 2]) : 0;
        uint32_t w3 = has4 ? sixBits(src[i + 3]) : 0;
        // The four 6-bit values rebuilt into 24 bits, then read out as up to three bytes.
        uint32_t v = w0 * 262144 + w1 * 4096 + w2 * 64 + w3;
        UT_Byte* out = dst + 3 * (static_cast<uint64_t>(i) / 4);
        out[0] = static_cast<UT_Byte>(v >> 16);
        if (has3)
            out[1] = static_cast<UT_Byte>(v >> 8);
        if (has4)
            out[2] = static_cast<UT_Byte>(v);
    }
    return UT_TRUE;
}

UT_Boolean UT_Base64IsWellFormed(const UT_ByteBuf* pSrc)
{
    const uint32_t len = pSrc->getLength();
    const UT_Byte* src = len ? pSrc->getPointer(0) : nullptr;
    uint32_t count = 0;   // characters other than blanks and line ends
    uint32_t pads = 0;
    for (uint32_t k = 0; k < len; k++)
    {
        const UT_Byte c = src[k];
        // Blanks and line ends are skipped before counting, so line breaks may fall anywhere in
        // the text.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        count++;
        if (c == '=')
        {
            // Padding only ends a group: "A===" pads too much.
            if (++pads > 2 || (count % 4 != 0 && count % 4 != 3))
                return UT_FALSE;
            continue;
        }
        const bool inAlphabet = UT_isUpper(c) || UT_isLower(c) || UT_isDigit(c) || c == '+' || c == '/';
        // Any alphabet character after a pad fails, so pads can only close the text.
        if (!inAlphabet || pads > 0)
            return UT_FALSE;
    }
    return count % 4 == 0 ? UT_TRUE : UT_FALSE;
}
