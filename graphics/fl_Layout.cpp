/*
 * Binds a layout object to a strux handle and an attribute index, and forwards attribute lookups
 * to its document. Each lookup answers UT_FALSE until a derived object sets m_pDoc.
 */
#include "fl_Layout.h"

#include "pd_Document.h"

fl_Layout::fl_Layout(_PTStruxType type, const void* sdh)
    : m_type(type), m_sdh(sdh), m_apIndex(0), m_pDoc(nullptr)
{
}

fl_Layout::~fl_Layout() = default;

void fl_Layout::listUpdate()
{
}

UT_Boolean fl_Layout::getAttrProp(const PP_AttrProp** ppAP) const
{
    if (!m_pDoc)
        return UT_FALSE;
    return m_pDoc->getAttrProp(m_apIndex, ppAP);
}

UT_Boolean fl_Layout::getSpanAttrProp(unsigned int offset, UT_Boolean bLeftSide,
                                      const PP_AttrProp** ppAP) const
{
    if (!m_pDoc)
        return UT_FALSE;
    return m_pDoc->getSpanAttrProp(m_sdh, offset, bLeftSide, ppAP);
}
