/*
 * Builds section and block marks, each one position long, and keeps the format handle each
 * listener gave the mark in a vector indexed by listener id. The insert record a walk needs comes
 * from struxRecord, either kept on the caller's stack or copied to the heap by
 * createSpecialChangeRecord.
 */
#include "pf_Frag_Strux.h"

#include <cstdint>

#include "px_CR_Strux.h"

pf_Frag_Strux::pf_Frag_Strux(pt_PieceTable* pPT, _PTStruxType struxType, unsigned int length,
                             APIndex indexAP)
    : pf_Frag(pPT, FRAG_STRUX, length), m_struxType(struxType), m_indexAP(indexAP)
{
}

pf_Frag_Strux::~pf_Frag_Strux() = default;

UT_Boolean pf_Frag_Strux::createSpecialChangeRecord(PX_ChangeRecord** ppcr, DocPos dpos) const
{
    *ppcr = new PX_ChangeRecord_Strux(struxRecord(dpos));
    return UT_TRUE;
}

PX_ChangeRecord_Strux pf_Frag_Strux::struxRecord(DocPos dpos) const
{
    return PX_ChangeRecord_Strux(PX_ChangeRecord::CR_INSERT_STRUX, dpos, m_indexAP, m_struxType);
}

FmtHandle pf_Frag_Strux::getFmtHandle(ListenerId lid) const
{
    // An id past the end of the vector reads as null, so a listener added after the mark was made
    // sees null until it stores a handle here.
    if (lid >= m_vecFmtHandle.getItemCount())
        return nullptr;
    return m_vecFmtHandle.getNthItem(lid);
}

UT_Boolean pf_Frag_Strux::setFmtHandle(ListenerId lid, FmtHandle sfh)
{
    // The vector keeps untyped pointers; the handle is only stored, never
    // written through.
    return m_vecFmtHandle.setNthItem(lid, const_cast<void*>(sfh), nullptr) == 0 ? UT_TRUE
                                                                                : UT_FALSE;
}

pf_Frag_Strux_Section::pf_Frag_Strux_Section(pt_PieceTable* pPT, APIndex indexAP)
    : pf_Frag_Strux(pPT, STRUX_SECTION, 1, indexAP)
{
}

pf_Frag_Strux_Section::~pf_Frag_Strux_Section() = default;

pf_Frag_Strux_Block::pf_Frag_Strux_Block(pt_PieceTable* pPT, APIndex indexAP)
    : pf_Frag_Strux(pPT, STRUX_BLOCK, 1, indexAP)
{
}

pf_Frag_Strux_Block::~pf_Frag_Strux_Block() = default;
