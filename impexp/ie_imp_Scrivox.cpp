#include "ie_imp_Scrivox.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <expat.h>

#include "pd_Document.h"
#include "plat_textmode.h"
#include "pd_Style.h"
#include "ut_base64.h"
#include "ut_ctype.h"
#include "ut_misc.h"
#include "ut_string.h"
#include "ut_xmlfeed.h"
#include "ut_xmlkept.h"

namespace {

// Open elements of any kind beyond this depth: malformed input.
constexpr unsigned int kMaxOpenElements = 10000;
// A gzip stream may inflate to this many bytes besides the text and data
// items the budget pays for; beyond that it is taken as malformed.  The
// budget bounds what the document built costs and, as each element counts,
// the elements read; this bounds the time spent on the rest, which the
// document does not keep (blanks, comments, values of unknown elements) and
// which a small file can hold by the hundred megabytes.  A bound on the
// total, not on the ratio to the file's size: our own writer packs a
// document of empty paragraphs some 250 times.
constexpr uint64_t kMaxInflated = 256u << 20;
// Input is paid for by what the budget counts for text and data items, this
// many bytes a byte counted: a character the writer escapes ("&#x430;")
// counts 2 bytes for 7 read, Base64 3 for 4 and a line end in 73.
constexpr uint64_t kInputPaidPerByte = 4;
constexpr unsigned int kTextBufSize = 1024; // characters

// What the pieces of a document cost in memory, in bytes, as measured on a
// 64-bit build (glibc's allocator): a paragraph or section mark, a new run
// of text or an object in the fragment list; a formatting set with the
// document's note of it, each hashed table it has (one for attributes, one
// for properties), and each entry beside the bytes of its name and value;
// a style, a data item and a character.
constexpr uint64_t kStruxCost = 128;
constexpr uint64_t kTextRunCost = 104;
constexpr uint64_t kObjectCost = 96;
constexpr uint64_t kSetCost = 200;
constexpr uint64_t kTableCost = 336;
constexpr uint64_t kEntryCost = 96;
constexpr uint64_t kStyleCost = 160;
constexpr uint64_t kDataItemCost = 1280;
constexpr uint64_t kCharCost = sizeof(UT_UCS2Char);
// What the allocator adds to a string of its own.
constexpr uint64_t kStringCost = 16;
// Every element, known or not, counts this much for the work of reading it
// (expat's tag, the callbacks), about what as many characters of text cost:
// a file of nothing but empty elements, which the document keeps nothing
// of, is read only as long as the budget lasts.
constexpr uint64_t kElementCost = 16;
// A formatting remembered for "c" elements alike: the entry of the memo,
// the formatting's record, the key's copy and the list's pointers come on
// top of the set, the key and the props text.
constexpr uint64_t kMemoEntryCost = 224;
// The longest list the document keeps a copy of (pt_VarSet.cpp).
constexpr uint64_t kRememberedText = 1024;

// Parse states: where in the element tree the reader is.
enum
{
    STATE_OUTSIDE = 0,
    STATE_DOCUMENT = 1,
    STATE_SECTION = 2,
    STATE_PARAGRAPH = 3,
    STATE_DATA = 4,
    STATE_DATA_ITEM = 5,
    STATE_STYLES = 6,
    STATE_STYLE = 7,
};

// Element kinds.
enum
{
    TT_OTHER = 0,
    TT_DOCUMENT = 1,
    TT_SECTION = 2,
    TT_BLOCK = 3,
    TT_INLINE = 4,
    TT_IMAGE = 5,
    TT_FIELD = 6,
    TT_BREAK = 7,
    TT_DATASECTION = 8,
    TT_DATAITEM = 9,
    TT_COLBREAK = 10,
    TT_PAGEBREAK = 11,
    TT_STYLESECTION = 12,
    TT_STYLE = 13,
};

struct _TokenTable
{
    const char* m_name;
    int m_type;
};

const _TokenTable s_Tokens[] = {
    {"scrivox", TT_DOCUMENT},   {"kemt", TT_DOCUMENT},   {"section", TT_SECTION},
    {"p", TT_BLOCK},            {"c", TT_INLINE},        {"i", TT_IMAGE},
    {"image", TT_IMAGE},        {"f", TT_FIELD},         {"field", TT_FIELD},
    {"br", TT_BREAK},           {"data", TT_DATASECTION}, {"d", TT_DATAITEM},
    {"cbr", TT_COLBREAK},       {"pbr", TT_PAGEBREAK},   {"styles", TT_STYLESECTION},
    {"s", TT_STYLE},            {"*", TT_OTHER},
};
constexpr unsigned int kTokenCount = sizeof(s_Tokens) / sizeof(s_Tokens[0]);

// The row of the name; the last row ("*") is never compared and takes
// every name no other row has.  Every row's name starts with a small
// letter, which only that letter and its capital fold to: an unknown
// element, which may come by the million, is mostly told apart by its
// first byte.
unsigned int s_mapNameToToken(const char* name)
{
    const char first = static_cast<char>(name[0] | 0x20);
    for (unsigned int k = 0; k + 1 < kTokenCount; k++)
        if (s_Tokens[k].m_name[0] == first && UT_stricmp(s_Tokens[k].m_name, name) == 0)
            return k;
    return kTokenCount - 1;
}

int tokenKind(const char* name)
{
    return s_Tokens[s_mapNameToToken(name)].m_type;
}

// What a formatting set made from the list costs: each name and value, and
// the properties a "props" value holds, one entry each; and the document's
// copy of the list, which it keeps when the list is short.
uint64_t listCost(const char* const* attributes)
{
    uint64_t cost = kSetCost;
    uint64_t text = 0;
    bool attributeTable = false;
    bool propertyTable = false;
    for (const char* const* a = attributes; a && a[0]; a += 2)
    {
        const char* value = a[1] ? a[1] : "";
        const size_t bytes = strlen(a[0]) + strlen(value);
        uint64_t entries = 1;
        if (strcmp(a[0], "props") == 0)
        {
            propertyTable = true;
            for (const char* c = value; *c; c++)
                entries += *c == ';';
        }
        else
            attributeTable = true;
        cost += entries * kEntryCost + bytes;
        text += bytes + 4;
        if (!a[1])
            break;
    }
    cost += (attributeTable + propertyTable) * kTableCost;
    return cost + (text <= kRememberedText ? text : 0);
}

// The state an element's start (or end) requires and the state it leaves,
// by element kind; kind 0, an unknown element, changes nothing.
struct StateRule
{
    int required;
    int next;
};

const StateRule kStartRules[] = {
    {0, 0},                                  // other
    {STATE_OUTSIDE, STATE_DOCUMENT},         // scrivox, kemt
    {STATE_DOCUMENT, STATE_SECTION},         // section
    {STATE_SECTION, STATE_PARAGRAPH},        // p
    {STATE_PARAGRAPH, STATE_PARAGRAPH},      // c
    {STATE_PARAGRAPH, STATE_PARAGRAPH},      // image
    {STATE_PARAGRAPH, STATE_PARAGRAPH},      // field
    {STATE_PARAGRAPH, STATE_PARAGRAPH},      // br
    {STATE_DOCUMENT, STATE_DATA},            // data
    {STATE_DATA, STATE_DATA_ITEM},           // d
    {STATE_PARAGRAPH, STATE_PARAGRAPH},      // cbr
    {STATE_PARAGRAPH, STATE_PARAGRAPH},      // pbr
    {STATE_DOCUMENT, STATE_STYLES},          // styles
    {STATE_STYLES, STATE_STYLE},             // s
};

const StateRule kEndRules[] = {
    {0, 0},                                  // other
    {STATE_DOCUMENT, STATE_OUTSIDE},         // scrivox, kemt
    {STATE_SECTION, STATE_DOCUMENT},         // section
    {STATE_PARAGRAPH, STATE_SECTION},        // p
    {STATE_PARAGRAPH, STATE_PARAGRAPH},      // c
    {STATE_PARAGRAPH, STATE_PARAGRAPH},      // image
    {STATE_PARAGRAPH, STATE_PARAGRAPH},      // field
    {STATE_PARAGRAPH, STATE_PARAGRAPH},      // br
    {STATE_DATA, STATE_DOCUMENT},            // data
    {STATE_DATA_ITEM, STATE_DATA},           // d
    {STATE_PARAGRAPH, STATE_PARAGRAPH},      // cbr
    {STATE_PARAGRAPH, STATE_PARAGRAPH},      // pbr
    {STATE_STYLES, STATE_DOCUMENT},          // styles
    {STATE_STYLE, STATE_STYLES},             // s
};

// Control characters XML refuses become line ends, which paragraph text
// reads as blanks.
void replaceRefusedControls(char* buf, int n)
{
    for (int k = 0; k < n; k++)
    {
        const unsigned char c = static_cast<unsigned char>(buf[k]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            buf[k] = '\r';
    }
}

extern "C" void startElement(void* userData, const XML_Char* name, const XML_Char** atts)
{
    IE_Imp_Scrivox_1* pie = static_cast<IE_Imp_Scrivox_1*>(userData);
    pie->_startElement(name, atts);
}

extern "C" void endElement(void* userData, const XML_Char* name)
{
    IE_Imp_Scrivox_1* pie = static_cast<IE_Imp_Scrivox_1*>(userData);
    pie->_endElement(name);
}

extern "C" void charData(void* userData, const XML_Char* s, int len)
{
    IE_Imp_Scrivox_1* pie = static_cast<IE_Imp_Scrivox_1*>(userData);
    pie->_charData(s, len);
}

extern "C" void startDoctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    static_cast<IE_Imp_Scrivox_1*>(userData)->_startDoctype();
}

} // namespace

