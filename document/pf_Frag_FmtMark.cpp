/*
 * Builds a formatting mark as a zero-length fragment and, for a walk, allocates an insert record
 * with its formatting index and block offset, which the caller deletes.
 */
#include "pf_Frag_FmtMark.h"

#include "px_CR_FmtMark.h"

pf_Frag_FmtMark::pf_Frag_FmtMark(pt_PieceTable* pPT, APIndex indexAP)
    : pf_Frag(pPT, FRAG_FMTMARK, 0), m_indexAP(indexAP)
{
}

pf_Frag_FmtMark::~pf_Frag_FmtMark() = default;

UT_Boolean pf_Frag_FmtMark::createSpecialChangeRecord(PX_ChangeRecord** ppcr, DocPos dpos,
                                                      unsigned int blockOffset) const
{
    *ppcr = new PX_ChangeRecord_FmtMark(PX_ChangeRecord::CR_INSERT_FMTMARK, dpos, m_indexAP,
                                        blockOffset);
    return UT_TRUE;
}
