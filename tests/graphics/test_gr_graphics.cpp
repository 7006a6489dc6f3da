// The drawing surface's own arithmetic, glyph remapping, polygon fill and
// images, seen through a surface that records the device calls.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>
#include <vector>
#include <cstring>
#include <memory>
#include <string>

#include "gr_Graphics.h"
#include "gr_Image.h"
#include "ut_bytebuf.h"

#include "../common/recording_surface.h"
#include "../shell/shell_doubles.h"

namespace
{
// Copies all size() bytes of the string, zero bytes included, into a new buffer that the caller
// owns through the returned pointer.
std::unique_ptr<UT_ByteBuf> bytesOf(const std::string& s)
{
    std::unique_ptr<UT_ByteBuf> bb(new UT_ByteBuf());
    bb->append(reinterpret_cast<const UT_Byte*>(s.data()), static_cast<unsigned int>(s.size()));
    return bb;
}

using Values = std::vector<std::pair<const char*, const char*>>;

// An application whose preferences have a built-in scheme with the given
// remapping settings.
struct RemapSetup
{
    // With withScheme false no built-in scheme is added and scheme stays null, which is how
    // remapGlyph is reached with preferences but no scheme.
    explicit RemapSetup(const Values& values,
                        bool withScheme = true)
        : prefs(*new TestPrefs(&app))
    {
        app.setPrefs(&prefs);   // the application owns its preferences
        if (withScheme)
            scheme = prefs.addBuiltin(values);
        surface.setApp(&app);
    }

    // app must stay declared before prefs: members are built in declaration order, and the prefs
    // initializer takes &app.
    TestApp app;
    TestPrefs& prefs;
    XAP_PrefsScheme* scheme = nullptr;
    // The surface is given the application so that remapGlyph can reach the preferences; a plain
    // RecordingSurface has none.
    RecordingSurface surface;
};
}

// The resolution is the base scaled by the zoom percentage: 96 * 150 / 100 = 144, and 96 * 33 /
// 100 = 31.68, kept as 31.
TEST(GrGraphics, ResolutionFollowsTheZoom)
{
    RecordingSurface g(96);
    EXPECT_EQ(g.getResolution(), 96u);
    g.setZoomPercentage(150);
    EXPECT_EQ(g.getResolution(), 144u);
    g.setZoomPercentage(33);
    EXPECT_EQ(g.getResolution(), 31u); // truncated
}

TEST(GrGraphics, Dimensions)
{
    RecordingSurface g(100);
    // At 100 per inch one inch is 100; the far values below come back clamped to the int range
    // rather than wrapped.
    EXPECT_EQ(g.convertDimension("1in"), 100);
    EXPECT_EQ(g.convertDimension("12"), 0); // a bare number is no dimension
    EXPECT_EQ(g.convertDimension("99999999in"), INT_MAX);
    EXPECT_EQ(g.convertDimension("-99999999in"), INT_MIN);

    int left = -1;
    UT_uint32 width = 0;
    // A width of "*" takes what the left margin leaves: 500 - 100 = 400. With both given, 0.5in
    // and 2in become 50 and 200 at 100 per inch; the null out-pointers show either result may go
    // unasked.
    EXPECT_TRUE(g.scaleDimensions("1in", "*", 500, &left, &width));
    EXPECT_EQ(left, 100);
    EXPECT_EQ(width, 400u);
    EXPECT_TRUE(g.scaleDimensions("0.5in", "2in", 500, &left, &width));
    EXPECT_EQ(left, 50);
    EXPECT_EQ(width, 200u);
    EXPECT_TRUE(g.scaleDimensions("1in", "1in", 500, nullptr, nullptr));

    // In layout resolution mode conversion uses 1440 units per inch instead of the surface's 100,
    // and invertDimension turns 1440 back into inches with four decimals.
    g.setLayoutResolutionMode(UT_TRUE);
    EXPECT_EQ(g.convertDimension("1in"), 1440);
    EXPECT_STREQ(g.invertDimension(DIM_INCH, 1440), "1.0000in");
}

