// Bitmap to PNG conversion, on bitmaps built here byte by byte.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fg_Graphic.h"
#include "ie_impGraphic.h"
#include "ie_impGraphic_BMP.h"
#include "ut_bytebuf.h"

#include "../common/temp_dir.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

// Little-endian, low byte first: 0x1234 is stored as 34 12.
void put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// Low half first, so 0x11223344 is written as 44 33 22 11, the byte order of the bitmap format.
void put32(Bytes& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A bitmap as a test wants it; the defaults give a valid 40-byte header.
struct Bitmap
{
    // Whether the 14-byte file header ("BM", file size, two reserved words, pixel offset) is
    // written; false gives the headerless form.
    bool fileHeader = true;
    // 12 or less selects the core header with 16-bit sizes; larger sizes write the 40-byte fields
    // and, with pad, zeros up to the size.
    uint32_t headerSize = 40;
    int32_t width = 1;
    int32_t height = 1;
    uint16_t planes = 1;
    uint16_t bpp = 24;
    uint32_t compression = 0;
    uint32_t clrUsed = 0;
    Bytes palette;        // raw entries as stored
    Bytes pixels;         // raw rows as stored
    // With the defaults (24 bits, no palette) the offset is 14 + 40 = 54.
    int64_t offset = -1;  // pixel data offset; -1: right after the palette
    const char* type = "BM";
    bool pad = true;      // fill up to the header size and the offset

    // Writes the file header, the information header, the palette, padding up to the pixel offset
    // and then the pixel rows, in that order.
    Bytes build() const
    {
        Bytes b;
        const uint32_t start = fileHeader ? 14 : 0;
        const uint32_t off =
            offset >= 0 ? uint32_t(offset) : uint32_t(start + headerSize + palette.size());
        if (fileHeader)
        {
            b.push_back(uint8_t(type[0]));
            b.push_back(uint8_t(type[1]));
            put32(b, 0);
            put16(b, 0);
            put16(b, 0);
            put32(b, off);
        }
        put32(b, headerSize);
        if (headerSize <= 12)
        {
            // The core header keeps only the low 16 bits of width and height.
            put16(b, uint32_t(width));
            put16(b, uint32_t(height));
            put16(b, planes);
            put16(b, bpp);
        }
        else
        {
            put32(b, uint32_t(width));
            put32(b, uint32_t(height));
            put16(b, planes);
            put16(b, bpp);
            put32(b, compression);
            // The image-size field stays 0; both resolutions are 2835 per metre, about 72 per
            // inch, which the import tests turn into inches.
            put32(b, 0);
            put32(b, 2835);
            put32(b, 2835);
            put32(b, clrUsed);
            put32(b, 0);
            while (pad && b.size() < uint64_t(start) + headerSize)
                b.push_back(0);
        }
        b.insert(b.end(), palette.begin(), palette.end());
        // Without padding the pixels follow at once even when the declared offset lies further on,
        // which puts the offset past the data.
        while (pad && b.size() < off)
            b.push_back(0);
        b.insert(b.end(), pixels.begin(), pixels.end());
        return b;
    }
};

// Entries of the colour table: n colours, entry i = (blue i, green 2i, red 3i).
Bytes makePalette(unsigned n, unsigned entrySize = 4)
{
    Bytes p;
    for (unsigned i = 0; i < n; ++i)
    {
        p.push_back(uint8_t(i));
        p.push_back(uint8_t(2 * i));
        p.push_back(uint8_t(3 * i));
        if (entrySize == 4)
            p.push_back(0);
    }
    return p;
}

// The caller owns the buffer; who releases it after a conversion depends on the outcome, as
// convert describes.
UT_ByteBuf* toBuffer(const Bytes& b)
{
    UT_ByteBuf* pBB = new UT_ByteBuf();
    pBB->append(b.data(), unsigned(b.size()));
    return pBB;
}

struct Png
{
    uint32_t width = 0;
    uint32_t height = 0;
    int depth = 0;
    // -1 marks a picture whose header was never read.
    int colorType = -1;
    // Count of entries in the PLTE chunk; stays 0 when there is none.
    size_t paletteEntries = 0;
    Bytes rgb; // decoded, 3 bytes per pixel, top row first
};

// PNG stores its integers big-endian.
uint32_t be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

Png decode(const UT_ByteBuf* pBB)
{
    Png png;
    const uint8_t* p = pBB->getPointer(0);
    const size_t n = pBB->getLength();
    EXPECT_GE(n, 33u);
    if (n < 33)
        return png;
    // Fixed offsets behind the eight-byte signature and the IHDR length and type: width at 16,
    // height at 20, depth at 24, colour type at 25. The 33 bytes checked above are the signature
    // plus the whole IHDR chunk: 8 + 4 + 4 + 13 + 4.
    png.width = be32(p + 16);
    png.height = be32(p + 20);
    png.depth = p[24];
    png.colorType = p[25];
    // Walks the chunks: each takes 12 bytes of length, type and CRC plus its data; a PLTE chunk
    // holds 3 bytes per entry.
    for (size_t i = 8; i + 8 <= n;)
    {
        const uint32_t len = be32(p + i);
        if (memcmp(p + i + 4, "PLTE", 4) == 0)
            png.paletteEntries = len / 3;
        i += 12 + size_t(len);
    }
    // libpng's simplified reader expands palettes and every depth into 8-bit RGB, so pixel() reads
    // every picture the same way.
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, p, n));
    image.format = PNG_FORMAT_RGB;
    png.rgb.resize(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr));
    png_image_free(&image);
    return png;
}

