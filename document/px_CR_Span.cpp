/*
 * Implements reversal and merging for the text records. Reversal builds a new record of the
 * opposite type with the same position, attribute data, buffer index, length and block offset, and
 * the caller owns it; for a formatting change the old and new attribute indices swap places.
 * coalesce lets the history grow one text record over a run of consecutive typing or deletion
 * steps.
 */
#include "px_CR_Span.h"

PX_ChangeRecord_Span::~PX_ChangeRecord_Span() = default;

PX_ChangeRecord* PX_ChangeRecord_Span::reverse() const
{
    return new PX_ChangeRecord_Span(getRevType(), m_position, m_indexAP, m_bufIndex, m_length,
                                    m_blockOffset);
}

// Lengths always add; the start fields move only when the other record lies earlier. For example,
// this record at 10 with length 1 and a backspace record at 9 with length 1 give position 9 and
// length 2.
void PX_ChangeRecord_Span::coalesce(const PX_ChangeRecord_Span* other)
{
    m_length += other->m_length;
    // A step that lies before this one (a backspace run) moves the start.
    if (other->m_position < m_position)
    {
        m_position = other->m_position;
        m_bufIndex = other->m_bufIndex;
        m_blockOffset = other->m_blockOffset;
    }
}

PX_ChangeRecord_SpanChange::PX_ChangeRecord_SpanChange(_PXType type, DocPos position,
                                                       APIndex oldIndexAP, APIndex newIndexAP,
                                                       BufIndex bufIndex, UT_uint32 length,
                                                       UT_uint32 blockOffset)
    : PX_ChangeRecord(type, position, newIndexAP),
      m_bufIndex(bufIndex),
      m_length(length),
      m_oldIndexAP(oldIndexAP),
      m_blockOffset(blockOffset)
{
}

PX_ChangeRecord_SpanChange::~PX_ChangeRecord_SpanChange() = default;

PX_ChangeRecord* PX_ChangeRecord_SpanChange::reverse() const
{
    // Passing m_indexAP as the old index and m_oldIndexAP as the new one swaps them, so applying
    // the reverse restores the earlier formatting.
    return new PX_ChangeRecord_SpanChange(getRevType(), m_position, m_indexAP, m_oldIndexAP,
                                          m_bufIndex, m_length, m_blockOffset);
}
