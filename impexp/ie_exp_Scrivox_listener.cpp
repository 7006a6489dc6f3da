#include "ie_exp_Scrivox_listener.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ie_exp_Scrivox.h"
#include "ie_exp_markup.h"
#include "pd_Document.h"
#include "pd_Style.h"
#include "pp_AttrProp.h"
#include "px_CR_Object.h"
#include "px_CR_Span.h"
#include "px_ChangeRecord.h"
#include "ut_base64.h"
#include "ut_bytebuf.h"
#include "ut_string.h"
#include "xap_App.h"

namespace {

// Text is handed over once this much is pending.
constexpr unsigned int kTextFlushAt = 1004;

constexpr unsigned int kBase64LineLength = 72;
constexpr unsigned int kBannerWidth = 79; // before the line feed

constexpr uint32_t kReplacementChar = IE_Exp_Utf16Joiner::kReplacement;

// A character XML cannot carry in any form becomes one it can: a table cell
// mark a tab, which keeps the cells' texts apart as the RTF writer does; the
// two non-characters the replacement character.  Any other control
// character is left out (0), as the RTF writer leaves it out, so that a
// document read back saves the same RTF.
uint32_t carriable(uint32_t c)
{
    if (c == 0x07)
        return 0x09;
    if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0B && c != 0x0C && c != 0x0D)
        return 0;
    if (c == 0xFFFE || c == 0xFFFF)
        return kReplacementChar;
    return c;
}

// The bytes of one character of text (after carriable) at p; the count.
unsigned int escapeChar(uint32_t c, char* p)
{
    switch (c)
    {
    case 0x0A: memcpy(p, "<br/>", 5); return 5;
    case 0x0B: memcpy(p, "<cbr/>", 6); return 6;
    case 0x0C: memcpy(p, "<pbr/>", 6); return 6;
    case '&': memcpy(p, "&amp;", 5); return 5;
    case '<': memcpy(p, "&lt;", 4); return 4;
    case '>': memcpy(p, "&gt;", 4); return 4;
    default: break;
    }
    if (c < 0x80)
    {
        *p = static_cast<char>(c);
        return 1;
    }
    char ref[16];
    const int n = snprintf(ref, sizeof(ref), "&#x%x;", static_cast<unsigned int>(c));
    memcpy(p, ref, static_cast<size_t>(n));
    return static_cast<unsigned int>(n);
}

bool isRawMime(const char* szMime)
{
    return szMime && (UT_stricmp(szMime, "image/svg-xml") == 0 ||
                      UT_stricmp(szMime, "text/mathml") == 0);
}

// The length of the UTF-8 character at p (at most n bytes) when it is one
// that XML text may hold, else 0.  A carriage return counts as refused: the
// parser would hand it back as a line feed.
unsigned int xmlCharLength(const UT_Byte* p, unsigned int n)
{
    const UT_Byte b = p[0];
    if (b < 0x80)
        return (b >= 0x20 || b == '\t' || b == '\n') ? 1 : 0;
    const unsigned int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (length == 0 || b > 0xF4 || n < length)
        return 0;
    uint32_t code = b & (0x7F >> length);
    for (unsigned int k = 1; k < length; k++)
    {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[k] & 0x3F);
    }
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
        code == 0xFFFE || code == 0xFFFF)
        return 0;
    return length;
}

// Whether the item's bytes come back unchanged from a CDATA section: text
// that XML can hold, without carriage returns and without "]]&gt;" (which
// the reader takes for an escaped "]]>").
bool cdataCarries(const UT_ByteBuf* pItem)
{
    const UT_Byte* p = pItem->getPointer(0);
    const unsigned int length = pItem->getLength();
    for (unsigned int k = 0; k < length;)
    {
        const unsigned int n = xmlCharLength(p + k, length - k);
        if (n == 0 || (length - k >= 6 && memcmp(p + k, "]]&gt;", 6) == 0))
            return false;
        k += n;
    }
    return true;
}

// The item's bytes in one CDATA section; "]]>" inside them would end it
// early, so each becomes "]]&gt;".
void appendCData(UT_ByteBuf& out, const UT_ByteBuf* pItem)
{
    static const char kClose[] = "]]>";
    static const char kEscaped[] = "]]&gt;";
    out.truncate(0);
    out.append(reinterpret_cast<const UT_Byte*>("<![CDATA["), 9);
    const UT_Byte* p = pItem->getPointer(0);
    const unsigned int length = pItem->getLength();
    unsigned int from = 0;
    for (unsigned int i = 0; i + 3 <= length; i++)
    {
        if (memcmp(p + i, kClose, 3) != 0)
            continue;
        out.append(p + from, i - from);
        out.append(reinterpret_cast<const UT_Byte*>(kEscaped), 6);
        from = i + 3;
        i += 2;
    }
    if (length > from)
        out.append(p + from, length - from);
    out.append(reinterpret_cast<const UT_Byte*>("]]>\n"), 4);
}

} // namespace

