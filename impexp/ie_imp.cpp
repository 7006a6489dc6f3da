// The document-importer registry: one constant row of static functions per
// document format, searched in table order.

#include "ie_imp.h"

#include <cstdio>
#include <cstring>

#include "ie_impGraphic.h"
#include "ie_imp_MsWord_97.h"
#include "ie_imp_RTF.h"
#include "ie_imp_Scrivox.h"
#include "ie_imp_Text.h"
#include "ie_imp_UTF8.h"
#include "ut_misc.h"
#include "ut_string.h"

IE_Imp::IE_Imp(PD_Document* pDocument) : m_pDocument(pDocument) {}

IE_Imp::~IE_Imp() {}

namespace
{

struct ImpRow
{
    UT_Boolean (*fpRecognizeContents)(const char* szBuf, unsigned int iNumbytes);
    UT_Boolean (*fpRecognizeSuffix)(const char* szSuffix);
    StatusCode (*fpStaticConstructor)(PD_Document* pDocument, IE_Imp** ppie);
    UT_Boolean (*fpGetDlgLabels)(const char** pszDesc, const char** pszSuffixList,
                                 _IEFileType* ft);
    UT_Boolean (*fpSupportsFileType)(_IEFileType ft);
};

// One row per document format, searched in this order.
const ImpRow s_impTable[] = {
    {IE_Imp_Scrivox_1::RecognizeContents, IE_Imp_Scrivox_1::RecognizeSuffix,
     IE_Imp_Scrivox_1::StaticConstructor, IE_Imp_Scrivox_1::GetDlgLabels,
     IE_Imp_Scrivox_1::SupportsFileType},
    {IE_Imp_GZipScrivox::RecognizeContents, IE_Imp_GZipScrivox::RecognizeSuffix,
     IE_Imp_GZipScrivox::StaticConstructor, IE_Imp_GZipScrivox::GetDlgLabels,
     IE_Imp_GZipScrivox::SupportsFileType},
    {IE_Imp_RTF::RecognizeContents, IE_Imp_RTF::RecognizeSuffix, IE_Imp_RTF::StaticConstructor,
     IE_Imp_RTF::GetDlgLabels, IE_Imp_RTF::SupportsFileType},
    {IE_Imp_MsWord_97::RecognizeContents, IE_Imp_MsWord_97::RecognizeSuffix,
     IE_Imp_MsWord_97::StaticConstructor, IE_Imp_MsWord_97::GetDlgLabels,
     IE_Imp_MsWord_97::SupportsFileType},
    {IE_Imp_UTF8::RecognizeContents, IE_Imp_UTF8::RecognizeSuffix,
     IE_Imp_UTF8::StaticConstructor, IE_Imp_UTF8::GetDlgLabels, IE_Imp_UTF8::SupportsFileType},
    {IE_Imp_Text::RecognizeContents, IE_Imp_Text::RecognizeSuffix,
     IE_Imp_Text::StaticConstructor, IE_Imp_Text::GetDlgLabels, IE_Imp_Text::SupportsFileType},
};

const unsigned int kImporterCount = sizeof(s_impTable) / sizeof(s_impTable[0]);

// The native importer also takes every type that no row supports.
StatusCode constructNativeFallback(PD_Document* pDocument, IE_Imp** ppie)
{
    return s_impTable[0].fpStaticConstructor(pDocument, ppie);
}

// The first type from 0 to 9 that the row supports.
_IEFileType firstSupportedType(const ImpRow& row)
{
    for (int t = FILETYPE_NONE; t <= FILETYPE_PALMDOC; t++)
        if (row.fpSupportsFileType((_IEFileType)t))
            return (_IEFileType)t;
    return FILETYPE_NONE;
}

_IEFileType typeFromFirstBytes(const char* szFilename)
{
    // Binary read: the Word signature holds 0x1A and the tests look at exact
    // offsets.
    FILE* fp = szFilename ? fopen(szFilename, "rb") : nullptr;
    if (!fp)
        return FILETYPE_NONE;
    char buf[4096];
    const size_t n = fread(buf, 1, sizeof(buf), fp);
    fclose(fp);
    return IE_Imp::fileTypeForContents(buf, (unsigned int)n);
}

} // namespace

_IEFileType IE_Imp::fileTypeForContents(const char* szBuf, unsigned int iNumbytes)
{
    if (!szBuf)
        return FILETYPE_NONE;
    for (const ImpRow& row : s_impTable)
        if (row.fpRecognizeContents(szBuf, iNumbytes))
            return firstSupportedType(row);
    return FILETYPE_NONE;
}

_IEFileType IE_Imp::fileTypeForSuffix(const char* szSuffix)
{
    if (!szSuffix)
        return FILETYPE_NONE;
    for (const ImpRow& row : s_impTable)
        if (row.fpRecognizeSuffix(szSuffix))
            return firstSupportedType(row);
    return FILETYPE_NONE;
}

StatusCode IE_Imp::constructImporter(PD_Document* pDocument, const char* szFilename,
                                     _IEFileType ieft, IE_Imp** ppie, _IEFileType* pieft)
{
    _IEFileType type = ieft;
    if (type == FILETYPE_NONE && szFilename)
        type = fileTypeForSuffix(UT_pathSuffix(szFilename));
    if (type == FILETYPE_NONE)
        type = typeFromFirstBytes(szFilename);
    if (type == FILETYPE_NONE)
    {
        IE_ImpGraphic* pGraphicImporter = nullptr;
        if (szFilename &&
            IE_ImpGraphic::constructImporter(szFilename, GRAPHICTYPE_NONE, &pGraphicImporter) ==
                STATUS_OK &&
            pGraphicImporter)
        {
            if (pieft)
                *pieft = FILETYPE_NONE;
            IE_Imp_GraphicAsDocument* pImp = new IE_Imp_GraphicAsDocument(pDocument);
            pImp->setGraphicImporter(pGraphicImporter);
            *ppie = pImp;
            return STATUS_OK;
        }
        type = FILETYPE_TEXT;
    }

    if (pieft)
        *pieft = type;

    for (const ImpRow& row : s_impTable)
        if (row.fpSupportsFileType(type))
            return row.fpStaticConstructor(pDocument, ppie);

    return constructNativeFallback(pDocument, ppie);
}

UT_Boolean IE_Imp::enumerateDlgLabels(unsigned int ndx, const char** pszDesc,
                                      const char** pszSuffixList, _IEFileType* ft)
{
    if (ndx >= kImporterCount)
        return UT_FALSE;
    return s_impTable[ndx].fpGetDlgLabels(pszDesc, pszSuffixList, ft);
}

unsigned int IE_Imp::getImporterCount() { return kImporterCount; }
