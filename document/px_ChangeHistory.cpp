/*
 * Keeps the undo history as one vector of owned change records, split by m_undoPosition: records
 * below it are applied and can be undone, while those at and above it can be redone. Adding or
 * coalescing first discards the redo tail, so a new edit ends the redo branch. Callers fetch a
 * record with getUndo or getRedo, apply it, then call didUndo or didRedo to move the position.
 * m_savePosition tracks the position of the last clean state and becomes -1 once that state can no
 * longer be reached.
 */
#include "px_ChangeHistory.h"

#include <cstdint>

#include "px_CR_Span.h"

px_ChangeHistory::px_ChangeHistory() : m_undoPosition(0), m_savePosition(0)
{
}

// Every stored record, applied or redoable, is owned here and deleted.
px_ChangeHistory::~px_ChangeHistory()
{
    for (uint32_t i = m_vecChangeRecords.getItemCount(); i > 0; i--)
        delete _record(i - 1);
}

PX_ChangeRecord* px_ChangeHistory::_record(UT_uint32 index) const
{
    return static_cast<PX_ChangeRecord*>(m_vecChangeRecords.getNthItem(index));
}

UT_Boolean px_ChangeHistory::addChangeRecord(PX_ChangeRecord* record)
{
    if (!record)
        return UT_FALSE;
    _invalidateRedo();
    // When the insert fails, the caller keeps the record and the position does not move.
    if (m_vecChangeRecords.insertItemAt(record, m_undoPosition) != 0)
        return UT_FALSE;
    m_undoPosition++;
    return UT_TRUE;
}

void px_ChangeHistory::_invalidateRedo()
{
    // Walks down from the end, deleting each record at or above the undo position; a null entry
    // stops the walk.
    for (uint32_t i = m_vecChangeRecords.getItemCount(); i > m_undoPosition; i--)
    {
        PX_ChangeRecord* record = _record(i - 1);
        if (!record)
            break;
        delete record;
        m_vecChangeRecords.deleteNthItem(i - 1);
    }
    // The clean state lay among the discarded records: it cannot come back.
    if (static_cast<int64_t>(m_savePosition) > static_cast<int64_t>(m_undoPosition))
        m_savePosition = -1;
}

void px_ChangeHistory::coalesceHistory(const PX_ChangeRecord* record)
{
    if (!record)
        return;
    const PX_ChangeRecord::_PXType type = record->getType();
    // Only text insertions and deletions merge; any other type returns early and leaves even the
    // redo tail in place.
    if (type != PX_ChangeRecord::CR_INSERT_SPAN && type != PX_ChangeRecord::CR_DELETE_SPAN)
        return;
    // From here the redo tail is discarded even when the merge below does not happen.
    _invalidateRedo();
    if (m_undoPosition == 0)
        return;
    PX_ChangeRecord* last = _record(m_undoPosition - 1);
    // Only a text record of the same kind can absorb another one.
    if (!last || last->getType() != type)
        return;
    // The passed record is not stored; its length, and possibly its start, are folded into the
    // last applied record.
    static_cast<PX_ChangeRecord_Span*>(last)->coalesce(static_cast<const PX_ChangeRecord_Span*>(record));
}

UT_Boolean px_ChangeHistory::canDo(UT_Boolean undo) const
{
    PX_ChangeRecord* record = nullptr;
    // Whether a step exists is checked by fetching one into a local that is then dropped.
    return undo ? getUndo(&record) : getRedo(&record);
}

UT_Boolean px_ChangeHistory::getUndo(PX_ChangeRecord** out) const
{
    return getUndo(out, 0);
}

UT_Boolean px_ChangeHistory::getUndo(PX_ChangeRecord** out, unsigned int k) const
{
    // k counts back from the newest applied record: with m_undoPosition 5, k 0 gives index 4, k 4
    // gives index 0, and k 5 fails.
    if (k >= m_undoPosition)
        return UT_FALSE;
    *out = _record(m_undoPosition - 1 - k);
    return UT_TRUE;
}

UT_Boolean px_ChangeHistory::getRedo(PX_ChangeRecord** out) const
{
    if (m_undoPosition >= m_vecChangeRecords.getItemCount())
        return UT_FALSE;
    PX_ChangeRecord* record = _record(m_undoPosition);
    if (!record)
        return UT_FALSE;
    *out = record;
    return UT_TRUE;
}

UT_Boolean px_ChangeHistory::didUndo()
{
    if (m_undoPosition == 0)
        return UT_FALSE;
    m_undoPosition--;
    const PX_ChangeRecord* record = _record(m_undoPosition);
    // A step that does not count for dirtiness takes the clean state along.
    if (record && !record->getPersistance())
        m_savePosition--;
    return UT_TRUE;
}

UT_Boolean px_ChangeHistory::didRedo()
{
    if (m_undoPosition >= m_vecChangeRecords.getItemCount())
        return UT_FALSE;
    const PX_ChangeRecord* record = _record(m_undoPosition);
    m_undoPosition++;
    if (record && !record->getPersistance())
        m_savePosition++;
    return UT_TRUE;
}

void px_ChangeHistory::setClean()
{
    // isDirty compares against this position, so undoing or redoing a persistent step afterwards
    // makes the document dirty again.
    m_savePosition = static_cast<UT_sint32>(m_undoPosition);
}

UT_Boolean px_ChangeHistory::isDirty() const
{
    // Widening both values to 64 bits keeps -1 from comparing equal to a large unsigned position.
    return static_cast<int64_t>(m_undoPosition) != static_cast<int64_t>(m_savePosition) ? UT_TRUE : UT_FALSE;
}
