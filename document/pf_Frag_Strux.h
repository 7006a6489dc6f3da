// A structure mark (section or block).  It keeps, per listener, the format
// handle the listener gave it; its StruxHandle is the mark itself.
#ifndef LEKVANO_PF_FRAG_STRUX_H
#define LEKVANO_PF_FRAG_STRUX_H

#include "pf_Frag.h"
#include "px_CR_Strux.h"
#include "ut_vector.h"

class pf_Frag_Strux : public pf_Frag
{
public:
    pf_Frag_Strux(pt_PieceTable* pPT, _PTStruxType struxType, unsigned int length,
                  APIndex indexAP);
    ~pf_Frag_Strux() override;

    UT_Boolean createSpecialChangeRecord(PX_ChangeRecord** ppcr, DocPos dpos) const override;
    // The same record, for a caller that keeps it on its stack.
    PX_ChangeRecord_Strux struxRecord(DocPos dpos) const;

    _PTStruxType getStruxType() const { return m_struxType; }
    APIndex getIndexAP() const { return m_indexAP; }
    void setIndexAP(APIndex indexAP) { m_indexAP = indexAP; }

    // Null for a listener that stored no handle here.
    FmtHandle getFmtHandle(ListenerId lid) const;
    // UT_FALSE when the handle table cannot grow.
    UT_Boolean setFmtHandle(ListenerId lid, FmtHandle sfh);

protected:
    _PTStruxType m_struxType;
    APIndex m_indexAP;
    UT_Vector m_vecFmtHandle; // indexed by ListenerId; handles not owned
};

class pf_Frag_Strux_Section : public pf_Frag_Strux
{
public:
    pf_Frag_Strux_Section(pt_PieceTable* pPT, APIndex indexAP);
    ~pf_Frag_Strux_Section() override;
};

class pf_Frag_Strux_Block : public pf_Frag_Strux
{
public:
    pf_Frag_Strux_Block(pt_PieceTable* pPT, APIndex indexAP);
    ~pf_Frag_Strux_Block() override;
};

#endif