// Converts with a converter made for the given type.  On success the input
// has been released by the converter; on failure this function releases it.
StatusCode convert(const Bytes& bitmap, _IEGraphicFileType ft, std::unique_ptr<UT_ByteBuf>* out)
{
    IE_ImpGraphic* pieg = nullptr;
    // The importer is chosen by type alone, with an empty file name.
    EXPECT_EQ(IE_ImpGraphic::constructImporter("", ft, &pieg), STATUS_OK);
    std::unique_ptr<IE_ImpGraphic> importer(pieg);
    UT_ByteBuf* pInput = toBuffer(bitmap);
    UT_ByteBuf* pPNG = nullptr;
    const StatusCode status = importer->convertGraphic(pInput, &pPNG);
    if (status == STATUS_OK)
    {
        EXPECT_NE(pPNG, nullptr);
        out->reset(pPNG);
    }
    else
    {
        EXPECT_EQ(pPNG, nullptr);
        delete pInput;
    }
    return status;
}

// Returns an empty Png when no output came back, after the failed expectation has been recorded.
Png convertOk(const Bitmap& bitmap, _IEGraphicFileType ft = GRAPHICTYPE_BMP)
{
    std::unique_ptr<UT_ByteBuf> png;
    EXPECT_EQ(convert(bitmap.build(), ft, &png), STATUS_OK);
    if (!png)
        return Png();
    return decode(png.get());
}

StatusCode convertStatus(const Bytes& bitmap, _IEGraphicFileType ft = GRAPHICTYPE_BMP)
{
    // Any PNG produced is freed when png goes out of scope.
    std::unique_ptr<UT_ByteBuf> png;
    return convert(bitmap, ft, &png);
}

// The colour of pixel (x, y) of a decoded picture, as 0xRRGGBB.
uint32_t pixel(const Png& png, uint32_t x, uint32_t y)
{
    // Rows are width * 3 bytes, top row first, so pixel (x, y) starts at (y * width + x) * 3.
    const uint8_t* p = png.rgb.data() + (size_t(y) * png.width + x) * 3;
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

uint32_t paletteColour(unsigned i)
{
    // Entry i of makePalette as 0xRRGGBB, masked like the byte casts there: i = 254 gives red 762
    // & 0xFF = 0xFA, green 0xFC, blue 0xFE, so 0xFAFCFE.
    return ((3 * i & 0xFF) << 16) | ((2 * i & 0xFF) << 8) | (i & 0xFF);
}
}

