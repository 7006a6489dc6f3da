// The RTF post-processor on arbitrary bytes: the exporter's output is
// trusted in practice, but the rewrite must stay inside its buffers and end
// on any file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "convert.h"
#include "fuzz_tmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_in = fuzz::scratchPath("in.rtf");
    static const std::string s_out = fuzz::scratchPath("out.rtf");

    if (!fuzz::writeFile(s_in, data, size))
        return 0;
    std::string in = s_in;
    std::string out = s_out;
    convert(in.data(), out.data());
    fuzz::removeFile(s_in);
    fuzz::removeFile(s_out);
    return 0;
}
