// The piece table's undo history: the change records of every edit, an undo
// position (records before it are applied) and the position at which the
// document was last clean.
#ifndef LEKVANO_PX_CHANGEHISTORY_H
#define LEKVANO_PX_CHANGEHISTORY_H

#include "ut_types.h"
#include "ut_vector.h"

class PX_ChangeRecord;

class px_ChangeHistory
{
public:
    px_ChangeHistory();
    ~px_ChangeHistory();

    px_ChangeHistory(const px_ChangeHistory&) = delete;
    px_ChangeHistory& operator=(const px_ChangeHistory&) = delete;

    // On success the history owns the record.
    UT_Boolean addChangeRecord(PX_ChangeRecord* record);
    // Merges an insert or delete span record into the last applied one; the
    // caller keeps the record it passes.
    void coalesceHistory(const PX_ChangeRecord* record);

    UT_Boolean canDo(UT_Boolean undo) const;
    UT_Boolean getUndo(PX_ChangeRecord** out) const;
    UT_Boolean getUndo(PX_ChangeRecord** out, unsigned int k) const;
    UT_Boolean getRedo(PX_ChangeRecord** out) const;
    UT_Boolean didUndo();
    UT_Boolean didRedo();

    UT_sint32 getSavePosition() const { return m_savePosition; }
    void setSavePosition(UT_sint32 savePosition) { m_savePosition = savePosition; }
    void setClean();
    UT_Boolean isDirty() const;

protected:
    void _invalidateRedo();

private:
    PX_ChangeRecord* _record(UT_uint32 index) const;

    UT_Vector m_vecChangeRecords;
    UT_uint32 m_undoPosition;
    UT_sint32 m_savePosition;
};

#endif