TEST(BmpToPng, TwentyFourBitRowsComeTopFirstWithRedAndBlueExchanged)
{
    Bitmap bmp;
    bmp.width = 2;
    bmp.height = 2;
    // Stored bottom row first: (blue, green, red) per pixel, 2 bytes padding.
    bmp.pixels = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0,   // bottom: red, green
                  0xFF, 0x00, 0x00, 0x10, 0x20, 0x30, 0, 0};  // top: blue, (30 20 10)
    // Each row holds 6 bytes rounded up to 8. PNG row 0 is the stored top row: FF 00 00 as blue,
    // green, red is pure blue 0x0000FF, and 10 20 30 gives 0x302010.
    const Png png = convertOk(bmp);
    EXPECT_EQ(png.width, 2u);
    EXPECT_EQ(png.height, 2u);
    EXPECT_EQ(png.depth, 8);
    EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(pixel(png, 0, 0), 0x0000FFu);
    EXPECT_EQ(pixel(png, 1, 0), 0x302010u);
    EXPECT_EQ(pixel(png, 0, 1), 0xFF0000u);
    EXPECT_EQ(pixel(png, 1, 1), 0x00FF00u);
}

// Rows lie ((bits per pixel * width + 31) / 32) * 4 bytes apart.  The data
// ends right after the last row, so a stride that is too large is refused
// and one that is too small gives the wrong pixels.
TEST(BmpToPng, PaletteBitmapsKeepTheirDepthAndRowStride)
{
    struct Case
    {
        uint16_t bpp;
        int32_t width;
        unsigned stride;
    };
    // Strides by the formula: 1 * 33 bits gives (33 + 31) / 32 * 4 = 8; 1 * 32 gives 4; 4 * 9 = 36
    // bits gives 8; 8 * 5 = 40 bits gives 8.
    const Case cases[] = {{1, 33, 8}, {1, 32, 4}, {4, 9, 8}, {8, 5, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("bpp " + std::to_string(c.bpp) + " width " + std::to_string(c.width));
        const unsigned colours = 1u << c.bpp;
        Bitmap bmp;
        bmp.bpp = c.bpp;
        bmp.width = c.width;
        bmp.height = 3;
        bmp.palette = makePalette(colours);
        // Row r (stored order) uses colour index r + 1 in its first pixel
        // and the last colour index in its last pixel.
        for (int r = 0; r < 3; ++r)
        {
            Bytes row(c.stride, 0);
            const unsigned first = unsigned(r + 1) % colours;
            const unsigned last = colours - 1;
            // The first pixel sits in the high bits of byte 0: at 4 bits, index 1 becomes 0x10.
            row[0] = uint8_t(first << (8 - c.bpp));
            // The last pixel starts at bit (width - 1) * bpp, counted from the high end of each
            // byte: 1 bit at width 33 gives bit 32, byte 4, shift 7, so 0x80; 4 bits at width 9
            // give byte 4, shift 4, so 0xF0 for index 15.
            const unsigned bit = unsigned(c.width - 1) * c.bpp;
            row[bit / 8] |= uint8_t(last << (8 - c.bpp - bit % 8));
            bmp.pixels.insert(bmp.pixels.end(), row.begin(), row.end());
        }
        const Png png = convertOk(bmp);
        EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png.depth, c.bpp);
        EXPECT_EQ(png.width, uint32_t(c.width));
        EXPECT_EQ(png.paletteEntries, colours);
        // Decoded RGB is width pixels by 3 rows by 3 bytes.
        ASSERT_EQ(png.rgb.size(), size_t(c.width) * 3 * 3);
        for (uint32_t y = 0; y < 3; ++y)
        {
            // Stored rows run bottom first, so PNG row y is stored row 2 - y.
            const unsigned storedRow = 2 - y;
            EXPECT_EQ(pixel(png, 0, y), paletteColour((storedRow + 1) % colours)) << "row " << y;
            EXPECT_EQ(pixel(png, uint32_t(c.width) - 1, y), paletteColour(colours - 1));
        }
    }
}

TEST(BmpToPng, ColourCountComesFromTheGapBeforeThePixels)
{
    Bitmap bmp;
    bmp.bpp = 8;
    bmp.width = 4;
    bmp.height = 1;
    bmp.palette = makePalette(256);
    bmp.pixels = {0, 1, 254, 255};
    // The pixel offset becomes 14 + 40 + 256 * 4 = 1078, a gap of 1024 bytes at four per colour,
    // hence 256 entries.
    const Png png = convertOk(bmp);
    EXPECT_EQ(png.paletteEntries, 256u);
    EXPECT_EQ(pixel(png, 2, 0), paletteColour(254));

    // No gap at all: a palette image without colours, which the library
    // refuses.
    bmp.palette.clear();
    // With the table cleared the offset is 54 and the gap holds no colours.
    EXPECT_EQ(convertStatus(bmp.build()), STATUS_FAILED);
}

