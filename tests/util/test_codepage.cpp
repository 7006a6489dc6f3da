// The Windows code pages, checked against the C library's converters, and
// the code pages that font character sets name.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "ut_codepage.h"

#include "../common/cp1251_reference.h"
#include "../common/require.h"

namespace
{

TEST(Windows1251, EveryByteOfTheCodePage)
{
    const std::map<int, uint32_t> table = cp1251Reference();
    if (table.empty())
        LEKVANO_MISSING("the C library has no CP1251 converter");
    ASSERT_EQ(table.size(), 255u); // all but 0x98
    for (const auto& entry : table)
        EXPECT_EQ(UT_unicodeToWindows1251(entry.second), entry.first) << std::hex << entry.second;
}

TEST(Windows1251, CharactersItLacks)
{
    for (uint32_t code : {0x00E9u, 0x00FCu, 0x00DFu, 0x00D7u, 0x0080u, 0x0098u, 0x00FFu, 0x0400u,
                          0x0450u, 0x0492u, 0x4E2Du, 0xFFFFu, 0x1F600u})
        EXPECT_EQ(UT_unicodeToWindows1251(code), -1) << std::hex << code;
}

TEST(Windows1251, Utf8Text)
{
    const struct
    {
        const char* utf8;
        std::string expected;
    } cases[] = {
        {"Times New Roman", "Times New Roman"},
        {"Кобзар", "\xca\xee\xe1\xe7\xe0\xf0"},
        {"Ґрунт Ёж №1", "\xa5\xf0\xf3\xed\xf2 \xa8\xe6 \xb9" "1"},
        {"café 中文 😀", "caf? ?? ?"},
        // Broken characters: a lone continuation byte, a cut sequence, an
        // overlong form, a lead byte that starts nothing.
        {"a\x80" "b", "a?b"},
        {"a\xd0", "a?"},
        {"a\xe2\x82" "b", "a??b"},
        {"\xc0\xaf", "??"},
        {"\xff", "?"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UT_utf8ToWindows1251(c.utf8), c.expected) << c.utf8;
    EXPECT_EQ(UT_utf8ToWindows1251(nullptr), "");
}

// Every byte of each single-byte code page decodes as the C library reads
// it; the bytes it leaves undefined become U+FFFD.  The two-argument form
// reads the same bytes as 1251 and 1252.
TEST(WindowsCodePages, EveryByteDecodes)
{
    const struct
    {
        int codePage;
        const char* name;
        size_t defined;
    } pages[] = {{874, "CP874", 225u},   {1250, "CP1250", 251u}, {1251, "CP1251", 255u},
                 {1252, "CP1252", 251u}, {1253, "CP1253", 239u}, {1254, "CP1254", 249u},
                 {1255, "CP1255", 233u}, {1256, "CP1256", 256u}, {1257, "CP1257", 244u},
                 {1258, "CP1258", 247u}};
    for (const auto& page : pages)
    {
        const std::map<int, uint32_t> table = codePageReference(page.name);
        if (table.empty())
            LEKVANO_MISSING(std::string("the C library has no ") + page.name + " converter");
        ASSERT_EQ(table.size(), page.defined) << page.name;
        for (int b = 0; b < 256; b++)
        {
            const auto it = table.find(b);
            EXPECT_EQ(UT_codePageByteToUnicode(static_cast<unsigned char>(b), page.codePage),
                      it == table.end() ? 0xFFFDu : it->second)
                << page.name << " byte " << std::hex << b;
        }
    }
    for (int b = 0; b < 256; b++)
    {
        const unsigned char byte = static_cast<unsigned char>(b);
        EXPECT_EQ(UT_windowsByteToUnicode(byte, true), UT_codePageByteToUnicode(byte, 1251));
        EXPECT_EQ(UT_windowsByteToUnicode(byte, false), UT_codePageByteToUnicode(byte, 1252));
    }
}

// Code pages without a table of their own, the double-byte ones among
// them, read as Western.
TEST(WindowsCodePages, OthersReadAsWestern)
{
    for (int codePage : {0, -1, 437, 932, 936, 949, 950, 1200, 1259, 10000, 65001})
        for (int b = 0; b < 256; b++)
        {
            const unsigned char byte = static_cast<unsigned char>(b);
            EXPECT_EQ(UT_codePageByteToUnicode(byte, codePage),
                      UT_codePageByteToUnicode(byte, 1252))
                << codePage << " byte " << std::hex << b;
        }
}

TEST(WindowsCodePages, OfCharacterSets)
{
    const struct
    {
        int32_t charSet;
        int codePage;
    } cases[] = {
        {0, 1252},   {1, 0},      {2, 0},      {77, 10000}, {128, 932},  {129, 949},
        {130, 1361}, {134, 936},  {136, 950},  {161, 1253}, {162, 1254}, {163, 1258},
        {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250},
        {255, 437},  {3, 0},      {-1, 0},     {205, 0},    {256, 0},    {1251, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UT_codePageOfCharacterSet(c.charSet), c.codePage) << c.charSet;
}

} // namespace
