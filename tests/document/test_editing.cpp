// Editing a document: text, objects and structure marks inserted and
// deleted, formatting changed, formatting marks, groups, undo and redo, and
// what the listeners are told of each step.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../common/doc_listing.h"
#include "pf_Frag_Strux.h"
#include "pp_AttrProp.h"
#include "recording_listener.h"

namespace
{
// Property lists for changeSpanFmt, as name, value, null.
const char* const kBold[] = {"font-weight", "bold", nullptr};
const char* const kItalic[] = {"font-style", "italic", nullptr};

// Casts away const only because the edit calls take non-const char pointer lists.
const char** list(const char* const* l)
{
    return const_cast<const char**>(l);
}

// A document loaded by appends, then editable, with a recording listener.
class EditDoc : public LoadingDocument
{
public:
    // Default form: the test appends content itself and then calls ready.
    EditDoc() {}
    // Loaded from the items (see load) and ready for editing.
    explicit EditDoc(const std::vector<std::string>& items)
    {
        // Positions then count from 0: with {"#", "/", "ab"}, the section mark is 0, the block
        // mark 1, and a and b are 2 and 3.
        load(items);
        ready();
    }

    // Appends per item: "#" a section, "/" a block, "@" an image, any other
    // text as a run with the current formatting.
    void load(const std::vector<std::string>& items)
    {
        for (const std::string& item : items)
        {
            if (item == "#")
                appendStrux(STRUX_SECTION, nullptr);
            else if (item == "/")
                appendStrux(STRUX_BLOCK, nullptr);
            else if (item == "@")
                appendObject(OBJECT_IMAGE, nullptr);
            else
                appendText(*this, item.c_str());
        }
    }
    // Loading has to finish before the document can be edited or given the listener. Clearing
    // afterwards drops what the listener was told on being added, so records hold only later
    // edits.
    void ready()
    {
        finishLoading();
        ListenerId id = 0;
        addListener(&listener, &id);
        listener.records.clear();
    }

    UT_Boolean type(DocPos pos, const char* s)
    {
        // Converts the text to UTF-16 and hands its units to insertSpan as UT_UCS2Char.
        const std::u16string text = u(s);
        return insertSpan(pos, reinterpret_cast<const UT_UCS2Char*>(text.data()),
                          static_cast<unsigned int>(text.size()));
    }

    // The change records the listener was told of, as kinds.
    std::vector<int> told() const
    {
        std::vector<int> kinds;
        // Keeps only records whose call is 'c' or 'i'.
        for (const WalkRecord& r : listener.records)
            if (r.call == 'c' || r.call == 'i')
                kinds.push_back(r.type);
        return kinds;
    }
    const WalkRecord& last() const { return listener.records.back(); }

    // The text runs a walk hands out.
    size_t runCount()
    {
        // Walks the whole document with a fresh listener. Each text run comes out as one
        // span-insert record, so their count is the number of runs.
        RecordingListener walk;
        tellListener(&walk);
        size_t n = 0;
        for (const WalkRecord& r : walk.records)
            n += r.type == PX_ChangeRecord::CR_INSERT_SPAN;
        return n;
    }

    std::string fmtAt(size_t unit)
    {
        const std::vector<std::string> units = listUnits(*this);
        // Each listed unit reads as a description, a space, then attributes|properties. The part
        // after the first space is returned, or "?" when unit is past the end.
        return unit < units.size() ? units[unit].substr(units[unit].find(' ') + 1) : "?";
    }

    RecordingListener listener;
};

// Short names for the change-record kinds compared with told().
constexpr int GLOB = PX_ChangeRecord::CR_GLOB;
constexpr int INS = PX_ChangeRecord::CR_INSERT_SPAN;
constexpr int DEL = PX_ChangeRecord::CR_DELETE_SPAN;
constexpr int CHG = PX_ChangeRecord::CR_CHANGE_SPAN;
constexpr int INS_STRUX = PX_ChangeRecord::CR_INSERT_STRUX;
constexpr int DEL_STRUX = PX_ChangeRecord::CR_DELETE_STRUX;
constexpr int CHG_STRUX = PX_ChangeRecord::CR_CHANGE_STRUX;
constexpr int INS_FMT = PX_ChangeRecord::CR_INSERT_FMTMARK;
constexpr int DEL_FMT = PX_ChangeRecord::CR_DELETE_FMTMARK;
constexpr int CHG_FMT = PX_ChangeRecord::CR_CHANGE_FMTMARK;
constexpr int POINT = PX_ChangeRecord::CR_CHANGE_POINT;
} // namespace

// ------------------------------------------------------------------ text

