/*
 * Implements PNG and SVG pictures. A picture either takes a byte buffer handed to it and reads its
 * pixel size from the PNG header or the svg start tag, or is built from an image object met during
 * a document walk, where it borrows the document's data item and the span attributes at that
 * object. FG_Graphic::createFromChangeRecord picks the kind from the data item's MIME token, and
 * the kind's own factory fills the shared fields through _fillFromChangeRecord. generateImage
 * takes its size from the span's width and height properties when both are there, otherwise from
 * the picture's bytes through _pictureSize. insertIntoDocument stores the bytes as a data item and
 * inserts an image object sized from the pixel size at a given resolution.
 */
#include "fg_Graphic.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "fl_Layout.h"
#include "gr_Graphics.h"
#include "pd_Document.h"
#include "pp_AttrProp.h"
#include "px_CR_Object.h"
#include "ut_bytebuf.h"
#include "ut_png.h"
#include "ut_string.h"
#include "ut_svg.h"
#include "ut_units.h"

namespace
{
// A string allocated with malloc, released with free.
using MallocText = std::unique_ptr<char, decltype(&free)>;

// The width and height texts of the svg start tag.
struct SvgSizeTexts
{
    // Both start empty with free as deleter, so a struct whose sizes were never read releases
    // nothing.
    MallocText width{nullptr, free};
    MallocText height{nullptr, free};
};

// Fills texts from the svg start tag; UT_FALSE when it gives no width and
// height.
UT_Boolean readSvgSize(const UT_ByteBuf* pBB, SvgSizeTexts& texts)
{
    unsigned char* szWidth = nullptr;
    unsigned char* szHeight = nullptr;
    if (!pBB || !UT_SVG_getDimensions(pBB, &szWidth, &szHeight))
        return UT_FALSE;
    // The texts pass to the struct only when the tag gave both, and the struct frees them when it
    // goes out of scope.
    texts.width.reset(reinterpret_cast<char*>(szWidth));
    texts.height.reset(reinterpret_cast<char*>(szHeight));
    return UT_TRUE;
}

// Pixels are counted at 72 to the inch, so an m_iWidth of 144 gives getWidth 2.0 inches.
const double kPixelsPerInch = 72.0;
// The GR_Image kinds as plain ints: getType returns them and generateImage casts them back to
// GR_Image::GRType.
const int kRasterKind = GR_Image::GRT_Raster;
const int kVectorKind = GR_Image::GRT_Vector;

// A width or height of the svg start tag in pixels: px or no known unit
// counts pixels, every other unit is a length (a percentage too).
int svgPixels(const char* szValue)
{
    // With DIM_PIXEL as the fallback, "300" and "300px" both keep the number as is, while "2in"
    // becomes 2 * 72 = 144.
    if (UT_determineDimension(szValue, DIM_PIXEL) == DIM_PIXEL)
        return UT_clampToInt(UT_convertDimensionless(szValue));
    return UT_clampToInt(UT_convertToInches(szValue) * kPixelsPerInch);
}

// A picture dimension of so many pixels, on the surface and in twips.
void sizeFromPixels(const GR_Graphics* pG, double pixels, int& display, int& layout)
{
    // The display side scales by the surface resolution over 72, so 144 pixels at 96 dpi give 192
    // device units. The layout side scales by twips per inch over 72, so the same 144 pixels
    // become two inches in twips.
    display = UT_clampToInt(pixels * pG->getResolution() / kPixelsPerInch);
    layout = UT_clampToInt(pixels * (static_cast<double>(UT_kTwipsPerInch) / kPixelsPerInch));
}

// A picture dimension given as a length, on the surface and in twips.
void sizeFromDimension(const GR_Graphics* pG, const char* szValue, int& display, int& layout)
{
    // The surface decides between device units and layout units through its layout-resolution mode
    // (see GR_Graphics::convertDimension). The twips value is converted on its own.
    display = pG->convertDimension(szValue);
    layout = UT_convertToLayoutUnits(szValue);
}

}

