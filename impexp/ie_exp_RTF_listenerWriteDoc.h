// Second walk of the RTF exporter: writes the document format, sections,
// paragraphs, character groups with their text, and pictures.
#ifndef LEKVANO_IE_EXP_RTF_LISTENERWRITEDOC_H
#define LEKVANO_IE_EXP_RTF_LISTENERWRITEDOC_H

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "ie_exp_RTF.h"
#include "pt_Types.h"

class PD_Document;
class PX_ChangeRecord;
class PX_ChangeRecord_Object;

// Keywords of a paragraph or a character group, written once and kept for
// every later paragraph or group with the same formatting sets.
struct _rtf_kept_keywords
{
    std::string m_text;
    UT_Boolean m_bEndsWithKeyword;
    int m_iFontCharset; // a character group's: the character set of its font entry
};

// The escape of a character above U+00FF, kept for the next time it comes.
struct alignas(32) _rtf_wide_escape
{
    // "\\uc0\\u" and the number; only m_length bytes count, but all are
    // copied, at once.
    char m_text[16];
    uint8_t m_length;
    UT_UCS2Char m_char; // 0: nothing kept
};

class s_RTF_ListenerWriteDoc : public IE_Exp_Listener
{
public:
    // bToRange: the walk covers a range, so the first section and paragraph
    // it meets are not the document's first.
    s_RTF_ListenerWriteDoc(PD_Document* pDocument, IE_Exp_RTF* pie, UT_Boolean bToRange);
    ~s_RTF_ListenerWriteDoc() override;

    UT_Boolean populate(FmtHandle sfh, const PX_ChangeRecord* pcr) override;

protected:
    void _openSection(APIndex api) override;
    void _openBlock(APIndex api) override;
    void _closeSpan() override;
    void _closeBlock() override;
    void _closeSection() override;

private:
    void _rtf_docfmt();
    void _rtf_open_section(APIndex api);
    void _rtf_open_block(APIndex api);
    void _rtf_block_keywords(APIndex api);
    void _rtf_tabstops(const char* szTabStops);
    void _openSpan(APIndex apiSpan);
    // Returns the character set of the group's font entry.
    int _rtf_span_keywords(APIndex apiSpan);
    void _outputData(const UT_UCS2Char* data, unsigned int length);
    void _writeImageInRTF(const PX_ChangeRecord_Object* pcro);

    PD_Document* m_pDocument;
    IE_Exp_RTF* m_pie;
    UT_Boolean m_bInSpan;
    int m_iSpanCharset = 0; // of the open group's font entry
    IE_Exp_Utf16Joiner m_joiner; // joins a surrogate pair split between pieces
    // By the character's low byte: text in one script needs the same few
    // escapes again and again.
    std::array<_rtf_wide_escape, 256> m_wideEscapes{};
    UT_Boolean m_bJustStartingDoc;     // the next section writes no \sect
    UT_Boolean m_bJustStartingSection; // the next paragraph writes no \par
    APIndex m_apiLastSpan;
    APIndex m_apiThisSection;
    APIndex m_apiThisBlock;
    bool m_bBlockEmpty = false; // nothing of the open paragraph written yet
    // By section and paragraph formatting sets.
    std::unordered_map<std::array<APIndex, 2>, _rtf_kept_keywords, _rtf_api_hash> m_blockKeywords;
    // By section, paragraph and run formatting sets.
    std::unordered_map<std::array<APIndex, 3>, _rtf_kept_keywords, _rtf_api_hash> m_spanKeywords;
};

// Orders tab stop records by position for UT_Vector::qsort.
int compare_tabs(const void* p1, const void* p2);

#endif