TEST(Editing, TypingAtConsecutivePositionsIsOneUndoStep)
{
    // The section mark is at 0 and the block at 1, so the text starts at 2.
    EditDoc doc({"#", "/"});
    ASSERT_TRUE(doc.type(2, "a"));
    ASSERT_TRUE(doc.type(3, "b"));
    ASSERT_TRUE(doc.type(4, "c"));
    EXPECT_EQ(sketch(doc), "#/abc");
    EXPECT_EQ(doc.runCount(), 1u);
    // Each keystroke is told, at its own position and block offset.
    ASSERT_EQ(doc.told(), (std::vector<int>{INS, INS, INS}));
    // The third keystroke is at 4, which is offset 2 from the block text's start at 2, under the
    // block at handle index 1.
    EXPECT_EQ(doc.listener.records[2].pos, 4u);
    EXPECT_EQ(doc.listener.records[2].blockOffset, 2u);
    EXPECT_EQ(doc.listener.records[2].handle, doc.listener.handleOf(1));

    ASSERT_TRUE(doc.type(2, "x")); // elsewhere: a step of its own
    EXPECT_EQ(sketch(doc), "#/xabc");
    // The first undo takes only the x; the second takes all of abc.
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(sketch(doc), "#/abc");
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(sketch(doc), "#/");
    EXPECT_FALSE(doc.canDo(UT_TRUE));
    // Both steps come back together, and then nothing is left to redo.
    ASSERT_TRUE(doc.redoCmd(2));
    EXPECT_EQ(sketch(doc), "#/xabc");
    EXPECT_FALSE(doc.redoCmd(1));
}

TEST(Editing, InsertingTextSplitsAndJoinsRuns)
{
    // Positions: a2 b3 c4 d5 @6 e7 f8.
    EditDoc doc({"#", "/", "abcd", "@", "ef"});
    ASSERT_TRUE(doc.type(4, "XY"));   // inside a run
    // After XY goes in at 4, c and d sit at 6 and 7, so 8 is just before the image.
    ASSERT_TRUE(doc.type(8, "Z"));    // before the image: end of "cd"
    // The image is now at 9 and f at 11, so 12 is the end.
    ASSERT_TRUE(doc.type(12, "!"));   // at the document's end
    EXPECT_EQ(sketch(doc), "#/abXYcdZ@ef!");
    const std::vector<std::string> edited = listUnits(doc);
    ASSERT_TRUE(doc.undoCmd(3));
    EXPECT_EQ(sketch(doc), "#/abcd@ef");
    // Undone, the text is back to two runs: abcd and ef, with the image between them.
    EXPECT_EQ(doc.runCount(), 2u);
    ASSERT_TRUE(doc.redoCmd(3));
    EXPECT_EQ(listUnits(doc), edited);
}

TEST(Editing, RepeatedDeletionsBackwardAndForwardCoalesce)
{
    EditDoc doc({"#", "/"});
    // The letters a to h occupy 2 to 9.
    ASSERT_TRUE(doc.type(2, "abcdefgh"));
    doc.listener.records.clear();

    // Backward: f, e, d.
    ASSERT_TRUE(doc.deleteSpan(7, 8, nullptr));
    ASSERT_TRUE(doc.deleteSpan(6, 7, nullptr));
    ASSERT_TRUE(doc.deleteSpan(5, 6, nullptr));
    EXPECT_EQ(sketch(doc), "#/abcgh");
    EXPECT_EQ(doc.told(), (std::vector<int>{DEL, DEL, DEL}));
    // The last record names the position of the last deletion.
    EXPECT_EQ(doc.last().pos, 5u);
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(sketch(doc), "#/abcdefgh");

    // Forward: b, c, d at the same position.
    ASSERT_TRUE(doc.deleteSpan(3, 4, nullptr));
    ASSERT_TRUE(doc.deleteSpan(3, 4, nullptr));
    ASSERT_TRUE(doc.deleteSpan(3, 4, nullptr));
    EXPECT_EQ(sketch(doc), "#/aefgh");
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(sketch(doc), "#/abcdefgh");
    // The typing of abcdefgh was a single step of its own.
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(sketch(doc), "#/");
}

TEST(Editing, JoiningParagraphsKeepsTheLaterMarkInOneGroup)
{
    EditDoc doc;
    const char* left[] = {"props", "text-align:left", nullptr};
    const char* right[] = {"props", "text-align:right", nullptr};
    doc.appendStrux(STRUX_SECTION, nullptr);
    doc.appendStrux(STRUX_BLOCK, left);
    appendText(doc, "ab");
    // Positions: #0 /1 a2 b3 /4 c5 d6.
    doc.appendStrux(STRUX_BLOCK, right);
    appendText(doc, "cd");
    doc.ready();
    const std::vector<std::string> original = listUnits(doc);

    // Deletes a, b and the second block mark. The remaining paragraph ends up right-aligned.
    ASSERT_TRUE(doc.deleteSpan(2, 5, nullptr));
    EXPECT_EQ(sketch(doc), "#/cd");
    EXPECT_EQ(doc.fmtAt(1), "|text-align=right");
    // The change is wrapped in a group start and end. It is told as a point change, the text
    // delete, the strux delete, and a point change.
    ASSERT_EQ(doc.told(), (std::vector<int>{GLOB, POINT, DEL, DEL_STRUX, POINT, GLOB}));
    EXPECT_EQ(doc.listener.records[1].pos, 5u); // the end as given
    EXPECT_EQ(doc.listener.records[3].pos, 1u);
    EXPECT_EQ(doc.listener.records[4].pos, 2u); // the start
    EXPECT_EQ(doc.listener.records[0].subtype, GLOB_MULTISTEP_START);
    EXPECT_EQ(doc.listener.records[5].subtype, GLOB_MULTISTEP_END);
    const std::vector<std::string> joined = listUnits(doc);

    doc.listener.records.clear();
    // One undo restores the whole join, since the group is one step.
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(listUnits(doc), original);
    // Replays tell no group markers.
    for (int kind : doc.told())
        EXPECT_NE(kind, GLOB);
    EXPECT_FALSE(doc.canDo(UT_TRUE));
    ASSERT_TRUE(doc.redoCmd(1));
    EXPECT_EQ(listUnits(doc), joined);
    EXPECT_FALSE(doc.canDo(UT_FALSE));
}

