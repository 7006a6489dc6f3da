// The picture registry, the PNG and SVG picture importers, and picture files
// read as one-picture documents.
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fg_Graphic.h"
#include "ie_impGraphic.h"
#include "ie_impGraphic_BMP.h"
#include "pd_Document.h"
#include "pl_Listener.h"
#include "pp_AttrProp.h"
#include "px_ChangeRecord.h"
#include "px_CR_Strux.h"
#include "ut_bytebuf.h"

#include "../common/dlg_labels.h"
#include "../common/picture_bytes.h"
#include "../common/temp_dir.h"
#include "../common/walk_listener.h"

namespace
{
// An SVG with an XML declaration, sized 2in by 1in; the content sniffing, the SVG importer's size
// (2.0 x 1.0) and the stored data item are all checked against it.
const char kSvg[] = "<?xml version=\"1.0\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2in\" height=\"1in\">"
                    "<rect width=\"10\" height=\"10\"/></svg>\n";

// Files in the test's own temporary folder.
class PictureFiles : public testing::Test
{
protected:
    // Every write below goes into m_temp, so a folder that could not be made stops the test here,
    // before any case reads a missing path.
    void SetUp() override { ASSERT_TRUE(m_temp.ok()); }
    // Returns the full path of the file written, which the tests pass straight to readFromFile or
    // constructImporter.
    std::string write(const std::string& name, const std::string& bytes)
    {
        return m_temp.write(name, bytes);
    }
    TempDir m_temp{"lekvano-pictures"};
};

// What a walk of a document shows: one line per mark or object.
class Recorder : public WalkListener
{
public:
    explicit Recorder(PD_Document* pDoc) : m_pDoc(pDoc) {}
    // Any record that is not an object insert is recorded as "other", so a stray text span or a
    // second object would break the expected line lists.
    UT_Boolean populate(FmtHandle, const PX_ChangeRecord* pcr) override
    {
        if (pcr->getType() != PX_ChangeRecord::CR_INSERT_OBJECT)
        {
            m_lines.push_back("other");
            return UT_TRUE;
        }
        std::string line = "object";
        const PP_AttrProp* pAP = nullptr;
        const char* szValue = nullptr;
        // When the attribute lookup fails, the line stays a bare "object"; dataid and props are
        // appended only when present.
        if (m_pDoc->getAttrProp(pcr->getIndexAP(), &pAP) && pAP)
        {
            if (pAP->getAttribute("dataid", szValue))
                line += std::string(" dataid=") + szValue;
            if (pAP->getAttribute("props", szValue))
                line += std::string(" props=") + szValue;
        }
        m_lines.push_back(line);
        return UT_TRUE;
    }
    UT_Boolean populateStrux(StruxHandle sdh, const PX_ChangeRecord* pcr, FmtHandle* psfh) override
    {
        const PX_ChangeRecord_Strux* pcrs = static_cast<const PX_ChangeRecord_Strux*>(pcr);
        // Any strux that is not a section counts as a block; the strux handle is handed back as
        // its format handle.
        m_lines.push_back(pcrs->getStruxType() == STRUX_SECTION ? "section" : "block");
        *psfh = sdh;
        return UT_TRUE;
    }

    PD_Document* m_pDoc;
    std::vector<std::string> m_lines;
};

std::vector<std::string> walk(PD_Document* pDoc)
{
    Recorder recorder(pDoc);
    pDoc->tellListener(&recorder);
    return recorder.m_lines;
}

// Gives "<missing>" when no item has that name, so the equality with the expected bytes fails with
// a readable value; the mime is left empty when the item has no token.
std::string dataItem(PD_Document* pDoc, const char* szName, std::string* pMime)
{
    const UT_ByteBuf* pBB = nullptr;
    void* pToken = nullptr;
    if (!pDoc->getDataItemDataByName(szName, &pBB, &pToken, nullptr))
        return "<missing>";
    *pMime = pToken ? static_cast<const char*>(pToken) : "";
    // Copies by length, so bytes with NULs in them, such as a PNG's, come back whole.
    return std::string(reinterpret_cast<const char*>(pBB->getPointer(0)), pBB->getLength());
}
}

