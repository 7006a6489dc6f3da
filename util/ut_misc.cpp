/*
 * Small independent helpers that share no state: RGB colours and their hexadecimal parsing,
 * rectangle point and overlap tests, path suffix and attribute lookup, word-break tests and the
 * signed halves of a 32-bit word.
 */
#include "ut_misc.h"

#include <cstring>

#include "ut_ctype.h"
#include "ut_string.h"

UT_RGBColor::UT_RGBColor()
    : m_red(0), m_grn(0), m_blu(0)
{
}

UT_RGBColor::UT_RGBColor(unsigned char red, unsigned char grn, unsigned char blu)
    : m_red(red), m_grn(grn), m_blu(blu)
{
}

void UT_setColor(UT_RGBColor& col, unsigned char r, unsigned char g, unsigned char b)
{
    col.m_red = r;
    col.m_grn = g;
    col.m_blu = b;
}

namespace
{

unsigned char hexByte(const char* p)
{
    // Two hex digits make one byte, high digit first: "a7" gives 10*16+7 = 167, and a non-digit
    // counts as 0.
    return static_cast<unsigned char>(UT_hexDigitValueOrZero(p[0]) * 16 + UT_hexDigitValueOrZero(p[1]));
}

} // namespace

void UT_parseColor(const char* p, UT_RGBColor& c)
{
    if (!p)
        return;
    size_t len = std::strlen(p);
    // With "#" the length must be 7 and parsing starts after the "#"; any other length but 6
    // returns with c unchanged, so "#abc" leaves the colour as it was.
    if (len == 7 && p[0] == '#')
        ++p;
    else if (len != 6)
        return;
    UT_setColor(c, hexByte(p), hexByte(p + 2), hexByte(p + 4));
}

UT_Rect::UT_Rect()
    : left(0), top(0), width(0), height(0)
{
}

UT_Rect::UT_Rect(int iLeft, int iTop, int iWidth, int iHeight)
    : left(iLeft), top(iTop), width(iWidth), height(iHeight)
{
}

UT_Rect::UT_Rect(const UT_Rect& r)
    : left(r.left), top(r.top), width(r.width), height(r.height)
{
}

void UT_Rect::set(int iLeft, int iTop, int iWidth, int iHeight)
{
    left = iLeft;
    top = iTop;
    width = iWidth;
    height = iHeight;
}

// Sums are taken in 64 bits so that rectangles near the int limits compare
// correctly.
UT_Boolean UT_Rect::containsPoint(int x, int y) const
{
    return (x >= left && static_cast<long long>(x) < static_cast<long long>(left) + width
            && y >= top && static_cast<long long>(y) < static_cast<long long>(top) + height)
               ? UT_TRUE
               : UT_FALSE;
}

UT_Boolean UT_Rect::intersectsRect(const UT_Rect* pRect) const
{
    typedef long long ll;
    // Sums are taken in 64 bits and >= lets shared edges count: left 0 width 10 meets a rectangle
    // whose left is 10.
    return (ll(pRect->left) + pRect->width >= left && ll(left) + width >= pRect->left
            && ll(pRect->top) + pRect->height >= top && ll(top) + height >= pRect->top)
               ? UT_TRUE
               : UT_FALSE;
}

const char* UT_pathSuffix(const char* path)
{
    if (!path)
        return nullptr;
    const char* dot = std::strrchr(path, '.');
    if (!dot)
        return nullptr;
    const char* slash = std::strrchr(path, '/');
    // A dot in a directory name, as in "a.b/c", lies before the last slash, so no suffix is
    // returned.
    if (slash && slash > dot)
        return nullptr;
    return dot;
}

const char* UT_getAttribute(const char* name, const char** atts)
{
    if (!name || !atts)
        return nullptr;
    // Entries alternate name and value, so the scan steps by two and stops at the first null name.
    for (const char** a = atts; *a; a += 2)
    {
        if (UT_stricmp(a[0], name) == 0)
            return a[1];
    }
    return nullptr;
}

UT_Boolean UT_isWordDelimiter(UT_UCS2Char currentChar, UT_UCS2Char followChar)
{
    if (UT_isAlnum(currentChar))
        return UT_FALSE;
    // An apostrophe, ASCII or U+2019, splits words only when no letter or digit follows, so
    // "don't" stays one word.
    if (currentChar == 0x27 || currentChar == 0x2019)
        return UT_isAlnum(followChar) ? UT_FALSE : UT_TRUE;
    return UT_TRUE;
}

int signedLoWord(unsigned int dw)
{
    // The cast through int16_t sign-extends: 0xFFFF gives -1.
    return static_cast<int16_t>(static_cast<uint16_t>(dw & 0xFFFF));
}

int signedHiWord(unsigned int dw)
{
    return static_cast<int16_t>(static_cast<uint16_t>(dw >> 16));
}
