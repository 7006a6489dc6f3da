#include "ut_wctomb.h"

UT_Wctomb::UT_Wctomb()
{
    initialize();
}

void UT_Wctomb::initialize()
{
    m_state = 0;
}

// Latin-1 whatever the locale, the inverse of UT_Mbtowc.
UT_Boolean UT_Wctomb::wctomb(char* dest, int& length, wchar_t wc)
{
    if (static_cast<long>(wc) < 0 || static_cast<long>(wc) > 0xFF)
        return UT_FALSE;
    dest[0] = static_cast<char>(static_cast<unsigned char>(wc));
    length = 1;
    return UT_TRUE;
}
