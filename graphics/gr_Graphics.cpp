/*
 * Implements the device-independent parts of a drawing surface: measuring strings through glyph
 * remapping, turning dimension texts into device or layout units, building vector images, and
 * filling polygons point by point through fillRect. Remap settings come from preferences through a
 * reader installed with GR_setPrefsReader. They live in static members shared by every surface and
 * are reloaded whenever the current scheme or its tick differs from the last one seen. Without a
 * reader, or without an app on the surface, remapGlyph returns each character unchanged.
 */
#include "gr_Graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "ut_growbuf.h"
#include "ut_misc.h"
#include "ut_string.h"

GR_Font::~GR_Font()
{
}

// The scheme and tick the remap settings were last loaded from. Starting at null, the first lookup
// that finds a scheme forces a load.
const XAP_PrefsScheme* GR_Graphics::m_pPrefsScheme = nullptr;
UT_uint32 GR_Graphics::m_uTick = 0;
UT_Boolean GR_Graphics::m_bRemapGlyphsMasterSwitch = UT_TRUE;
UT_Boolean GR_Graphics::m_bRemapGlyphsNoMatterWhat = UT_FALSE;
UT_UCS2Char GR_Graphics::m_ucRemapGlyphsDefault = 0x00B0;
UT_UCS2Char* GR_Graphics::m_pRemapGlyphsTableSrc = nullptr;
UT_UCS2Char* GR_Graphics::m_pRemapGlyphsTableDst = nullptr;
UT_uint32 GR_Graphics::m_iRemapGlyphsTableLen = 0;

namespace
{
// Set by GR_setPrefsReader. While it is null, preference texts read as empty and booleans as
// false.
const GR_PrefsReader* s_pPrefsReader = nullptr;

const double kLayoutUnitsPerInch = UT_kTwipsPerInch;

// A preference value decoded from UTF-8; a missing value counts as empty.
void decodePref(const XAP_Prefs* pPrefs, const char* szKey, UT_GrowBuf& out)
{
    const char* szValue = nullptr;
    if (s_pPrefsReader && s_pPrefsReader->value(pPrefs, szKey, &szValue) && szValue)
        UT_decodeUTF8string(szValue, static_cast<unsigned int>(std::strlen(szValue)), &out);
}

UT_Boolean prefBool(const XAP_Prefs* pPrefs, const char* szKey)
{
    UT_Boolean b = UT_FALSE;
    // A missing key reads as false, so the remap master switch stays off unless the preferences
    // turn it on.
    if (!s_pPrefsReader || !s_pPrefsReader->valueBool(pPrefs, szKey, &b))
        return UT_FALSE;
    return b;
}
}

void GR_setPrefsReader(const GR_PrefsReader* pReader)
{
    s_pPrefsReader = pReader;
}

int UT_docUnitsFromPaperUnits(GR_Graphics* pG, int n)
{
    // Widened to 64 bits before the multiply. For example, n = 250 at resolution 96 gives 96 * 250
    // / 100 = 240.
    return UT_clampToInt(static_cast<double>(static_cast<long long>(pG->getResolution()) * n) / 100);
}

GR_Graphics::GR_Graphics()
    : m_pDerived(nullptr), m_pApp(nullptr), m_iZoomPercentage(100),
      m_bLayoutResolutionModeEnabled(UT_FALSE)
{
}

GR_Graphics::~GR_Graphics()
{
}

void GR_Graphics::drawChar(UT_UCS2Char c, int x, int y)
{
}

UT_uint32 GR_Graphics::measureString(const UT_UCS2Char* s, int offset, int num,
                                     unsigned short* widths)
{
    UT_uint32 sum = 0;
    for (int k = 0; k < num; k++)
    {
        // Each character is remapped (by measurement, not forced) before it is measured, so the
        // sum counts the substitute's width. When widths is given, it gets num entries cut to
        // unsigned short.
        const int w = measureUnRemappedChar(remapGlyph(s[offset + k], UT_FALSE));
        if (widths)
            widths[k] = static_cast<unsigned short>(w);
        sum += static_cast<UT_uint32>(w);
    }
    return sum;
}

void GR_Graphics::drawImage(GR_Image* pImg, int x, int y)
{
    if (pImg)
        pImg->render(this, x, y);
}