// ---------------------------------------------------------------------------
// Plain form

IE_Imp_Scrivox_1::IE_Imp_Scrivox_1(PD_Document* pDocument)
    : IE_Imp(pDocument), m_iStatus(STATUS_OK), m_iParseState(STATE_OUTSIDE), m_pendingBytes{},
      m_iPendingBytes(0), m_iExpectedBytes(0), m_bLastWasCR(UT_FALSE), m_currentDataItem(0),
      m_currentDataItemName(nullptr), m_currentDataItemMimeType(nullptr),
      m_currentDataItemBase64(UT_TRUE), m_fp(nullptr), m_iOpenElements(0)
{
}

IE_Imp_Scrivox_1::~IE_Imp_Scrivox_1()
{
    free(m_currentDataItemName);
    free(m_currentDataItemMimeType);
    _freeInlineAttributes();
}

void IE_Imp_Scrivox_1::_freeInlineAttributes()
{
    for (uint32_t k = 0; k < m_vecInlineFmt.getItemCount(); k++)
        free(m_vecInlineFmt.getNthItem(k));
    m_vecInlineFmt.clear();
}

UT_Boolean IE_Imp_Scrivox_1::RecognizeContents(const char* szBuf, unsigned int iNumbytes)
{
    static const char kElement[] = "<scrivox ";
    static const char kComment[] = "<!-- This file is an Scrivox document.";
    const std::string_view buf(szBuf, iNumbytes);
    auto startsAt = [&buf](unsigned int pos, std::string_view text) {
        return buf.compare(pos, text.size(), text) == 0;
    };
    unsigned int pos = 0;
    for (int line = 0; line < 6; line++)
    {
        if (iNumbytes - pos < 9)
            return UT_FALSE;
        if (startsAt(pos, kElement))
            return UT_TRUE;
        if (iNumbytes - pos < 38)
            return UT_FALSE;
        if (startsAt(pos, kComment))
            return UT_TRUE;
        // Step to the next line; CR LF, LF CR, LF LF and CR CR are one break.
        while (szBuf[pos] != '\r' && szBuf[pos] != '\n')
        {
            pos++;
            if (pos + 2 >= iNumbytes)
                return UT_FALSE;
        }
        pos++;
        if (szBuf[pos] == '\r' || szBuf[pos] == '\n')
            pos++;
    }
    return UT_FALSE;
}