// ---------------------------------------------------------------------------

FG_Graphic::~FG_Graphic() = default;

FG_Graphic* FG_Graphic::createFromChangeRecord(const fl_Layout* pFL,
                                               const PX_ChangeRecord_Object* pcro)
{
    // A missing layout, record, document, span attributes or dataid gives null before any kind is
    // chosen.
    if (!pFL || !pcro || !pFL->getDocument())
        return nullptr;
    const PP_AttrProp* pAP = nullptr;
    if (!pFL->getSpanAttrProp(pcro->getBlockOffset(), UT_FALSE, &pAP) || !pAP)
        return nullptr;
    const char* szDataID = nullptr;
    if (!pAP->getAttribute("dataid", szDataID) || !szDataID)
        return nullptr;

    void* pToken = nullptr;
    // Only the item's token is asked for. A token equal to "image/svg-xml", ignoring case, chooses
    // the vector kind. Anything else, including a failed lookup or no token, falls to the raster
    // kind, which then gives null by itself if the item holds no bytes.
    if (pFL->getDocument()->getDataItemDataByName(szDataID, nullptr, &pToken, nullptr) &&
        pToken && UT_stricmp(static_cast<const char*>(pToken), "image/svg-xml") == 0)
        return FG_GraphicVector::createFromChangeRecord(pFL, pcro);
    return FG_GraphicRaster::createFromChangeRecord(pFL, pcro);
}

// ---------------------------------------------------------------------------
// Shared by both kinds

FG_GraphicBytes::FG_GraphicBytes()
    : m_pbb(nullptr), m_bOwnBytes(UT_FALSE), m_iWidth(0), m_iHeight(0), m_pSpanAP(nullptr),
      m_pszDataID(nullptr)
{
}

FG_GraphicBytes::~FG_GraphicBytes()
{
    // Only a buffer taken through _takeBuffer is deleted; a document's buffer is left to the
    // document.
    if (m_bOwnBytes)
        delete m_pbb;
}

double FG_GraphicBytes::getWidth() const
{
    return m_iWidth / kPixelsPerInch;
}

double FG_GraphicBytes::getHeight() const
{
    return m_iHeight / kPixelsPerInch;
}

void FG_GraphicBytes::_takeBuffer(UT_ByteBuf* pBB)
{
    // The comparison keeps a buffer that is passed again from being deleted and then held.
    // Ownership is set even for a null pBB.
    if (m_bOwnBytes && m_pbb != pBB)
        delete m_pbb;
    m_pbb = pBB;
    m_bOwnBytes = UT_TRUE;
}

UT_Boolean FG_GraphicBytes::_fillFromChangeRecord(const fl_Layout* pFL,
                                                  const PX_ChangeRecord_Object* pcro)
{
    // Repeats the lookups of FG_Graphic::createFromChangeRecord, this time asking for the bytes.
    // Fields are set only after every lookup has succeeded, so a failure leaves the picture as
    // constructed. m_iWidth and m_iHeight stay 0, so such a picture reports a size of zero inches.
    if (!pFL || !pcro || !pFL->getDocument())
        return UT_FALSE;
    const PP_AttrProp* pAP = nullptr;
    if (!pFL->getSpanAttrProp(pcro->getBlockOffset(), UT_FALSE, &pAP) || !pAP)
        return UT_FALSE;
    const char* szDataID = nullptr;
    if (!pAP->getAttribute("dataid", szDataID) || !szDataID)
        return UT_FALSE;
    const UT_ByteBuf* pBB = nullptr;
    if (!pFL->getDocument()->getDataItemDataByName(szDataID, &pBB, nullptr, nullptr) || !pBB)
        return UT_FALSE;

    // The attribute set and the dataid text belong to the document; the picture only points at
    // them.
    m_pSpanAP = pAP;
    m_pszDataID = szDataID;
    m_pbb = pBB; // the document's: never deleted here
    m_bOwnBytes = UT_FALSE;
    return UT_TRUE;
}

