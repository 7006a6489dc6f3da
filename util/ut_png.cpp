/*
 * Reads the width and height of a PNG held in a UT_ByteBuf through libpng, without decoding any
 * pixels. A PngSource tracks how far into the buffer libpng has read, and _png_read feeds it bytes
 * from there as the read callback. Any libpng failure, including a short buffer, jumps back to the
 * setjmp point, which frees both structures and returns UT_FALSE.
 */
#include "ut_png.h"

#include <csetjmp>
#include <cstring>
#include <png.h>

#include "ut_bytebuf.h"

namespace
{

struct PngSource
{
    const UT_ByteBuf* pBB;
    // Count of bytes already handed to libpng; it never goes past the buffer's length.
    size_t iOffset;
};

void _png_read(png_structp png_ptr, png_bytep data, png_size_t length)
{
    PngSource* src = static_cast<PngSource*>(png_get_io_ptr(png_ptr));
    if (length == 0)
        return;
    size_t have = src->pBB->getLength();
    // The test subtracts rather than adding offset and length, so it cannot overflow; png_error
    // does not return.
    if (src->iOffset > have || length > have - src->iOffset)
        png_error(png_ptr, "read past the end of the picture");
    std::memcpy(data, src->pBB->getPointer(0) + src->iOffset, length);
    src->iOffset += length;
}

} // namespace

// No object with a destructor may live here: libpng leaves through longjmp.
UT_Boolean UT_PNG_getDimensions(const UT_ByteBuf* pBB, int& iImageWidth, int& iImageHeight)
{
    png_structp png_ptr = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png_ptr)
        return UT_FALSE;
    png_infop info_ptr = png_create_info_struct(png_ptr);
    if (!info_ptr)
    {
        png_destroy_read_struct(&png_ptr, nullptr, nullptr);
        return UT_FALSE;
    }

    PngSource src = {pBB, 0};
    if (setjmp(png_jmpbuf(png_ptr)))
    {
        png_destroy_read_struct(&png_ptr, &info_ptr, nullptr);
        return UT_FALSE;
    }

    png_set_read_fn(png_ptr, &src, _png_read);
    png_read_info(png_ptr, info_ptr);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png_ptr, info_ptr, &width, &height, &bitDepth, &colorType, &interlace,
                 nullptr, nullptr);
    png_destroy_read_struct(&png_ptr, &info_ptr, nullptr);

    iImageWidth = static_cast<int>(width);
    iImageHeight = static_cast<int>(height);
    return UT_TRUE;
}
