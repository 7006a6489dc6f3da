// The document-importer registry: one constant row of static functions per
// document format, searched in table order.

#include "ie_imp.h"

#include <string>

#include "ie_impGraphic.h"
#include "ie_imp_MsWord_97.h"
#include "ie_imp_RTF.h"
#include "ie_imp_Scrivox.h"
#include "ie_imp_Text.h"
#include "ie_imp_UTF8.h"
#include "ut_misc.h"

// The pointer is only stored; any later use through m_pDocument assumes the document outlives the
// importer.
IE_Imp::IE_Imp(PD_Document* pDocument) : m_pDocument(pDocument) {}

IE_Imp::~IE_Imp() {}

namespace
{

// The static functions of one importer class. importerRow fills them by position, so its
// initializer list must keep this field order.
struct ImpRow
{
    UT_Boolean (*fpRecognizeContents)(const char* szBuf, unsigned int iNumbytes);
    UT_Boolean (*fpRecognizeSuffix)(const char* szSuffix);
    StatusCode (*fpStaticConstructor)(PD_Document* pDocument, IE_Imp** ppie);
    UT_Boolean (*fpGetDlgLabels)(const char** pszDesc, const char** pszSuffixList,
                                 _IEFileType* ft);
    UT_Boolean (*fpSupportsFileType)(_IEFileType ft);
};

// The row of an importer class, from its static functions.
template <class Importer>
constexpr ImpRow importerRow()
{
    return {Importer::RecognizeContents, Importer::RecognizeSuffix, Importer::StaticConstructor,
            Importer::GetDlgLabels, Importer::SupportsFileType};
}

// One row per document format, searched in this order.  To add an importer,
// derive its class from IE_ImpRow (ie_imp.h) and add importerRow<TheClass>()
// where its row belongs.
constexpr ImpRow s_impTable[] = {
    importerRow<IE_Imp_Scrivox_1>(), importerRow<IE_Imp_GZipScrivox>(),
    importerRow<IE_Imp_RTF>(),       importerRow<IE_Imp_MsWord_97>(),
    importerRow<IE_Imp_UTF8>(),      importerRow<IE_Imp_Text>(),
};

// The native importer also takes every type that no row supports.
StatusCode constructNativeFallback(PD_Document* pDocument, IE_Imp** ppie)
{
    return s_impTable[0].fpStaticConstructor(pDocument, ppie);
}

// Reading the file fails, or no row recognizes its first bytes: either way the result is
// FILETYPE_NONE.
_IEFileType typeFromFirstBytes(const char* szFilename)
{
    std::string bytes;
    if (!IE_readFirstBytes(szFilename, bytes))
        return FILETYPE_NONE;
    return IE_Imp::fileTypeForContents(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

} // namespace

_IEFileType IE_Imp::fileTypeForContents(const char* szBuf, unsigned int iNumbytes)
{
    // The first row in table order whose content test accepts the bytes decides. Of the types that
    // row supports, the smallest in ie_formats.h order is returned, or FILETYPE_NONE when no row
    // matches.
    return IE_firstTypeOf(IE_rowForContents(s_impTable, szBuf, iNumbytes), FILETYPE_NONE);
}

_IEFileType IE_Imp::fileTypeForSuffix(const char* szSuffix)
{
    // This works like fileTypeForContents, except that the row is chosen by the suffix.
    return IE_firstTypeOf(IE_rowForSuffix(s_impTable, szSuffix), FILETYPE_NONE);
}

StatusCode IE_Imp::constructImporter(PD_Document* pDocument, const char* szFilename,
                                     _IEFileType ieft, IE_Imp** ppie, _IEFileType* pieft)
{
    // The type is settled in this order: the caller's type, the file's suffix, the file's first
    // bytes, a picture importer, and last plain text. For example, a file with no suffix whose
    // bytes no document or picture row recognizes is read as FILETYPE_TEXT.
    _IEFileType type = ieft;
    if (type == FILETYPE_NONE && szFilename)
        type = fileTypeForSuffix(UT_pathSuffix(szFilename));
    if (type == FILETYPE_NONE)
        type = typeFromFirstBytes(szFilename);
    if (type == FILETYPE_NONE)
    {
        // A picture file becomes a one-picture document. The new document importer takes the
        // picture importer, and FILETYPE_NONE is reported because no document type was chosen.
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

    // A type that no row supports, such as one passed in by the caller, is handed to the native
    // importer in row 0.
    if (const ImpRow* row = IE_rowForType(s_impTable, type))
        return row->fpStaticConstructor(pDocument, ppie);
    return constructNativeFallback(pDocument, ppie);
}

UT_Boolean IE_Imp::enumerateDlgLabels(unsigned int ndx, const char** pszDesc,
                                      const char** pszSuffixList, _IEFileType* ft)
{
    return IE_dlgLabelsOf(s_impTable, ndx, pszDesc, pszSuffixList, ft);
}

unsigned int IE_Imp::getImporterCount()
{
    // The count comes from the table itself, so adding a row updates it.
    return sizeof(s_impTable) / sizeof(s_impTable[0]);
}