TEST(Editing, DeletingASectionMarkTakesItsFirstBlockAlong)
{
    // Positions: #0 /1 a2 b3 #4 /5 c6 d7.
    EditDoc doc({"#", "/", "ab", "#", "/", "cd"});
    // Deleting only the section mark at 4 also takes the block mark at 5, joining cd to ab.
    ASSERT_TRUE(doc.deleteSpan(4, 5, nullptr));
    EXPECT_EQ(sketch(doc), "#/abcd");
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(sketch(doc), "#/ab#/cd");

    // Text right behind a section's block: the marks go with it.
    ASSERT_TRUE(doc.deleteSpan(5, 8, nullptr));
    EXPECT_EQ(sketch(doc), "#/ab");
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(sketch(doc), "#/ab#/cd");
}

TEST(Editing, MarksThatMayNotGoStayAndTheDeletionGoesOnBehindThem)
{
    EditDoc doc({"#", "/", "ab", "/", "cd"});
    pt_PieceTable* pt = doc.pieceTable();
    pf_Frag* pf = nullptr;
    // Fetches the fragments at 0 and 1, the section mark and the first block mark, to call the
    // piece table's strux delete directly.
    pt->getFragFromPosition(0, &pf, nullptr);
    pf_Frag_Strux* pfsSection = static_cast<pf_Frag_Strux*>(pf);
    pt->getFragFromPosition(1, &pf, nullptr);
    pf_Frag_Strux* pfsBlock = static_cast<pf_Frag_Strux*>(pf);
    // The first section mark never goes; a section's first block not while
    // text follows it.
    EXPECT_FALSE(pt->_deleteStruxWithNotify(0, pfsSection, nullptr, nullptr));
    EXPECT_FALSE(pt->_deleteStruxWithNotify(1, pfsBlock, nullptr, nullptr));
    EXPECT_EQ(sketch(doc), "#/ab/cd");
    // The refused deletes leave nothing in the undo history.
    EXPECT_FALSE(doc.canDo(UT_TRUE));

    // Two section marks at the start: the range is widened to the second,
    // which may not go, nor may the block after it; the text behind them
    // still goes, and its record names where it was.
    EditDoc odd({"#", "#", "/", "x"});
    // Positions: #0 #1 /2 x3. The delete from 2 to 4 ends up removing only x.
    ASSERT_TRUE(odd.deleteSpan(2, 4, nullptr));
    EXPECT_EQ(sketch(odd), "##/");
    ASSERT_TRUE(odd.undoCmd(1));
    EXPECT_EQ(sketch(odd), "##/x");
    ASSERT_TRUE(odd.redoCmd(1));
    EXPECT_EQ(sketch(odd), "##/");
}

TEST(Editing, EmptiedParagraphKeepsItsFormattingInAMark)
{
    EditDoc doc;
    const char* bold[] = {"props", "font-weight:bold", "lang", "uk", nullptr};
    doc.load({"#", "/"});
    // a and b carry bold and lang=uk.
    doc.appendFmt(bold);
    appendText(doc, "ab");
    doc.ready();

    PP_AttrProp before;
    // The deleted text's formatting is copied into before.
    ASSERT_TRUE(doc.deleteSpan(2, 4, &before));
    const char* value = nullptr;
    EXPECT_TRUE(before.getProperty("font-weight", value));
    EXPECT_TRUE(before.getAttribute("lang", value));
    EXPECT_EQ(sketch(doc), "#/^");
    // The emptied paragraph keeps a formatting mark at 2 with the deleted text's attributes and
    // properties.
    EXPECT_EQ(doc.fmtAt(2), "lang=uk|font-weight=bold");

    // Typing there takes the mark's formatting; the mark's own steps leave
    // the history.
    ASSERT_TRUE(doc.type(2, "x"));
    EXPECT_EQ(sketch(doc), "#/x");
    EXPECT_EQ(doc.fmtAt(2), "lang=uk|font-weight=bold");
    // Undoing x leaves no mark, and the next undo brings back ab. No step for the mark remains
    // after that.
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(sketch(doc), "#/");
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(sketch(doc), "#/ab");
    EXPECT_FALSE(doc.canDo(UT_TRUE));
}

