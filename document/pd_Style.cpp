/*
 * Answers a style's attribute and property lookups by fetching its formatting set from the piece
 * table by index on every call, so a new index given through setIndexAP is seen by the next
 * lookup. The based-on and followed-by styles are found by name through the piece table and kept
 * in the mutable cache fields. A builtin style remembers the index it was made with and counts as
 * user-defined once its index differs from it.
 */
#include "pd_Style.h"

#include "pp_AttrProp.h"
#include "pt_PieceTable.h"
#include "ut_string.h"

PD_Style::PD_Style(pt_PieceTable* pPT, APIndex indexAP)
    : m_pPT(pPT), m_indexAP(indexAP), m_pBasedOn(nullptr), m_pFollowedBy(nullptr)
{
}

PD_Style::~PD_Style() = default;

UT_Boolean PD_Style::setIndexAP(APIndex indexAP)
{
    m_indexAP = indexAP;
    return UT_TRUE;
}

UT_Boolean PD_Style::getAttribute(const char* szName, const char*& szValue) const
{
    const PP_AttrProp* pAP = nullptr;
    if (!m_pPT->getAttrProp(m_indexAP, &pAP))
        return UT_FALSE;
    return pAP->getAttribute(szName, szValue);
}

UT_Boolean PD_Style::getProperty(const char* szName, const char*& szValue) const
{
    const PP_AttrProp* pAP = nullptr;
    if (!m_pPT->getAttrProp(m_indexAP, &pAP))
        return UT_FALSE;
    return pAP->getProperty(szName, szValue);
}

// The cache is filled only by a non-empty name that the piece table knows, so a miss leaves it
// null and the lookup runs again on the next call; once filled, it is returned without reading the
// attribute again.
PD_Style* PD_Style::_resolve(const char* szAttribute, PD_Style*& pCache) const
{
    if (!pCache)
    {
        const char* szName = nullptr;
        PD_Style* pStyle = nullptr;
        if (getAttribute(szAttribute, szName) && szName && *szName &&
            m_pPT->getStyle(szName, &pStyle))
            pCache = pStyle;
    }
    return pCache;
}

PD_Style* PD_Style::getBasedOn() const
{
    return _resolve("basedon", m_pBasedOn);
}

PD_Style* PD_Style::getFollowedBy() const
{
    return _resolve("followedby", m_pFollowedBy);
}

UT_Boolean PD_Style::isCharStyle() const
{
    const char* szType = nullptr;
    if (!getAttribute("type", szType) || !szType || !*szType)
        return UT_FALSE;
    return UT_stricmp(szType, "c") == 0 ? UT_TRUE : UT_FALSE;
}

PD_BuiltinStyle::PD_BuiltinStyle(pt_PieceTable* pPT, APIndex indexAP)
    : PD_Style(pPT, indexAP), m_indexAPOrig(indexAP)
{
}

PD_BuiltinStyle::~PD_BuiltinStyle() = default;
