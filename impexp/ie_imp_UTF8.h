// UTF-8 text import: the text importer's lines, each line that holds a byte
// from 0x80 upwards decoded from UTF-8.  Two- and three-byte sequences are
// decoded without checking their continuation bytes; four-byte sequences
// stay as their separate bytes; a byte-order mark stays as U+FEFF.
#ifndef IE_IMP_UTF8_H
#define IE_IMP_UTF8_H

#include "ie_imp.h"

class IE_Imp_UTF8 : public IE_Imp
{
public:
    explicit IE_Imp_UTF8(PD_Document* pDocument);
    ~IE_Imp_UTF8() override;

    StatusCode importFile(const char* szFilename) override;
    // Pasted bytes are not decoded: each is the character of its code.
    void pasteFromBuffer(PD_DocumentRange* pDocRange, unsigned char* pData,
                         unsigned int lenData) override;

    static UT_Boolean RecognizeContents(const char* szBuf, unsigned int iNumbytes);
    static UT_Boolean RecognizeSuffix(const char* szSuffix);
    static StatusCode StaticConstructor(PD_Document* pDocument, IE_Imp** ppie);
    static UT_Boolean GetDlgLabels(const char** pszDesc, const char** pszSuffixList,
                                   _IEFileType* ft);
    static UT_Boolean SupportsFileType(_IEFileType ft);
};

#endif