TEST(GrGraphics, MaxCharacterWidthMeasuresEveryCharacter)
{
    RecordingSurface g;
    const UT_UCS2Char s[] = {'a', 'b', 'c'};
    // With 'b' marked missing, a total of 20 with widths[1] at 0 shows the missing character
    // measures nothing while 'a' and 'c' count 10 each; zero characters give a maximum of 0.
    g.m_missing = {'b'};
    EXPECT_EQ(g.getMaxCharacterWidth(s, 3), 10u);
    EXPECT_EQ(g.getMaxCharacterWidth(s, 0), 0u);
    unsigned short widths[3] = {};
    EXPECT_EQ(g.measureString(s, 0, 3, widths), 20u);
    EXPECT_EQ(widths[1], 0);
}

TEST(GrGraphics, RemapGlyphWithoutApplicationOrPreferences)
{
    // A surface with no application has no preferences to read, so even a missing character comes
    // back as it is.
    RecordingSurface g;
    g.m_missing = {0x2018};
    EXPECT_EQ(g.remapGlyph(0x2018, UT_FALSE), 0x2018);

    // With an application but no scheme, the forcing argument UT_TRUE changes nothing either.
    RemapSetup noScheme(Values{}, false);
    noScheme.surface.m_missing = {0x2018};
    EXPECT_EQ(noScheme.surface.remapGlyph(0x2018, UT_TRUE), 0x2018);
    // A built-in scheme without any remapping value: nothing is remapped
    // and nothing read from a missing value.
    RemapSetup empty(Values{{"RemapGlyphsMasterSwitch", "1"}});
    empty.surface.m_missing = {0x2018};
    EXPECT_EQ(empty.surface.remapGlyph(0x2018, UT_FALSE), 0x2018);
}

TEST(GrGraphics, RemapGlyphFollowsTheTableAndTheDefault)
{
    // U+2018 -> ', and U+00E9 -> e (the values are UTF-8).
    RemapSetup s(Values{{"RemapGlyphsMasterSwitch", "1"},
                  {"RemapGlyphsTable", "\xE2\x80\x98'\xC3\xA9" "e" "x"},
                  {"RemapGlyphsDefault", "?"}});
    // The table value is read as pairs of characters, from then to, so the trailing 'x' has no
    // partner; '?' is the fallback for a missing character the table does not name.
    RecordingSurface& g = s.surface;

    // Only characters in m_missing count as absent from the font: 0x2018 and 0x00E9 follow the
    // table, and 'z' falls to the default.
    g.m_missing = {0x2018, 0x00E9, 'z'};
    EXPECT_EQ(g.remapGlyph(0x2018, UT_FALSE), '\'');
    EXPECT_EQ(g.remapGlyph(0x00E9, UT_FALSE), 'e');
    EXPECT_EQ(g.remapGlyph('z', UT_FALSE), '?'); // lacking, not in the table
    EXPECT_EQ(g.remapGlyph('x', UT_FALSE), 'x'); // the odd last character is no pair
    g.m_missing.clear();
    // Once the font has the character it is remapped only when the second argument forces it, and
    // then only through the table: the default serves missing characters alone.
    EXPECT_EQ(g.remapGlyph(0x2018, UT_FALSE), 0x2018); // the font has it
    EXPECT_EQ(g.remapGlyph(0x2018, UT_TRUE), '\'');
    EXPECT_EQ(g.remapGlyph('z', UT_TRUE), 'z');         // present: the default stays unused

    // A change of the scheme moves its tick and the table is read again.
    s.scheme->setValue("RemapGlyphsNoMatterWhat", "1");
    // RemapGlyphsNoMatterWhat remaps a present character without the forcing argument. Further
    // down, an empty default leaves a missing 'z' unchanged, and a master switch of 0 stops
    // remapping even when forced.
    EXPECT_EQ(g.remapGlyph(0x2018, UT_FALSE), '\'');
    s.scheme->setValue("RemapGlyphsDefault", "");
    g.m_missing = {'z'};
    EXPECT_EQ(g.remapGlyph('z', UT_FALSE), 'z');
    s.scheme->setValue("RemapGlyphsMasterSwitch", "0");
    EXPECT_EQ(g.remapGlyph(0x2018, UT_TRUE), 0x2018);

    // Measuring goes through the remapping.
    s.scheme->setValue("RemapGlyphsMasterSwitch", "1");
    // m_measured records each character the surface measures; finding the apostrophe last shows
    // measureString remaps before measuring.
    g.m_measured.clear();
    const UT_UCS2Char text[] = {0x2018};
    g.measureString(text, 0, 1, nullptr);
    EXPECT_EQ(g.m_measured.back(), '\'');
}

