/*
 * Checks the undo records: every record kind must yield through reverse() an inverse whose kind
 * matches getRevType(), and reversing that inverse must restore every field the record's class
 * carries. reversed() takes ownership of the new record that reverse() returns. oneOfEach() builds
 * one record of every kind plus one per glob flag. expectSame() compares two records field by
 * field according to their dynamic class. Further tests pin down how change records exchange their
 * two formatting indexes, the glob flag mapping, the persistence of inverses and how span records
 * coalesce.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "px_CR_FmtMark.h"
#include "px_CR_Glob.h"
#include "px_CR_Object.h"
#include "px_CR_Span.h"
#include "px_CR_Strux.h"

namespace
{
typedef PX_ChangeRecord CR;
typedef std::unique_ptr<PX_ChangeRecord> Rec;

// reverse() hands back a newly allocated record; wrapping it at once frees it even when an
// assertion ends the test early.
Rec reversed(const PX_ChangeRecord& r)
{
    return Rec(r.reverse());
}

// Kind, position, formatting and every field the record's class adds.
void expectSame(const PX_ChangeRecord* a, const PX_ChangeRecord* b)
{
    // These ASSERTs leave only this helper, not the calling test, so a null record stops the field
    // checks but the caller goes on.
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getType(), b->getType());
    EXPECT_EQ(a->getPosition(), b->getPosition());
    EXPECT_EQ(a->getIndexAP(), b->getIndexAP());
    // Only the first class in this chain that a matches is checked, and b must then be of that
    // class too; a plain PX_ChangeRecord such as a change point is compared on kind, position and
    // formatting index alone.
    if (auto* x = dynamic_cast<const PX_ChangeRecord_Span*>(a))
    {
        auto* y = dynamic_cast<const PX_ChangeRecord_Span*>(b);
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(x->getBufIndex(), y->getBufIndex());
        EXPECT_EQ(x->getLength(), y->getLength());
        EXPECT_EQ(x->getBlockOffset(), y->getBlockOffset());
    }
    else if (auto* x = dynamic_cast<const PX_ChangeRecord_SpanChange*>(a))
    {
        auto* y = dynamic_cast<const PX_ChangeRecord_SpanChange*>(b);
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(x->getBufIndex(), y->getBufIndex());
        EXPECT_EQ(x->getLength(), y->getLength());
        EXPECT_EQ(x->getOldIndexAP(), y->getOldIndexAP());
        EXPECT_EQ(x->getBlockOffset(), y->getBlockOffset());
    }
    else if (auto* x = dynamic_cast<const PX_ChangeRecord_Strux*>(a))
    {
        auto* y = dynamic_cast<const PX_ChangeRecord_Strux*>(b);
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(x->getStruxType(), y->getStruxType());
    }
    else if (auto* x = dynamic_cast<const PX_ChangeRecord_StruxChange*>(a))
    {
        auto* y = dynamic_cast<const PX_ChangeRecord_StruxChange*>(b);
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(x->getOldIndexAP(), y->getOldIndexAP());
    }
    else if (auto* x = dynamic_cast<const PX_ChangeRecord_Object*>(a))
    {
        auto* y = dynamic_cast<const PX_ChangeRecord_Object*>(b);
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(x->getObjectType(), y->getObjectType());
        EXPECT_EQ(x->getBlockOffset(), y->getBlockOffset());
    }
    else if (auto* x = dynamic_cast<const PX_ChangeRecord_ObjectChange*>(a))
    {
        auto* y = dynamic_cast<const PX_ChangeRecord_ObjectChange*>(b);
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(x->getOldIndexAP(), y->getOldIndexAP());
        EXPECT_EQ(x->getObjectType(), y->getObjectType());
        EXPECT_EQ(x->getBlockOffset(), y->getBlockOffset());
    }
    else if (auto* x = dynamic_cast<const PX_ChangeRecord_FmtMark*>(a))
    {
        auto* y = dynamic_cast<const PX_ChangeRecord_FmtMark*>(b);
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(x->getBlockOffset(), y->getBlockOffset());
    }
    else if (auto* x = dynamic_cast<const PX_ChangeRecord_FmtMarkChange*>(a))
    {
        auto* y = dynamic_cast<const PX_ChangeRecord_FmtMarkChange*>(b);
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(x->getOldIndexAP(), y->getOldIndexAP());
        EXPECT_EQ(x->getBlockOffset(), y->getBlockOffset());
    }
    else if (auto* x = dynamic_cast<const PX_ChangeRecord_Glob*>(a))
    {
        auto* y = dynamic_cast<const PX_ChangeRecord_Glob*>(b);
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(x->getFlags(), y->getFlags());
    }
}

// The records sit at different positions, so an inverse restored at the wrong place fails
// expectSame; the glob kind gets one record for each of its four named flags.
std::vector<Rec> oneOfEach()
{
    std::vector<Rec> v;
    v.emplace_back(new PX_ChangeRecord(CR::CR_CHANGE_POINT, 17, 0));
    v.emplace_back(new PX_ChangeRecord_Span(CR::CR_INSERT_SPAN, 10, 3, 0x80000004u, 5, 2));
    v.emplace_back(new PX_ChangeRecord_Span(CR::CR_DELETE_SPAN, 11, 4, 7, 1, 0));
    v.emplace_back(new PX_ChangeRecord_SpanChange(CR::CR_CHANGE_SPAN, 12, 5, 9, 40, 3, 1));
    v.emplace_back(new PX_ChangeRecord_Strux(CR::CR_INSERT_STRUX, 1, 6, STRUX_BLOCK));
    v.emplace_back(new PX_ChangeRecord_Strux(CR::CR_DELETE_STRUX, 0, 7, STRUX_SECTION));
    v.emplace_back(new PX_ChangeRecord_StruxChange(CR::CR_CHANGE_STRUX, 2, 1, 2));
    v.emplace_back(new PX_ChangeRecord_Object(CR::CR_INSERT_OBJECT, 3, 8, OBJECT_IMAGE, 1));
    v.emplace_back(new PX_ChangeRecord_Object(CR::CR_DELETE_OBJECT, 4, 9, OBJECT_FIELD, 6));
    v.emplace_back(new PX_ChangeRecord_ObjectChange(CR::CR_CHANGE_OBJECT, 5, 10, 11, OBJECT_IMAGE, 2));
    v.emplace_back(new PX_ChangeRecord_FmtMark(CR::CR_INSERT_FMTMARK, 6, 12, 4));
    v.emplace_back(new PX_ChangeRecord_FmtMark(CR::CR_DELETE_FMTMARK, 7, 13, 0));
    v.emplace_back(new PX_ChangeRecord_FmtMarkChange(CR::CR_CHANGE_FMTMARK, 8, 14, 15, 3));
    for (GlobFlags f : {GLOB_MULTISTEP_START, GLOB_MULTISTEP_END, GLOB_USERATOMIC_START, GLOB_USERATOMIC_END})
        v.emplace_back(new PX_ChangeRecord_Glob(CR::CR_GLOB, f));
    return v;
}
} // namespace

TEST(ChangeRecord, InverseKindsFollowTheTable)
{
    // Pairs 0 and 1, 3 and 4, 6 and 7, 9 and 10 are each other's inverse; 2, 5, 8, 11 and 12 are
    // their own; -1 and the out-of-range 13 and -7 all give -1.
    const struct
    {
        int kind;
        int inverse;
    } cases[] = {{-1, -1}, {0, 1}, {1, 0}, {2, 2}, {3, 4}, {4, 3}, {5, 5}, {6, 7},
                 {7, 6}, {8, 8}, {9, 10}, {10, 9}, {11, 11}, {12, 12}, {13, -1}, {-7, -1}};
    for (const auto& c : cases)
    {
        // The cast lets values outside the enumeration reach the record, so getRevType() has to
        // cope with them.
        PX_ChangeRecord r(static_cast<CR::_PXType>(c.kind), 0, 0);
        EXPECT_EQ(r.getRevType(), c.inverse) << "kind " << c.kind;
    }
}

TEST(ChangeRecord, ReversingTwiceGivesTheRecordBack)
{
    for (const Rec& r : oneOfEach())
    {
        // Labels each failure with the record's kind, since the loop runs the same assertions for
        // every record.
        SCOPED_TRACE(r->getType());
        Rec once = reversed(*r);
        // A single reverse need only get kind and position right; the full comparison follows the
        // second reverse, which must rebuild the record exactly.
        EXPECT_EQ(once->getType(), r->getRevType());
        EXPECT_EQ(once->getPosition(), r->getPosition());
        Rec twice = reversed(*once);
        expectSame(r.get(), twice.get());
    }
}

TEST(ChangeRecord, ChangeRecordsTradeOldAndNewFormatting)
{
    // In each change kind the inverse's getIndexAP() equals the third constructor argument and
    // getOldIndexAP() the fourth, with buffer index, length and block offset kept: here 5 and 9
    // come back as 5 and 9.
    PX_ChangeRecord_SpanChange span(CR::CR_CHANGE_SPAN, 12, 5, 9, 40, 3, 1);
    Rec r = reversed(span);
    auto* inv = dynamic_cast<PX_ChangeRecord_SpanChange*>(r.get());
    ASSERT_NE(inv, nullptr);
    EXPECT_EQ(inv->getType(), CR::CR_CHANGE_SPAN);
    EXPECT_EQ(inv->getIndexAP(), 5u);
    EXPECT_EQ(inv->getOldIndexAP(), 9u);
    EXPECT_EQ(inv->getBufIndex(), 40u);
    EXPECT_EQ(inv->getLength(), 3u);
    EXPECT_EQ(inv->getBlockOffset(), 1u);

    PX_ChangeRecord_StruxChange strux(CR::CR_CHANGE_STRUX, 2, 1, 2);
    Rec s = reversed(strux);
    EXPECT_EQ(s->getIndexAP(), 1u);
    EXPECT_EQ(static_cast<PX_ChangeRecord_StruxChange*>(s.get())->getOldIndexAP(), 2u);

    PX_ChangeRecord_ObjectChange obj(CR::CR_CHANGE_OBJECT, 5, 10, 11, OBJECT_FIELD, 2);
    Rec o = reversed(obj);
    EXPECT_EQ(o->getIndexAP(), 10u);
    EXPECT_EQ(static_cast<PX_ChangeRecord_ObjectChange*>(o.get())->getOldIndexAP(), 11u);
    EXPECT_EQ(static_cast<PX_ChangeRecord_ObjectChange*>(o.get())->getObjectType(), OBJECT_FIELD);

    PX_ChangeRecord_FmtMarkChange mark(CR::CR_CHANGE_FMTMARK, 8, 14, 15, 3);
    Rec m = reversed(mark);
    EXPECT_EQ(m->getIndexAP(), 14u);
    EXPECT_EQ(static_cast<PX_ChangeRecord_FmtMarkChange*>(m.get())->getOldIndexAP(), 15u);
}

TEST(ChangeRecord, GlobFlagsReverse)
{
    // Flags 1 and 2 reverse into each other, as do 4 and 8; 0, the sums 3 and 12, and 16 all
    // reverse to 0.
    const struct
    {
        GlobFlags flags;
        GlobFlags reversed;
    } cases[] = {{1, 2}, {2, 1}, {4, 8}, {8, 4}, {0, 0}, {3, 0}, {12, 0}, {16, 0}};
    for (const auto& c : cases)
    {
        PX_ChangeRecord_Glob g(CR::CR_GLOB, c.flags);
        EXPECT_EQ(g.getRevFlags(), c.reversed) << int(c.flags);
        Rec r = reversed(g);
        EXPECT_EQ(static_cast<PX_ChangeRecord_Glob*>(r.get())->getFlags(), c.reversed);
        // The reversed glob carries only its flags: the kind stays CR_GLOB, and position and
        // formatting index are 0.
        EXPECT_EQ(r->getType(), CR::CR_GLOB);
        EXPECT_EQ(r->getPosition(), 0u);
        EXPECT_EQ(r->getIndexAP(), 0u);
    }
    // Ties the numeric table above to the named constants through one of them.
    EXPECT_EQ(PX_ChangeRecord_Glob::GLOB_USERATOMIC_END, 8);
}

TEST(ChangeRecord, ChangePointReversesToAChangePoint)
{
    PX_ChangeRecord point(CR::CR_CHANGE_POINT, 17, 0);
    Rec r = reversed(point);
    EXPECT_EQ(r->getType(), CR::CR_CHANGE_POINT);
    EXPECT_EQ(r->getPosition(), 17u);
}

TEST(ChangeRecord, InverseIsAlwaysPersistent)
{
    for (const Rec& r : oneOfEach())
    {
        // Records start persistent, and reverse() yields a persistent inverse even from a record
        // set to non-persistent, so the flag is not carried over.
        EXPECT_EQ(r->getPersistance(), UT_TRUE);
        r->setPersistance(UT_FALSE);
        EXPECT_EQ(r->getPersistance(), UT_FALSE);
        EXPECT_EQ(reversed(*r)->getPersistance(), UT_TRUE);
    }
}

TEST(ChangeRecord, CoalesceTakesTheEarlierStart)
{
    // A step before this one (backspacing) moves the start back.
    PX_ChangeRecord_Span self(CR::CR_DELETE_SPAN, 11, 1, 100, 1, 5);
    // Coalescing with a record one step earlier takes its start and adds the lengths: positions 11
    // and 10 give position 10, length 1 + 1 = 2, buffer index 99 and block offset 4.
    PX_ChangeRecord_Span before(CR::CR_DELETE_SPAN, 10, 1, 99, 1, 4);
    self.coalesce(&before);
    EXPECT_EQ(self.getPosition(), 10u);
    EXPECT_EQ(self.getLength(), 2u);
    EXPECT_EQ(self.getBufIndex(), 99u);
    EXPECT_EQ(self.getBlockOffset(), 4u);

    // A step after it keeps the start.
    PX_ChangeRecord_Span first(CR::CR_INSERT_SPAN, 11, 1, 100, 1, 5);
    // With the other record one step later, position 11, buffer index 100 and block offset 5 stay
    // and only the length grows to 2.
    PX_ChangeRecord_Span after(CR::CR_INSERT_SPAN, 12, 1, 101, 1, 6);
    first.coalesce(&after);
    EXPECT_EQ(first.getPosition(), 11u);
    EXPECT_EQ(first.getLength(), 2u);
    EXPECT_EQ(first.getBufIndex(), 100u);
    EXPECT_EQ(first.getBlockOffset(), 5u);
}
