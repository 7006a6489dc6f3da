// Dimension strings as they come from documents: every reader on the same
// text, then the formatters on what was read, with a unit and a precision
// taken from the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ut_units.h"

namespace
{

// Precisions as callers pass them (null and empty take the unit's default),
// wide ones, and texts that are no precision at all.
const char* precisionFrom(uint8_t b)
{
    static const char* const s_precisions[] = {
        nullptr, "", ".0", ".1", ".2", ".4", "3.2", "99.99", ".99", "12", "0.", "..",
        "1.2.3", "100", "%n", "-5",
    };
    return s_precisions[b % (sizeof(s_precisions) / sizeof(s_precisions[0]))];
}

void touch(const char* s)
{
    // Reading the whole result lets the sanitizer see where it ends.
    volatile size_t n = std::strlen(s);
    (void)n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first two bytes choose the unit and precision for formatting; the
    // rest is the dimension string.
    uint8_t unitByte = size > 0 ? data[0] : 0;
    uint8_t precisionByte = size > 1 ? data[1] : 0;
    std::string text(reinterpret_cast<const char*>(data) + (size > 2 ? 2 : size),
                     size > 2 ? size - 2 : 0);
    const char* sz = text.c_str();  // cut at the first NUL, as callers see it

    _ut_dimension dim = UT_determineDimension(sz, DIM_NONE);
    touch(UT_dimensionName(dim));
    double v = UT_convertDimensionless(sz);
    double inches = UT_convertToInches(sz);
    double points = UT_convertToPoints(sz);
    int layout = UT_convertToLayoutUnits(sz);
    int paper = UT_paperUnits(sz);
    (void)UT_hasDimensionComponent(sz);

    // Units outside the enumeration are allowed: signed, so -1 and 200 occur.
    _ut_dimension fmtDim = static_cast<_ut_dimension>(static_cast<int8_t>(unitByte) % 12);
    const char* p = precisionFrom(precisionByte);

    touch(UT_dimensionName(fmtDim));
    (void)UT_convertInchesToDimension(inches, fmtDim);
    touch(UT_convertInchesToDimensionString(fmtDim, inches, p));
    touch(UT_formatDimensionString(fmtDim, v, p));
    touch(UT_formatDimensionString(fmtDim, points, p));
    touch(UT_convertToDimensionlessString(v, p));
    touch(UT_formatDimensionedValue(v, sz, p));
    touch(UT_formatDimensionedValue(points, nullptr, p));

    (void)UT_layoutUnitsFromPaperUnits(layout);
    (void)UT_layoutUnitsFromPaperUnits(paper);
    (void)UT_paperUnitsFromLayoutUnits(layout);
    (void)UT_paperUnitsFromLayoutUnits(paper);
    return 0;
}
