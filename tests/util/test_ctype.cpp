/*
 * Checks the UT character-class and hex-digit functions. The C library's classes in the "C" locale
 * serve as the reference for every value from EOF through 0xFF. Values outside that range, signed
 * chars and 16-bit characters must fall in no class and pass through UT_toLower unchanged. Further
 * tests cover the XML blank set and the conversions between hex digits and their values.
 */
#include "ut_ctype.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>

// The C library's classes in the "C" locale are the reference; ours must
// give the same answers in any locale and for signed bytes, 16-bit
// characters and EOF, which the C library's may not take.
TEST(CharClass, SameAsTheCLocaleForEveryByte)
{
    // The C library's answers serve as the reference only in the "C" locale, so the test stops if
    // another locale is in force.
    ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    for (int c = EOF; c <= 0xFF; c++)
    {
        SCOPED_TRACE(c);
        EXPECT_EQ(UT_isDigit(c), std::isdigit(c) != 0);
        EXPECT_EQ(UT_isUpper(c), std::isupper(c) != 0);
        EXPECT_EQ(UT_isLower(c), std::islower(c) != 0);
        EXPECT_EQ(UT_isLetter(c), std::isalpha(c) != 0);
        EXPECT_EQ(UT_isAlnum(c), std::isalnum(c) != 0);
        EXPECT_EQ(UT_isSpace(c), std::isspace(c) != 0);
        EXPECT_EQ(UT_toLower(c), std::tolower(c));
        EXPECT_EQ(UT_hexDigitValue(c) >= 0, std::isxdigit(c) != 0);
        if (std::isxdigit(c))
        {
            const char digit[2] = {static_cast<char>(c), '\0'};
            // The value is checked against strtol in base 16 on a one-character string, e.g. 'F'
            // gives 15.
            EXPECT_EQ(UT_hexDigitValue(c), std::strtol(digit, nullptr, 16));
        }
    }
}

TEST(CharClass, OutsideAsciiIsInNoClass)
{
    for (int c : {-128, -1, 0x80, 0xC0, 0xFF, 0x0410, 0xFF10, 0xFF21})
    {
        EXPECT_FALSE(UT_isAlnum(c)) << c;
        EXPECT_FALSE(UT_isSpace(c)) << c;
        EXPECT_EQ(UT_toLower(c), c) << c;
        EXPECT_EQ(UT_hexDigitValue(c), -1) << c;
    }
    // 0xC0 as a char is negative where char is signed, and it must come back unchanged rather than
    // being read as an index.
    EXPECT_EQ(UT_toLower(static_cast<char>(0xC0)), static_cast<char>(0xC0));
    EXPECT_EQ(UT_toLower('Q'), 'q');
}

TEST(CharClass, XmlBlanksLeaveOutVerticalTabAndFormFeed)
{
    for (int c = EOF; c <= 0xFF; c++)
    {
        // XML counts only space, tab, LF and CR as blanks, unlike isspace, which also takes
        // vertical tab and form feed.
        const bool xml = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        EXPECT_EQ(UT_isXmlBlank(c), xml) << c;
    }
}

TEST(HexDigits, BadDigitGivesMinusOneOrZero)
{
    const struct
    {
        int c;
        int value;
        int valueOrZero;
    } cases[] = {{'0', 0, 0}, {'9', 9, 9}, {'a', 10, 10}, {'F', 15, 15},
                 {'g', -1, 0}, {'G', -1, 0}, {'/', -1, 0}, {':', -1, 0},
                 {'@', -1, 0}, {'`', -1, 0}, {EOF, -1, 0}, {0xE0, -1, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(UT_hexDigitValue(c.c), c.value) << c.c;
        // Wherever UT_hexDigitValue gives -1, this variant gives 0.
        EXPECT_EQ(UT_hexDigitValueOrZero(c.c), c.valueOrZero) << c.c;
    }
}

TEST(HexDigits, DigitOfTheLowFourBitsRoundTrips)
{
    for (unsigned v = 0; v < 0x40; v++)
    {
        const char d = UT_hexDigit(v);
        EXPECT_TRUE(UT_isDigit(d) || (d >= 'a' && d <= 'f')) << v;
        // Only the low four bits choose the digit: v = 0x2B gives 'b', whose value is 11 = 0x2B &
        // 0xF.
        EXPECT_EQ(static_cast<unsigned>(UT_hexDigitValue(d)), v & 0xF) << v;
    }
}