GR_Image* GR_Graphics::createNewImage(const char* szName, const UT_ByteBuf* pBB,
                                      int iDisplayWidth, int iDisplayHeight,
                                      GR_Image::GRType iType)
{
    // GRT_None lets the bytes choose the kind. Only the vector kind yields an image here; every
    // other kind returns null.
    if (iType == GR_Image::GRT_None)
        iType = GR_Image::getBufferType(pBB);
    if (iType != GR_Image::GRT_Vector)
        return nullptr;
    GR_VectorImage* pImg = new GR_VectorImage(szName);
    pImg->convertFromBuffer(pBB, iDisplayWidth, iDisplayHeight);
    return pImg;
}

void GR_Graphics::flush()
{
}

void GR_Graphics::setZoomPercentage(UT_uint32 iZoom)
{
    m_iZoomPercentage = iZoom;
}

UT_uint32 GR_Graphics::getZoomPercentage() const
{
    return m_iZoomPercentage;
}

UT_uint32 GR_Graphics::getResolution() const
{
    // A 96 dpi device at 150 percent zoom gives 144; the integer division drops any fraction.
    return getDeviceResolution() * m_iZoomPercentage / 100;
}

void GR_Graphics::setLayoutResolutionMode(UT_Boolean bLayout)
{
    m_bLayoutResolutionModeEnabled = bLayout;
}

int GR_Graphics::convertDimension(const char* s) const
{
    // In layout-resolution mode the result is in twips whatever the zoom; otherwise it is in
    // device units at the zoomed resolution.
    const double perInch = m_bLayoutResolutionModeEnabled ? kLayoutUnitsPerInch : getResolution();
    return UT_clampToInt(UT_convertToInches(s) * perInch);
}

const char* GR_Graphics::invertDimension(_ut_dimension dim, double value) const
{
    const double perInch = m_bLayoutResolutionModeEnabled ? kLayoutUnitsPerInch : getResolution();
    return UT_convertInchesToDimensionString(dim, value / perInch, nullptr);
}

UT_Boolean GR_Graphics::scaleDimensions(const char* szLeftIn, const char* szWidthIn,
                                        UT_uint32 iWidthAvail, int* piLeft,
                                        UT_uint32* piWidth) const
{
    const int left = convertDimension(szLeftIn);
    // A width text starting with '*' takes what is left of iWidthAvail after the left offset. For
    // example, left "1in" at 96 dpi with 500 available gives a width of 404.
    const UT_uint32 width = (szWidthIn && szWidthIn[0] == '*')
                                ? iWidthAvail - static_cast<UT_uint32>(left)
                                : static_cast<UT_uint32>(convertDimension(szWidthIn));
    if (piLeft)
        *piLeft = left;
    if (piWidth)
        *piWidth = width;
    return UT_TRUE;
}

UT_uint32 GR_Graphics::getMaxCharacterWidth(const UT_UCS2Char* s, UT_uint32 len)
{
    // An empty string answers 0 before max_element, which needs a non-empty range.
    if (len == 0)
        return 0;
    std::vector<unsigned short> widths(len);
    measureString(s, 0, static_cast<int>(len), widths.data());
    return *std::max_element(widths.begin(), widths.end());
}

void GR_Graphics::_reloadRemapSettings(const XAP_Prefs* pPrefs)
{
    m_bRemapGlyphsMasterSwitch = prefBool(pPrefs, "RemapGlyphsMasterSwitch");
    m_bRemapGlyphsNoMatterWhat = prefBool(pPrefs, "RemapGlyphsNoMatterWhat");

    UT_GrowBuf def;
    decodePref(pPrefs, "RemapGlyphsDefault", def);
    // Only the first decoded character of the value is used. An empty value sets 0, which
    // remapGlyph reads as no default.
    m_ucRemapGlyphsDefault = def.getLength() ? *def.getPointer(0) : 0;

    // The old tables are freed first, so a table that decodes empty leaves both pointers null and
    // the length 0.
    delete[] m_pRemapGlyphsTableSrc;
    delete[] m_pRemapGlyphsTableDst;
    m_pRemapGlyphsTableSrc = nullptr;
    m_pRemapGlyphsTableDst = nullptr;
    UT_GrowBuf table;
    decodePref(pPrefs, "RemapGlyphsTable", table);
    m_iRemapGlyphsTableLen = table.getLength() / 2; // an odd last character is ignored
    if (m_iRemapGlyphsTableLen == 0)
        return;
    m_pRemapGlyphsTableSrc = new UT_UCS2Char[m_iRemapGlyphsTableLen];
    m_pRemapGlyphsTableDst = new UT_UCS2Char[m_iRemapGlyphsTableLen];
    const UT_UCS2Char* p = table.getPointer(0);
    // Characters pair up, sources at even positions and replacements at odd ones: decoded "ABCD"
    // maps A to B and C to D.
    for (UT_uint32 k = 0; k < m_iRemapGlyphsTableLen; k++)
    {
        m_pRemapGlyphsTableSrc[k] = p[2 * k];
        m_pRemapGlyphsTableDst[k] = p[2 * k + 1];
    }
}

