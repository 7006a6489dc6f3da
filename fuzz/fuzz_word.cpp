// The whole conversion road on an arbitrary Word file: import, RTF export
// and the post-processor.  The Word-file library reads by path, so the bytes
// go through a scratch file.  The library itself crashes or loops on some
// damaged files; run this target with a short -timeout and tell such
// findings (stacks inside the library) apart from faults of our own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "convert.h"
#include "fuzz_tmp.h"
#include "ie_types.h"
#include "pd_Document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_doc = fuzz::scratchPath("in.doc");
    static const std::string s_tmp = fuzz::scratchPath("tmp.rtf");
    static const std::string s_out = fuzz::scratchPath("out.rtf");

    if (!fuzz::writeFile(s_doc, data, size))
        return 0;
    {
        PD_Document doc;
        if (doc.readFromFile(s_doc.c_str(), FILETYPE_MSWORD_97) == STATUS_OK &&
            doc.saveAs(s_tmp.c_str(), FILETYPE_RTF) == STATUS_OK)
        {
            std::string in = s_tmp;
            std::string out = s_out;
            convert(in.data(), out.data());
        }
    }
    fuzz::removeFile(s_doc);
    fuzz::removeFile(s_tmp);
    fuzz::removeFile(s_out);
    return 0;
}
