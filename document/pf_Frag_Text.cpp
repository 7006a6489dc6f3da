/*
 * Builds text runs and makes the insert records a walk needs, for the whole run or for a part of
 * it through spanRecord. Every length change goes through changeLength, which passes the old
 * length on to the piece table so that its position sums can follow.
 */
#include "pf_Frag_Text.h"

#include "pt_PieceTable.h"
#include "px_CR_Span.h"

pf_Frag_Text::pf_Frag_Text(pt_PieceTable* pPT, BufIndex bufIndex, unsigned int length,
                           APIndex indexAP)
    : pf_Frag(pPT, FRAG_TEXT, length), m_bufIndex(bufIndex), m_indexAP(indexAP)
{
}

pf_Frag_Text::~pf_Frag_Text() = default;

UT_Boolean pf_Frag_Text::createSpecialChangeRecord(PX_ChangeRecord** ppcr, DocPos dpos,
                                                   unsigned int blockOffset) const
{
    *ppcr = new PX_ChangeRecord_Span(PX_ChangeRecord::CR_INSERT_SPAN, dpos, m_indexAP,
                                     m_bufIndex, m_length, blockOffset);
    return UT_TRUE;
}

UT_Boolean pf_Frag_Text::createSpecialChangeRecord(PX_ChangeRecord** ppcr, DocPos dpos,
                                                   unsigned int blockOffset,
                                                   unsigned int startOffset,
                                                   unsigned int endOffset) const
{
    *ppcr = new PX_ChangeRecord_Span(spanRecord(dpos, blockOffset, startOffset, endOffset));
    return UT_TRUE;
}

void pf_Frag_Text::changeLength(unsigned int newLength)
{
    const unsigned int oldLength = m_length;
    m_length = newLength;
    // A run without a piece table only takes the new length.
    if (m_pPieceTable)
        m_pPieceTable->_fragLengthChanged(this, oldLength);
}

// The storage index is set first, so the run already holds both new values when the piece table is
// told of the length change.
void pf_Frag_Text::adjustOffsetLength(BufIndex bi, unsigned int newLength)
{
    m_bufIndex = bi;
    changeLength(newLength);
}
