/*
 * Helpers shared by markup exporters. They write banner and build comment lines, split
 * space-separated values, look up attributes and properties with null results for anything
 * missing, and map a paragraph style to a block kind. s_Markup_Listener wraps the text of each
 * visible run in its own span open and close.
 */
#include "ie_exp_markup.h"

#include <cstring>

#include "ie_exp.h"
#include "pd_Document.h"
#include "pp_AttrProp.h"
#include "px_CR_Span.h"
#include "px_CR_Strux.h"
#include "px_ChangeRecord.h"
#include "ut_string.h"
#include "xap_App.h"

// Pads with spaces so that prefix, text and suffix fill width columns before the line feed; a
// longer line gets no padding. Example: prefix "<!-- " (5), text of 10, suffix " -->" (4) and
// width 79 give 60 spaces.
void IE_Exp_writeBannerLine(IE_Exp* pie, const char* szPrefix, const char* szText,
                            const char* szSuffix, unsigned int width)
{
    std::string line = std::string(szPrefix) + szText;
    const size_t used = line.size() + strlen(szSuffix);
    if (used < width)
        line.append(width - used, ' ');
    line += szSuffix;
    line += '\n';
    pie->write(line.c_str(), static_cast<unsigned int>(line.size()));
}

void IE_Exp_writeBanner(IE_Exp* pie, const char* szPrefix, const char* szCreatedBy,
                        const char* szSuffix, unsigned int width)
{
    // Five lines are written: a rule, the creator text, two fixed texts and the rule again.
    const std::string rule(80, '=');
    const std::string site =
        std::string("You may obtain more information about Scrivox at ") + XAP_BUILD_WEBSITE;
    IE_Exp_writeBannerLine(pie, szPrefix, rule.c_str(), szSuffix, width);
    IE_Exp_writeBannerLine(pie, szPrefix, szCreatedBy, szSuffix, width);
    IE_Exp_writeBannerLine(pie, szPrefix, "Scrivox is a free, Open Source word processor.",
                           szSuffix, width);
    IE_Exp_writeBannerLine(pie, szPrefix, site.c_str(), szSuffix, width);
    IE_Exp_writeBannerLine(pie, szPrefix, rule.c_str(), szSuffix, width);
}

void IE_Exp_writeBuildLines(IE_Exp* pie, const char* szPrefix, const char* szSuffix,
                            const char* szNone)
{
    const struct
    {
        const char* szName;
        const char* szValue;
    } lines[] = {
        {"         Build_ID          = ", XAP_App::s_szBuild_ID},
        {"         Build_Version     = ", XAP_App::s_szBuild_Version},
        {"         Build_Options     = ", XAP_App::s_szBuild_Options},
        {"         Build_Target      = ", XAP_App::s_szBuild_Target},
        {"         Build_CompileTime = ", XAP_App::s_szBuild_CompileTime},
        {"         Build_CompileDate = ", XAP_App::s_szBuild_CompileDate},
    };
    for (const auto& l : lines)
    {
        // An unset or empty build value is replaced by szNone; if szNone is null as well, the line
        // is skipped.
        const char* szValue = (l.szValue && *l.szValue) ? l.szValue : szNone;
        if (!szValue)
            continue;
        // Example: prefix "<!--", value "X" and suffix " -->" give "<!--         Build_Version
        // = X -->".
        const std::string line = std::string(szPrefix) + l.szName + szValue + szSuffix + "\n";
        pie->write(line.c_str(), static_cast<unsigned int>(line.size()));
    }
}

std::vector<std::string> IE_Exp_splitWords(const char* szValue)
{
    std::vector<std::string> words;
    if (!szValue)
        return words;
    const char* p = szValue;
    while (*p)
    {
        // Only the space character separates words, and runs of spaces yield no empty words: "  a
        // b " gives {"a", "b"}; tabs stay inside words.
        while (*p == ' ')
            p++;
        const char* start = p;
        while (*p && *p != ' ')
            p++;
        if (p > start)
            words.emplace_back(start, p);
    }
    return words;
}

const PP_AttrProp* IE_Exp_attrProp(PD_Document* pDocument, APIndex api)
{
    const PP_AttrProp* pAP = nullptr;
    // A failed lookup yields null even if getAttrProp stored a pointer.
    return pDocument->getAttrProp(api, &pAP) ? pAP : nullptr;
}

const char* IE_Exp_getProperty(const PP_AttrProp* pAP, const char* szName)
{
    const char* szValue = nullptr;
    // Null when pAP is null or the property is absent.
    return (pAP && pAP->getProperty(szName, szValue)) ? szValue : nullptr;
}

bool IE_Exp_propertyIs(const PP_AttrProp* pAP, const char* szName, const char* szWanted)
{
    const char* szValue = IE_Exp_getProperty(pAP, szName);
    // The comparison ignores case, and an absent property never matches.
    return szValue && UT_stricmp(szValue, szWanted) == 0;
}

bool IE_Exp_isMainTextSection(PD_Document* pDocument, APIndex api)
{
    const PP_AttrProp* pAP = IE_Exp_attrProp(pDocument, api);
    if (!pAP)
        return false;
    const char* szType = nullptr;
    // A section with no type attribute, or a null type, counts as main text; otherwise only "doc"
    // (in any case) does. A section whose attributes cannot be found does not count.
    return !pAP->getAttribute("type", szType) || !szType || UT_stricmp(szType, "doc") == 0;
}

IE_Exp_BlockKind IE_Exp_blockKind(const PP_AttrProp* pAP)
{
    static const struct
    {
        const char* szStyle;
        IE_Exp_BlockKind kind;
    } kStyles[] = {
        {"Heading 1", BLOCK_HEADING1}, {"Heading 2", BLOCK_HEADING2},
        {"Heading 3", BLOCK_HEADING3}, {"Block Text", BLOCK_TEXT},
        {"Plain Text", BLOCK_PLAIN},
    };
    const char* szStyle = nullptr;
    // Missing attributes, a missing style or an unlisted style give BLOCK_NORMAL. Names compare
    // without case, so "heading 1" gives BLOCK_HEADING1.
    if (!pAP || !pAP->getAttribute("style", szStyle) || !szStyle)
        return BLOCK_NORMAL;
    for (const auto& s : kStyles)
        if (UT_stricmp(szStyle, s.szStyle) == 0)
            return s.kind;
    return BLOCK_NORMAL;
}

s_Markup_Listener::s_Markup_Listener(PD_Document* pDocument)
    : m_pDocument(pDocument)
{
}

UT_Boolean s_Markup_Listener::populate(FmtHandle, const PX_ChangeRecord* pcr)
{
    return IE_Exp_populate(pcr, [this, pcr](const PX_ChangeRecord_Span* pcrs) {
        const APIndex api = pcr->getIndexAP();
        // A hidden run writes nothing, not even an empty span.
        if (IE_Exp_isHiddenRun(m_pDocument, api))
            return;
        // A run with index 0 is written as bare text. Any other run gets its own open and close
        // pair, so two adjacent runs with the same index become two separate spans.
        if (api)
            _openSpan(api);
        _outputData(m_pDocument->getPointer(pcrs->getBufIndex()), pcrs->getLength());
        if (api)
            _closeSpan();
    });
}
