// Document pictures: sizes, ownership of the bytes, and pictures recreated
// from the image objects of a document.
#include <gtest/gtest.h>

#include <png.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fg_Graphic.h"
#include "fl_Layout.h"
#include "pd_Document.h"
#include "pp_AttrProp.h"
#include "pt_PieceTable.h"
#include "px_CR_Object.h"
#include "px_ChangeRecord.h"
#include "pl_Listener.h"
#include "ut_bytebuf.h"

#include "../common/doc_listing.h"
#include "../common/loading_doc.h"
#include "../common/picture_bytes.h"
#include "../common/recording_surface.h"
#include "../common/walk_listener.h"

namespace
{
// Builds a grey PNG of the given size and returns it in a new UT_ByteBuf.
UT_ByteBuf* makePng(unsigned width, unsigned height)
{
    return toBuffer(pngBytes(width, height, PNG_FORMAT_GRAY, 0x80));
}

// Exposes the properties text that insertIntoDocument gives the object.
class InspectableRaster : public FG_GraphicRaster
{
public:
    using FG_GraphicBytes::_sizeProps;
};

typedef LoadingDocument LoadingDoc;

// The layout object a front end would make for a block.
class BlockLayout : public fl_Layout
{
public:
    // fl_Layout's constructor takes only the type and the handle, so the document is set directly
    // afterwards. getSpanAttrProp fails without it (see the unbound layout below).
    BlockLayout(PD_Document* pDoc, StruxHandle sdh) : fl_Layout(STRUX_BLOCK, sdh) { m_pDoc = pDoc; }
};

// Remembers the block mark and a copy of the first image object's record.
class ObjectFinder : public WalkListener
{
public:
    // Copies the first object record into a record of its own, so the test can use it after the
    // walk has ended, and keeps the handle that came with it. It always answers true, so the walk
    // covers the whole document.
    UT_Boolean populate(FmtHandle sfh, const PX_ChangeRecord* pcr) override
    {
        if (pcr->getType() == PX_ChangeRecord::CR_INSERT_OBJECT && !m_pRecord)
        {
            const PX_ChangeRecord_Object* pcro = static_cast<const PX_ChangeRecord_Object*>(pcr);
            m_pRecord.reset(new PX_ChangeRecord_Object(pcro->getType(), pcro->getPosition(),
                                                       pcro->getIndexAP(), pcro->getObjectType(),
                                                       pcro->getBlockOffset()));
            m_block = sfh;
        }
        return UT_TRUE;
    }

    std::unique_ptr<PX_ChangeRecord_Object> m_pRecord;
    FmtHandle m_block = nullptr;
};

// A document with one image object naming the data item "pic" and, when a
// MIME type is given, that data item.
struct PictureDoc
{
    explicit PictureDoc(const char* szMime, const char* szItem = "pic",
                        const char* szProps = "width:1in; height:0.5in")
    {
        EXPECT_TRUE(doc.appendStrux(STRUX_SECTION, nullptr));
        EXPECT_TRUE(doc.appendStrux(STRUX_BLOCK, nullptr));
        const UT_UCS2Char text[] = {'a', 'b'};
        EXPECT_TRUE(doc.appendSpan(text, 2));
        // Without props the third entry is null, which ends the list right after "dataid".
        const char* attributes[] = {"dataid", "pic", szProps ? "props" : nullptr, szProps,
                                    nullptr, nullptr};
        EXPECT_TRUE(doc.appendObject(OBJECT_IMAGE, attributes));
        // The data item always holds the 4 x 2 PNG, even under an SVG type. The MIME type is
        // passed as a strdup copy in the token slot.
        if (szMime)
        {
            std::unique_ptr<UT_ByteBuf> bytes(makePng(4, 2));
            pBytes = nullptr;
            EXPECT_TRUE(doc.createDataItem(szItem, UT_FALSE, bytes.get(), strdup(szMime), nullptr));
            // pBytes is the document's own stored buffer, so later tests can compare it with the
            // buffer a picture holds. The document keeps its own copy, so the source buffer is
            // released when this block ends.
            doc.getDataItemDataByName(szItem, &pBytes, nullptr, nullptr);
        }
        doc.tellListener(&finder);
        EXPECT_NE(finder.m_pRecord, nullptr);
        // The layout is bound to the image's block, through the handle the finder kept.
        layout.reset(new BlockLayout(&doc, finder.m_block));
    }

    // The caller owns the returned picture. It is null when no picture can be made.
    FG_Graphic* recreate() { return FG_Graphic::createFromChangeRecord(layout.get(), finder.m_pRecord.get()); }

    LoadingDoc doc;
    ObjectFinder finder;
    std::unique_ptr<BlockLayout> layout;
    const UT_ByteBuf* pBytes = nullptr;
};
}

