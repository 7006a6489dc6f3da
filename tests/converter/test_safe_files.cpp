// The lekvano program among the files it does not own: a user's file in the
// temporary file's place, outputs that name the input, an existing output
// when the run fails, the umask, termination signals, runs of one input at
// the same time, inputs that are no regular files, and the bounds of the
// supervised read.
//
// Whatever happens, a file the run did not create is neither changed nor
// removed, and status 0 always comes with a complete output.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "supervise.h"

#include "../common/file_bytes.h"
#include "../common/list_dir.h"
#include "../common/require.h"
#include "../common/lekvano_run.h"
#include "../common/temp_dir.h"

namespace {

const std::string kFixtures = LEKVANO_FIXTURES;
const std::string kReadError = "read *.DOC file error\n";
const std::string kSaveError = "save RTF-tmp file error\n";
const std::string kAllRight = "\nProbably everything is All Right!\n";

using Names = std::vector<std::string>;

std::string linkTarget(const std::string& path)
{
    char buf[4096];
    ssize_t n = readlink(path.c_str(), buf, sizeof(buf));
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

using SafeFiles = ProgramInFolder;

// Whatever is in the temporary file's place belongs to someone else: a
// file, a link (also one to nowhere), a folder.  The run is refused before
// anything is read, and nothing is touched.
TEST_F(SafeFiles, SomethingInTheTemporaryPlaceIsRefusedUntouched)
{
    struct Case
    {
        const char* what;
        std::function<void(const std::string&)> make;
        std::string bytes;  // what reading the path gives
    } cases[] = {
        {"the user's file", [](const std::string& p) { writeBinary(p, "mine"); }, "mine"},
        {"a link to a file", [](const std::string& p) { ASSERT_EQ(0, symlink("victim", p.c_str())); },
         "victim's bytes"},
        {"a link to nowhere", [](const std::string& p) { ASSERT_EQ(0, symlink("nowhere", p.c_str())); }, ""},
        {"a folder", [](const std::string& p) { ASSERT_EQ(0, mkdir(p.c_str(), 0700)); }, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string doc = copyFixture("cyrillic.doc", "report.doc");
        writeBinary(at("victim"), "victim's bytes");
        c.make(at("report.tmp"));
        const std::string link = linkTarget(at("report.tmp"));

        Outcome o = run({"report.doc"});
        EXPECT_EQ(255, o.status);
        EXPECT_EQ("\n006: Temporary file report.tmp exists ", o.out);
        EXPECT_EQ(doc, readBinary(at("report.doc")));
        EXPECT_EQ("victim's bytes", readBinary(at("victim")));
        EXPECT_EQ(link, linkTarget(at("report.tmp")));
        struct stat st{};
        ASSERT_EQ(0, lstat(at("report.tmp").c_str(), &st));
        if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
        {
            EXPECT_EQ(c.bytes, readBinary(at("report.tmp")));
        }
        EXPECT_FALSE(exists(at("report.rtf")));
        EXPECT_FALSE(exists(at("nowhere")));
        std::system(("rm -rf '" + at("report.tmp") + "' '" + at("victim") + "'").c_str());
    }
}

// An output that is the input in any spelling, or a link to the temporary
// file, is refused before anything is read; the input stays as it was.
TEST_F(SafeFiles, OutputThatNamesTheInputIsRefused)
{
    std::string doc = copyFixture("cyrillic.doc", "in.doc");
    copyFixture("cyrillic.doc", "x.rtf");  // a Word file that happens to end in .rtf
    ASSERT_EQ(0, mkdir(at("sub").c_str(), 0700));
    ASSERT_EQ(0, symlink("in.doc", at("link.rtf").c_str()));
    ASSERT_EQ(0, symlink("in.tmp", at("tmplink.rtf").c_str()));
    struct Case
    {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"in.doc", "in.doc"}, "\n004: Output file in.doc would overwrite in.doc "},
        {{"x.rtf"}, "\n004: Output file x.rtf would overwrite x.rtf "},
        {{"in.doc", "./sub/../in.doc"}, "\n004: Output file ./sub/../in.doc would overwrite in.doc "},
        {{"in.doc", "link.rtf"}, "\n004: Output file link.rtf would overwrite in.doc "},
        {{"in.doc", "tmplink.rtf"}, "\n004: Output file tmplink.rtf would overwrite in.tmp "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args.back());
        Outcome o = run(c.args);
        EXPECT_EQ(255, o.status);
        EXPECT_EQ(c.message, o.out);
        EXPECT_EQ(doc, readBinary(at("in.doc")));
        EXPECT_EQ(doc, readBinary(at("x.rtf")));
        EXPECT_EQ((Names{"in.doc", "link.rtf", "sub", "tmplink.rtf", "x.rtf"}), listDir(work()));
    }
}

// A folder, a FIFO or a device as input is refused at once, before the
// temporary file is made.
TEST_F(SafeFiles, InputThatIsNoRegularFileIsRefusedAtOnce)
{
    ASSERT_EQ(0, mkfifo(at("fifo.doc").c_str(), 0600));
    ASSERT_EQ(0, mkdir(at("folder.doc").c_str(), 0700));
    for (const std::string& input : {std::string("fifo.doc"), std::string("folder.doc"),
                                     std::string("/dev/zero")})
    {
        SCOPED_TRACE(input);
        Launch launch;
        launch.args = {input, "out.rtf"};
        launch.cwd = work();
        Running r(launch, capture());
        Outcome o = r.wait(30);  // the FIFO blocked for a minute
        EXPECT_FALSE(o.killedByWatchdog);
        EXPECT_EQ(255, o.status);
        EXPECT_EQ(kReadError, o.out);
        EXPECT_EQ((Names{"fifo.doc", "folder.doc"}), listDir(work()));
    }
}

// A failed run leaves an existing output as it was.
TEST_F(SafeFiles, ExistingOutputSurvivesAFailedRun)
{
    writeBinary(at("out.rtf"), "the previous output");
    writeBinary(at("notword.doc"), "plain text, no Word file\n");
    Outcome unreadable = run({"notword.doc", "out.rtf"});
    EXPECT_EQ(255, unreadable.status);
    EXPECT_EQ(kReadError, unreadable.out);
    EXPECT_EQ("the previous output", readBinary(at("out.rtf")));

    // A file-size limit stops the child while it writes the temporary
    // file: a save error, not a read error, and nothing left behind.
    copyFixture("cyrillic.doc", "in.doc");
    Launch limited;
    limited.args = {"in.doc", "out.rtf"};
    limited.fileSizeLimit = 1024;
    Outcome cut = run(limited);
    EXPECT_EQ(254, cut.status);
    EXPECT_EQ(kSaveError, cut.out);
    EXPECT_EQ("the previous output", readBinary(at("out.rtf")));
    EXPECT_EQ((Names{"in.doc", "notword.doc", "out.rtf"}), listDir(work()));
}

// The output gets the mode the umask allows, as other programs' files do.
TEST_F(SafeFiles, OutputModeFollowsTheUmask)
{
    copyFixture("cyrillic.doc", "in.doc");
    const struct { mode_t umask; mode_t mode; } cases[] = {{022, 0644}, {077, 0600}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.umask);
        Launch launch;
        launch.args = {"in.doc"};
        launch.umask = c.umask;
        Outcome o = run(launch);
        EXPECT_EQ(0, o.status) << o.out;
        struct stat st{};
        ASSERT_EQ(0, stat(at("in.rtf").c_str(), &st));
        EXPECT_EQ(c.mode, st.st_mode & 0777);
        EXPECT_EQ((Names{"in.doc", "in.rtf"}), listDir(work()));
        std::remove(at("in.rtf").c_str());
    }
}

