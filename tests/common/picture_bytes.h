// Test helpers: bytes for the picture code, made in memory.
#ifndef LEKVANO_TESTS_COMMON_PICTURE_BYTES_H
#define LEKVANO_TESTS_COMMON_PICTURE_BYTES_H

#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "ut_bytebuf.h"

// A new buffer holding the bytes; it belongs to whoever it is handed to.
inline UT_ByteBuf* toBuffer(const std::string& bytes)
{
    UT_ByteBuf* pBB = new UT_ByteBuf();
    pBB->append(reinterpret_cast<const UT_Byte*>(bytes.data()), unsigned(bytes.size()));
    return pBB;
}

// A PNG file of width by height pixels in the given png_image format, every
// sample set to fill.
inline std::string pngBytes(unsigned width, unsigned height,
                            png_uint_32 format = PNG_FORMAT_RGB, png_byte fill = 0x40)
{
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    const std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image), fill);
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    std::string out(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, &out[0], &size, 0, pixels.data(), 0, nullptr));
    return out;
}

#endif
