// Drawable pictures made for one drawing surface.
#ifndef LEKVANO_GR_IMAGE_H
#define LEKVANO_GR_IMAGE_H

#include "ut_types.h"
#include "ut_vector.h"

class GR_Graphics;
class UT_ByteBuf;

// A picture with a name, a size in layout units (twips) and a size on the
// device.  The base renders nothing; raster images come from the surface of
// a front end.
class GR_Image
{
public:
    enum GRType
    {
        GRT_None = 0,
        GRT_Raster = 1, // PNG
        GRT_Vector = 2  // SVG
    };

    static const int kNameSize = 64; // terminator included

    GR_Image();
    virtual ~GR_Image();
    GR_Image(const GR_Image&) = delete;
    GR_Image& operator=(const GR_Image&) = delete;

    virtual void setDisplaySize(int w, int h);
    virtual int getDisplayWidth() const;
    virtual int getDisplayHeight() const;
    virtual UT_Boolean convertToBuffer(UT_ByteBuf** ppBB) const;
    virtual UT_Boolean convertFromBuffer(const UT_ByteBuf* pBB, int iDisplayWidth,
                                         int iDisplayHeight);
    virtual void setLayoutSize(int w, int h);
    virtual GRType getType() const;
    virtual UT_Boolean render(GR_Graphics* pG, int x, int y);

    // Copies the name with its terminator: p needs room for kNameSize bytes.
    void getName(char* p) const;
    int getLayoutWidth() const { return m_iLayoutWidth; }
    int getLayoutHeight() const { return m_iLayoutHeight; }

    // GRT_Raster for bytes that begin like a PNG file, else GRT_None: SVG is
    // not recognised, callers holding vector data say so themselves.
    static GRType getBufferType(const UT_ByteBuf* pBB);

protected:
    // Keeps at most kNameSize - 1 bytes.
    void _setName(const char* szName);

    char m_szName[kNameSize];
    int32_t m_iLayoutWidth;
    int32_t m_iLayoutHeight;
    int32_t m_iDisplayWidth;
    int32_t m_iDisplayHeight;
};

// The framework's vector image.  It does not interpret SVG yet: it draws a
// placeholder of its display size (a green box with a red diamond).
class GR_VectorImage : public GR_Image
{
public:
    // The SVG elements it is meant to understand.
    enum Element
    {
        E_SVG = 0,
        E_G = 1,
        E_RECT = 2,
        E_LINE = 3,
        E_CIRCLE = 4,
        E_ELLIPSE = 5,
        E_POLYGON = 6,
        E_POLYLINE = 7,
        E_PATH = 8
    };

    // A null name gives "VectorImage".
    explicit GR_VectorImage(const char* szName);
    ~GR_VectorImage() override;

    void setDisplaySize(int w, int h) override;
    UT_Boolean convertToBuffer(UT_ByteBuf** ppBB) const override;
    // Takes the display size; the bytes are not read.
    UT_Boolean convertFromBuffer(const UT_ByteBuf* pBB, int iDisplayWidth,
                                 int iDisplayHeight) override;
    GRType getType() const override;
    UT_Boolean render(GR_Graphics* pG, int x, int y) override;

    // Hooks for an SVG reader; none is set up yet.
    void _startElement(const char* name, const char** atts);
    void _endElement(const char* name);
    void _charData(const char* s, int len);

private:
    UT_Vector m_vecElements; // never filled yet
};

#endif
