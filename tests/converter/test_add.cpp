/*
 * Tests a font-property query, path joining with UT_catPathname, and the interactive assertion
 * reporter UT_UnixAssertMsg. Every call that can reach the reporter runs in a child made by
 * runChild: its standard input is a temporary file holding the scripted answers, and its standard
 * output goes to another temporary file that is read back once the child has ended. The expected
 * text is built from report and prompt, so a test compares the child's whole output and then
 * either its exit status or the signal that ended it.
 */
#include "add.h"
#include "gr_Graphics.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

struct ChildResult
{
    bool exited;        // normal exit (else killed by a signal)
    int code;           // exit status or signal number
    std::string output; // standard output
};

// Reads from the descriptor's current offset until read returns 0 or fails; a failing read only
// ends the string early.
std::string readAll(int fd)
{
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof(buf))) > 0)
        s.append(buf, static_cast<size_t>(n));
    return s;
}

// Runs body in a child process whose standard input holds input; the child
// ends with status 0 when body returns.  The assertion count of this process
// is never touched.
ChildResult runChild(const std::string& input, const std::function<void()>& body)
{
    char inName[] = "/tmp/lekvano_stdinXXXXXX";
    char outName[] = "/tmp/lekvano_stdoutXXXXXX";
    int inFd = mkstemp(inName);
    int outFd = mkstemp(outName);
    EXPECT_GE(inFd, 0);
    EXPECT_GE(outFd, 0);
    EXPECT_EQ(write(inFd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    lseek(inFd, 0, SEEK_SET);

    // Flushes every stdio stream before fork, so text still buffered in this process is not
    // written a second time by the child.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
    {
        dup2(inFd, 0);
        dup2(outFd, 1);
        body();
        std::fflush(stdout);
        // _exit skips atexit handlers and the test framework's teardown in the child; the fflush
        // above is needed because _exit does not flush stdio.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);

    ChildResult r;
    r.exited = WIFEXITED(status);
    // WEXITSTATUS is meaningful only after a normal exit and WTERMSIG only after a signal, so
    // exited tells which of the two code holds.
    r.code = r.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    lseek(outFd, 0, SEEK_SET);
    r.output = readAll(outFd);
    close(inFd);
    close(outFd);
    unlink(inName);
    unlink(outName);
    return r;
}

// The two banner lines for the n-th assertion; for example n=1 with "x", "f", 1 gives "\n**** (1)
// Assert ****\n**** (1) x at f:1 ****\n".
std::string report(int n, const char* msg, const char* file, int line)
{
    std::string c = std::to_string(n);
    return "\n**** (" + c + ") Assert ****\n**** (" + c + ") " + msg + " at " + file + ":"
           + std::to_string(line) + " ****\n";
}

std::string prompt(int n)
{
    return "**** (" + std::to_string(n) + ") Continue ? (y/n) [y] : ";
}

} // namespace

// For every name, the empty one included, all three outputs are overwritten with Nil, Default and
// true; each starts at a different value, so a call that left it untouched would fail.
TEST(FontProperties, AlwaysNilDefaultTrueType)
{
    for (const char* name : {"Arial", "Courier New", "", "Symbol"})
    {
        GR_Font::FontFamilyEnum ff = GR_Font::FF_Bidi;
        GR_Font::FontPitchEnum fp = static_cast<GR_Font::FontPitchEnum>(2);
        UT_Boolean tt = UT_FALSE;
        GR_Font::s_getGenericFontProperties(name, &ff, &fp, &tt);
        EXPECT_EQ(ff, GR_Font::FF_Nil);
        EXPECT_EQ(fp, GR_Font::FP_Default);
        EXPECT_EQ(tt, UT_TRUE);
    }
}

// At most one separator is added: none when the path already ends in '/', and '/' after a trailing
// backslash.
TEST(CatPathname, Joins)
{
    struct Case
    {
        const char *path, *file, *joined;
    } cases[] = {
        {"/usr/lib", "fonts", "/usr/lib/fonts"},
        {"/usr/lib/", "fonts", "/usr/lib/fonts"},
        {"c:\\dir\\", "x", "c:\\dir\\/x"},
        {"/", "f", "/f"},
    };
    for (const Case& c : cases)
    {
        char* s = UT_catPathname(c.path, c.file);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s, c.joined);
        std::free(s);
    }
}

TEST(CatPathname, EmptyArgumentsAreReportedAndGiveNull)
{
    // Four empty lines answer the four prompts with the default, so the child goes on through all
    // four calls and exits normally.
    ChildResult r = runChild("\n\n\n\n", [] {
        std::printf("[%s]", UT_catPathname("", "f") ? "joined" : "null");
        std::printf("[%s]", UT_catPathname(nullptr, "f") ? "joined" : "null");
        std::printf("[%s]", UT_catPathname("/d", "") ? "joined" : "null");
        std::printf("[%s]", UT_catPathname("/d", nullptr) ? "joined" : "null");
    });
    ASSERT_TRUE(r.exited);
    for (int n = 1; n <= 4; ++n)
        EXPECT_NE(r.output.find("**** (" + std::to_string(n) + ") Assert ****"), std::string::npos);
    EXPECT_NE(r.output.find(") (szPath) && (*szPath) at add:"), std::string::npos);
    EXPECT_NE(r.output.find(") (szFile) && (*szFile) at add:"), std::string::npos);
    EXPECT_EQ(r.output.find("joined"), std::string::npos);
    EXPECT_NE(r.output.find(" : [null]"), std::string::npos);
}

TEST(AssertMsg, NumbersReportsAndContinues)
{
    // y, empty line, and end of input all continue.
    ChildResult r = runChild("y\n\n", [] {
        UT_UnixAssertMsg("a == b", "mod", 12);
        UT_UnixAssertMsg("p", "other", 7);
        UT_UnixAssertMsg("q", "third", 1);
        std::printf("done");
    });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.output, report(1, "a == b", "mod", 12) + prompt(1) + report(2, "p", "other", 7)
                            + prompt(2) + report(3, "q", "third", 1) + prompt(3) + "done");
}

TEST(AssertMsg, AsksAgainUntilAnswered)
{
    // Only the first character counts; a long answer is read in pieces of 9.
    ChildResult r = runChild("maybe\nYes\n", [] {
        UT_UnixAssertMsg("x", "f", 1);
        std::printf("done");
    });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.output, report(1, "x", "f", 1) + prompt(1) + prompt(1) + "done");

    r = runChild("0123456789ab\n", [] {
        UT_UnixAssertMsg("x", "f", 1);
        std::printf("done");
    });
    ASSERT_TRUE(r.exited);
    // The 13-byte answer arrives as "012345678" and "9ab\n", neither starting with y or n, so the
    // question repeats twice and end of input then continues: three prompts.
    EXPECT_EQ(r.output, report(1, "x", "f", 1) + prompt(1) + prompt(1) + prompt(1) + "done");
}

TEST(AssertMsg, NoAborts)
{
    // An answer starting with n or N aborts before "continued" is printed; after "maybe" the
    // question is asked again, and the following "n" aborts.
    for (const char* answer : {"no\n", "N\n", "maybe\nn\n"})
    {
        ChildResult r = runChild(answer, [] {
            UT_UnixAssertMsg("x", "f", 1);
            std::printf("continued");
        });
        EXPECT_FALSE(r.exited) << answer;
        EXPECT_EQ(r.code, SIGABRT) << answer;
        EXPECT_EQ(r.output.find("continued"), std::string::npos);
    }
}
