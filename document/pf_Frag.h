// A fragment of the piece table's list: a run of text, an inline object, a
// structure mark, a formatting mark, or (a plain pf_Frag of kind
// FRAG_ENDOFDOC and length 0) the end-of-document marker.
#ifndef LEKVANO_PF_FRAG_H
#define LEKVANO_PF_FRAG_H

#include "pf_FragNode.h"
#include "pt_Types.h"
#include "ut_types.h"

class pf_Fragments;
class pt_PieceTable;
class PX_ChangeRecord;

class pf_Frag
{
public:
    enum _PFType
    {
        FRAG_TEXT = 0,
        FRAG_OBJECT = 1,
        FRAG_STRUX = 2,
        FRAG_ENDOFDOC = 3,
        FRAG_FMTMARK = 4
    };

    pf_Frag(pt_PieceTable* pPT, _PFType type, unsigned int length);
    virtual ~pf_Frag();
    pf_Frag(const pf_Frag&) = delete;
    pf_Frag& operator=(const pf_Frag&) = delete;

    // Makes the record of this fragment's insertion at dpos for a walk; the
    // caller deletes it.  The base makes none and leaves *ppcr untouched.
    virtual UT_Boolean createSpecialChangeRecord(PX_ChangeRecord** ppcr, DocPos dpos) const;

    _PFType getType() const { return m_type; }
    unsigned int getLength() const { return m_length; }
    pf_Frag* getNext() const { return m_next; }
    pf_Frag* getPrev() const { return m_prev; }
    pt_PieceTable* getPieceTable() const { return m_pPieceTable; }

    // Each returns the link it replaces.
    pf_Frag* setNext(pf_Frag* pNext);
    pf_Frag* setPrev(pf_Frag* pPrev);

protected:
    _PFType m_type;
    unsigned int m_length;
    pf_Frag* m_next;
    pf_Frag* m_prev;
    pt_PieceTable* m_pPieceTable;

private:
    friend class pf_Fragments;
    pf_FragNode m_node; // kept by the list alone
};

#endif
