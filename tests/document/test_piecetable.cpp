// Positions, fragments and the read operations of the piece table.

#include <gtest/gtest.h>

#include "pf_Frag_FmtMark.h"
#include "pf_Frag_Object.h"
#include "pf_Frag_Text.h"
#include "pp_AttrProp.h"
#include "recording_listener.h"
#include "ut_growbuf.h"

namespace
{
// A piece table whose fragment list the tests may splice, standing in for
// the formatting-mark edits.
class SplicingPieceTable : public pt_PieceTable
{
public:
    // Starts in the loading state so the append calls below are accepted. Tests that switch to
    // editing get the end marker that this adds.
    SplicingPieceTable() : pt_PieceTable(nullptr) { setPieceTableState(PTSTATE_LOADING); }

    // Appends the converted characters as one span whose length is the converted string's size.
    UT_Boolean text(const char* s)
    {
        const std::u16string t = u(s);
        return appendSpan(reinterpret_cast<const UT_UCS2Char*>(t.data()),
                          static_cast<unsigned int>(t.size()));
    }
    // Puts a formatting mark straight onto the end of the fragment list, where only an edit would
    // otherwise put one. The attributes go through the varset first to get the index the mark
    // refers to.
    pf_Frag_FmtMark* appendMark(const char** attributes)
    {
        APIndex indexAP = 0;
        EXPECT_TRUE(m_varset.storeAP(attributes, &indexAP));
        pf_Frag_FmtMark* pfm = new pf_Frag_FmtMark(this, indexAP);
        m_fragments.appendFrag(pfm);
        return pfm;
    }
    pf_Frag* first() const { return m_fragments.getFirst(); }
    pf_Frag* last() const { return m_fragments.getLast(); }
    // Valid only after startBlock, which makes the second fragment the block mark.
    pf_Frag_Strux* block() const { return static_cast<pf_Frag_Strux*>(first()->getNext()); }

    std::string propOf(const PP_AttrProp* pAP, const char* name) const
    {
        const char* v = nullptr;
        // An absent attribute set or an absent property both read as "".
        return (pAP && pAP->getProperty(name, v)) ? v : "";
    }
};

// Three colours, so each lookup shows which run or mark supplied the formatting.
const char* kA[] = {"props", "color:aaaaaa", nullptr};
const char* kC[] = {"props", "color:cccccc", nullptr};
const char* kM[] = {"props", "color:111111", nullptr};

// The section mark takes position 0 and the block mark position 1, so the block's content starts
// at position 2.
void startBlock(SplicingPieceTable& pt)
{
    ASSERT_TRUE(pt.appendStrux(STRUX_SECTION, nullptr));
    ASSERT_TRUE(pt.appendStrux(STRUX_BLOCK, nullptr));
}
} // namespace

TEST(PieceTable, FreshDocumentPositions)
{
    SplicingPieceTable pt;
    startBlock(pt);
    pt.setPieceTableState(PTSTATE_EDITING);

    DocPos begin = 0, end = 0;
    ASSERT_TRUE(pt.getBounds(UT_FALSE, begin));
    ASSERT_TRUE(pt.getBounds(UT_TRUE, end));
    EXPECT_EQ(begin, 2u);
    EXPECT_EQ(end, 2u);

    pf_Frag* pf = nullptr;
    unsigned int offset = 99;
    // An empty block has no content at position 2, so the lookup lands on the end marker at offset
    // 0.
    pt.getFragFromPosition(2, &pf, &offset);
    EXPECT_EQ(pf->getType(), pf_Frag::FRAG_ENDOFDOC);
    EXPECT_EQ(offset, 0u);
    // Each mark holds its own position; the lookup of the mark that a
    // position belongs to (below) differs.
    pt.getFragFromPosition(0, &pf, &offset);
    EXPECT_EQ(pf, pt.first());
    pt.getFragFromPosition(1, &pf, &offset);
    EXPECT_EQ(pf, pt.block());
    EXPECT_EQ(offset, 0u);

    pf_Frag_Strux* pfs = nullptr;
    // A position belongs to the last mark before it, so position 1, which the block mark holds,
    // still belongs to the section. Positions past the end belong to the block.
    struct { DocPos pos; pf_Frag* mark; } cases[] = {{0, pt.first()}, {1, pt.first()},
                                                    {2, pt.block()}, {9, pt.block()}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(pt._getStruxFromPosition(c.pos, &pfs));
        EXPECT_EQ(pfs, c.mark) << c.pos;
    }
    ASSERT_TRUE(pt._getStruxOfTypeFromPosition(2, STRUX_SECTION, &pfs));
    EXPECT_EQ(pfs, pt.first());
    // No block mark lies at or before position 0, so the lookup fails and clears its output.
    EXPECT_FALSE(pt._getStruxOfTypeFromPosition(0, STRUX_BLOCK, &pfs));
    EXPECT_EQ(pfs, nullptr);
    EXPECT_EQ(pt.getStruxPosition(pt.block()), 1u);
}

