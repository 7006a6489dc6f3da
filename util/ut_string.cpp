/*
 * Shared string routines: byte comparison that folds only ASCII letters, malloc-family copies,
 * 16-bit string copy and search, and conversion between UTF-8 and 16-bit units with surrogate
 * pairs. Decoding goes through UT_decodeUTF8sequence, which UT_decodeUTF8string loops over and
 * UT_decodeUTF8bytes reuses. Encoding uses UT_encodeUTF8char for single 16-bit values and
 * UT_encodeUTF8 for full code points, and UT_appendUTF8 joins the two. UT_decodeXMLstring hands
 * the text to expat inside a made-up element and keeps the one attribute value expat reports.
 */
#include "ut_string.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <expat.h>

#include "ut_assert.h"
#include "ut_ctype.h"
#include "ut_growbuf.h"
#include "ut_mbtowc.h"
#include "ut_wctomb.h"

namespace
{
// Bytes are compared as signed values: 0x80-0xFF are never letters.
inline int fold(int c)
{
    return UT_toLower(c);
}

// The difference at the first position where the folded bytes differ: a
// letter is compared in its own case, so a non-letter compares with the
// letter's own code.
int foldedDifference(int c1, int c2)
{
    // Example: 'a' (0x61) against '_' (0x5F) gives 0x61 - 0x5F = 2, but 'A' (0x41) against '_'
    // gives 0x41 - 0x5F = -30, so a letter's order against a non-letter depends on the letter's
    // case.
    if (UT_isLower(c1))
        return c1 - fold(c2);
    // An upper-case c1 is compared with c2 raised by 32 when c2 is a small letter.
    if (UT_isUpper(c1))
        return c1 - (UT_isLower(c2) ? c2 - 32 : c2);
    return c1 - c2;
}

inline int signedByte(const char* p)
{
    // Example: the byte 0xE9 becomes -23 here.
    return static_cast<signed char>(*p);
}

// Compares at most n bytes, ignoring the case of ASCII letters.
int compareFolded(const char* s1, const char* s2, size_t n)
{
    // n bounds the bytes examined; UT_stricmp passes SIZE_MAX, so only a terminator or a
    // difference ends the loop.
    for (size_t i = 0; i < n; i++, s1++, s2++)
    {
        const int c1 = signedByte(s1);
        const int c2 = signedByte(s2);
        if (fold(c1) != fold(c2))
            return foldedDifference(c1, c2);
        // Reached only when both bytes fold equal, so a zero here means both strings ended
        // together.
        if (c1 == 0)
            return 0;
    }
    return 0;
}

// dest needs room for src's length plus one; the returned pointer is at the written terminator,
// not at the start.
char* copyWithoutAmpersands(char* dest, const char* src)
{
    for (; *src; src++)
        if (*src != '&')
            *dest++ = *src;
    *dest = 0;
    return dest;
}
}

int UT_stricmp(const char* s1, const char* s2)
{
    return compareFolded(s1, s2, SIZE_MAX);
}

int UT_strnicmp(const char* s1, const char* s2, int n)
{
    UT_ASSERT(n >= 0);
    // A zero or negative count compares nothing and reports the strings equal.
    return n > 0 ? compareFolded(s1, s2, static_cast<size_t>(n)) : 0;
}

// The XML variants are the byte versions unchanged, so UTF-8 bytes above 0x7F are never folded.
int UT_XML_stricmp(const char* s1, const char* s2)
{
    return UT_stricmp(s1, s2);
}

int UT_XML_strnicmp(const char* s1, const char* s2, int n)
{
    return UT_strnicmp(s1, s2, n);
}

int UT_XML_strcmp(const char* s1, const char* s2)
{
    return std::strcmp(s1, s2);
}

char* UT_strdup(const char* s)
{
    if (!s)
        return nullptr;
    const size_t n = std::strlen(s);
    // calloc zeroes all n + 1 bytes, so copying only n leaves the terminator in place.
    char* copy = static_cast<char*>(std::calloc(n + 1, 1));
    if (copy)
        std::memcpy(copy, s, n);
    return copy;
}

UT_Boolean UT_cloneString(char*& dest, const char* src)
{
    // An empty src yields null with success, so a caller cannot tell it from a null src.
    if (!src || !*src)
    {
        dest = nullptr;
        return UT_TRUE;
    }
    dest = UT_strdup(src);
    return dest ? UT_TRUE : UT_FALSE;
}