StatusCode IE_Imp_Scrivox_1::pasteFromBuffer(PD_DocumentRange*, unsigned char*, unsigned int)
{
    return STATUS_FAILED;
}

UT_Boolean IE_Imp_Scrivox_1::_openFile(const char* szFilename)
{
    m_fp = szFilename ? plat_fopen(szFilename, "r") : nullptr;
    return m_fp ? UT_TRUE : UT_FALSE;
}

int IE_Imp_Scrivox_1::_readBytes(char* buf, unsigned int count)
{
    const size_t n = fread(buf, 1, count, m_fp);
    if (n < count && ferror(m_fp))
        return -1;
    return static_cast<int>(n);
}

void IE_Imp_Scrivox_1::_closeFile()
{
    if (m_fp)
        fclose(m_fp);
    m_fp = nullptr;
}

StatusCode IE_Imp_Scrivox_1::importFile(const char* szFilename)
{
    if (!_openFile(szFilename))
    {
        m_iStatus = STATUS_INPUT_UNREADABLE;
        _closeFile();
        return m_iStatus;
    }

    // The sets the document holds already (the built-in styles') are not
    // the file's.
    const PP_AttrProp* pAP = nullptr;
    while (m_pDocument->getAttrProp(m_iSetsSeen, &pAP))
        m_iSetsSeen++;

    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, startElement, endElement);
    XML_SetCharacterDataHandler(parser, charData);
    // The format has no DOCTYPE: refused before its first declaration.
    XML_SetStartDoctypeDeclHandler(parser, startDoctype);
    m_parser = parser;

    UT_XMLFeedSteps steps;
    steps.read = [this](char* buf, unsigned int count) { return _parserFits(count) ? _readBytes(buf, count) : -1; };
    steps.rewrite = replaceRefusedControls;
    steps.admit = [this](const char* buf, int n) { return _admitBlock(buf, n); };
    steps.keepGoing = [this]() { return m_iStatus == STATUS_OK; };
    switch (UT_feedXML(parser, steps, &m_feedCounts))
    {
    case UT_XMLFEED_NO_MEMORY:
        m_iStatus = STATUS_OUT_OF_MEMORY;
        break;
    case UT_XMLFEED_READ_FAILED:
    case UT_XMLFEED_MALFORMED:
        m_iStatus = STATUS_MALFORMED_INPUT;
        break;
    default:
        break;
    }

    m_parser = nullptr;
    XML_ParserFree(parser);
    _closeFile();
    return m_iStatus;
}

// ---------------------------------------------------------------------------
// The budget

UT_Boolean IE_Imp_Scrivox_1::_charge(uint64_t bytes)
{
    m_iUsed += bytes;
    if (m_iUsed > m_iPeak)
        m_iPeak = m_iUsed;
    if (m_iUsed <= m_iBudget)
        return UT_TRUE;
    _refuse();
    return UT_FALSE;
}

