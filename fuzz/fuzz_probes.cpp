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
    if (!UT_PNG_getDimensions(&bb, width, height))
    {
        // A refusal leaves the sizes alone.
        if (width != -7 || height != -7)
            __builtin_trap();
    }

    unsigned char* szWidth = nullptr;
    unsigned char* szHeight = nullptr;
    if (UT_SVG_getDimensions(&bb, &szWidth, &szHeight))
    {
        if (!szWidth || !szHeight)
            __builtin_trap();
        volatile size_t n = std::strlen(reinterpret_cast<char*>(szWidth)) +
                            std::strlen(reinterpret_cast<char*>(szHeight));
        (void)n;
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
