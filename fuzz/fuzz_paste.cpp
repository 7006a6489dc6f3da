// RTF, text and UTF-8 paste into a small document.  The first byte chooses
// the importer (its value modulo 3: RTF, text, UTF-8), the second the
// position (modulo a little more than the document's length, so that
// positions past the end come too); the rest is pasted.  A paste past the
// end must be refused with the document unchanged; any paste must leave no
// text behind a section mark, and the document must save in the native
// format and read back with the same content, as the native file holds it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_tmp.h"
#include "ie_imp_RTF.h"
#include "ie_imp_Text.h"
#include "ie_imp_UTF8.h"
#include "pd_Document.h"
#include "pt_PieceTable.h"

#include "../tests/common/doc_listing.h"

namespace
{

// Two sections, the second beginning with an empty paragraph, formatted
// text and an image.
class StartDocument : public PD_Document
{
public:
    StartDocument()
    {
        m_pPieceTable = new pt_PieceTable(this);
        m_pPieceTable->setPieceTableState(PTSTATE_LOADING);
        const char* bold[] = {"props", "font-weight:bold", nullptr};
        const UT_UCS2Char one[] = {'a', 'b', 0x0410};
        const UT_UCS2Char two[] = {'c', 'd'};
        appendStrux(STRUX_SECTION, nullptr);
        appendStrux(STRUX_BLOCK, nullptr);
        appendSpan(one, 3);
        appendFmt(bold);
        appendSpan(two, 2);
        appendObject(OBJECT_IMAGE, nullptr);
        appendStrux(STRUX_SECTION, nullptr);
        appendStrux(STRUX_BLOCK, nullptr);
        appendStrux(STRUX_BLOCK, nullptr);
        appendSpan(two, 2);
        m_pPieceTable->setPieceTableState(PTSTATE_EDITING);
        _setClean();
    }
};

// Control characters that XML cannot carry and the native writer leaves
// out: every C0 character but tab, line feed, vertical tab, page break and
// carriage return (a cell mark it writes as a tab), DEL and the C1 range.
bool nativeLeavesOut(unsigned code)
{
    return (code < 0x20 && (code < 0x09 || code > 0x0D)) || (code >= 0x7F && code <= 0x9F);
}

// The character of a text unit, or -1 for any other unit.
long unitCode(const std::string& unit)
{
    if (unit[0] != 'T')
        return -1;
    if (unit.size() > 7 && unit.compare(1, 2, "\\u") == 0 && unit[7] == ' ')
        return static_cast<long>(std::strtoul(unit.substr(3, 4).c_str(), nullptr, 16));
    return static_cast<unsigned char>(unit[1]);
}

bool isHigh(long code) { return code >= 0xD800 && code <= 0xDBFF; }
bool isLow(long code) { return code >= 0xDC00 && code <= 0xDFFF; }

// The content without formatting marks, which a native save may drop, as
// the native file holds it: without the control characters it leaves out, a
// cell mark as a tab and half a surrogate pair without its partner as
// U+FFFD.  Read from the units, where pasted text that spells an escape
// cannot pass for one.
std::string content(PD_Document& doc)
{
    const std::vector<std::string> units = listUnits(doc);
    std::vector<long> codes;
    for (const std::string& unit : units)
        codes.push_back(unitCode(unit));
    std::string out;
    for (size_t i = 0; i < units.size(); i++)
    {
        long code = codes[i];
        if (code < 0)
        {
            if (units[i].compare(0, 2, "M^") != 0)
                out += units[i].substr(0, 2);
            continue;
        }
        const bool paired = (isHigh(code) && i + 1 < codes.size() && isLow(codes[i + 1])) ||
                            (isLow(code) && i > 0 && isHigh(codes[i - 1]));
        if ((isHigh(code) || isLow(code)) && !paired)
            code = 0xFFFD;
        else if (code == 0x07)
            code = 0x09;
        else if (nativeLeavesOut(code))
            continue;
        char text[24];
        std::snprintf(text, sizeof text, "T%04lX", code);
        out += text;
    }
    return out;
}

// Whether a block mark follows every section mark, formatting marks aside.
// Read from the units, since the sketch shows a pasted "#" as a section
// mark too.
bool everySectionOpensAParagraph(PD_Document& doc)
{
    const std::vector<std::string> units = listUnits(doc);
    for (size_t i = 0; i < units.size(); i++)
    {
        if (units[i].compare(0, 2, "S#") != 0)
            continue;
        size_t next = i + 1;
        while (next < units.size() && units[next].compare(0, 2, "M^") == 0)
            next++;
        if (next == units.size() || units[next].compare(0, 2, "B/") != 0)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_native = fuzz::scratchPath("pasted.sqx");
    if (size < 2)
        return 0;

    StartDocument doc;
    const std::string before = content(doc);
    DocPos end = 0;
    doc.getBounds(UT_TRUE, end);
    const DocPos pos = data[1] % (end + 3);

    std::unique_ptr<IE_Imp> imp;
    switch (data[0] % 3)
    {
    case 0: imp.reset(new IE_Imp_RTF(&doc)); break;
    case 1: imp.reset(new IE_Imp_Text(&doc)); break;
    default: imp.reset(new IE_Imp_UTF8(&doc)); break;
    }
    std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    PD_DocumentRange range = {&doc, pos, pos};
    const StatusCode status = imp->pasteFromBuffer(
        &range, reinterpret_cast<unsigned char*>(&bytes[0]), (unsigned int)bytes.size());
    if (status != STATUS_OK && status != STATUS_FAILED)
        abort();
    if (pos > end && (status != STATUS_FAILED || content(doc) != before))
        abort();

    if (!everySectionOpensAParagraph(doc))
        abort();
    const std::string after = content(doc);
    PD_Document back;
    if (doc.saveAs(s_native.c_str(), FILETYPE_NATIVE) != STATUS_OK ||
        back.readFromFile(s_native.c_str(), FILETYPE_NATIVE) != STATUS_OK ||
        content(back) != after)
        abort();
    fuzz::removeFile(s_native);
    return 0;
}
