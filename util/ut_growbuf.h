// Growable buffer of 16-bit characters; the design is UT_ByteBuf's.
#ifndef LEKVANO_UT_GROWBUF_H
#define LEKVANO_UT_GROWBUF_H

#include "ut_bytebuf.h"

class UT_GrowBuf : public UT_BufferBase<UT_UCS2Char>
{
public:
    explicit UT_GrowBuf(unsigned int chunk = 0);

protected:
    UT_Boolean _growBuf(unsigned int extra);
};

#endif