TEST(BmpToPng, CoreHeaderHasSixteenBitSizesAndThreeByteEntries)
{
    Bitmap bmp;
    bmp.headerSize = 12;
    bmp.bpp = 4;
    bmp.width = 3;
    bmp.height = 2;
    bmp.palette = makePalette(16, 3);
    // Offset 14 + 12 + 16 * 3 = 74. Three 4-bit pixels fill 12 bits, so rows take 4 bytes; the
    // stored bottom row 12 30 holds indices 1, 2, 3 and the top row FE D0 holds 15, 14, 13, which
    // comes first in the PNG.
    bmp.pixels = {0x12, 0x30, 0, 0, 0xFE, 0xD0, 0, 0};
    const Png png = convertOk(bmp);
    EXPECT_EQ(png.width, 3u);
    EXPECT_EQ(png.height, 2u);
    EXPECT_EQ(png.paletteEntries, 16u);
    EXPECT_EQ(pixel(png, 0, 0), paletteColour(15));
    EXPECT_EQ(pixel(png, 1, 0), paletteColour(14));
    EXPECT_EQ(pixel(png, 2, 0), paletteColour(13));
    EXPECT_EQ(pixel(png, 0, 1), paletteColour(1));
    EXPECT_EQ(pixel(png, 2, 1), paletteColour(3));
}

TEST(BmpToPng, LargerHeadersAreReadUpToWhatIsKnown)
{
    // Each header is padded with zeros past the 40 known bytes, and the pixels land at 14 + size;
    // bytes 01 02 03 as blue, green, red give 0x030201.
    for (uint32_t headerSize : {64u, 108u, 124u})
    {
        Bitmap bmp;
        bmp.headerSize = headerSize;
        bmp.pixels = {0x01, 0x02, 0x03, 0};
        const Png png = convertOk(bmp);
        EXPECT_EQ(pixel(png, 0, 0), 0x030201u) << headerSize;
    }
}

// Word keeps bitmap pictures without the 14-byte file header: the colour
// table follows the information header and the pixels follow the table.
TEST(BmpToPng, DeviceIndependentBitmapWithoutFileHeader)
{
    Bitmap bmp;
    bmp.fileHeader = false;
    bmp.bpp = 8;
    bmp.width = 2;
    bmp.height = 2;
    bmp.palette = makePalette(256);
    // Two 8-bit pixels take 4 bytes a row; the stored bottom row is 7, 8 and the top 9, 10, so the
    // top-left PNG pixel is entry 9 and the bottom-right entry 8.
    bmp.pixels = {7, 8, 0, 0, 9, 10, 0, 0};
    Png png = convertOk(bmp, GRAPHICTYPE_DIB);
    EXPECT_EQ(png.paletteEntries, 256u);
    EXPECT_EQ(pixel(png, 0, 0), paletteColour(9));
    EXPECT_EQ(pixel(png, 1, 1), paletteColour(8));

    // Colours used gives the table size.
    bmp.clrUsed = 12;
    // With clrUsed 12 the table is 48 bytes and the pixels begin right after it; pixel (1, 0) is
    // entry 10 only if the table ends there.
    bmp.palette = makePalette(12);
    png = convertOk(bmp, GRAPHICTYPE_DIB);
    EXPECT_EQ(png.paletteEntries, 12u);
    EXPECT_EQ(pixel(png, 1, 0), paletteColour(10));

    // 24 bits: no table.
    Bitmap rgb;
    rgb.fileHeader = false;
    rgb.pixels = {0x01, 0x02, 0x03, 0};
    png = convertOk(rgb, GRAPHICTYPE_DIB);
    EXPECT_EQ(pixel(png, 0, 0), 0x030201u);

    // A whole bitmap file is still taken when the data has its header.
    rgb.fileHeader = true;
    png = convertOk(rgb, GRAPHICTYPE_DIB);
    EXPECT_EQ(pixel(png, 0, 0), 0x030201u);

    // A bitmap file converter wants the file header.
    rgb.fileHeader = false;
    // The same headerless bytes, given to the bitmap file converter, are refused as malformed.
    EXPECT_EQ(convertStatus(rgb.build(), GRAPHICTYPE_BMP), STATUS_MALFORMED_INPUT);
}