TEST(PieceTable, PositionsInsideARun)
{
    SplicingPieceTable pt;
    startBlock(pt);
    ASSERT_TRUE(pt.text("abc"));

    // While loading there is no end marker: a position past the end lands
    // on the last fragment and the second lookup stops there.
    pf_Frag *pf1 = nullptr, *pf2 = nullptr;
    unsigned int o1 = 0, o2 = 0;
    // Position 2 falls in the run and position 10 does not exist, so the second lookup lands on
    // the run with offset 10 - 2 = 8.
    pt.getFragsFromPositions(2, 10, &pf1, &o1, &pf2, &o2);
    EXPECT_EQ(pf1, pt.last());
    EXPECT_EQ(pf2, pt.last());
    EXPECT_EQ(o2, 8u);

    pt.setPieceTableState(PTSTATE_EDITING);
    pf_Frag* run = pt.block()->getNext();
    pt.getFragFromPosition(4, &pf1, &o1);
    EXPECT_EQ(pf1, run);
    EXPECT_EQ(o1, 2u);

    // "abc" fills positions 2 to 4, so position 5 is the end marker that editing added.
    pt.getFragsFromPositions(2, 5, &pf1, &o1, &pf2, &o2);
    EXPECT_EQ(pf1, run);
    EXPECT_EQ(o1, 0u);
    EXPECT_EQ(pf2->getType(), pf_Frag::FRAG_ENDOFDOC);
    EXPECT_EQ(o2, 0u);
    pt.getFragsFromPositions(2, 4, &pf1, &o1, &pf2, &o2);
    EXPECT_EQ(pf2, run);
    EXPECT_EQ(o2, 2u);

    pf_Frag_Strux* pfs = nullptr;
    ASSERT_TRUE(pt._getStruxFromFrag(run, &pfs));
    EXPECT_EQ(pfs, pt.block());
    // The first fragment has no mark before it.
    EXPECT_FALSE(pt._getStruxFromFrag(pt.first(), &pfs));
    // With editing on, last() is the end marker; three characters lie between it and the block
    // mark.
    EXPECT_EQ(pt._computeBlockOffset(pt.block(), pt.last()), 3u);
    EXPECT_TRUE(pt._struxHasContent(pt.block()));
    // The section mark is followed directly by another mark, so it has no content.
    EXPECT_FALSE(pt._struxHasContent(static_cast<pf_Frag_Strux*>(pt.first())));

    // A fragment outside the list reports position 0.
    pf_Frag stray(&pt, pf_Frag::FRAG_ENDOFDOC, 0);
    EXPECT_EQ(pt.getFragPosition(&stray), 0u);
}