UT_Boolean UT_replaceString(char*& dest, const char* src)
{
    // dest must be null or a malloc-family block; it is freed before src is read, so src must not
    // point into it.
    std::free(dest);
    dest = nullptr;
    return UT_cloneString(dest, src);
}

UT_Boolean UT_XML_cloneString(char*& dest, const char* src)
{
    UT_ASSERT(src);
    dest = UT_strdup(src);
    return dest ? UT_TRUE : UT_FALSE;
}

UT_Boolean UT_XML_cloneList(const char**& dest, const char** src)
{
    if (!src)
        return UT_TRUE;
    const int count = UT_pointerArrayLength(reinterpret_cast<void**>(const_cast<char**>(src)));
    // The extra slot stays zeroed by calloc and ends the copied array; dest is set even when the
    // allocation fails, so it is then null.
    const char** list = static_cast<const char**>(std::calloc(static_cast<size_t>(count) + 1, sizeof(char*)));
    dest = list;
    if (!list)
        return UT_FALSE;
    for (int i = 0; i < count; i++)
        list[i] = src[i];
    return UT_TRUE;
}

UT_Boolean UT_XML_replaceList(const char**& dest, const char** src)
{
    // Only the array is freed; the strings it points to were never copied and are not touched.
    std::free(const_cast<char**>(dest));
    dest = nullptr;
    return UT_XML_cloneList(dest, src);
}

UT_Boolean UT_XML_cloneNoAmpersands(char*& dest, const char* src)
{
    if (!src)
        return UT_FALSE;
    // Sized for all of src: dropping ampersands only shortens the text, so the copy always fits.
    dest = static_cast<char*>(std::calloc(std::strlen(src) + 1, 1));
    if (!dest)
        return UT_FALSE;
    copyWithoutAmpersands(dest, src);
    return UT_TRUE;
}

const char* UT_XML_transNoAmpersands(const char* src)
{
    static char* s_buf = nullptr;
    static size_t s_size = 0;

    if (!src)
        return nullptr;
    const size_t need = std::strlen(src) + 1;
    // The buffer only grows and a shorter src reuses it; when the larger allocation fails the old
    // buffer is already freed and the size falls to 0.
    if (s_size < need)
    {
        std::free(s_buf);
        s_buf = static_cast<char*>(std::calloc(need, 1));
        s_size = s_buf ? need : 0;
        if (!s_buf)
            return nullptr;
    }
    std::memset(s_buf, 0, s_size);
    copyWithoutAmpersands(s_buf, src);
    return s_buf;
}

int UT_XML_strncpy(char* dest, unsigned int n, const char* src)
{
    UT_ASSERT(n >= 1);
    if (!src || n == 0)
        return 0;
    // Example with n = 4: src "hello" copies "hel", writes no zero and returns 3; src "hi" copies
    // the zero too and returns 2.
    for (unsigned int i = 0; i < n - 1; i++)
    {
        dest[i] = src[i];
        if (!src[i])
            return static_cast<int>(i);
    }
    return static_cast<int>(n - 1);
}

int UT_XML_strlen(const char* s)
{
    return s ? static_cast<int>(std::strlen(s)) : 0;
}

int UT_pointerArrayLength(void** list)
{
    int n = 0;
    // A null list counts as empty.
    if (list)
        while (list[n])
            n++;
    return n;
}

int UT_UCS_strlen(const UT_UCS2Char* s)
{
    int n = 0;
    while (s[n])
        n++;
    return n;
}

UT_UCS2Char* UT_UCS_strcpy(UT_UCS2Char* dest, const UT_UCS2Char* src)
{
    UT_UCS2Char* d = dest;
    while ((*d++ = *src++) != 0)
    {
    }
    return dest;
}

int UT_UCS_strcmp(const UT_UCS2Char* a, const UT_UCS2Char* b)
{
    // Stops at the first difference or at a's terminator; the result is -1, 0 or 1, not the
    // difference of the units.
    for (; *a && *a == *b; a++, b++)
    {
    }
    if (*a == *b)
        return 0;
    return *a < *b ? -1 : 1;
}

UT_Boolean UT_UCS_cloneString(UT_UCS2Char*& dest, const UT_UCS2Char* src)
{
    UT_ASSERT(src);
    if (!src)
    {
        dest = nullptr;
        return UT_FALSE;
    }
    // n counts the terminator, so the memcpy copies it as well.
    const size_t n = static_cast<size_t>(UT_UCS_strlen(src)) + 1;
    dest = static_cast<UT_UCS2Char*>(std::calloc(n, sizeof(UT_UCS2Char)));
    if (!dest)
        return UT_FALSE;
    std::memcpy(dest, src, n * sizeof(UT_UCS2Char));
    return UT_TRUE;
}

