// What the walks of the exporters share: they only read the document, so
// they refuse edits and signals, and a section or paragraph mark closes what
// is open (run, then paragraph, then for a section the section) before the
// walk's own handling opens the new one.
#ifndef LEKVANO_IE_EXP_LISTENER_H
#define LEKVANO_IE_EXP_LISTENER_H

#include <cstdint>
#include <string>

#include "ie_exp.h"
#include "pd_Document.h"
#include "pl_Listener.h"
#include "px_CR_Object.h"
#include "px_CR_Span.h"
#include "px_ChangeRecord.h"

// Refuses what only an edit hands over: an export never changes the
// document.
class s_Export_Listener : public PL_Listener
{
public:
    UT_Boolean change(FmtHandle, const PX_ChangeRecord*) override { return UT_FALSE; }
    UT_Boolean insertStrux(FmtHandle, const PX_ChangeRecord*, StruxHandle, ListenerId,
                           BindHandlesCallback) override
    {
        return UT_FALSE;
    }
    UT_Boolean signal(unsigned int) override { return UT_FALSE; }
};

class IE_Exp_Listener : public s_Export_Listener
{
public:
    // A mark other than a section or paragraph is refused.
    UT_Boolean populateStrux(StruxHandle sdh, const PX_ChangeRecord* pcr,
                             FmtHandle* psfh) override;

    // The walk was refused: the output stays unfinished, and the
    // subclass's destructor writes nothing more.
    void abandon() { m_bAbandoned = UT_TRUE; }

protected:
    virtual void _openSection(APIndex api) = 0;
    virtual void _openBlock(APIndex api) = 0;
    virtual void _closeSpan() = 0;
    virtual void _closeBlock() = 0;
    virtual void _closeSection() = 0;
    // Closes the open run, paragraph and section, in that order.
    void _closeAll();

    UT_Boolean m_bAbandoned = UT_FALSE;
};

// Whether the run of text whose formatting set is api is hidden: its own
// set's "display" is "none".  The RTF export keeps such text, marked hidden;
// the exports without a way to hide text leave it out.
bool IE_Exp_isHiddenRun(PD_Document* pDocument, APIndex api);

// A value from the document as the text of an XML attribute between
// quotation marks: it cannot end the attribute or start markup, and an XML
// reader gives the value back.  Bytes that are not UTF-8 (from an older
// 8-bit writer) are read as Windows-1252; tabs and line ends become
// character references, which a reader does not turn into blanks; other
// control characters, which XML cannot hold, become blanks, and U+FFFE and
// U+FFFF the replacement character.
std::string IE_Exp_xmlAttributeText(const char* szValue);

// Joins the halves of surrogate pairs in 16-bit text into the characters
// they stand for, also when a pair is split between two runs of text; a
// half without its partner becomes U+FFFD.  Each complete character goes
// to onChar(uint32_t).
class IE_Exp_Utf16Joiner
{
public:
    static constexpr uint32_t kReplacement = 0xFFFD;

    template <class OnChar>
    void put(UT_UCS2Char c, OnChar onChar)
    {
        if (m_high)
        {
            const uint32_t high = m_high;
            m_high = 0;
            if (c >= 0xDC00 && c <= 0xDFFF)
            {
                onChar(0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00u));
                return;
            }
            onChar(kReplacement);
        }
        if (c >= 0xD800 && c <= 0xDBFF)
            m_high = c; // its partner may come with the next character or run
        else if (c >= 0xDC00 && c <= 0xDFFF)
            onChar(kReplacement);
        else
            onChar(c);
    }

    // Whether a half waits for its partner.
    bool pending() const { return m_high != 0; }

    // A half still waiting for its partner, when nothing more can join it.
    template <class OnChar>
    void flush(OnChar onChar)
    {
        if (!m_high)
            return;
        m_high = 0;
        onChar(kReplacement);
    }

private:
    UT_UCS2Char m_high = 0; // a high half waiting, or 0
};

