#include "ie_exp_UTF8.h"

#include <cstring>

#include "ut_string.h"

s_UTF8_Listener::s_UTF8_Listener(PD_Document* pDocument, IE_Exp* pie, UT_Boolean bToRange)
    : s_TextLines_Listener(pDocument, pie, bToRange)
{
}

unsigned int s_UTF8_Listener::_encode(UT_UCS2Char c, unsigned char* out) const
{
    if (c < 0x80)
    {
        *out = static_cast<unsigned char>(c);
        return 1;
    }
    const char* sz = UT_encodeUTF8char(c);
    const unsigned int n = (c < 0x800) ? 2 : 3;
    memcpy(out, sz, n);
    return n;
}

StatusCode IE_Exp_UTF8::_writeDocument()
{
    const UT_Boolean bToRange = m_pDocRange ? UT_TRUE : UT_FALSE;
    return _walkRangeOrWhole(new s_UTF8_Listener(m_pDocument, this, bToRange));
}
