// The width and height attribute texts of an SVG picture's root element.
#ifndef LEKVANO_UT_SVG_H
#define LEKVANO_UT_SVG_H

#include "ut_types.h"

class UT_ByteBuf;

// UT_TRUE when the root "<svg" start tag has both attributes with
// double-quoted values; each value is stored as a fresh malloc'd copy
// (units included) through each out-pointer that is not null.  An XML
// declaration, comments and a document type declaration may come first.
// On UT_FALSE nothing is stored.
UT_Boolean UT_SVG_getDimensions(const UT_ByteBuf* pBB, unsigned char** pszWidth,
                                unsigned char** pszHeight);

#endif