UT_UCS2Char GR_Graphics::remapGlyph(UT_UCS2Char actual, UT_Boolean noMatterWhat)
{
    // The settings are checked on every call, so a change of scheme or tick takes effect at the
    // next character.
    XAP_Prefs* pPrefs = (m_pApp && s_pPrefsReader) ? s_pPrefsReader->prefsOf(m_pApp) : nullptr;
    if (!pPrefs)
        return actual;
    const XAP_PrefsScheme* pScheme = s_pPrefsReader->currentScheme(pPrefs);
    if (!pScheme)
        return actual;
    const UT_uint32 uTick = s_pPrefsReader->tickOf(pScheme);
    if (pScheme != m_pPrefsScheme || uTick != m_uTick)
    {
        m_pPrefsScheme = pScheme;
        m_uTick = uTick;
        _reloadRemapSettings(pPrefs);
    }

    if (!m_bRemapGlyphsMasterSwitch)
        return actual;
    // Unless forced by the argument or the NoMatterWhat preference, a character the font measures
    // as nonzero wide is kept.
    const UT_Boolean measured = !(noMatterWhat || m_bRemapGlyphsNoMatterWhat);
    if (measured && measureUnRemappedChar(actual) != 0)
        return actual;
    // The first matching table entry wins.
    for (UT_uint32 k = 0; k < m_iRemapGlyphsTableLen; k++)
        if (m_pRemapGlyphsTableSrc[k] == actual)
            return m_pRemapGlyphsTableDst[k];
    if (m_ucRemapGlyphsDefault == 0)
        return actual;
    if (measured) // and found lacking above
        return m_ucRemapGlyphsDefault;
    // Forced, with no table entry: the default replaces only characters that measure zero wide.
    return measureUnRemappedChar(actual) == 0 ? m_ucRemapGlyphsDefault : actual;
}

UT_Boolean GR_Graphics::_PtInPolygon(const UT_Point* pts, UT_uint32 nPoints, int32_t x, int32_t y)
{
    UT_Boolean inside = UT_FALSE;
    // Even-odd ray cast to the right of the point. Each edge that straddles y and crosses to the
    // right of x flips inside. The half-open test on y skips horizontal edges, so yj - yi is never
    // zero in the division.
    for (UT_uint32 i = 0, j = nPoints - 1; i < nPoints; j = i++)
    {
        const int64_t xi = pts[i].x, yi = pts[i].y, xj = pts[j].x, yj = pts[j].y;
        if ((yi <= y && y < yj) || (yj <= y && y < yi))
        {
            const int64_t xc = xi + (xj - xi) * (y - yi) / (yj - yi);
            if (x < xc)
                inside = !inside;
        }
    }
    return inside;
}

void GR_Graphics::polygon(UT_RGBColor& c, UT_Point* pts, unsigned int nPoints)
{
    if (nPoints == 0)
        return;
    // Every integer point of the bounding box is tested and filled as one pixel, so the cost grows
    // with the box's area.
    int32_t minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (unsigned int k = 1; k < nPoints; k++)
    {
        minX = std::min(minX, pts[k].x);
        maxX = std::max(maxX, pts[k].x);
        minY = std::min(minY, pts[k].y);
        maxY = std::max(maxY, pts[k].y);
    }
    // 64-bit counters: a bound at INT32_MAX must still end the loop.
    for (int64_t x = minX; x <= maxX; x++)
        for (int64_t y = minY; y <= maxY; y++)
            if (_PtInPolygon(pts, nPoints, static_cast<int32_t>(x), static_cast<int32_t>(y)))
                fillRect(c, static_cast<int>(x), static_cast<int>(y), 1, 1);
}