TEST(FgGraphic, RasterSizeComesFromThePngHeader)
{
    FG_GraphicRaster raster;
    // Raster pictures report type 1, and there is no buffer until one is set.
    EXPECT_EQ(raster.getType(), 1);
    EXPECT_EQ(raster.getRaster_PNG(), nullptr);
    UT_ByteBuf* pBB = makePng(100, 50);
    EXPECT_TRUE(raster.setRaster_PNG(pBB));
    EXPECT_EQ(raster.getRaster_PNG(), pBB);
    // The size in inches assumes 72 pixels per inch: 100 / 72 = 1.3889 and 50 / 72 = 0.6944.
    EXPECT_NEAR(raster.getWidth(), 1.3889, 1e-4);
    EXPECT_NEAR(raster.getHeight(), 0.6944, 1e-4);

    // Unreadable bytes are refused but still taken over (and released with
    // the picture); the previous buffer is released at once.
    EXPECT_FALSE(raster.setRaster_PNG(toBuffer("not a picture")));
    EXPECT_FALSE(raster.setRaster_PNG(new UT_ByteBuf()));
}

TEST(FgGraphic, VectorSizeFromTheSvgStartTag)
{
    struct Case
    {
        const char* width;
        const char* height;
        int expectedWidth;
        int expectedHeight;
    };
    // The pixel sizes assume 72 per inch. For example, "2in" is 144, "10cm" is 10 / 2.54 × 72 =
    // 283.46, cut to 283, and "12.9" is cut to 12. Negative sizes are kept.
    const Case cases[] = {
        {"2in", "72", 144, 72},
        {"10cm", "12.9", 283, 12},
        {"50%", "3px", 3600, 3},
        {"36pt", "-2in", 36, -144},
        // Sizes beyond int from a hostile file are clamped, never converted
        // with an overflow.
        {"1e300", "-1e300in", INT_MAX, INT_MIN},
    };
    for (const Case& c : cases)
    {
        FG_GraphicVector vector;
        const std::string svg = std::string("<svg width=\"") + c.width + "\" height=\"" +
                                c.height + "\" xmlns=\"http://www.w3.org/2000/svg\"></svg>";
        EXPECT_TRUE(vector.setVector_SVG(toBuffer(svg))) << c.width;
        EXPECT_EQ(vector.getPixelWidth(), c.expectedWidth) << c.width;
        EXPECT_EQ(vector.getPixelHeight(), c.expectedHeight) << c.height;
        EXPECT_EQ(vector.getType(), 2);
    }

    FG_GraphicVector vector;
    // An unclosed start tag is refused, and the sizes stay 0.
    EXPECT_FALSE(vector.setVector_SVG(toBuffer("<svg width=\"10\" >")));
    EXPECT_EQ(vector.getPixelWidth(), 0);
    EXPECT_EQ(vector.getPixelHeight(), 0);
    EXPECT_DOUBLE_EQ(vector.getWidth(), 0.0);
}

TEST(FgGraphic, InsertIntoDocumentStoresTheBytesAndSizesTheObject)
{
    InspectableRaster raster;
    ASSERT_TRUE(raster.setRaster_PNG(makePng(144, 72)));
    // _sizeProps divides the pixel size by the given dpi and writes inches with two decimals: 144
    // px at 144 dpi is 1.00in.
    EXPECT_EQ(raster._sizeProps(144.0), "width:1.00in; height:0.50in");
    EXPECT_EQ(raster._sizeProps(72.0), "width:2.00in; height:1.00in");

    LoadingDoc doc;
    // insertIntoDocument takes the document, the dpi, a position and the data item's name. The
    // loading document stores the bytes under "image/png".
    EXPECT_EQ(raster.insertIntoDocument(&doc, 144.0, 2, "image7"), 0);
    const UT_ByteBuf* pStored = nullptr;
    void* pToken = nullptr;
    ASSERT_TRUE(doc.getDataItemDataByName("image7", &pStored, &pToken, nullptr));
    EXPECT_STREQ(static_cast<const char*>(pToken), "image/png");
    // The stored buffer is a separate copy with the same bytes as the picture's.
    ASSERT_NE(pStored, raster.getRaster_PNG());
    ASSERT_EQ(pStored->getLength(), raster.getRaster_PNG()->getLength());
    EXPECT_EQ(memcmp(pStored->getPointer(0), raster.getRaster_PNG()->getPointer(0),
                     pStored->getLength()),
              0);

    // A second item of the same name is refused; nothing leaks.
    EXPECT_EQ(raster.insertIntoDocument(&doc, 144.0, 2, "image7"), 0);

    FG_GraphicVector vector;
    ASSERT_TRUE(vector.setVector_SVG(toBuffer("<svg width=\"1in\" height=\"2in\"/>")));
    // A vector picture's item is stored under "image/svg-xml".
    EXPECT_EQ(vector.insertIntoDocument(&doc, 72.0, 2, "drawing"), 0);
    ASSERT_TRUE(doc.getDataItemDataByName("drawing", nullptr, &pToken, nullptr));
    EXPECT_STREQ(static_cast<const char*>(pToken), "image/svg-xml");
}

