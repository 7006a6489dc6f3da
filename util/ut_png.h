// The width and height of a PNG picture held in memory, read from its header.
#ifndef LEKVANO_UT_PNG_H
#define LEKVANO_UT_PNG_H

#include "ut_types.h"

class UT_ByteBuf;

// UT_FALSE, with the sizes untouched, unless the buffer starts with a PNG
// signature and a readable header.
UT_Boolean UT_PNG_getDimensions(const UT_ByteBuf* pBB, int& iImageWidth, int& iImageHeight);

#endif
