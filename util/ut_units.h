// Dimension strings ("1.2500in", "12pt") and unit conversions.  Numbers are
// read and written with "." as the decimal point whatever the locale.
// Layout units are twips, paper units hundredths of an inch.
#ifndef LEKVANO_UT_UNITS_H
#define LEKVANO_UT_UNITS_H

#include <string>

#include "ut_types.h"

// Twips, the unit of RTF and Word measures and of layout units.
constexpr int UT_kTwipsPerInch = 1440;
constexpr int UT_kTwipsPerPoint = 20;

// A fixed underlying type: values outside the list are valid and handled.
enum _ut_dimension : int
{
    DIM_INCH = 0,
    DIM_CENTIMETRE = 1,
    DIM_MILLIMETRE = 2,
    DIM_PICA = 3,
    DIM_POINT = 4,
    DIM_PIXEL = 5,
    DIM_PERCENT = 6,
    DIM_NONE = 7
};

// "in" for any value outside the enumeration.
const char* UT_dimensionName(_ut_dimension dim);
// text must not be null.
_ut_dimension UT_determineDimension(const char* text, _ut_dimension fallback);
// The leading number of text (sign, digits, fraction, exponent); 0 when there
// is none.  text must not be null.
double UT_convertDimensionless(const char* text);

// These accept null.  A bare number is not a length and gives 0.
double UT_convertToInches(const char* text);
double UT_convertToPoints(const char* text);
// Truncated toward zero and kept inside the int range.
int UT_convertToLayoutUnits(const char* text);
int UT_paperUnits(const char* text);
UT_Boolean UT_hasDimensionComponent(const char* text);

double UT_convertInchesToDimension(double inches, _ut_dimension dim);

// Truncated toward zero and kept inside the int range; NaN gives 0.
int UT_clampToInt(double v);

// Formatting.  A precision is the text between "%" and "f" of a printf
// conversion ("3.2", ".4"); null or empty takes the unit's default.  Each
// function returns its own static buffer, valid until its next call.
const char* UT_convertInchesToDimensionString(_ut_dimension dim, double inches,
                                              const char* precision = nullptr);
const char* UT_formatDimensionString(_ut_dimension dim, double value,
                                     const char* precision = nullptr);
const char* UT_convertToDimensionlessString(double value, const char* precision = nullptr);
const char* UT_formatDimensionedValue(double value, const char* units,
                                      const char* precision = nullptr);

// Appends what "%.<decimals>f" makes of numerator / double(denominator),
// "." as the decimal point, without the cost of printf for the whole
// numbers that measures come in.
void UT_appendFixedRatio(std::string& out, long long numerator, long long denominator,
                         int decimals);

int UT_layoutUnitsFromPaperUnits(int n);
int UT_paperUnitsFromLayoutUnits(int n);

#endif