TEST(Editing, TextAtAnOlderMarkDeletesItInOneGroup)
{
    EditDoc doc({"#", "/", "ab"});
    // A zero-length change at 3, between a and b, adds a bold formatting mark.
    ASSERT_TRUE(doc.changeSpanFmt(CHANGEFMT_ADD, 3, 3, nullptr, list(kBold)));
    EXPECT_EQ(sketch(doc), "#/a^b");
    ASSERT_TRUE(doc.type(2, "z")); // the mark is no longer the last step
    doc.listener.records.clear();
    // After z at 2 the mark sits at 4. Typing there deletes the mark and inserts x with its bold
    // formatting, in one group.
    ASSERT_TRUE(doc.type(4, "x"));
    EXPECT_EQ(sketch(doc), "#/zaxb");
    EXPECT_EQ(doc.fmtAt(4), "|font-weight=bold");
    EXPECT_EQ(doc.told(), (std::vector<int>{GLOB, DEL_FMT, INS, GLOB}));
    // One undo brings back the mark and removes the x.
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(sketch(doc), "#/za^b");
}

TEST(Editing, SplittingAParagraphMidRunCarriesTheFormatting)
{
    EditDoc doc;
    const char* centred[] = {"props", "text-align:center", nullptr};
    const char* bold[] = {"props", "font-weight:bold", nullptr};
    doc.appendStrux(STRUX_SECTION, nullptr);
    doc.appendStrux(STRUX_BLOCK, centred);
    doc.appendFmt(bold);
    // The bold text abcd sits at 2..5 in a centred block.
    appendText(doc, "abcd");
    doc.ready();

    // Splitting at 4, between b and c, gives a new block at 4 and a bold mark at 5, with cd after
    // it.
    ASSERT_TRUE(doc.insertStrux(4, STRUX_BLOCK));
    EXPECT_EQ(sketch(doc), "#/ab/^cd");
    // The new block copies the old block's centring. The mark holds the text's bold.
    EXPECT_EQ(doc.fmtAt(4), "|text-align=center");
    EXPECT_EQ(doc.fmtAt(5), "|font-weight=bold");
    ASSERT_EQ(doc.told(), (std::vector<int>{GLOB, INS_STRUX, INS_FMT, GLOB}));
    const WalkRecord& inserted = doc.listener.records[1];
    EXPECT_EQ(inserted.call, 'i');
    EXPECT_EQ(inserted.pos, 4u);
    // The strux insert is told at 4 under the handle of the block it split.
    EXPECT_EQ(inserted.handle, doc.listener.handleOf(1)); // the old block
    EXPECT_EQ(doc.listener.records[2].pos, 5u);

    // The listener's handle for the new mark comes back with later steps.
    doc.listener.records.clear();
    // Edits in the new paragraph are told under the handle bound for the new block.
    ASSERT_TRUE(doc.type(7, "e"));
    EXPECT_EQ(doc.last().handle, doc.listener.handleOf(2));

    // The split and the typed e go back, and abcd is one run again.
    ASSERT_TRUE(doc.undoCmd(2));
    EXPECT_EQ(sketch(doc), "#/abcd");
    EXPECT_EQ(doc.runCount(), 1u);

    // At a paragraph's start there is no text before: no mark, no group.
    doc.listener.records.clear();
    ASSERT_TRUE(doc.insertStrux(2, STRUX_BLOCK));
    EXPECT_EQ(sketch(doc), "#//abcd");
    // Only the strux insert is told: no mark and no group.
    EXPECT_EQ(doc.told(), (std::vector<int>{INS_STRUX}));
}

TEST(Editing, ObjectsSplitRunsAndComeBackOnUndo)
{
    EditDoc doc({"#", "/", "abcd"});
    const char* attrs[] = {"dataid", "pic", nullptr};
    // The image goes in at 3, after a. abcd then lies at 2 and 4..6, so the field at 7 lands at
    // the end.
    ASSERT_TRUE(doc.insertObject(3, OBJECT_IMAGE, attrs, nullptr));
    ASSERT_TRUE(doc.insertObject(7, OBJECT_FIELD, nullptr, nullptr));
    EXPECT_EQ(sketch(doc), "#/a@bcd&");
    EXPECT_EQ(doc.fmtAt(3), "dataid=pic|");
    EXPECT_EQ(doc.listener.records[0].type, PX_ChangeRecord::CR_INSERT_OBJECT);
    // An object type outside the known ones is refused.
    EXPECT_FALSE(doc.insertObject(3, static_cast<_PTObjectType>(5), nullptr, nullptr));

    // Deleting the image joins the text around it again.
    ASSERT_TRUE(doc.deleteSpan(3, 4, nullptr));
    EXPECT_EQ(sketch(doc), "#/abcd&");
    EXPECT_EQ(doc.runCount(), 1u);
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(sketch(doc), "#/a@bcd&");
    // The two undos take the field and then the image.
    ASSERT_TRUE(doc.undoCmd(2));
    EXPECT_EQ(sketch(doc), "#/abcd");
}

