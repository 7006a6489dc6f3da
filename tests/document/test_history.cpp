/*
 * Tests px_ChangeHistory on its own, with records made by hand rather than by edits. Records are
 * added, then walked with getUndo and getRedo, which only peek, while didUndo and didRedo move the
 * undo position. A new record or a coalesce first drops everything that could still be redone. The
 * save position set by setClean decides isDirty, and it moves with non-persistent records.
 * Coalescing merges only a span record of the same kind into the record at the undo position.
 */
#include <gtest/gtest.h>

#include "px_CR_Glob.h"
#include "px_CR_Span.h"
#include "px_ChangeHistory.h"

namespace
{
typedef PX_ChangeRecord CR;

// Argument order as the coalesce test reads it back: type, position, zero, buffer index, length,
// block offset. Buffer index and block offset both equal the position here, so a merged record
// shows which input supplied each field.
PX_ChangeRecord* span(CR::_PXType type, DocPos pos, UT_uint32 length = 1)
{
    return new PX_ChangeRecord_Span(type, pos, 0, pos, length, pos);
}
} // namespace

TEST(ChangeHistory, StartsEmptyAndClean)
{
    px_ChangeHistory h;
    PX_ChangeRecord* r = nullptr;
    EXPECT_FALSE(h.getUndo(&r));
    EXPECT_FALSE(h.getRedo(&r));
    EXPECT_FALSE(h.canDo(UT_TRUE));
    EXPECT_FALSE(h.canDo(UT_FALSE));
    EXPECT_FALSE(h.didUndo());
    EXPECT_FALSE(h.didRedo());
    EXPECT_FALSE(h.isDirty());
    EXPECT_EQ(h.getSavePosition(), 0);
    // A null record is refused rather than stored.
    EXPECT_FALSE(h.addChangeRecord(nullptr));
}

TEST(ChangeHistory, UndoAndRedoWalkTheRecords)
{
    px_ChangeHistory h;
    PX_ChangeRecord* a = span(CR::CR_INSERT_SPAN, 2);
    PX_ChangeRecord* b = span(CR::CR_INSERT_SPAN, 5);
    PX_ChangeRecord* c = span(CR::CR_DELETE_SPAN, 3);
    ASSERT_TRUE(h.addChangeRecord(a));
    ASSERT_TRUE(h.addChangeRecord(b));
    ASSERT_TRUE(h.addChangeRecord(c));
    EXPECT_TRUE(h.isDirty());

    PX_ChangeRecord* r = nullptr;
    ASSERT_TRUE(h.getUndo(&r));
    EXPECT_EQ(r, c);
    // The count reaches back from the undo position: 0 is the newest record, 2 the third newest,
    // and 3 is past the oldest.
    ASSERT_TRUE(h.getUndo(&r, 2));
    EXPECT_EQ(r, a);
    EXPECT_FALSE(h.getUndo(&r, 3));

    // getUndo only reads; didUndo moves the position, so c becomes the next record to redo and b
    // the next to undo.
    ASSERT_TRUE(h.didUndo());
    ASSERT_TRUE(h.getRedo(&r));
    EXPECT_EQ(r, c);
    ASSERT_TRUE(h.getUndo(&r));
    EXPECT_EQ(r, b);
    ASSERT_TRUE(h.didRedo());
    // After redoing c the position is at the end again, so nothing is left to redo and didRedo
    // fails.
    EXPECT_FALSE(h.getRedo(&r));
    EXPECT_FALSE(h.didRedo());
}

TEST(ChangeHistory, NewRecordDiscardsRedo)
{
    px_ChangeHistory h;
    h.addChangeRecord(span(CR::CR_INSERT_SPAN, 2));
    h.addChangeRecord(span(CR::CR_INSERT_SPAN, 3));
    ASSERT_TRUE(h.didUndo());
    PX_ChangeRecord* r = nullptr;
    EXPECT_TRUE(h.canDo(UT_FALSE));
    PX_ChangeRecord* fresh = span(CR::CR_DELETE_SPAN, 2);
    // The undone record at position 3 is dropped here, so afterwards only fresh and the first
    // record remain.
    ASSERT_TRUE(h.addChangeRecord(fresh));
    EXPECT_FALSE(h.getRedo(&r));
    ASSERT_TRUE(h.getUndo(&r));
    EXPECT_EQ(r, fresh);
    ASSERT_TRUE(h.getUndo(&r, 1));
    EXPECT_EQ(r->getPosition(), 2u);
    EXPECT_FALSE(h.getUndo(&r, 2));
}