UT_UCS2Char* UT_UCS_strcpy_char(UT_UCS2Char* dest, const char* src)
{
    // One converter serves every byte so its state carries from byte to byte; a byte after which
    // it reports no character stores nothing.
    UT_Mbtowc conv;
    UT_UCS2Char* d = dest;
    for (; *src; src++)
    {
        wchar_t wc;
        if (conv.mbtowc(wc, *src))
            *d++ = static_cast<UT_UCS2Char>(wc);
    }
    *d = 0;
    return dest;
}

UT_Boolean UT_UCS_cloneString_char(UT_UCS2Char*& dest, const char* src)
{
    // Allows six 16-bit units per byte, while UT_UCS_strcpy_char stores at most one per byte plus
    // the terminator.
    const size_t n = 6 * std::strlen(src) + 1;
    dest = static_cast<UT_UCS2Char*>(std::calloc(n, sizeof(UT_UCS2Char)));
    if (!dest)
        return UT_FALSE;
    UT_UCS_strcpy_char(dest, src);
    return UT_TRUE;
}

char* UT_UCS_strcpy_to_char(char* dest, const UT_UCS2Char* src)
{
    UT_Wctomb conv;
    char* d = dest;
    for (; *src; src++)
    {
        // Each character's bytes pass through a buffer of MB_LEN_MAX bytes; dest must have room
        // for all of them plus the terminator.
        char bytes[MB_LEN_MAX];
        int length = 0;
        if (conv.wctomb(bytes, length, *src))
        {
            std::memcpy(d, bytes, static_cast<size_t>(length));
            d += length;
        }
    }
    *d = 0;
    return dest;
}

UT_UCS2Char UT_UCS_tolower(UT_UCS2Char c)
{
    // ASCII capitals and the Latin-1 capitals 0xC0 to 0xDE, except 0xD7, move up by 32 to their
    // small forms.
    if (UT_isUpper(c) || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<UT_UCS2Char>(c + 32);
    return c;
}

namespace
{
template <typename Same>
UT_UCS2Char* findSubstring(const UT_UCS2Char* s, const UT_UCS2Char* sub, Same same)
{
    // Every start position is tried, including s's terminator, so an empty sub matches at s itself
    // and a nonempty sub is reported missing only once the terminator has been tried.
    for (; ; s++)
    {
        const UT_UCS2Char* a = s;
        const UT_UCS2Char* b = sub;
        while (*b && *a && same(*a, *b))
            a++, b++;
        if (!*b)
            return const_cast<UT_UCS2Char*>(s);
        if (!*s)
            return nullptr;
    }
}
}

UT_UCS2Char* UT_UCS_strstr(const UT_UCS2Char* s, const UT_UCS2Char* sub)
{
    return findSubstring(s, sub, [](UT_UCS2Char a, UT_UCS2Char b) { return a == b; });
}

UT_UCS2Char* UT_UCS_stristr(const UT_UCS2Char* s, const UT_UCS2Char* sub)
{
    return findSubstring(s, sub,
                         [](UT_UCS2Char a, UT_UCS2Char b) { return UT_UCS_tolower(a) == UT_UCS_tolower(b); });
}

char* UT_upperString(char* s)
{
    // Only ASCII small letters change, by the fixed 32 between the cases.
    if (s)
        for (char* p = s; *p; p++)
            if (UT_isLower(*p))
                *p = static_cast<char>(*p - 32);
    return s;
}

char* UT_lowerString(char* s)
{
    if (s)
        for (char* p = s; *p; p++)
            *p = UT_toLower(*p);
    return s;
}

std::string UT_lowerAscii(const char* s)
{
    std::string lowered(s ? s : "");
    // &lowered[0] on an empty std::string points at its terminator, so UT_lowerString stops at
    // once.
    UT_lowerString(&lowered[0]);
    return lowered;
}

UT_Boolean UT_isSmartQuotableCharacter(UT_UCS2Char c)
{
    return (c == 0x22 || c == 0x27 || c == 0x60) ? UT_TRUE : UT_FALSE;
}

UT_Boolean UT_isSmartQuotedCharacter(UT_UCS2Char c)
{
    return (c == 0x2018 || c == 0x2019 || c == 0x201C || c == 0x201D) ? UT_TRUE : UT_FALSE;
}

UT_UCS2Char UT_decodeUTF8char(const char* p, int n)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
    // Only n of 2 or 3 decodes; other lengths give 0. Example: C3 A9 with n = 2 gives (0x03 << 6)
    // | 0x29 = 0xE9.
    if (n == 2)
        return static_cast<UT_UCS2Char>(((b[0] & 0x1Fu) << 6) | (b[1] & 0x3Fu));
    if (n == 3)
        return static_cast<UT_UCS2Char>(((uint32_t)b[0] << 12) | ((b[1] & 0x3Fu) << 6) | (b[2] & 0x3Fu));
    return 0;
}