GR_Image* FG_GraphicBytes::generateImage(GR_Graphics* pG)
{
    // m_pSpanAP is set only by _fillFromChangeRecord, so a picture made from a handed buffer
    // always gets null here.
    if (!pG || !m_pSpanAP || !m_pbb)
        return nullptr;
    ImageSize size;
    const char* szWidth = nullptr;
    const char* szHeight = nullptr;
    // Both properties must be present and non-empty. For example, width "1in" on a 96 dpi surface
    // outside layout mode gives 96 device units.
    if (m_pSpanAP->getProperty("width", szWidth) && m_pSpanAP->getProperty("height", szHeight) &&
        szWidth && szHeight && *szWidth && *szHeight)
    {
        sizeFromDimension(pG, szWidth, size.displayWidth, size.layoutWidth);
        sizeFromDimension(pG, szHeight, size.displayHeight, size.layoutHeight);
    }
    else if (!_pictureSize(pG, size))
    {
        return nullptr; // neither the span nor the bytes give a size to draw at
    }

    GR_Image* pImg = pG->createNewImage(m_pszDataID, m_pbb, size.displayWidth, size.displayHeight,
                                        static_cast<GR_Image::GRType>(getType()));
    // The layout size is set only when the surface actually made an image.
    if (pImg)
        pImg->setLayoutSize(size.layoutWidth, size.layoutHeight);
    return pImg;
}


int FG_GraphicBytes::insertIntoDocument(PD_Document* pDoc, double dpi, unsigned int pos,
                                        const char* szName)
{
    if (!pDoc || !szName)
        return 0;

    // The object is inserted whatever the store returns, and 0 is returned on every path.
    FG_storePictureItem(pDoc, szName, m_pbb, _getMimeType());

    // The attribute name is matched ignoring case, so "PROPS" carries the
    // size as properties.
    const std::string props = _sizeProps(dpi);
    const char* attributes[] = {"dataid", szName, "PROPS", props.c_str(), nullptr, nullptr};
    pDoc->insertObject(pos, OBJECT_IMAGE, attributes, nullptr);
    return 0;
}

std::string FG_GraphicBytes::_sizeProps(double dpi) const
{
    // The formatter's result lives in one static buffer: copy the width out
    // before formatting the height.
    std::string props("width:");
    // For example, 300 by 150 pixels at a dpi of 150 give a width of 2 inches and a height of 1
    // inch.
    props += UT_convertInchesToDimensionString(DIM_INCH, m_iWidth / dpi, "3.2");
    props += "; height:";
    props += UT_convertInchesToDimensionString(DIM_INCH, m_iHeight / dpi, "3.2");
    return props;
}

template <class Picture>
Picture* FG_GraphicBytes::_createFilled(const fl_Layout* pFL, const PX_ChangeRecord_Object* pcro)
{
    // The unique_ptr deletes a picture whose filling failed, so a null result leaves nothing
    // behind. On success the caller owns the returned picture.
    std::unique_ptr<Picture> pfg(new Picture());
    if (!pfg->_fillFromChangeRecord(pFL, pcro))
        return nullptr;
    return pfg.release();
}

// ---------------------------------------------------------------------------
// Raster

FG_GraphicRaster::FG_GraphicRaster() = default;

FG_GraphicRaster::~FG_GraphicRaster() = default;

FG_GraphicRaster* FG_GraphicRaster::createFromChangeRecord(const fl_Layout* pFL,
                                                           const PX_ChangeRecord_Object* pcro)
{
    return _createFilled<FG_GraphicRaster>(pFL, pcro);
}

int FG_GraphicRaster::getType() const
{
    return kRasterKind;
}

const char* FG_GraphicRaster::_getMimeType() const
{
    return "image/png";
}

