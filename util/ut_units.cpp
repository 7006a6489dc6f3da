#include "ut_units.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

#include "ut_ctype.h"
#include "ut_string.h"

namespace
{

struct DimensionRow
{
    const char* unit;
    const char* precision;  // default printf precision
};

const DimensionRow s_dims[] = {
    {"in", ".4"}, {"cm", ".2"}, {"mm", ".1"}, {"pi", ".0"},
    {"pt", ".0"}, {"px", ""},   {"%", ""},    {"", ""},
};

bool validDimension(_ut_dimension dim)
{
    return dim >= DIM_INCH && dim <= DIM_NONE;
}

// The "C" numeric conventions, set for the calling thread only, so that the
// process's global locale is never touched.
class CNumericScope
{
public:
    CNumericScope()
    {
        static locale_t s_cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
        m_old = s_cLocale ? uselocale(s_cLocale) : static_cast<locale_t>(0);
    }
    ~CNumericScope()
    {
        if (m_old)
            uselocale(m_old);
    }
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

private:
    locale_t m_old;
};

// The unit part: what follows the leading run of digits, "-" and ".".
const char* unitPart(const char* text)
{
    while (UT_isDigit(*text) || *text == '-' || *text == '.')
        ++text;
    return text;
}

// Length of the leading number: blanks, sign, digits with an optional
// fraction (at least one digit in all), optional exponent.  0 when there is
// no number.
size_t numberLength(const char* s)
{
    const char* p = s;
    while (UT_isSpace(*p))
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    size_t digits = 0;
    while (UT_isDigit(*p))
        ++p, ++digits;
    if (*p == '.')
    {
        ++p;
        while (UT_isDigit(*p))
            ++p, ++digits;
    }
    if (digits == 0)
        return 0;
    if (*p == 'e' || *p == 'E')
    {
        const char* q = p + 1;
        if (*q == '+' || *q == '-')
            ++q;
        if (UT_isDigit(*q))
        {
            while (UT_isDigit(*q))
                ++q;
            p = q;
        }
    }
    return static_cast<size_t>(p - s);
}

int clampToInt(long long v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// A precision must look like [0-9]*(.[0-9]*)? with short digit runs; anything
// else is ignored so that no caller text can shape the printf format.
bool validPrecision(const char* p)
{
    size_t run = 0;
    bool dot = false;
    for (; *p; ++p)
    {
        if (UT_isDigit(*p))
        {
            if (++run > 2)
                return false;
        }
        else if (*p == '.' && !dot)
        {
            dot = true;
            run = 0;
        }
        else
            return false;
    }
    return true;
}

const char* choosePrecision(const char* given, const char* fallback)
{
    if (given && *given && validPrecision(given))
        return given;
    return fallback;
}

// Formats value with "%" + precision + "f" followed by suffix (printf
// syntax) into a 100-byte buffer.  A result too long for it is cut.
void formatInto(char (&buf)[100], double value, const char* precision, const char* suffix)
{
    std::string fmt = std::string("%") + precision + "f" + suffix;
    CNumericScope scope;
    if (std::snprintf(buf, sizeof(buf), fmt.c_str(), value) < 0)
        buf[0] = 0;
}

const char* formatDimension(char (&buf)[100], _ut_dimension dim, double value,
                            const char* precision)
{
    const char* suffix = "";
    const char* fallback = "";
    if (dim == DIM_PERCENT)
        suffix = "%%";
    else if (dim >= DIM_INCH && dim <= DIM_POINT)
    {
        suffix = s_dims[dim].unit;
        fallback = s_dims[dim].precision;
    }
    formatInto(buf, value, choosePrecision(precision, fallback), suffix);
    return buf;
}

} // namespace

const char* UT_dimensionName(_ut_dimension dim)
{
    return validDimension(dim) ? s_dims[dim].unit : s_dims[DIM_INCH].unit;
}

_ut_dimension UT_determineDimension(const char* text, _ut_dimension fallback)
{
    if (!*text)
        return fallback;
    const char* unit = unitPart(text);
    if (!*unit)
        return fallback;
    for (int d = DIM_INCH; d <= DIM_PERCENT; ++d)
    {
        if (UT_stricmp(unit, s_dims[d].unit) == 0)
            return static_cast<_ut_dimension>(d);
    }
    return fallback;
}

double UT_convertDimensionless(const char* text)
{
    size_t n = numberLength(text);
    if (n == 0)
        return 0;
    std::string number(text, n);
    CNumericScope scope;
    return std::strtod(number.c_str(), nullptr);
}

double UT_convertToInches(const char* text)
{
    if (!text || !*text)
        return 0;
    double v = UT_convertDimensionless(text);
    if (v == 0)
        return 0;
    const char* unit = unitPart(text);
    if (!*unit)
        return 0;
    if (UT_stricmp(unit, "in") == 0)
        return v;
    if (UT_stricmp(unit, "pi") == 0)
        return v / 6;
    if (UT_stricmp(unit, "pt") == 0)
        return v / 72;
    if (UT_stricmp(unit, "cm") == 0)
        return v / 2.54;
    if (UT_stricmp(unit, "mm") == 0)
        return v / 25.4;
    return v;
}

double UT_convertToPoints(const char* text)
{
    if (!text || !*text)
        return 0;
    const char* unit = unitPart(text);
    if (!*unit)
        return 0;
    double v = UT_convertDimensionless(text);
    if (UT_stricmp(unit, "pt") == 0)
        return v;
    if (UT_stricmp(unit, "pi") == 0)
        return v * 12;
    if (UT_stricmp(unit, "in") == 0)
        return v * 72;
    if (UT_stricmp(unit, "cm") == 0)
        return v * 72 / 2.54;
    if (UT_stricmp(unit, "mm") == 0)
        return v * 72 / 25.4;
    return v;
}

int UT_convertToLayoutUnits(const char* text)
{
    return UT_clampToInt(UT_convertToInches(text) * UT_kTwipsPerInch);
}

int UT_paperUnits(const char* text)
{
    if (!text || !*text)
        return 0;
    return UT_clampToInt(UT_convertToInches(text) * 100.0);
}

UT_Boolean UT_hasDimensionComponent(const char* text)
{
    if (!text || !*text)
        return UT_FALSE;
    return *unitPart(text) ? UT_TRUE : UT_FALSE;
}

double UT_convertInchesToDimension(double inches, _ut_dimension dim)
{
    switch (dim)
    {
    case DIM_CENTIMETRE: return inches * 2.54;
    case DIM_MILLIMETRE: return inches * 25.4;
    case DIM_PICA: return inches * 6;
    case DIM_POINT: return inches * 72;
    default: return inches;
    }
}

const char* UT_convertInchesToDimensionString(_ut_dimension dim, double inches,
                                              const char* precision)
{
    static char s_buf[100];
    return formatDimension(s_buf, dim, UT_convertInchesToDimension(inches, dim), precision);
}

const char* UT_formatDimensionString(_ut_dimension dim, double value, const char* precision)
{
    static char s_buf[100];
    return formatDimension(s_buf, dim, value, precision);
}

const char* UT_convertToDimensionlessString(double value, const char* precision)
{
    static char s_buf[100];
    formatInto(s_buf, value, choosePrecision(precision, ""), "");
    return s_buf;
}

// Formats on its own so that the previous function's result stays valid.
const char* UT_formatDimensionedValue(double value, const char* units, const char* precision)
{
    static char s_buf[100];
    char number[100];
    formatInto(number, value, choosePrecision(precision, ""), "");
    std::snprintf(s_buf, sizeof(s_buf), "%s%s", number, units ? units : "");
    return s_buf;
}

// The whole ratio is scaled to an integer count of the last decimal place.
// Where it lies exactly halfway, printf decides by the double nearest the
// ratio, which lies above, below or on the halfway point: the sign of the
// exact remainder fma gives says which.  Elsewhere the double is too close
// to the ratio to round otherwise, for numerators of up to 33 bits.
void UT_appendFixedRatio(std::string& out, long long numerator, long long denominator,
                         int decimals)
{
    const long long kMaxNumerator = 1LL << 32;
    const long long kMaxDenominator = 1LL << 20;
    const int kMaxDecimals = 6;
    if (denominator <= 0 || denominator > kMaxDenominator || decimals < 0 ||
        decimals > kMaxDecimals || numerator < -kMaxNumerator || numerator > kMaxNumerator)
    {
        char buf[100];
        const std::string precision = "." + std::to_string(std::clamp(decimals, 0, 99));
        formatInto(buf, static_cast<double>(numerator) / static_cast<double>(denominator),
                   precision.c_str(), "");
        out += buf;
        return;
    }
    const unsigned long long n = numerator < 0 ? -numerator : numerator;
    const unsigned long long d = denominator;
    unsigned long long scale = 1;
    for (int i = 0; i < decimals; i++)
        scale *= 10;
    unsigned long long units = n * scale / d;
    const unsigned long long twiceRest = 2 * (n * scale % d);
    if (twiceRest > d)
        units++;
    else if (twiceRest == d)
    {
        const double nearest = static_cast<double>(n) / static_cast<double>(d);
        const double above = std::fma(nearest, static_cast<double>(d), -static_cast<double>(n));
        if (above > 0 || (above == 0 && units % 2 == 1))
            units++;
    }

    char buf[32];
    char* end = buf;
    if (numerator < 0)
        *end++ = '-';
    end = std::to_chars(end, buf + sizeof(buf), units / scale).ptr;
    if (decimals > 0)
    {
        *end++ = '.';
        unsigned long long fraction = units % scale;
        for (int i = decimals; i > 0; i--, fraction /= 10)
            end[i - 1] = static_cast<char>('0' + fraction % 10);
        end += decimals;
    }
    out.append(buf, end);
}

int UT_layoutUnitsFromPaperUnits(int n)
{
    return clampToInt(static_cast<long long>(n) * UT_kTwipsPerInch / 100);
}

int UT_paperUnitsFromLayoutUnits(int n)
{
    return clampToInt(static_cast<long long>(n) * 100 / UT_kTwipsPerInch);
}

int UT_clampToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}
