#include "ie_exp_RTF_listenerWriteDoc.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "ie_exp_RTF.h"
#include "pd_Document.h"
#include "pp_AttrProp.h"
#include "pp_Property.h"
#include "px_CR_Object.h"
#include "px_CR_Span.h"
#include "px_ChangeRecord.h"
#include "ut_bytebuf.h"
#include "ut_codepage.h"
#include "ut_ctype.h"
#include "ut_png.h"
#include "ut_string.h"
#include "ut_units.h"
#include "ut_vector.h"

namespace {

// Text is gathered here and handed over in long pieces.
constexpr unsigned int kBufSize = 4096;
// The longest text one 16-bit unit becomes ("\\uc0\\u-32768"); no store
// for a unit reaches further, so a stretch of units that fits in the
// buffer is written without looking at the space left.
constexpr unsigned int kMaxUnitBytes = 12;
// A unit given to the joiner may bring out two characters: a lone half's
// replacement and the unit, or a pair's two escapes.
constexpr unsigned int kMaxJoinedBytes = 2 * kMaxUnitBytes;
// A kept escape is copied whole, past the bytes that count.
constexpr unsigned int kCopySlack = sizeof(_rtf_wide_escape::m_text) - kMaxUnitBytes;

// Longest position text of a tab stop that is looked at.
constexpr size_t kMaxTabPosition = 31;

struct _rtf_tab
{
    const char* m_szTabKindKeyword; // "tx", or "tb" for a bar tab
    const char* m_szTabTypeKeyword; // null, "tqr", "tqc" or "tqdec"
    int m_iTabPosition;             // twips
};

const char* eval(const char* szName, const PP_AttrProp* pSpanAP, const PP_AttrProp* pBlockAP,
                 const PP_AttrProp* pSectionAP, PD_Document* pDoc)
{
    return PP_evalProperty(szName, pSpanAP, pBlockAP, pSectionAP, pDoc, UT_TRUE);
}

bool equalsIgnoringCase(const char* sz, const char* szWanted)
{
    return sz && UT_stricmp(sz, szWanted) == 0;
}

const PP_AttrProp* lookupAP(PD_Document* pDoc, APIndex api)
{
    const PP_AttrProp* pAP = nullptr;
    if (!pDoc->getAttrProp(api, &pAP))
        return nullptr;
    return pAP;
}

// Writes the keywords kept under key, and returns them; the first time,
// work writes them, and may note more in the entry kept.  What work writes
// may depend only on the key, never on what was written before it.
template <typename Kept, typename Work>
const _rtf_kept_keywords& writeKept(IE_Exp_RTF* pie, Kept& kept,
                                    const typename Kept::key_type& key, Work work)
{
    auto found = kept.find(key);
    if (found == kept.end())
    {
        _rtf_kept_keywords keywords{std::string(), UT_FALSE, 0};
        pie->_rtf_capture(&keywords.m_text);
        work(keywords);
        pie->_rtf_capture(nullptr);
        keywords.m_bEndsWithKeyword = pie->_rtf_last_was_keyword();
        found = kept.emplace(key, std::move(keywords)).first;
    }
    const _rtf_kept_keywords& keywords = found->second;
    pie->_rtf_prepared(keywords.m_text.data(), static_cast<unsigned int>(keywords.m_text.size()),
                       keywords.m_bEndsWithKeyword);
    return keywords;
}

// How a character up to U+00FF is written, and what it does to the blank
// rule: text after a control word gets a blank, text after a control
// symbol or "\'" does not.
enum class LowKind : uint8_t
{
    Text,    // written as it is, or escaped with a backslash
    Symbol,  // a control symbol: \'xx or \~
    Keyword, // a control word
    Dropped, // a control character readers drop; raw it would be malformed
};

struct LowEscape
{
    char text[8]; // copied whole; only the first length bytes count
    uint8_t length;
    LowKind kind;
};

constexpr LowEscape lowEscape(unsigned int c)
{
    switch (c)
    {
    case '\\':
    case '{':
    case '}': return {{'\\', static_cast<char>(c)}, 2, LowKind::Text};
    case 0x07: // a table cell mark keeps the cells' texts apart
    case 0x09: return {"\\tab", 4, LowKind::Keyword};
    case 0x0a: return {"\\line", 5, LowKind::Keyword};
    case 0x0b: return {"\\column", 7, LowKind::Keyword};
    case 0x0c: return {"\\page", 5, LowKind::Keyword};
    case 0xa0: return {"\\~", 2, LowKind::Symbol};
    default: break;
    }
    if (c < 0x20)
        return {"", 0, LowKind::Dropped};
    if (c >= 0x80)
        return {{'\\', '\'', UT_hexDigit(c >> 4), UT_hexDigit(c)}, 4, LowKind::Symbol};
    return {{static_cast<char>(c)}, 1, LowKind::Text};
}

constexpr std::array<LowEscape, 256> makeLowEscapes()
{
    std::array<LowEscape, 256> table{};
    for (unsigned int c = 0; c < table.size(); c++)
        table[c] = lowEscape(c);
    return table;
}

constexpr std::array<LowEscape, 256> kLowEscapes = makeLowEscapes();

// "00" to "99", so that numbers are written two digits at a time.
constexpr std::array<char, 200> makeDigitPairs()
{
    std::array<char, 200> pairs{};
    for (unsigned int k = 0; k < 100; k++)
    {
        pairs[2 * k] = static_cast<char>('0' + k / 10);
        pairs[2 * k + 1] = static_cast<char>('0' + k % 10);
    }
    return pairs;
}

constexpr std::array<char, 200> kDigitPairs = makeDigitPairs();

inline char* writeTwoDigits(char* p, unsigned int v)
{
    memcpy(p, &kDigitPairs[2 * v], 2);
    return p + 2;
}

// v below 100,000, without leading zeros.
inline char* writeDecimal(char* p, unsigned int v)
{
    if (v >= 10000)
    {
        *p++ = static_cast<char>('0' + v / 10000);
        v %= 10000;
        p = writeTwoDigits(p, v / 100);
        return writeTwoDigits(p, v % 100);
    }
    if (v >= 1000)
        return writeTwoDigits(writeTwoDigits(p, v / 100), v % 100);
    if (v >= 100)
    {
        *p++ = static_cast<char>('0' + v / 100);
        return writeTwoDigits(p, v % 100);
    }
    if (v >= 10)
        return writeTwoDigits(p, v);
    *p++ = static_cast<char>('0' + v);
    return p;
}

bool isSurrogate(UT_UCS2Char c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// c up to U+00FF; bKeyword follows the blank rule.
inline char* writeLow(char* p, UT_UCS2Char c, UT_Boolean& bKeyword)
{
    const LowEscape& escape = kLowEscapes[c];
    if (escape.kind == LowKind::Text && bKeyword)
        *p++ = ' ';
    memcpy(p, escape.text, sizeof(escape.text));
    if (escape.kind != LowKind::Dropped)
        bKeyword = escape.kind == LowKind::Keyword;
    return p + escape.length;
}

// c above U+00FF, a control word whose number is c as a signed 16-bit
// number.
_rtf_wide_escape wideEscape(UT_UCS2Char c)
{
    _rtf_wide_escape escape{};
    char* p = escape.m_text;
    memcpy(p, "\\uc0\\u", 6);
    p += 6;
    unsigned int v = c;
    if (v >= 0x8000)
    {
        *p++ = '-';
        v = 0x10000 - v;
    }
    escape.m_length = static_cast<uint8_t>(writeDecimal(p, v) - escape.m_text);
    escape.m_char = c;
    return escape;
}

using WideEscapes = std::array<_rtf_wide_escape, 256>;

inline char* writeWide(char* p, UT_UCS2Char c, WideEscapes& kept)
{
    _rtf_wide_escape& escape = kept[c & 0xff];
    if (escape.m_char != c)
        escape = wideEscape(c);
    memcpy(p, escape.m_text, sizeof(escape.m_text));
    return p + escape.m_length;
}

// c up to U+00FF in a group whose font entry is Cyrillic: readers take
// its 8-bit bytes as Windows-1251, so what that code page lacks is written
// as a Unicode escape.  The characters up to U+00FF that it has are at
// their own byte, and are written as everywhere else.
inline char* writeLowCyrillic(char* p, UT_UCS2Char c, UT_Boolean& bKeyword, WideEscapes& kept)
{
    if (c < 0x80 || UT_unicodeToWindows1251(c) >= 0)
        return writeLow(p, c, bKeyword);
    bKeyword = UT_TRUE;
    return writeWide(p, c, kept);
}

// The text of a run and its escapes, assembled here and handed to the
// writer in long pieces, with the blank rule carried across them.
class RtfTextPieces
{
public:
    // bCyrillic: the run's font entry is Cyrillic.
    RtfTextPieces(IE_Exp_RTF* pie, WideEscapes& wideEscapes, bool bCyrillic)
        : m_pie(pie), m_wideEscapes(wideEscapes), m_bCyrillic(bCyrillic),
          m_bKeyword(pie->_rtf_last_was_keyword())
    {
    }

    // Hands over what is gathered when what one joined unit may add would
    // not fit.
    void makeRoomForJoined()
    {
        if (kBufSize - m_used < kMaxJoinedBytes)
            flush();
    }

    // Writes the units from p on up to the first surrogate half, the end,
    // or as many as fit; returns where it stopped.
    const UT_UCS2Char* units(const UT_UCS2Char* p, const UT_UCS2Char* end)
    {
        return m_bCyrillic ? unitsIn<true>(p, end) : unitsIn<false>(p, end);
    }

    // A character from the joiner.  A pair is written as the two escapes
    // of its halves, as readers expect; a half without its partner arrives
    // as the replacement character, which is what the other writers give
    // for it too.
    void character(uint32_t code)
    {
        if (code >= 0x10000)
        {
            wide(static_cast<UT_UCS2Char>(0xD800 + ((code - 0x10000) >> 10)));
            wide(static_cast<UT_UCS2Char>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
        else if (code > 0xff)
            wide(static_cast<UT_UCS2Char>(code));
        else
        {
            const auto c = static_cast<UT_UCS2Char>(code);
            char* out = m_bCyrillic ? low<true>(m_buf + m_used, c, m_bKeyword)
                                    : low<false>(m_buf + m_used, c, m_bKeyword);
            m_used = static_cast<unsigned int>(out - m_buf);
        }
    }

    void flush()
    {
        m_pie->_rtf_prepared(m_buf, m_used, m_bKeyword);
        m_used = 0;
    }

private:
    // The position and the blank rule stay in locals while the stretch
    // lasts; the common, Western case keeps its loop to itself.
    template <bool kCyrillic>
    const UT_UCS2Char* unitsIn(const UT_UCS2Char* p, const UT_UCS2Char* end)
    {
        const size_t fit = (kBufSize - m_used) / kMaxUnitBytes;
        const UT_UCS2Char* stop = static_cast<size_t>(end - p) > fit ? p + fit : end;
        char* out = m_buf + m_used;
        UT_Boolean bKeyword = m_bKeyword;
        for (; p < stop; ++p)
        {
            const UT_UCS2Char c = *p;
            if (c <= 0xff)
                out = low<kCyrillic>(out, c, bKeyword);
            else if (isSurrogate(c))
                break;
            else
            {
                out = writeWide(out, c, m_wideEscapes);
                bKeyword = UT_TRUE;
            }
        }
        m_used = static_cast<unsigned int>(out - m_buf);
        m_bKeyword = bKeyword;
        return p;
    }

    // c up to U+00FF.
    template <bool kCyrillic>
    char* low(char* out, UT_UCS2Char c, UT_Boolean& bKeyword)
    {
        if constexpr (kCyrillic)
            return writeLowCyrillic(out, c, bKeyword, m_wideEscapes);
        else
            return writeLow(out, c, bKeyword);
    }

    void wide(UT_UCS2Char c)
    {
        m_used = static_cast<unsigned int>(writeWide(m_buf + m_used, c, m_wideEscapes) - m_buf);
        m_bKeyword = UT_TRUE;
    }

    IE_Exp_RTF* m_pie;
    WideEscapes& m_wideEscapes;
    const bool m_bCyrillic;
    UT_Boolean m_bKeyword;
    unsigned int m_used = 0;
    char m_buf[kBufSize + kCopySlack];
};

} // namespace

int compare_tabs(const void* p1, const void* p2)
{
    const auto* t1 = *static_cast<const _rtf_tab* const*>(p1);
    const auto* t2 = *static_cast<const _rtf_tab* const*>(p2);
    if (t1->m_iTabPosition < t2->m_iTabPosition)
        return -1;
    if (t1->m_iTabPosition > t2->m_iTabPosition)
        return 1;
    return 0;
}

s_RTF_ListenerWriteDoc::s_RTF_ListenerWriteDoc(PD_Document* pDocument, IE_Exp_RTF* pie,
                                               UT_Boolean bToRange)
    : m_pDocument(pDocument), m_pie(pie), m_bInSpan(UT_FALSE),
      m_bJustStartingDoc(bToRange ? UT_FALSE : UT_TRUE),
      m_bJustStartingSection(bToRange ? UT_FALSE : UT_TRUE), m_apiLastSpan(0),
      m_apiThisSection(0), m_apiThisBlock(0)
{
    _rtf_docfmt();
}

s_RTF_ListenerWriteDoc::~s_RTF_ListenerWriteDoc()
{
    _closeAll();
}

UT_Boolean s_RTF_ListenerWriteDoc::populate(FmtHandle, const PX_ChangeRecord* pcr)
{
    auto onSpan = [this, pcr](const PX_ChangeRecord_Span* pcrs) {
        const UT_UCS2Char* data = m_pDocument->getPointer(pcrs->getBufIndex());
        unsigned int length = pcrs->getLength();
        // A page break that opens a paragraph is the paragraph's own break:
        // as \page in its text, readers show an empty paragraph before it.
        if (m_bBlockEmpty && length > 0 && data[0] == 0x0c)
        {
            m_pie->_rtf_keyword("pagebb");
            data++;
            length--;
        }
        m_bBlockEmpty = false;
        if (length == 0)
            return;
        _openSpan(pcr->getIndexAP());
        _outputData(data, length);
    };
    // Pictures are written; fields write nothing.
    auto onObject = [this](const PX_ChangeRecord_Object* pcro) {
        m_bBlockEmpty = false;
        if (pcro->getObjectType() == OBJECT_IMAGE)
        {
            _closeSpan();
            _writeImageInRTF(pcro);
        }
        return UT_TRUE;
    };
    return IE_Exp_populate(pcr, onSpan, onObject);
}

void s_RTF_ListenerWriteDoc::_openSection(APIndex api)
{
    _rtf_open_section(api);
}

void s_RTF_ListenerWriteDoc::_openBlock(APIndex api)
{
    _rtf_open_block(api);
}

// ---------------------------------------------------------------------------
// Document, section and paragraph settings

void s_RTF_ListenerWriteDoc::_rtf_docfmt()
{
    auto docProp = [this](const char* szName) {
        return eval(szName, nullptr, nullptr, nullptr, m_pDocument);
    };

    m_pie->_rtf_keyword_ifnotdefault_twips("deftab", docProp("default-tab-interval"), 720);
    m_pie->_rtf_keyword("viewkind", 1);
    // The paper size is fixed.
    m_pie->_rtf_keyword_ifnotdefault_twips("paperw", "8.5in", 0);
    m_pie->_rtf_keyword_ifnotdefault_twips("paperh", "11in", 0);
    m_pie->_rtf_keyword_ifnotdefault_twips("margl", docProp("page-margin-left"), 1800);
    m_pie->_rtf_keyword_ifnotdefault_twips("margr", docProp("page-margin-right"), 1800);
    m_pie->_rtf_keyword_ifnotdefault_twips("margt", docProp("page-margin-top"), UT_kTwipsPerInch);
    m_pie->_rtf_keyword_ifnotdefault_twips("margb", docProp("page-margin-Bottom"), UT_kTwipsPerInch);
    m_pie->_rtf_keyword("widowctl");
}

void s_RTF_ListenerWriteDoc::_rtf_open_section(APIndex api)
{
    m_apiThisSection = api;
    const PP_AttrProp* pSectionAP = lookupAP(m_pDocument, api);
    const char* szColumns = eval("columns", nullptr, nullptr, pSectionAP, m_pDocument);
    const char* szColumnGap = eval("column-gap", nullptr, nullptr, pSectionAP, m_pDocument);

    m_pie->_rtf_nl();
    if (m_bJustStartingDoc)
        m_bJustStartingDoc = UT_FALSE;
    else
        m_pie->_rtf_keyword("sect");
    m_bJustStartingSection = UT_TRUE;

    m_pie->_rtf_keyword("sectd");
    m_pie->_rtf_keyword("sbknone");
    m_pie->_rtf_keyword_ifnotdefault("cols", szColumns, 1);
    m_pie->_rtf_keyword_ifnotdefault_twips("colsx", szColumnGap, 720);
}

void s_RTF_ListenerWriteDoc::_rtf_open_block(APIndex api)
{
    m_apiThisBlock = api;
    m_pie->_rtf_nl();
    if (m_bJustStartingSection)
        m_bJustStartingSection = UT_FALSE;
    else
        m_pie->_rtf_keyword("par");
    m_pie->_rtf_keyword("pard");
    // A paragraph's settings depend only on its own and its section's sets.
    writeKept(m_pie, m_blockKeywords, std::array<APIndex, 2>{m_apiThisSection, api},
              [this, api](_rtf_kept_keywords&) { _rtf_block_keywords(api); });
    m_bBlockEmpty = true;
}

void s_RTF_ListenerWriteDoc::_rtf_block_keywords(APIndex api)
{
    const PP_AttrProp* pSectionAP = lookupAP(m_pDocument, m_apiThisSection);
    const PP_AttrProp* pBlockAP = lookupAP(m_pDocument, api);
    auto blockProp = [&](const char* szName) {
        return eval(szName, nullptr, pBlockAP, pSectionAP, m_pDocument);
    };

    const char* szTextAlign = blockProp("text-align");
    const char* szFirstLineIndent = blockProp("text-indent");
    const char* szLeftIndent = blockProp("margin-left");
    const char* szRightIndent = blockProp("margin-right");
    const char* szTopMargin = blockProp("margin-top");
    const char* szBottomMargin = blockProp("margin-bottom");
    const char* szLineHeight = blockProp("line-height");
    const char* szKeepTogether = blockProp("keep-together");
    const char* szKeepWithNext = blockProp("keep-with-next");
    const char* szTabStops = blockProp("tabstops");

    if (equalsIgnoringCase(szTextAlign, "right"))
        m_pie->_rtf_keyword("qr");
    else if (equalsIgnoringCase(szTextAlign, "center"))
        m_pie->_rtf_keyword("qc");
    else if (equalsIgnoringCase(szTextAlign, "justify"))
        m_pie->_rtf_keyword("qj");

    m_pie->_rtf_keyword_ifnotdefault_twips("fi", szFirstLineIndent, 0);
    m_pie->_rtf_keyword_ifnotdefault_twips("li", szLeftIndent, 0);
    m_pie->_rtf_keyword_ifnotdefault_twips("ri", szRightIndent, 0);
    m_pie->_rtf_keyword_ifnotdefault_twips("sb", szTopMargin, 0);
    m_pie->_rtf_keyword_ifnotdefault_twips("sa", szBottomMargin, 0);

    // Single spacing is the text "1.0" exactly; "1.00" still writes \sl240.
    if (szLineHeight && strcmp(szLineHeight, "1.0") != 0)
    {
        double v = UT_convertDimensionless(szLineHeight);
        if (v != 0)
        {
            m_pie->_rtf_keyword("sl", UT_clampToInt(v * 240.0));
            m_pie->_rtf_keyword("slmult", 1);
        }
    }

    if (equalsIgnoringCase(szKeepTogether, "yes"))
        m_pie->_rtf_keyword("keep");
    if (equalsIgnoringCase(szKeepWithNext, "yes"))
        m_pie->_rtf_keyword("keepn");

    if (szTabStops && *szTabStops)
        _rtf_tabstops(szTabStops);
}

void s_RTF_ListenerWriteDoc::_rtf_tabstops(const char* szTabStops)
{
    UT_Vector vecTabs;
    const char* pStart = szTabStops;
    for (;;)
    {
        const char* pEnd = strchr(pStart, ',');
        if (!pEnd)
            pEnd = pStart + strlen(pStart);

        const char* pSlash = static_cast<const char*>(memchr(pStart, '/', pEnd - pStart));
        const char* pPosEnd = pSlash ? pSlash : pEnd;
        std::string position(pStart, pPosEnd);
        if (position.size() > kMaxTabPosition)
            position.resize(kMaxTabPosition);

        auto* pTab = new _rtf_tab{"tx", nullptr, 0};
        if (pSlash && pSlash + 1 < pEnd)
        {
            switch (pSlash[1])
            {
            case 'R': pTab->m_szTabTypeKeyword = "tqr"; break;
            case 'C': pTab->m_szTabTypeKeyword = "tqc"; break;
            case 'D': pTab->m_szTabTypeKeyword = "tqdec"; break;
            case 'B': pTab->m_szTabKindKeyword = "tb"; break;
            default: break;
            }
        }
        pTab->m_iTabPosition =
            UT_clampToInt(UT_convertToPoints(position.c_str()) * UT_kTwipsPerPoint);
        vecTabs.addItem(pTab);

        if (!*pEnd)
            break;
        pStart = pEnd + 1;
        while (*pStart == ' ')
            pStart++;
    }

    vecTabs.qsort(compare_tabs);

    for (unsigned int k = 0; k < vecTabs.getItemCount(); k++)
    {
        auto* pTab = static_cast<_rtf_tab*>(vecTabs.getNthItem(k));
        if (pTab->m_szTabTypeKeyword)
            m_pie->_rtf_keyword(pTab->m_szTabTypeKeyword);
        m_pie->_rtf_keyword(pTab->m_szTabKindKeyword, pTab->m_iTabPosition);
        delete pTab;
    }
}

// ---------------------------------------------------------------------------
// Character groups and text

void s_RTF_ListenerWriteDoc::_openSpan(APIndex apiSpan)
{
    if (m_bInSpan && m_apiLastSpan == apiSpan)
        return;
    _closeSpan();
    // A group's keywords depend only on its three formatting sets; its
    // brace is kept with them, so that both take one write.
    const _rtf_kept_keywords& kept = writeKept(
        m_pie, m_spanKeywords, std::array<APIndex, 3>{m_apiThisSection, m_apiThisBlock, apiSpan},
        [this, apiSpan](_rtf_kept_keywords& keywords) {
            m_pie->_rtf_open_brace();
            keywords.m_iFontCharset = _rtf_span_keywords(apiSpan);
        });
    m_iSpanCharset = kept.m_iFontCharset;
    m_bInSpan = UT_TRUE;
    m_apiLastSpan = apiSpan;
}

int s_RTF_ListenerWriteDoc::_rtf_span_keywords(APIndex apiSpan)
{
    const PP_AttrProp* pSectionAP = lookupAP(m_pDocument, m_apiThisSection);
    const PP_AttrProp* pBlockAP = lookupAP(m_pDocument, m_apiThisBlock);
    const PP_AttrProp* pSpanAP = lookupAP(m_pDocument, apiSpan);
    auto spanProp = [&](const char* szName) {
        return eval(szName, pSpanAP, pBlockAP, pSectionAP, m_pDocument);
    };

    int ndxColor = m_pie->_findColor(spanProp("color"));
    if (ndxColor != 0)
        m_pie->_rtf_keyword("cf", ndxColor);

    _rtf_font_info fi = {pSpanAP, pBlockAP, pSectionAP};
    m_pie->_rtf_keyword("f", m_pie->_findFont(&fi));

    int halfPoints = UT_clampToInt(2.0 * UT_convertToPoints(spanProp("font-size")));
    if (halfPoints != 24)
        m_pie->_rtf_keyword("fs", halfPoints);

    if (equalsIgnoringCase(spanProp("font-style"), "italic"))
        m_pie->_rtf_keyword("i");
    if (equalsIgnoringCase(spanProp("font-weight"), "bold"))
        m_pie->_rtf_keyword("b");

    const char* szDecoration = spanProp("text-decoration");
    if (szDecoration && *szDecoration)
    {
        if (strstr(szDecoration, "underline"))
            m_pie->_rtf_keyword("ul");
        if (strstr(szDecoration, "overline"))
            m_pie->_rtf_keyword("ol");
        if (strstr(szDecoration, "line-through"))
            m_pie->_rtf_keyword("strike");
    }

    const char* szPosition = spanProp("text-position");
    if (szPosition && *szPosition)
    {
        if (equalsIgnoringCase(szPosition, "superscript"))
            m_pie->_rtf_keyword("super");
        else if (equalsIgnoringCase(szPosition, "subscript"))
            m_pie->_rtf_keyword("sub");
    }

    // The group's end makes the text after it visible again.
    if (IE_Exp_isHiddenRun(m_pDocument, apiSpan))
        m_pie->_rtf_keyword("v");

    // The font entry's name is the font-family the first walk found for the same sets.
    return IE_Exp_RTF::_rtf_font_charset(spanProp("font-family"));
}

void s_RTF_ListenerWriteDoc::_closeSpan()
{
    // A half still waiting is written in its own run, before the run ends.
    m_joiner.flush([this](uint32_t code) {
        const UT_UCS2Char c = static_cast<UT_UCS2Char>(code);
        _outputData(&c, 1);
    });
    if (!m_bInSpan)
        return;
    m_pie->_rtf_close_brace();
    m_bInSpan = UT_FALSE;
}

void s_RTF_ListenerWriteDoc::_closeBlock()
{
    m_apiThisBlock = 0;
}

void s_RTF_ListenerWriteDoc::_closeSection()
{
    m_apiThisSection = 0;
}

void s_RTF_ListenerWriteDoc::_outputData(const UT_UCS2Char* data, unsigned int length)
{
    // The joiner is only needed around surrogate halves; other units go
    // straight to the pieces, a stretch at a time.
    RtfTextPieces pieces(m_pie, m_wideEscapes, m_iSpanCharset == IE_Exp_RTF::kCyrillicCharset);
    const UT_UCS2Char* const end = data + length;
    while (data < end)
    {
        pieces.makeRoomForJoined();
        if (m_joiner.pending() || isSurrogate(*data))
            m_joiner.put(*data++, [&pieces](uint32_t code) { pieces.character(code); });
        else
            data = pieces.units(data, end);
    }
    pieces.flush();
}

// ---------------------------------------------------------------------------
// Pictures

void s_RTF_ListenerWriteDoc::_writeImageInRTF(const PX_ChangeRecord_Object* pcro)
{
    const PP_AttrProp* pImageAP = lookupAP(m_pDocument, pcro->getIndexAP());
    if (!pImageAP)
        return;
    const char* szDataID = nullptr;
    if (!pImageAP->getAttribute("dataid", szDataID) || !szDataID)
        return;
    const UT_ByteBuf* pbb = nullptr;
    if (!m_pDocument->getDataItemDataByName(szDataID, &pbb, nullptr, nullptr) || !pbb)
        return;

    const char* szWidth = nullptr;
    const char* szHeight = nullptr;
    bool bWidth = pImageAP->getProperty("width", szWidth);
    bool bHeight = pImageAP->getProperty("height", szHeight);

    // Data that is not a PNG with a readable header gets the size 0 x 0.
    int iWidth = 0;
    int iHeight = 0;
    if (!UT_PNG_getDimensions(pbb, iWidth, iHeight))
        iWidth = iHeight = 0;

    m_pie->_rtf_open_brace();
    m_pie->_rtf_keyword("*");
    m_pie->_rtf_keyword("shppict");
    m_pie->_rtf_open_brace();
    m_pie->_rtf_keyword("pict");
    m_pie->_rtf_keyword("pngblip");
    m_pie->_rtf_keyword("picw", iWidth);
    m_pie->_rtf_keyword("pich", iHeight);
    if (bWidth)
        m_pie->_rtf_keyword_ifnotdefault_twips("picwgoal", szWidth, 0);
    if (bHeight)
        m_pie->_rtf_keyword_ifnotdefault_twips("pichgoal", szHeight, 0);
    m_pie->_rtf_nl();

    // The tag is the time as a 32-bit number, whatever the width of time_t.
    const int iTag = static_cast<int>(static_cast<uint32_t>(IE_Exp_RTF::currentTime()));
    char szUid[40];
    snprintf(szUid, sizeof(szUid), "%032x", static_cast<unsigned int>(iTag));
    m_pie->_rtf_keyword("bliptag", iTag);
    m_pie->_rtf_open_brace();
    m_pie->_rtf_keyword("*");
    m_pie->_rtf_keyword("blipuid");
    m_pie->_rtf_chardata(szUid, static_cast<unsigned int>(strlen(szUid)));
    m_pie->_rtf_close_brace();

    // 32 bytes, as 64 hexadecimal digits, on each line.
    const unsigned int length = pbb->getLength();
    const unsigned char* pData = length ? pbb->getPointer(0) : nullptr;
    char line[64];
    for (unsigned int k = 0; k < length; k += 32)
    {
        unsigned int n = (length - k < 32) ? length - k : 32;
        for (unsigned int j = 0; j < n; j++)
        {
            line[2 * j] = UT_hexDigit(pData[k + j] >> 4);
            line[2 * j + 1] = UT_hexDigit(pData[k + j]);
        }
        m_pie->_rtf_nl();
        m_pie->_rtf_chardata(line, 2 * n);
    }

    m_pie->_rtf_close_brace();
    m_pie->_rtf_close_brace();
}
