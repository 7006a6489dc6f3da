#include "ut_mbtowc.h"

#include <cstring>

namespace
{
// The character set is fixed to Latin-1: the C library's "C" locale refuses
// every byte from 0x80 on, which would hold text up in the pending bytes.
// Returns the number of pending bytes that make the character, or -1 while
// none is complete.
int convertPending(wchar_t& wc, const char* bytes, int count)
{
    if (count < 1)
        return -1;
    wc = static_cast<wchar_t>(static_cast<unsigned char>(bytes[0]));
    return 1;
}
}

UT_Mbtowc::UT_Mbtowc()
{
    initialize();
}

void UT_Mbtowc::initialize()
{
    std::memset(m_buf, 0, sizeof(m_buf));
    m_bufLen = 0;
    m_state = 0;
}

UT_Boolean UT_Mbtowc::mbtowc(wchar_t& wc, char c)
{
    if (m_bufLen == static_cast<int32_t>(sizeof(m_buf)))
    {
        initialize();
        return UT_FALSE;
    }
    m_buf[m_bufLen++] = c;

    wchar_t converted = 0;
    int used = convertPending(converted, m_buf, m_bufLen);
    if (used < 0 || used > static_cast<int>(sizeof(m_buf)))
        return UT_FALSE;
    if (used == 0)
        used = 1;
    // Bytes beyond the converted character wait at the front for the next call.
    m_bufLen -= used;
    std::memmove(m_buf, m_buf + used, static_cast<size_t>(m_bufLen));
    wc = converted;
    return UT_TRUE;
}
