/*
 * Character buffer: passes 10240 as the base's default chunk; growth goes through _grow.
 */
#include "ut_growbuf.h"

UT_GrowBuf::UT_GrowBuf(unsigned int chunk) : UT_BufferBase<UT_UCS2Char>(chunk, 10240)
{
}

UT_Boolean UT_GrowBuf::_growBuf(unsigned int extra)
{
    return _grow(extra);
}