UT_Boolean FG_GraphicRaster::_pictureSize(const GR_Graphics* pG, ImageSize& size) const
{
    int iWidth = 0;
    int iHeight = 0;
    // A buffer without a readable PNG header gives UT_FALSE and leaves size untouched.
    if (!UT_PNG_getDimensions(m_pbb, iWidth, iHeight))
        return UT_FALSE;
    sizeFromPixels(pG, iWidth, size.displayWidth, size.layoutWidth);
    sizeFromPixels(pG, iHeight, size.displayHeight, size.layoutHeight);
    return UT_TRUE;
}

UT_Boolean FG_GraphicRaster::setRaster_PNG(UT_ByteBuf* pBB)
{
    // The buffer is taken before it is probed, so it is owned even when UT_FALSE comes back, and
    // the old pixel size stays in that case.
    _takeBuffer(pBB);
    int iWidth = 0;
    int iHeight = 0;
    if (!m_pbb || !UT_PNG_getDimensions(m_pbb, iWidth, iHeight))
        return UT_FALSE;
    m_iWidth = iWidth;
    m_iHeight = iHeight;
    return UT_TRUE;
}

// ---------------------------------------------------------------------------
// Vector

FG_GraphicVector::FG_GraphicVector() = default;

FG_GraphicVector::~FG_GraphicVector() = default;

FG_GraphicVector* FG_GraphicVector::createFromChangeRecord(const fl_Layout* pFL,
                                                           const PX_ChangeRecord_Object* pcro)
{
    return _createFilled<FG_GraphicVector>(pFL, pcro);
}

int FG_GraphicVector::getType() const
{
    return kVectorKind;
}

const char* FG_GraphicVector::_getMimeType() const
{
    return "image/svg-xml";
}

namespace
{
// An svg width or height: a plain or pixel number scales with the surface's
// resolution, a length converts as a dimension.
void svgSize(const GR_Graphics* pG, const char* szValue, int& display, int& layout)
{
    // Unlike svgPixels, a length here goes straight to the surface and to twips instead of passing
    // through 72 per inch first.
    if (UT_determineDimension(szValue, DIM_PIXEL) == DIM_PIXEL)
        sizeFromPixels(pG, UT_convertDimensionless(szValue), display, layout);
    else
        sizeFromDimension(pG, szValue, display, layout);
}
}

UT_Boolean FG_GraphicVector::_pictureSize(const GR_Graphics* pG, ImageSize& size) const
{
    SvgSizeTexts texts;
    // The tag texts are freed when texts leaves scope, after both sides have been converted.
    if (!readSvgSize(m_pbb, texts))
        return UT_FALSE;
    svgSize(pG, texts.width.get(), size.displayWidth, size.layoutWidth);
    svgSize(pG, texts.height.get(), size.displayHeight, size.layoutHeight);
    return UT_TRUE;
}

UT_Boolean FG_GraphicVector::setVector_SVG(UT_ByteBuf* pBB)
{
    _takeBuffer(pBB);
    SvgSizeTexts texts;
    if (!readSvgSize(m_pbb, texts))
        return UT_FALSE;
    // Stored sizes are 72-per-inch pixels, so a width of "2in" stores 144.
    m_iWidth = svgPixels(texts.width.get());
    m_iHeight = svgPixels(texts.height.get());
    return UT_TRUE;
}

// ---------------------------------------------------------------------------
// Data items of pictures

UT_Boolean FG_storePictureItem(PD_Document* pDoc, const char* szName, const UT_ByteBuf* pBytes,
                               const char* szMime)
{
    // pDoc and szMime must not be null. The copy stays in the guard and is freed here unless
    // createDataItem accepted the item.
    MallocText token(strdup(szMime), free);
    if (!token || !pDoc->createDataItem(szName, UT_FALSE, pBytes, token.get(), nullptr))
        return UT_FALSE;
    token.release(); // the document's now
    return UT_TRUE;
}
