/*
 * Table-driven checks of small helpers: hex colour parsing, half-open rectangle hit tests, path
 * suffix lookup, case-insensitive lookup in a null-terminated name/value array, the apostrophe
 * rule for word breaks and the signed 16-bit halves of a 32-bit word. Each loop streams its input
 * into the failure message so a failing row names itself.
 */
#include "ut_misc.h"

#include <gtest/gtest.h>

TEST(Color, Parse)
{
    struct Case
    {
        const char* text;
        int r, g, b;
    } cases[] = {
        {"ff8000", 255, 128, 0},
        {"#ff8000", 255, 128, 0},
        {"FF8000", 255, 128, 0},
        {"0a0B0c", 10, 11, 12},
        {"zzzzzz", 0, 0, 0},       // non-hex characters count as 0
        {"#zz80g1", 0, 128, 1},
        {"#ff800", 15, 248, 0},    // six characters: the "#" is a digit 0
    };
    for (const Case& c : cases)
    {
        // Starting from (1, 2, 3) shows that every component is written; in "#zz80g1" the z and g
        // digits count as 0, so the pairs give 0, 0x80 = 128 and 0x01.
        UT_RGBColor col(1, 2, 3);
        UT_parseColor(c.text, col);
        EXPECT_EQ(col.m_red, c.r) << c.text;
        EXPECT_EQ(col.m_grn, c.g) << c.text;
        EXPECT_EQ(col.m_blu, c.b) << c.text;
    }
}

TEST(Color, WrongLengthLeavesColourUnchanged)
{
    // Only six characters, or seven beginning with '#', are parsed; "xff8000" has seven with
    // another first character.
    for (const char* text : {"fff", "", "ff80001", "xff8000", "#ff80000"})
    {
        UT_RGBColor col(1, 2, 3);
        UT_parseColor(text, col);
        EXPECT_EQ(col.m_red, 1) << text;
        EXPECT_EQ(col.m_grn, 2) << text;
        EXPECT_EQ(col.m_blu, 3) << text;
    }
    UT_RGBColor black;
    EXPECT_EQ(black.m_red + black.m_grn + black.m_blu, 0);
    UT_setColor(black, 4, 5, 6);
    EXPECT_EQ(black.m_blu, 6);
}

TEST(Rect, ContainsAndIntersects)
{
    UT_Rect r(0, 0, 10, 10);
    // Half-open: left and top are inside, left + width and top + height are not.
    EXPECT_TRUE(r.containsPoint(0, 0));
    EXPECT_TRUE(r.containsPoint(9, 9));
    EXPECT_FALSE(r.containsPoint(10, 5));
    EXPECT_FALSE(r.containsPoint(5, 10));
    EXPECT_FALSE(r.containsPoint(-1, 5));

    UT_Rect corner(10, 10, 5, 5);
    // A touch counts: corner begins at 10, which is r's left + width, yet meets r, while a start
    // at 11 does not.
    EXPECT_TRUE(r.intersectsRect(&corner));
    EXPECT_TRUE(corner.intersectsRect(&r));
    UT_Rect apart(11, 0, 5, 5);
    EXPECT_FALSE(r.intersectsRect(&apart));
    UT_Rect below(0, 11, 5, 5);
    EXPECT_FALSE(r.intersectsRect(&below));

    UT_Rect copy(r);
    copy.set(1, 2, 3, 4);
    EXPECT_EQ(copy.left + copy.top + copy.width + copy.height, 10);
    EXPECT_EQ(r.width, 10);

    // Edges near the int limits do not wrap around.
    UT_Rect big(2147483000, 0, 1000, 10);
    // 2147483000 + 1000 exceeds INT_MAX (2147483647).
    EXPECT_TRUE(big.containsPoint(2147483600, 5));
}

TEST(PathSuffix, LastDotAfterLastSlash)
{
    struct Case
    {
        const char* path;
        const char* suffix;  // null: none
    } cases[] = {
        {"letter.doc", ".doc"},
        {"/home/u/a.tar.gz", ".gz"},
        {"dir.x/file", nullptr},
        {"noext", nullptr},
        {"c:\\dir.x\\file", ".x\\file"},   // the backslash separates nothing here
        {"dir/.profile", ".profile"},
        {"name.", "."},
    };
    for (const Case& c : cases)
    {
        // Only '/' limits the search, so "dir.x/file" has no suffix while the backslash path does.
        const char* s = UT_pathSuffix(c.path);
        if (c.suffix)
            EXPECT_STREQ(s, c.suffix) << c.path;
        else
            EXPECT_EQ(s, nullptr) << c.path;
    }
    EXPECT_EQ(UT_pathSuffix(nullptr), nullptr);
}

TEST(Attribute, FirstMatchIgnoringCase)
{
    const char* atts[] = {"Name", "first", "props", "a:b", "NAME", "second", nullptr};
    // Names and values alternate; the first name matching without regard to case wins, so "Name"
    // shadows "NAME".
    EXPECT_STREQ(UT_getAttribute("name", atts), "first");
    EXPECT_STREQ(UT_getAttribute("PROPS", atts), "a:b");
    EXPECT_EQ(UT_getAttribute("style", atts), nullptr);
    const char* empty[] = {nullptr};
    EXPECT_EQ(UT_getAttribute("name", empty), nullptr);
}

TEST(WordDelimiter, ApostropheInsideWords)
{
    EXPECT_FALSE(UT_isWordDelimiter('a', ' '));
    EXPECT_FALSE(UT_isWordDelimiter('7', ' '));
    EXPECT_FALSE(UT_isWordDelimiter('\'', 's'));
    EXPECT_TRUE(UT_isWordDelimiter('\'', ' '));
    // An apostrophe, ASCII or U+2019, stays inside a word only when an ASCII letter follows it.
    EXPECT_FALSE(UT_isWordDelimiter(0x2019, 'T'));
    EXPECT_TRUE(UT_isWordDelimiter(0x2019, 0x0430));
    EXPECT_TRUE(UT_isWordDelimiter(' ', 'a'));
    EXPECT_TRUE(UT_isWordDelimiter(0x0430, 'a'));  // only ASCII letters count
}

TEST(Words, SignedHalves)
{
    // The low half 0xFFFF reads as -1 and the high 0x0001 as 1; in 0x80007FFF the halves are 32767
    // and -32768.
    EXPECT_EQ(signedLoWord(0x0001FFFF), -1);
    EXPECT_EQ(signedHiWord(0x0001FFFF), 1);
    EXPECT_EQ(signedLoWord(0x80007FFF), 32767);
    EXPECT_EQ(signedHiWord(0x80007FFF), -32768);
}
