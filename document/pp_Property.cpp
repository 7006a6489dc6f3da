/*
 * Holds the table of known properties with their initial values, and answers two questions from
 * it: whether a name is a known property, ignoring case, and what value a property takes for a
 * span. The value is sought in the span's set, then the block's, then the section's; the first two
 * also search their named style chains when asked. After those come the document's "Normal" style
 * and, last, the table's initial value.
 */
#include "pp_Property.h"

#include <string>
#include <unordered_map>

#include "pd_Document.h"
#include "pd_Style.h"
#include "pp_AttrProp.h"
#include "ut_string.h"

namespace
{
const PP_Property s_props[] = {
    {"color", "000000", UT_TRUE},
    {"field-color", "dcdcdc", UT_TRUE},
    {"font-family", "Times New Roman", UT_TRUE},
    {"field-font", "NULL", UT_TRUE},
    // Larger than "Normal"'s 12pt: only a document without a "Normal"
    // font size ends up here.
    {"font-size", "14pt", UT_TRUE},
    {"font-stretch", "normal", UT_TRUE},
    {"font-style", "normal", UT_TRUE},
    {"font-variant", "normal", UT_TRUE},
    {"font-weight", "normal", UT_TRUE},
    {"text-decoration", "none", UT_TRUE},
    {"text-position", "normal", UT_TRUE},
    {"margin-bottom", "0in", UT_FALSE},
    {"margin-top", "0in", UT_FALSE},
    {"margin-left", "0in", UT_FALSE},
    {"margin-right", "0in", UT_FALSE},
    {"text-indent", "0in", UT_FALSE},
    {"text-align", "left", UT_TRUE},
    {"start-value", "1", UT_TRUE},
    {"format", "%*%d.", UT_TRUE},
    {"width", "", UT_FALSE},
    {"height", "", UT_FALSE},
    {"background-color", "transparent", UT_FALSE},
    {"line-height", "1.0", UT_FALSE},
    {"keep-together", "", UT_FALSE},
    {"keep-with-next", "", UT_FALSE},
    {"orphans", "2", UT_FALSE},
    {"widows", "2", UT_FALSE},
    {"page-margin-left", "1in", UT_FALSE},
    {"page-margin-top", "1in", UT_FALSE},
    {"page-margin-right", "1in", UT_FALSE},
    {"page-margin-bottom", "1in", UT_FALSE},
    {"columns", "1", UT_FALSE},
    {"column-gap", "0.25in", UT_FALSE},
    {"column-line", "off", UT_FALSE},
    {"section-space-after", "0.25in", UT_FALSE},
    {"default-tab-interval", "0.5in", UT_FALSE},
    {"tabstops", "", UT_FALSE},
};

// Style chains longer than this (or looping) are cut.
const int s_maxStyleChain = 10;

// Returns null when the set, the document or the "style" attribute is missing, or when the
// document has no style by that name.
PD_Style* s_getStyle(const PP_AttrProp* pAttrProp, PD_Document* pDoc)
{
    const char* szStyle = nullptr;
    PD_Style* pStyle = nullptr;
    if (!pAttrProp || !pDoc || !pAttrProp->getAttribute("style", szStyle) || !szStyle ||
        !pDoc->getStyle(szStyle, &pStyle))
        return nullptr;
    return pStyle;
}

// The set's own value, then (when asked) that of the style it names and
// the styles that one is based on.
const char* s_evalInSet(const char* szName, const PP_AttrProp* pAttrProp, PD_Document* pDoc,
                        UT_Boolean bExpandStyles)
{
    const char* szValue = nullptr;
    if (pAttrProp->getProperty(szName, szValue))
        return szValue;
    if (!bExpandStyles)
        return nullptr;
    PD_Style* pStyle = s_getStyle(pAttrProp, pDoc);
    // Counts styles, not links: the named style and at most nine it is based on are searched, so a
    // style based on itself stops after ten rounds.
    for (int i = 0; pStyle && i < s_maxStyleChain; ++i)
    {
        if (pStyle->getProperty(szName, szValue))
            return szValue;
        pStyle = pStyle->getBasedOn();
    }
    return nullptr;
}

const char* s_evalFromNormal(const char* szName, PD_Document* pDoc)
{
    PD_Style* pStyle = nullptr;
    const char* szValue = nullptr;
    if (pDoc && pDoc->getStyle("Normal", &pStyle) && pStyle->getProperty(szName, szValue))
        return szValue;
    return nullptr;
}
} // namespace

const PP_Property* PP_lookupProperty(const char* pszName)
{
    if (!pszName)
        return nullptr;
    // Every property value a document writes is looked up here, many times
    // per run of text: the table is found through its lower-case names
    // (names equal ignoring ASCII case are equal in lower case).
    static const std::unordered_map<std::string, const PP_Property*> s_byName = [] {
        // Built once, on the first call. Its entries point into s_props, so the returned pointers
        // stay valid for the whole run of the program.
        std::unordered_map<std::string, const PP_Property*> byName;
        for (const PP_Property& prop : s_props)
            byName.emplace(UT_lowerAscii(prop.m_pszName), &prop);  // the first one wins
        return byName;
    }();
    const auto found = s_byName.find(UT_lowerAscii(pszName));
    return found == s_byName.end() ? nullptr : found->second;
}

const char* PP_evalProperty(const char* pszName, const PP_AttrProp* pSpanAttrProp,
                            const PP_AttrProp* pBlockAttrProp,
                            const PP_AttrProp* pSectionAttrProp, PD_Document* pDoc,
                            UT_Boolean bExpandStyles)
{
    if (!pszName || !*pszName)
        return nullptr;
    const PP_Property* pProp = PP_lookupProperty(pszName);
    if (!pProp)
        return nullptr;
    // The table's spelling of the name is used from here on, so a caller's "Color" finds a set's
    // "color".
    const char* szName = pProp->getName();
    const char* szValue = nullptr;

    bool bSkipToNormal = false;
    if (pSpanAttrProp)
    {
        if ((szValue = s_evalInSet(szName, pSpanAttrProp, pDoc, bExpandStyles)))
            return szValue;
        // A property that cannot inherit stops at the first level that is given. With a span set
        // given but lacking the value, the block and section are skipped and the result is
        // Normal's value or the initial one; with no span set, the block is still consulted.
        bSkipToNormal = !pProp->canInherit();
    }
    if (!bSkipToNormal && pBlockAttrProp)
    {
        if ((szValue = s_evalInSet(szName, pBlockAttrProp, pDoc, bExpandStyles)))
            return szValue;
        bSkipToNormal = !pProp->canInherit();
    }
    // The section's own value counts, but its style is not searched.
    if (!bSkipToNormal && pSectionAttrProp && pSectionAttrProp->getProperty(szName, szValue))
        return szValue;

    // Normal is consulted even when bExpandStyles is UT_FALSE.
    if ((szValue = s_evalFromNormal(szName, pDoc)))
        return szValue;
    return pProp->getInitial();
}
