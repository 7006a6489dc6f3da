// Load-time appends and the walks that hand a document to a listener.

#include <gtest/gtest.h>

#include "recording_listener.h"

namespace
{
// The two lists differ only in their property, so runs under them get different set indexes.
const char* kAttrA[] = {"props", "font-weight:bold", nullptr};
const char* kAttrB[] = {"props", "font-style:italic", nullptr};

// A section and its first block.
void openBlock(LoadingDocument& doc)
{
    ASSERT_TRUE(doc.appendStrux(STRUX_SECTION, nullptr));
    ASSERT_TRUE(doc.appendStrux(STRUX_BLOCK, nullptr));
}

// Section, block, "ab"(A), "cd"(A), "ef"(B).
void loadThreeAppends(LoadingDocument& doc)
{
    // Wrapped so that a failed assertion inside openBlock also stops this helper. In gtest such a
    // failure only returns from the function where it happened.
    ASSERT_NO_FATAL_FAILURE(openBlock(doc));
    // appendFmt sets the formatting for all the text that follows, until the next change.
    ASSERT_TRUE(doc.appendFmt(kAttrA));
    ASSERT_TRUE(appendText(doc, "ab"));
    ASSERT_TRUE(appendText(doc, "cd"));
    ASSERT_TRUE(doc.appendFmt(kAttrB));
    ASSERT_TRUE(appendText(doc, "ef"));
}
} // namespace

// Each mark takes one position, so the section is at 0, the block at 1 and the text starts at 2.
// "ab" and "cd" share a set and are handed out as one span of length 4. "ef" follows at 2 + 4 = 6,
// with block offset 4.
TEST(Walk, RunsJoinAndCarryPositionsBlockOffsetsAndHandles)
{
    LoadingDocument doc;
    loadThreeAppends(doc);
    doc.finishLoading();

    RecordingListener l;
    ASSERT_TRUE(doc.tellListener(&l));
    ASSERT_EQ(l.records.size(), 4u);

    EXPECT_EQ(l.records[0].type, PX_ChangeRecord::CR_INSERT_STRUX);
    EXPECT_EQ(l.records[0].pos, 0u);
    EXPECT_EQ(l.records[0].subtype, STRUX_SECTION);
    EXPECT_EQ(l.records[1].type, PX_ChangeRecord::CR_INSERT_STRUX);
    EXPECT_EQ(l.records[1].pos, 1u);
    EXPECT_EQ(l.records[1].subtype, STRUX_BLOCK);

    const WalkRecord& abcd = l.records[2];
    EXPECT_EQ(abcd.type, PX_ChangeRecord::CR_INSERT_SPAN);
    EXPECT_EQ(abcd.pos, 2u);
    EXPECT_EQ(abcd.length, 4u);
    EXPECT_EQ(abcd.blockOffset, 0u);
    // A span carries the handle that the listener returned for its block mark.
    EXPECT_EQ(abcd.handle, l.handleOf(1)); // the block's handle
    EXPECT_EQ(textAt(doc, abcd.bufIndex, abcd.length), "abcd");

    const WalkRecord& ef = l.records[3];
    EXPECT_EQ(ef.pos, 6u);
    EXPECT_EQ(ef.length, 2u);
    EXPECT_EQ(ef.blockOffset, 4u);
    EXPECT_NE(ef.indexAP, abcd.indexAP);
    EXPECT_EQ(textAt(doc, ef.bufIndex, ef.length), "ef");

    const PP_AttrProp* pAP = nullptr;
    const char* szValue = nullptr;
    ASSERT_TRUE(doc.getAttrProp(abcd.indexAP, &pAP));
    ASSERT_TRUE(pAP->getProperty("font-weight", szValue));
    EXPECT_STREQ(szValue, "bold");

    DocPos end = 0;
    // The end position is 8: two marks plus six characters.
    ASSERT_TRUE(doc.getBounds(UT_TRUE, end));
    EXPECT_EQ(end, 8u);
}