TEST(GrGraphics, PointInPolygonAndPolygonFill)
{
    UT_Point square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The test is half-open: points on the left and top edges count as inside, points on the right
    // and bottom edges as outside.
    EXPECT_TRUE(GR_Graphics::_PtInPolygon(square, 4, 5, 5));
    EXPECT_TRUE(GR_Graphics::_PtInPolygon(square, 4, 0, 0));
    EXPECT_FALSE(GR_Graphics::_PtInPolygon(square, 4, 10, 5));
    EXPECT_FALSE(GR_Graphics::_PtInPolygon(square, 4, 5, 10));
    // Far coordinates must not overflow the crossing arithmetic.
    UT_Point wide[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}};
    EXPECT_TRUE(GR_Graphics::_PtInPolygon(wide, 4, 0, 0));

    RecordingSurface g;
    UT_RGBColor blue(0, 0, 255);
    // Filling the 10 by 10 square gives one 1 by 1 fill per inside pixel, x and y from 0 to 9: 100
    // fills in the requested blue, with (10, 10) left out by the half-open rule.
    g.polygon(blue, square, 4);
    ASSERT_EQ(g.m_fills.size(), 100u);
    std::set<std::pair<int, int>> filled;
    for (const auto& f : g.m_fills)
    {
        EXPECT_EQ(f.w, 1);
        EXPECT_EQ(f.h, 1);
        EXPECT_EQ(f.b, 255);
        filled.insert({f.x, f.y});
    }
    EXPECT_EQ(filled.count({0, 0}), 1u);
    EXPECT_EQ(filled.count({9, 9}), 1u);
    EXPECT_EQ(filled.count({10, 10}), 0u);
    // Columns outer, rows inner.
    EXPECT_EQ(g.m_fills[1].x, 0);
    EXPECT_EQ(g.m_fills[1].y, 1);

    g.m_fills.clear();
    // A polygon of zero points fills nothing.
    g.polygon(blue, square, 0);
    EXPECT_TRUE(g.m_fills.empty());
}

TEST(GrImage, BaseImage)
{
    // The base image has no name, no size and no type: getName overwrites the "x" with an empty
    // string, and render and convertToBuffer fail, leaving the out-pointer null.
    GR_Image img;
    char name[GR_Image::kNameSize] = "x";
    img.getName(name);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(img.getLayoutWidth(), 0);
    EXPECT_EQ(img.getDisplayHeight(), 0);
    EXPECT_EQ(img.getType(), GR_Image::GRT_None);
    RecordingSurface g;
    EXPECT_FALSE(img.render(&g, 0, 0));
    UT_ByteBuf* out = nullptr;
    EXPECT_FALSE(img.convertToBuffer(&out));
    EXPECT_EQ(out, nullptr);
}

TEST(GrImage, BufferType)
{
    struct Case
    {
        std::string bytes;
        GR_Image::GRType type;
    } cases[] = {
        {std::string("\x89PNG\r\n\x1a\n", 8), GR_Image::GRT_Raster},
        {"\x89PN", GR_Image::GRT_None},
        {"<svg width=\"1\" height=\"1\"/>", GR_Image::GRT_None},
        {"GIF89a", GR_Image::GRT_None},
        {"", GR_Image::GRT_None},
    };
    // Only the full eight-byte PNG signature is taken as raster; a cut signature, SVG text, a GIF
    // header and empty data all give none. The buffer from bytesOf lives to the end of the full
    // expression, so the raw pointer holds during the call.
    for (const auto& c : cases)
    {
        EXPECT_EQ(GR_Image::getBufferType(bytesOf(c.bytes).get()), c.type) << c.bytes;
    }
}

