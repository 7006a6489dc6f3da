// The PNG and SVG size probes on the same arbitrary bytes, as a picture of
// a document could hold them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ut_bytebuf.h"
#include "ut_png.h"
#include "ut_svg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UT_ByteBuf bb;
    if (size && !bb.append(data, static_cast<unsigned int>(size)))
        return 0;

    int width = -7;
    int height = -7;
    if (UT_PNG_getDimensions(&bb, width, height))
    {
        // The sizes are those of the header chunk, which follows the
        // signature.
        auto be32 = [&](size_t at) {
            return (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) |
                   (uint32_t(data[at + 2]) << 8) | uint32_t(data[at + 3]);
        };
        if (size < 24 || uint32_t(width) != be32(16) || uint32_t(height) != be32(20))
            __builtin_trap();
    }
    else if (width != -7 || height != -7)
    {
        __builtin_trap();  // a refusal leaves the sizes alone
    }

    unsigned char* szWidth = nullptr;
    unsigned char* szHeight = nullptr;
    if (UT_SVG_getDimensions(&bb, &szWidth, &szHeight))
    {
        if (!szWidth || !szHeight)
            __builtin_trap();
        // Values end at their closing quotation mark.
        if (std::strchr(reinterpret_cast<char*>(szWidth), '"') ||
            std::strchr(reinterpret_cast<char*>(szHeight), '"'))
            __builtin_trap();
    }
    else if (szWidth || szHeight)
    {
        __builtin_trap();  // nothing is stored on failure
    }
    std::free(szWidth);
    std::free(szHeight);

    // Callers may want only one of the two values.
    unsigned char* szOnly = nullptr;
    UT_SVG_getDimensions(&bb, nullptr, &szOnly);
    std::free(szOnly);
    UT_SVG_getDimensions(&bb, nullptr, nullptr);
    return 0;
}
