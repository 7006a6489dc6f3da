// A run of text: characters that lie one after another in storage and share
// one formatting set.
#ifndef LEKVANO_PF_FRAG_TEXT_H
#define LEKVANO_PF_FRAG_TEXT_H

#include "pf_Frag.h"
#include "px_CR_Span.h"

class pf_Frag_Text : public pf_Frag
{
public:
    pf_Frag_Text(pt_PieceTable* pPT, BufIndex bufIndex, unsigned int length, APIndex indexAP);
    ~pf_Frag_Text() override;

    using pf_Frag::createSpecialChangeRecord;
    // The whole run at dpos, blockOffset units after its block's mark.
    virtual UT_Boolean createSpecialChangeRecord(PX_ChangeRecord** ppcr, DocPos dpos,
                                                 unsigned int blockOffset) const;
    // The part of the run from offset startOffset to offset endOffset in it.
    virtual UT_Boolean createSpecialChangeRecord(PX_ChangeRecord** ppcr, DocPos dpos,
                                                 unsigned int blockOffset,
                                                 unsigned int startOffset,
                                                 unsigned int endOffset) const;

    // The same part as a record of its own, for a caller that keeps it on
    // its stack.  Storage indexes within one half are consecutive for a run.
    PX_ChangeRecord_Span spanRecord(DocPos dpos, unsigned int blockOffset,
                                    unsigned int startOffset, unsigned int endOffset) const
    {
        return PX_ChangeRecord_Span(PX_ChangeRecord::CR_INSERT_SPAN, dpos + startOffset,
                                    m_indexAP, m_bufIndex + startOffset,
                                    endOffset - startOffset, blockOffset + startOffset);
    }

    BufIndex getBufIndex() const { return m_bufIndex; }
    APIndex getIndexAP() const { return m_indexAP; }
    void setIndexAP(APIndex indexAP) { m_indexAP = indexAP; }
    void changeLength(unsigned int newLength);
    void adjustOffsetLength(BufIndex bi, unsigned int newLength);

protected:
    BufIndex m_bufIndex;
    APIndex m_indexAP;
};

#endif