s_Scrivox_1_Listener::s_Scrivox_1_Listener(PD_Document* pDocument, IE_Exp_Scrivox_1* pie)
    : m_pDocument(pDocument), m_pie(pie), m_bInSection(UT_FALSE), m_bInBlock(UT_FALSE),
      m_bInSpan(UT_FALSE), m_apiLastSpan(0)
{
    _writePrologue();
    _handleStyles();
}

s_Scrivox_1_Listener::~s_Scrivox_1_Listener()
{
    if (m_bAbandoned)
        return;
    _closeAll();
    _handleDataItems();
    _write("</scrivox>\n");
}

void s_Scrivox_1_Listener::_write(const char* sz)
{
    m_pie->write(sz);
}

void s_Scrivox_1_Listener::_write(const std::string& s)
{
    if (!s.empty())
        m_pie->write(s.data(), static_cast<unsigned int>(s.size()));
}

void s_Scrivox_1_Listener::_writeAttrValue(const char* sz)
{
    _write(IE_Exp_xmlAttributeText(sz));
}

void s_Scrivox_1_Listener::_writePrologue()
{
    _write("<?xml version=\"1.0\"?>\n");
    _write("<scrivox");
    _write(" version=\"");
    if (XAP_App::s_szBuild_Version && *XAP_App::s_szBuild_Version)
        _writeAttrValue(XAP_App::s_szBuild_Version);
    _write("\"");
    _write(">\n");

    const std::string rule(69, '=');
    const std::string texts[] = {
        rule,
        "This file is an Scrivox document.",
        "Scrivox is a free, Open Source word processor.",
        std::string("You may obtain more information about Scrivox at ") + XAP_BUILD_WEBSITE,
        "You should not edit this file by hand.",
        rule,
    };
    for (const std::string& text : texts)
    {
        std::string line = "<!-- " + text;
        const size_t fill = kBannerWidth - 3;
        line.append(line.size() < fill ? fill - line.size() : 1, ' ');
        line += "-->\n";
        _write(line);
    }
    _write("\n");

    IE_Exp_writeBuildLines(m_pie, "<!--", " -->", "(none)");
    _write("\n");
}

void s_Scrivox_1_Listener::_handleStyles()
{
    bool bWroteOne = false;
    const char* szName = nullptr;
    const PD_Style* pStyle = nullptr;
    for (unsigned int k = 0; m_pDocument->enumStyles(k, &szName, &pStyle); k++)
    {
        if (!pStyle || !pStyle->isUsed())
            continue;
        if (!bWroteOne)
            _write("<styles>\n");
        bWroteOne = true;
        _openTag("s", "/", UT_TRUE, pStyle->getIndexAP());
    }
    if (bWroteOne)
        _write("</styles>\n");
}

void s_Scrivox_1_Listener::_openTag(const char* szPrefix, const char* szSuffix,
                                    UT_Boolean bNewLineAfter, APIndex api)
{
    _flushPendingSurrogate();
    const PP_AttrProp* pAP = nullptr;
    const UT_Boolean bHaveProp = m_pDocument->getAttrProp(api, &pAP) && pAP;

    _write("<");
    _write(szPrefix);
    if (bHaveProp)
    {
        const char* szName = nullptr;
        const char* szValue = nullptr;
        for (int n = 0; pAP->getNthAttribute(n, szName, szValue); n++)
        {
            _write(" ");
            _write(szName);
            _write("=\"");
            _writeAttrValue(szValue);
            _write("\"");
        }
        if (pAP->getNthProperty(0, szName, szValue))
        {
            _write(" ");
            _write("props");
            _write("=\"");
            _writeAttrValue(szName);
            _write(":");
            _writeAttrValue(szValue);
            for (int n = 1; pAP->getNthProperty(n, szName, szValue); n++)
            {
                // An empty value would read back as a refused "name:;".
                if (!szValue || !*szValue)
                    continue;
                _write("; ");
                _writeAttrValue(szName);
                _write(":");
                _writeAttrValue(szValue);
            }
            _write("\"");
        }
    }
    if (szSuffix && *szSuffix)
        _write(szSuffix);
    _write(">");
    if (bNewLineAfter)
        _write("\n");
}

void s_Scrivox_1_Listener::_openSection(APIndex api)
{
    _openTag("section", "", UT_TRUE, api);
    m_bInSection = UT_TRUE;
}

void s_Scrivox_1_Listener::_openBlock(APIndex api)
{
    // Written even when no section is open.
    _openTag("p", "", UT_FALSE, api);
    m_bInBlock = UT_TRUE;
}