TEST(BmpToPng, RefusedHeadersAndBitCounts)
{
    struct Case
    {
        const char* what;
        Bitmap bmp;
        StatusCode expected;
    };
    std::vector<Case> cases;
    Bitmap base;
    base.pixels = {1, 2, 3, 0};
    // Each case copies the one-pixel 24-bit base and changes it through the lambda; the expected
    // status separates input refused as malformed from conversions that fail.
    auto add = [&](const char* what, StatusCode expected, auto change) {
        Bitmap b = base;
        change(b);
        cases.push_back({what, b, expected});
    };
    add("not BM", STATUS_MALFORMED_INPUT, [](Bitmap& b) { b.type = "MB"; });
    add("compression 1", STATUS_MALFORMED_INPUT, [](Bitmap& b) { b.compression = 1; });
    add("planes 2", STATUS_MALFORMED_INPUT, [](Bitmap& b) { b.planes = 2; });
    add("width 0", STATUS_MALFORMED_INPUT, [](Bitmap& b) { b.width = 0; });
    add("negative width", STATUS_MALFORMED_INPUT, [](Bitmap& b) { b.width = -4; });
    add("header ends before the planes", STATUS_MALFORMED_INPUT,
        [](Bitmap& b) { b.headerSize = 8; });
    add("16 bits", STATUS_FAILED, [](Bitmap& b) {
        b.bpp = 16;
        b.palette = makePalette(4);
    });
    add("2 bits", STATUS_MALFORMED_INPUT, [](Bitmap& b) {
        b.bpp = 2;
        b.palette = makePalette(4);
    });
    add("32 bits", STATUS_MALFORMED_INPUT, [](Bitmap& b) { b.bpp = 32; });
    add("48 bits", STATUS_MALFORMED_INPUT, [](Bitmap& b) { b.bpp = 48; });
    add("40 bits", STATUS_FAILED, [](Bitmap& b) { b.bpp = 40; });
    add("height 0", STATUS_FAILED, [](Bitmap& b) { b.height = 0; });
    add("top-down rows", STATUS_FAILED, [](Bitmap& b) { b.height = -1; });
    // clrUsed 300 asks for 1200 bytes of table, while the gap before the pixels holds 256 entries,
    // 1024 bytes.
    add("colour table runs into the pixels", STATUS_MALFORMED_INPUT, [](Bitmap& b) {
        b.bpp = 8;
        b.clrUsed = 300;
        b.palette = makePalette(256);
    });
    // Storing 300 entries moves the offset to 54 + 1200 = 1254, so the gap itself stands for 300
    // colours.
    add("more than 256 colours", STATUS_FAILED, [](Bitmap& b) {
        b.bpp = 8;
        b.palette = makePalette(300);
    });
    for (const Case& c : cases)
        EXPECT_EQ(convertStatus(c.bmp.build()), c.expected) << c.what;
}