// ------------------------------------------------------------ formatting

TEST(Formatting, BoldOverPartOfARunAndBackAgain)
{
    EditDoc doc({"#", "/", "abcdef"});
    // Bolds b and c, the range 3..5, leaving the runs a, bc and def.
    ASSERT_TRUE(doc.changeSpanFmt(CHANGEFMT_ADD, 3, 5, nullptr, list(kBold)));
    EXPECT_EQ(doc.runCount(), 3u);
    ASSERT_EQ(doc.told(), (std::vector<int>{CHG}));
    EXPECT_EQ(doc.last().pos, 3u);
    // One change record covers the two changed units.
    EXPECT_EQ(doc.last().length, 2u);
    EXPECT_EQ(doc.fmtAt(3), "|font-weight=bold");
    EXPECT_EQ(doc.fmtAt(5), "|");

    // Removing the bold joins the three runs back into one.
    ASSERT_TRUE(doc.changeSpanFmt(CHANGEFMT_REMOVE, 3, 5, nullptr, list(kBold)));
    EXPECT_EQ(doc.runCount(), 1u);
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(doc.runCount(), 3u);
    // The undos pass back through the split state to the plain single run.
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(doc.runCount(), 1u);
    EXPECT_EQ(doc.fmtAt(3), "|");
}

// A formatting mark that goes joins the runs it stood between when they
// have the same formatting, and leaves runs of different formatting apart.
TEST(Formatting, AMarkThatGoesJoinsTheRunsItSplit)
{
    // Positions: a2 b3 c4 d5. A mark at 4 sits between b and c.
    EditDoc doc({"#", "/", "abcd"});
    ASSERT_TRUE(doc.changeSpanFmt(CHANGEFMT_ADD, 4, 4, nullptr, list(kBold)));
    EXPECT_EQ(sketch(doc), "#/ab^cd");
    EXPECT_EQ(doc.runCount(), 2u);
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(sketch(doc), "#/abcd");
    EXPECT_EQ(doc.runCount(), 1u);

    // c and d become bold, then an italic mark goes between plain b and bold c.
    ASSERT_TRUE(doc.changeSpanFmt(CHANGEFMT_ADD, 4, 6, nullptr, list(kBold)));
    ASSERT_TRUE(doc.changeSpanFmt(CHANGEFMT_ADD, 4, 4, nullptr, list(kItalic)));
    EXPECT_EQ(sketch(doc), "#/ab^cd");
    // Taking the mark out leaves b's run and c's run apart, since their formatting differs.
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(sketch(doc), "#/abcd");
    EXPECT_EQ(doc.runCount(), 2u);
    EXPECT_EQ(doc.fmtAt(3), "|");
    EXPECT_EQ(doc.fmtAt(4), "|font-weight=bold");
}

TEST(Formatting, AChangedRunJoinsItsLikeAndTheRestIsStillChanged)
{
    EditDoc doc;
    const char* bold[] = {"props", "font-weight:bold", nullptr};
    doc.load({"#", "/", "ab"});
    doc.appendFmt(bold);
    appendText(doc, "cd");
    // The null appendFmt returns to formatting other than bold. That gives ab, bold cd and ef as
    // three runs at 2..7.
    doc.appendFmt(static_cast<const char**>(nullptr));
    appendText(doc, "ef");
    doc.ready();
    ASSERT_EQ(doc.runCount(), 3u);

    // Only ab and ef change, each with its own record in a group. cd is bold already. All three
    // runs then match and join.
    ASSERT_TRUE(doc.changeSpanFmt(CHANGEFMT_ADD, 2, 8, nullptr, list(kBold)));
    EXPECT_EQ(doc.runCount(), 1u);
    for (size_t unit = 2; unit < 8; ++unit)
        EXPECT_EQ(doc.fmtAt(unit), "|font-weight=bold") << unit;
    EXPECT_EQ(doc.told(), (std::vector<int>{GLOB, CHG, CHG, GLOB}));

    // The same formatting again changes nothing and records nothing.
    doc.listener.records.clear();
    ASSERT_TRUE(doc.changeSpanFmt(CHANGEFMT_ADD, 2, 8, nullptr, list(kBold)));
    EXPECT_EQ(doc.told(), (std::vector<int>{}));
    // The no-op made no step, so this undo takes back the earlier bold change.
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(doc.runCount(), 3u);
}

