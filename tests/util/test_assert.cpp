// The choice of the assertion report.
#include <gtest/gtest.h>

#include <string>

#include "ut_assert.h"

namespace
{

std::string s_seen;

int record(const char* szMsg, const char* szFile, int iLine)
{
    s_seen = std::string(szMsg) + "|" + szFile + "|" + std::to_string(iLine);
    return 1;
}

TEST(AssertReport, TheChosenReportReceivesTheFailureAndTheFormerComesBack)
{
    s_seen.clear();
    const UT_AssertReport former = UT_setAssertReport(record);
    EXPECT_EQ(1, UT_reportAssert("x > 0", "here.cpp", 7));
    // Putting the former report back returns the one chosen above, which shows that choosing a
    // report hands back the one it replaces.
    EXPECT_EQ(record, UT_setAssertReport(former));
    // record joins its three arguments with "|", so this string shows that the message, file and
    // line reached the chosen report unchanged.
    EXPECT_EQ("x > 0|here.cpp|7", s_seen);
}

TEST(AssertReportDeathTest, WithoutAChoiceAFailureIsPrintedAndEndsTheProcess)
{
    EXPECT_DEATH(
        {
            UT_setAssertReport(nullptr);
            UT_reportAssert("x > 0", "here.cpp", 7);
        },
        "assertion failed: x > 0 at here.cpp:7");
}

} // namespace
