// Importers of the native document format: plain XML read through expat,
// and the same through a gzip stream (which also passes an uncompressed file
// through unchanged).  The document is built by load-time appends only.
#ifndef LEKVANO_IE_IMP_SCRIVOX_H
#define LEKVANO_IE_IMP_SCRIVOX_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <zlib.h>

#include "ie_imp.h"
#include "pp_AttrProp.h"
#include "ut_bytebuf.h"
#include "ut_stack.h"
#include "ut_vector.h"

class IE_Imp_Scrivox_1 : public IE_Imp, public IE_ImpRow<IE_Imp_Scrivox_1, IE_Format_Scrivox>
{
public:
    explicit IE_Imp_Scrivox_1(PD_Document* pDocument);
    ~IE_Imp_Scrivox_1() override;

    StatusCode importFile(const char* szFilename) override;
    // This format cannot be pasted: refused.
    StatusCode pasteFromBuffer(PD_DocumentRange* pDocRange, unsigned char* pData,
                               unsigned int lenData) override;

    // Registry row, with the functions of IE_ImpRow.
    static UT_Boolean RecognizeContents(const char* szBuf, unsigned int iNumbytes);

    // Reached from the parser's callbacks.  attributes: names and values
    // alternating, ending with null; character data is UTF-8, not terminated.
    void _startElement(const char* name, const char** attributes);
    void _endElement(const char* name);
    void _charData(const char* s, int len);

protected:
    // Input primitives: text mode here, a gzip stream in the subclass.
    // _readBytes gives the count read, or a negative count on a read error.
    virtual UT_Boolean _openFile(const char* szFilename);
    virtual int _readBytes(char* buf, unsigned int count);
    virtual void _closeFile();

private:
    // Moves from the required parse state to the next; anywhere else the
    // input is malformed.
    UT_Boolean _moveState(int required, int next);
    // A document call that failed ends the import with STATUS_FAILED.
    void _check(UT_Boolean ok);
    UT_Boolean _pushInlineFmt(const char** attributes);
    void _popInlineFmt();
    unsigned int _getInlineDepth() const;
    void _paragraphText(const char* s, int len);
    void _dataItemText(const char* s, int len);
    void _startDataItem(const char** attributes);
    void _endDataItem();
    void _restoreCDataEnds();
    void _freeInlineAttributes();
    UT_Boolean _appendInlineFmt();

    StatusCode m_iStatus;
    int m_iParseState;
    // A multi-byte character read in part; never more than three bytes stay.
    unsigned char m_pendingBytes[4];
    int m_iPendingBytes;
    int m_iExpectedBytes;
    UT_Boolean m_bLastWasCR;
    UT_Vector m_vecInlineFmt; // owned copies: names and values of all open "c"
    UT_Stack m_stackFmtStartIndex; // per open "c": item count before it, plus 1
    // Per open "c": the formatting of it and of every "c" around it, each
    // name once and the innermost value winning.  Handing the document this
    // instead of every open attribute keeps deep nesting linear.
    std::vector<std::unique_ptr<PP_AttrProp>> m_inlineSets;
    UT_ByteBuf m_currentDataItem;
    char* m_currentDataItemName;
    char* m_currentDataItemMimeType; // the document owns it once stored
    UT_Boolean m_currentDataItemBase64;
    FILE* m_fp;
    unsigned int m_iOpenElements;
};

class IE_Imp_GZipScrivox : public IE_Imp_Scrivox_1,
                           public IE_ImpRow<IE_Imp_GZipScrivox, IE_Format_GZipScrivox>
{
    using Row = IE_ImpRow<IE_Imp_GZipScrivox, IE_Format_GZipScrivox>;

public:
    explicit IE_Imp_GZipScrivox(PD_Document* pDocument);
    ~IE_Imp_GZipScrivox() override;

    StatusCode pasteFromBuffer(PD_DocumentRange* pDocRange, unsigned char* pData,
                               unsigned int lenData) override;

    // Its own row's functions, not the plain format's.
    static UT_Boolean RecognizeContents(const char* szBuf, unsigned int iNumbytes);
    using Row::GetDlgLabels;
    using Row::RecognizeSuffix;
    using Row::StaticConstructor;
    using Row::SupportsFileType;

protected:
    UT_Boolean _openFile(const char* szFilename) override;
    int _readBytes(char* buf, unsigned int count) override;
    void _closeFile() override;

private:
    gzFile m_gzfp;
    // Bytes inflated so far.
    uint64_t m_iInflated;
};

#endif
