#include "ie_imp_UTF8.h"

#include "ie_imp_Text.h"
#include "ut_growbuf.h"
#include "ut_string.h"

namespace {

// Decodes the UTF-8 sequences of a line held one byte per character, in
// place.  A lead byte whose sequence would run past the end of the line is
// left as it is.
void _smashUTF8(UT_GrowBuf* pLine)
{
    for (unsigned int i = 0; i < pLine->getLength(); i++)
    {
        UT_UCS2Char* p = pLine->getPointer(0);
        const UT_UCS2Char c = p[i];
        unsigned int n = 0;
        if (c >= 0xE0 && c <= 0xEF)
            n = 3;
        else if (c >= 0xC0 && c <= 0xDF)
            n = 2;
        if (n == 0 || i + n > pLine->getLength())
            continue;
        char bytes[3];
        for (unsigned int k = 0; k < n; k++)
            bytes[k] = static_cast<char>(p[i + k] & 0xFF);
        const UT_UCS2Char decoded = UT_decodeUTF8char(bytes, static_cast<int>(n));
        pLine->overwrite(i, &decoded, 1);
        pLine->del(i + 1, n - 1);
    }
}

} // namespace

StatusCode IE_Imp_UTF8::importFile(const char* szFilename)
{
    return IE_Imp_Text_importLines(m_pDocument, szFilename, _smashUTF8);
}
