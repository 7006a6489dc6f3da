// Assertions.  A failed one goes to the report the program has chosen: the
// converter chooses its own UT_UnixAssertMsg, which asks on standard input
// whether to go on; the test and fuzz builds choose one that fails the run.
// Until a report is chosen, a failed assertion is printed on standard error
// and ends the process, so that no caller can pass over it unnoticed.
// Builds with NDEBUG leave the assertions out.
#ifndef LEKVANO_UT_ASSERT_H
#define LEKVANO_UT_ASSERT_H

// Receives the condition's text, the source file and the line; returns only
// when the program is to go on.
typedef int (*UT_AssertReport)(const char* szMsg, const char* szFile, int iLine);

// Chooses the report (null restores the first one) and returns the former.
UT_AssertReport UT_setAssertReport(UT_AssertReport pfnReport);

// Hands a failed assertion to the chosen report.
int UT_reportAssert(const char* szMsg, const char* szFile, int iLine);

#ifdef NDEBUG
#define UT_ASSERT(expr) ((void)0)
#else
#define UT_ASSERT(expr) \
    ((expr) ? (void)0 : (void)UT_reportAssert(#expr, __FILE__, __LINE__))
#endif

#define UT_ASSERT_NOT_REACHED() UT_ASSERT(0)

#endif
