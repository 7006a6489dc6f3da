// An inline object (image or field): one position long.
#ifndef LEKVANO_PF_FRAG_OBJECT_H
#define LEKVANO_PF_FRAG_OBJECT_H

#include "pf_Frag.h"

class pf_Frag_Object : public pf_Frag
{
public:
    pf_Frag_Object(pt_PieceTable* pPT, _PTObjectType objectType, APIndex indexAP);
    ~pf_Frag_Object() override;

    using pf_Frag::createSpecialChangeRecord;
    // The using line keeps the base's two-argument form visible beside this one; that form makes
    // no record and leaves *ppcr untouched, so a walk that needs the object's record must call
    // this form with the block offset.
    virtual UT_Boolean createSpecialChangeRecord(PX_ChangeRecord** ppcr, DocPos dpos,
                                                 unsigned int blockOffset) const;

    _PTObjectType getObjectType() const { return m_objectType; }
    APIndex getIndexAP() const { return m_indexAP; }
    void setIndexAP(APIndex indexAP) { m_indexAP = indexAP; }

protected:
    _PTObjectType m_objectType;
    APIndex m_indexAP;
};

#endif