// Sizes from a hostile bitmap never lead to a read outside the data (run
// these under the address sanitizer).
TEST(BmpToPng, HostileSizesAreRefused)
{
    struct Case
    {
        const char* what;
        Bytes data;
        StatusCode expected;
        bool fileHeader;
    };
    std::vector<Case> cases;
    // The bytes are built at once; fileHeader false gives cases only the headerless converter
    // sees.
    auto add = [&](const char* what, StatusCode expected, auto change,
                   bool fileHeader = true) {
        Bitmap b;
        b.fileHeader = fileHeader;
        b.pixels = {1, 2, 3, 0};
        change(b);
        cases.push_back({what, b.build(), expected, fileHeader});
    };
    add("width beyond the library's limit", STATUS_FAILED,
        [](Bitmap& b) { b.width = 0x7FFFFFFF; });
    // At 24 bits, 900000 pixels need a 2700000-byte row against 4 bytes of data.
    add("wide rows past the data", STATUS_MALFORMED_INPUT, [](Bitmap& b) { b.width = 900000; });
    add("many rows past the data", STATUS_MALFORMED_INPUT, [](Bitmap& b) {
        b.bpp = 1;
        b.palette = makePalette(2);
        // At 1 bit a row is 4 bytes, so 999999 rows want about 4 MB.
        b.height = 999999;
    });
    add("last row cut short", STATUS_MALFORMED_INPUT, [](Bitmap& b) {
        b.width = 3;
        b.height = 2;
        // A 3-pixel 24-bit row is 9 bytes rounded up to 12, so two rows need 24 bytes; 23 are
        // given.
        b.pixels = Bytes(12 + 11, 0x55);
    });
    add("pixel offset past the data", STATUS_MALFORMED_INPUT, [](Bitmap& b) {
        b.offset = 0xFFFFFFF0;
        b.pad = false;
    });
    add("colour table past the end", STATUS_MALFORMED_INPUT, [](Bitmap& b) {
        // With padding off only the two stored entries, 8 bytes, follow the header, so the data
        // ends at 62 while the table is declared to run to 854.
        b.bpp = 8;
        b.offset = 54 + 800; // the gap holds 200 entries
        b.palette = makePalette(2);
        b.pixels.clear();
        b.pad = false;
    });
    add("colour table runs into the pixels", STATUS_MALFORMED_INPUT, [](Bitmap& b) {
        b.bpp = 8;
        // At 4 bytes per entry 0x40000001 colours need 0x100000004 bytes, which in 32 bits would
        // wrap to 4.
        b.clrUsed = 0x40000001;
    });
    add("huge header size", STATUS_MALFORMED_INPUT, [](Bitmap& b) {
        b.headerSize = 0xFFFFFFF0;
        b.pad = false;
    });
    add("headerless: table past the end", STATUS_MALFORMED_INPUT,
        [](Bitmap& b) {
            // As in the headerless test above, an 8-bit table with clrUsed 0 takes 256 entries,
            // 1024 bytes, yet only 64 bytes of table and 4 of pixels follow.
            b.bpp = 8;
            b.palette = makePalette(16);
        },
        false);
    add("headerless: huge colour count", STATUS_MALFORMED_INPUT,
        [](Bitmap& b) {
            b.bpp = 8;
            b.clrUsed = 0xFFFFFFFF;
        },
        false);
    add("headerless: rows past the data", STATUS_MALFORMED_INPUT,
        [](Bitmap& b) { b.height = 2; }, false);
    for (const Case& c : cases)
    {
        // Every case goes through the headerless converter, which also takes whole files; those
        // with a file header go through the bitmap file converter too.
        EXPECT_EQ(convertStatus(c.data, GRAPHICTYPE_DIB), c.expected) << c.what;
        if (c.fileHeader)
        {
            EXPECT_EQ(convertStatus(c.data), c.expected) << c.what;
        }
    }

    // Every prefix of a valid bitmap, from nothing up to one byte short.
    Bitmap whole;
    whole.bpp = 8;
    whole.width = 3;
    whole.height = 2;
    whole.palette = makePalette(4);
    whole.pixels = Bytes(8, 1);
    // The full bitmap is 14 + 40 + 16 + 8 = 78 bytes, since 3 pixels at 8 bits make 4-byte rows;
    // every shorter prefix must be refused by both converters.
    const Bytes full = whole.build();
    for (size_t n = 0; n < full.size(); ++n)
    {
        const Bytes prefix(full.begin(), full.begin() + long(n));
        EXPECT_NE(convertStatus(prefix), STATUS_OK) << n;
        EXPECT_NE(convertStatus(prefix, GRAPHICTYPE_DIB), STATUS_OK) << n;
    }
    EXPECT_EQ(convertStatus(full), STATUS_OK);
}

TEST(BmpToPng, ConvertWithoutPlaceForTheResult)
{
    IE_ImpGraphic_BMP converter;
    Bitmap bmp;
    bmp.pixels = {1, 2, 3, 0};
    std::unique_ptr<UT_ByteBuf> input(toBuffer(bmp.build()));
    // With no place for the result the conversion fails and the input keeps its length, so it
    // stays with the caller, whose unique_ptr frees it.
    EXPECT_EQ(converter.convertGraphic(input.get(), nullptr), STATUS_FAILED);
    EXPECT_EQ(input->getLength(), bmp.build().size());
}

