// The drawing abstraction: fonts and the drawing surface.
#ifndef LEKVANO_GR_GRAPHICS_H
#define LEKVANO_GR_GRAPHICS_H

#include "ut_types.h"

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

// The drawing surface.  A front end derives one class per output device.
// Only the resolution arithmetic is here so far.
class GR_Graphics
{
public:
    GR_Graphics();
    virtual ~GR_Graphics();

    void setZoomPercentage(UT_uint32 iZoom);
    UT_uint32 getZoomPercentage() const;

    // Device resolution scaled by the zoom, truncated.
    UT_uint32 getResolution() const;

protected:
    // Device resolution in dots per inch.
    virtual UT_uint32 getDeviceResolution() const = 0;

    UT_uint32 m_iZoomPercentage;
};

#endif
