// Text and UTF-8 import of a file, then text, UTF-8 and native export of
// what was read.  The first byte chooses the importer (bit 0: UTF-8); the
// rest is the file.  Checks what the importers promise: one section, at
// least one paragraph, never more characters than bytes, and for plain text
// exactly the bytes that are not line ends; and that the native file reads
// back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_tmp.h"
#include "ie_exp_Text.h"
#include "ie_exp_UTF8.h"
#include "pd_Document.h"
#include "px_CR_Span.h"
#include "px_CR_Strux.h"
#include "ut_bytebuf.h"

#include "../tests/common/walk_listener.h"

namespace
{

class Counter : public WalkListener
{
public:
    UT_Boolean populate(FmtHandle, const PX_ChangeRecord* pcr) override
    {
        if (pcr->getType() == PX_ChangeRecord::CR_INSERT_SPAN)
            characters += static_cast<const PX_ChangeRecord_Span*>(pcr)->getLength();
        else
            others++;
        return UT_TRUE;
    }
    UT_Boolean populateStrux(StruxHandle sdh, const PX_ChangeRecord* pcr, FmtHandle* psfh) override
    {
        if (isSectionMark(pcr))
            sections++;
        else
            blocks++;
        return WalkListener::populateStrux(sdh, pcr, psfh);
    }

    size_t characters = 0;
    size_t sections = 0;
    size_t blocks = 0;
    size_t others = 0;
};

template <class Exp>
void exportAll(PD_Document* pDoc)
{
    DocPos end = 0;
    pDoc->getBounds(UT_TRUE, end);
    PD_DocumentRange range{pDoc, 0, end};
    UT_ByteBuf buf;
    Exp ie(pDoc);
    if (ie.copyToBuffer(&range, &buf) != STATUS_OK)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool utf8 = data[0] & 1;
    const std::string path = fuzz::scratchPath("in.txt");
    if (!fuzz::writeFile(path, data + 1, size - 1))
        return 0;
    PD_Document doc;
    if (doc.readFromFile(path.c_str(), utf8 ? FILETYPE_UTF8 : FILETYPE_TEXT) != STATUS_OK)
        abort();
    fuzz::removeFile(path);

    Counter c;
    doc.tellListener(&c);
    size_t lineEnds = 0;
    for (size_t k = 1; k < size; k++)
        lineEnds += (data[k] == '\r' || data[k] == '\n');
    if (c.sections != 1 || c.blocks < 1 || c.others != 0 || c.characters > size - 1 - lineEnds)
        abort();
    if (!utf8 && c.characters != size - 1 - lineEnds)
        abort();

    exportAll<IE_Exp_Text>(&doc);
    exportAll<IE_Exp_UTF8>(&doc);

    const std::string native = fuzz::scratchPath("out.sqx");
    PD_Document back;
    if (doc.saveAs(native.c_str(), FILETYPE_NATIVE) == STATUS_OK &&
        back.readFromFile(native.c_str(), FILETYPE_NATIVE) != STATUS_OK)
        abort();
    fuzz::removeFile(native);
    return 0;
}
