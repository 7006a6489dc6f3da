/*
 * Builds the two change records for formatting marks and their reverses: one for a mark with a
 * single formatting set, and one for a mark whose set changes from an old index to a new one. Each
 * reverse() returns a new heap record that keeps the position and the block offset.
 */
#include "px_CR_FmtMark.h"

PX_ChangeRecord_FmtMark::PX_ChangeRecord_FmtMark(_PXType type, DocPos position, APIndex indexAP,
                                                 UT_uint32 blockOffset)
    : PX_ChangeRecord(type, position, indexAP), m_blockOffset(blockOffset)
{
}

PX_ChangeRecord_FmtMark::~PX_ChangeRecord_FmtMark() = default;

PX_ChangeRecord* PX_ChangeRecord_FmtMark::reverse() const
{
    return new PX_ChangeRecord_FmtMark(getRevType(), m_position, m_indexAP, m_blockOffset);
}

PX_ChangeRecord_FmtMarkChange::PX_ChangeRecord_FmtMarkChange(_PXType type, DocPos position,
                                                             APIndex oldIndexAP, APIndex newIndexAP,
                                                             UT_uint32 blockOffset)
    : PX_ChangeRecord(type, position, newIndexAP), m_oldIndexAP(oldIndexAP), m_blockOffset(blockOffset)
{
}

PX_ChangeRecord_FmtMarkChange::~PX_ChangeRecord_FmtMarkChange() = default;

PX_ChangeRecord* PX_ChangeRecord_FmtMarkChange::reverse() const
{
    // The old and new indexes trade places, so applying the reverse puts back the set the mark had
    // before.
    return new PX_ChangeRecord_FmtMarkChange(getRevType(), m_position, m_indexAP, m_oldIndexAP,
                                             m_blockOffset);
}