TEST(FgGraphic, InsertIntoAnEditableDocumentPlacesTheImageObject)
{
    InspectableRaster raster;
    ASSERT_TRUE(raster.setRaster_PNG(makePng(144, 72)));
    PD_Document doc;
    // A new document holds two units before the insertion.
    ASSERT_EQ(doc.newDocument(), STATUS_OK);
    EXPECT_EQ(raster.insertIntoDocument(&doc, 144.0, 2, "image7"), 0);

    const std::vector<std::string> units = listUnits(doc);
    ASSERT_EQ(units.size(), 3u);
    // The image object lands at position 2 with its dataid and size, and the change can be undone.
    EXPECT_EQ(units[2], "O@ dataid=image7|height=0.50in,width=1.00in");
    EXPECT_TRUE(doc.isDirty());
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(listUnits(doc).size(), 2u);

    // Outside the document: the data item is stored, no object.
    EXPECT_EQ(raster.insertIntoDocument(&doc, 144.0, 9, "image8"), 0);
    EXPECT_TRUE(doc.getDataItemDataByName("image8", nullptr, nullptr, nullptr));
    EXPECT_EQ(listUnits(doc).size(), 2u);
}

TEST(FgGraphic, CreateFromChangeRecordFollowsTheMimeType)
{
    struct Case
    {
        const char* mime;
        int expectedType;
    };
    // The type follows the item's MIME type in any case. Any other type falls back to a raster.
    const Case cases[] = {{"image/png", 1}, {"IMAGE/SVG-XML", 2}, {"image/svg-xml", 2},
                          {"application/x-unknown", 1}};
    for (const Case& c : cases)
    {
        PictureDoc pd(c.mime);
        std::unique_ptr<FG_Graphic> graphic(pd.recreate());
        ASSERT_NE(graphic, nullptr) << c.mime;
        EXPECT_EQ(graphic->getType(), c.expectedType) << c.mime;
        // The picture holds the document's own buffer and never releases it
        // (the sanitizer run sees a double release otherwise).
        const FG_GraphicBytes* pBytes = static_cast<const FG_GraphicBytes*>(graphic.get());
        const UT_ByteBuf* pHeld = c.expectedType == 1
                                      ? static_cast<const FG_GraphicRaster*>(pBytes)->getRaster_PNG()
                                      : static_cast<const FG_GraphicVector*>(pBytes)->getVector_SVG();
        EXPECT_EQ(pHeld, pd.pBytes);
        // A recreated picture does not read its size from the bytes.
        EXPECT_EQ(pBytes->getPixelWidth(), 0);
        // No drawing surface exists here: no image.
        EXPECT_EQ(graphic->generateImage(nullptr), nullptr);
    }
}

namespace
{
// Keeps what it was asked to make an image of, and makes raster images too.
class ImageSurface : public RecordingSurface
{
public:
    explicit ImageSurface(UT_uint32 dpi) : RecordingSurface(dpi) {}
    // Records the name, the buffer and the type it was asked for, and returns a new image of
    // display size w × h that the caller owns.
    GR_Image* createNewImage(const char* szName, const UT_ByteBuf* pBB, int w, int h,
                             GR_Image::GRType type) override
    {
        m_name = szName;
        m_pBB = pBB;
        m_type = type;
        GR_Image* pImg = new GR_Image();
        pImg->setDisplaySize(w, h);
        return pImg;
    }
    std::string m_name;
    const UT_ByteBuf* m_pBB = nullptr;
    GR_Image::GRType m_type = GR_Image::GRT_None;
};
}

