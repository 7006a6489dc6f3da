/*
 * Tests the unit helpers: reading a number and its unit suffix, converting lengths to inches,
 * points, layout units (1440 per inch), paper units (100 per inch) and surface units, and
 * formatting values with a unit and precision. The exact ratio formatter UT_appendFixedRatio is
 * checked against printf, in bulk through compareRange, which runs two text producers over a
 * numerator range and counts where they differ. A last test checks that parsing and formatting
 * keep '.' under a comma-decimal LC_NUMERIC.
 */
#include "gr_Graphics.h"
#include "ut_units.h"

#include "../common/recording_surface.h"
#include "../common/require.h"
#include "../common/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

TEST(Units, DetermineDimension)
{
    struct Case
    {
        const char* text;
        _ut_dimension dim;
    } cases[] = {
        {"12PT", DIM_POINT},   {"1.5in", DIM_INCH}, {"2.54cm", DIM_CENTIMETRE},
        {"3mm", DIM_MILLIMETRE}, {"6pi", DIM_PICA}, {"10px", DIM_PIXEL},
        {"50%", DIM_PERCENT},  {"-.5In", DIM_INCH},
        {"12", DIM_NONE},      {"12 pt", DIM_NONE}, {"", DIM_NONE},
        {"12ptx", DIM_NONE},   {"1e2in", DIM_NONE},  // unit part "e2in"
    };
    for (const Case& c : cases)
        EXPECT_EQ(UT_determineDimension(c.text, DIM_NONE), c.dim) << c.text;
    EXPECT_EQ(UT_determineDimension("12", DIM_INCH), DIM_INCH);
}