TEST(Walk, EqualFormattingExtendsTheRunAndCarriesIntoTheNextBlock)
{
    LoadingDocument doc;
    ASSERT_NO_FATAL_FAILURE(openBlock(doc));
    ASSERT_TRUE(doc.appendFmt(kAttrA));
    ASSERT_TRUE(appendText(doc, "ab"));
    const char* sameAsA[] = {"props", "font-weight:bold", nullptr};
    // An equal list is found as the same set, so the run carries on and "abcd" is handed out as
    // one span.
    ASSERT_TRUE(doc.appendFmt(sameAsA));
    ASSERT_TRUE(appendText(doc, "cd"));
    ASSERT_TRUE(doc.appendStrux(STRUX_BLOCK, nullptr));
    ASSERT_TRUE(appendText(doc, "ef"));
    doc.finishLoading();

    RecordingListener l;
    ASSERT_TRUE(doc.tellListener(&l));
    ASSERT_EQ(l.records.size(), 5u);
    EXPECT_EQ(l.records[2].length, 4u);
    // The second block's run starts its block and keeps the formatting.
    EXPECT_EQ(l.records[3].type, PX_ChangeRecord::CR_INSERT_STRUX);
    // Positions: section 0, block 1, "abcd" 2 to 5, second block 6, so "ef" starts at 7.
    EXPECT_EQ(l.records[4].pos, 7u);
    EXPECT_EQ(l.records[4].blockOffset, 0u);
    EXPECT_EQ(l.records[4].indexAP, l.records[2].indexAP);
    EXPECT_EQ(l.records[4].handle, l.handleOf(2));
}

// Records: section, block, "x", the image, "y". The object takes one position and one unit of
// block offset, so "y" is at 4 with offset 2.
TEST(Walk, ObjectsTakeOnePositionAndShareTheBlockHandle)
{
    LoadingDocument doc;
    ASSERT_NO_FATAL_FAILURE(openBlock(doc));
    ASSERT_TRUE(appendText(doc, "x"));
    const char* image[] = {"dataid", "image0", nullptr};
    ASSERT_TRUE(doc.appendObject(OBJECT_IMAGE, image));
    ASSERT_TRUE(appendText(doc, "y"));
    doc.finishLoading();

    RecordingListener l;
    ASSERT_TRUE(doc.tellListener(&l));
    ASSERT_EQ(l.records.size(), 5u);
    const WalkRecord& obj = l.records[3];
    EXPECT_EQ(obj.type, PX_ChangeRecord::CR_INSERT_OBJECT);
    EXPECT_EQ(obj.pos, 3u);
    EXPECT_EQ(obj.blockOffset, 1u);
    EXPECT_EQ(obj.subtype, OBJECT_IMAGE);
    EXPECT_EQ(obj.handle, l.handleOf(1));
    const WalkRecord& y = l.records[4];
    EXPECT_EQ(y.pos, 4u);
    EXPECT_EQ(y.blockOffset, 2u);
    EXPECT_EQ(y.handle, l.handleOf(1));
    EXPECT_EQ(textAt(doc, y.bufIndex, 1), "y");
}

TEST(Walk, AListenerThatAnswersFalseEndsTheWalk)
{
    LoadingDocument doc;
    loadThreeAppends(doc);
    doc.finishLoading();

    // The number given to the listener is the zero-based call on which it answers false. The
    // record of that call is still kept, and tellListener then returns false.
    RecordingListener atBlock(1); // the first block mark is the second call
    EXPECT_FALSE(doc.tellListener(&atBlock));
    EXPECT_EQ(atBlock.records.size(), 2u);

    RecordingListener atFirstRun(2);
    EXPECT_FALSE(doc.tellListener(&atFirstRun));
    EXPECT_EQ(atFirstRun.records.size(), 3u);
}