TEST(FgGraphic, GenerateImageSizesFromTheSpanOrThePicture)
{
    struct Case
    {
        const char* mime;
        const char* props; // null: the size comes from the 4 x 2 pixel PNG
        GR_Image::GRType type;
        int displayWidth, displayHeight, layoutWidth, layoutHeight;
    };
    // At 144 dpi, 1in × 0.5in shows as 144 × 72. Without both a width and a height, the size comes
    // from the picture instead: 4 × 2 pixels at 72 per inch gives 8 × 4. In every case here the
    // layout size is ten times the display size.
    const Case cases[] = {
        {"image/png", "width:1in; height:0.5in", GR_Image::GRT_Raster, 144, 72, 1440, 720},
        {"image/svg-xml", "width:1in; height:0.5in", GR_Image::GRT_Vector, 144, 72, 1440, 720},
        {"image/png", nullptr, GR_Image::GRT_Raster, 8, 4, 80, 40},
        {"image/png", "width:1in", GR_Image::GRT_Raster, 8, 4, 80, 40},
    };
    for (const Case& c : cases)
    {
        PictureDoc pd(c.mime, "pic", c.props);
        std::unique_ptr<FG_Graphic> graphic(pd.recreate());
        ASSERT_NE(graphic, nullptr);
        ImageSurface g(144);
        std::unique_ptr<GR_Image> img(graphic->generateImage(&g));
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(g.m_name, "pic");
        EXPECT_EQ(g.m_pBB, pd.pBytes);
        EXPECT_EQ(g.m_type, c.type);
        EXPECT_EQ(img->getDisplayWidth(), c.displayWidth);
        EXPECT_EQ(img->getDisplayHeight(), c.displayHeight);
        EXPECT_EQ(img->getLayoutWidth(), c.layoutWidth);
        EXPECT_EQ(img->getLayoutHeight(), c.layoutHeight);
    }

    // The base surface makes the vector placeholder and no raster image;
    // the PNG bytes under an SVG type give no svg start tag, so no size.
    PictureDoc vector("image/svg-xml");
    std::unique_ptr<FG_Graphic> graphic(vector.recreate());
    RecordingSurface base(100);
    std::unique_ptr<GR_Image> img(graphic->generateImage(&base));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->getType(), GR_Image::GRT_Vector);
    // The base surface uses its own 100 dpi, so 1in is shown as 100.
    EXPECT_EQ(img->getDisplayWidth(), 100);
    PictureDoc unsized("image/svg-xml", "pic", nullptr);
    graphic.reset(unsized.recreate());
    // With no props and no readable SVG size, no image is made.
    EXPECT_EQ(graphic->generateImage(&base), nullptr);
}

TEST(FgGraphic, CreateFromChangeRecordWithoutPicture)
{
    {
        // With no data item there is no picture, whether asked through FG_Graphic or through
        // FG_GraphicRaster.
        PictureDoc missing(nullptr);
        EXPECT_EQ(missing.recreate(), nullptr);
        EXPECT_EQ(FG_GraphicRaster::createFromChangeRecord(missing.layout.get(),
                                                           missing.finder.m_pRecord.get()),
                  nullptr);
    }
    {
        // The item exists under another name only.
        PictureDoc other("image/png", "other");
        EXPECT_EQ(other.recreate(), nullptr);
    }
    {
        // An offset where no object is: no attributes.
        PictureDoc pd("image/png");
        // Block offset 40 is past the block's units, so no attributes are found.
        PX_ChangeRecord_Object elsewhere(PX_ChangeRecord::CR_INSERT_OBJECT, 0, 0, OBJECT_IMAGE, 40);
        EXPECT_EQ(FG_Graphic::createFromChangeRecord(pd.layout.get(), &elsewhere), nullptr);

        // A layout object not bound to a document.
        BlockLayout unbound(nullptr, pd.finder.m_block);
        EXPECT_EQ(FG_Graphic::createFromChangeRecord(&unbound, pd.finder.m_pRecord.get()), nullptr);
        EXPECT_FALSE(unbound.getSpanAttrProp(0, UT_FALSE, nullptr));
    }
}

TEST(FgGraphic, LayoutLooksUpTheDocument)
{
    PictureDoc pd("image/png");
    const PP_AttrProp* pAP = nullptr;
    // The object's block offset finds its attributes through the layout's document.
    ASSERT_TRUE(pd.layout->getSpanAttrProp(pd.finder.m_pRecord->getBlockOffset(), UT_FALSE, &pAP));
    const char* szValue = nullptr;
    ASSERT_TRUE(pAP->getAttribute("dataid", szValue));
    EXPECT_STREQ(szValue, "pic");

    EXPECT_EQ(pd.layout->getType(), STRUX_BLOCK);
    // A layout starts at set index 0 until setAttrPropIndex is called. getAttrProp then reads the
    // set at the new index.
    EXPECT_EQ(pd.layout->getAttrPropIndex(), 0u);
    pd.layout->setAttrPropIndex(pd.finder.m_pRecord->getIndexAP());
    pAP = nullptr;
    ASSERT_TRUE(pd.layout->getAttrProp(&pAP));
    ASSERT_TRUE(pAP->getAttribute("dataid", szValue));
    EXPECT_STREQ(szValue, "pic");
}
