// The converter's own versions of framework functions: the generic font
// classification (declared with GR_Font), joining a directory and a file
// name, and the report of a failed assertion.
#ifndef LEKVANO_ADD_H
#define LEKVANO_ADD_H

// szPath + "/" (unless szPath ends in "/") + szFile, allocated with calloc;
// the caller frees it.  A null or empty argument is reported as a failed
// assertion and gives null.
char* UT_catPathname(const char* szPath, const char* szFile);

// Prints the failed assertion on standard output and asks whether to go on:
// y, Y, an empty answer or the end of input go on, n or N abort, anything
// else asks again.  The converter's program makes it the assertion report
// (UT_setAssertReport).
int UT_UnixAssertMsg(const char* szMsg, const char* szFile, int iLine);

#endif
