// Small value types and helpers: colours, rectangles, file-name suffixes,
// attribute lists, word delimiters and the halves of a 32-bit word.
#ifndef LEKVANO_UT_MISC_H
#define LEKVANO_UT_MISC_H

#include "ut_types.h"

class UT_RGBColor
{
public:
    UT_RGBColor();
    UT_RGBColor(unsigned char red, unsigned char grn, unsigned char blu);

    unsigned char m_red;
    unsigned char m_grn;
    unsigned char m_blu;
};

void UT_setColor(UT_RGBColor& col, unsigned char r, unsigned char g, unsigned char b);

// Reads "RRGGBB" or "#RRGGBB"; any other length leaves the colour unchanged.
// A character that is not a hexadecimal digit counts as 0.
void UT_parseColor(const char* p, UT_RGBColor& c);

class UT_Rect
{
public:
    UT_Rect();
    UT_Rect(int iLeft, int iTop, int iWidth, int iHeight);
    UT_Rect(const UT_Rect& r);
    UT_Rect& operator=(const UT_Rect& r) = default;

    void set(int iLeft, int iTop, int iWidth, int iHeight);
    // left <= x < left + width and top <= y < top + height.
    UT_Boolean containsPoint(int x, int y) const;
    // Closed ranges: rectangles touching at an edge or corner intersect.
    UT_Boolean intersectsRect(const UT_Rect* pRect) const;

    int left;
    int top;
    int width;
    int height;
};

// The last "." of the path and what follows, when it lies after the last "/";
// null otherwise.  Only "/" separates directories.
const char* UT_pathSuffix(const char* path);

// The value of the first name/value pair whose name equals name ignoring
// case; the list ends with a null name.
const char* UT_getAttribute(const char* name, const char** atts);

UT_Boolean UT_isWordDelimiter(UT_UCS2Char currentChar, UT_UCS2Char followChar);

// The low and high 16 bits as signed values.
int signedLoWord(unsigned int dw);
int signedHiWord(unsigned int dw);

#endif
