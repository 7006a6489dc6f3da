// Hostile Word files: the lekvano program run on copies of every file of the
// public corpus (readable, damaged and refused ones) and on damaged copies of
// a fixture, and the child-process supervision it reads them under.
//
// Whatever the file holds, the program must end by itself with a message and
// a status: a conversion (0) or the read error (255), no crash signal, no
// sanitizer report, no file left behind after a failure.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "supervise.h"

#include "../common/file_bytes.h"
#include "../common/list_dir.h"
#include "../common/require.h"
#include "../common/temp_dir.h"

namespace {

const std::string kCorpus = LEKVANO_CORPUS;
const std::string kFixtures = LEKVANO_FIXTURES;
const std::string kReadError = "read *.DOC file error\n";
const std::string kAllRight = "\nProbably everything is All Right!\n";

// What a file of a corpus folder must give.
enum Expect
{
    EXPECT_CONVERTED,         // readable documents
    EXPECT_REFUSED,           // files the library refuses
    EXPECT_CONVERTED_OR_REFUSED  // damaged files: either, as long as it ends cleanly
};

struct CorpusFile
{
    std::string path;
    Expect expect;
};

void PrintTo(const CorpusFile& file, std::ostream* os)
{
    *os << file.path;
}


bool isDoc(const std::string& name)
{
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".doc") == 0;
}

// Damaged files on which the Word library itself crashes (or, now and then,
// loops): they must come out as read errors.
bool crashesTheLibrary(const std::string& name)
{
    return name == "poi_cf-5696094627495936.doc" || name == "poi_cf-min-4951943183990784.doc";
}

std::vector<CorpusFile> corpusFiles()
{
    std::vector<CorpusFile> files;
    const struct { const char* sub; Expect expect; } folders[] = {
        {"", EXPECT_CONVERTED},
        {"/malformed", EXPECT_CONVERTED_OR_REFUSED},
        {"/unsupported", EXPECT_REFUSED},
    };
    for (const auto& folder : folders)
        for (const std::string& name : listDir(kCorpus + folder.sub))
            if (isDoc(name))
                files.push_back({kCorpus + folder.sub + "/" + name,
                                 crashesTheLibrary(name) ? EXPECT_REFUSED : folder.expect});
    return files;
}

