// The index the fragment list keeps: every position lookup answers as a walk
// of the list would, after any edits, undo and redo, and takes steps that
// grow with the logarithm of the number of fragments.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../common/edit_model.h"
#include "../common/random_edits.h"
#include "pf_Frag_Strux.h"
#include "pt_PieceTable.h"

namespace
{
class IndexedPieceTable : public pt_PieceTable
{
public:
    using pt_PieceTable::pt_PieceTable;
    uint64_t steps() const { return m_fragments.getSteps(); }
    bool treeAgrees() const { return m_fragments.checkTree(); }
    pf_Frag* first() const { return m_fragments.getFirst(); }
};

// A document filled by appends: sections of paragraphs of a few runs whose
// formatting alternates, so that no two runs join.
class IndexedDocument : public PD_Document
{
public:
    IndexedDocument(int sections, int paragraphs, int runs)
    {
        m_pIndexed = new IndexedPieceTable(this);
        m_pPieceTable = m_pIndexed;
        m_pPieceTable->setPieceTableState(PTSTATE_LOADING);
        const char* bold[] = {"props", "font-weight:bold", nullptr};
        const char* plain[] = {nullptr};
        const UT_UCS2Char word[] = {'w', 'o', 'r', 'd', ' ', 0x0436};
        for (int s = 0; s < sections; s++)
        {
            m_pPieceTable->appendStrux(STRUX_SECTION, nullptr);
            for (int p = 0; p < paragraphs; p++)
            {
                m_pPieceTable->appendStrux(STRUX_BLOCK, nullptr);
                for (int r = 0; r < runs; r++)
                {
                    m_pPieceTable->appendFmt(r % 2 ? bold : plain);
                    m_pPieceTable->appendSpan(word, 1 + r % 6);
                }
                if (p % 3 == 1)
                    m_pPieceTable->appendObject(OBJECT_IMAGE, nullptr);
            }
        }
        m_pPieceTable->setPieceTableState(PTSTATE_EDITING);
        _setClean();
    }
    IndexedPieceTable& pt() const { return *m_pIndexed; }

private:
    IndexedPieceTable* m_pIndexed;
};

// What a walk of the list answers for every position and fragment, against
// what the piece table answers; "" when they agree, else the first
// difference.
std::string lookupDifference(const IndexedPieceTable& pt)
{
    if (!pt.treeAgrees())
        return "the tree does not match the list";
    std::vector<pf_Frag*> frags;
    std::vector<DocPos> starts;
    std::vector<pf_Frag_Strux*> lastMark;       // the last mark up to each fragment
    std::vector<pf_Frag_Strux*> lastOfType[2];  // the same per type
    DocPos total = 0;
    for (pf_Frag* pf = pt.first(); pf; pf = pf->getNext())
    {
        pf_Frag_Strux* mark = frags.empty() ? nullptr : lastMark.back();
        pf_Frag_Strux* ofType[2] = {frags.empty() ? nullptr : lastOfType[0].back(),
                                    frags.empty() ? nullptr : lastOfType[1].back()};
        if (pf->getType() == pf_Frag::FRAG_STRUX)
        {
            mark = static_cast<pf_Frag_Strux*>(pf);
            ofType[mark->getStruxType()] = mark;
        }
        frags.push_back(pf);
        starts.push_back(total);
        lastMark.push_back(mark);
        lastOfType[0].push_back(ofType[0]);
        lastOfType[1].push_back(ofType[1]);
        total += pf->getLength();
    }
    DocPos end = 0;
    pt.getBounds(UT_TRUE, end);
    if (end != total)
        return "total " + std::to_string(end) + " instead of " + std::to_string(total);

    for (size_t i = 0; i < frags.size(); i++)
    {
        const std::string at = "fragment " + std::to_string(i);
        if (pt.getFragPosition(frags[i]) != starts[i])
            return at + ": position";
        pf_Frag_Strux* before = nullptr;
        pt._getStruxFromFrag(frags[i], &before);
        if (before != (i ? lastMark[i - 1] : nullptr))
            return at + ": mark before it";
        if (before &&
            pt._computeBlockOffset(before, frags[i]) != starts[i] - pt.getFragPosition(before) - 1)
            return at + ": block offset";
    }

    // One sweep over the positions: h is the first fragment that holds the
    // position, r the first that reaches it.
    size_t h = 0;
    size_t r = 0;
    for (DocPos pos = 0; pos <= total + 1; pos++)
    {
        while (h < frags.size() && starts[h] + frags[h]->getLength() <= pos)
            h++;
        while (r < frags.size() && starts[r] + frags[r]->getLength() < pos)
            r++;
        const size_t holding = h < frags.size() ? h : frags.size() - 1;
        const DocPos holdingStart = h < frags.size() ? starts[h] : total;
        const size_t reaching = r < frags.size() ? r : frags.size() - 1;
        const std::string at = "position " + std::to_string(pos);

        pf_Frag* pf = nullptr;
        unsigned int offset = 0;
        pt.getFragFromPosition(pos, &pf, &offset);
        if (pf != frags[holding] || offset != pos - holdingStart)
            return at + ": fragment";
        pf_Frag_Strux* mark = nullptr;
        pt._getStruxFromPosition(pos, &mark);
        if (mark != lastMark[reaching])
            return at + ": mark";
        for (int type : {STRUX_SECTION, STRUX_BLOCK})
        {
            pf_Frag_Strux* ofType = nullptr;
            const UT_Boolean found =
                pt._getStruxOfTypeFromPosition(pos, static_cast<_PTStruxType>(type), &ofType);
            if (ofType != lastOfType[type][reaching] || (found == UT_TRUE) != (ofType != nullptr))
                return at + ": mark of type " + std::to_string(type);
        }
    }
    return "";
}

std::vector<edit_model::Unit> listing(PD_Document& doc)
{
    std::vector<edit_model::Unit> units;
    EXPECT_TRUE(edit_model::readUnits(doc, units));
    return units;
}

// Steps per lookup of each kind, over lookups spread through the document.
double stepsPerLookup(IndexedDocument& doc)
{
    IndexedPieceTable& pt = doc.pt();
    DocPos end = 0;
    doc.getBounds(UT_TRUE, end);
    const int lookups = 500;
    const uint64_t before = pt.steps();
    for (int k = 0; k < lookups; k++)
    {
        const DocPos pos = 2 + static_cast<DocPos>((uint64_t(end - 2) * k) / lookups);
        pf_Frag* pf = nullptr;
        unsigned int offset = 0;
        pt.getFragFromPosition(pos, &pf, &offset);
        pf_Frag_Strux* mark = nullptr;
        pt._getStruxFromPosition(pos, &mark);
        pf_Frag_Strux* section = nullptr;
        pt._getStruxOfTypeFromPosition(pos, STRUX_SECTION, &section);
        pt.getFragPosition(pf);
        pt._computeBlockOffset(mark, pf);
    }
    return double(pt.steps() - before) / (5.0 * lookups);
}
} // namespace

