/*
 * Registers the picture importers and implements the PNG, SVG and picture-as-document ones. A
 * lookup by suffix or by first bytes picks the first matching row of s_impGraphicTable, then the
 * smallest type that row supports. constructImporter builds the importer for a type; when a DIB
 * was asked for, it lets a BMP importer accept headerless input. The PNG and SVG importers keep
 * their bytes unchanged: importGraphic wraps them in a raster or vector picture through wrapBytes,
 * and convertGraphic hands them back through passThrough. IE_Imp_GraphicAsDocument uses its
 * picture importer once, to add a section, a paragraph and one image object to the document.
 */
#include "ie_impGraphic.h"

#include <cstring>
#include <memory>
#include <string>

#include "fg_Graphic.h"
#include "ie_impGraphic_BMP.h"
#include "pd_Document.h"
#include "ut_bytebuf.h"
#include "ut_ctype.h"
#include "ut_misc.h"

namespace
{
// The static functions of one picture importer class. importerRow fills them by position, so its
// initializer order must match these fields, which are not in the document table's order.
struct _impGraphicTableEntry
{
    UT_Boolean (*fpRecognizeSuffix)(const char* szSuffix);
    UT_Boolean (*fpRecognizeContents)(const char* szBuf, unsigned int iNumbytes);
    UT_Boolean (*fpGetDlgLabels)(const char** pszDesc, const char** pszSuffixList,
                                 _IEGraphicFileType* ft);
    UT_Boolean (*fpSupportsFileType)(_IEGraphicFileType ft);
    StatusCode (*fpStaticConstructor)(IE_ImpGraphic** ppieg);
};

// The row of a picture importer class, from its static functions.
template <class Importer>
constexpr _impGraphicTableEntry importerRow()
{
    return {Importer::RecognizeSuffix, Importer::RecognizeContents, Importer::GetDlgLabels,
            Importer::SupportsFileType, Importer::StaticConstructor};
}

// Searched in this order.  To add a picture importer, derive its class from
// IE_ImpGraphicRow (ie_impGraphic.h) and add importerRow<TheClass>() here.
constexpr _impGraphicTableEntry s_impGraphicTable[] = {
    importerRow<IE_ImpGraphic_PNG>(),
    importerRow<IE_ImpGraphic_BMP>(),
    importerRow<IE_ImpGraphic_SVG>(),
};

// Makes a picture of kept bytes.  The bytes are taken whatever the result: a
// picture that refuses them still owns them and releases them with itself.
template <class Picture>
StatusCode wrapBytes(UT_ByteBuf* pBB, FG_Graphic** ppfg,
                     UT_Boolean (Picture::*setBytes)(UT_ByteBuf*))
{
    // The bytes are owned from the first line, so they are freed on the early failure return too.
    std::unique_ptr<UT_ByteBuf> bytes(pBB);
    if (!bytes || !ppfg)
        return STATUS_FAILED;
    std::unique_ptr<Picture> picture(new Picture());
    // The member pointer lets one function serve both raster and vector pictures. The bytes pass
    // to the picture before the call.
    if (!(picture.get()->*setBytes)(bytes.release()))
        return STATUS_PICTURE_REJECTED;
    *ppfg = picture.release();
    return STATUS_OK;
}

// Hands the same buffer back: the format is already the one documents keep.
StatusCode passThrough(UT_ByteBuf* pBB, UT_ByteBuf** ppBB)
{
    // On success the caller holds pBB again through *ppBB. This keeps the convertGraphic rule that
    // pBB is taken only when the call succeeds.
    if (!ppBB)
        return STATUS_FAILED;
    *ppBB = pBB;
    return STATUS_OK;
}
}

// ---------------------------------------------------------------------------
// Base and registry

IE_ImpGraphic::~IE_ImpGraphic() = default;

StatusCode IE_ImpGraphic::importGraphic(const char* szFilename, FG_Graphic** ppfg)
{
    // A null name or a failed read frees the empty buffer and reports STATUS_INPUT_UNREADABLE.
    // Otherwise the buffer form takes the bytes, whatever it returns.
    std::unique_ptr<UT_ByteBuf> bytes(new UT_ByteBuf());
    if (!szFilename || !bytes->insertFromFile(0, szFilename))
        return STATUS_INPUT_UNREADABLE;
    return importGraphic(bytes.release(), ppfg);
}

