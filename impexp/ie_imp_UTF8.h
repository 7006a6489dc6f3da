// UTF-8 text import: the text importer's lines, each line that holds a byte
// from 0x80 upwards decoded from UTF-8.  Two- and three-byte sequences are
// decoded without checking their continuation bytes; four-byte sequences
// stay as their separate bytes; a byte-order mark stays as U+FEFF.
#ifndef IE_IMP_UTF8_H
#define IE_IMP_UTF8_H

#include "ie_imp.h"

class IE_Imp_UTF8 : public IE_Imp, public IE_ImpRow<IE_Imp_UTF8, IE_Format_UTF8>
{
public:
    explicit IE_Imp_UTF8(PD_Document* pDocument);
    ~IE_Imp_UTF8() override;

    StatusCode importFile(const char* szFilename) override;
    // Pasted bytes are not decoded: each is the character of its code.
    void pasteFromBuffer(PD_DocumentRange* pDocRange, unsigned char* pData,
                         unsigned int lenData) override;

    // UTF-8 is never recognised by its contents either.
    static UT_Boolean RecognizeContents(const char*, unsigned int) { return UT_FALSE; }
};

#endif
