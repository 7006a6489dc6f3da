#include "ie_impGraphic.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fg_Graphic.h"
#include "ie_impGraphic_BMP.h"
#include "pd_Document.h"
#include "ut_bytebuf.h"
#include "ut_ctype.h"
#include "ut_misc.h"
#include "ut_string.h"

namespace
{
struct _impGraphicTableEntry
{
    UT_Boolean (*fpRecognizeSuffix)(const char* szSuffix);
    UT_Boolean (*fpRecognizeContents)(const char* szBuf, unsigned int iNumbytes);
    UT_Boolean (*fpGetDlgLabels)(const char** pszDesc, const char** pszSuffixList,
                                 _IEGraphicFileType* ft);
    UT_Boolean (*fpSupportsFileType)(_IEGraphicFileType ft);
    StatusCode (*fpStaticConstructor)(IE_ImpGraphic** ppieg);
};

#define IMPGRAPHIC_ROW(cls)                                                             \
    {                                                                                   \
        cls::RecognizeSuffix, cls::RecognizeContents, cls::GetDlgLabels,                \
            cls::SupportsFileType, cls::StaticConstructor                               \
    }

const _impGraphicTableEntry s_impGraphicTable[] = {
    IMPGRAPHIC_ROW(IE_ImpGraphic_PNG),
    IMPGRAPHIC_ROW(IE_ImpGraphic_BMP),
    IMPGRAPHIC_ROW(IE_ImpGraphic_SVG),
};

#undef IMPGRAPHIC_ROW

const unsigned int kImporterCount = sizeof(s_impGraphicTable) / sizeof(s_impGraphicTable[0]);
const int kLastTypeTried = 9;
const unsigned int kSniffLength = 4096;

// The first type a row supports, tried from 0 upwards.
_IEGraphicFileType firstSupportedType(const _impGraphicTableEntry& row)
{
    for (int t = 0; t <= kLastTypeTried; ++t)
        if (row.fpSupportsFileType(static_cast<_IEGraphicFileType>(t)))
            return static_cast<_IEGraphicFileType>(t);
    return GRAPHICTYPE_NONE;
}


// Makes a picture of kept bytes.  The bytes are taken whatever the result: a
// picture that refuses them still owns them and releases them with itself.
template <class Picture>
StatusCode wrapBytes(UT_ByteBuf* pBB, FG_Graphic** ppfg,
                     UT_Boolean (Picture::*setBytes)(UT_ByteBuf*))
{
    if (!pBB || !ppfg)
    {
        delete pBB;
        return STATUS_FAILED;
    }
    Picture* pPicture = new Picture();
    if (!(pPicture->*setBytes)(pBB))
    {
        delete pPicture;
        return STATUS_PICTURE_REJECTED;
    }
    *ppfg = pPicture;
    return STATUS_OK;
}

// Hands the same buffer back: the format is already the one documents keep.
StatusCode passThrough(UT_ByteBuf* pBB, UT_ByteBuf** ppBB)
{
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
    UT_ByteBuf* pBB = new UT_ByteBuf();
    if (!szFilename || !pBB->insertFromFile(0, szFilename))
    {
        delete pBB;
        return STATUS_INPUT_UNREADABLE;
    }
    return importGraphic(pBB, ppfg);
}

_IEGraphicFileType IE_ImpGraphic::fileTypeForSuffix(const char* szSuffix)
{
    if (!szSuffix)
        return GRAPHICTYPE_NONE;
    for (const _impGraphicTableEntry& row : s_impGraphicTable)
        if (row.fpRecognizeSuffix(szSuffix))
            return firstSupportedType(row);
    return GRAPHICTYPE_NONE;
}

_IEGraphicFileType IE_ImpGraphic::fileTypeForContents(const char* szBuf, unsigned int iNumbytes)
{
    if (!szBuf)
        return GRAPHICTYPE_NONE;
    for (const _impGraphicTableEntry& row : s_impGraphicTable)
        if (row.fpRecognizeContents(szBuf, iNumbytes))
            return firstSupportedType(row);
    return GRAPHICTYPE_NONE;
}

StatusCode IE_ImpGraphic::constructImporter(const char* szFilename, _IEGraphicFileType ft,
                                            IE_ImpGraphic** ppieg)
{
    const _IEGraphicFileType requested = ft;
    if (ft == GRAPHICTYPE_NONE && szFilename)
    {
        if (FILE* fp = fopen(szFilename, "rb"))
        {
            char szBuf[kSniffLength];
            const size_t iNumbytes = fread(szBuf, 1, sizeof(szBuf), fp);
            fclose(fp);
            ft = fileTypeForContents(szBuf, static_cast<unsigned int>(iNumbytes));
        }
        if (ft == GRAPHICTYPE_NONE)
            ft = fileTypeForSuffix(UT_pathSuffix(szFilename));
    }

    for (const _impGraphicTableEntry& row : s_impGraphicTable)
    {
        if (!row.fpSupportsFileType(ft))
            continue;
        const StatusCode status = row.fpStaticConstructor(ppieg);
        // Word keeps its bitmap pictures without the bitmap file header.
        if (status == STATUS_OK && requested == GRAPHICTYPE_DIB)
            if (IE_ImpGraphic_BMP* pBMP = dynamic_cast<IE_ImpGraphic_BMP*>(*ppieg))
                pBMP->setAcceptHeaderless(UT_TRUE);
        return status;
    }
    return STATUS_NO_PICTURE_IMPORTER;
}

UT_Boolean IE_ImpGraphic::enumerateDlgLabels(unsigned int ndx, const char** pszDesc,
                                             const char** pszSuffixList, _IEGraphicFileType* ft)
{
    if (ndx >= kImporterCount)
        return UT_FALSE;
    return s_impGraphicTable[ndx].fpGetDlgLabels(pszDesc, pszSuffixList, ft);
}

unsigned int IE_ImpGraphic::getImporterCount()
{
    return kImporterCount;
}

// ---------------------------------------------------------------------------
// PNG

UT_Boolean IE_ImpGraphic_PNG::RecognizeSuffix(const char* szSuffix)
{
    return szSuffix && UT_stricmp(szSuffix, ".png") == 0;
}

UT_Boolean IE_ImpGraphic_PNG::RecognizeContents(const char* szBuf, unsigned int iNumbytes)
{
    static const unsigned char signature[4] = {0x89, 'P', 'N', 'G'};
    static const char textForm[] = "<89>PNG"; // the signature as some tools print it
    if (iNumbytes >= 4 && memcmp(szBuf, signature, 4) == 0)
        return UT_TRUE;
    return iNumbytes >= 6 && memcmp(szBuf, textForm, 6) == 0;
}

UT_Boolean IE_ImpGraphic_PNG::GetDlgLabels(const char** pszDesc, const char** pszSuffixList,
                                           _IEGraphicFileType* ft)
{
    *pszDesc = "Portable Network Graphics (.png)";
    *pszSuffixList = "*.png";
    *ft = GRAPHICTYPE_PNG;
    return UT_TRUE;
}

UT_Boolean IE_ImpGraphic_PNG::SupportsFileType(_IEGraphicFileType ft)
{
    return ft == GRAPHICTYPE_PNG;
}

StatusCode IE_ImpGraphic_PNG::StaticConstructor(IE_ImpGraphic** ppieg)
{
    *ppieg = new IE_ImpGraphic_PNG();
    return STATUS_OK;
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

UT_Boolean IE_ImpGraphic_SVG::RecognizeSuffix(const char* szSuffix)
{
    return szSuffix && UT_stricmp(szSuffix, ".svg") == 0;
}

// Skips the constructs before the svg element (an XML declaration, comments,
// a document type declaration); the element name must be followed by a blank.
UT_Boolean IE_ImpGraphic_SVG::RecognizeContents(const char* szBuf, unsigned int iNumbytes)
{
    unsigned int i = 0;
    while (i < iNumbytes && UT_isXmlBlank(szBuf[i]))
        ++i;
    while (i < iNumbytes)
    {
        if (szBuf[i] != '<')
            return UT_FALSE;
        if (i + 4 < iNumbytes && UT_toLower(szBuf[i + 1]) == 's' &&
            UT_toLower(szBuf[i + 2]) == 'v' && UT_toLower(szBuf[i + 3]) == 'g' &&
            UT_isXmlBlank(szBuf[i + 4]))
            return UT_TRUE;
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

UT_Boolean IE_ImpGraphic_SVG::GetDlgLabels(const char** pszDesc, const char** pszSuffixList,
                                           _IEGraphicFileType* ft)
{
    *pszDesc = "Scalable Vector Graphics (.svg)";
    *pszSuffixList = "*.svg";
    *ft = GRAPHICTYPE_SVG;
    return UT_TRUE;
}

UT_Boolean IE_ImpGraphic_SVG::SupportsFileType(_IEGraphicFileType ft)
{
    return ft == GRAPHICTYPE_SVG;
}

StatusCode IE_ImpGraphic_SVG::StaticConstructor(IE_ImpGraphic** ppieg)
{
    *ppieg = new IE_ImpGraphic_SVG();
    return STATUS_OK;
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

IE_Imp_GraphicAsDocument::IE_Imp_GraphicAsDocument(PD_Document* pDocument)
    : IE_Imp(pDocument), m_pGraphicImporter(nullptr)
{
}

IE_Imp_GraphicAsDocument::~IE_Imp_GraphicAsDocument()
{
    delete m_pGraphicImporter;
}

void IE_Imp_GraphicAsDocument::setGraphicImporter(IE_ImpGraphic* pieg)
{
    if (pieg == m_pGraphicImporter)
        return;
    delete m_pGraphicImporter;
    m_pGraphicImporter = pieg;
}

void IE_Imp_GraphicAsDocument::pasteFromBuffer(PD_DocumentRange* pDocRange, unsigned char* pData,
                                               unsigned int lenData)
{
}

StatusCode IE_Imp_GraphicAsDocument::importFile(const char* szFilename)
{
    if (!m_pGraphicImporter)
        return STATUS_NO_PICTURE_IMPORTER;
    if (!m_pDocument->appendStrux(STRUX_SECTION, nullptr) ||
        !m_pDocument->appendStrux(STRUX_BLOCK, nullptr))
        return STATUS_OUT_OF_MEMORY;

    FG_Graphic* pfg = nullptr;
    const StatusCode status = m_pGraphicImporter->importGraphic(szFilename, &pfg);
    delete m_pGraphicImporter;
    m_pGraphicImporter = nullptr;
    if (status != STATUS_OK)
        return status;

    const UT_ByteBuf* pBytes = nullptr;
    const char* szMime = nullptr;
    if (const FG_GraphicRaster* pRaster = dynamic_cast<const FG_GraphicRaster*>(pfg))
    {
        pBytes = pRaster->getRaster_PNG();
        szMime = "image/png";
    }
    else if (const FG_GraphicVector* pVector = dynamic_cast<const FG_GraphicVector*>(pfg))
    {
        pBytes = pVector->getVector_SVG();
        szMime = "image/svg-xml";
    }
    else
    {
        delete pfg;
        return STATUS_MALFORMED_INPUT;
    }

    const char* attributes[] = {"DATAID", "image_0", nullptr, nullptr};
    if (!m_pDocument->appendObject(OBJECT_IMAGE, attributes))
    {
        delete pfg;
        return STATUS_OUT_OF_MEMORY;
    }
    char* szMimeCopy = strdup(szMime);
    if (!szMimeCopy || !m_pDocument->createDataItem("image_0", UT_FALSE, pBytes, szMimeCopy, nullptr))
    {
        free(szMimeCopy); // a refused item leaves the token with us
        delete pfg;
        return STATUS_OUT_OF_MEMORY;
    }
    delete pfg;
    return STATUS_OK;
}