TEST(ChangeHistory, LostCleanStateStaysDirty)
{
    px_ChangeHistory h;
    h.addChangeRecord(span(CR::CR_INSERT_SPAN, 2));
    h.addChangeRecord(span(CR::CR_INSERT_SPAN, 3));
    h.setClean();
    // The save position counts records below the undo position at the moment setClean ran.
    EXPECT_EQ(h.getSavePosition(), 2);
    EXPECT_FALSE(h.isDirty());
    h.didUndo();
    h.didUndo();
    EXPECT_TRUE(h.isDirty());
    h.addChangeRecord(span(CR::CR_INSERT_SPAN, 2));
    // -1 marks a clean state that sat among the discarded redo records and can no longer be
    // reached, so no undo or redo makes the history clean until setClean runs again.
    EXPECT_EQ(h.getSavePosition(), -1);
    EXPECT_TRUE(h.isDirty());
    h.didUndo();
    EXPECT_TRUE(h.isDirty());
    h.didRedo();
    EXPECT_TRUE(h.isDirty());
    h.setClean();
    EXPECT_FALSE(h.isDirty());

    // A clean state before the undo position survives new records.
    px_ChangeHistory k;
    k.setClean();
    k.addChangeRecord(span(CR::CR_INSERT_SPAN, 2));
    // Records added above a save position of zero leave it in place, so undoing back to zero is
    // clean again.
    EXPECT_EQ(k.getSavePosition(), 0);
    k.didUndo();
    EXPECT_FALSE(k.isDirty());
}

TEST(ChangeHistory, NonPersistentRecordsKeepTheHistoryClean)
{
    px_ChangeHistory h;
    h.addChangeRecord(span(CR::CR_INSERT_SPAN, 2));
    PX_ChangeRecord* fmt = new PX_ChangeRecord(CR::CR_CHANGE_POINT, 3, 0);
    fmt->setPersistance(UT_FALSE);
    h.addChangeRecord(fmt);
    h.setClean();
    ASSERT_TRUE(h.didUndo());
    EXPECT_FALSE(h.isDirty());
    // Undoing the non-persistent record moves the save position down with it, so the history stays
    // clean. Redoing it moves the position back up to 2.
    EXPECT_EQ(h.getSavePosition(), 1);
    ASSERT_TRUE(h.didRedo());
    EXPECT_FALSE(h.isDirty());
    EXPECT_EQ(h.getSavePosition(), 2);
    ASSERT_TRUE(h.didUndo());
    ASSERT_TRUE(h.didUndo());
    // The second undo reaches the persistent span, which does make the history dirty.
    EXPECT_TRUE(h.isDirty());
}

TEST(ChangeHistory, CoalesceMergesTextRecordsOnly)
{
    px_ChangeHistory h;
    h.addChangeRecord(span(CR::CR_INSERT_SPAN, 10));
    PX_ChangeRecord_Span next(CR::CR_INSERT_SPAN, 11, 0, 11, 1, 11);
    h.coalesceHistory(&next);
    PX_ChangeRecord* r = nullptr;
    ASSERT_TRUE(h.getUndo(&r));
    auto* merged = static_cast<PX_ChangeRecord_Span*>(r);
    EXPECT_EQ(merged->getPosition(), 10u);
    // Insert at 10 and insert at 11 join forward: the start, buffer index and block offset stay
    // those of the older record, and only the length grows.
    EXPECT_EQ(merged->getLength(), 2u);
    EXPECT_EQ(merged->getBufIndex(), 10u);

    // Records of other kinds change nothing.
    PX_ChangeRecord point(CR::CR_CHANGE_POINT, 9, 0);
    h.coalesceHistory(&point);
    PX_ChangeRecord_Glob glob(CR::CR_GLOB, GLOB_MULTISTEP_END);
    h.coalesceHistory(&glob);
    EXPECT_EQ(merged->getLength(), 2u);
    EXPECT_EQ(merged->getPosition(), 10u);
    // No new record was added by any coalesce, so the history still holds a single record.
    EXPECT_FALSE(h.getUndo(&r, 1));

    // A deletion backwards takes the earlier start.
    px_ChangeHistory d;
    d.addChangeRecord(span(CR::CR_DELETE_SPAN, 11));
    PX_ChangeRecord_Span back(CR::CR_DELETE_SPAN, 10, 0, 40, 1, 4);
    // Deleting backwards, the new record starts before the old one. The merged record takes the
    // new record's position, buffer index and block offset.
    d.coalesceHistory(&back);
    ASSERT_TRUE(d.getUndo(&r));
    merged = static_cast<PX_ChangeRecord_Span*>(r);
    EXPECT_EQ(merged->getPosition(), 10u);
    EXPECT_EQ(merged->getLength(), 2u);
    EXPECT_EQ(merged->getBufIndex(), 40u);
    EXPECT_EQ(merged->getBlockOffset(), 4u);
}

TEST(ChangeHistory, CoalesceDiscardsRedoFirst)
{
    px_ChangeHistory h;
    h.addChangeRecord(span(CR::CR_INSERT_SPAN, 10));
    h.addChangeRecord(span(CR::CR_INSERT_SPAN, 20));
    h.didUndo();
    PX_ChangeRecord_Span next(CR::CR_INSERT_SPAN, 11, 0, 11, 1, 11);
    // The record at 20 is undone and can be redone. The coalesce drops it first, then merges into
    // the record at 10.
    h.coalesceHistory(&next);
    PX_ChangeRecord* r = nullptr;
    EXPECT_FALSE(h.getRedo(&r));
    ASSERT_TRUE(h.getUndo(&r));
    EXPECT_EQ(static_cast<PX_ChangeRecord_Span*>(r)->getLength(), 2u);
}
