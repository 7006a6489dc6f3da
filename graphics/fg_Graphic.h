// Pictures held by a document: the bytes of a PNG or SVG picture and its
// size in pixels (72 to the inch).  A picture puts itself into a document as
// a data item plus an inline image object, and is recreated from such an
// object met while walking the document.
#ifndef LEKVANO_FG_GRAPHIC_H
#define LEKVANO_FG_GRAPHIC_H

#include <string>

#include "ut_types.h"

class UT_ByteBuf;
class PP_AttrProp;
class PD_Document;
class GR_Graphics;
class GR_Image;
class PX_ChangeRecord_Object;
class fl_Layout;

class FG_Graphic
{
public:
    virtual ~FG_Graphic();

    // GRT_Raster (1) or GRT_Vector (2).
    virtual int getType() const = 0;
    // Size in inches.
    virtual double getWidth() const = 0;
    virtual double getHeight() const = 0;
    // A new drawable image for the surface; null for a picture that was not
    // made from a document object, or when no size can be found.
    virtual GR_Image* generateImage(GR_Graphics* pG) = 0;
    // Stores the bytes as data item szName and inserts an image object at
    // pos whose size is the pixel size at dpi dots per inch.  Always 0.
    virtual int insertIntoDocument(PD_Document* pDoc, double dpi, unsigned int pos,
                                   const char* szName) = 0;

    // The picture of an image object met during a document walk, or null.
    static FG_Graphic* createFromChangeRecord(const fl_Layout* pFL,
                                              const PX_ChangeRecord_Object* pcro);
};

// The fields and most of the behaviour are shared by the two kinds; only
// the probe of the bytes, the MIME type and the kind differ.
//
// Who owns the bytes: a picture handed a buffer (setRaster_PNG,
// setVector_SVG) owns it from then on, whatever the answer, and deletes it
// with itself or when handed the next one.  A picture made from a document
// object only reads the document's own buffer.
class FG_GraphicBytes : public FG_Graphic
{
public:
    ~FG_GraphicBytes() override;

    double getWidth() const override;
    double getHeight() const override;
    GR_Image* generateImage(GR_Graphics* pG) override;
    int insertIntoDocument(PD_Document* pDoc, double dpi, unsigned int pos,
                           const char* szName) override;

    int getPixelWidth() const { return m_iWidth; }
    int getPixelHeight() const { return m_iHeight; }

    FG_GraphicBytes(const FG_GraphicBytes&) = delete;
    FG_GraphicBytes& operator=(const FG_GraphicBytes&) = delete;

protected:
    FG_GraphicBytes();

    virtual const char* _getMimeType() const = 0;

    // Display size in device units and layout size in twips.
    struct ImageSize
    {
        int displayWidth = 0;
        int displayHeight = 0;
        int layoutWidth = 0;
        int layoutHeight = 0;
    };
    // The size the picture's own bytes give, for a span without one;
    // UT_FALSE when the bytes give none.
    virtual UT_Boolean _pictureSize(const GR_Graphics* pG, ImageSize& size) const = 0;
    // "width:X.XXin; height:Y.YYin" for the pixel size at dpi dots per inch.
    std::string _sizeProps(double dpi) const;
    // Deletes a buffer it owned and takes pBB with its ownership.
    void _takeBuffer(UT_ByteBuf* pBB);
    // Fills the span attributes, the data item name and the document's
    // buffer (not owned) from the object at the record.
    UT_Boolean _fillFromChangeRecord(const fl_Layout* pFL, const PX_ChangeRecord_Object* pcro);
    // A new picture of the kind filled from the record, or null when the
    // record names no usable picture.
    template <class Picture>
    static Picture* _createFilled(const fl_Layout* pFL, const PX_ChangeRecord_Object* pcro);

    const UT_ByteBuf* m_pbb; // the document's own when not owned
    UT_Boolean m_bOwnBytes;
    int32_t m_iWidth;
    int32_t m_iHeight;
    const PP_AttrProp* m_pSpanAP;
    const char* m_pszDataID;
};

class FG_GraphicRaster : public FG_GraphicBytes
{
public:
    FG_GraphicRaster();
    ~FG_GraphicRaster() override;

    static FG_GraphicRaster* createFromChangeRecord(const fl_Layout* pFL,
                                                    const PX_ChangeRecord_Object* pcro);

    int getType() const override;

    // Takes the buffer (see FG_GraphicBytes); UT_FALSE when the bytes hold
    // no readable PNG header.  Never pass the held buffer again.
    UT_Boolean setRaster_PNG(UT_ByteBuf* pBB);
    const UT_ByteBuf* getRaster_PNG() const { return m_pbb; }

protected:
    const char* _getMimeType() const override;
    UT_Boolean _pictureSize(const GR_Graphics* pG, ImageSize& size) const override;
};

class FG_GraphicVector : public FG_GraphicBytes
{
public:
    FG_GraphicVector();
    ~FG_GraphicVector() override;

    static FG_GraphicVector* createFromChangeRecord(const fl_Layout* pFL,
                                                    const PX_ChangeRecord_Object* pcro);

    int getType() const override;

    // Takes the buffer (see FG_GraphicBytes); UT_FALSE, with the size
    // unchanged, when the svg start tag gives no width and height.
    UT_Boolean setVector_SVG(UT_ByteBuf* pBB);
    const UT_ByteBuf* getVector_SVG() const { return m_pbb; }

protected:
    const char* _getMimeType() const override;
    UT_Boolean _pictureSize(const GR_Graphics* pG, ImageSize& size) const override;
};

// Stores the bytes of a picture as data item szName of the document, with a
// copy of szMime as the item's token.  The document owns the copy once it
// has taken the item; a refused item (UT_FALSE) leaves nothing behind.
UT_Boolean FG_storePictureItem(PD_Document* pDoc, const char* szName, const UT_ByteBuf* pBytes,
                               const char* szMime);

#endif