TEST(ImpGraphicRegistry, ContentsDecideTheType)
{
    struct Case
    {
        std::string bytes;
        _IEGraphicFileType expected;
    };
    // PNG needs four raw bytes, but its written-out form "<89>PN" is enough in six characters. SVG
    // needs an svg element with an attribute, found after whitespace, comments or a doctype, in
    // either case. A bare "<svg>" or an XML declaration alone is not enough.
    const Case cases[] = {
        {std::string("\x89PNG\r\n\x1a\n", 8), GRAPHICTYPE_PNG},
        {"\x89PNG", GRAPHICTYPE_PNG},
        {"\x89PN", GRAPHICTYPE_NONE},
        {"<89>PNG\r\n", GRAPHICTYPE_PNG},
        {"<89>PN", GRAPHICTYPE_PNG},
        {"<89>P", GRAPHICTYPE_NONE},
        {"BM\x36\x00", GRAPHICTYPE_BMP},
        {"B", GRAPHICTYPE_NONE},
        {kSvg, GRAPHICTYPE_SVG},
        {" \r\n\t<svg\twidth=\"1\"", GRAPHICTYPE_SVG},
        {"<!-- drawn by hand -->\n<!DOCTYPE svg>\n<SVG width=\"1\"", GRAPHICTYPE_SVG},
        {"<svg>", GRAPHICTYPE_NONE},
        {"<svg", GRAPHICTYPE_NONE},
        {"<?xml version=\"1.0\"?>", GRAPHICTYPE_NONE},
        {"<?xml version=\"1.0\"?> text <svg width=\"1\"", GRAPHICTYPE_NONE},
        {"<svgx width=\"1\"", GRAPHICTYPE_NONE},
        {"", GRAPHICTYPE_NONE},
    };
    // The size is passed explicitly, so the NUL-free prefix rule is tested on exactly the bytes
    // listed.
    for (const Case& c : cases)
        EXPECT_EQ(IE_ImpGraphic::fileTypeForContents(c.bytes.data(), unsigned(c.bytes.size())),
                  c.expected)
            << c.bytes;
}

TEST(ImpGraphicRegistry, SuffixDecidesTheType)
{
    // Suffixes match in any case and need their leading dot; null and unknown suffixes give no
    // type.
    EXPECT_EQ(IE_ImpGraphic::fileTypeForSuffix(".png"), GRAPHICTYPE_PNG);
    EXPECT_EQ(IE_ImpGraphic::fileTypeForSuffix(".PNG"), GRAPHICTYPE_PNG);
    EXPECT_EQ(IE_ImpGraphic::fileTypeForSuffix(".Bmp"), GRAPHICTYPE_BMP);
    EXPECT_EQ(IE_ImpGraphic::fileTypeForSuffix(".svg"), GRAPHICTYPE_SVG);
    EXPECT_EQ(IE_ImpGraphic::fileTypeForSuffix(".jpg"), GRAPHICTYPE_NONE);
    EXPECT_EQ(IE_ImpGraphic::fileTypeForSuffix("png"), GRAPHICTYPE_NONE);
    EXPECT_EQ(IE_ImpGraphic::fileTypeForSuffix(nullptr), GRAPHICTYPE_NONE);
}

TEST(ImpGraphicRegistry, Labels)
{
    const DlgLabelRow<_IEGraphicFileType> rows[] = {
        {"Portable Network Graphics (.png)", "*.png", GRAPHICTYPE_PNG},
        {"Windows Bitmap (.bmp)", "*.bmp", GRAPHICTYPE_BMP},
        {"Scalable Vector Graphics (.svg)", "*.svg", GRAPHICTYPE_SVG}};
    // The three rows are expected in registry order, with GRAPHICTYPE_SVG passed as the last type.
    expectDlgLabels(IE_ImpGraphic::enumerateDlgLabels, IE_ImpGraphic::getImporterCount(), rows,
                    GRAPHICTYPE_SVG);
}

