// A formatting mark: takes no room and carries the formatting that text typed
// at its position will get.
#ifndef LEKVANO_PF_FRAG_FMTMARK_H
#define LEKVANO_PF_FRAG_FMTMARK_H

#include "pf_Frag.h"

class pf_Frag_FmtMark : public pf_Frag
{
public:
    pf_Frag_FmtMark(pt_PieceTable* pPT, APIndex indexAP);
    ~pf_Frag_FmtMark() override;

    using pf_Frag::createSpecialChangeRecord;
    virtual UT_Boolean createSpecialChangeRecord(PX_ChangeRecord** ppcr, DocPos dpos,
                                                 unsigned int blockOffset) const;

    APIndex getIndexAP() const { return m_indexAP; }
    void setIndexAP(APIndex indexAP) { m_indexAP = indexAP; }

protected:
    APIndex m_indexAP;
};

#endif
