// One-character wide to multibyte conversion: U+0000-U+00FF become the
// bytes 0x00-0xFF whatever the process's locale; other characters are
// refused.
#ifndef LEKVANO_UT_WCTOMB_H
#define LEKVANO_UT_WCTOMB_H

#include <cstdint>
#include <cwchar>
#include "ut_types.h"

class UT_Wctomb
{
public:
    UT_Wctomb();
    void initialize();
    // dest has room for one multibyte character; length receives its byte
    // count.  UT_FALSE when the character has no multibyte form.
    UT_Boolean wctomb(char* dest, int& length, wchar_t wc);

private:
    uint16_t m_state;
};

#endif