_IEGraphicFileType IE_ImpGraphic::fileTypeForSuffix(const char* szSuffix)
{
    return IE_firstTypeOf(IE_rowForSuffix(s_impGraphicTable, szSuffix), GRAPHICTYPE_NONE);
}

_IEGraphicFileType IE_ImpGraphic::fileTypeForContents(const char* szBuf, unsigned int iNumbytes)
{
    return IE_firstTypeOf(IE_rowForContents(s_impGraphicTable, szBuf, iNumbytes),
                          GRAPHICTYPE_NONE);
}

StatusCode IE_ImpGraphic::constructImporter(const char* szFilename, _IEGraphicFileType ft,
                                            IE_ImpGraphic** ppieg)
{
    const _IEGraphicFileType requested = ft;
    if (ft == GRAPHICTYPE_NONE && szFilename)
    {
        std::string bytes;
        if (IE_readFirstBytes(szFilename, bytes))
            ft = fileTypeForContents(bytes.data(), static_cast<unsigned int>(bytes.size()));
        if (ft == GRAPHICTYPE_NONE)
            ft = fileTypeForSuffix(UT_pathSuffix(szFilename));
    }

    // When no row is found for the type, no importer is built.
    const _impGraphicTableEntry* row = IE_rowForType(s_impGraphicTable, ft);
    if (!row)
        return STATUS_NO_PICTURE_IMPORTER;
    // Only a GRAPHICTYPE_DIB given by the caller makes the BMP importer accept headerless input; a
    // type found by detection never does.
    const StatusCode status = row->fpStaticConstructor(ppieg);
    // Word keeps its bitmap pictures without the bitmap file header.
    if (status == STATUS_OK && requested == GRAPHICTYPE_DIB)
        if (IE_ImpGraphic_BMP* pBMP = dynamic_cast<IE_ImpGraphic_BMP*>(*ppieg))
            pBMP->setAcceptHeaderless(UT_TRUE);
    return status;
}

UT_Boolean IE_ImpGraphic::enumerateDlgLabels(unsigned int ndx, const char** pszDesc,
                                             const char** pszSuffixList, _IEGraphicFileType* ft)
{
    return IE_dlgLabelsOf(s_impGraphicTable, ndx, pszDesc, pszSuffixList, ft);
}

unsigned int IE_ImpGraphic::getImporterCount()
{
    return sizeof(s_impGraphicTable) / sizeof(s_impGraphicTable[0]);
}

// ---------------------------------------------------------------------------
// PNG

UT_Boolean IE_ImpGraphic_PNG::RecognizeContents(const char* szBuf, unsigned int iNumbytes)
{
    // A buffer shorter than four bytes matches neither test.
    static const unsigned char signature[4] = {0x89, 'P', 'N', 'G'};
    static const char textForm[] = "<89>PNG"; // the signature as some tools print it
    if (iNumbytes >= 4 && memcmp(szBuf, signature, 4) == 0)
        return UT_TRUE;
    return iNumbytes >= 6 && memcmp(szBuf, textForm, 6) == 0;
}

StatusCode IE_ImpGraphic_PNG::importGraphic(UT_ByteBuf* pBB, FG_Graphic** ppfg)
{
    return wrapBytes(pBB, ppfg, &FG_GraphicRaster::setRaster_PNG);
}

StatusCode IE_ImpGraphic_PNG::convertGraphic(UT_ByteBuf* pBB, UT_ByteBuf** ppBB)
{
    return passThrough(pBB, ppBB);
}

// ---------------------------------------------------------------------------
// SVG