// A full file system under the output: the run fails and the output from
// before stays as it was.  The small file system is mounted in a mount
// namespace of this test's own, which goes with the process.
TEST_F(SafeFiles, FullFileSystemKeepsTheExistingOutput)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a file system needs root";
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(errno);
    const std::string small = m_root.path("small");
    ASSERT_EQ(0, mkdir(small.c_str(), 0700));
    if (mount("lekvano-test", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs: " << std::strerror(errno);
    struct Unmount
    {
        std::string dir;
        ~Unmount() { umount2(dir.c_str(), MNT_DETACH); }
    } unmount{small};

    ASSERT_TRUE(writeBinary(small + "/out.rtf", "the previous output"));
    // Fills what is left.
    {
        std::ofstream filler(small + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        for (int i = 0; i < 64 && filler.write(block.data(), block.size()); i++)
            filler.flush();
    }
    copyFixture("formatting.doc", "in.doc");
    Outcome o = run({"in.doc", small + "/out.rtf"});
    EXPECT_EQ(253, o.status);
    EXPECT_EQ("\n003: Can not write " + small + "/out.rtf ", o.out);
    EXPECT_EQ("the previous output", readBinary(small + "/out.rtf"));
    EXPECT_EQ((Names{"filler", "out.rtf"}), listDir(small));
    EXPECT_EQ(Names{"in.doc"}, listDir(work()));
}

// Sixteen conversions of one input at once: each one converts completely
// or is refused because another one's temporary file is there.
TEST_F(SafeFiles, ParallelRunsOfOneInputNeverCorruptTheOutput)
{
    const std::string reference = referenceOutput("formatting.doc");
    ASSERT_FALSE(reference.empty());
    copyFixture("formatting.doc", "in.doc");
    const int kRuns = 16;
    std::vector<std::unique_ptr<TempDir>> captures;
    std::vector<std::unique_ptr<Running>> runs;
    Launch launch;
    launch.args = {"in.doc"};
    launch.cwd = work();
    for (int i = 0; i < kRuns; i++)
    {
        captures.push_back(std::make_unique<TempDir>("lekvano-parallel"));
        runs.push_back(std::make_unique<Running>(launch, captures.back()->dir()));
    }
    int converted = 0;
    for (int i = 0; i < kRuns; i++)
    {
        Outcome o = runs[i]->wait();
        ASSERT_TRUE(o.exited) << i;
        if (o.status == 0)
        {
            converted++;
            EXPECT_EQ(kAllRight, o.out);
        }
        else
        {
            EXPECT_EQ(255, o.status) << o.out;
            EXPECT_EQ("\n006: Temporary file in.tmp exists ", o.out);
        }
    }
    EXPECT_GE(converted, 1);
    EXPECT_EQ(reference, readBinary(at("in.rtf")));
    EXPECT_EQ((Names{"in.doc", "in.rtf"}), listDir(work()));
}

// SIGINT and SIGTERM at several moments of a long conversion: while the
// Word file is read, while the temporary file is written, while the output
// is written, and after the end.  Only the input stays, and a complete
// output when the signal came after it was in place.
TEST_F(SafeFiles, TerminationSignalsLeaveOnlyWhatIsComplete)
{
    const std::string bench = kFixtures + "/../../bench/data/bench_300.doc";
    if (readBinary(bench).empty())
        LEKVANO_MISSING("no " + bench);
    const std::string reference = referenceOutput("../../bench/data/bench_300.doc");
    ASSERT_FALSE(reference.empty());

    enum Moment { AT_START, WRITING_TEMPORARY, WRITING_OUTPUT, AFTER_THE_END };
    for (int sig : {SIGINT, SIGTERM})
        for (Moment moment : {AT_START, WRITING_TEMPORARY, WRITING_OUTPUT, AFTER_THE_END})
        {
            SCOPED_TRACE(std::string(strsignal(sig)) + ", moment " + std::to_string(moment));
            copyFixture("../../bench/data/bench_300.doc", "b.doc");
            Launch launch;
            launch.args = {"b.doc"};
            launch.cwd = work();
            Running r(launch, capture());
            ASSERT_TRUE(r.started());

            // Waits for the moment by watching the folder; a moment the
            // program has already passed is taken as it comes.
            auto reached = [&]() {
                switch (moment)
                {
                case AT_START: return true;
                case WRITING_TEMPORARY:
                {
                    struct stat st{};
                    return stat(at("b.tmp").c_str(), &st) == 0 && st.st_size > 0;
                }
                case WRITING_OUTPUT:
                    for (const std::string& name : listDir(work()))
                        if (name != "b.doc" && name != "b.tmp" && name != "b.rtf")
                            return true;
                    return false;
                case AFTER_THE_END: return false;
                }
                return true;
            };
            while (!reached() && !r.ended())
                std::this_thread::yield();
            r.signal(sig);
            Outcome o = r.wait();

            const Names left = listDir(work());
            if (o.exited)
            {
                EXPECT_EQ(0, o.status) << o.out;  // it ended before the signal came
                EXPECT_EQ((Names{"b.doc", "b.rtf"}), left);
            }
            else
            {
                EXPECT_EQ(sig, o.signal);
                if (left != Names{"b.doc"})
                {
                    EXPECT_EQ((Names{"b.doc", "b.rtf"}), left);
                }
            }
            if (exists(at("b.rtf")))
            {
                EXPECT_EQ(reference, readBinary(at("b.rtf")));
            }
            // The killed child writes nothing more.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(left, listDir(work()));
            std::remove(at("b.rtf").c_str());
        }
}

// A damaged file that makes the Word library ask for 2 GiB and clear it:
// the child is stopped near its memory bound (256 MiB and 64 times the
// file's 12,800 bytes), long before the gigabyte the old bound allowed.
TEST_F(SafeFiles, MemoryBoundStopsAGreedyLibrary)
{
    const std::string greedy = kFixtures + "/../../fuzz/library-faults/word/alloc_2gib_bte.doc";
    const std::string bytes = readBinary(greedy);
    if (bytes.empty())
        LEKVANO_MISSING("no " + greedy);
    writeBinary(at("greedy.doc"), bytes);

    // The largest memory of the program and its child.
    Launch launch;
    launch.args = {"greedy.doc"};
    launch.cwd = work();
    const MeasuredRun measured = runMeasured(launch, capture());
    const long result[2] = {measured.status, measured.peakKib};

    const long boundKib = (importLimits(at("greedy.doc")).residentBytes >> 10);
    EXPECT_EQ(256L * 1024 + 800, boundKib);
    EXPECT_EQ(255, result[0]);
    // The bound is checked every few milliseconds; clearing memory goes on
    // in between.
    EXPECT_LT(result[1], boundKib + 512L * 1024) << "peak KiB";
    EXPECT_EQ(kReadError, readBinary(capture() + "/stdout"));
    EXPECT_EQ(Names{"greedy.doc"}, listDir(work()));
}

// A Word file whose damaged directory makes the file library print an
// assertion message for every block it reads: 64 lines are passed on, the
// rest counted; the conversion itself goes on.
TEST_F(SafeFiles, LibraryMessagesAreCutAfter64Lines)
{
    std::string noisy = readBinary(kFixtures + "/cyrillic.doc");
    ASSERT_GT(noisy.size(), 9972u);
    noisy[336] = 0x7f;
    noisy[5496] = static_cast<char>(0xf7);
    noisy[9972] = 0x17;
    writeBinary(at("noisy.doc"), noisy);

    Outcome o = run({"noisy.doc"});
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(0, o.status) << o.out;
    EXPECT_EQ(kAllRight, o.out);
    size_t lines = std::count(o.err.begin(), o.err.end(), '\n');
    EXPECT_EQ(65u, lines) << o.err;
    std::smatch m;
    EXPECT_TRUE(std::regex_search(o.err, m, std::regex("\n\\((\\d+) more lines left out\\)\n$"))) << o.err;
}

} // namespace