// The bytes of a run of text, gathered and handed to the exporter in
// blocks.  Before each character, nextChar() writes what is gathered once
// it holds flushAt bytes or more; the rest is written when the gatherer
// ends.
class IE_Exp_TextBlocks
{
public:
    IE_Exp_TextBlocks(IE_Exp* pie, unsigned int flushAt);
    ~IE_Exp_TextBlocks();

    void nextChar()
    {
        if (m_bytes.size() >= m_flushAt)
            flush();
    }
    void add(char c) { m_bytes.push_back(c); }
    void add(const char* sz) { m_bytes.append(sz); }
    void add(const char* p, unsigned int n) { m_bytes.append(p, n); }
    // Writes what is gathered now, before the caller writes other output.
    void flush();

    IE_Exp_TextBlocks(const IE_Exp_TextBlocks&) = delete;
    IE_Exp_TextBlocks& operator=(const IE_Exp_TextBlocks&) = delete;

private:
    IE_Exp* m_pie;
    unsigned int m_flushAt;
    std::string m_bytes;
};

// How the exporters' walks take a text record: a span goes to onSpan, an
// object to onObject (whose answer is the walk's), a formatting mark writes
// nothing; any other record is refused.
template <class OnSpan, class OnObject>
UT_Boolean IE_Exp_populate(const PX_ChangeRecord* pcr, OnSpan onSpan, OnObject onObject)
{
    switch (pcr->getType())
    {
    case PX_ChangeRecord::CR_INSERT_SPAN:
        onSpan(static_cast<const PX_ChangeRecord_Span*>(pcr));
        return UT_TRUE;
    case PX_ChangeRecord::CR_INSERT_OBJECT:
        return onObject(static_cast<const PX_ChangeRecord_Object*>(pcr));
    case PX_ChangeRecord::CR_INSERT_FMTMARK:
        return UT_TRUE;
    default:
        return UT_FALSE;
    }
}

// The same for a walk that writes no objects: a picture or field writes
// nothing, and what follows it is still written.
template <class OnSpan>
UT_Boolean IE_Exp_populate(const PX_ChangeRecord* pcr, OnSpan onSpan)
{
    return IE_Exp_populate(pcr, onSpan, [](const PX_ChangeRecord_Object*) { return UT_TRUE; });
}

// Walks the range when one is set, else the whole document.  The walk's
// answer is not looked at: an exporter's listener never stops it.
inline void IE_walkRangeOrWhole(PD_Document* pDocument, PL_Listener* pListener,
                                PD_DocumentRange* pDocRange)
{
    if (pDocRange)
        pDocument->tellListenerSubset(pListener, pDocRange);
    else
        pDocument->tellListener(pListener);
}

// An exporter that writes during one walk of the document by a Listener of
// its own, held in m_pListener only while the walk runs.  Deleting the
// listener after the walk writes what it still has to close.
template <class Listener>
class IE_Exp_Walker : public IE_Exp
{
public:
    explicit IE_Exp_Walker(PD_Document* pDocument) : IE_Exp(pDocument), m_pListener(nullptr) {}
    ~IE_Exp_Walker() override { delete m_pListener; }

protected:
    // Walks the whole document, also when a range is set.  A walk the
    // document refuses is abandoned (the listener then writes nothing more)
    // and gives STATUS_FAILED.
    StatusCode _walkWhole(Listener* pListener)
    {
        m_pListener = pListener;
        const UT_Boolean bWalked = m_pDocument->tellListener(pListener);
        if (!bWalked)
            pListener->abandon();
        return _endWalk(bWalked);
    }

    // Walks the range when one is set, else the whole document.
    StatusCode _walkRangeOrWhole(Listener* pListener)
    {
        m_pListener = pListener;
        IE_walkRangeOrWhole(m_pDocument, pListener, m_pDocRange);
        return _endWalk(UT_TRUE);
    }

    Listener* m_pListener; // only while the walk runs

private:
    StatusCode _endWalk(UT_Boolean bWalked)
    {
        delete m_pListener;
        m_pListener = nullptr;
        if (!bWalked)
            return STATUS_FAILED;
        return m_error ? STATUS_OUTPUT_FAILED : STATUS_OK;
    }
};

#endif
