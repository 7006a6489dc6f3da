// The native document reader on arbitrary bytes.  Whatever it accepts, once
// written by the native writer, must read back and write again to the same
// bytes: a second pass through the format changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_tmp.h"
#include "ie_exp_Scrivox.h"
#include "ie_types.h"
#include "pd_Document.h"
#include "ut_bytebuf.h"

namespace
{

// Reads the file as a native document and writes it again into bytes;
// false when the reader refuses the file.
bool readAndWrite(const std::string& path, std::string& written)
{
    PD_Document doc;
    if (doc.readFromFile(path.c_str(), FILETYPE_NATIVE) != STATUS_OK)
        return false;
    IE_Exp_Scrivox_1 ie(&doc);
    UT_ByteBuf buf(0);
    if (ie.copyToBuffer(nullptr, &buf) != STATUS_OK)
        abort();
    written.assign(reinterpret_cast<const char*>(buf.getPointer(0)), buf.getLength());
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_in = fuzz::scratchPath("in.sqx");
    static const std::string s_again = fuzz::scratchPath("again.sqx");

    std::string first;
    if (fuzz::writeFile(s_in, data, size) && readAndWrite(s_in, first))
    {
        std::string second;
        const auto* p = reinterpret_cast<const uint8_t*>(first.data());
        if (!fuzz::writeFile(s_again, p, first.size()) || !readAndWrite(s_again, second) ||
            second != first)
            abort();
    }
    fuzz::removeFile(s_in);
    fuzz::removeFile(s_again);
    return 0;
}
