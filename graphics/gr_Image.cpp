/*
 * Gives pictures a name, a layout size and a display size, with a base that renders and converts
 * nothing, and a vector image that draws a placeholder through a surface's fill and line calls. A
 * caller sets the display size, directly or through convertFromBuffer, before render, since render
 * draws into exactly that box. The layout size is only stored here and plays no part in drawing.
 * getBufferType judges bytes by their first four alone.
 */
#include "gr_Image.h"

#include <cstring>

#include "gr_Graphics.h"
#include "ut_bytebuf.h"
#include "ut_misc.h"

GR_Image::GR_Image()
    : m_iLayoutWidth(0), m_iLayoutHeight(0), m_iDisplayWidth(0), m_iDisplayHeight(0)
{
    // Starts as an empty name; getName copies up to the terminator, so the array must always hold
    // one.
    m_szName[0] = '\0';
}

GR_Image::~GR_Image() = default;

void GR_Image::setDisplaySize(int w, int h)
{
    m_iDisplayWidth = w;
    m_iDisplayHeight = h;
}

int GR_Image::getDisplayWidth() const
{
    return m_iDisplayWidth;
}

int GR_Image::getDisplayHeight() const
{
    return m_iDisplayHeight;
}

UT_Boolean GR_Image::convertToBuffer(UT_ByteBuf** ppBB) const
{
    return UT_FALSE;
}

UT_Boolean GR_Image::convertFromBuffer(const UT_ByteBuf* pBB, int iDisplayWidth,
                                       int iDisplayHeight)
{
    return UT_FALSE;
}

void GR_Image::setLayoutSize(int w, int h)
{
    m_iLayoutWidth = w;
    m_iLayoutHeight = h;
}

GR_Image::GRType GR_Image::getType() const
{
    return GRT_None;
}

UT_Boolean GR_Image::render(GR_Graphics* pG, int x, int y)
{
    return UT_FALSE;
}

void GR_Image::getName(char* p) const
{
    // Copies at most kNameSize bytes, because _setName always puts the terminator inside the
    // array.
    std::memcpy(p, m_szName, std::strlen(m_szName) + 1);
}

void GR_Image::_setName(const char* szName)
{
    // strnlen stops at kNameSize - 1, so a longer name is cut: a 70-byte name keeps 63 bytes, and
    // the terminator goes to index 63.
    const size_t len = strnlen(szName, kNameSize - 1);
    std::memcpy(m_szName, szName, len);
    m_szName[len] = '\0';
}

GR_Image::GRType GR_Image::getBufferType(const UT_ByteBuf* pBB)
{
    static const unsigned char kPngStart[4] = {0x89, 'P', 'N', 'G'};
    // A null buffer, or one shorter than the four compared bytes, gives GRT_None without reading
    // any byte.
    if (!pBB || pBB->getLength() < sizeof kPngStart)
        return GRT_None;
    const UT_Byte* p = pBB->getPointer(0);
    return std::memcmp(p, kPngStart, sizeof kPngStart) == 0 ? GRT_Raster : GRT_None;
}

// ---------------------------------------------------------------------------

GR_VectorImage::GR_VectorImage(const char* szName)
{
    _setName(szName ? szName : "VectorImage");
}

GR_VectorImage::~GR_VectorImage() = default;

void GR_VectorImage::setDisplaySize(int w, int h)
{
    GR_Image::setDisplaySize(w, h);
}

UT_Boolean GR_VectorImage::convertToBuffer(UT_ByteBuf** ppBB) const
{
    return UT_FALSE;
}

UT_Boolean GR_VectorImage::convertFromBuffer(const UT_ByteBuf* pBB, int iDisplayWidth,
                                             int iDisplayHeight)
{
    // Only the size is taken; UT_FALSE reports the bytes as not converted, while the placeholder
    // still gets its box.
    setDisplaySize(iDisplayWidth, iDisplayHeight);
    return UT_FALSE;
}

GR_Image::GRType GR_VectorImage::getType() const
{
    return GRT_Vector;
}

UT_Boolean GR_VectorImage::render(GR_Graphics* pG, int x, int y)
{
    const int w = m_iDisplayWidth;
    const int h = m_iDisplayHeight;
    // With w = 40 and h = 20 at (0,0), the diamond's corners are (20,0), (40,10), (20,20) and
    // (0,10), the midpoints of the box's edges; integer division rounds odd sizes down.
    pG->fillRect(UT_RGBColor(0, 255, 0), x, y, w, h);
    // fillRect takes its own colour, but the lines use the current one, so setColor must come
    // before them.
    pG->setColor(UT_RGBColor(255, 0, 0));
    pG->drawLine(x + w / 2, y, x + w, y + h / 2);
    pG->drawLine(x + w / 2, y + h, x + w, y + h / 2);
    pG->drawLine(x + w / 2, y, x, y + h / 2);
    pG->drawLine(x + w / 2, y + h, x, y + h / 2);
    return UT_TRUE;
}

void GR_VectorImage::_startElement(const char* name, const char** atts)
{
}

void GR_VectorImage::_endElement(const char* name)
{
}

void GR_VectorImage::_charData(const char* s, int len)
{
}