// The tree is built at the first lookup of a loading document and kept by
// the appends and the run growth that follow.
TEST(FragmentIndex, AppendsBeforeAndAfterTheFirstLookup)
{
    IndexedPieceTable pt(nullptr);
    pt.setPieceTableState(PTSTATE_LOADING);
    const char* bold[] = {"props", "font-weight:bold", nullptr};
    const char* plain[] = {nullptr};
    const UT_UCS2Char text[] = {'a', 'b', 'c'};
    for (int round = 0; round < 3; round++)
    {
        for (int k = 0; k < 40; k++)
        {
            if (k % 10 == 0)
            {
                ASSERT_TRUE(pt.appendStrux(k % 20 ? STRUX_BLOCK : STRUX_SECTION, nullptr));
            }
            ASSERT_TRUE(pt.appendFmt(k % 3 ? bold : plain));
            ASSERT_TRUE(pt.appendSpan(text, 1 + k % 3));
            ASSERT_TRUE(pt.appendSpan(text, 2)); // the same run grows
        }
        ASSERT_EQ(lookupDifference(pt), "") << "round " << round;
    }
    pt.setPieceTableState(PTSTATE_EDITING);
    EXPECT_EQ(lookupDifference(pt), "");
}

// Random edits of every kind on documents of one and of several sections;
// after each edit, each undo step and each redo step every lookup answers
// as the walk of the list does, and undoing all and redoing all gives back
// the documents exactly.
TEST(FragmentIndex, LookupsAgreeWithTheListThroughEditsUndoAndRedo)
{
    const struct
    {
        uint32_t seed;
        int sections;
        int paragraphs;
    } cases[] = {{1, 1, 4}, {2, 3, 2}, {3, 1, 1}, {4, 2, 6}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        IndexedDocument doc(c.sections, c.paragraphs, 5);
        ASSERT_EQ(lookupDifference(doc.pt()), "");
        const std::vector<edit_model::Unit> original = listing(doc);

        RandomEditor editor(doc, c.seed);
        for (int k = 0; k < 300; k++)
        {
            editor.edit();
            ASSERT_EQ(lookupDifference(doc.pt()), "") << "edit " << k;
        }
        editor.finish();
        const std::vector<edit_model::Unit> edited = listing(doc);

        while (doc.canDo(UT_TRUE))
        {
            ASSERT_TRUE(doc.undoCmd(1));
            ASSERT_EQ(lookupDifference(doc.pt()), "");
        }
        EXPECT_EQ(edit_model::firstDifference(original, listing(doc)), "");
        while (doc.canDo(UT_FALSE))
        {
            ASSERT_TRUE(doc.redoCmd(1));
            ASSERT_EQ(lookupDifference(doc.pt()), "");
        }
        EXPECT_EQ(edit_model::firstDifference(edited, listing(doc)), "");
    }
}