int UT_decodeUTF8sequence(const unsigned char* p, size_t avail, uint32_t* code)
{
    if (avail == 0)
        return 0;
    const unsigned char b = p[0];
    if (b < 0x80)
    {
        *code = b;
        return 1;
    }
    // The second byte's range shuts out overlong forms, surrogates and
    // values past U+10FFFF; the later ones are plain continuation bytes.
    int n = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 to 0xFF values
    // past U+10FFFF, so they leave n at 0.
    if (b >= 0xC2 && b <= 0xDF)
        n = 2;
    else if (b >= 0xE0 && b <= 0xEF)
    {
        n = 3;
        // Example: after E0 the second byte must be A0 to BF, so E0 80 80, an overlong U+0000, is
        // refused while E0 A0 80 gives U+0800; after ED it stops at 9F, which keeps out
        // surrogates.
        low = b == 0xE0 ? 0xA0 : 0x80;
        high = b == 0xED ? 0x9F : 0xBF;
    }
    else if (b >= 0xF0 && b <= 0xF4)
    {
        n = 4;
        low = b == 0xF0 ? 0x90 : 0x80;
        high = b == 0xF4 ? 0x8F : 0xBF;
    }
    if (n == 0 || avail < static_cast<size_t>(n) || p[1] < low || p[1] > high)
        return 0;
    // 0x7F >> n keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    uint32_t c = b & (0x7Fu >> n);
    for (int k = 1; k < n; k++)
    {
        // The second byte was range-checked above; later bytes need only the 10xxxxxx pattern.
        if (k > 1 && (p[k] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[k] & 0x3Fu);
    }
    *code = c;
    return n;
}

void UT_decodeUTF8string(const char* p, unsigned int n, UT_GrowBuf* buffer)
{
    std::vector<UT_UCS2Char> out;
    // Each byte yields at most one unit, and a four-byte sequence yields only two, so n units
    // always suffice.
    out.reserve(n);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(p);
    for (unsigned int i = 0; i < n;)
    {
        uint32_t code = 0;
        const int used = UT_decodeUTF8sequence(bytes + i, n - i, &code);
        if (used == 0)
        {
            // Only the bad byte goes: the next one may start a character.
            out.push_back(0xFFFD);
            i++;
            continue;
        }
        // Example: U+1F600 leaves 0xF600; its top ten bits 0x3D give 0xD83D and its low ten bits
        // 0x200 give 0xDE00.
        if (code >= 0x10000)
        {
            out.push_back(static_cast<UT_UCS2Char>(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<UT_UCS2Char>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
        else
            out.push_back(static_cast<UT_UCS2Char>(code));
        i += static_cast<unsigned int>(used);
    }
    // The whole result is appended in one call, and nothing is appended for empty input.
    if (!out.empty())
        buffer->append(out.data(), static_cast<unsigned int>(out.size()));
}

// Decoded into a second buffer: deleting the spent bytes in place would move
// the rest of the line once per character.
void UT_decodeUTF8bytes(UT_GrowBuf* pChars)
{
    const uint32_t n = pChars->getLength();
    if (n == 0)
        return;
    std::string bytes(n, '\0');
    const UT_UCS2Char* chars = pChars->getPointer(0);
    // Only the low byte of each unit is kept, so any higher bits are dropped.
    for (uint32_t k = 0; k < n; k++)
        bytes[k] = static_cast<char>(chars[k] & 0xFF);
    UT_GrowBuf decoded(n);
    UT_decodeUTF8string(bytes.data(), n, &decoded);
    // pChars is cleared only after decoding has finished into decoded, then refilled from it.
    pChars->truncate(0);
    if (decoded.getLength() > 0)
        pChars->append(decoded.getPointer(0), decoded.getLength());
}

const char* UT_encodeUTF8char(UT_UCS2Char c)
{
    static char s_buf[10];
    // Zeroing first terminates every result, so a zero c gives an empty string.
    std::memset(s_buf, 0, sizeof(s_buf));
    unsigned char* b = reinterpret_cast<unsigned char*>(s_buf);
    if (c < 0x80)
        b[0] = static_cast<unsigned char>(c);
    else if (c < 0x800)
    {
        b[0] = static_cast<unsigned char>(0xC0 | ((c >> 6) & 0x1F));
        b[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    else
    {
        // Every value from 0x800 up, surrogates included, becomes three bytes; c >> 12 fits the
        // lead byte's four payload bits for any 16-bit c.
        b[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        b[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        b[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    return s_buf;
}

void UT_appendUTF8(std::string& out, const UT_UCS2Char* chars, size_t n)
{
    for (size_t k = 0; k < n; k++)
    {
        const UT_UCS2Char c = chars[k];
        if (c < 0xD800 || c > 0xDFFF)
        {
            // UT_encodeUTF8char gives an empty C string for a zero character, so the zero byte is
            // appended explicitly to keep it.
            out += c ? UT_encodeUTF8char(c) : std::string(1, '\0');
            continue;
        }
        // A lone low surrogate, or a high surrogate that is last or not followed by a low one,
        // becomes U+FFFD by itself, and the next unit is read afresh.
        if (c > 0xDBFF || k + 1 == n || chars[k + 1] < 0xDC00 || chars[k + 1] > 0xDFFF)
        {
            out += UT_encodeUTF8char(0xFFFD);
            continue;
        }
        // ++k consumes the low surrogate. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600.
        const uint32_t code = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (chars[++k] - 0xDC00u);
        unsigned char bytes[4];
        out.append(reinterpret_cast<const char*>(bytes), UT_encodeUTF8(code, bytes));
    }
}

unsigned int UT_encodeUTF8(uint32_t code, unsigned char* out)
{
    if (code < 0x80)
    {
        out[0] = static_cast<unsigned char>(code);
        return 1;
    }
    if (code < 0x800)
    {
        out[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000)
    {
        out[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        return 3;
    }
    // Example: 0x1F600 gives F0 9F 98 80.
    out[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 4;
}

namespace
{
// Collects what the expat handlers see: a copy of the first element's first attribute value, the
// count of start tags, and the first element's attribute count.
struct AttributeCatch
{
    char* value = nullptr;
    int elements = 0;
    int attributes = 0;
};

// The attribute strings live only as long as this handler runs, so the value
// is copied here.
void XMLCALL startElement(void* userData, const XML_Char* /*name*/, const XML_Char** atts)
{
    AttributeCatch* c = static_cast<AttributeCatch*>(userData);
    // Only the first start tag has its attributes counted; any later tag just adds to the element
    // count.
    if (++c->elements != 1)
        return;
    // atts alternates names and values and ends with a null name, so each step of two is one
    // attribute.
    for (const XML_Char** a = atts; a[0]; a += 2)
        c->attributes++;
    if (atts[0])
        c->value = UT_strdup(atts[1]);
}

void XMLCALL endElement(void* /*userData*/, const XML_Char* /*name*/)
{
}
}

char* UT_decodeXMLstring(const char* s)
{
    if (!s)
        return nullptr;
    const size_t len = std::strlen(s);
    // XML_Parse takes its length as an int, so longer text is refused.
    if (len > INT_MAX)
        return nullptr;

    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
        return nullptr;
    AttributeCatch c;
    XML_SetUserData(parser, &c);
    XML_SetElementHandler(parser, startElement, endElement);

    // s becomes the double-quoted value of an attribute on a made-up empty element, so expat
    // resolves its references; only the last call marks the input as complete.
    static const char head[] = "<fake blah=\"";
    static const char tail[] = "\"/>";
    const bool parsed = XML_Parse(parser, head, sizeof(head) - 1, 0) != XML_STATUS_ERROR &&
                        XML_Parse(parser, s, static_cast<int>(len), 0) != XML_STATUS_ERROR &&
                        XML_Parse(parser, tail, sizeof(tail) - 1, 1) != XML_STATUS_ERROR;
    XML_ParserFree(parser);

    // Text holding a quotation mark can close the value and add attributes
    // of its own: only the one attribute of a clean parse is the value.
    if (parsed && c.elements == 1 && c.attributes == 1)
        return c.value;
    // free does nothing when no value was caught.
    std::free(c.value);
    return nullptr;
}
