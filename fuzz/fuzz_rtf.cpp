// RTF import on arbitrary bytes, through the document as a file of type RTF
// is read, then an RTF and a native export of what was read.  The importer
// must end on any input with 0 or -1, inside its buffers and without leaks,
// and what it hands to the document must be something the document can walk
// and save, and whose native file reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_tmp.h"
#include "ie_types.h"
#include "pd_Document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_in = fuzz::scratchPath("in.rtf");
    static const std::string s_out = fuzz::scratchPath("out.rtf");
    static const std::string s_native = fuzz::scratchPath("out.sqx");

    if (!fuzz::writeFile(s_in, data, size))
        return 0;
    {
        PD_Document doc;
        const StatusCode status = doc.readFromFile(s_in.c_str(), FILETYPE_RTF);
        if (status != STATUS_OK && status != STATUS_FAILED)
            abort();
        if (status == STATUS_OK && doc.saveAs(s_out.c_str(), FILETYPE_RTF) != STATUS_OK)
            abort();
        PD_Document back;
        if (status == STATUS_OK && doc.saveAs(s_native.c_str(), FILETYPE_NATIVE) == STATUS_OK &&
            back.readFromFile(s_native.c_str(), FILETYPE_NATIVE) != STATUS_OK)
            abort();
    }
    fuzz::removeFile(s_in);
    fuzz::removeFile(s_out);
    fuzz::removeFile(s_native);
    return 0;
}