// A lookup of each kind (the fragment at a position, the mark holding it,
// the section holding it far back at the start, a fragment's position, a
// block offset) takes steps in the order of the logarithm of the number of
// fragments, whether they were loaded or made by edits: sixty-four times
// the fragments cost well under twice the steps.
TEST(FragmentIndex, LookupStepsGrowWithTheLogarithmOfTheFragments)
{
    double perLookup[2] = {0, 0};
    const int paragraphs[2] = {100, 6400}; // about 1,000 and 64,000 fragments
    for (int i = 0; i < 2; i++)
    {
        IndexedDocument doc(1, paragraphs[i], 8);
        const double loaded = stepsPerLookup(doc);
        RandomEditor editor(doc, 7);
        for (int k = 0; k < paragraphs[i] * 2; k++)
            editor.edit();
        editor.finish();
        perLookup[i] = stepsPerLookup(doc);
        const double log2Fragments = std::log2(paragraphs[i] * 10.0);
        EXPECT_LE(loaded, 3 * log2Fragments) << paragraphs[i];
        EXPECT_LE(perLookup[i], 3 * log2Fragments) << paragraphs[i];
    }
    EXPECT_LE(perLookup[1], 2 * perLookup[0]);
}

// Text typed again and again at one place, each time with the other of two
// formattings so that every insertion is a fragment of its own, leaves the
// lookups as short as in a loaded document of as many fragments.
TEST(FragmentIndex, ManyEditsAtOnePlaceKeepTheLookupsShort)
{
    IndexedDocument doc(1, 10, 4);
    PP_AttrProp formats[2];
    const char* bold[] = {"font-weight", "bold", nullptr};
    const char* normal[] = {"font-weight", "normal", nullptr};
    ASSERT_TRUE(formats[0].setProperties(bold));
    ASSERT_TRUE(formats[1].setProperties(normal));
    const UT_UCS2Char ab[] = {'a', 'b'};
    DocPos end = 0;
    doc.getBounds(UT_TRUE, end);
    const DocPos middle = end / 2;
    const int edits = 32000;
    for (int k = 0; k < edits; k++)
        ASSERT_TRUE(doc.insertSpan(middle, ab, 2, &formats[k % 2]));
    EXPECT_LE(stepsPerLookup(doc), 3 * std::log2(double(edits)));
    EXPECT_TRUE(doc.pt().treeAgrees());
}