TEST(Units, ReadNumbers)
{
    struct Case
    {
        const char* text;
        double value;
    } cases[] = {
        {"1e2in", 100},   {"  -2.5pt", -2.5}, {"+3", 3},      {".5", 0.5},
        {"7.", 7},        {"1E-1x", 0.1},     {"2e", 2},      {"2e+", 2},
        {"abc", 0},       {"", 0},            {"-", 0},       {".", 0},
        // Only the decimal grammar: no hexadecimal, infinity or NaN.
        {"0x1Ain", 0},    {"infin", 0},       {"nanpt", 0},   {"1,5cm", 1},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(UT_convertDimensionless(c.text), c.value) << c.text;
}

TEST(Units, ToInchesAndPoints)
{
    struct Case
    {
        const char* text;
        double inches;
        double points;
    } cases[] = {
        {"72pt", 1.0, 72},   {"6pi", 1.0, 72},     {"2.54cm", 1.0, 72},
        {"25.4mm", 1.0, 72}, {"3in", 3.0, 216},    {"3", 0, 0},
        {"3px", 3.0, 3},     {"-0.5in", -0.5, -36}, {"1pi", 1.0 / 6, 12},
        {"0in", 0, 0},       {"", 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(UT_convertToInches(c.text), c.inches, 1e-12) << c.text;
        // A value without a unit converts to 0 here.
        EXPECT_NEAR(UT_convertToPoints(c.text), c.points, 1e-9) << c.text;
    }
    // 72 / 2.54 = 28.3465 points per centimetre.
    EXPECT_NEAR(UT_convertToPoints("1cm"), 28.3465, 1e-4);
    EXPECT_EQ(UT_convertToInches(nullptr), 0);
    EXPECT_EQ(UT_convertToPoints(nullptr), 0);
    EXPECT_TRUE(UT_hasDimensionComponent("3px"));
    EXPECT_FALSE(UT_hasDimensionComponent("3"));
    EXPECT_FALSE(UT_hasDimensionComponent(""));
    EXPECT_FALSE(UT_hasDimensionComponent(nullptr));
}

TEST(Units, LayoutAndPaperUnits)
{
    // 1440 layout units per inch, 20 per point: 0.5in and 36pt both give 720, and ±0.0001in
    // (±0.144) comes to 0.
    EXPECT_EQ(UT_convertToLayoutUnits("0.5in"), 720);
    EXPECT_EQ(UT_convertToLayoutUnits("36pt"), 720);
    EXPECT_EQ(UT_convertToLayoutUnits("0.0001in"), 0);
    EXPECT_EQ(UT_convertToLayoutUnits("-0.0001in"), 0);
    EXPECT_EQ(UT_paperUnits("8.5in"), 850);
    EXPECT_EQ(UT_paperUnits(""), 0);
    EXPECT_EQ(UT_paperUnits(nullptr), 0);
    // Paper to layout multiplies by 14.4: 850 gives 12240, and -99 gives -1425.6, kept as -1425.
    EXPECT_EQ(UT_layoutUnitsFromPaperUnits(850), 12240);
    EXPECT_EQ(UT_paperUnitsFromLayoutUnits(12240), 850);
    EXPECT_EQ(UT_layoutUnitsFromPaperUnits(-99), -1425);

    // Out-of-range values are kept inside the int range.
    EXPECT_EQ(UT_convertToLayoutUnits("1e300in"), INT_MAX);
    EXPECT_EQ(UT_convertToLayoutUnits("-1e20pt"), INT_MIN);
    EXPECT_EQ(UT_paperUnits("1e400in"), INT_MAX);
    EXPECT_EQ(UT_layoutUnitsFromPaperUnits(INT_MAX), INT_MAX);
    EXPECT_EQ(UT_layoutUnitsFromPaperUnits(INT_MIN), INT_MIN);
    // INT_MAX / 14.4 = 149130808.8, kept as 149130808.
    EXPECT_EQ(UT_paperUnitsFromLayoutUnits(INT_MAX), 149130808);
}

TEST(Units, DocUnitsFollowTheSurface)
{
    RecordingSurface g(96);
    // Paper units scale by resolution / 100: at 96, 850 gives 816 and 1 gives 0.96, kept as 0.
    EXPECT_EQ(UT_docUnitsFromPaperUnits(&g, 850), 816);
    EXPECT_EQ(UT_docUnitsFromPaperUnits(&g, 1), 0);
    EXPECT_EQ(UT_docUnitsFromPaperUnits(&g, -100), -96);
    // Zoom scales the resolution: 96 at 150% is 144, and at 33% it is 31.68, kept as 31.
    g.setZoomPercentage(150);
    EXPECT_EQ(g.getResolution(), 144u);
    EXPECT_EQ(UT_docUnitsFromPaperUnits(&g, 100), 144);
    g.setZoomPercentage(33);
    EXPECT_EQ(g.getResolution(), 31u);
}

TEST(Units, Format)
{
    struct Case
    {
        _ut_dimension dim;
        double inches;
        const char* precision;
        const char* text;
    } cases[] = {
        {DIM_INCH, 1.25, nullptr, "1.2500in"},
        {DIM_CENTIMETRE, 1.25, nullptr, "3.17cm"},
        {DIM_MILLIMETRE, 1.25, nullptr, "31.8mm"},
        {DIM_PICA, 1.25, nullptr, "8pi"},
        {DIM_POINT, 1.25, "", "90pt"},
        {DIM_INCH, 1.0, nullptr, "1.0000in"},
        {DIM_INCH, 1.0, "3.2", "1.00in"},
        {DIM_PIXEL, 2.5, nullptr, "2.500000"},
        {DIM_NONE, 2.5, ".1", "2.5"},
        {DIM_PERCENT, 50, nullptr, "50.000000%"},
        {DIM_PERCENT, 50, ".0", "50%"},
        {static_cast<_ut_dimension>(9), 1.5, nullptr, "1.500000"},
        // A precision that is not [digits][.digits] is ignored.
        {DIM_INCH, 1.0, "s%n", "1.0000in"},
        {DIM_INCH, 1.0, "1.2.3", "1.0000in"},
        {DIM_INCH, 1.0, "04", "1.000000in"},
    };
    // Default places: four for in, two for cm, one for mm, none for pi and pt; 1.25in is 3.175cm,
    // shown as 3.17, and 7.5pi as 8. Percent takes the value as given, pixel and unknown
    // dimensions print six places with no suffix, an empty precision keeps the default, and "04",
    // having no '.', leaves six places.
    for (const Case& c : cases)
        EXPECT_STREQ(UT_convertInchesToDimensionString(c.dim, c.inches, c.precision), c.text)
            << c.text;

    EXPECT_STREQ(UT_formatDimensionString(DIM_PERCENT, 50.0, nullptr), "50.000000%");
    EXPECT_STREQ(UT_formatDimensionString(DIM_POINT, 12.0, nullptr), "12pt");
    EXPECT_STREQ(UT_formatDimensionString(DIM_CENTIMETRE, 1.0, "1.4"), "1.0000cm");
    EXPECT_STREQ(UT_convertToDimensionlessString(1.5, nullptr), "1.500000");
    EXPECT_STREQ(UT_convertToDimensionlessString(1.5, ".1"), "1.5");
    EXPECT_STREQ(UT_formatDimensionedValue(0.25, "in", ".2"), "0.25in");
    EXPECT_STREQ(UT_formatDimensionedValue(3, "%", ".0"), "3%");
}

// The fixed formatter against printf, which it stands in for.  Where the
// ratio lies exactly halfway between two last places, printf follows the
// double nearest the ratio, so every such case is worth a look.
namespace
{
std::string fixedRatio(long long numerator, long long denominator, int decimals)
{
    std::string text;
    // Appends numerator / denominator to the given places, and must give the text printf gives for
    // the double quotient.
    UT_appendFixedRatio(text, numerator, denominator, decimals);
    return text;
}

std::string printfRatio(long long numerator, long long denominator, int decimals)
{
    char buf[400];
    std::snprintf(buf, sizeof(buf), "%.*f", decimals,
                  static_cast<double>(numerator) / static_cast<double>(denominator));
    return buf;
}

// Counts the numerators from first to last, step apart, whose text differs,
// and keeps the first of them.
struct Differences
{
    long long count = 0;
    long long first = 0;
};

template <typename Old, typename New>
Differences compareRange(long long first, long long last, long long step, Old oldText, New newText)
{
    Differences found;
    for (long long n = first; n <= last; n += step)
        if (oldText(n) != newText(n) && found.count++ == 0)
            found.first = n;
    return found;
}
} // namespace

TEST(Units, FixedRatioMatchesTheDimensionStrings)
{
    // Twips as inches to four places, around every length a page can have
    // and well past it.
    const Differences inches = compareRange(
        -(1LL << 18), 1LL << 18, 1,
        [](long long t) {
            // 2^18 twips is about 182 inches.
            return std::string(UT_convertInchesToDimensionString(DIM_INCH, t / double(1440), "1.4"));
        },
        [](long long t) { return fixedRatio(t, 1440, 4) + "in"; });
    EXPECT_EQ(inches.count, 0) << "first at " << inches.first << " twips";

    // Line spacing in 240ths to one place, over all 16-bit values.
    const Differences lines = compareRange(
        -32768, 32767, 1,
        [](long long d) { return std::string(UT_convertToDimensionlessString(d / 240.0, "1.1")); },
        [](long long d) { return fixedRatio(d, 240, 1); });
    EXPECT_EQ(lines.count, 0) << "first at " << lines.first;
}

TEST(Units, FixedRatioMatchesPrintf)
{
    struct Case
    {
        long long numerator;
        long long denominator;
        int decimals;
        const char* text;
    } cases[] = {
        {0, 1440, 4, "0.0000"},
        {45, 1440, 4, "0.0312"},     // exactly halfway: to even
        {135, 1440, 4, "0.0938"},    // exactly halfway: to even
        {63, 1440, 4, "0.0437"},     // halfway in decimals, the double below
        {81, 1440, 4, "0.0563"},     // halfway in decimals, the double above
        {-1, 240, 1, "-0.0"},        // the sign of a negative that rounds to 0
        {-60, 240, 1, "-0.2"},
        {7, 2, 0, "4"},
        {5, 2, 0, "2"},
        {1, 3, 6, "0.333333"},
        {4294967295LL, 1440, 4, "2982616.1771"},
        {-(1LL << 32), 1440, 4, "-2982616.1778"},
    };
    for (const Case& c : cases)
    {
        // 4294967295 / 1440 = 2982616.17708, which rounds to .1771.
        EXPECT_EQ(fixedRatio(c.numerator, c.denominator, c.decimals), c.text)
            << c.numerator << "/" << c.denominator;
        EXPECT_EQ(printfRatio(c.numerator, c.denominator, c.decimals), c.text);
    }

    // Every numerator halfway between last places to four, up to the 32-bit
    // range, sampled; and a spread of denominators and places.
    const Differences halfway = compareRange(
        -238609294LL * 18, 1LL << 32, 18 * 9973,
        [](long long t) { return printfRatio(t + 9, 1440, 4); },
        [](long long t) { return fixedRatio(t + 9, 1440, 4); });
    // n / 1440 to four places is n * 125 / 18 ten-thousandths, which ends in exactly .5 when n ≡ 9
    // (mod 18), as 125 ≡ -1 (mod 18). t starts at a multiple of 18 near -2^32 and steps by 18 *
    // 9973, so t + 9 covers only such numerators, as 45 = 2 * 18 + 9 does.
    EXPECT_EQ(halfway.count, 0) << "first at " << halfway.first + 9;
    for (long long denominator : {1LL, 2LL, 7LL, 20LL, 240LL, 1440LL, 1LL << 20})
        for (int decimals = 0; decimals <= 6; decimals++)
        {
            const Differences spread = compareRange(
                -(1LL << 32), 1LL << 32, 7919 * 127,
                [&](long long n) { return printfRatio(n, denominator, decimals); },
                [&](long long n) { return fixedRatio(n, denominator, decimals); });
            EXPECT_EQ(spread.count, 0)
                << denominator << " " << decimals << ": first at " << spread.first;
        }
}

TEST(Units, FixedRatioOutsideItsRangeStillMatchesPrintf)
{
    struct Case
    {
        long long numerator;
        long long denominator;
        int decimals;
    } cases[] = {
        {1LL << 40, 1440, 4}, {-(1LL << 50), 3, 2}, {12345, 1LL << 30, 4},
        {5, 3, 9},            {1, 0, 2},            {-1, 0, 2},
        {0, 0, 1},            {7, -2, 1},           {LLONG_MIN, 1440, 4},
    };
    // These lie past the formatter's range, including a zero or negative denominator and
    // LLONG_MIN; 1/0 is an infinity as a double, and the text must still equal printf's.
    for (const Case& c : cases)
        EXPECT_EQ(fixedRatio(c.numerator, c.denominator, c.decimals),
                  printfRatio(c.numerator, c.denominator, c.decimals))
            << c.numerator << "/" << c.denominator << " " << c.decimals;
}

TEST(Units, EachFormatterKeepsItsOwnBuffer)
{
    // Results of different formatters are held together, so no call below may overwrite another's
    // text.
    const char* a = UT_convertInchesToDimensionString(DIM_INCH, 1.0, nullptr);
    const char* b = UT_formatDimensionString(DIM_INCH, 2.0, nullptr);
    const char* c = UT_convertToDimensionlessString(3.0, ".0");
    const char* d = UT_formatDimensionedValue(4.0, "pt", ".0");
    EXPECT_STREQ(a, "1.0000in");
    EXPECT_STREQ(b, "2.0000in");
    EXPECT_STREQ(c, "3");
    EXPECT_STREQ(d, "4pt");
}

TEST(Units, HugeValuesStayInTheBuffer)
{
    // Output stays within 99 characters; the 300-character unit fills exactly 99.
    std::string s = UT_convertInchesToDimensionString(DIM_POINT, 1e300, "99.99");
    EXPECT_LE(s.size(), 99u);
    s = UT_formatDimensionedValue(1e300, std::string(300, 'u').c_str(), nullptr);
    EXPECT_EQ(s.size(), 99u);
}

TEST(Units, Names)
{
    EXPECT_STREQ(UT_dimensionName(DIM_NONE), "");
    EXPECT_STREQ(UT_dimensionName(DIM_PERCENT), "%");
    EXPECT_STREQ(UT_dimensionName(DIM_MILLIMETRE), "mm");
    // The out-of-range 9 is named "in" though it formats with no suffix; inches to picas
    // multiplies by 6 and percent passes the value through.
    EXPECT_STREQ(UT_dimensionName(static_cast<_ut_dimension>(9)), "in");
    EXPECT_DOUBLE_EQ(UT_convertInchesToDimension(2, DIM_PICA), 12);
    EXPECT_DOUBLE_EQ(UT_convertInchesToDimension(2, DIM_PERCENT), 2);
}

namespace
{

// Makes a comma-decimal locale available, generating one into dir when the
// system has none installed.  False when neither works.
bool useCommaLocale(const std::string& dir)
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8", "uk_UA.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name))
            return true;
    // Otherwise localedef compiles de_DE into dir, and LOCPATH makes setlocale look there.
    std::string cmd = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        return false;
    setenv("LOCPATH", dir.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

} // namespace

TEST(Units, PointUnderCommaLocale)
{
    TempDir temp("lekvano-locale");
    ASSERT_TRUE(temp.ok());
    bool ok = useCommaLocale(temp.dir());
    char probe[16] = "";
    if (ok)
        std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
    // The checks run only when printf really writes 1.5 as "1,5", which proves the locale is
    // active.
    if (ok && std::string(probe) == "1,5")
    {
        // Formatting and parsing still write and read '.' under it.
        EXPECT_STREQ(UT_convertInchesToDimensionString(DIM_INCH, 1.25, nullptr), "1.2500in");
        EXPECT_DOUBLE_EQ(UT_convertToInches("2.54cm"), 1.0);
        EXPECT_DOUBLE_EQ(UT_convertDimensionless("1.5"), 1.5);
        // The process's own locale is left as it was.
        std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
        EXPECT_STREQ(probe, "1,5");
    }
    // Restores the C numeric locale and drops LOCPATH so later tests see the usual settings.
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    // probe holds the last "%.1f" text, so a locale that loaded but did not give "1,5" is also
    // reported as missing.
    if (!ok || std::string(probe) != "1,5")
        LEKVANO_MISSING("no comma-decimal locale available");
}
