// The Windows-1251 and Windows-1252 code pages, checked against the C
// library's converter.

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

// Every byte of both code pages decodes as the C library reads it; the bytes
// it leaves undefined become U+FFFD.
TEST(WindowsCodePages, EveryByteDecodes)
{
    const struct
    {
        const char* name;
        bool cyrillic;
        size_t defined;
    } pages[] = {{"CP1251", true, 255u}, {"CP1252", false, 251u}};
    for (const auto& page : pages)
    {
        const std::map<int, uint32_t> table = codePageReference(page.name);
        if (table.empty())
            LEKVANO_MISSING(std::string("the C library has no ") + page.name + " converter");
        ASSERT_EQ(table.size(), page.defined) << page.name;
        for (int b = 0; b < 256; b++)
        {
            const auto it = table.find(b);
            EXPECT_EQ(UT_windowsByteToUnicode(static_cast<unsigned char>(b), page.cyrillic),
                      it == table.end() ? 0xFFFDu : it->second)
                << page.name << " byte " << std::hex << b;
        }
    }
}

} // namespace