TEST(Walk, RangeWalksHandOutOnlyTheRange)
{
    LoadingDocument doc;
    ASSERT_NO_FATAL_FAILURE(openBlock(doc));
    ASSERT_TRUE(appendText(doc, "abcd")); // positions 2 to 5
    ASSERT_TRUE(doc.appendStrux(STRUX_BLOCK, nullptr)); // 6
    ASSERT_TRUE(appendText(doc, "ef")); // 7 and 8
    doc.finishLoading();

    {
        RecordingListener l;
        // The range end is exclusive: 3 to 5 hands out "b" and "c", at block offset 1. The handle
        // is null because the walk never passed the block's mark.
        PD_DocumentRange range{&doc, 3, 5};
        ASSERT_TRUE(doc.tellListenerSubset(&l, &range));
        ASSERT_EQ(l.records.size(), 1u);
        EXPECT_EQ(l.records[0].pos, 3u);
        EXPECT_EQ(l.records[0].length, 2u);
        EXPECT_EQ(l.records[0].blockOffset, 1u);
        EXPECT_EQ(l.records[0].handle, nullptr);
        EXPECT_EQ(textAt(doc, l.records[0].bufIndex, 2), "bc");
    }
    {
        RecordingListener l;
        // An empty range still hands out one record, of length 0.
        PD_DocumentRange range{&doc, 3, 3};
        ASSERT_TRUE(doc.tellListenerSubset(&l, &range));
        ASSERT_EQ(l.records.size(), 1u);
        EXPECT_EQ(l.records[0].pos, 3u);
        EXPECT_EQ(l.records[0].length, 0u);
    }
    {
        // Across a block mark: the mark's handle reaches the text after it,
        // whose block offsets count from that mark.
        RecordingListener l;
        // Position 8 is excluded, so only "d", the mark at 6 and "e" at 7 are handed out.
        PD_DocumentRange range{&doc, 5, 8};
        ASSERT_TRUE(doc.tellListenerSubset(&l, &range));
        ASSERT_EQ(l.records.size(), 3u);
        EXPECT_EQ(l.records[0].pos, 5u);
        EXPECT_EQ(l.records[0].length, 1u);
        EXPECT_EQ(l.records[0].blockOffset, 3u);
        EXPECT_EQ(l.records[1].type, PX_ChangeRecord::CR_INSERT_STRUX);
        EXPECT_EQ(l.records[1].pos, 6u);
        EXPECT_EQ(l.records[2].pos, 7u);
        EXPECT_EQ(l.records[2].length, 1u);
        EXPECT_EQ(l.records[2].blockOffset, 0u);
        EXPECT_EQ(l.records[2].handle, l.handleOf(0));
    }
    {
        RecordingListener l(0);
        // A listener that refuses its first call ends the range walk after one record.
        PD_DocumentRange range{&doc, 2, 9};
        EXPECT_FALSE(doc.tellListenerSubset(&l, &range));
        EXPECT_EQ(l.records.size(), 1u);
    }
}

TEST(Walk, RefusedAppendsLeaveTheListAlone)
{
    LoadingDocument doc;
    // Text before any mark has no block to go to.
    EXPECT_FALSE(appendText(doc, "early"));
    ASSERT_NO_FATAL_FAILURE(openBlock(doc));
    ASSERT_TRUE(doc.appendFmt(kAttrA));

    // Unknown strux and object types are refused, and so are unreadable props on a mark or an
    // object.
    EXPECT_FALSE(doc.appendStrux(static_cast<_PTStruxType>(7), nullptr));
    EXPECT_FALSE(doc.appendObject(static_cast<_PTObjectType>(5), nullptr));
    const char* badProps[] = {"props", "color:red;", nullptr};
    EXPECT_FALSE(doc.appendStrux(STRUX_BLOCK, badProps));
    EXPECT_FALSE(doc.appendObject(OBJECT_IMAGE, badProps));
    // A failed formatting change keeps the current formatting.
    EXPECT_FALSE(doc.appendFmt(badProps));
    // Empty text is accepted but adds no run, so only the "ab" span follows the two marks.
    EXPECT_TRUE(appendText(doc, ""));
    ASSERT_TRUE(appendText(doc, "ab"));
    doc.finishLoading();

    RecordingListener l;
    ASSERT_TRUE(doc.tellListener(&l));
    ASSERT_EQ(l.records.size(), 3u);
    EXPECT_EQ(l.records[2].length, 2u);
    const PP_AttrProp* pAP = nullptr;
    const char* szValue = nullptr;
    ASSERT_TRUE(doc.getAttrProp(l.records[2].indexAP, &pAP));
    EXPECT_TRUE(pAP->getProperty("font-weight", szValue));
}

TEST(Walk, EmptyFormattingMeansPlainText)
{
    LoadingDocument doc;
    ASSERT_NO_FATAL_FAILURE(openBlock(doc));
    ASSERT_TRUE(doc.appendFmt(kAttrA));
    ASSERT_TRUE(appendText(doc, "a"));
    UT_Vector empty;
    // An empty vector selects set 0, the empty set. "b" therefore gets no formatting and starts a
    // run of its own.
    ASSERT_TRUE(doc.appendFmt(&empty));
    ASSERT_TRUE(appendText(doc, "b"));
    doc.finishLoading();

    RecordingListener l;
    ASSERT_TRUE(doc.tellListener(&l));
    ASSERT_EQ(l.records.size(), 4u);
    EXPECT_NE(l.records[2].indexAP, 0u);
    EXPECT_EQ(l.records[3].indexAP, 0u);
}
