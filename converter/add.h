// The converter's own versions of framework functions: the generic font
// classification (declared with GR_Font), joining a directory and a file
// name, and the report of a failed assertion.
#ifndef LEKVANO_ADD_H
#define LEKVANO_ADD_H

#include "ut_assert.h"

// szPath + "/" (unless szPath ends in "/") + szFile, allocated with calloc;
// the caller frees it.  A null or empty argument is reported as a failed
// assertion and gives null.
char* UT_catPathname(const char* szPath, const char* szFile);

#endif
