#include "ie_imp_Scrivox.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <expat.h>

#include "pd_Document.h"
#include "plat_textmode.h"
#include "ut_base64.h"
#include "ut_ctype.h"
#include "ut_string.h"
#include "ut_xmlfeed.h"

namespace {

// Open elements of any kind beyond this depth: malformed input.
constexpr unsigned int kMaxOpenElements = 10000;
// A gzip stream may inflate to this many bytes; beyond that it is taken as
// malformed.  A bound on the total, not on the ratio to the file's size:
// our own writer packs a document of empty paragraphs some 250 times.  The
// document read from this much XML stays within about 1 GiB.
constexpr uint64_t kMaxInflated = 256u << 20;
constexpr unsigned int kTextBufSize = 1024; // characters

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
// every name no other row has.
unsigned int s_mapNameToToken(const char* name)
{
    for (unsigned int k = 0; k + 1 < kTokenCount; k++)
        if (UT_stricmp(s_Tokens[k].m_name, name) == 0)
            return k;
    return kTokenCount - 1;
}

int tokenKind(const char* name)
{
    return s_Tokens[s_mapNameToToken(name)].m_type;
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

    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, startElement, endElement);
    XML_SetCharacterDataHandler(parser, charData);

    UT_XMLFeedSteps steps;
    steps.read = [this](char* buf, unsigned int count) { return _readBytes(buf, count); };
    steps.rewrite = replaceRefusedControls;
    steps.keepGoing = [this]() { return m_iStatus == STATUS_OK; };
    switch (UT_feedXML(parser, steps))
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

    XML_ParserFree(parser);
    _closeFile();
    return m_iStatus;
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
    const int kind = tokenKind(name);
    // An unknown element is ignored; its text counts for the enclosing one.
    if (kind == TT_OTHER || !_moveState(kStartRules[kind].required, kStartRules[kind].next))
        return;

    switch (kind)
    {
    case TT_SECTION:
        _check(m_pDocument->appendStrux(STRUX_SECTION, attributes));
        return;
    case TT_BLOCK:
        _check(m_pDocument->appendStrux(STRUX_BLOCK, attributes));
        return;
    case TT_INLINE:
        if (_pushInlineFmt(attributes))
            _check(_appendInlineFmt());
        return;
    case TT_IMAGE:
        _check(m_pDocument->appendObject(OBJECT_IMAGE, attributes));
        return;
    case TT_FIELD:
        _check(m_pDocument->appendObject(OBJECT_FIELD, attributes));
        return;
    case TT_BREAK:
    case TT_COLBREAK:
    case TT_PAGEBREAK:
    {
        const UT_UCS2Char c = kind == TT_BREAK ? 0x000A : kind == TT_COLBREAK ? 0x000B : 0x000C;
        _check(m_pDocument->appendSpan(&c, 1));
        return;
    }
    case TT_DATAITEM:
        _startDataItem(attributes);
        return;
    case TT_STYLE:
        _check(m_pDocument->appendStyle(attributes));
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
        _check(_appendInlineFmt());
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

UT_Boolean IE_Imp_Scrivox_1::_pushInlineFmt(const char** attributes)
{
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

    // The element's own attributes first, so that they win; then whatever
    // the enclosing "c" elements set that this one does not.
    auto set = std::make_unique<PP_AttrProp>();
    if (!set->setAttributes(attributes))
    {
        // The document would refuse these attributes too.
        m_inlineSets.push_back(nullptr);
        return UT_TRUE;
    }
    if (!m_inlineSets.empty() && m_inlineSets.back())
    {
        const PP_AttrProp& outer = *m_inlineSets.back();
        const char* n = nullptr;
        const char* v = nullptr;
        const char* held = nullptr;
        for (int k = 0; outer.getNthAttribute(k, n, v); k++)
            if (!set->getAttribute(n, held))
                set->setAttribute(n, v);
        for (int k = 0; outer.getNthProperty(k, n, v); k++)
            if (!set->getProperty(n, held))
                set->setProperty(n, v);
    }
    m_inlineSets.push_back(std::move(set));
    return UT_TRUE;
}

// The formatting of the open "c" elements, as attributes and one "props".
UT_Boolean IE_Imp_Scrivox_1::_appendInlineFmt()
{
    UT_Vector attributes;
    if (m_inlineSets.empty())
        return m_pDocument->appendFmt(&attributes);
    const PP_AttrProp* set = m_inlineSets.back().get();
    if (!set)
        return UT_FALSE;
    const char* n = nullptr;
    const char* v = nullptr;
    // An empty value after the first is left out, as the writer leaves it
    // out: a run that kept it would differ from its neighbour only until the
    // file is saved and read again, when the two runs become one.
    std::string props;
    for (int k = 0; set->getNthProperty(k, n, v); k++)
    {
        if (k > 0 && (!v || !*v))
            continue;
        if (k > 0)
            props += "; ";
        props += n;
        props += ':';
        props += v ? v : "";
    }
    for (int k = 0; set->getNthAttribute(k, n, v); k++)
    {
        if (attributes.addItem(const_cast<char*>(n)) != 0 || attributes.addItem(const_cast<char*>(v)) != 0)
            return UT_FALSE;
    }
    if (!props.empty() &&
        (attributes.addItem(const_cast<char*>("props")) != 0 || attributes.addItem(&props[0]) != 0))
        return UT_FALSE;
    return m_pDocument->appendFmt(&attributes);
}

void IE_Imp_Scrivox_1::_popInlineFmt()
{
    void* top = nullptr;
    if (!m_stackFmtStartIndex.pop(&top))
        return;
    if (!m_inlineSets.empty())
        m_inlineSets.pop_back();
    const uintptr_t start = reinterpret_cast<uintptr_t>(top);
    while (start <= m_vecInlineFmt.getItemCount())
    {
        const uint32_t last = m_vecInlineFmt.getItemCount() - 1;
        free(m_vecInlineFmt.getNthItem(last));
        m_vecInlineFmt.deleteNthItem(last);
    }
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
        if (used > 0 && !m_pDocument->appendSpan(buf, used))
        {
            m_iStatus = STATUS_FAILED;
            return false;
        }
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
        if (!m_currentDataItem.append(p, static_cast<unsigned int>(len)))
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
        if (k > from && !m_currentDataItem.append(p + from, static_cast<unsigned int>(k - from)))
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

    if (!m_pDocument->createDataItem(m_currentDataItemName, m_currentDataItemBase64, &bytes,
                                     m_currentDataItemMimeType, nullptr))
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
    if (m_iInflated > kMaxInflated)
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