// Skips the constructs before the svg element (an XML declaration, comments,
// a document type declaration); the element name must be followed by a blank.
UT_Boolean IE_ImpGraphic_SVG::RecognizeContents(const char* szBuf, unsigned int iNumbytes)
{
    // For example, "<?xml version="1.0"?>" followed by a line break and "<svg width=..." works
    // like this: the declaration is skipped up to its '>', then the line break, then "svg"
    // followed by a blank gives UT_TRUE. Any text before a '<' ends the search with UT_FALSE.
    unsigned int i = 0;
    while (i < iNumbytes && UT_isXmlBlank(szBuf[i]))
        ++i;
    while (i < iNumbytes)
    {
        if (szBuf[i] != '<')
            return UT_FALSE;
        // The blank after the name must lie inside the buffer, so a "<svg" cut off at the end is
        // not accepted.
        if (i + 4 < iNumbytes && UT_toLower(szBuf[i + 1]) == 's' &&
            UT_toLower(szBuf[i + 2]) == 'v' && UT_toLower(szBuf[i + 3]) == 'g' &&
            UT_isXmlBlank(szBuf[i + 4]))
            return UT_TRUE;
        // If a construct's '>' lies beyond the buffer, the result is UT_FALSE.
        while (i < iNumbytes && szBuf[i] != '>')
            ++i;
        if (i >= iNumbytes)
            return UT_FALSE;
        ++i;
        while (i < iNumbytes && UT_isXmlBlank(szBuf[i]))
            ++i;
    }
    return UT_FALSE;
}

StatusCode IE_ImpGraphic_SVG::importGraphic(UT_ByteBuf* pBB, FG_Graphic** ppfg)
{
    return wrapBytes(pBB, ppfg, &FG_GraphicVector::setVector_SVG);
}

StatusCode IE_ImpGraphic_SVG::convertGraphic(UT_ByteBuf* pBB, UT_ByteBuf** ppBB)
{
    return passThrough(pBB, ppBB);
}

// ---------------------------------------------------------------------------
// A picture file read as a document

IE_Imp_GraphicAsDocument::IE_Imp_GraphicAsDocument(PD_Document* pDocument) : IE_Imp(pDocument)
{
}

IE_Imp_GraphicAsDocument::~IE_Imp_GraphicAsDocument() = default;

void IE_Imp_GraphicAsDocument::setGraphicImporter(IE_ImpGraphic* pieg)
{
    // Passing in the importer already held would otherwise delete it while keeping the pointer.
    if (pieg != m_pGraphicImporter.get())
        m_pGraphicImporter.reset(pieg);
}

StatusCode IE_Imp_GraphicAsDocument::pasteFromBuffer(PD_DocumentRange*, unsigned char*,
                                                     unsigned int)
{
    // A picture file can only be opened whole, never pasted. The document is left unchanged.
    return STATUS_FAILED;
}

StatusCode IE_Imp_GraphicAsDocument::importFile(const char* szFilename)
{
    // The picture importer is used only once, so a second importFile on the same object gets this
    // status.
    if (!m_pGraphicImporter)
        return STATUS_NO_PICTURE_IMPORTER;
    // The section and paragraph are added before the picture is read, and they stay in the
    // document if reading fails.
    if (!m_pDocument->appendStrux(STRUX_SECTION, nullptr) ||
        !m_pDocument->appendStrux(STRUX_BLOCK, nullptr))
        return STATUS_OUT_OF_MEMORY;

    FG_Graphic* pfg = nullptr;
    const StatusCode status = m_pGraphicImporter->importGraphic(szFilename, &pfg);
    // The picture importer is deleted as soon as it has run. From here pfg is owned, whatever the
    // status.
    m_pGraphicImporter.reset();
    const std::unique_ptr<FG_Graphic> picture(pfg);
    if (status != STATUS_OK)
        return status;

    const UT_ByteBuf* pBytes = nullptr;
    const char* szMime = nullptr;
    // The kept bytes and their MIME type depend on the picture's class: a raster picture holds
    // PNG, a vector picture holds SVG. Any other class counts as malformed input.
    if (const FG_GraphicRaster* pRaster = dynamic_cast<const FG_GraphicRaster*>(picture.get()))
    {
        pBytes = pRaster->getRaster_PNG();
        szMime = "image/png";
    }
    else if (const FG_GraphicVector* pVector =
                 dynamic_cast<const FG_GraphicVector*>(picture.get()))
    {
        pBytes = pVector->getVector_SVG();
        szMime = "image/svg-xml";
    }
    else
    {
        return STATUS_MALFORMED_INPUT;
    }

    // Name/value pairs ended by null. The DATAID value links the image object to the data item
    // stored under the same name just after.
    const char* attributes[] = {"DATAID", "image_0", nullptr, nullptr};
    if (!m_pDocument->appendObject(OBJECT_IMAGE, attributes) ||
        !FG_storePictureItem(m_pDocument, "image_0", pBytes, szMime))
        return STATUS_OUT_OF_MEMORY;
    return STATUS_OK;
}
