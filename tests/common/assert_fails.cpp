// Built into every test program: a failed assertion in the code under test
// fails the test that was running, with the condition and its place, and the
// test goes on as the program would after the answer "continue".
#include <gtest/gtest.h>

#include "ut_assert.h"

namespace
{

int failTheTest(const char* szMsg, const char* szFile, int iLine)
{
    ADD_FAILURE_AT(szFile, iLine) << "assertion failed: " << szMsg;
    return 1;
}

class AssertionsFail : public ::testing::Environment
{
public:
    void SetUp() override { UT_setAssertReport(failTheTest); }
    void TearDown() override { UT_setAssertReport(nullptr); }
};

const auto* const s_environment = ::testing::AddGlobalTestEnvironment(new AssertionsFail);

} // namespace
