// Assertions report through the converter's UT_UnixAssertMsg, which asks on
// standard input whether to go on.  Builds with NDEBUG leave them out.
#ifndef LEKVANO_UT_ASSERT_H
#define LEKVANO_UT_ASSERT_H

int UT_UnixAssertMsg(const char* szMsg, const char* szFile, int iLine);

#ifdef NDEBUG
#define UT_ASSERT(expr) ((void)0)
#else
#define UT_ASSERT(expr) \
    ((expr) ? (void)0 : (void)UT_UnixAssertMsg(#expr, __FILE__, __LINE__))
#endif

#define UT_ASSERT_NOT_REACHED() UT_ASSERT(0)

#endif
