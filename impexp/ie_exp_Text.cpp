/*
 * Turns a document walk into plain text with one line per paragraph. populateStrux ends the open
 * line at each section or paragraph mark and marks a new paragraph as open. populate feeds each
 * visible run's UTF-16 units to the joiner, which pairs surrogates and hands whole characters to
 * _addChar. _addChar maps or drops control characters, and the subclass's _encode turns each
 * character into bytes. The destructor ends the last line. IE_Exp_Text walks either the selected
 * range or the whole document with the 8-bit listener.
 */
#include "ie_exp_Text.h"

#include "pd_Document.h"
#include "px_CR_Span.h"
#include "px_CR_Strux.h"
#include "px_ChangeRecord.h"
#include "ut_string.h"

namespace {

// Text is handed over whenever this much is pending.
constexpr unsigned int kFlushAt = 1004;

} // namespace

// ---------------------------------------------------------------------------
// Listener

s_TextLines_Listener::s_TextLines_Listener(PD_Document* pDocument, IE_Exp* pie,
                                           UT_Boolean bToRange)
    : m_pDocument(pDocument), m_pie(pie), m_bInBlock(bToRange)
{
}

s_TextLines_Listener::~s_TextLines_Listener()
{
    // Ends the final paragraph's line, including a surrogate still held by the joiner.
    _closeBlock();
}

UT_Boolean s_TextLines_Listener::populate(FmtHandle, const PX_ChangeRecord* pcr)
{
    return IE_Exp_populate(pcr, [this](const PX_ChangeRecord_Span* pcrs) {
        // A hidden run adds no text, but its paragraph still gets its line feed because m_bInBlock
        // was set at the paragraph mark.
        if (IE_Exp_isHiddenRun(m_pDocument, pcrs->getIndexAP()))
            return;
        _outputData(m_pDocument->getPointer(pcrs->getBufIndex()), pcrs->getLength());
    });
}

UT_Boolean s_TextLines_Listener::populateStrux(StruxHandle, const PX_ChangeRecord* pcr,
                                               FmtHandle* psfh)
{
    *psfh = nullptr;
    // Any strux type other than section or paragraph is refused with UT_FALSE.
    switch (static_cast<const PX_ChangeRecord_Strux*>(pcr)->getStruxType())
    {
    case STRUX_SECTION:
        _closeBlock();
        return UT_TRUE;
    case STRUX_BLOCK:
        _closeBlock();
        // Set before any text arrives, so a paragraph with no text still produces an empty line.
        m_bInBlock = UT_TRUE;
        return UT_TRUE;
    default:
        return UT_FALSE;
    }
}

void s_TextLines_Listener::_closeBlock()
{
    // A high surrogate left over from the paragraph's last run is written before the line feed, so
    // it stays on this line.
    if (m_joiner.pending())
    {
        IE_Exp_TextBlocks blocks(m_pie, kFlushAt);
        m_joiner.flush([&](uint32_t c) { _addChar(blocks, c); });
    }
    // A range export starts with m_bInBlock set, so its first, partial paragraph also ends with a
    // line feed.
    if (!m_bInBlock)
        return;
    m_pie->write("\n", 1);
    m_bInBlock = UT_FALSE;
}

void s_TextLines_Listener::_outputData(const UT_UCS2Char* pData, unsigned int length)
{
    // Each run gets a fresh batch, and nextChar is called once per UTF-16 unit before that unit
    // goes to the joiner.
    IE_Exp_TextBlocks blocks(m_pie, kFlushAt);
    for (unsigned int k = 0; k < length; k++)
    {
        blocks.nextChar();
        m_joiner.put(pData[k], [&](uint32_t c) { _addChar(blocks, c); });
    }
}

// Readers of text take no control characters but tabs, line ends and page
// breaks: a table cell mark becomes a tab (the cells' texts stay apart), a
// column break a line break, and the others are left out.
void s_TextLines_Listener::_addChar(IE_Exp_TextBlocks& blocks, uint32_t c) const
{
    // Example: 0x07 becomes a tab and 0x0B a line feed; 0x01 is dropped, while tab, LF, CR and
    // 0x0C pass through unchanged.
    if (c == 0x07)
        c = '\t';
    else if (c == 0x0B)
        c = '\n';
    else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != 0x0C)
        return;
    unsigned char bytes[kMaxCharBytes];
    const unsigned int n = _encode(c, bytes);
    blocks.add(reinterpret_cast<const char*>(bytes), n);
}

s_Text_Listener::s_Text_Listener(PD_Document* pDocument, IE_Exp* pie, UT_Boolean bToRange)
    : s_TextLines_Listener(pDocument, pie, bToRange)
{
}

unsigned int s_Text_Listener::_encode(uint32_t c, unsigned char* out) const
{
    *out = (c > 0xFF) ? '?' : static_cast<unsigned char>(c);
    return 1;
}

// ---------------------------------------------------------------------------
// Exporter

StatusCode IE_Exp_Text::_writeDocument()
{
    // The listener starts inside a paragraph only when a range (m_pDocRange) is being exported.
    const UT_Boolean bToRange = m_pDocRange ? UT_TRUE : UT_FALSE;
    return _walkRangeOrWhole(new s_Text_Listener(m_pDocument, this, bToRange));
}
