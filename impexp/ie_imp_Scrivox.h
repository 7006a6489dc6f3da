// Importers of the native document format: plain XML read through expat,
// and the same through a gzip stream (which also passes an uncompressed file
// through unchanged).  The document is built by load-time appends only.
//
// What a read may cost is bounded by what it builds, the same for both
// forms: the reader counts an estimate of the memory of everything it adds
// to the document (text, marks, objects, formatting sets, styles, data
// items) and of what it holds on the way (the formatting of open "c"
// elements, a data item's text, the unfinished XML token, the names of the
// open elements and every distinct element and attribute name that expat
// keeps), and a few bytes for the work of each element; it refuses the file
// as malformed (STATUS_MALFORMED_INPUT) as soon as the count passes the
// budget, before adding the piece that passed it.  A file with a DOCTYPE
// is malformed too: the format has none, and expat would keep its
// declarations and expand its entities beyond any count.
#ifndef LEKVANO_IE_IMP_SCRIVOX_H
#define LEKVANO_IE_IMP_SCRIVOX_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <zlib.h>

#include "ie_imp.h"
#include "pp_AttrProp.h"
#include "ut_bytebuf.h"
#include "ut_stack.h"
#include "ut_vector.h"
#include "ut_xmlfeed.h"
#include "ut_xmlkept.h"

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

    // The budget of a read, in bytes of estimated memory: 256 MiB, some
    // twelve times the count of the writer's own files of a 3,000-page
    // Word document (22 MB).  As expat keeps a token whole until it ends,
    // a tag longer than about a quarter of the budget is refused too.  Set
    // before importFile.
    static constexpr uint64_t kDefaultBudget = uint64_t(256) << 20;
    void setBudget(uint64_t bytes) { m_iBudget = bytes; }
    uint64_t getBudget() const { return m_iBudget; }
    // What the count stands at (after a refusal: past the budget by the one
    // piece that passed it), and the most it stood at during the read.
    uint64_t getBudgetUsed() const { return m_iUsed; }
    uint64_t getBudgetPeak() const { return m_iPeak; }

    // Reached from the parser's callbacks.  attributes: names and values
    // alternating, ending with null; character data is UTF-8, not terminated.
    void _startElement(const char* name, const char** attributes);
    void _endElement(const char* name);
    void _charData(const char* s, int len);
    // The format has no DOCTYPE: refused at its start.
    void _startDoctype();

protected:
    // Input primitives: text mode here, a gzip stream in the subclass.
    // _readBytes gives the count read, or a negative count on a read error.
    virtual UT_Boolean _openFile(const char* szFilename);
    virtual int _readBytes(char* buf, unsigned int count);
    virtual void _closeFile();
    // What the budget counted for text and data items so far.
    uint64_t _contentCharged() const { return m_iContentCharged; }
    // What feeding expat came to in the last import.
    const UT_XMLFeedCounts& _feedCounts() const { return m_feedCounts; }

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
    UT_Boolean _applyInlineFmt();

    // The document's load-time appends, each counted against the budget
    // first; the formatting set the document stored for it, if new, after.
    // A section or paragraph mark, a picture or a field, by element kind.
    void _appendPiece(int kind, const char** attributes);
    void _appendStyle(const char** attributes);
    UT_Boolean _appendSpan(const UT_UCS2Char* p, unsigned int length);
    UT_Boolean _appendFmt(const char** attributes);
    // Counts bytes; false, with the import refused, once past the budget.
    UT_Boolean _charge(uint64_t bytes);
    void _release(uint64_t bytes);
    // Counts the formatting sets the document stored since the last look,
    // each as costing what a set made of the attributes handed over does.
    void _chargeNewSets(const char* const* attributes);
    UT_Boolean _hasNewSet() const;
    // A data item's text, held until the item is made.
    UT_Boolean _chargeDataItemText(unsigned int length);
    // Whether expat may take count more bytes: it keeps the unfinished
    // token and the block in one buffer, which doubles as it grows, and
    // the unfinished start tag will cost what it has come to so far.
    UT_Boolean _parserFits(unsigned int count);
    // Whether expat may read the block: false, with the import refused,
    // when a start tag in it would make expat keep more than the budget
    // leaves (see UT_XMLKept::scanBlock).
    UT_Boolean _admitBlock(const char* buf, int n);
    // What a start tag keeps (its new names, the open element, the work of
    // reading it), and the next start tag of the block reserved in its place
    // (see UT_XMLKept::admitsBlock).
    UT_Boolean _chargeStartTag(const char* name, const char** attributes);
    void _refuse();

    StatusCode m_iStatus;
    int m_iParseState;
    // A multi-byte character read in part; never more than three bytes stay.
    unsigned char m_pendingBytes[4];
    int m_iPendingBytes;
    int m_iExpectedBytes;
    UT_Boolean m_bLastWasCR;
    UT_Vector m_vecInlineFmt; // owned copies: names and values of all open "c"
    UT_Stack m_stackFmtStartIndex; // per open "c": item count before it, plus 1
    // The formatting of an open "c": its own attributes over those of the
    // "c" elements around it, each name once, and the list the document is
    // handed for it (pointing into the set and props).  Handing the document
    // this instead of every open attribute keeps deep nesting linear.
    struct InlineFmt
    {
        uint64_t serial; // one per formatting made, from 1
        PP_AttrProp set;
        std::string props;
        std::vector<const char*> list;
        uint64_t listText = 0; // the length of the document's copy of the list
    };
    // Per open "c", outermost first: its formatting, null when its
    // attributes were refused, and what it holds of the budget until it
    // closes.
    struct InlineLevel
    {
        std::shared_ptr<const InlineFmt> fmt;
        uint64_t held;
    };
    std::vector<InlineLevel> m_inline;
    // Formatting made, by the formatting around it and the element's own
    // attributes, so that elements alike share one.
    std::unordered_map<std::string, std::shared_ptr<const InlineFmt>> m_inlineMemo;
    std::string m_memoKey;
    std::shared_ptr<const InlineFmt> m_noFmt; // serial 0: no formatting
    uint64_t m_iInlineFmtsMade = 0;
    // The serial of the formatting the document was last handed, 0 for
    // none; kNoFmtYet before the first.
    static constexpr uint64_t kNoFmtYet = UINT64_MAX;
    uint64_t m_iAppliedFmt = kNoFmtYet;
    UT_ByteBuf m_currentDataItem;
    char* m_currentDataItemName;
    char* m_currentDataItemMimeType; // the document owns it once stored
    UT_Boolean m_currentDataItemBase64;
    FILE* m_fp;
    unsigned int m_iOpenElements;

    uint64_t m_iBudget = kDefaultBudget;
    uint64_t m_iUsed = 0;
    uint64_t m_iPeak = 0;
    // Formatting sets of the document counted so far (the loading half's
    // subscripts run from 0 without gaps).
    APIndex m_iSetsSeen = 0;
    // The last addition was text, so that more text joins its run.
    UT_Boolean m_bInTextRun = UT_FALSE;
    uint64_t m_iDataItemHeld = 0;
    struct XML_ParserStruct* m_parser = nullptr; // during importFile
    UT_XMLFeedCounts m_feedCounts; // what feeding expat came to
    UT_XMLKept m_kept; // the names expat keeps
    // What the budget counted for text and data items: it pays for the
    // input they are read from.
    uint64_t m_iContentCharged = 0;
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
