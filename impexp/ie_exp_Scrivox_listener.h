// The walk that writes a document in the native format.  Construction
// writes the prolog, banner, build lines and used styles; the records of the
// walk write sections, paragraphs, runs and objects; destruction closes what
// is open and writes the data items and the closing root tag.
#ifndef LEKVANO_IE_EXP_SCRIVOX_LISTENER_H
#define LEKVANO_IE_EXP_SCRIVOX_LISTENER_H

#include <string>

#include "ie_exp_Listener.h"

class IE_Exp_Scrivox_1;
class PD_Document;

class s_Scrivox_1_Listener : public IE_Exp_Listener
{
public:
    s_Scrivox_1_Listener(PD_Document* pDocument, IE_Exp_Scrivox_1* pie);
    ~s_Scrivox_1_Listener() override;

    UT_Boolean populate(FmtHandle sfh, const PX_ChangeRecord* pcr) override;

    s_Scrivox_1_Listener(const s_Scrivox_1_Listener&) = delete;
    s_Scrivox_1_Listener& operator=(const s_Scrivox_1_Listener&) = delete;

protected:
    void _openTag(const char* szPrefix, const char* szSuffix, UT_Boolean bNewLineAfter,
                  APIndex api);
    void _openSection(APIndex api) override;
    void _openBlock(APIndex api) override;
    void _openSpan(APIndex apiSpan);
    // Content that follows a section mark directly (a section mark put
    // inside a paragraph leaves the paragraph's rest so) is written inside
    // a paragraph without attributes: the reader takes text and objects
    // only inside a paragraph.
    void _ensureBlock();
    void _closeSpan() override;
    void _closeBlock() override;
    void _closeSection() override;
    void _outputData(const UT_UCS2Char* pData, unsigned int length);
    void _handleStyles();
    void _handleDataItems();

private:
    void _write(const char* sz);
    void _write(const std::string& s);
    void _writeAttrValue(const char* sz);
    void _writePrologue();
    // A high surrogate that ended the last piece of text is written as the
    // replacement character once anything but more text of the run follows.
    void _flushPendingSurrogate();

    PD_Document* m_pDocument;
    IE_Exp_Scrivox_1* m_pie;
    UT_Boolean m_bInSection;
    UT_Boolean m_bInBlock;
    UT_Boolean m_bInSpan;
    APIndex m_apiLastSpan;
    IE_Exp_Utf16Joiner m_joiner;
};

#endif