TEST(Formatting, ZeroLengthChangesMakeOneMarkAndKeepTheDocumentClean)
{
    EditDoc doc({"#", "/", "ab"});
    EXPECT_FALSE(doc.isDirty());
    // The mark at the end of ab does not make the document dirty.
    ASSERT_TRUE(doc.changeSpanFmt(CHANGEFMT_ADD, 4, 4, nullptr, list(kBold)));
    EXPECT_EQ(sketch(doc), "#/ab^");
    EXPECT_FALSE(doc.isDirty());
    // Right after the mark: the mark changes, no second one.
    ASSERT_TRUE(doc.changeSpanFmt(CHANGEFMT_ADD, 4, 4, nullptr, list(kItalic)));
    EXPECT_EQ(sketch(doc), "#/ab^");
    // The mark now holds both properties, listed in name order.
    EXPECT_EQ(doc.fmtAt(4), "|font-style=italic,font-weight=bold");
    EXPECT_EQ(doc.told(), (std::vector<int>{INS_FMT, CHG_FMT}));
    EXPECT_FALSE(doc.isDirty());

    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(doc.fmtAt(4), "|font-weight=bold");
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(sketch(doc), "#/ab");
    EXPECT_FALSE(doc.isDirty());
    ASSERT_TRUE(doc.redoCmd(2));
    EXPECT_FALSE(doc.isDirty());

    // clearIfAtFmtMark takes the mark's own steps back out.
    doc.clearIfAtFmtMark(4);
    EXPECT_EQ(sketch(doc), "#/ab");
    EXPECT_FALSE(doc.canDo(UT_TRUE));
}

TEST(Formatting, TextGivenFormattingTakesItInOneStep)
{
    EditDoc doc({"#", "/", "ab"});
    PP_AttrProp formatting;
    formatting.setProperty("font-weight", "bold");
    formatting.setAttribute("lang", "uk");
    const std::u16string text = u("xy");
    // The text inserted at 3 takes the given formatting. b, now at 5, stays plain.
    ASSERT_TRUE(doc.insertSpan(3, reinterpret_cast<const UT_UCS2Char*>(text.data()), 2,
                               &formatting));
    EXPECT_EQ(sketch(doc), "#/axyb");
    EXPECT_EQ(doc.fmtAt(3), "lang=uk|font-weight=bold");
    EXPECT_EQ(doc.fmtAt(5), "|");
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(sketch(doc), "#/ab");
    // The text and its formatting form a single step.
    EXPECT_FALSE(doc.canDo(UT_TRUE));
}

TEST(Formatting, StyleOnABlockDropsTheTextPropertiesButKeepsAttributes)
{
    EditDoc doc;
    const char* block[] = {"props", "text-align:right", nullptr};
    const char* bold[] = {"props", "font-weight:bold", "lang", "uk", nullptr};
    const char* plain[] = {"lang", "uk", nullptr};
    doc.appendStrux(STRUX_SECTION, nullptr);
    doc.appendStrux(STRUX_BLOCK, block);
    doc.appendFmt(bold);
    appendText(doc, "ab");
    doc.appendFmt(plain);
    appendText(doc, "cd");
    doc.appendStrux(STRUX_BLOCK, block);
    doc.appendFmt(bold);
    appendText(doc, "ef");
    // Positions: #0 /1 (right) a2 b3 bold and lang, c4 d5 lang only, /6 (right) e7 f8 bold and
    // lang.
    doc.ready();

    const char* style[] = {"style", "Heading 1", nullptr};
    // Adding a style to the block at 3 replaces the block's properties with the style attribute.
    // It also strips the text properties in that paragraph while keeping its lang attribute.
    ASSERT_TRUE(doc.changeStruxFmt(CHANGEFMT_ADDSTYLE, 3, 3, style, nullptr, STRUX_BLOCK));
    EXPECT_EQ(doc.fmtAt(1), "style=Heading 1|");
    EXPECT_EQ(doc.fmtAt(2), "lang=uk|");
    EXPECT_EQ(doc.fmtAt(4), "lang=uk|");
    EXPECT_EQ(doc.fmtAt(7), "lang=uk|font-weight=bold"); // the next paragraph
    EXPECT_EQ(doc.fmtAt(6), "|text-align=right");
    // A group, a record for the mark and one for the text with properties.
    EXPECT_EQ(doc.told(), (std::vector<int>{GLOB, CHG_STRUX, CHG, GLOB}));
    // The block change is told at position 2, as the assertion requires.
    EXPECT_EQ(doc.listener.records[1].pos, 2u);
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(doc.fmtAt(1), "|text-align=right");
    EXPECT_EQ(doc.fmtAt(2), "lang=uk|font-weight=bold");
}