TEST(GrImage, VectorImageNamesSizesAndPlaceholder)
{
    char name[GR_Image::kNameSize];
    // A null name gives "VectorImage"; a 100-character name is cut to its first 63 characters.
    GR_VectorImage unnamed(nullptr);
    unnamed.getName(name);
    EXPECT_STREQ(name, "VectorImage");
    EXPECT_EQ(unnamed.getType(), GR_Image::GRT_Vector);
    GR_VectorImage longName(std::string(100, 'n').c_str());
    longName.getName(name);
    EXPECT_EQ(std::string(name), std::string(63, 'n'));

    GR_VectorImage img("pic");
    // The conversion reports failure for this data, yet the display size asked for is still
    // stored.
    EXPECT_FALSE(img.convertFromBuffer(bytesOf("<svg/>").get(), 100, 50));
    EXPECT_EQ(img.getDisplayWidth(), 100);
    EXPECT_EQ(img.getDisplayHeight(), 50);

    RecordingSurface g;
    g.drawImage(nullptr, 0, 0); // ignored
    // A null image records nothing. The placeholder is a fill of the image's rectangle, one colour
    // change to red and four lines forming a diamond through the edge midpoints: for x 10, y 20,
    // width 100, height 50 the middle column is 60 and the middle row 45, so (60, 20) and (60, 70)
    // are joined to (110, 45) and (10, 45).
    g.drawImage(&img, 10, 20);
    ASSERT_EQ(g.m_fills.size(), 1u);
    EXPECT_EQ(g.m_fills[0].x, 10);
    EXPECT_EQ(g.m_fills[0].w, 100);
    EXPECT_EQ(g.m_fills[0].h, 50);
    EXPECT_EQ(g.m_fills[0].g, 255);
    ASSERT_EQ(g.m_colors.size(), 1u);
    EXPECT_EQ(g.m_colors[0].m_red, 255);
    ASSERT_EQ(g.m_lines.size(), 4u);
    const RecordingSurface::Line expected[] = {
        {60, 20, 110, 45}, {60, 70, 110, 45}, {60, 20, 10, 45}, {60, 70, 10, 45}};
    for (int k = 0; k < 4; k++)
    {
        EXPECT_EQ(g.m_lines[k].x1, expected[k].x1);
        EXPECT_EQ(g.m_lines[k].y1, expected[k].y1);
        EXPECT_EQ(g.m_lines[k].x2, expected[k].x2);
        EXPECT_EQ(g.m_lines[k].y2, expected[k].y2);
    }

    // Halves are taken in integer arithmetic, so a width of 5 puts the top midpoint at x 2.
    GR_VectorImage narrow("n");
    narrow.setDisplaySize(5, 4);
    g.m_lines.clear();
    narrow.render(&g, 0, 0);
    EXPECT_EQ(g.m_lines[0].x1, 2); // half of 5, truncated
}

TEST(GrGraphics, CreateNewImageMakesOnlyVectorImages)
{
    RecordingSurface g;
    std::unique_ptr<UT_ByteBuf> png = bytesOf(std::string("\x89PNG\r\n\x1a\n", 8));
    // Raster and untyped requests give null even for PNG bytes; a vector request builds a vector
    // image of the asked display size whatever the bytes, owned by the caller.
    EXPECT_EQ(g.createNewImage("a", png.get(), 10, 10, GR_Image::GRT_Raster), nullptr);
    EXPECT_EQ(g.createNewImage("a", png.get(), 10, 10, GR_Image::GRT_None), nullptr);
    std::unique_ptr<GR_Image> img(g.createNewImage("v", png.get(), 30, 20, GR_Image::GRT_Vector));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->getType(), GR_Image::GRT_Vector);
    EXPECT_EQ(img->getDisplayWidth(), 30);
    EXPECT_EQ(img->getDisplayHeight(), 20);
}
