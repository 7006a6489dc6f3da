/*
 * Tests the string helpers: 8-bit case-insensitive comparison, cloning and replacing malloc'd
 * strings and pointer lists, bounded copying, ASCII case mapping, zero-terminated UCS-2 strings,
 * Latin-1 conversion both ways, UTF-8 decoding into UCS-2 and XML text decoding. Helpers in the
 * anonymous namespace build terminated UCS-2 vectors, run the decoder through a UT_GrowBuf and
 * free malloc'd results at scope end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ut_growbuf.h"
#include "ut_mbtowc.h"
#include "ut_string.h"
#include "ut_wctomb.h"

namespace
{
int sign(int v)
{
    // Reduces a comparison result to -1, 0 or 1, so the checks below look only at its sign.
    return (v > 0) - (v < 0);
}

std::vector<UT_UCS2Char> ucs(std::initializer_list<UT_UCS2Char> chars)
{
    std::vector<UT_UCS2Char> v(chars);
    v.push_back(0);
    return v;
}

std::vector<UT_UCS2Char> decode(const std::string& bytes)
{
    UT_GrowBuf buf;
    UT_decodeUTF8string(bytes.data(), static_cast<unsigned int>(bytes.size()), &buf);
    // A null pointer from the buffer is taken as no characters.
    const UT_UCS2Char* p = buf.getPointer(0);
    return p ? std::vector<UT_UCS2Char>(p, p + buf.getLength()) : std::vector<UT_UCS2Char>();
}

// Frees at scope end, so a check that fails midway does not leak.
struct Freed
{
    char* p;
    explicit Freed(char* q) : p(q) {}
    ~Freed() { std::free(p); }
};
}

TEST(String, StricmpFoldsAsciiAndTreatsBytesAsSigned)
{
    const struct
    {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"abc", "ABC", 0},  {"abc", "abd", -1}, {"ab", "abc", -1},     {"abc", "ab", 1},
        {"a_", "aB", 1},    {"a_", "ab", -1},   {"aB", "a_", -1},      {"ab", "a_", 1},
        {"ab\xE9", "ab", -1}, {"\xE9", "a", -1}, {"\xC9", "\xE9", -1}, {"", "", 0},
        {"Z", "a", 1},      {"a", "Z", -1},     {"[", "a", -1},        {"[", "A", 1},
    };
    // Two letters compare by their lower-case forms, so "Z" > "a"; other bytes compare as written,
    // so '_' (0x5F) is above 'B' (0x42) but below 'b' (0x62). Bytes are signed: 0xE9 sorts below
    // 'a' and below the terminator, and 0xC9 stays below 0xE9.
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.sign, sign(UT_stricmp(c.a, c.b))) << '"' << c.a << "\" vs \"" << c.b << '"';
        EXPECT_EQ(c.sign, sign(UT_XML_stricmp(c.a, c.b)));
    }
}

TEST(String, StrnicmpStopsAfterN)
{
    // Only the first n characters count, and a shorter equal string stops at its terminator.
    EXPECT_EQ(0, UT_strnicmp("abcX", "ABCy", 3));
    EXPECT_NE(0, UT_strnicmp("abcX", "ABCy", 4));
    EXPECT_EQ(0, UT_strnicmp("abc", "xyz", 0));
    EXPECT_EQ(0, UT_strnicmp("ab", "AB", 10));
    EXPECT_LT(UT_XML_strnicmp("ab", "abc", 10), 0);
    EXPECT_NE(0, UT_XML_strcmp("ab", "AB"));
}

TEST(String, Clones)
{
    // d starts at a non-null sentinel so its overwrite is visible; an empty or null source yields
    // null with success.
    char* d = reinterpret_cast<char*>(1);
    EXPECT_TRUE(UT_cloneString(d, ""));
    EXPECT_EQ(nullptr, d);
    EXPECT_TRUE(UT_cloneString(d, nullptr));
    EXPECT_EQ(nullptr, d);
    EXPECT_TRUE(UT_cloneString(d, "abc"));
    EXPECT_STREQ("abc", d);
    EXPECT_TRUE(UT_replaceString(d, "xy"));
    EXPECT_STREQ("xy", d);
    EXPECT_TRUE(UT_replaceString(d, ""));
    EXPECT_EQ(nullptr, d);

    // Unlike UT_cloneString, an empty source here gives an allocated empty string.
    EXPECT_TRUE(UT_XML_cloneString(d, ""));
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ("", d);
    std::free(d);

    Freed dup(UT_strdup("copy"));
    EXPECT_STREQ("copy", dup.p);

    EXPECT_FALSE(UT_XML_cloneNoAmpersands(d, nullptr));
    // Every '&' is dropped, doubled and trailing ones included; a null source fails.
    ASSERT_TRUE(UT_XML_cloneNoAmpersands(d, "a&b&&c&"));
    EXPECT_STREQ("abc", d);
    std::free(d);

    EXPECT_EQ(nullptr, UT_XML_transNoAmpersands(nullptr));
    EXPECT_STREQ("Save As", UT_XML_transNoAmpersands("Save &As"));
    EXPECT_STREQ("x", UT_XML_transNoAmpersands("&x"));
    EXPECT_STREQ("a longer text than before", UT_XML_transNoAmpersands("a longer &text than before"));
}

TEST(String, Lists)
{
    const char* src[] = {"a", "b", "c", nullptr};
    const char** list = nullptr;
    EXPECT_TRUE(UT_XML_cloneList(list, nullptr));
    EXPECT_EQ(nullptr, list);
    ASSERT_TRUE(UT_XML_cloneList(list, src));
    EXPECT_EQ(3, UT_pointerArrayLength(reinterpret_cast<void**>(const_cast<char**>(list))));
    // The clone copies pointers, not strings, so entries match src by address and only the array
    // itself is freed.
    EXPECT_EQ(src[1], list[1]);
    const char* other[] = {"z", nullptr};
    ASSERT_TRUE(UT_XML_replaceList(list, other));
    EXPECT_EQ(other[0], list[0]);
    EXPECT_EQ(nullptr, list[1]);
    std::free(const_cast<char**>(list));
    EXPECT_EQ(0, UT_pointerArrayLength(nullptr));
}

TEST(String, XmlStrncpy)
{
    char d[16];
    std::memset(d, '#', sizeof(d));
    // With room for 4, three characters are copied and byte 3 keeps its '#', so no terminator is
    // written; the return is the count copied.
    EXPECT_EQ(3, UT_XML_strncpy(d, 4, "abcdef"));
    EXPECT_EQ(0, std::memcmp(d, "abc#", 4));

    std::memset(d, '#', sizeof(d));
    EXPECT_EQ(2, UT_XML_strncpy(d, 10, "ab"));
    EXPECT_EQ(0, std::memcmp(d, "ab\0#", 4));

    // Room for 1 and a null source both copy nothing.
    EXPECT_EQ(0, UT_XML_strncpy(d, 1, "ab"));
    EXPECT_EQ(0, UT_XML_strncpy(d, 10, nullptr));
    EXPECT_EQ(0, UT_XML_strlen(nullptr));
    EXPECT_EQ(5, UT_XML_strlen("hello"));
}

TEST(String, UpperLower)
{
    char s[] = "aZ_\xE9q";
    // Only ASCII letters change; '_' and 0xE9 stay.
    EXPECT_STREQ("AZ_\xE9Q", UT_upperString(s));
    EXPECT_STREQ("az_\xE9q", UT_lowerString(s));
    EXPECT_EQ(nullptr, UT_upperString(nullptr));
    EXPECT_EQ(nullptr, UT_lowerString(nullptr));
}

TEST(Ucs, LengthCopyCompare)
{
    const auto ab = ucs({'a', 'b'});
    const auto abc = ucs({'a', 'b', 'c'});
    const auto high = ucs({'a', 0xFFFF});
    EXPECT_EQ(2, UT_UCS_strlen(ab.data()));
    // The result is exactly -1, 0 or 1, and units compare unsigned, so 0xFFFF sorts above 'b'.
    EXPECT_EQ(-1, UT_UCS_strcmp(ab.data(), abc.data()));
    EXPECT_EQ(1, UT_UCS_strcmp(abc.data(), ab.data()));
    EXPECT_EQ(0, UT_UCS_strcmp(abc.data(), abc.data()));
    EXPECT_EQ(1, UT_UCS_strcmp(high.data(), abc.data()));

    UT_UCS2Char copy[8];
    EXPECT_EQ(copy, UT_UCS_strcpy(copy, abc.data()));
    EXPECT_EQ(0, UT_UCS_strcmp(copy, abc.data()));

    UT_UCS2Char* clone = nullptr;
    ASSERT_TRUE(UT_UCS_cloneString(clone, high.data()));
    EXPECT_EQ(0, UT_UCS_strcmp(clone, high.data()));
    std::free(clone);
}

TEST(Ucs, ToLowerAndSearch)
{
    const struct
    {
        UT_UCS2Char in, out;
    } cases[] = {{'A', 'a'}, {'Z', 'z'}, {'a', 'a'}, {'@', '@'}, {0xC0, 0xE0}, {0xC9, 0xE9},
                 {0xD7, 0xD7}, {0xDE, 0xFE}, {0xDF, 0xDF}, {0x0410, 0x0410}};
    // ASCII capitals and the sampled 0xC0–0xDE values fold by adding 0x20; 0xD7, 0xDF and 0x0410
    // stay.
    for (const auto& c : cases)
        EXPECT_EQ(c.out, UT_UCS_tolower(c.in)) << std::hex << c.in;

    const auto hay = ucs({'x', 'A', 'b', 0xC9, 'a', 'b', 0xE9});
    const auto sub = ucs({'a', 'b', 0xE9});
    const auto empty = ucs({});
    // The exact search finds 'a' 'b' 0xE9 at index 4; the folding one already matches 'A' 'b' 0xC9
    // at index 1.
    EXPECT_EQ(hay.data() + 4, UT_UCS_strstr(hay.data(), sub.data()));
    EXPECT_EQ(hay.data() + 1, UT_UCS_stristr(hay.data(), sub.data()));
    EXPECT_EQ(hay.data(), UT_UCS_strstr(hay.data(), empty.data()));
    EXPECT_EQ(nullptr, UT_UCS_strstr(sub.data(), hay.data()));
    EXPECT_EQ(nullptr, UT_UCS_strstr(empty.data(), sub.data()));
}

TEST(Ucs, EightBitConversionIsLatin1)
{
    UT_UCS2Char out[32];
    UT_UCS_strcpy_char(out, "a\xE9\xFF" "bc");
    EXPECT_EQ(0, UT_UCS_strcmp(out, ucs({'a', 0xE9, 0xFF, 'b', 'c'}).data()));

    UT_UCS2Char* clone = nullptr;
    ASSERT_TRUE(UT_UCS_cloneString_char(clone, "\x80x"));
    EXPECT_EQ(0, UT_UCS_strcmp(clone, ucs({0x80, 'x'}).data()));
    std::free(clone);

    char back[32];
    const auto mixed = ucs({'a', 0xE9, 0x0410, 0xFF, 0x2014, 'z'});
    // Units above 0xFF (0x0410, 0x2014) are dropped, not replaced.
    EXPECT_STREQ("a\xE9\xFFz", UT_UCS_strcpy_to_char(back, mixed.data()));

    UT_Mbtowc m;
    for (int b = 0; b < 256; b++)
    {
        wchar_t wc = -1;
        // Where char is signed, static_cast<char> gives a negative value for b >= 128, yet wc must
        // equal b.
        ASSERT_TRUE(m.mbtowc(wc, static_cast<char>(b)));
        ASSERT_EQ(b, static_cast<int>(wc));
    }
    UT_Wctomb w;
    char one[8];
    int len = 0;
    ASSERT_TRUE(w.wctomb(one, len, 0xE9));
    EXPECT_EQ(1, len);
    EXPECT_EQ('\xE9', one[0]);
    // 0x100 has no single-byte form, so it is refused.
    EXPECT_FALSE(w.wctomb(one, len, 0x100));
}

TEST(Utf8, DecodeString)
{
    const struct
    {
        std::string bytes;
        std::vector<UT_UCS2Char> chars;
    } cases[] = {
        {"\x41\xD0\x90\xE2\x80\x94", {0x41, 0x410, 0x2014}},
        {"\x80\x80\x41", {0xFFFD, 0xFFFD, 0x41}},
        {"\xD0\x41\x90", {0xFFFD, 0x41, 0xFFFD}},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"\xE2\xD0\x90", {0xFFFD, 0x410}},
        {"\xC3\xA9\xEF\xBF\xBF", {0xE9, 0xFFFF}},
        {"\xD0", {0xFFFD}},
        {"", {}},
        // Overlong forms, surrogates and values past U+10FFFF: every byte bad.
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},
        {"\xC0\x80", {0xFFFD, 0xFFFD}},
        {"\xE0\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"\xF0\x8F\xBF\xBF", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"\xF8\x88\x80\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        // A bad sequence never takes the byte after it.
        {"\xC3\x20", {0xFFFD, 0x20}},
        {"\xC3\x28", {0xFFFD, 0x28}},
        {"\xE2\x82\x41", {0xFFFD, 0xFFFD, 0x41}},
        {"\xF0\x9F\x98\xC3\xA9", {0xFFFD, 0xFFFD, 0xFFFD, 0xE9}},
        {std::string("a\0b", 3), {'a', 0, 'b'}},
    };
    // Each byte of a failed sequence becomes its own U+FFFD and the breaking byte is read afresh:
    // "\xE2\x82\x41" gives two replacements, then 'A'. U+1F600 - 0x10000 = 0xF600 splits into
    // 0xD800 + 0x3D and 0xDC00 + 0x200. A NUL byte is kept because the length is passed in.
    for (const auto& c : cases)
        EXPECT_EQ(c.chars, decode(c.bytes)) << c.bytes;

    EXPECT_EQ(0xE9, UT_decodeUTF8char("\xC3\xA9", 2));
    EXPECT_EQ(0x20AC, UT_decodeUTF8char("\xE2\x82\xAC", 3));
    EXPECT_EQ(0, UT_decodeUTF8char("A", 1));
}

TEST(Utf8, EncodeChar)
{
    const struct
    {
        UT_UCS2Char c;
        const char* bytes;
    } cases[] = {{0x41, "A"}, {0xE9, "\xC3\xA9"}, {0x7FF, "\xDF\xBF"}, {0x800, "\xE0\xA0\x80"},
                 {0x0410, "\xD0\x90"}, {0xFFFF, "\xEF\xBF\xBF"}, {0, ""}};
    for (const auto& c : cases)
    {
        EXPECT_STREQ(c.bytes, UT_encodeUTF8char(c.c)) << std::hex << c.c;
        // Zero encodes to "", so the round trip feeds the decoder one NUL byte instead.
        EXPECT_EQ(std::vector<UT_UCS2Char>{c.c}, decode(c.c ? c.bytes : std::string(1, '\0')));
    }
}

TEST(String, DecodeXmlString)
{
    const struct
    {
        const char* in;
        const char* out;   // null: refused
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a &amp; b", "a & b"},
        {"&#233;", "\xC3\xA9"},
        {"&#x410;&lt;&gt;&quot;&apos;", "\xD0\x90<>\"'"},
        {"say \"hi\"", nullptr},
        {"x\" y=\"z", nullptr},
        {"x\"/><y z=\"", nullptr},
        {"a < b", nullptr},
        {"&bogus;", nullptr},
        {"a & b", nullptr},
        {"\xE9", nullptr},
    };
    for (const auto& c : cases)
    {
        // Entities and numeric references become UTF-8 (&#233; gives C3 A9); a raw '"' or '<', an
        // unknown entity, a bare '&' or an invalid UTF-8 byte makes the whole string null.
        Freed got(UT_decodeXMLstring(c.in));
        if (c.out)
            EXPECT_STREQ(c.out, got.p) << c.in;
        else
            EXPECT_EQ(nullptr, got.p) << c.in;
    }
    EXPECT_EQ(nullptr, UT_decodeXMLstring(nullptr));

    // A 100000-character value checks that the result is not cut short.
    const std::string longValue(100000, 'v');
    Freed big(UT_decodeXMLstring(longValue.c_str()));
    EXPECT_EQ(longValue, big.p ? big.p : "");
}

TEST(String, SmartQuotes)
{
    for (UT_UCS2Char c : {0x22, 0x27, 0x60})
        EXPECT_TRUE(UT_isSmartQuotableCharacter(c)) << c;
    for (UT_UCS2Char c : {0x2018, 0x2019, 0x201C, 0x201D, 0x41})
        EXPECT_FALSE(UT_isSmartQuotableCharacter(c)) << c;
    for (UT_UCS2Char c : {0x2018, 0x2019, 0x201C, 0x201D})
        EXPECT_TRUE(UT_isSmartQuotedCharacter(c)) << c;
    // Only the four curly quotes count as smart-quoted; 0x201A, 0x201B and the straight quotes do
    // not.
    for (UT_UCS2Char c : {0x201A, 0x201B, 0x22, 0x27})
        EXPECT_FALSE(UT_isSmartQuotedCharacter(c)) << c;
}