void IE_Imp_Scrivox_1::_release(uint64_t bytes)
{
    m_iUsed -= bytes < m_iUsed ? bytes : m_iUsed;
}

void IE_Imp_Scrivox_1::_refuse()
{
    if (m_iStatus == STATUS_OK)
        m_iStatus = STATUS_MALFORMED_INPUT;
    // Nothing more of the block already read is parsed.
    if (m_parser)
        XML_StopParser(m_parser, XML_FALSE);
}

UT_Boolean IE_Imp_Scrivox_1::_hasNewSet() const
{
    const PP_AttrProp* pAP = nullptr;
    return m_pDocument->getAttrProp(m_iSetsSeen, &pAP);
}

void IE_Imp_Scrivox_1::_chargeNewSets(const char* const* attributes)
{
    uint64_t cost = 0;
    while (_hasNewSet())
    {
        m_iSetsSeen++;
        if (cost == 0)
            cost = listCost(attributes);
        if (!_charge(cost))
            return;
    }
}

void IE_Imp_Scrivox_1::_startDoctype()
{
    _refuse();
}

UT_Boolean IE_Imp_Scrivox_1::_parserFits(unsigned int count)
{
    if (m_kept.nextBlockFits(m_iUsed, m_iBudget, m_feedCounts.unfinished, count))
        return UT_TRUE;
    if (m_iStatus == STATUS_OK)
        m_iStatus = STATUS_MALFORMED_INPUT;
    return UT_FALSE;
}

UT_Boolean IE_Imp_Scrivox_1::_admitBlock(const char* buf, int n)
{
    if (m_kept.admitsBlock(buf, static_cast<size_t>(n), m_iUsed, m_iBudget, m_feedCounts.unfinished))
        return UT_TRUE;
    if (m_iStatus == STATUS_OK)
        m_iStatus = STATUS_MALFORMED_INPUT;
    return UT_FALSE;
}

UT_Boolean IE_Imp_Scrivox_1::_chargeStartTag(const char* name, const char** attributes)
{
    _release(m_kept.reserved());
    const uint64_t room = m_iBudget > m_iUsed + kElementCost ? m_iBudget - m_iUsed - kElementCost : 0;
    if (!_charge(kElementCost + m_kept.newNames(name, attributes, room)) ||
        !_charge(UT_XMLKept::openElement(name)))
        return UT_FALSE;
    m_kept.tagStarted();
    return _charge(m_kept.reserved());
}

void IE_Imp_Scrivox_1::_appendPiece(int kind, const char** attributes)
{
    m_bInTextRun = UT_FALSE;
    const bool mark = kind == TT_SECTION || kind == TT_BLOCK;
    if (!_charge(mark ? kStruxCost : kObjectCost))
        return;
    if (mark)
        _check(m_pDocument->appendStrux(kind == TT_SECTION ? STRUX_SECTION : STRUX_BLOCK, attributes));
    else
        _check(m_pDocument->appendObject(kind == TT_IMAGE ? OBJECT_IMAGE : OBJECT_FIELD, attributes));
    _chargeNewSets(attributes);
}

void IE_Imp_Scrivox_1::_appendStyle(const char** attributes)
{
    // A name met before (the first definition wins) makes no style.
    const char* szName = UT_getAttribute("name", attributes);
    PD_Style* pStyle = nullptr;
    if (szName && *szName && !m_pDocument->getStyle(szName, &pStyle) && !_charge(kStyleCost))
        return;
    _check(m_pDocument->appendStyle(attributes));
    _chargeNewSets(attributes);
}

UT_Boolean IE_Imp_Scrivox_1::_chargeDataItemText(unsigned int length)
{
    m_iDataItemHeld += length;
    m_iContentCharged += length;
    return _charge(length);
}

UT_Boolean IE_Imp_Scrivox_1::_appendSpan(const UT_UCS2Char* p, unsigned int length)
{
    if (!_applyInlineFmt())
        return UT_FALSE;
    if (!_charge(kCharCost * length + (m_bInTextRun ? 0 : kTextRunCost)))
        return UT_FALSE;
    m_iContentCharged += kCharCost * length;
    m_bInTextRun = UT_TRUE;
    if (m_pDocument->appendSpan(p, length))
        return UT_TRUE;
    _check(UT_FALSE);
    return UT_FALSE;
}

UT_Boolean IE_Imp_Scrivox_1::_appendFmt(const char** attributes)
{
    // Text after other formatting starts a run of its own.
    m_bInTextRun = UT_FALSE;
    if (!m_pDocument->appendFmt(attributes))
        return UT_FALSE;
    _chargeNewSets(attributes);
    return UT_TRUE;
}

// ---------------------------------------------------------------------------
// Elements

UT_Boolean IE_Imp_Scrivox_1::_moveState(int required, int next)
{
    if (m_iParseState != required)
    {
        m_iStatus = STATUS_MALFORMED_INPUT;
        return UT_FALSE;
    }
    m_iParseState = next;
    return UT_TRUE;
}