TEST(PieceTable, FormattingMarkSidesAndSpanPointers)
{
    SplicingPieceTable pt;
    startBlock(pt);
    ASSERT_TRUE(pt.appendFmt(kA));
    ASSERT_TRUE(pt.text("ab"));
    pt.appendMark(kM);
    ASSERT_TRUE(pt.appendFmt(kC));
    ASSERT_TRUE(pt.text("cd"));
    pt.setPieceTableState(PTSTATE_EDITING);
    StruxHandle block = pt.block();

    // Offsets here count from the first character of the block's content. The zero-length mark
    // sits at offset 2, between "ab" and "cd". The left side of offset 2 takes the mark's colour,
    // the right side the colour of "cd", and offset 0 has no left neighbour, so both sides give
    // the first run's colour.
    struct
    {
        unsigned int offset;
        UT_Boolean left;
        const char* color;
    } sides[] = {
        {2, UT_TRUE, "111111"},  {2, UT_FALSE, "cccccc"}, {0, UT_TRUE, "aaaaaa"},
        {0, UT_FALSE, "aaaaaa"}, {1, UT_FALSE, "aaaaaa"}, {4, UT_TRUE, "cccccc"},
    };
    for (const auto& c : sides)
    {
        const PP_AttrProp* pAP = nullptr;
        EXPECT_TRUE(pt.getSpanAttrProp(block, c.offset, c.left, &pAP));
        EXPECT_EQ(pt.propOf(pAP, "color"), c.color) << c.offset << " " << int(c.left);
    }
    // Past the block's content the walk reaches the end marker.
    const PP_AttrProp* pAP = reinterpret_cast<const PP_AttrProp*>(&pt);
    EXPECT_FALSE(pt.getSpanAttrProp(block, 4, UT_FALSE, &pAP));
    EXPECT_EQ(pAP, nullptr);

    // Unlike getSpanAttrProp, these offsets count the block mark itself as offset 0. "ab" starts
    // at 1, and the zero-length mark leaves "cd" starting at 3.
    struct
    {
        unsigned int offset;
        const char* text;
    } spans[] = {{1, "ab"}, {2, "b"}, {3, "cd"}, {4, "d"}};
    for (const auto& c : spans)
    {
        const UT_UCS2Char* p = nullptr;
        unsigned int length = 0;
        ASSERT_TRUE(pt.getSpanPtr(block, c.offset, &p, &length)) << c.offset;
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(p), length), u(c.text));
    }
    const UT_UCS2Char* p = nullptr;
    unsigned int length = 7;
    EXPECT_FALSE(pt.getSpanPtr(block, 0, &p, &length)); // the mark itself
    EXPECT_FALSE(pt.getSpanPtr(block, 5, &p, &length)); // the end marker
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(length, 0u);

    UT_GrowBuf buf;
    ASSERT_TRUE(pt.getBlockBuf(block, &buf));
    // The mark adds no character to the block's text.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf.getPointer(0)),
                             buf.getLength()),
              u("abcd"));

    // The listener gets section, block, "ab", the mark and "cd". The mark has no length, so it and
    // the "cd" after it share position 4 and block offset 2.
    RecordingListener l;
    ASSERT_TRUE(pt.tellListener(&l));
    ASSERT_EQ(l.records.size(), 5u);
    EXPECT_EQ(l.records[3].type, PX_ChangeRecord::CR_INSERT_FMTMARK);
    EXPECT_EQ(l.records[3].pos, 4u);
    EXPECT_EQ(l.records[3].blockOffset, 2u);
    EXPECT_EQ(l.records[4].pos, 4u);
    EXPECT_EQ(l.records[4].blockOffset, 2u);
}

TEST(PieceTable, BlockBufferCountsObjectsAsSpaces)
{
    SplicingPieceTable pt;
    startBlock(pt);
    ASSERT_TRUE(pt.text("ab"));
    ASSERT_TRUE(pt.appendObject(OBJECT_IMAGE, nullptr));
    ASSERT_TRUE(pt.text("cd"));
    ASSERT_TRUE(pt.appendStrux(STRUX_BLOCK, nullptr));
    ASSERT_TRUE(pt.text("next block"));

    UT_GrowBuf buf;
    ASSERT_TRUE(pt.getBlockBuf(pt.block(), &buf));
    // The object contributes one space, and the buffer stops at the next block mark.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf.getPointer(0)),
                             buf.getLength()),
              u("ab cd"));

    const UT_UCS2Char* p = nullptr;
    unsigned int length = 0;
    // Offset 3, counted from the block mark, is the object, which has no text to point at.
    EXPECT_FALSE(pt.getSpanPtr(pt.block(), 3, &p, &length)); // the object
}

TEST(PieceTable, StateSwitchesLoadStylesAndAddTheEndMarker)
{
    pt_PieceTable pt(nullptr);
    EXPECT_EQ(pt.getPieceTableState(), PTSTATE_CREATE);
    // Styles exist only once loading begins.
    EXPECT_FALSE(pt.getStyle("Normal", nullptr));
    pt.setPieceTableState(PTSTATE_LOADING);
    EXPECT_TRUE(pt.getStyle("Normal", nullptr));
    pt.setPieceTableState(PTSTATE_EDITING);

    pf_Frag* pf = nullptr;
    // Switching to editing leaves the end marker as the only fragment. A null offset pointer is
    // accepted.
    pt.getFragFromPosition(0, &pf, nullptr);
    ASSERT_NE(pf, nullptr);
    EXPECT_EQ(pf->getType(), pf_Frag::FRAG_ENDOFDOC);
    EXPECT_EQ(pf->getNext(), nullptr);
}

// Handles are kept per listener id and can be set in any order. Ids never set, 1 and 100 among
// them, give null.
TEST(PieceTable, FormatHandlesPerListener)
{
    pf_Frag_Strux_Block block(nullptr, 0);
    int a = 0, b = 0;
    EXPECT_EQ(block.getFmtHandle(3), nullptr);
    ASSERT_TRUE(block.setFmtHandle(3, &a));
    ASSERT_TRUE(block.setFmtHandle(0, &b));
    EXPECT_EQ(block.getFmtHandle(3), &a);
    EXPECT_EQ(block.getFmtHandle(0), &b);
    EXPECT_EQ(block.getFmtHandle(1), nullptr);
    EXPECT_EQ(block.getFmtHandle(100), nullptr);
}
