// The styles of a document: the built-in ones and those a loaded document
// defines.

#include "pd_Style.h"
#include "pt_PieceTable.h"
#include "ut_misc.h"
#include "ut_string.h"

namespace
{
// One row per built-in paragraph style: its name, the style it is based on, the style that follows
// it, and its property string.
struct BuiltinStyleRow
{
    const char* name;
    const char* basedOn;
    const char* followedBy;
    const char* props;
};

// Names must differ even ignoring case: each row becomes a style, and a clash makes loading fail.
const BuiltinStyleRow s_builtinStyles[] = {
    {"Normal", "", "Normal",
     "font-family:Times New Roman; font-size:12pt; text-align:left; line-height:1.0; "
     "field-font:NULL"},
    {"Heading 1", "Normal", "Normal",
     "font-family:Arial; font-size:16pt; font-weight:bold; margin-top:12pt; "
     "margin-bottom:3pt; keep-with-next:1;  field-font:NULL"},
    {"Heading 2", "Normal", "Normal",
     "font-family:Arial; font-size:14pt; font-weight:bold; font-style:italic; "
     "margin-top:12pt; margin-bottom:3pt; keep-with-next:1; field-font:NULL"},
    {"Heading 3", "Normal", "Normal",
     "font-family:Arial; font-size:14pt; margin-top:14pt; margin-bottom:3pt; "
     "keep-with-next:1;  field-font:NULL"},
    {"Plain Text", "Normal", "Plain Text", "font-family:Courier New;  field-font:NULL"},
    {"Block Text", "Normal", "Block Text",
     "margin-left:1in; margin-right:1in; margin-bottom:6pt;  field-font:NULL"},
    {"Numbered List", "Normal", "Numbered List",
     "format:%*%d.; start-value:1; margin-left:0.25in; text-indent:-0.2500in; "
     "field-color: ffffff; field-font:NULL"},
    {"Lower Case List", "Normal", "Lower Case List",
     "format:%*%a.; start-value:1; margin-left:0.25in; text-indent:-0.2500in; "
     "field-color: ffffff; field-font:NULL"},
    {"Upper Case List", "Normal", "Upper Case List",
     "format:%*%A.; start-value:1; margin-left:0.25in; text-indent:-0.2500in; "
     "field-color: ffffff; field-font:NULL"},
    {"Bullet List", "Normal", "Bullet List",
     "format:%b; margin-left:0.25in; text-indent:-0.2500in; start-value:0; "
     "field-color: ffffff; field-font:Symbol"},
};
} // namespace

UT_Boolean pt_PieceTable::_loadBuiltinStyles()
{
    for (const BuiltinStyleRow& row : s_builtinStyles)
    {
        // A null-terminated list of name and value pairs; every built-in style gets type P.
        const char* attributes[] = {"name",       row.name,       "type",  "P",
                                    "basedon",    row.basedOn,    "followedby",
                                    row.followedBy, "props",      row.props, nullptr};
        // The first failure stops loading; styles made before it stay.
        if (!_createBuiltinStyle(row.name, attributes))
            return UT_FALSE;
    }
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::_createBuiltinStyle(const char* szName, const char** attributes)
{
    APIndex indexAP = 0;
    // The attribute set is stored before the name is checked.
    if (!m_varset.storeAP(attributes, &indexAP))
        return UT_FALSE;
    // A name already held is refused.
    if (getStyle(szName, nullptr))
        return UT_FALSE;
    PD_Style* pStyle = new PD_BuiltinStyle(this, indexAP);
    if (!_addStyle(szName, pStyle))
    {
        delete pStyle;
        return UT_FALSE;
    }
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::appendStyle(const char** attributes)
{
    APIndex indexAP = 0;
    if (!m_varset.storeAP(attributes, &indexAP))
        return UT_FALSE;
    const char* szName = UT_getAttribute("name", attributes);
    if (!szName || !*szName)
        return UT_TRUE; // the set stays stored; no style is made

    PD_Style* pStyle = nullptr;
    if (getStyle(szName, &pStyle))
    {
        // The first definition wins; a built-in style may be redefined once.
        if (!pStyle->isUserDefined())
            pStyle->setIndexAP(indexAP);
        return UT_TRUE;
    }

    pStyle = new PD_Style(this, indexAP);
    if (!_addStyle(szName, pStyle))
    {
        delete pStyle;
        return UT_FALSE;
    }
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::_addStyle(const char* szName, PD_Style* pStyle)
{
    // The table would refuse a name equal to a held one ignoring case but
    // still keep it for exact lookups: such a name must not reach it.
    if (m_hashStyles.findEntryIgnoringCase(szName))
        return UT_FALSE;
    // addEntry reports success with 0.
    return m_hashStyles.addEntry(szName, nullptr, pStyle) == 0 ? UT_TRUE : UT_FALSE;
}

UT_Boolean pt_PieceTable::getStyle(const char* szName, PD_Style** ppStyle) const
{
    // A null name is never found.
    if (!szName)
        return UT_FALSE;
    UT_HashEntry* pEntry = m_hashStyles.findEntry(szName);
    if (!pEntry)
        return UT_FALSE;
    // ppStyle is optional, so the call can serve as a plain existence test.
    if (ppStyle)
        *ppStyle = static_cast<PD_Style*>(pEntry->pData);
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::enumStyles(unsigned int k, const char** pszName,
                                     const PD_Style** ppStyle) const
{
    // k runs from 0 to one less than the count of entries.
    if (k >= static_cast<unsigned int>(m_hashStyles.getIndexCount()))
        return UT_FALSE;
    // The k-th entry in the order getNthEntryAlpha gives; both outputs are optional.
    UT_HashEntry* pEntry = m_hashStyles.getNthEntryAlpha(static_cast<int>(k));
    if (pszName)
        *pszName = pEntry->pszName;
    if (ppStyle)
        *ppStyle = static_cast<const PD_Style*>(pEntry->pData);
    return UT_TRUE;
}
