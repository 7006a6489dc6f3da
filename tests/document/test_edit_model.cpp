// Model-based test of editing: long seeded random sequences of edits on
// documents loaded from the Word fixtures and on one made by appends.
// After every step the document's listing equals that of a plain reference
// model (tests/common/edit_model.h); undoing everything gives back the
// original listing and redoing everything the final one.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../common/edit_model.h"
#include "recording_listener.h"

using namespace edit_model;

namespace
{
// Generates the test's random numbers with an xorshift step over 64 bits of state. The same seed
// always gives the same sequence, so a failing seed can be run again.
class Rng
{
public:
    // Seed 0 starts the state at 1 rather than 0. A zero state would stay zero under every
    // shift-and-xor.
    explicit Rng(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        // Hands out 32 of the state's upper bits, shifted down by 16, rather than its lowest ones.
        return static_cast<uint32_t>(m_state >> 16);
    }
    // Gives a value in 0..n-1, so below(3) yields 0, 1 or 2. For n of 0 it returns 0 instead of
    // taking a remainder by zero.
    uint32_t below(uint32_t n) { return n ? next() % n : 0; }

private:
    uint64_t m_state;
};

// Name and value pools for the random span changes. Several entries share a name, as with color,
// so pick can draw a second value for a name it already holds.
const char* const kSpanProps[][2] = {
    {"font-weight", "bold"},  {"font-style", "italic"}, {"color", "ff0000"},
    {"color", "0000ff"},      {"font-size", "14pt"},    {"text-decoration", "underline"},
};
const char* const kSpanAttrs[][2] = {{"lang", "uk"}, {"lang", "ru"}, {"revision", "1"}};
const char* const kBlockProps[][2] = {
    {"text-align", "right"}, {"text-align", "center"}, {"margin-left", "1in"},
    {"line-height", "1.5"},
};
// Block attributes for the random strux changes, including the style attribute that
// CHANGEFMT_ADDSTYLE applies.
const char* const kBlockAttrs[][2] = {{"style", "Heading 1"}, {"style", "Normal"}};

// Appends between 0 and most name/value pairs drawn from pool to out.items, stored flat as name,
// value. A draw whose name is already at an even index is skipped. With most 2, drawing color
// ff0000 and then color 0000ff keeps only the first.
template <size_t N>
void pick(Rng& rng, const char* const (&pool)[N][2], Pairs& out, uint32_t most)
{
    const uint32_t count = rng.below(most + 1);
    for (uint32_t k = 0; k < count; ++k)
    {
        const char* const* pair = pool[rng.below(N)];
        bool seen = false;
        for (size_t i = 0; i < out.items.size(); i += 2)
            seen = seen || out.items[i] == pair[0];
        if (!seen)
            out.items.insert(out.items.end(), {pair[0], pair[1]});
    }
}

std::vector<UT_UCS2Char> randomText(Rng& rng)
{
    // Pool for the third text case, drawn from uniformly by index.
    static const UT_UCS2Char ukrainian[] = {0x0404, 0x0406, 0x0407, 0x0454, 0x0456, 0x0457};
    // Text of 1 to 4 units, so an insert is never empty.
    std::vector<UT_UCS2Char> text(1 + rng.below(4));
    for (UT_UCS2Char& c : text)
    {
        // Two in five units are ASCII lowercase, two in five fall in 0x0410..0x044F, and one in
        // five comes from the table above.
        switch (rng.below(5))
        {
        case 0:
        case 1:
            c = static_cast<UT_UCS2Char>('a' + rng.below(26));
            break;
        case 2:
        case 3:
            c = static_cast<UT_UCS2Char>(0x0410 + rng.below(0x40));
            break;
        default:
            c = ukrainian[rng.below(6)];
            break;
        }
    }
    return text;
}

_PTChangeFmt randomMode(Rng& rng)
{
    // Twelve in twenty draws add, five in twenty remove, three in twenty add a style.
    const uint32_t r = rng.below(20);
    return r < 12 ? CHANGEFMT_ADD : r < 17 ? CHANGEFMT_REMOVE : CHANGEFMT_ADDSTYLE;
}

// One random edit on the document and the model; returns what it did.
std::string step(PD_Document& doc, Model& model, Rng& rng, bool& ok)
{
    // ok tells the caller whether the document accepted the edit. The model is always given the
    // same edit. The kinds split 100 draws as 30 text inserts, 22 deletes, 10 strux inserts, 6
    // objects, 20 span changes and 12 strux changes.
    const DocPos end = model.end();
    // Paragraph starts, where most of the rules on marks apply, often.
    const std::vector<DocPos> starts = model.contentStarts();
    // Gives a position in from..end. One time in three it tries a random paragraph start and keeps
    // it only if it lies in that range. Otherwise it draws uniformly, so from 2 with end 10 gives
    // 2 to 10.
    auto position = [&](DocPos from) {
        if (rng.below(3) == 0)
        {
            const DocPos q = starts[rng.below(static_cast<uint32_t>(starts.size()))];
            if (q >= from && q <= end)
                return q;
        }
        return from + rng.below(end - from + 1);
    };
    // Edits start at 2 or later, past the first section and block marks.
    const DocPos p = position(2);
    const uint32_t r = rng.below(100);
    std::string what;
    if (r < 30)
    {
        const std::vector<UT_UCS2Char> text = randomText(rng);
        what = "insertSpan " + std::to_string(p) + " length " + std::to_string(text.size());
        ok = doc.insertSpan(p, text.data(), static_cast<unsigned int>(text.size()));
        model.insertSpan(p, text);
    }
    else if (r < 52)
    {
        // One in three deletes run to another position at or after p. Of the rest, three in four
        // span 0 to 5 units and one in four span 0 to 39, clipped to the end.
        const DocPos e = rng.below(3) == 0
                             ? position(p)
                             : std::min<DocPos>(end, p + (rng.below(4) ? rng.below(6) : rng.below(40)));
        what = "deleteSpan " + std::to_string(p) + " " + std::to_string(e);
        const bool result = doc.deleteSpan(p, e, nullptr);
        // Only here may the document refuse the edit. The step passes when the document's answer
        // matches the model's.
        ok = result == model.deleteSpan(p, e);
    }
    else if (r < 62)
    {
        const bool section = rng.below(8) == 0;
        what = std::string(section ? "insert section " : "insert block ") + std::to_string(p);
        ok = doc.insertStrux(p, section ? STRUX_SECTION : STRUX_BLOCK);
        model.insertStrux(p, section ? SECTION : BLOCK);
    }
    else if (r < 68)
    {
        const bool image = rng.below(3) != 0;
        const std::string id = "pic" + std::to_string(rng.below(3));
        // Null-ended name/value list for insertObject. For a field, the null put in at index 2
        // ends the list after dataid, so only images get the width property.
        const char* attributes[] = {"dataid", id.c_str(), "props", "width:1.00in", nullptr};
        if (!image)
            attributes[2] = nullptr;
        what = std::string(image ? "insert image " : "insert field ") + std::to_string(p);
        ok = doc.insertObject(p, image ? OBJECT_IMAGE : OBJECT_FIELD, attributes, nullptr);
        // The model receives the same attributes and properties the document was given.
        Fmt fmt;
        fmt.attrs["dataid"] = id;
        if (image)
            fmt.props["width"] = "1.00in";
        model.insertObject(p, image ? IMAGE : FIELD, fmt);
    }
    else if (r < 88)
    {
        // One in five span changes have zero length, which puts a formatting mark at p. The rest
        // cover 1 to 12 units, clipped to the end.
        const DocPos e =
            rng.below(5) == 0 ? p : std::min<DocPos>(end, p + 1 + rng.below(12));
        const _PTChangeFmt mode = randomMode(rng);
        Pairs attrs, props;
        pick(rng, kSpanAttrs, attrs, 1);
        pick(rng, kSpanProps, props, 2);
        what = "changeSpanFmt " + std::to_string(mode) + " " + std::to_string(p) + " " +
               std::to_string(e);
        ok = doc.changeSpanFmt(mode, p, e, attrs.array(), props.array());
        model.changeSpanFmt(mode, p, e, attrs, props);
    }
    else
    {
        // Strux changes cover 0 to 14 units from p, clipped to the end. One in six target the
        // enclosing section rather than the blocks.
        const DocPos e = std::min<DocPos>(end, p + rng.below(15));
        const _PTChangeFmt mode = randomMode(rng);
        const bool section = rng.below(6) == 0;
        Pairs attrs, props;
        pick(rng, kBlockAttrs, attrs, 1);
        pick(rng, kBlockProps, props, 2);
        what = "changeStruxFmt " + std::to_string(mode) + " " + std::to_string(p) + " " +
               std::to_string(e) + (section ? " section" : " block");
        ok = doc.changeStruxFmt(mode, p, e, attrs.array(), props.array(),
                                section ? STRUX_SECTION : STRUX_BLOCK);
        model.changeStruxFmt(mode, p, e, attrs, props, section ? SECTION : BLOCK);
    }
    return what;
}

void runSequence(PD_Document& doc, uint32_t seed, int steps)
{
    std::vector<Unit> original;
    // The starting listing is kept, since undoing every step must bring it back.
    ASSERT_TRUE(readUnits(doc, original));
    Model model(original);
    Rng rng(seed);
    int atomicLeft = 0;
    std::vector<std::string> done;

    for (int n = 0; n < steps; ++n)
    {
        // One in twelve steps outside a group opens a user atomic group that lasts 1 to 4 steps,
        // counted by atomicLeft.
        if (atomicLeft == 0 && rng.below(12) == 0)
        {
            doc.beginUserAtomicGlob();
            atomicLeft = 1 + static_cast<int>(rng.below(4));
        }
        bool ok = false;
        done.push_back(step(doc, model, rng, ok));
        // Failure messages carry the seed, the step number and the edit's description, so the
        // failing sequence can be found again.
        ASSERT_TRUE(ok) << "seed " << seed << " step " << n << ": " << done.back();
        // The group closes after its last step, so undo treats it as one step.
        if (atomicLeft > 0 && --atomicLeft == 0)
            doc.endUserAtomicGlob();

        std::vector<Unit> now;
        ASSERT_TRUE(readUnits(doc, now)) << "seed " << seed << " step " << n;
        // The whole listing is compared after every step, not only at the end. An empty string
        // from firstDifference means the two listings are equal.
        ASSERT_EQ(firstDifference(model.u, now), "")
            << "seed " << seed << " step " << n << ": " << done.back();

        // One step back and forth again changes nothing.
        if (atomicLeft == 0 && rng.below(8) == 0 && doc.canDo(UT_TRUE))
        {
            ASSERT_TRUE(doc.undoCmd(1));
            ASSERT_TRUE(doc.redoCmd(1));
            std::vector<Unit> again;
            ASSERT_TRUE(readUnits(doc, again));
            ASSERT_EQ(firstDifference(now, again), "")
                << "seed " << seed << " undo and redo after step " << n;
        }
    }
    // A group still open when the steps run out is closed here, so it can be undone as a whole.
    if (atomicLeft > 0)
        doc.endUserAtomicGlob();

    // The model's listing after all steps, for comparison once every undone step has been redone.
    const std::vector<Unit> final = model.u;
    // A failed ASSERT returns from runSequence only. The calling test then goes on with its next
    // seed or fixture.
    while (doc.canDo(UT_TRUE))
        ASSERT_TRUE(doc.undoCmd(1)) << "seed " << seed;
    std::vector<Unit> now;
    ASSERT_TRUE(readUnits(doc, now));
    ASSERT_EQ(firstDifference(original, now), "") << "seed " << seed << " after undoing all";
    while (doc.canDo(UT_FALSE))
        ASSERT_TRUE(doc.redoCmd(1)) << "seed " << seed;
    ASSERT_TRUE(readUnits(doc, now));
    ASSERT_EQ(firstDifference(final, now), "") << "seed " << seed << " after redoing all";
}

std::string fixture(const char* name)
{
    // Fixture paths are built under the directory given by the LEKVANO_FIXTURES macro.
    return std::string(LEKVANO_FIXTURES) + "/" + name;
}
} // namespace

