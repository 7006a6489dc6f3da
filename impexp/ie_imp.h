// Base of every document importer, and the registry that picks the importer
// for a file by its type number, its suffix or its first bytes.
#ifndef LEKVANO_IE_IMP_H
#define LEKVANO_IE_IMP_H

#include "ut_types.h"
#include "pt_Types.h"
#include "ie_formats.h"
#include "ie_types.h"

class PD_Document;

class IE_Imp
{
public:
    explicit IE_Imp(PD_Document* pDocument);
    virtual ~IE_Imp();

    // Reads the whole file into the target document, which is loading.
    virtual StatusCode importFile(const char* szFilename) = 0;
    // Inserts bytes of the importer's format at the start of the range.
    // STATUS_OK; STATUS_FAILED, with the document unchanged, where nothing
    // may be pasted or the format cannot be pasted; a parse that fails
    // part way reports its failure and keeps what it inserted.
    virtual StatusCode pasteFromBuffer(PD_DocumentRange* pDocRange, unsigned char* pData,
                                       unsigned int lenData) = 0;

    static _IEFileType fileTypeForContents(const char* szBuf, unsigned int iNumbytes);
    static _IEFileType fileTypeForSuffix(const char* szSuffix);

    // The importer stored through ppie belongs to the caller. pieft may be
    // null; otherwise it receives the type that was decided.
    static StatusCode constructImporter(PD_Document* pDocument, const char* szFilename,
                                        _IEFileType ieft, IE_Imp** ppie,
                                        _IEFileType* pieft = nullptr);

    static UT_Boolean enumerateDlgLabels(unsigned int ndx, const char** pszDesc,
                                         const char** pszSuffixList, _IEFileType* ft);
    static unsigned int getImporterCount();

    IE_Imp(const IE_Imp&) = delete;
    IE_Imp& operator=(const IE_Imp&) = delete;

protected:
    PD_Document* m_pDocument;
};

// The registry functions of an importer class Self of a format described in
// ie_formats.h: RecognizeSuffix, GetDlgLabels, SupportsFileType and
// StaticConstructor.  The class adds RecognizeContents, and its row goes in
// the table of ie_imp.cpp:
//   class IE_Imp_X : public IE_Imp, public IE_ImpRow<IE_Imp_X, IE_Format_X>
template <class Self, const IE_FileFormat<_IEFileType>& Format>
using IE_ImpRow = IE_DocumentRow<Self, IE_Imp, Format>;

#endif
