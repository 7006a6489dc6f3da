// Test helper: what to do when a test's environment is missing (an outside
// reader, the public corpus, a kernel feature).  On a developer's machine
// the test is skipped with the reason; under CI=true the set-up script has
// promised that environment, so its absence is a failure, never a skip.
#ifndef LEKVANO_TESTS_COMMON_REQUIRE_H
#define LEKVANO_TESTS_COMMON_REQUIRE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace lekvano_test {

inline bool inCI()
{
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

// True when a shell finds the named program.
inline bool haveTool(const std::string& name)
{
    const std::string probe = "command -v '" + name + "' >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

} // namespace lekvano_test

// Ends the test: skipped with `why`, or failed under CI=true.
#define LEKVANO_MISSING(why)                                                   \
    do {                                                                       \
        if (::lekvano_test::inCI())                                            \
            GTEST_FAIL() << (why) << " (CI=true promises it)";                 \
        else                                                                   \
            GTEST_SKIP() << (why);                                             \
    } while (0)

#endif
