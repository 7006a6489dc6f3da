// Plain 8-bit text import: one paragraph per line, every byte the character
// of the same code (ISO 8859-1).  CR, LF and CR LF each end a line.  The
// UTF-8 importer (ie_imp_UTF8.h) reads lines the same way.
#ifndef LEKVANO_IE_IMP_TEXT_H
#define LEKVANO_IE_IMP_TEXT_H

#include "ie_imp.h"

class UT_GrowBuf;

class IE_Imp_Text : public IE_Imp, public IE_ImpRow<IE_Imp_Text, IE_Format_Text>
{
public:
    explicit IE_Imp_Text(PD_Document* pDocument);
    ~IE_Imp_Text() override;

    StatusCode importFile(const char* szFilename) override;
    StatusCode pasteFromBuffer(PD_DocumentRange* pDocRange, unsigned char* pData,
                               unsigned int lenData) override;

    // Text is never recognised by its contents.
    static UT_Boolean RecognizeContents(const char*, unsigned int) { return UT_FALSE; }
};

// What the text and UTF-8 importers share.  A line decoder rewrites a line
// of byte-valued characters in place; it is called only for lines that hold
// a byte from 0x80 upwards.
typedef void (*IE_Imp_LineDecoder)(UT_GrowBuf* pLine);

// Reads the file into the loading document: one section, then for each line
// a paragraph mark followed by its text.  An empty file gives one empty
// paragraph.  0; -301 when the file cannot be opened or read; -302 when the
// document refuses an append.
StatusCode IE_Imp_Text_importLines(PD_Document* pDocument, const char* szFilename,
                                   IE_Imp_LineDecoder pfnDecode);

// Inserts bytes, taken as their own codes, at the range's start: a
// paragraph mark only before each line after the first that has text.
// STATUS_FAILED, with nothing inserted, where nothing may be pasted;
// -302 when the document refuses an insert part way.
StatusCode IE_Imp_Text_pasteLines(PD_Document* pDocument, PD_DocumentRange* pDocRange,
                                  const unsigned char* pData, unsigned int lenData);

#endif