void s_Scrivox_1_Listener::_ensureBlock()
{
    if (m_bInSection && !m_bInBlock)
        _openBlock(0);
}

UT_Boolean s_Scrivox_1_Listener::populate(FmtHandle, const PX_ChangeRecord* pcr)
{
    // A formatting mark is not kept in the format; an open run element goes
    // on.
    auto onSpan = [this, pcr](const PX_ChangeRecord_Span* pcrs) {
        _ensureBlock();
        _openSpan(pcr->getIndexAP());
        _outputData(m_pDocument->getPointer(pcrs->getBufIndex()), pcrs->getLength());
    };
    auto onObject = [this, pcr](const PX_ChangeRecord_Object* pcro) {
        _closeSpan();
        _ensureBlock();
        switch (pcro->getObjectType())
        {
        case OBJECT_IMAGE:
            _openTag("image", "/", UT_FALSE, pcr->getIndexAP());
            return UT_TRUE;
        case OBJECT_FIELD:
            _openTag("field", "/", UT_FALSE, pcr->getIndexAP());
            return UT_TRUE;
        default:
            return UT_FALSE;
        }
    };
    return IE_Exp_populate(pcr, onSpan, onObject);
}

void s_Scrivox_1_Listener::_openSpan(APIndex apiSpan)
{
    if (m_bInSpan ? (m_apiLastSpan == apiSpan) : (apiSpan == 0))
        return; // the same run goes on
    _closeSpan();
    if (apiSpan == 0)
        return;
    _openTag("c", "", UT_FALSE, apiSpan);
    m_bInSpan = UT_TRUE;
    m_apiLastSpan = apiSpan;
}

void s_Scrivox_1_Listener::_closeSpan()
{
    _flushPendingSurrogate();
    if (!m_bInSpan)
        return;
    _write("</c>");
    m_bInSpan = UT_FALSE;
}

void s_Scrivox_1_Listener::_closeBlock()
{
    if (!m_bInBlock)
        return;
    _write("</p>\n");
    m_bInBlock = UT_FALSE;
}

void s_Scrivox_1_Listener::_closeSection()
{
    if (!m_bInSection)
        return;
    _write("</section>\n");
    m_bInSection = UT_FALSE;
}

void s_Scrivox_1_Listener::_flushPendingSurrogate()
{
    m_joiner.flush([this](uint32_t code) {
        char bytes[16];
        m_pie->write(bytes, escapeChar(code, bytes));
    });
}

void s_Scrivox_1_Listener::_outputData(const UT_UCS2Char* pData, unsigned int length)
{
    IE_Exp_TextBlocks blocks(m_pie, kTextFlushAt);
    for (unsigned int i = 0; i < length; i++)
    {
        blocks.nextChar();
        m_joiner.put(pData[i], [&blocks](uint32_t code) {
            if (const uint32_t kept = carriable(code))
            {
                char bytes[16];
                blocks.add(bytes, escapeChar(kept, bytes));
            }
        });
    }
}

void s_Scrivox_1_Listener::_handleDataItems()
{
    bool bWroteOne = false;
    UT_ByteBuf work(1024);
    void* pHandle = nullptr;
    const char* szName = nullptr;
    const UT_ByteBuf* pItem = nullptr;
    void* pToken = nullptr;
    for (unsigned int k = 0;
         m_pDocument->enumDataItems(k, &pHandle, &szName, &pItem, &pToken); k++)
    {
        if (!bWroteOne)
            _write("<data>\n");
        bWroteOne = true;

        const char* szMime = static_cast<const char*>(pToken);
        // Text formats go as they are, but bytes a CDATA section cannot give
        // back unchanged go as Base64, which the reader takes for any type.
        const bool bRaw = isRawMime(szMime) && cdataCarries(pItem);
        if (bRaw)
            appendCData(work, pItem);
        else if (!UT_Base64Encode(&work, pItem))
            continue;

        _write("<d name=\"");
        _writeAttrValue(szName);
        if (szMime)
        {
            _write("\" mime-type=\"");
            _writeAttrValue(szMime);
        }
        const char* pText = reinterpret_cast<const char*>(work.getPointer(0));
        const unsigned int length = work.getLength();
        if (bRaw)
        {
            _write("\" base64=\"no\">\n");
            m_pie->write(pText, length);
        }
        else
        {
            _write("\" base64=\"yes\">\n");
            for (unsigned int j = 0; j < length; j += kBase64LineLength)
            {
                const unsigned int n = std::min(kBase64LineLength, length - j);
                m_pie->write(pText + j, n);
                _write("\n");
            }
        }
        _write("</d>\n");
    }
    if (bWroteOne)
        _write("</data>\n");
}
