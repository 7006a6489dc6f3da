// Editing, formatting changes, undo and redo of a small document.  Each
// input byte sequence is read as a list of operations: an operation byte
// (its value modulo 13 chooses the operation) followed by the bytes its
// arguments take, positions modulo the document's length.  Every edit is
// done on the document and on the plain reference model of the tests
// (tests/common/edit_model.h) and the two listings must stay equal; undo,
// redo and clearIfAtFmtMark take the model from the document again, and
// one step undone and redone must change nothing.  The edited document,
// saved in the native format, must read back to the same content.  At the
// end, undoing everything gives back the first listing and redoing
// everything the last.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../tests/common/edit_model.h"
#include "fuzz_tmp.h"
#include "ie_types.h"
#include "pd_Document.h"
#include "pp_AttrProp.h"
#include "pt_PieceTable.h"

using namespace edit_model;

namespace
{

class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_pos < m_size; }
    uint32_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint32_t below(uint32_t n) { return n ? byte() % n : 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Two sections, three paragraphs, formatted text and an image.
class StartDocument : public PD_Document
{
public:
    StartDocument()
    {
        m_pPieceTable = new pt_PieceTable(this);
        m_pPieceTable->setPieceTableState(PTSTATE_LOADING);
        const char* bold[] = {"props", "font-weight:bold", nullptr};
        const char* right[] = {"props", "text-align:right", nullptr};
        const UT_UCS2Char one[] = {'a', 'b', 0x0410, 0x0456};
        const UT_UCS2Char two[] = {'c', 'd'};
        appendStrux(STRUX_SECTION, nullptr);
        appendStrux(STRUX_BLOCK, nullptr);
        appendSpan(one, 4);
        appendFmt(bold);
        appendSpan(two, 2);
        appendStrux(STRUX_BLOCK, right);
        appendObject(OBJECT_IMAGE, nullptr);
        appendSpan(one, 2);
        appendStrux(STRUX_SECTION, nullptr);
        appendStrux(STRUX_BLOCK, nullptr);
        appendSpan(two, 2);
        m_pPieceTable->setPieceTableState(PTSTATE_EDITING);
        _setClean();
    }
};

const char* const kNames[] = {"font-weight", "font-style", "color", "lang", "text-align"};
const char* const kValues[] = {"bold", "italic", "ff0000", "uk", "right"};

void pairs(Input& in, Pairs& out)
{
    for (uint32_t count = in.below(3); count > 0; --count)
    {
        const char* name = kNames[in.below(5)];
        bool seen = false;
        for (size_t i = 0; i < out.items.size(); i += 2)
            seen = seen || out.items[i] == name;
        if (!seen)
            out.items.insert(out.items.end(), {name, kValues[in.below(5)]});
    }
}

std::vector<UT_UCS2Char> text(Input& in)
{
    std::vector<UT_UCS2Char> t(1 + in.below(4));
    for (UT_UCS2Char& c : t)
    {
        const uint32_t b = in.byte();
        c = static_cast<UT_UCS2Char>(b & 1 ? 0x0410 + (b >> 2) % 0x40 : 'a' + (b >> 1) % 26);
    }
    return t;
}

_PTChangeFmt mode(Input& in)
{
    return static_cast<_PTChangeFmt>(in.below(3));
}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::vector<Unit> listing(PD_Document& doc)
{
    std::vector<Unit> units;
    check(readUnits(doc, units));
    return units;
}

// One operation; false when it left the model to be taken from the
// document again.
bool operate(PD_Document& doc, Model& model, Input& in, bool& atomicOpen)
{
    const uint32_t op = in.below(13);
    const DocPos end = model.end();
    const DocPos p = 2 + in.below(end - 1);
    const DocPos e = std::min<DocPos>(end, p + in.below(24));
    switch (op)
    {
    case 0:
    {
        const std::vector<UT_UCS2Char> t = text(in);
        check(doc.insertSpan(p, t.data(), static_cast<unsigned int>(t.size())));
        model.insertSpan(p, t);
        return true;
    }
    case 1:
        check(doc.deleteSpan(p, e, nullptr) == static_cast<UT_Boolean>(model.deleteSpan(p, e)));
        return true;
    case 2:
    case 3:
        check(doc.insertStrux(p, op == 2 ? STRUX_BLOCK : STRUX_SECTION));
        model.insertStrux(p, op == 2 ? BLOCK : SECTION);
        return true;
    case 4:
    {
        const bool image = in.below(2) == 0;
        const char* attributes[] = {"dataid", "pic", nullptr};
        check(doc.insertObject(p, image ? OBJECT_IMAGE : OBJECT_FIELD, attributes, nullptr));
        Fmt fmt;
        fmt.attrs["dataid"] = "pic";
        model.insertObject(p, image ? IMAGE : FIELD, fmt);
        return true;
    }
    case 5:
    {
        const _PTChangeFmt m = mode(in);
        const DocPos to = in.below(4) == 0 ? p : e;
        Pairs attrs, props;
        pairs(in, attrs);
        pairs(in, props);
        check(doc.changeSpanFmt(m, p, to, attrs.array(), props.array()));
        model.changeSpanFmt(m, p, to, attrs, props);
        return true;
    }
    case 6:
    {
        const _PTChangeFmt m = mode(in);
        const bool section = in.below(4) == 0;
        Pairs attrs, props;
        pairs(in, attrs);
        pairs(in, props);
        check(doc.changeStruxFmt(m, p, e, attrs.array(), props.array(),
                                 section ? STRUX_SECTION : STRUX_BLOCK));
        model.changeStruxFmt(m, p, e, attrs, props, section ? SECTION : BLOCK);
        return true;
    }
    case 7:
        if (atomicOpen)
            doc.endUserAtomicGlob();
        else
            doc.beginUserAtomicGlob();
        atomicOpen = !atomicOpen;
        return true;
    case 8:
    case 9:
        // A user group is closed before its steps are undone.
        if (atomicOpen)
            doc.endUserAtomicGlob();
        atomicOpen = false;
        if (op == 8)
            doc.undoCmd(1 + in.below(3));
        else
            doc.redoCmd(1 + in.below(3));
        return false;
    case 10:
        if (!atomicOpen && doc.canDo(UT_TRUE))
        {
            const std::vector<Unit> before = listing(doc);
            check(doc.undoCmd(1));
            check(doc.redoCmd(1));
            check(firstDifference(before, listing(doc)).empty());
        }
        return true;
    case 11:
    {
        // Text given its own formatting.
        const std::vector<UT_UCS2Char> t = text(in);
        Pairs attrs, props;
        pairs(in, attrs);
        pairs(in, props);
        PP_AttrProp formatting;
        check(formatting.setAttributes(attrs.array()) && formatting.setProperties(props.array()));
        check(doc.insertSpan(p, t.data(), static_cast<unsigned int>(t.size()), &formatting));
        model.changeSpanFmt(CHANGEFMT_ADD, p, p, attrs, props);
        model.insertSpan(p, t);
        return true;
    }
    default:
        doc.clearIfAtFmtMark(p);
        return false;
    }
}

// The document saved as a native file and read back gives its units as
// that format keeps them.
void checkNativeReadsBack(PD_Document& doc)
{
    static const std::string s_path = fuzz::scratchPath("edit.sqx");
    check(doc.saveAs(s_path.c_str(), FILETYPE_NATIVE) == STATUS_OK);
    PD_Document back;
    check(back.readFromFile(s_path.c_str(), FILETYPE_NATIVE) == STATUS_OK);
    check(firstDifference(asReadFromNative(listing(doc)), listing(back)).empty());
    fuzz::removeFile(s_path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartDocument doc;
    Input in(data, size);
    const std::vector<Unit> original = listing(doc);
    Model model(original);
    bool atomicOpen = false;

    for (int count = 0; in.more() && count < 200 && model.end() >= 2; ++count)
    {
        const bool followed = operate(doc, model, in, atomicOpen);
        const std::vector<Unit> now = listing(doc);
        if (followed)
            check(firstDifference(model.u, now).empty());
        else
            model.u = now;
        DocPos end = 0;
        check(doc.getBounds(UT_TRUE, end) && end == model.end());
    }
    if (atomicOpen)
        doc.endUserAtomicGlob();
    checkNativeReadsBack(doc);

    while (doc.canDo(UT_FALSE))
        check(doc.redoCmd(1));
    const std::vector<Unit> last = listing(doc);
    while (doc.canDo(UT_TRUE))
        check(doc.undoCmd(1));
    check(firstDifference(original, listing(doc)).empty());
    while (doc.canDo(UT_FALSE))
        check(doc.redoCmd(1));
    check(firstDifference(last, listing(doc)).empty());
    return 0;
}
