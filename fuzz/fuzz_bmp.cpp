// Bitmap pictures turned into PNG: Windows bitmap files (with their file
// header) and the header-less bitmaps Word documents hold.  The first byte
// chooses the form; the rest is the picture.  A conversion that succeeds
// must yield a PNG that the size probe reads.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fg_Graphic.h"
#include "ie_impGraphic.h"
#include "ie_types.h"
#include "ut_bytebuf.h"
#include "ut_png.h"

namespace
{

uint32_t le(const uint8_t* p, size_t n)
{
    uint32_t v = 0;
    for (size_t i = n; i > 0; --i)
        v = (v << 8) | p[i - 1];
    return v;
}

// The picture size that the bitmap's header gives, read on its own here:
// header-less data starts at the information header.
bool headerSize(const uint8_t* data, size_t size, bool headerless, long& width, long& height)
{
    const size_t info = headerless ? 0 : 14;
    if (size < info + 4)
        return false;
    const bool core = le(data + info, 4) <= 12;
    if (core)
    {
        if (size < info + 8)
            return false;
        width = le(data + info + 4, 2);
        height = le(data + info + 6, 2);
    }
    else
    {
        if (size < info + 12)
            return false;
        width = static_cast<int32_t>(le(data + info + 4, 4));
        height = static_cast<int32_t>(le(data + info + 8, 4));
    }
    return true;
}

std::unique_ptr<UT_ByteBuf> bufferOf(const uint8_t* data, size_t size)
{
    auto pBB = std::make_unique<UT_ByteBuf>();
    if (size && !pBB->append(data, static_cast<unsigned int>(size)))
        return nullptr;
    return pBB;
}

std::unique_ptr<IE_ImpGraphic> importerFor(_IEGraphicFileType ft)
{
    IE_ImpGraphic* pieg = nullptr;
    if (IE_ImpGraphic::constructImporter("picture.bmp", ft, &pieg) != STATUS_OK || !pieg)
        __builtin_trap();  // the registry always has the bitmap row
    return std::unique_ptr<IE_ImpGraphic>(pieg);
}

// The PNG has the bitmap's size.  Word's bitmaps may also come with the
// file header, so a header-less converter may have read either.
bool sameSize(_IEGraphicFileType ft, const uint8_t* data, size_t size, int width, int height)
{
    long bmpWidth = 0;
    long bmpHeight = 0;
    return (headerSize(data, size, false, bmpWidth, bmpHeight) && bmpWidth == width &&
            bmpHeight == height) ||
           (ft == GRAPHICTYPE_DIB && headerSize(data, size, true, bmpWidth, bmpHeight) &&
            bmpWidth == width && bmpHeight == height);
}

void convertOnce(_IEGraphicFileType ft, const uint8_t* data, size_t size)
{
    std::unique_ptr<UT_ByteBuf> bytes = bufferOf(data, size);
    if (!bytes)
        return;
    UT_ByteBuf* pPNG = nullptr;
    if (importerFor(ft)->convertGraphic(bytes.get(), &pPNG) != STATUS_OK)
    {
        if (pPNG)
            __builtin_trap();  // nothing is stored on failure
        return;                // and the bytes are still ours
    }
    bytes.release();  // the converter took them
    const std::unique_ptr<UT_ByteBuf> png(pPNG);
    int width = 0;
    int height = 0;
    if (!png || !UT_PNG_getDimensions(png.get(), width, height) ||
        !sameSize(ft, data, size, width, height))
        __builtin_trap();
}

void importOnce(_IEGraphicFileType ft, const uint8_t* data, size_t size)
{
    std::unique_ptr<UT_ByteBuf> bytes = bufferOf(data, size);
    if (!bytes)
        return;
    FG_Graphic* pfg = nullptr;
    // The importer takes the bytes whatever the result.
    if (importerFor(ft)->importGraphic(bytes.release(), &pfg) == STATUS_OK)
        delete pfg;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const _IEGraphicFileType ft = (data[0] & 1) ? GRAPHICTYPE_DIB : GRAPHICTYPE_BMP;
    convertOnce(ft, data + 1, size - 1);
    if (data[0] & 2)
        importOnce(ft, data + 1, size - 1);
    return 0;
}
