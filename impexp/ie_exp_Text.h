// Plain 8-bit text export: only the characters of a document, one line per
// paragraph, every formatting and picture dropped.  The UTF-8 exporter
// (ie_exp_UTF8.h) and the Palm document exporter share its listener design.
#ifndef LEKVANO_IE_EXP_TEXT_H
#define LEKVANO_IE_EXP_TEXT_H

#include "ie_exp.h"
#include "ie_exp_Listener.h"

class s_Text_Listener;

// What the line-per-paragraph listeners have in common; a subclass says how
// one character becomes bytes.
class s_TextLines_Listener : public s_Export_Listener
{
public:
    // bToRange: a range export starts inside a paragraph.
    s_TextLines_Listener(PD_Document* pDocument, IE_Exp* pie, UT_Boolean bToRange);
    ~s_TextLines_Listener() override;

    UT_Boolean populate(FmtHandle sfh, const PX_ChangeRecord* pcr) override;
    UT_Boolean populateStrux(StruxHandle sdh, const PX_ChangeRecord* pcr,
                             FmtHandle* psfh) override;

    s_TextLines_Listener(const s_TextLines_Listener&) = delete;
    s_TextLines_Listener& operator=(const s_TextLines_Listener&) = delete;

protected:
    // Longest byte sequence one character may become.
    static constexpr unsigned int kMaxCharBytes = 4;
    // Stores the bytes of a character (up to U+10FFFF; a surrogate half
    // without its partner comes as U+FFFD) at out and returns their count.
    virtual unsigned int _encode(uint32_t c, unsigned char* out) const = 0;

private:
    void _closeBlock();
    void _outputData(const UT_UCS2Char* pData, unsigned int length);
    void _addChar(IE_Exp_TextBlocks& blocks, uint32_t c) const;

    PD_Document* m_pDocument;
    IE_Exp* m_pie;
    UT_Boolean m_bInBlock;
    IE_Exp_Utf16Joiner m_joiner;
};

// ISO 8859-1: a character above U+00FF is written as "?".
class s_Text_Listener : public s_TextLines_Listener
{
public:
    s_Text_Listener(PD_Document* pDocument, IE_Exp* pie, UT_Boolean bToRange);

protected:
    unsigned int _encode(uint32_t c, unsigned char* out) const override;
};

class IE_Exp_Text : public IE_Exp_Walker<s_Text_Listener>,
                    public IE_ExpRow<IE_Exp_Text, IE_Format_Text>
{
public:
    using IE_Exp_Walker::IE_Exp_Walker;

protected:
    StatusCode _writeDocument() override;
};

#endif
