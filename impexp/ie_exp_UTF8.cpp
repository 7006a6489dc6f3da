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

IE_Exp_UTF8::IE_Exp_UTF8(PD_Document* pDocument) : IE_Exp(pDocument), m_pListener(nullptr) {}

IE_Exp_UTF8::~IE_Exp_UTF8()
{
    delete m_pListener;
}

StatusCode IE_Exp_UTF8::_writeDocument()
{
    m_pListener = new s_UTF8_Listener(m_pDocument, this, m_pDocRange ? UT_TRUE : UT_FALSE);
    IE_Exp_walkTextLines(m_pDocument, m_pDocRange, m_pListener);
    delete m_pListener;
    m_pListener = nullptr;
    return m_error ? STATUS_OUTPUT_FAILED : STATUS_OK;
}