TEST(EditModel, WordFixturesFollowTheModel)
{
    // Each fixture runs with two seeds for 300 steps. SCOPED_TRACE adds the file name to every
    // failure message.
    for (const char* name : {"cyrillic.doc", "formatting.doc", "picture_png.doc"})
    {
        for (uint32_t seed : {1u, 2u})
        {
            SCOPED_TRACE(name);
            PD_Document doc;
            ASSERT_EQ(doc.readFromFile(fixture(name).c_str(), FILETYPE_MSWORD_97), STATUS_OK);
            runSequence(doc, seed, 300);
        }
    }
}

TEST(EditModel, DocumentMadeByAppendsFollowsTheModel)
{
    for (uint32_t seed = 10; seed < 16; ++seed)
    {
        // The document holds two sections. The first has a plain block with plain and bold text,
        // then a right-aligned block with an image and text. The appendFmt with null before
        // "third" sets the formatting back, so "third" is not appended as bold.
        LoadingDocument doc;
        const char* bold[] = {"props", "font-weight:bold", nullptr};
        const char* right[] = {"props", "text-align:right", nullptr};
        doc.appendStrux(STRUX_SECTION, nullptr);
        doc.appendStrux(STRUX_BLOCK, nullptr);
        appendText(doc, "first");
        doc.appendFmt(bold);
        appendText(doc, " bold");
        doc.appendStrux(STRUX_BLOCK, right);
        doc.appendObject(OBJECT_IMAGE, nullptr);
        appendText(doc, "second");
        doc.appendStrux(STRUX_SECTION, nullptr);
        doc.appendStrux(STRUX_BLOCK, nullptr);
        doc.appendFmt(static_cast<const char**>(nullptr));
        appendText(doc, "third");
        doc.finishLoading();
        runSequence(doc, seed, 400);
    }
}

TEST(EditModel, FreshDocumentFollowsTheModel)
{
    for (uint32_t seed = 20; seed < 24; ++seed)
    {
        PD_Document doc;
        // Starts from a new empty document, so every paragraph comes from the random inserts.
        ASSERT_EQ(doc.newDocument(), STATUS_OK);
        runSequence(doc, seed, 300);
    }
}
