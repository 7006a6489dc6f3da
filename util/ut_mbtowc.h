// One-character multibyte to wide conversion.  Bytes 0x00-0xFF map to
// U+0000-U+00FF whatever the process's locale, so every byte completes a
// character.
#ifndef LEKVANO_UT_MBTOWC_H
#define LEKVANO_UT_MBTOWC_H

#include <cstdint>
#include <cwchar>
#include "ut_types.h"

class UT_Mbtowc
{
public:
    UT_Mbtowc();
    void initialize();
    // UT_TRUE when a wide character is complete and stored in wc.
    UT_Boolean mbtowc(wchar_t& wc, char c);

private:
    char m_buf[6];
    int32_t m_bufLen;
    uint16_t m_state;
};

#endif