void IE_Imp_Scrivox_1::_check(UT_Boolean ok)
{
    if (!ok && m_iStatus == STATUS_OK)
        m_iStatus = STATUS_FAILED;
}

void IE_Imp_Scrivox_1::_startElement(const char* name, const char** attributes)
{
    if (m_iStatus != STATUS_OK)
        return;
    if (++m_iOpenElements > kMaxOpenElements)
    {
        m_iStatus = STATUS_MALFORMED_INPUT;
        return;
    }
    if (!_chargeStartTag(name, attributes))
        return;
    const int kind = tokenKind(name);
    // An unknown element is ignored; its text counts for the enclosing one.
    if (kind == TT_OTHER || !_moveState(kStartRules[kind].required, kStartRules[kind].next))
        return;

    switch (kind)
    {
    case TT_SECTION:
    case TT_BLOCK:
    case TT_IMAGE:
    case TT_FIELD:
        _appendPiece(kind, attributes);
        return;
    case TT_INLINE:
        // The document is handed the formatting when text comes.
        if (_pushInlineFmt(attributes) && !m_inline.back().fmt)
            _check(UT_FALSE);
        return;
    case TT_BREAK:
    case TT_COLBREAK:
    case TT_PAGEBREAK:
    {
        const UT_UCS2Char c = kind == TT_BREAK ? 0x000A : kind == TT_COLBREAK ? 0x000B : 0x000C;
        _appendSpan(&c, 1);
        return;
    }
    case TT_DATAITEM:
        _startDataItem(attributes);
        return;
    case TT_STYLE:
        _appendStyle(attributes);
        return;
    default:
        return;
    }
}

