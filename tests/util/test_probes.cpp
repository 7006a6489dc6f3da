/*
 * Tests the probes that read an image's width and height from a byte buffer. PNG input is made in
 * memory with libpng, grey rows passed through a write callback that appends to a vector, while
 * SVG input is literal text. The PNG tests check that the size is read, and that short or damaged
 * input is refused with the outputs left as they were. The SVG tests list which root-element forms
 * yield width and height strings, which are refused, and that null output pointers are accepted.
 */
#include "ut_bytebuf.h"
#include "ut_png.h"
#include "ut_svg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <png.h>
#include <string>
#include <vector>

namespace
{

void appendBytes(png_structp png, png_bytep data, png_size_t n)
{
    // png_set_write_fn registers &out as the io pointer, so each encoded piece lands at the end of
    // the caller's vector.
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// Output goes to memory, so there is nothing to flush.
void flushNothing(png_structp) {}

// A grey picture of the given size, encoded as PNG.
std::vector<unsigned char> makePng(int width, int height)
{
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back to this point; the caller then gets an empty vector,
    // which its ASSERT on emptiness catches.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One 8-bit grey sample per pixel, so a row is width bytes, all 0x80.
    std::vector<unsigned char> row(static_cast<size_t>(width), 0x80);
    for (int y = 0; y < height; ++y)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void fill(UT_ByteBuf& b, const unsigned char* p, size_t n)
{
    b.append(p, static_cast<unsigned int>(n));
}

void fill(UT_ByteBuf& b, const std::string& s)
{
    fill(b, reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

} // namespace

TEST(PngProbe, ReadsSize)
{
    std::vector<unsigned char> png = makePng(16, 8);
    ASSERT_FALSE(png.empty());
    UT_ByteBuf bb;
    fill(bb, png.data(), png.size());
    int w = 0, h = 0;
    EXPECT_TRUE(UT_PNG_getDimensions(&bb, w, h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
}

TEST(PngProbe, RefusesWhatIsNotAPngHeader)
{
    std::vector<unsigned char> png = makePng(16, 8);
    // The file begins with an 8-byte signature and a 25-byte IHDR chunk (4 length, 4 type, 13
    // data, 4 CRC bytes), so the 33-byte case is a complete header with nothing after it.
    ASSERT_GT(png.size(), 40u);
    std::vector<std::vector<unsigned char>> bad = {
        {},
        std::vector<unsigned char>(png.begin(), png.begin() + 8),     // signature only
        std::vector<unsigned char>(png.begin(), png.begin() + 20),    // cut inside the header
        std::vector<unsigned char>(png.begin(), png.begin() + 33),    // header, nothing after it
        png,
    };
    // The last case is the whole file with the signature's first byte, 0x89, replaced.
    bad.back()[0] = 0x88;                                             // wrong first byte
    for (size_t i = 0; i < bad.size(); ++i)
    {
        UT_ByteBuf bb;
        fill(bb, bad[i].data(), bad[i].size());
        // The -7 starting values show that a refused probe writes neither output.
        int w = -7, h = -7;
        EXPECT_FALSE(UT_PNG_getDimensions(&bb, w, h)) << "case " << i;
        EXPECT_EQ(w, -7);
        EXPECT_EQ(h, -7);
    }
}

namespace
{

struct SvgResult
{
    bool ok;
    std::string width, height;
};

SvgResult probe(const std::string& svg)
{
    UT_ByteBuf bb;
    fill(bb, svg);
    unsigned char* w = nullptr;
    unsigned char* h = nullptr;
    SvgResult r;
    // On success each out pointer holds a malloc'd string that the caller frees; on failure both
    // must stay null, and std::free of null below does nothing.
    r.ok = UT_SVG_getDimensions(&bb, &w, &h);
    if (r.ok)
    {
        r.width = reinterpret_cast<char*>(w);
        r.height = reinterpret_cast<char*>(h);
    }
    else
    {
        EXPECT_EQ(w, nullptr);
        EXPECT_EQ(h, nullptr);
    }
    std::free(w);
    std::free(h);
    return r;
}

} // namespace

TEST(SvgProbe, FindsWidthAndHeight)
{
    struct Case
    {
        const char* svg;
        const char* width;
        const char* height;
    } cases[] = {
        {"  \n<SVG width=\"10\" height=\"20\">", "10", "20"},
        {"<svg height=\"20\" width=\"10\">", "10", "20"},
        {"<svg\txmlns=\"http://www.w3.org/2000/svg\" width=\"10\" version=\"1.1\" height=\"20\"/>",
         "10", "20"},
        {"<svg width = \"3in\"\nHEIGHT=  \"50%\">", "3in", "50%"},
        {"<svg width=\"\" height=\"2\">", "", "2"},
        // A later value replaces an earlier one.
        {"<svg width=\"1\" width=\"5\" height=\"2\">", "5", "2"},
        {"<svg height=\"1\" height=\"5\" width=\"2\">", "2", "5"},
        // What may come before the root element.
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<svg width=\"10\" height=\"20\">",
         "10", "20"},
        {"<?xml version=\"1.0\"?>\n<!-- made > by hand -->\n"
         "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
         "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n<svg width=\"4cm\" height=\"2cm\">",
         "4cm", "2cm"},
        {"<!DOCTYPE svg [ <!ENTITY e \"a>b\"> ]><svg width=\"1\" height=\"2\">", "1", "2"},
        {"<?xml-stylesheet href=\"s.css\"?><svg width=\"1\" height=\"2\">", "1", "2"},
    };
    // Accepted: leading whitespace, either case in the element and attribute names, spaces around
    // '=', attributes in any order and empty values, with a repeated attribute keeping its last
    // value. Before the root there may be XML declarations, processing instructions, comments and
    // a DOCTYPE with an internal subset, even when these hold '>'.
    for (const Case& c : cases)
    {
        SvgResult r = probe(c.svg);
        EXPECT_TRUE(r.ok) << c.svg;
        EXPECT_EQ(r.width, c.width) << c.svg;
        EXPECT_EQ(r.height, c.height) << c.svg;
    }
}

TEST(SvgProbe, Refusals)
{
    const char* cases[] = {
        "",
        "   ",
        "<svg width='10' height='20'>",             // single quotes
        "<svg height=\"20\">",                       // no width at the closing ">"
        "<svg height=\"20\"><rect width=\"1\"/>",
        "<svg>",
        "<svg",
        "<svgwidth=\"1\" height=\"2\">",
        "<svg widths=\"1\" height=\"2\">",           // name only begins with width
        "<svg width=\"1\" height=\"2",              // value not closed
        "<svg width \"1\" height=\"2\">",
        "<svg width=1 height=2>",
        "<html><svg width=\"1\" height=\"2\">",      // another element first
        "<!-- open comment <svg width=\"1\" height=\"2\">",
        "<?xml version=\"1.0\"",
        "<!DOCTYPE svg [ <svg width=\"1\" height=\"2\">",
        "\xef\xbb\xbf<svg width=\"1\" height=\"2\">",  // byte-order mark
        "<svg x=\"1\" y",
    };
    // Only double-quoted values count, the root must be the first element and both attributes must
    // come before its '>'; an unterminated construct or a leading byte-order mark is refused.
    for (const char* svg : cases)
        EXPECT_FALSE(probe(svg).ok) << svg;
}

TEST(SvgProbe, NullOutPointersAreSkipped)
{
    UT_ByteBuf bb;
    fill(bb, std::string("<svg width=\"1\" height=\"2\">"));
    unsigned char* h = nullptr;
    // A null out pointer skips that value while the call still succeeds.
    EXPECT_TRUE(UT_SVG_getDimensions(&bb, nullptr, &h));
    EXPECT_STREQ(reinterpret_cast<char*>(h), "2");
    std::free(h);
    EXPECT_TRUE(UT_SVG_getDimensions(&bb, nullptr, nullptr));
}