TEST_F(PictureFiles, ConstructImporterByTypeContentsThenSuffix)
{
    // The unique_ptr releases the importer on every return path. A failure comes back as its
    // status number, so a type nothing handles shows up as "-303".
    auto kind = [](const char* path, _IEGraphicFileType ft) -> std::string {
        IE_ImpGraphic* pieg = nullptr;
        const StatusCode status = IE_ImpGraphic::constructImporter(path, ft, &pieg);
        std::unique_ptr<IE_ImpGraphic> importer(pieg);
        if (status != STATUS_OK)
            return std::to_string(status);
        if (dynamic_cast<IE_ImpGraphic_PNG*>(pieg))
            return "png";
        if (dynamic_cast<IE_ImpGraphic_SVG*>(pieg))
            return "svg";
        if (dynamic_cast<IE_ImpGraphic_BMP*>(pieg))
            return "bmp";
        return "?";
    };
    // A given type never opens the file.
    EXPECT_EQ(kind("", GRAPHICTYPE_DIB), "bmp");
    // The path is missing and its suffix names another type, yet the given type decides.
    EXPECT_EQ(kind("/no/such/file.png", GRAPHICTYPE_BMP), "bmp");
    EXPECT_EQ(kind("/no/such/file.bmp", GRAPHICTYPE_PNG), "png");
    EXPECT_EQ(kind("", GRAPHICTYPE_SVG), "svg");
    // No picture importer is registered for type 5, so construction fails with -303.
    EXPECT_EQ(kind("", static_cast<_IEGraphicFileType>(5)), "-303");

    // Contents before suffix.
    EXPECT_EQ(kind(write("pic.dat", pngBytes(2, 2)).c_str(), GRAPHICTYPE_NONE), "png");
    // SVG bytes under a .png name build the SVG importer: the contents are checked first.
    EXPECT_EQ(kind(write("drawing.png", kSvg).c_str(), GRAPHICTYPE_NONE), "svg");
    // "garbage" matches no contents, so the .PNG suffix decides, in any case.
    EXPECT_EQ(kind(write("photo.PNG", "garbage").c_str(), GRAPHICTYPE_NONE), "png");
    // "<svg>" fails the content test, and the suffix still picks SVG.
    EXPECT_EQ(kind(write("bare.svg", "<svg>").c_str(), GRAPHICTYPE_NONE), "svg");
    // A file that cannot be opened still gets an importer by its suffix.
    EXPECT_EQ(kind("/no/such/photo.Png", GRAPHICTYPE_NONE), "png");
    // Neither the contents nor the .txt suffix name a picture type.
    EXPECT_EQ(kind(write("notes.txt", "just text").c_str(), GRAPHICTYPE_NONE), "-303");
    EXPECT_EQ(kind("/no/such/nothing.xyz", GRAPHICTYPE_NONE), "-303");
}

TEST(ImpGraphicImporters, ConvertPassesTheSameBufferThrough)
{
    IE_ImpGraphic_PNG png;
    IE_ImpGraphic_SVG svg;
    for (IE_ImpGraphic* pieg : {static_cast<IE_ImpGraphic*>(&png), static_cast<IE_ImpGraphic*>(&svg)})
    {
        std::unique_ptr<UT_ByteBuf> bytes(toBuffer("anything"));
        UT_ByteBuf* pResult = nullptr;
        // Both importers hand back the very buffer they were given, with no copy.
        EXPECT_EQ(pieg->convertGraphic(bytes.get(), &pResult), STATUS_OK);
        EXPECT_EQ(pResult, bytes.get());
        // A null result pointer is refused with STATUS_FAILED instead of being written through.
        EXPECT_EQ(pieg->convertGraphic(bytes.get(), nullptr), STATUS_FAILED);
    }
}

// The importer takes the bytes whatever the result; the sanitizer run
// catches a leak or a double release.
TEST(ImpGraphicImporters, ImportGraphicWrapsOrRefusesTheBytes)
{
    IE_ImpGraphic_PNG png;
    FG_Graphic* pfg = nullptr;
    UT_ByteBuf* pBB = toBuffer(pngBytes(144, 36));
    ASSERT_EQ(png.importGraphic(pBB, &pfg), STATUS_OK);
    std::unique_ptr<FG_Graphic> raster(pfg);
    EXPECT_EQ(raster->getType(), 1);
    // The expected size is the pixel count over 72: 144 / 72 = 2.0 and 36 / 72 = 0.5.
    EXPECT_DOUBLE_EQ(raster->getWidth(), 2.0);
    EXPECT_DOUBLE_EQ(raster->getHeight(), 0.5);
    // The raster keeps pBB itself, so the buffer is released together with the graphic, through
    // raster.
    EXPECT_EQ(static_cast<FG_GraphicRaster*>(pfg)->getRaster_PNG(), pBB);

    pfg = nullptr;
    // A PNG signature with nothing valid after it is rejected, and no graphic is produced.
    EXPECT_EQ(png.importGraphic(toBuffer("\x89PNG but no more"), &pfg), STATUS_PICTURE_REJECTED);
    EXPECT_EQ(pfg, nullptr);

    IE_ImpGraphic_SVG svg;
    ASSERT_EQ(svg.importGraphic(toBuffer(kSvg), &pfg), STATUS_OK);
    std::unique_ptr<FG_Graphic> vector(pfg);
    EXPECT_EQ(vector->getType(), 2);
    EXPECT_DOUBLE_EQ(vector->getWidth(), 2.0);
    EXPECT_DOUBLE_EQ(vector->getHeight(), 1.0);

    pfg = nullptr;
    // An SVG start tag that is never closed does not parse, so it is rejected.
    EXPECT_EQ(svg.importGraphic(toBuffer("<svg width=\"1\">"), &pfg), STATUS_PICTURE_REJECTED);
    EXPECT_EQ(pfg, nullptr);
    // The path overload reports a missing file as unreadable, not as rejected.
    EXPECT_EQ(svg.importGraphic("/no/such/file.svg", &pfg), STATUS_INPUT_UNREADABLE);
    EXPECT_EQ(pfg, nullptr);
}

