/*
 * Builds an inline object as a fragment of length 1 and, for a walk, allocates an insert record
 * with its object type, formatting index and block offset, which the caller deletes.
 */
#include "pf_Frag_Object.h"

#include "px_CR_Object.h"

pf_Frag_Object::pf_Frag_Object(pt_PieceTable* pPT, _PTObjectType objectType, APIndex indexAP)
    : pf_Frag(pPT, FRAG_OBJECT, 1), m_objectType(objectType), m_indexAP(indexAP)
{
}

pf_Frag_Object::~pf_Frag_Object() = default;

UT_Boolean pf_Frag_Object::createSpecialChangeRecord(PX_ChangeRecord** ppcr, DocPos dpos,
                                                     unsigned int blockOffset) const
{
    *ppcr = new PX_ChangeRecord_Object(PX_ChangeRecord::CR_INSERT_OBJECT, dpos, m_indexAP,
                                       m_objectType, blockOffset);
    return UT_TRUE;
}