TEST(Formatting, BlockChangesOverSeveralBlocksAreOneGroup)
{
    EditDoc doc({"#", "/", "a", "/", "b", "/", "c"});
    // Passed as the properties list itself, not under a "props" attribute.
    const char* right[] = {"text-align", "right", nullptr};
    // Positions: #0 /1 a2 /3 b4 /5 c6. The range 2..7 reaches all three blocks, so three records
    // are told inside one group.
    ASSERT_TRUE(doc.changeStruxFmt(CHANGEFMT_ADD, 2, 7, nullptr, right, STRUX_BLOCK));
    EXPECT_EQ(doc.told(), (std::vector<int>{GLOB, CHG_STRUX, CHG_STRUX, CHG_STRUX, GLOB}));
    for (size_t unit : {1u, 3u, 5u})
        EXPECT_EQ(doc.fmtAt(unit), "|text-align=right");
    EXPECT_EQ(doc.fmtAt(0), "|");

    doc.listener.records.clear();
    const char* left[] = {"text-align", "left", nullptr};
    // A one-block change is told without group markers.
    ASSERT_TRUE(doc.changeStruxFmt(CHANGEFMT_ADD, 4, 4, nullptr, left, STRUX_BLOCK));
    EXPECT_EQ(doc.told(), (std::vector<int>{CHG_STRUX}));
    EXPECT_EQ(doc.fmtAt(3), "|text-align=left");
    // Position 2 lies in the first block, so only its mark loses the alignment.
    ASSERT_TRUE(doc.changeStruxFmt(CHANGEFMT_REMOVE, 2, 2, nullptr, right, STRUX_BLOCK));
    EXPECT_EQ(doc.fmtAt(1), "|");

    // The three changes go back in turn.
    ASSERT_TRUE(doc.undoCmd(3));
    for (size_t unit : {1u, 3u, 5u})
        EXPECT_EQ(doc.fmtAt(unit), "|");
    // The section mark can be changed too.
    ASSERT_TRUE(doc.changeStruxFmt(CHANGEFMT_ADD, 2, 2, nullptr, right, STRUX_SECTION));
    EXPECT_EQ(doc.fmtAt(0), "|text-align=right");
}

// ------------------------------------------------------- undo and redo

TEST(UndoRedo, CleanAndDirtyFollowTheSavedPosition)
{
    EditDoc doc({"#", "/"});
    ASSERT_TRUE(doc.type(2, "a"));
    EXPECT_TRUE(doc.isDirty());
    // The document counts as clean only at the step saved here.
    doc._setClean();
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_TRUE(doc.isDirty());
    ASSERT_TRUE(doc.redoCmd(1));
    EXPECT_FALSE(doc.isDirty());

    // A new edit after an undo drops the redo steps.
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_TRUE(doc.canDo(UT_FALSE));
    ASSERT_TRUE(doc.type(2, "b"));
    EXPECT_FALSE(doc.canDo(UT_FALSE));
    EXPECT_FALSE(doc.redoCmd(1));
    EXPECT_TRUE(doc.isDirty());
    // The saved step was dropped with the redo, so no undo makes the document clean again.
    EXPECT_TRUE(doc.undoCmd(1));
    EXPECT_TRUE(doc.isDirty()); // the saved state is gone for good
    EXPECT_FALSE(doc.undoCmd(1));
}

TEST(UndoRedo, UserAtomicGroupIsOneStepAndMarkersAreToldOnce)
{
    // Positions: #0 /1 a2 b3 /4 c5 d6 /7 e8 f9.
    EditDoc doc({"#", "/", "ab", "/", "cd", "/", "ef"});
    const std::vector<std::string> original = listUnits(doc);

    doc.beginUserAtomicGlob();
    // The join's own multi-step group sits inside the user group.
    ASSERT_TRUE(doc.deleteSpan(2, 5, nullptr)); // a join: a multi-step group
    ASSERT_TRUE(doc.insertStrux(3, STRUX_BLOCK));
    ASSERT_TRUE(doc.changeSpanFmt(CHANGEFMT_ADD, 2, 6, nullptr, list(kBold)));
    doc.endUserAtomicGlob();
    const std::vector<std::string> edited = listUnits(doc);
    // Only the outer user markers are at the two ends of what was told.
    EXPECT_EQ(doc.listener.records.front().subtype, GLOB_USERATOMIC_START);
    EXPECT_EQ(doc.listener.records.back().subtype, GLOB_USERATOMIC_END);

    doc.listener.records.clear();
    // One undo undoes the whole user group.
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(listUnits(doc), original);
    EXPECT_FALSE(doc.canDo(UT_TRUE));
    ASSERT_TRUE(doc.redoCmd(1));
    EXPECT_EQ(listUnits(doc), edited);
    EXPECT_FALSE(doc.canDo(UT_FALSE));
    // Neither undo nor redo tells group markers.
    for (int kind : doc.told())
        EXPECT_NE(kind, GLOB);
}