TEST_F(PictureFiles, PngFileReadAsDocument)
{
    const std::string bytes = pngBytes(3, 2);
    PD_Document doc;
    // The .dat suffix names no type: the PNG contents send the file through the picture path.
    ASSERT_EQ(doc.readFromFile(write("picture.dat", bytes).c_str(), FILETYPE_NONE), STATUS_OK);
    // The picture becomes a one-paragraph document whose only content is the object.
    const std::vector<std::string> expected = {"section", "block", "object dataid=image_0"};
    EXPECT_EQ(walk(&doc), expected);
    std::string mime;
    // The item holds the file's bytes unchanged.
    EXPECT_EQ(dataItem(&doc, "image_0", &mime), bytes);
    EXPECT_EQ(mime, "image/png");
}

TEST_F(PictureFiles, SvgFileReadAsDocument)
{
    PD_Document doc;
    ASSERT_EQ(doc.readFromFile(write("drawing.svg", kSvg).c_str(), FILETYPE_NONE), STATUS_OK);
    const std::vector<std::string> expected = {"section", "block", "object dataid=image_0"};
    EXPECT_EQ(walk(&doc), expected);
    std::string mime;
    EXPECT_EQ(dataItem(&doc, "image_0", &mime), kSvg);
    // SVG items are stored under the mime type image/svg-xml.
    EXPECT_EQ(mime, "image/svg-xml");
}

TEST_F(PictureFiles, BitmapFileReadAsDocumentBecomesPng)
{
    // A 1 x 1 24-bit bitmap.
    std::string bmp("BM", 2);
    const unsigned char rest[] = {58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0,
                                  1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0};
    bmp.append(reinterpret_cast<const char*>(rest), sizeof(rest));
    PD_Document doc;
    ASSERT_EQ(doc.readFromFile(write("dot.bmp", bmp).c_str(), FILETYPE_NONE), STATUS_OK);
    std::string mime;
    // The bitmap is not stored as read: it is converted before it becomes the data item.
    const std::string stored = dataItem(&doc, "image_0", &mime);
    EXPECT_EQ(mime, "image/png");
    // Offset 1 skips the PNG signature's first, non-ASCII byte.
    EXPECT_EQ(stored.substr(1, 3), "PNG");
}

TEST_F(PictureFiles, RefusedPictureFailsTheDocumentImport)
{
    PD_Document doc;
    // The .png suffix picks the PNG importer. Its refusal of the contents comes back as the
    // document's read status.
    EXPECT_EQ(doc.readFromFile(write("broken.png", "not a png at all").c_str(), FILETYPE_NONE),
              STATUS_PICTURE_REJECTED);

    // Without a picture importer there is nothing to read the file with.
    PD_Document other;
    IE_Imp_GraphicAsDocument importer(&other);
    // The file does not exist, yet the status is the missing importer, so that check comes before
    // any attempt to open the file.
    EXPECT_EQ(importer.importFile("anything.png"), STATUS_NO_PICTURE_IMPORTER);

    // The importer held is replaced, and released, by the next one.
    importer.setGraphicImporter(new IE_ImpGraphic_PNG());
    importer.setGraphicImporter(new IE_ImpGraphic_SVG());
}
