// Base64 (RFC 4648 alphabet, "=" pads, no line breaks) between byte buffers.
#ifndef LEKVANO_UT_BASE64_H
#define LEKVANO_UT_BASE64_H

#include "ut_types.h"

class UT_ByteBuf;

// Both empty the destination first; UT_FALSE only when it cannot grow.
UT_Boolean UT_Base64Encode(UT_ByteBuf* pDest, const UT_ByteBuf* pSrc);
// Lenient: characters outside the alphabet count as 0 and a short last
// group leaves zero bytes at the end.
UT_Boolean UT_Base64Decode(UT_ByteBuf* pDest, const UT_ByteBuf* pSrc);
// UT_TRUE when the text, blanks and line ends aside, is whole groups of four
// characters of the alphabet, with "=" only as the last one or two of the
// last group.
UT_Boolean UT_Base64IsWellFormed(const UT_ByteBuf* pSrc);

#endif
