// The custom word list's reader on arbitrary bytes.  A list that was read,
// given one more word and saved must read back with that word.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_tmp.h"
#include "xap_Dictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_in = fuzz::scratchPath("custom.dic");

    if (!fuzz::writeFile(s_in, data, size))
        return 0;
    bool added = false;
    {
        XAP_Dictionary dict(s_in.c_str());
        if (!dict.load())
            std::abort();
        // A line of the input's first bytes, as characters of the same value.
        UT_UCS2Char probe[16];
        unsigned int n = 0;
        while (n < size && n < 16 && data[n] != '\n' && data[n] != '\r')
        {
            probe[n] = data[n];
            n++;
        }
        dict.isWord(probe, n);
        const UT_UCS2Char typed[] = {0x2019, 'z', 0x0416, 0xFFFF};
        added = dict.addWord(typed, 4);
        if (!dict.save())
            std::abort();
    }
    XAP_Dictionary again(s_in.c_str());
    const UT_UCS2Char word[] = {'\'', 'z', 0x0416, 0xFFFF};
    if (!again.load() || (added && !again.isWord(word, 4)))
        std::abort();
    fuzz::removeFile(s_in);
    return 0;
}
