// The drawing abstraction: fonts and the drawing surface.
#ifndef LEKVANO_GR_GRAPHICS_H
#define LEKVANO_GR_GRAPHICS_H

#include "gr_Image.h"
#include "ut_types.h"
#include "ut_units.h"

class UT_ByteBuf;
class UT_RGBColor;
class XAP_App;
class XAP_Prefs;
class XAP_PrefsScheme;

// An abstract font handed out by a surface.  The two enumerations classify a
// font for the RTF font table; the converter supplies the classification.
class GR_Font
{
public:
    // In the order of the RTF family keywords "fnil" to "fbidi".
    enum FontFamilyEnum
    {
        FF_Nil = 0,
        FF_Roman = 1,
        FF_Swiss = 2,
        FF_Modern = 3,
        FF_Script = 4,
        FF_Decor = 5,
        FF_Tech = 6,
        FF_Bidi = 7
    };

    enum FontPitchEnum
    {
        FP_Default = 0
    };

    virtual ~GR_Font();

    static void s_getGenericFontProperties(const char* szFontName,
                                           FontFamilyEnum* pff,
                                           FontPitchEnum* pfp,
                                           UT_Boolean* pbTrueType);
};

// A point in device units.
struct UT_Point
{
    int32_t x;
    int32_t y;
};

// The drawing surface.  A front end derives one class per output device and
// supplies the device operations; the base does what needs no device: zoom
// and unit arithmetic, measuring through the glyph remapping that the
// preferences configure, vector images and a polygon fill made of pixels.
// Only the device operations that this code calls are declared.
class GR_Graphics
{
public:
    GR_Graphics();
    virtual ~GR_Graphics();
    GR_Graphics(const GR_Graphics&) = delete;
    GR_Graphics& operator=(const GR_Graphics&) = delete;

    virtual void drawChar(UT_UCS2Char c, int x, int y);
    // The widths of num characters from s + offset (each stored as 16 bits
    // when widths is not null); returns their sum.
    virtual UT_uint32 measureString(const UT_UCS2Char* s, int offset, int num,
                                    unsigned short* widths);
    // The width of one character in the current font; 0 when the font has
    // no glyph for it.
    virtual int measureUnRemappedChar(UT_UCS2Char c) = 0;
    virtual void setColor(const UT_RGBColor& c) = 0;
    virtual void drawImage(GR_Image* pImg, int x, int y);
    // The base makes vector images only: a surface that shows raster
    // pictures overrides this.
    virtual GR_Image* createNewImage(const char* szName, const UT_ByteBuf* pBB, int iDisplayWidth,
                                     int iDisplayHeight, GR_Image::GRType iType);
    virtual void drawLine(int x1, int y1, int x2, int y2) = 0;
    virtual void fillRect(const UT_RGBColor& c, int x, int y, int w, int h) = 0;
    virtual void flush();
    // Draws nothing without points.
    virtual void polygon(UT_RGBColor& c, UT_Point* pts, unsigned int nPoints);

    void setZoomPercentage(UT_uint32 iZoom);
    UT_uint32 getZoomPercentage() const;

    // Device resolution scaled by the zoom, truncated.
    UT_uint32 getResolution() const;
    // Layout units (twips) instead of device units.
    void setLayoutResolutionMode(UT_Boolean bLayout);

    // A dimension string in device (or layout) units, truncated toward zero
    // and held in the int range.
    int convertDimension(const char* s) const;
    // The text lives in the dimension helpers' shared buffer.
    const char* invertDimension(_ut_dimension dim, double value) const;
    UT_Boolean scaleDimensions(const char* szLeftIn, const char* szWidthIn, UT_uint32 iWidthAvail,
                               int* piLeft, UT_uint32* piWidth) const;
    UT_uint32 getMaxCharacterWidth(const UT_UCS2Char* s, UT_uint32 len);

    // The character that is really drawn for `actual`: the preferences may
    // replace characters the current font lacks.
    UT_UCS2Char remapGlyph(UT_UCS2Char actual, UT_Boolean noMatterWhat);

    // Even-odd rule.
    static UT_Boolean _PtInPolygon(const UT_Point* pts, UT_uint32 nPoints, int32_t x, int32_t y);

protected:
    // Device resolution in dots per inch.
    virtual UT_uint32 getDeviceResolution() const = 0;

    void* m_pDerived;   // for derived surfaces; never touched here
    XAP_App* m_pApp;    // set by a derived surface; remapping is off without it
    UT_uint32 m_iZoomPercentage;
    UT_Boolean m_bLayoutResolutionModeEnabled;

    // Remapping settings, shared by all surfaces and reloaded only when the
    // current scheme or its change tick moves: measuring asks for every
    // character.
    static const XAP_PrefsScheme* m_pPrefsScheme;
    static UT_uint32 m_uTick;
    static UT_Boolean m_bRemapGlyphsMasterSwitch;
    static UT_Boolean m_bRemapGlyphsNoMatterWhat;
    static UT_UCS2Char m_ucRemapGlyphsDefault;
    static UT_UCS2Char* m_pRemapGlyphsTableSrc;
    static UT_UCS2Char* m_pRemapGlyphsTableDst;
    static UT_uint32 m_iRemapGlyphsTableLen;

private:
    static void _reloadRemapSettings(const XAP_Prefs* pPrefs);
};

// Paper units (hundredths of an inch) in the surface's device units,
// truncated toward zero and kept inside the int range.
int UT_docUnitsFromPaperUnits(GR_Graphics* pG, int n);

// How a surface reads the application's preferences.  The shell sets it when
// an application object is built; until then a surface finds no
// preferences, and remapping is off.
struct GR_PrefsReader
{
    XAP_Prefs* (*prefsOf)(const XAP_App* pApp);
    const XAP_PrefsScheme* (*currentScheme)(XAP_Prefs* pPrefs);
    UT_uint32 (*tickOf)(const XAP_PrefsScheme* pScheme);
    UT_Boolean (*value)(const XAP_Prefs* pPrefs, const char* szKey, const char** pszValue);
    UT_Boolean (*valueBool)(const XAP_Prefs* pPrefs, const char* szKey, UT_Boolean* pb);
};
void GR_setPrefsReader(const GR_PrefsReader* pReader);

#endif