std::string testName(const std::string& path)
{
    std::string name = path.substr(kCorpus.size() + 1);
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

struct RunResult
{
    bool killedByWatchdog = false;
    bool signalled = false;  // ended by a signal of its own
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs lekvano with the given arguments in cwd; standard output and error
// are captured into files under captureDir.  A watchdog kills the program
// when it runs far past its own limit.
RunResult runLekvano(const std::vector<std::string>& args, const std::string& cwd,
                     const std::string& captureDir, unsigned watchdogSeconds)
{
    const std::string outPath = captureDir + "/stdout";
    const std::string errPath = captureDir + "/stderr";
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
    {
        int in = open("/dev/null", O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0)
            _exit(120);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(LEKVANO_BINARY));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(LEKVANO_BINARY, argv.data());
        _exit(121);
    }
    RunResult r;
    if (pid < 0)
        return r;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(watchdogSeconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.killedByWatchdog = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.signalled = WIFSIGNALED(status) && !r.killedByWatchdog;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readBinary(outPath);
    r.err = readBinary(errPath);
    return r;
}

// A fresh directory for each run: the program works in "work", its
// captured output goes to "capture".
class HostileRun
{
public:
    HostileRun()
    {
        mkdir(workDir().c_str(), 0700);
        mkdir(captureDir().c_str(), 0700);
    }
    bool ok() const { return m_root.ok(); }
    std::string workDir() const { return m_root.path("work"); }
    std::string captureDir() const { return m_root.path("capture"); }

    // Converts bytes stored as name and checks how the program ended.
    void convert(const std::string& name, const std::string& bytes, Expect expect)
    {
        writeBinary(workDir() + "/" + name, bytes);
        unsigned limit = importLimits(workDir() + "/" + name).seconds;
        RunResult r = runLekvano({name}, workDir(), captureDir(), limit + 120);

        ASSERT_FALSE(r.killedByWatchdog) << name << " ran past the program's own limit";
        ASSERT_FALSE(r.signalled) << name << " ended by a signal";
        for (const char* report : {"Sanitizer", "runtime error"})
            EXPECT_EQ(std::string::npos, r.err.find(report)) << name << ":\n" << r.err;

        std::string base = name.substr(0, name.rfind('.'));
        std::vector<std::string> inputOnly{name};
        std::vector<std::string> converted{name, base + ".rtf"};
        std::sort(converted.begin(), converted.end());
        bool refused = r.exitCode == 255;
        if (expect == EXPECT_CONVERTED || (expect == EXPECT_CONVERTED_OR_REFUSED && !refused))
        {
            EXPECT_EQ(0, r.exitCode) << name << ":\n" << r.out;
            EXPECT_EQ(kAllRight, r.out) << name;
            EXPECT_EQ(converted, listDir(workDir())) << name;
        }
        else
        {
            EXPECT_EQ(255, r.exitCode) << name << ":\n" << r.out;
            EXPECT_EQ(kReadError, r.out) << name;
            EXPECT_EQ(inputOnly, listDir(workDir())) << name;
        }
    }

private:
    TempDir m_root{"lekvano-hostile"};
};

class HostileCorpus : public ::testing::TestWithParam<CorpusFile>
{
};

TEST_P(HostileCorpus, EndsCleanly)
{
    const CorpusFile& file = GetParam();
    std::string bytes = readBinary(file.path);
    ASSERT_FALSE(bytes.empty()) << file.path;
    HostileRun run;
    ASSERT_TRUE(run.ok());
    run.convert("in.doc", bytes, file.expect);
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostileCorpus, ::testing::ValuesIn(corpusFiles()),
                         [](const ::testing::TestParamInfo<CorpusFile>& info) {
                             return testName(info.param.path);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(HostileCorpus);

TEST(HostileCorpusPresent, CorpusFolders)
{
    struct stat st{};
    if (stat(kCorpus.c_str(), &st) != 0)
        LEKVANO_MISSING("no corpus at " + kCorpus);
    EXPECT_FALSE(corpusFiles().empty());
}

// Damaged copies of a readable fixture: empty, cut short at several
// places, and with a stretch of its body overwritten.
TEST(HostileFixture, DamagedCopies)
{
    std::string good = readBinary(kFixtures + "/cyrillic.doc");
    ASSERT_GT(good.size(), 4096u);
    struct Case { const char* what; std::string bytes; };
    std::string scribbled = good;
    for (size_t i = good.size() / 3; i < good.size() / 3 + 2048 && i < good.size(); ++i)
        scribbled[i] = static_cast<char>(0xff - (i & 0x3f));
    const Case cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, 512)},
        {"first 4096 bytes", good.substr(0, 4096)},
        {"half", good.substr(0, good.size() / 2)},
        {"last byte missing", good.substr(0, good.size() - 1)},
        {"scribbled middle", scribbled},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HostileRun run;
        ASSERT_TRUE(run.ok());
        run.convert("damaged.doc", c.bytes, EXPECT_CONVERTED_OR_REFUSED);
    }
}

// Corpus files with one byte changed, each found to crash the Word library
// at a place of its own.
TEST(HostileCorpusPresent, OneByteDamage)
{
    struct Case { const char* file; size_t offset; unsigned char byte; const char* crashSite; };
    const Case cases[] = {
        {"poi_rasp.doc", 33506, 31, "wvConvertCPToFC"},
        {"poi_52420.doc", 6063, 240, "wvStream_tell"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.crashSite);
        std::string bytes = readBinary(kCorpus + "/" + c.file);
        if (bytes.size() <= c.offset)
            LEKVANO_MISSING("no " + std::string(c.file) + " in the corpus");
        bytes[c.offset] = static_cast<char>(c.byte);
        HostileRun run;
        ASSERT_TRUE(run.ok());
        run.convert("onebyte.doc", bytes, EXPECT_REFUSED);
    }
}

// The supervision itself, in this process.
const SupervisedLimits kNoLimits{60, 0};

TEST(Supervise, ResultOfTheWorkComesBack)
{
    for (int code : {0, 1, 2, 200})
    {
        SupervisedResult r = runSupervised([code](SupervisedProgress&) { return code; }, kNoLimits);
        EXPECT_EQ(SUPERVISED_RETURNED, r.end);
        EXPECT_EQ(code, r.code);
        EXPECT_EQ(0, r.stage);
    }
}

TEST(Supervise, CrashInTheChildIsReportedWithItsLastStage)
{
    SupervisedResult r = runSupervised(
        [](SupervisedProgress& progress) {
            progress.reach(3);
            raise(SIGSEGV);
            return 0;
        },
        kNoLimits);
    EXPECT_EQ(SUPERVISED_CRASHED, r.end);
    EXPECT_EQ(3, r.stage);

    SupervisedResult aborted = runSupervised(
        [](SupervisedProgress&) -> int {
            std::_Exit(0);  // ends without the work returning
        },
        kNoLimits);
    EXPECT_EQ(SUPERVISED_CRASHED, aborted.end);

    SupervisedResult threw = runSupervised(
        [](SupervisedProgress&) -> int { throw std::bad_alloc(); }, kNoLimits);
    EXPECT_EQ(SUPERVISED_CRASHED, threw.end);
}

// Work that outlasts several checks of the limits still comes back whole.
TEST(Supervise, SlowWorkWithinTheLimitsReturns)
{
    SupervisedResult r = runSupervised(
        [](SupervisedProgress& progress) {
            progress.reach(4);
            usleep(150 * 1000);
            return 7;
        },
        SupervisedLimits{60, 1ULL << 30});
    EXPECT_EQ(SUPERVISED_RETURNED, r.end);
    EXPECT_EQ(7, r.code);
    EXPECT_EQ(4, r.stage);
}

TEST(Supervise, EndlessWorkIsKilledAtTheLimit)
{
    SupervisedResult r = runSupervised(
        [](SupervisedProgress& progress) {
            progress.reach(1);
            for (;;)
                pause();
            return 0;
        },
        SupervisedLimits{1, 0});
    EXPECT_EQ(SUPERVISED_TIMED_OUT, r.end);
    EXPECT_EQ(1, r.stage);
}

// Output written before the work must not be written twice by the child.
TEST(Supervise, BufferedOutputIsWrittenOnce)
{
    TempDir temp("lekvano-supervise");
    ASSERT_TRUE(temp.ok());
    const std::string path = temp.path("once");
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fputs("before", f);  // still in the stream's buffer at the fork
    SupervisedResult r = runSupervised(
        [f](SupervisedProgress&) {
            std::fputs("|child", f);
            return 0;
        },
        kNoLimits);
    std::fputs("|after", f);
    std::fclose(f);
    EXPECT_EQ(SUPERVISED_RETURNED, r.end);
    EXPECT_EQ("before|child|after", readBinary(path));
}

TEST(Supervise, GreedyWorkIsKilledAtTheMemoryLimit)
{
    SupervisedResult r = runSupervised(
        [](SupervisedProgress& progress) {
            progress.reach(2);
            std::vector<std::vector<char>> held;
            for (;;)
                held.emplace_back(16 * 1024 * 1024, 'x');  // touched, so it is resident
            return 0;
        },
        SupervisedLimits{60, 64ULL * 1024 * 1024});
    EXPECT_EQ(SUPERVISED_TOO_BIG, r.end);
    EXPECT_EQ(2, r.stage);
}

TEST(Supervise, LimitsGrowWithTheFileUpToACeiling)
{
    TempDir temp("lekvano-supervise");
    ASSERT_TRUE(temp.ok());
    const std::string small = temp.write("small", "x");
    const std::string big = temp.write("big", std::string(3 * 1024 * 1024 + 1, 'x'));
    const unsigned long long mib = 1ULL << 20;
    SupervisedLimits absent = importLimits(temp.path("absent"));
    EXPECT_EQ(60u, absent.seconds);
    EXPECT_EQ(256 * mib, absent.residentBytes);
    EXPECT_EQ(64u, absent.errorLines);
    SupervisedLimits one = importLimits(small);
    EXPECT_EQ(70u, one.seconds);
    EXPECT_EQ(256 * mib + 64, one.residentBytes);
    SupervisedLimits four = importLimits(big);
    EXPECT_EQ(100u, four.seconds);
    EXPECT_EQ(256 * mib + 64 * (3 * 1024 * 1024 + 1), four.residentBytes);

    // A damaged file padded to 2 GB without writing it: a sparse file.
    const std::string sparse = temp.write("sparse.doc", readBinary(kFixtures + "/cyrillic.doc"));
    ASSERT_EQ(0, truncate(sparse.c_str(), 2LL * 1000 * 1000 * 1000));
    SupervisedLimits padded = importLimits(sparse);
    EXPECT_EQ(600u, padded.seconds);
    EXPECT_EQ(2048 * mib, padded.residentBytes);
}

// Lines the child writes on standard error: the first ones are passed on,
// the rest counted in one line; a child writing far more than a pipe holds
// is not held up.
TEST(Supervise, StandardErrorIsCutAfterItsLines)
{
    auto lines = [](int from, int count) {
        std::string s;
        for (int i = from; i < from + count; i++)
            s += "line " + std::to_string(i) + "\n";
        return s;
    };
    struct Case
    {
        unsigned keep;
        std::string written;
        std::string passed;
    } cases[] = {
        {64, lines(0, 10), lines(0, 10)},
        {64, lines(0, 64), lines(0, 64)},
        {64, lines(0, 100) + "half", lines(0, 64) + "(37 more lines left out)\n"},
        {64, lines(0, 65), lines(0, 64) + "(1 more lines left out)\n"},
        {3, lines(0, 50000), lines(0, 3) + "(49997 more lines left out)\n"},
        {0, lines(0, 100), lines(0, 100)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.written.size());
        SupervisedLimits limits{60, 0, c.keep};
        ::testing::internal::CaptureStderr();
        SupervisedResult r = runSupervised(
            [&c](SupervisedProgress&) {
                // Written in pieces that split lines, as a library's messages come.
                for (size_t at = 0; at < c.written.size(); at += 7)
                    fputs(c.written.substr(at, 7).c_str(), stderr);
                return 0;
            },
            limits);
        std::string got = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(SUPERVISED_RETURNED, r.end);
        EXPECT_EQ(c.passed, got);
    }
}

} // namespace