void IE_Imp_Scrivox_1::_endElement(const char* name)
{
    if (m_iStatus != STATUS_OK)
        return;
    m_iOpenElements--;
    _release(UT_XMLKept::openElement(name));
    const int kind = tokenKind(name);
    if (kind == TT_INLINE && _getInlineDepth() == 0)
    {
        m_iStatus = STATUS_MALFORMED_INPUT;
        return;
    }
    if (kind == TT_OTHER || !_moveState(kEndRules[kind].required, kEndRules[kind].next))
        return;

    switch (kind)
    {
    case TT_BLOCK:
        // Inline formatting must not outlive its paragraph.
        if (_getInlineDepth() > 0)
            m_iStatus = STATUS_MALFORMED_INPUT;
        return;
    case TT_INLINE:
        _popInlineFmt();
        return;
    case TT_DATAITEM:
        _endDataItem();
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------
// Inline formatting: the attributes of every open "c", outermost first

namespace {

// Formatting is remembered for "c" elements alike when its lists are at
// most this long (the document remembers sets by lists as long).
constexpr size_t kMemoText = 1024;

} // namespace

UT_Boolean IE_Imp_Scrivox_1::_pushInlineFmt(const char** attributes)
{
    // The copies of the element's attributes, held while it is open.
    uint64_t copies = 0;
    for (const char** a = attributes; a && *a; a++)
        copies += strlen(*a) + 1 + kStringCost;
    if (!_charge(copies))
        return UT_FALSE;
    const uintptr_t start = m_vecInlineFmt.getItemCount();
    for (const char** a = attributes; a && *a; a++)
    {
        char* copy = nullptr;
        if (!UT_XML_cloneString(copy, *a) || m_vecInlineFmt.addItem(copy) != 0)
        {
            free(copy);
            m_iStatus = STATUS_FAILED;
            return UT_FALSE;
        }
    }
    if (!m_stackFmtStartIndex.push(reinterpret_cast<void*>(start + 1)))
    {
        m_iStatus = STATUS_FAILED;
        return UT_FALSE;
    }

    // An element of no attributes has the formatting around it, or none.
    if (!attributes || !attributes[0])
    {
        if (m_inline.empty() && !m_noFmt)
        {
            auto none = std::make_shared<InlineFmt>();
            none->serial = 0;
            none->list.push_back(nullptr);
            m_noFmt = std::move(none);
        }
        m_inline.push_back({m_inline.empty() ? m_noFmt : m_inline.back().fmt, copies});
        return UT_TRUE;
    }

    const InlineFmt* outer = m_inline.empty() ? nullptr : m_inline.back().fmt.get();
    // The key of the memo: the formatting around, then the element's own
    // names and values, each ended by a zero byte.
    const uint64_t outerSerial = outer ? outer->serial : 0;
    std::string& key = m_memoKey;
    key.assign(reinterpret_cast<const char*>(&outerSerial), sizeof outerSerial);
    for (const char** a = attributes; a && *a && key.size() <= kMemoText; a++)
        key.append(*a, strlen(*a) + 1);
    const bool memoable = key.size() <= kMemoText;
    if (memoable)
    {
        const auto known = m_inlineMemo.find(key);
        if (known != m_inlineMemo.end())
        {
            m_inline.push_back({known->second, copies});
            return UT_TRUE;
        }
    }

    // The set is held while the element is open, or for the rest of the
    // read when it is remembered.  Making it is work the budget pays for
    // too, which stays counted: a file can make sets over and over only as
    // long as the budget lasts.
    const uint64_t held = listCost(attributes);
    m_inline.push_back({nullptr, copies + held});
    if (!_charge(held + kSetCost))
        return UT_FALSE;
    // The element's own attributes first, so that they win; then whatever
    // the enclosing "c" elements set that this one does not.
    auto fmt = std::make_shared<InlineFmt>();
    fmt->serial = ++m_iInlineFmtsMade;
    PP_AttrProp& set = fmt->set;
    if (!set.setAttributes(attributes))
        return UT_TRUE; // the document would refuse these attributes too
    const char* n = nullptr;
    const char* v = nullptr;
    // Each entry copied counts, and stays counted once the element closes:
    // deep formatting reopened again and again is paid for each time.
    uint64_t copied = 0;
    if (outer)
    {
        const char* there = nullptr;
        for (int k = 0; outer->set.getNthAttribute(k, n, v); k++)
            if (!set.getAttribute(n, there))
            {
                set.setAttribute(n, v);
                copied += kEntryCost + strlen(n) + strlen(v ? v : "");
            }
        for (int k = 0; outer->set.getNthProperty(k, n, v); k++)
            if (!set.getProperty(n, there))
            {
                set.setProperty(n, v);
                copied += kEntryCost + strlen(n) + strlen(v ? v : "");
            }
    }

    // What the document is handed: the attributes and one "props".  An
    // empty value after the first is left out, as the writer leaves it out:
    // a run that kept it would differ from its neighbour only until the file
    // is saved and read again, when the two runs become one.
    std::string& props = fmt->props;
    for (int k = 0; set.getNthProperty(k, n, v); k++)
    {
        if (k > 0 && (!v || !*v))
            continue;
        if (k > 0)
            props += "; ";
        props += n;
        props += ':';
        props += v ? v : "";
    }
    for (int k = 0; set.getNthAttribute(k, n, v); k++)
    {
        fmt->list.push_back(n);
        fmt->list.push_back(v);
    }
    if (!props.empty())
    {
        fmt->list.push_back("props");
        fmt->list.push_back(props.c_str());
    }
    fmt->list.push_back(nullptr);
    // As the document writes the list to remember it.
    for (size_t k = 0; fmt->list[k]; k += 2)
        fmt->listText += strlen(fmt->list[k]) + strlen(fmt->list[k + 1] ? fmt->list[k + 1] : "") + 4;

    if (memoable && fmt->listText <= kMemoText)
    {
        // Remembered for the rest of the read: its set stays counted, once,
        // and an element alike later costs nothing more.
        m_inline.back().held = copies;
        copied += kMemoEntryCost + key.size() + fmt->props.size() + fmt->list.size() * sizeof(char*);
        m_inlineMemo.emplace(key, fmt);
    }
    m_inline.back().fmt = std::move(fmt);
    return _charge(copied);
}

// Hands the document the formatting of the open "c" elements, unless it
// has it already: elements opened and closed with no text between cost the
// document nothing.
UT_Boolean IE_Imp_Scrivox_1::_applyInlineFmt()
{
    const InlineFmt* fmt = m_inline.empty() ? nullptr : m_inline.back().fmt.get();
    if (!m_inline.empty() && !fmt)
        return UT_FALSE; // refused when it opened
    const uint64_t serial = fmt ? fmt->serial : 0;
    if (serial == m_iAppliedFmt)
        return UT_TRUE;
    const char* none[] = {nullptr};
    const char** list = fmt ? const_cast<const char**>(fmt->list.data()) : none;
    // A list too long for the document to remember is made into a set
    // again each time: that counts as a set made.
    if (fmt && fmt->listText > kRememberedText && !_charge(listCost(list)))
        return UT_FALSE;
    if (!_appendFmt(list))
    {
        _check(UT_FALSE);
        return UT_FALSE;
    }
    m_iAppliedFmt = serial;
    return UT_TRUE;
}

void IE_Imp_Scrivox_1::_popInlineFmt()
{
    void* top = nullptr;
    if (!m_stackFmtStartIndex.pop(&top))
        return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(top);
    while (start <= m_vecInlineFmt.getItemCount())
    {
        const uint32_t last = m_vecInlineFmt.getItemCount() - 1;
        free(m_vecInlineFmt.getNthItem(last));
        m_vecInlineFmt.deleteNthItem(last);
    }
    if (m_inline.empty())
        return;
    _release(m_inline.back().held);
    m_inline.pop_back();
}

unsigned int IE_Imp_Scrivox_1::_getInlineDepth() const
{
    return m_stackFmtStartIndex.getDepth();
}

// ---------------------------------------------------------------------------
// Character data

void IE_Imp_Scrivox_1::_charData(const char* s, int len)
{
    if (m_iStatus != STATUS_OK || len <= 0)
        return;
    if (m_iParseState == STATE_PARAGRAPH)
        _paragraphText(s, len);
    else if (m_iParseState == STATE_DATA_ITEM)
        _dataItemText(s, len);
    // Text anywhere else carries nothing.
}

void IE_Imp_Scrivox_1::_paragraphText(const char* s, int len)
{
    UT_UCS2Char buf[kTextBufSize];
    unsigned int used = 0;
    auto flush = [&]() {
        if (used > 0 && !_appendSpan(buf, used))
            return false;
        used = 0;
        return true;
    };

    for (int k = 0; k < len; k++)
    {
        // Room for a surrogate pair.
        if (used + 2 > kTextBufSize && !flush())
            return;
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if (c < 0x80 && m_iPendingBytes != 0)
        {
            // A character cut short by another one.
            m_iStatus = STATUS_FAILED;
            return;
        }
        if (c == 0x0D)
        {
            buf[used++] = 0x0020;
            m_bLastWasCR = UT_TRUE;
            continue;
        }
        if (c == 0x0A)
        {
            if (!m_bLastWasCR)
                buf[used++] = 0x0020;
            m_bLastWasCR = UT_FALSE;
            continue;
        }
        m_bLastWasCR = UT_FALSE;
        if (c < 0x80)
        {
            buf[used++] = c;
            continue;
        }
        if (c >= 0xC0)
        {
            // A lead byte starts a character afresh.
            m_iExpectedBytes = c >= 0xF8 ? 0 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            m_iPendingBytes = 0;
            if (m_iExpectedBytes != 0)
                m_pendingBytes[m_iPendingBytes++] = c;
            continue;
        }
        if (m_iPendingBytes == 0)
            continue; // a continuation byte without its lead
        m_pendingBytes[m_iPendingBytes++] = c;
        if (m_iPendingBytes < m_iExpectedBytes)
            continue;
        const char* p = reinterpret_cast<const char*>(m_pendingBytes);
        if (m_iExpectedBytes == 4)
        {
            const uint32_t code = (uint32_t(m_pendingBytes[0] & 0x07) << 18) |
                                  (uint32_t(m_pendingBytes[1] & 0x3F) << 12) |
                                  (uint32_t(m_pendingBytes[2] & 0x3F) << 6) |
                                  uint32_t(m_pendingBytes[3] & 0x3F);
            if (code >= 0x10000 && code <= 0x10FFFF)
            {
                buf[used++] = static_cast<UT_UCS2Char>(0xD800 + ((code - 0x10000) >> 10));
                buf[used++] = static_cast<UT_UCS2Char>(0xDC00 + ((code - 0x10000) & 0x3FF));
            }
        }
        else
            buf[used++] = UT_decodeUTF8char(p, m_iExpectedBytes);
        m_iPendingBytes = 0;
        m_iExpectedBytes = 0;
    }
    flush();
}

void IE_Imp_Scrivox_1::_dataItemText(const char* s, int len)
{
    const auto* p = reinterpret_cast<const UT_Byte*>(s);
    if (!m_currentDataItemBase64)
    {
        if (_chargeDataItemText(static_cast<unsigned int>(len)) &&
            !m_currentDataItem.append(p, static_cast<unsigned int>(len)))
            m_iStatus = STATUS_FAILED;
        return;
    }
    // Base64 may be broken by blanks and line ends anywhere.
    int k = 0;
    while (k < len)
    {
        while (k < len && UT_isXmlBlank(p[k]))
            k++;
        const int from = k;
        while (k < len && !UT_isXmlBlank(p[k]))
            k++;
        if (k == from)
            continue;
        if (!_chargeDataItemText(static_cast<unsigned int>(k - from)))
            return;
        if (!m_currentDataItem.append(p + from, static_cast<unsigned int>(k - from)))
        {
            m_iStatus = STATUS_FAILED;
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Data items

void IE_Imp_Scrivox_1::_startDataItem(const char** attributes)
{
    m_currentDataItem.truncate(0);
    free(m_currentDataItemName);
    free(m_currentDataItemMimeType);
    m_currentDataItemName = nullptr;
    m_currentDataItemMimeType = nullptr;
    m_currentDataItemBase64 = UT_TRUE;

    const char* szName = nullptr;
    const char* szMime = "image/png";
    for (const char** a = attributes; a && a[0] && a[1]; a += 2)
    {
        if (UT_XML_stricmp(a[0], "name") == 0)
            szName = a[1];
        else if (UT_XML_stricmp(a[0], "mime-type") == 0)
            szMime = a[1];
        else if (UT_XML_stricmp(a[0], "base64") == 0)
            m_currentDataItemBase64 = UT_XML_stricmp(a[1], "no") == 0 ? UT_FALSE : UT_TRUE;
    }
    if (!szName)
    {
        // An item nothing could refer to.
        m_iStatus = STATUS_MALFORMED_INPUT;
        return;
    }
    if (!UT_XML_cloneString(m_currentDataItemName, szName) ||
        !UT_XML_cloneString(m_currentDataItemMimeType, szMime))
        m_iStatus = STATUS_FAILED;
}

void IE_Imp_Scrivox_1::_endDataItem()
{
    UT_ByteBuf& bytes = m_currentDataItem;
    unsigned int lead = 0;
    while (lead < bytes.getLength() && UT_isXmlBlank(*bytes.getPointer(lead)))
        lead++;
    if (lead > 0)
        bytes.del(0, lead);
    unsigned int end = bytes.getLength();
    while (end > 0 && UT_isXmlBlank(*bytes.getPointer(end - 1)))
        end--;
    bytes.truncate(end);
    if (!m_currentDataItemBase64)
        _restoreCDataEnds();
    else if (!UT_Base64IsWellFormed(&bytes))
    {
        m_iStatus = STATUS_MALFORMED_INPUT;
        return;
    }

    // The document keeps the bytes decoded; the text read is given back
    // once the item is made.
    const uint64_t stored = m_currentDataItemBase64 ? bytes.getLength() / 4 * 3 : bytes.getLength();
    if (!_charge(kDataItemCost + strlen(m_currentDataItemName) + strlen(m_currentDataItemMimeType) +
                 stored))
        return;
    const UT_Boolean made = m_pDocument->createDataItem(m_currentDataItemName, m_currentDataItemBase64,
                                                        &bytes, m_currentDataItemMimeType, nullptr);
    _release(m_iDataItemHeld);
    m_iDataItemHeld = 0;
    if (!made)
    {
        m_iStatus = STATUS_FAILED;
        return;
    }
    free(m_currentDataItemName);
    m_currentDataItemName = nullptr;
    m_currentDataItemMimeType = nullptr; // the document's now
}

void IE_Imp_Scrivox_1::_restoreCDataEnds()
{
    // Raw contents travel in one CDATA section, where the writer can only
    // have put "]]>" as "]]&gt;": undone here, so that such an item (an SVG
    // picture with a CDATA section of its own) reads back as it was.
    static const char kEscaped[] = "]]&gt;";
    const unsigned int length = m_currentDataItem.getLength();
    const UT_Byte* p = m_currentDataItem.getPointer(0);
    UT_ByteBuf restored(0);
    unsigned int from = 0;
    for (unsigned int k = 0; k + 6 <= length; k++)
    {
        if (memcmp(p + k, kEscaped, 6) != 0)
            continue;
        restored.append(p + from, k + 2 - from);
        restored.append(reinterpret_cast<const UT_Byte*>(">"), 1);
        from = k + 6;
        k += 5;
    }
    if (from == 0)
        return;
    if (length > from)
        restored.append(p + from, length - from);
    m_currentDataItem.truncate(0);
    m_currentDataItem.append(restored.getPointer(0), restored.getLength());
}

// ---------------------------------------------------------------------------
// gzip form

IE_Imp_GZipScrivox::IE_Imp_GZipScrivox(PD_Document* pDocument)
    : IE_Imp_Scrivox_1(pDocument), m_gzfp(nullptr), m_iInflated(0)
{
}

IE_Imp_GZipScrivox::~IE_Imp_GZipScrivox() {}

StatusCode IE_Imp_GZipScrivox::pasteFromBuffer(PD_DocumentRange*, unsigned char*, unsigned int)
{
    return STATUS_FAILED;
}

UT_Boolean IE_Imp_GZipScrivox::RecognizeContents(const char* szBuf, unsigned int iNumbytes)
{
    return (iNumbytes >= 2 && static_cast<unsigned char>(szBuf[0]) == 0x1F &&
            static_cast<unsigned char>(szBuf[1]) == 0x8B)
               ? UT_TRUE
               : UT_FALSE;
}

UT_Boolean IE_Imp_GZipScrivox::_openFile(const char* szFilename)
{
    m_gzfp = szFilename ? gzopen(szFilename, "rb") : nullptr;
    m_iInflated = 0;
    return m_gzfp ? UT_TRUE : UT_FALSE;
}

// A stream that inflates past its limit, ends before its trailer or fails
// its check reads as an error, which the import takes as malformed input.
int IE_Imp_GZipScrivox::_readBytes(char* buf, unsigned int count)
{
    const int n = gzread(m_gzfp, buf, count);
    if (n < 0)
        return -1;
    m_iInflated += static_cast<uint64_t>(n);
    const uint64_t paid = kInputPaidPerByte * _contentCharged();
    if (m_iInflated > kMaxInflated + paid)
        return -1;
    if (static_cast<unsigned int>(n) < count)
    {
        int err = Z_OK;
        gzerror(m_gzfp, &err);
        if (err != Z_OK)
            return -1;
    }
    return n;
}

void IE_Imp_GZipScrivox::_closeFile()
{
    if (m_gzfp)
        gzclose(m_gzfp);
    m_gzfp = nullptr;
}
