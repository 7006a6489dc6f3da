/*
 * Shared walk code for exporters. populateStrux turns section and paragraph marks into
 * close-then-open calls on the subclass. IE_Exp_TextBlocks gathers text bytes and hands them to
 * the exporter. Two helpers test whether a run is hidden and escape values for XML attributes.
 */
#include "ie_exp_Listener.h"

#include <cstring>

#include "pp_AttrProp.h"
#include "px_CR_Strux.h"
#include "px_ChangeRecord.h"
#include "ut_codepage.h"
#include "ut_string.h"

UT_Boolean IE_Exp_Listener::populateStrux(StruxHandle, const PX_ChangeRecord* pcr, FmtHandle* psfh)
{
    if (psfh)
        *psfh = nullptr;
    const auto* pcrx = static_cast<const PX_ChangeRecord_Strux*>(pcr);
    switch (pcrx->getStruxType())
    {
    case STRUX_SECTION:
        // A new section first closes the run, the paragraph and the previous section.
        _closeAll();
        _openSection(pcr->getIndexAP());
        return UT_TRUE;
    case STRUX_BLOCK:
        // A paragraph mark closes only the run and the paragraph, so the section stays open.
        _closeSpan();
        _closeBlock();
        _openBlock(pcr->getIndexAP());
        return UT_TRUE;
    default:
        return UT_FALSE;
    }
}

IE_Exp_TextBlocks::IE_Exp_TextBlocks(IE_Exp* pie, unsigned int flushAt)
    : m_pie(pie), m_flushAt(flushAt)
{
    // Extra room because a character is added after nextChar's check: LaTeX flushes at
    // 1024-31+1=994 bytes, then may add up to 31 more.
    m_bytes.reserve(flushAt + 64);
}

IE_Exp_TextBlocks::~IE_Exp_TextBlocks()
{
    // Bytes still gathered are written when the gatherer goes out of scope.
    flush();
}

void IE_Exp_TextBlocks::flush()
{
    if (m_bytes.empty())
        return;
    m_pie->write(m_bytes.data(), static_cast<unsigned int>(m_bytes.size()));
    m_bytes.clear();
}

void IE_Exp_Listener::_closeAll()
{
    _closeSpan();
    _closeBlock();
    _closeSection();
}

bool IE_Exp_isHiddenRun(PD_Document* pDocument, APIndex api)
{
    const PP_AttrProp* pAP = nullptr;
    const char* szDisplay = nullptr;
    // A set that cannot be fetched, or that has no "display", counts as visible.
    return pDocument->getAttrProp(api, &pAP) && pAP && pAP->getProperty("display", szDisplay) &&
           szDisplay && strcmp(szDisplay, "none") == 0;
}

std::string IE_Exp_xmlAttributeText(const char* szValue)
{
    std::string out;
    for (const char32_t c : UT_decodeUtf8OrWindows1252(szValue))
    {
        switch (c)
        {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"': out += "&quot;"; continue;
        case '\t': out += "&#9;"; continue;
        case '\n': out += "&#10;"; continue;
        case '\r': out += "&#13;"; continue;
        default: break;
        }
        // Tab and line ends were escaped above; other control characters become blanks.
        if (c < 0x20)
            out += ' ';
        else if (c < 0x80)
            out += static_cast<char>(c);
        else
        {
            unsigned char bytes[4];
            const unsigned int n = UT_encodeUTF8(c == 0xFFFE || c == 0xFFFF ? 0xFFFD : c, bytes);
            out.append(reinterpret_cast<const char*>(bytes), n);
        }
    }
    return out;
}
