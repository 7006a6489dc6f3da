/*
 * Keeps the chosen assertion report in one file-level pointer; UT_reportAssert calls whatever it
 * holds, and UT_setAssertReport swaps it, null restoring the default that prints and aborts.
 */
#include "ut_assert.h"

#include <cstdio>
#include <cstdlib>

namespace
{
int reportAndAbort(const char* szMsg, const char* szFile, int iLine)
{
    std::fprintf(stderr, "assertion failed: %s at %s:%d\n", szMsg, szFile, iLine);
    std::fflush(stderr);
    std::abort();
}

UT_AssertReport s_pfnReport = reportAndAbort;
}

UT_AssertReport UT_setAssertReport(UT_AssertReport pfnReport)
{
    UT_AssertReport former = s_pfnReport;
    s_pfnReport = pfnReport ? pfnReport : reportAndAbort;
    return former;
}

int UT_reportAssert(const char* szMsg, const char* szFile, int iLine)
{
    return s_pfnReport(szMsg, szFile, iLine);
}
