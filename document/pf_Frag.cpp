/*
 * Holds what every fragment shares: its kind, its length in positions, its list links and its
 * piece table, while the tree node starts empty for pf_Fragments to fill.
 */
#include "pf_Frag.h"

pf_Frag::pf_Frag(pt_PieceTable* pPT, _PFType type, unsigned int length)
    : m_type(type), m_length(length), m_next(nullptr), m_prev(nullptr), m_pPieceTable(pPT)
{
}

pf_Frag::~pf_Frag() = default;

UT_Boolean pf_Frag::createSpecialChangeRecord(PX_ChangeRecord** /*ppcr*/, DocPos /*dpos*/) const
{
    return UT_TRUE;
}

pf_Frag* pf_Frag::setNext(pf_Frag* pNext)
{
    pf_Frag* pOld = m_next;
    m_next = pNext;
    return pOld;
}

pf_Frag* pf_Frag::setPrev(pf_Frag* pPrev)
{
    pf_Frag* pOld = m_prev;
    m_prev = pPrev;
    return pOld;
}