// One converter serves several conversions, failed ones in between.
TEST(BmpToPng, ConverterIsReusable)
{
    IE_ImpGraphic_BMP converter;
    Bitmap good;
    good.pixels = {1, 2, 3, 0};
    Bitmap bad = good;
    bad.bpp = 32;
    for (int i = 0; i < 3; ++i)
    {
        UT_ByteBuf* pPNG = nullptr;
        // The refused buffer stays with the test and is deleted here, while the accepted one is
        // handed over raw and released by the converter.
        UT_ByteBuf* pBad = toBuffer(bad.build());
        EXPECT_EQ(converter.convertGraphic(pBad, &pPNG), STATUS_MALFORMED_INPUT);
        delete pBad;
        EXPECT_EQ(converter.convertGraphic(toBuffer(good.build()), &pPNG), STATUS_OK);
        ASSERT_NE(pPNG, nullptr);
        EXPECT_EQ(pixel(decode(pPNG), 0, 0), 0x030201u);
        delete pPNG;
    }
}

TEST(BmpToPng, ImportGraphicGivesARasterPicture)
{
    Bitmap bmp;
    bmp.width = 144;
    bmp.height = 72;
    // 144 * 3 = 432 bytes a row is already a multiple of four, so no padding; at 2835 per metre,
    // about 72 per inch, 144 by 72 pixels make 2.0 by 1.0 inches.
    bmp.pixels = Bytes(144 * 3 * 72, 0x80);

    IE_ImpGraphic_BMP importer;
    FG_Graphic* pfg = nullptr;
    ASSERT_EQ(importer.importGraphic(toBuffer(bmp.build()), &pfg), STATUS_OK);
    std::unique_ptr<FG_Graphic> graphic(pfg);
    EXPECT_EQ(graphic->getType(), 1);
    EXPECT_DOUBLE_EQ(graphic->getWidth(), 2.0);
    EXPECT_DOUBLE_EQ(graphic->getHeight(), 1.0);

    // A refused bitmap: the importer has released the bytes itself.
    bmp.compression = 2;
    pfg = nullptr;
    EXPECT_EQ(importer.importGraphic(toBuffer(bmp.build()), &pfg), STATUS_MALFORMED_INPUT);
    EXPECT_EQ(pfg, nullptr);
}

TEST(BmpToPng, ImportGraphicFromFile)
{
    Bitmap bmp;
    bmp.width = 2;
    bmp.height = 1;
    // Two 24-bit pixels fill 6 bytes, padded to 8.
    bmp.pixels = {1, 2, 3, 4, 5, 6, 0, 0};
    const Bytes data = bmp.build();
    TempDir temp("lekvano-bmp");
    ASSERT_TRUE(temp.ok());
    const std::string path = temp.write("picture.bmp", std::string(data.begin(), data.end()));

    IE_ImpGraphic* pieg = nullptr;
    // GRAPHICTYPE_NONE leaves the choice to the file; the dynamic_cast checks that the bitmap
    // importer was picked.
    ASSERT_EQ(IE_ImpGraphic::constructImporter(path.c_str(), GRAPHICTYPE_NONE, &pieg), STATUS_OK);
    std::unique_ptr<IE_ImpGraphic> importer(pieg);
    EXPECT_NE(dynamic_cast<IE_ImpGraphic_BMP*>(pieg), nullptr);
    FG_Graphic* pfg = nullptr;
    ASSERT_EQ(importer->importGraphic(path.c_str(), &pfg), STATUS_OK);
    std::unique_ptr<FG_Graphic> graphic(pfg);
    // Two pixels at about 72 per inch.
    EXPECT_DOUBLE_EQ(graphic->getWidth(), 2 / 72.0);

    // A failed conversion of a file read whole leaves nothing behind.
    Bitmap bad = bmp;
    bad.bpp = 32;
    const Bytes badData = bad.build();
    temp.write("picture.bmp", std::string(badData.begin(), badData.end()));
    pfg = nullptr;
    // 32 bits is refused as malformed, while a missing file fails earlier as unreadable.
    EXPECT_EQ(importer->importGraphic(path.c_str(), &pfg), STATUS_MALFORMED_INPUT);
    EXPECT_EQ(importer->importGraphic((path + ".missing").c_str(), &pfg), STATUS_INPUT_UNREADABLE);
}
