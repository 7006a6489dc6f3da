/*
 * Writes the plain-text exporter's lines as UTF-8: the shared listener supplies whole characters
 * and _encode turns each one into its UTF-8 bytes.
 */
#include "ie_exp_UTF8.h"

#include "ut_string.h"


s_UTF8_Listener::s_UTF8_Listener(PD_Document* pDocument, IE_Exp* pie, UT_Boolean bToRange)
    : s_TextLines_Listener(pDocument, pie, bToRange)
{
}

unsigned int s_UTF8_Listener::_encode(uint32_t c, unsigned char* out) const
{
    return UT_encodeUTF8(c, out);
}

StatusCode IE_Exp_UTF8::_writeDocument()
{
    const UT_Boolean bToRange = m_pDocRange ? UT_TRUE : UT_FALSE;
    return _walkRangeOrWhole(new s_UTF8_Listener(m_pDocument, this, bToRange));
}