TEST(UndoRedo, PositionsOutsideTheDocumentChangeNothing)
{
    EditDoc doc({"#", "/", "ab"});
    const std::u16string x = u("x");
    const UT_UCS2Char* px = reinterpret_cast<const UT_UCS2Char*>(x.data());
    // With ab at 2..3 and the end at 4, position 1 is on the block mark and 5 is past the end.
    // Both are refused, as is null text.
    EXPECT_FALSE(doc.insertSpan(1, px, 1));
    EXPECT_FALSE(doc.insertSpan(5, px, 1));
    EXPECT_FALSE(doc.insertSpan(2, nullptr, 1));
    // Deletes are refused that start on a mark, are reversed, or run past the end.
    EXPECT_FALSE(doc.deleteSpan(1, 3, nullptr));
    EXPECT_FALSE(doc.deleteSpan(3, 2, nullptr));
    EXPECT_FALSE(doc.deleteSpan(2, 5, nullptr));
    EXPECT_FALSE(doc.insertObject(0, OBJECT_IMAGE, nullptr, nullptr));
    EXPECT_FALSE(doc.insertStrux(5, STRUX_BLOCK));
    // An unknown strux type, an unknown change mode, a reversed range and a start on the section
    // mark are refused in turn.
    EXPECT_FALSE(doc.insertStrux(2, static_cast<_PTStruxType>(7)));
    EXPECT_FALSE(doc.changeSpanFmt(CHANGEFMT_ADD, 2, 5, nullptr, list(kBold)));
    EXPECT_FALSE(doc.changeSpanFmt(static_cast<_PTChangeFmt>(9), 2, 3, nullptr, list(kBold)));
    EXPECT_FALSE(doc.changeStruxFmt(CHANGEFMT_ADD, 3, 2, nullptr, list(kBold), STRUX_BLOCK));
    EXPECT_FALSE(doc.changeStruxFmt(CHANGEFMT_ADD, 0, 2, nullptr, list(kBold), STRUX_BLOCK));
    EXPECT_EQ(sketch(doc), "#/ab");
    // The refusals left no history and told the listener nothing.
    EXPECT_FALSE(doc.canDo(UT_TRUE));
    EXPECT_EQ(doc.told(), (std::vector<int>{}));

    // Empty text and empty ranges are accepted and change nothing.
    EXPECT_TRUE(doc.insertSpan(2, px, 0));
    EXPECT_TRUE(doc.deleteSpan(3, 3, nullptr));
    EXPECT_FALSE(doc.canDo(UT_TRUE));

    // A document still loading is not editable.
    LoadingDocument loading;
    loading.appendStrux(STRUX_SECTION, nullptr);
    loading.appendStrux(STRUX_BLOCK, nullptr);
    // Without finishLoading, the document refuses edits.
    EXPECT_FALSE(loading.insertSpan(2, px, 1));
    PD_Document empty;
    // A document never loaded refuses both edits and undo.
    EXPECT_FALSE(empty.insertSpan(2, px, 1));
    EXPECT_FALSE(empty.undoCmd(1));
}

TEST(UndoRedo, ListenersBindHandlesOfMarksThatComeBack)
{
    EditDoc doc;
    doc.load({"#", "/", "ab", "/", "cd"});
    // Positions: #0 /1 a2 b3 /4 c5 d6.
    doc.ready(); // handles 0, 1 and 2 for the three marks

    // Deleting the block mark at 4 joins cd onto ab. The strux delete is told under that mark's
    // handle.
    ASSERT_TRUE(doc.deleteSpan(4, 5, nullptr));
    EXPECT_EQ(sketch(doc), "#/abcd");
    bool toldDeletion = false;
    for (const WalkRecord& r : doc.listener.records)
        if (r.type == DEL_STRUX)
        {
            toldDeletion = true;
            EXPECT_EQ(r.handle, doc.listener.handleOf(2)); // the mark's own
        }
    EXPECT_TRUE(toldDeletion);

    doc.listener.records.clear();
    // Undo puts the mark back. Its insert record carries the handle of the block before it.
    ASSERT_TRUE(doc.undoCmd(1));
    EXPECT_EQ(sketch(doc), "#/ab/cd");
    const WalkRecord* back = nullptr;
    for (const WalkRecord& r : doc.listener.records)
        if (r.call == 'i')
            back = &r;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->handle, doc.listener.handleOf(1)); // the mark before it

    // Steps about the mark that came back carry the handle just bound.
    doc.listener.records.clear();
    // The redo's strux delete carries handleOf(3), the handle bound when undo brought the mark
    // back.
    ASSERT_TRUE(doc.redoCmd(1));
    toldDeletion = false;
    for (const WalkRecord& r : doc.listener.records)
        if (r.type == DEL_STRUX)
        {
            toldDeletion = true;
            EXPECT_EQ(r.handle, doc.listener.handleOf(3));
        }
    EXPECT_TRUE(toldDeletion);
    ASSERT_TRUE(doc.undoCmd(1));
    // Each undo binds a fresh handle. Typing at 6, between c and d in the restored paragraph, is
    // told under the newest one.
    ASSERT_TRUE(doc.type(6, "x"));
    EXPECT_EQ(doc.last().handle, doc.listener.handleOf(4));
}

TEST(Editing, ANewBlockAfterAnImageCarriesNoFormatting)
{
    // Positions: a2 b3 @4. The end is 5, after the image.
    EditDoc doc({"#", "/", "ab", "@"});
    // A block added after the image is told only as a strux insert, with no formatting mark.
    ASSERT_TRUE(doc.insertStrux(5, STRUX_BLOCK));
    EXPECT_EQ(sketch(doc), "#/ab@/");
    EXPECT_EQ(doc.told(), (std::vector<int>{INS_STRUX}));
    // Splitting at 4, after the text and before the image, adds a formatting mark behind the new
    // block.
    ASSERT_TRUE(doc.insertStrux(4, STRUX_BLOCK)); // after text: a mark
    EXPECT_EQ(sketch(doc), "#/ab/^@/");
}
