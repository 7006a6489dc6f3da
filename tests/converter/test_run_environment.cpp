// The lekvano program as users and scripts run it: in folders shared with
// other users, with its own standard streams as output, under job control,
// signals and resource limits, through links and with unusual names, and
// over a folder tree in parallel.
//
// Whatever happens, the program writes only the output it was asked for,
// removes only files it made, and reports success only with a complete
// output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "supervise.h"

#include "../common/file_bytes.h"
#include "../common/lekvano_run.h"
#include "../common/list_dir.h"
#include "../common/require.h"
#include "../common/temp_dir.h"

namespace {

const std::string kBench = "../../bench/data/bench_300.doc";  // long enough to act during the run
const std::string kAllRight = "\nProbably everything is All Right!\n";
const uid_t kOtherUser = 64123;  // a user no file of this machine belongs to

using Names = std::vector<std::string>;
using RunEnvironment = ProgramInFolder;

std::string linkTarget(const std::string& path)
{
    char buf[PATH_MAX];
    ssize_t n = readlink(path.c_str(), buf, sizeof(buf));
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

ino_t inodeOf(const std::string& path)
{
    struct stat st{};
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Everything a descriptor gives until its end.
std::string drain(int fd)
{
    std::string all;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof(buf))) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            all.append(buf, static_cast<size_t>(n));
    return all;
}

// Waits until the program has made path, or has ended.
void waitFor(Running& r, const std::string& path)
{
    while (!exists(path) && !r.ended())
        std::this_thread::yield();
}

// The user's private file: while the program reads the Word file, another
// user of the group-writable folder swaps the new, empty temporary file
// for a link to it.  The export goes into the file the run created, never
// through the link; the file the link leaves in the temporary file's place
// is not read back as the run's own, nor removed.
TEST_F(RunEnvironment, TemporaryFileSwappedForALinkIsNeitherFollowedNorRemoved)
{
    ASSERT_EQ(0, chmod(work().c_str(), 0777));
    writeBinary(at("private"), "the runner's private data");
    ASSERT_EQ(0, chmod(at("private").c_str(), 0600));
    copyFixture(kBench, "x.doc");
    ASSERT_EQ(0, symlink("private", at("swap").c_str()));

    Launch launch;
    launch.args = {"x.doc"};
    launch.cwd = work();
    Running r(launch, capture());
    waitFor(r, at("x.tmp"));
    struct stat st{};
    ASSERT_EQ(0, lstat(at("x.tmp").c_str(), &st));
    ASSERT_EQ(0, st.st_size) << "the export began before the swap";
    ASSERT_EQ(0, rename(at("swap").c_str(), at("x.tmp").c_str()));
    Outcome o = r.wait();

    EXPECT_EQ("the runner's private data", readBinary(at("private")));
    EXPECT_EQ(253, o.status);
    EXPECT_EQ("\n001: File x.tmp not found", o.out);
    EXPECT_EQ("private", linkTarget(at("x.tmp")));
    EXPECT_EQ((Names{"private", "x.doc", "x.tmp"}), listDir(work()));
}

// A second run whose output is named like a running conversion's temporary
// file: the second run's output stays as it wrote it, and the first run,
// whose temporary file is gone from its name, fails instead of converting
// what it finds there.
TEST_F(RunEnvironment, OutputNamedLikeAnotherRunsTemporaryFile)
{
    const std::string reference = referenceOutput("cyrillic.doc");
    ASSERT_FALSE(reference.empty());
    copyFixture(kBench, "in.doc");
    copyFixture("cyrillic.doc", "other.doc");

    Launch first;
    first.args = {"in.doc"};
    first.cwd = work();
    TempDir firstCapture("lekvano-first");
    Running a(first, firstCapture.dir());
    waitFor(a, at("in.tmp"));
    // The first run reads its temporary file back only after the second
    // one has ended.
    a.signal(SIGSTOP);
    ASSERT_FALSE(a.ended());
    Outcome b = run({"other.doc", "in.tmp"});
    a.signal(SIGCONT);
    Outcome o = a.wait();

    EXPECT_EQ(0, b.status) << b.out;
    EXPECT_EQ(reference, readBinary(at("in.tmp")));
    EXPECT_EQ(253, o.status) << o.out;
    EXPECT_EQ("\n001: File in.tmp not found", o.out);
    EXPECT_EQ((Names{"in.doc", "in.tmp", "other.doc"}), listDir(work()));
}

// The program's own standard output or error as output is written as the
// caller opened it: appended to a log, into the file the shell truncated,
// into a pipe or a socket; the final message follows the RTF.  Nothing is
// replaced or reopened.
TEST_F(RunEnvironment, StandardStreamsAsOutputAreWrittenAsOpened)
{
    const std::string reference = referenceOutput("cyrillic.doc");
    ASSERT_FALSE(reference.empty());
    copyFixture("cyrillic.doc", "x.doc");
    enum Kind { APPENDED, TRUNCATED, PIPE, SOCKET };
    const struct Case
    {
        const char* output;
        int fd;
        Kind kind;
    } cases[] = {
        {"/dev/stdout", 1, APPENDED},      {"/dev/stderr", 2, APPENDED},
        {"/dev/fd/1", 1, TRUNCATED},       {"/proc/self/fd/2", 2, TRUNCATED},
        {"/dev/stdout", 1, PIPE},          {"/dev/fd/2", 2, PIPE},
        {"/proc/self/fd/1", 1, PIPE},      {"/dev/stdout", 1, SOCKET},
    };
    const std::string earlier = "an earlier line of the log\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.output) + ", kind " + std::to_string(c.kind));
        const std::string log = m_root.path("log");
        writeBinary(log, earlier);
        const ino_t logInode = inodeOf(log);
        int ends[2] = {-1, -1};
        if (c.kind == PIPE)
        {
            ASSERT_EQ(0, pipe(ends));
        }
        if (c.kind == SOCKET)
        {
            ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, ends));
        }

        Launch launch;
        launch.args = {"x.doc", c.output};
        launch.cwd = work();
        launch.setUp = [&]() {
            int fd = ends[1];
            if (c.kind == APPENDED || c.kind == TRUNCATED)
                fd = open(log.c_str(), O_WRONLY | (c.kind == APPENDED ? O_APPEND : O_TRUNC));
            if (fd < 0 || dup2(fd, c.fd) < 0)
                _exit(122);
        };
        std::string received;
        {
            Running r(launch, capture());
            if (ends[1] >= 0)
            {
                close(ends[1]);
                received = drain(ends[0]);
                close(ends[0]);
            }
            Outcome o = r.wait();
            EXPECT_EQ(0, o.status) << o.out;
            if (c.kind == APPENDED || c.kind == TRUNCATED)
                received = readBinary(log);
            if (c.fd == 2)
            {
                EXPECT_EQ(kAllRight, o.out);
            }
        }
        const std::string before = c.kind == APPENDED ? earlier : "";
        const std::string after = c.fd == 1 ? kAllRight : "";
        EXPECT_EQ(before + reference + after, received);
        EXPECT_EQ(logInode, inodeOf(log));
        EXPECT_EQ(Names{"x.doc"}, listDir(work()));
    }
}

// An output named as a standard stream the caller closed (`>&-`), by any
// of its names or through a link, or as another descriptor that is not
// open, is refused before the read ("002", 253), as the kernel opens it
// nowhere: the document never goes into the /dev/null the program holds
// in the stream's place.  A stream the caller opened on /dev/null or on a
// file is written as `cat doc > /dev/stdout` writes it.  Named as the
// input, a closed standard input is no document either.
TEST_F(RunEnvironment, StandardStreamsTheCallerClosed)
{
    const std::string reference = referenceOutput("cyrillic.doc");
    ASSERT_FALSE(reference.empty());
    const std::string stream = m_root.path("stream");
    enum Opened { CLOSED, ON_DEV_NULL, ON_A_FILE };
    const struct Case
    {
        const char* output;  // "link" is a link to /dev/stdout
        int fd;
        Opened opened;
    } cases[] = {
        {"/dev/stdout", 1, CLOSED},     {"/dev/fd/1", 1, CLOSED},      {"/proc/self/fd/1", 1, CLOSED},
        {"link", 1, CLOSED},            {"/dev/stdin", 0, CLOSED},     {"/dev/fd/0", 0, CLOSED},
        {"/proc/self/fd/0", 0, CLOSED}, {"/dev/stderr", 2, CLOSED},    {"/dev/fd/2", 2, CLOSED},
        {"/dev/fd/3", 3, CLOSED},
        {"/dev/stdout", 1, ON_DEV_NULL}, {"link", 1, ON_DEV_NULL},     {"/dev/stdin", 0, ON_DEV_NULL},
        {"/dev/stderr", 2, ON_DEV_NULL},
        {"/dev/stdout", 1, ON_A_FILE},  {"link", 1, ON_A_FILE},        {"/dev/stdin", 0, ON_A_FILE},
        {"/dev/fd/2", 2, ON_A_FILE},    {"/dev/fd/3", 3, ON_A_FILE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.output) + " on descriptor " + std::to_string(c.fd) + ", case " +
                     std::to_string(c.opened));
        std::system(("rm -rf '" + work() + "' && mkdir '" + work() + "'").c_str());
        copyFixture("cyrillic.doc", "in.doc");
        Names files{"in.doc"};
        if (std::string(c.output) == "link")
        {
            ASSERT_EQ(0, symlink("/dev/stdout", at("link").c_str()));
            files.push_back("link");
        }
        writeBinary(stream, "");
        Launch launch;
        launch.args = {"in.doc", c.output};
        launch.setUp = [&]() {
            if (c.opened == CLOSED)
            {
                close(c.fd);
                return;
            }
            const int fd = c.opened == ON_DEV_NULL ? open("/dev/null", O_RDWR)
                                                   : open(stream.c_str(), c.fd == 0 ? O_RDONLY : O_WRONLY);
            if (fd < 0 || dup2(fd, c.fd) < 0)
                _exit(122);
        };
        Outcome o = run(launch);
        if (c.opened == CLOSED)
        {
            EXPECT_EQ(253, o.status);
            EXPECT_EQ(c.fd == 1 ? "" : "\n002: Can not create " + std::string(c.output) + " ", o.out);
            EXPECT_EQ(c.fd == 2 ? "" : "lekvano: " + std::string(c.output) + ": " + std::strerror(EBADF) + "\n",
                      o.err);
        }
        else
        {
            EXPECT_EQ(0, o.status) << o.out << o.err;
            if (c.opened == ON_A_FILE)
            {
                EXPECT_EQ(reference, readBinary(stream).substr(0, reference.size()));
            }
        }
        EXPECT_EQ(files, listDir(work()));
    }

    copyFixture("cyrillic.doc", "in.doc");
    Launch launch;
    launch.args = {"/dev/stdin", "out.rtf"};
    launch.setUp = []() { close(0); };
    Outcome o = run(launch);
    EXPECT_EQ(255, o.status);
    EXPECT_EQ("read *.DOC file error\n", o.out);
    EXPECT_EQ("lekvano: /dev/stdin: not a regular file\n", o.err);
    EXPECT_EQ(Names{"in.doc"}, listDir(work()));
}

// Output and temporary paths of every spelling the system allows: a
// backslash or "c:" is part of a name, a link's target is taken in the
// link's own folder, chains end where the kernel's do, and a path that
// cannot be written is refused before the conversion.
TEST_F(RunEnvironment, OutputAndTemporaryPaths)
{
    const std::string reference = referenceOutput("cyrillic.doc");
    ASSERT_FALSE(reference.empty());
    const std::string doc = readBinary(std::string(LEKVANO_FIXTURES) + "/cyrillic.doc");
    const std::string longName(251, 'n');

    // A chain of links l0 -> l1 -> ... -> end.rtf.
    auto chain = [this](int links) {
        for (int i = 0; i < links; i++)
        {
            const std::string next = i + 1 < links ? "l" + std::to_string(i + 1) : "end.rtf";
            ASSERT_EQ(0, symlink(next.c_str(), at("l" + std::to_string(i)).c_str()));
        }
        // The kernel's own limit, which the program's must match.
        struct stat st;
        EXPECT_NE(0, stat(at("l0").c_str(), &st));
        EXPECT_EQ(links > 40 ? ELOOP : ENOENT, errno);
    };
    auto linkTo = [this](const std::string& name, const std::string& target) {
        ASSERT_EQ(0, symlink(target.c_str(), at(name).c_str()));
    };

    struct Case
    {
        const char* what;
        std::function<void()> make;  // besides the input
        std::string input;
        std::vector<std::string> output;
        int status;
        std::string message;
        Names files;        // what the folder holds afterwards
        std::string rtfAt;  // where the RTF is, when converted
    } cases[] = {
        {"backslash name", nullptr, "a\\b.doc", {}, 0, kAllRight, {"a\\b.doc", "a\\b.rtf"}, "a\\b.rtf"},
        {"drive-like name", nullptr, "c:x.doc", {}, 0, kAllRight, {"c:x.doc", "c:x.rtf"}, "c:x.rtf"},
        {"newline", nullptr, "new\nline.doc", {}, 0, kAllRight, {"new\nline.doc", "new\nline.rtf"},
         "new\nline.rtf"},
        {"leading dash", nullptr, "-x.doc", {"-o.rtf"}, 0, kAllRight, {"-o.rtf", "-x.doc"}, "-o.rtf"},
        {"255-byte names", nullptr, longName + ".doc", {}, 0, kAllRight,
         {longName + ".doc", longName + ".rtf"}, longName + ".rtf"},
        {"255-byte output", nullptr, "in.doc", {std::string(255, 'o')}, 0, kAllRight,
         {"in.doc", std::string(255, 'o')}, std::string(255, 'o')},
        {"link loop", [&]() { linkTo("a", "b"); linkTo("b", "c"); linkTo("c", "a"); }, "in.doc", {"a"},
         253, "\n002: Can not create a ", {"a", "b", "c", "in.doc"}, ""},
        {"chain the kernel follows", [&]() { chain(40); }, "in.doc", {"l0"}, 0, kAllRight, {}, "end.rtf"},
        {"chain longer than the kernel follows", [&]() { chain(41); }, "in.doc", {"l0"}, 253,
         "\n002: Can not create l0 ", {}, ""},
        {"link to the input through c:", [&]() { linkTo("c:l.rtf", "q.doc"); }, "c:q.doc",
         {"c:l.rtf"}, 0, kAllRight, {"c:l.rtf", "c:q.doc", "q.doc"}, "q.doc"},
        {"link to the input through a backslash", [&]() { linkTo("d\\l.rtf", "q.doc"); }, "d\\q.doc",
         {"d\\l.rtf"}, 0, kAllRight, {"d\\l.rtf", "d\\q.doc", "q.doc"}, "q.doc"},
        {"link to the temporary file through a backslash", [&]() { linkTo("t.rtf", "d\\in.tmp"); },
         "d\\in.doc", {"t.rtf"}, 255, "\n004: Output file t.rtf would overwrite d\\in.tmp ",
         {"d\\in.doc", "t.rtf"}, ""},
        {"missing folder", nullptr, "in.doc", {"no/x.rtf"}, 253, "\n002: Can not create no/x.rtf ",
         {"in.doc"}, ""},
        {"folder", [&]() { ASSERT_EQ(0, mkdir(at("sub").c_str(), 0700)); }, "in.doc", {"sub/"}, 253,
         "\n002: Can not create sub/ ", {"in.doc", "sub"}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::system(("rm -rf '" + work() + "' && mkdir '" + work() + "'").c_str());
        if (c.make)
            c.make();
        writeBinary(at(c.input), doc);
        Names links = listDir(work());
        std::vector<std::pair<std::string, std::string>> targets;  // every link stays as it was
        for (const std::string& name : links)
            if (!linkTarget(at(name)).empty())
                targets.emplace_back(name, linkTarget(at(name)));

        std::vector<std::string> args{c.input};
        args.insert(args.end(), c.output.begin(), c.output.end());
        Outcome o = run(args);
        EXPECT_EQ(c.status, o.status) << o.out;
        EXPECT_EQ(c.message, o.out);
        EXPECT_EQ(doc, readBinary(at(c.input)));
        if (!c.rtfAt.empty())
        {
            EXPECT_EQ(reference, readBinary(at(c.rtfAt)));
        }
        if (c.files.empty())  // a chain: every link stays a link, nothing else is made
        {
            if (c.status == 0)
                links.push_back("end.rtf");
            std::sort(links.begin(), links.end());
            EXPECT_EQ(links, listDir(work()));
        }
        else
        {
            EXPECT_EQ(c.files, listDir(work()));
        }
        for (const auto& link : targets)
        {
            EXPECT_EQ(link.second, linkTarget(at(link.first))) << link.first;
        }
    }
}

// A folder deeper than PATH_MAX: the output and the temporary file are
// still told apart, and a full path that cannot be resolved is refused.
TEST_F(RunEnvironment, FolderDeeperThanPathMax)
{
    const std::string component(200, 'd');
    std::string deepPath = work();
    int fd = open(work().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int depth = 0; depth < (PATH_MAX / 200) + 2; depth++)
    {
        ASSERT_EQ(0, mkdirat(fd, component.c_str(), 0700));
        int next = openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        deepPath += "/" + component;
    }
    ASSERT_GT(deepPath.size(), static_cast<size_t>(PATH_MAX));
    const std::string doc = readBinary(std::string(LEKVANO_FIXTURES) + "/cyrillic.doc");
    {
        int out = openat(fd, "x.doc", O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(out, 0);
        ASSERT_EQ(static_cast<ssize_t>(doc.size()), write(out, doc.data(), doc.size()));
        close(out);
    }
    auto namesThere = [fd]() {
        Names names;
        for (const char* name : {"x.doc", "x.rtf", "x.tmp", "y.rtf"})
            if (faccessat(fd, name, F_OK, AT_SYMLINK_NOFOLLOW) == 0)
                names.push_back(name);
        return names;
    };

    const struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string message;
        Names files;
    } cases[] = {
        {{"x.doc", "./x.tmp"}, 255, "\n004: Temporary file x.tmp would overwrite ./x.tmp", {"x.doc"}},
        {{"x.doc", deepPath + "/y.rtf"}, 253, "\n002: Can not create " + deepPath + "/y.rtf ", {"x.doc"}},
        {{"x.doc"}, 0, kAllRight, {"x.doc", "x.rtf"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args.back().substr(0, 40));
        Launch launch;
        launch.args = c.args;
        launch.cwd = work();
        launch.setUp = [fd]() {
            if (fchdir(fd) != 0)
                _exit(122);
        };
        Outcome o = run(launch);
        EXPECT_EQ(c.status, o.status) << o.out;
        EXPECT_EQ(c.message, o.out);
        EXPECT_EQ(c.files, namesThere());
    }
    close(fd);
    std::system(("rm -rf '" + work() + "/" + component + "'").c_str());
}

// A run ends by SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM or SIGPROF as
// by SIGTERM: the files it made are removed.  One the caller ignores stays
// ignored.
TEST_F(RunEnvironment, EverySignalThatEndsTheRunCleansUp)
{
    for (int sig : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF})
        for (bool ignored : {false, true})
        {
            SCOPED_TRACE(std::string(strsignal(sig)) + (ignored ? ", ignored" : ""));
            if (ignored && sig != SIGUSR1)
                continue;
            copyFixture(kBench, "b.doc");
            Launch launch;
            launch.args = {"b.doc"};
            launch.cwd = work();
            launch.setUp = [sig, ignored]() {
                struct rlimit noCore{0, 0};
                setrlimit(RLIMIT_CORE, &noCore);
                if (ignored)
                    signal(sig, SIG_IGN);
            };
            Running r(launch, capture());
            waitFor(r, at("b.tmp"));
            r.signal(sig);
            Outcome o = r.wait();
            if (ignored)
            {
                EXPECT_EQ(0, o.status) << o.out;
                EXPECT_EQ((Names{"b.doc", "b.rtf"}), listDir(work()));
            }
            else
            {
                EXPECT_EQ(sig, o.signal);
                EXPECT_EQ(Names{"b.doc"}, listDir(work()));
            }
            std::remove(at("b.rtf").c_str());
        }
}

// A write past a file-size limit or into a pipe whose reader has gone
// fails as a write: the program says so, removes what it made and keeps an
// existing output.
TEST_F(RunEnvironment, WritesPastALimitOrIntoAClosedPipeFail)
{
    // Its temporary RTF (15,016 bytes) fits under the limit, its output
    // (15,604 bytes) does not.
    const std::string grows = std::string(LEKVANO_CORPUS) + "/poi_Bug51890.doc";
    const std::string bytes = readBinary(grows);
    if (bytes.empty())
        LEKVANO_MISSING("no " + grows);
    writeBinary(at("in.doc"), bytes);
    writeBinary(at("out.rtf"), "the previous output");
    Launch limited;
    limited.args = {"in.doc", "out.rtf"};
    limited.fileSizeLimit = 15300;
    Outcome cut = run(limited);
    EXPECT_EQ(253, cut.status);
    EXPECT_EQ("\n003: Can not write out.rtf ", cut.out);
    EXPECT_EQ("the previous output", readBinary(at("out.rtf")));
    EXPECT_EQ((Names{"in.doc", "out.rtf"}), listDir(work()));

    // A FIFO whose reader takes one byte and leaves; the RTF is far larger
    // than a pipe holds.
    copyFixture(kBench, "b.doc");
    ASSERT_EQ(0, mkfifo(at("pipe.rtf").c_str(), 0600));
    const std::string fifo = at("pipe.rtf");
    std::thread reader([fifo]() {
        int fd = open(fifo.c_str(), O_RDONLY);
        char c;
        if (fd >= 0 && read(fd, &c, 1) >= 0)
            close(fd);
    });
    Outcome closed = run({"b.doc", "pipe.rtf"});
    // A reader still waiting for a writer is let go.
    int release = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    reader.join();
    if (release >= 0)
        close(release);
    EXPECT_EQ(253, closed.status);
    EXPECT_EQ("\n003: Can not write pipe.rtf ", closed.out);
    EXPECT_EQ((Names{"b.doc", "in.doc", "out.rtf", "pipe.rtf"}), listDir(work()));
}

// Scripts often start programs with SIGCHLD ignored, which the program
// inherits; the conversion works all the same.
TEST_F(RunEnvironment, CallerIgnoringSigchld)
{
    const std::string reference = referenceOutput("cyrillic.doc");
    copyFixture("cyrillic.doc", "in.doc");
    Launch launch;
    launch.args = {"in.doc"};
    launch.setUp = []() { signal(SIGCHLD, SIG_IGN); };
    Outcome o = run(launch);
    EXPECT_EQ(0, o.status) << o.out;
    EXPECT_EQ(kAllRight, o.out);
    EXPECT_EQ(reference, readBinary(at("in.rtf")));
}

// A job suspended (Ctrl-Z) for longer than the time bound and continued:
// the time it was stopped does not count, and the work comes back whole.
TEST(RunEnvironmentSupervise, JobStoppedLongerThanTheTimeBound)
{
    std::fflush(nullptr);
    const pid_t job = fork();
    ASSERT_GE(job, 0);
    if (job == 0)
    {
        setpgid(0, 0);
        signal(SIGTSTP, SIG_DFL);
        SupervisedResult r = runSupervised(
            [](SupervisedProgress&) {
                usleep(1000 * 1000);
                return 7;
            },
            SupervisedLimits{2, 0});
        _exit(r.end == SUPERVISED_RETURNED && r.code == 7 ? 0 : 10 + r.end);
    }
    setpgid(job, job);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(0, kill(-job, SIGTSTP));
    int status = 0;
    ASSERT_EQ(job, waitpid(job, &status, WUNTRACED));
    ASSERT_TRUE(WIFSTOPPED(status));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_EQ(0, kill(-job, SIGCONT));
    while (waitpid(job, &status, 0) == job && !WIFEXITED(status) && !WIFSIGNALED(status))
    {
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "10 + how the work ended";
}

// In a sticky, world-writable folder a link is followed only where the
// kernel's protected-symlinks rule would follow it: when it belongs to the
// folder's owner or to the user running the program.
TEST_F(RunEnvironment, LinksInAStickySharedFolder)
{
    if (geteuid() != 0)
        LEKVANO_MISSING("links of another user need root");
    const std::string reference = referenceOutput("cyrillic.doc");
    copyFixture("cyrillic.doc", "in.doc");
    const std::string shared = m_root.path("shared");
    const uid_t me = geteuid();
    const struct Case
    {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    } cases[] = {
        {"another user's link", 01777, me, kOtherUser, false},
        {"the folder owner's link", 01777, kOtherUser, kOtherUser, true},
        {"the runner's link", 01777, kOtherUser, me, true},
        {"another user's link without the sticky bit", 0777, me, kOtherUser, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::system(("rm -rf '" + shared + "'").c_str());
        ASSERT_EQ(0, mkdir(shared.c_str(), 0700));
        ASSERT_EQ(0, chown(shared.c_str(), c.folderOwner, c.folderOwner));
        ASSERT_EQ(0, chmod(shared.c_str(), c.folderMode));
        writeBinary(at("victim.rtf"), "the victim's data");
        ASSERT_EQ(0, symlink(at("victim.rtf").c_str(), (shared + "/out.rtf").c_str()));
        ASSERT_EQ(0, lchown((shared + "/out.rtf").c_str(), c.linkOwner, c.linkOwner));

        Outcome o = run({"in.doc", shared + "/out.rtf"});
        if (c.followed)
        {
            EXPECT_EQ(0, o.status) << o.out;
            EXPECT_EQ(reference, readBinary(at("victim.rtf")));
        }
        else
        {
            EXPECT_EQ(253, o.status);
            EXPECT_EQ("\n002: Can not create " + shared + "/out.rtf ", o.out);
            EXPECT_EQ("the victim's data", readBinary(at("victim.rtf")));
        }
        EXPECT_EQ(Names{"out.rtf"}, listDir(shared));
        EXPECT_EQ((Names{"in.doc", "victim.rtf"}), listDir(work()));
    }
}

// A replaced output keeps its access ACL with its mode: a group member
// without an entry of its own may not write it afterwards.
TEST_F(RunEnvironment, ReplacedOutputKeepsItsAcl)
{
    if (!lekvano_test::haveTool("setfacl"))
        LEKVANO_MISSING("no setfacl (Debian package acl)");
    copyFixture("cyrillic.doc", "in.doc");
    writeBinary(at("out.rtf"), "the previous output");
    ASSERT_EQ(0, chmod(at("out.rtf").c_str(), 0640));
    const std::string grant = "setfacl -m u:" + std::to_string(kOtherUser) + ":rw '" + at("out.rtf") + "'";
    if (std::system(grant.c_str()) != 0)
        LEKVANO_MISSING("no ACLs on the file system of " + work());
    auto acl = [](const std::string& path) {
        char buf[1024];
        ssize_t n = getxattr(path.c_str(), "system.posix_acl_access", buf, sizeof(buf));
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    };
    const std::string before = acl(at("out.rtf"));
    ASSERT_FALSE(before.empty());

    Outcome o = run({"in.doc", "out.rtf"});
    EXPECT_EQ(0, o.status) << o.out;
    EXPECT_NE("the previous output", readBinary(at("out.rtf")));
    EXPECT_EQ(before, acl(at("out.rtf")));
    struct stat st{};
    ASSERT_EQ(0, stat(at("out.rtf").c_str(), &st));
    EXPECT_EQ(0660u, st.st_mode & 0777);  // the group bits show the ACL's mask
    EXPECT_EQ((Names{"in.doc", "out.rtf"}), listDir(work()));
}

// Without /proc (a mount namespace that hides it) the child's memory
// cannot be measured; the bound holds all the same.
TEST_F(RunEnvironment, MemoryBoundHoldsWithoutProc)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any bound";
#endif
    const std::string greedy =
        std::string(LEKVANO_FIXTURES) + "/../../fuzz/library-faults/word/alloc_2gib_bte.doc";
    const std::string bytes = readBinary(greedy);
    ASSERT_FALSE(bytes.empty()) << greedy;
    writeBinary(at("greedy.doc"), bytes);
    if (geteuid() != 0)
        LEKVANO_MISSING("hiding /proc needs root");

    // The measuring process hides /proc in a mount namespace of its own,
    // which goes with it.
    Launch launch;
    launch.args = {"greedy.doc"};
    launch.cwd = work();
    const MeasuredRun measured = runMeasured(launch, capture(), []() {
        return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount("lekvano-no-proc", "/proc", "tmpfs", 0, "size=16k") == 0;
    });
    if (!measured.prepared)
        LEKVANO_MISSING("no mount namespace to hide /proc in");

    const long boundKib = (importLimits(at("greedy.doc")).residentBytes >> 10);
    EXPECT_EQ(255, measured.status);
    EXPECT_LT(measured.peakKib, boundKib + 512L * 1024);
    EXPECT_EQ("read *.DOC file error\n", readBinary(capture() + "/stdout"));
    EXPECT_EQ(Names{"greedy.doc"}, listDir(work()));
}

// The README's way to convert a folder tree in parallel, on a tree of
// documents with damaged ones among them: every readable document is
// converted, and the list names exactly the failed ones with their status.
TEST_F(RunEnvironment, ConvertingAFolderTreeInParallel)
{
    const struct
    {
        const char* fixture;
        const char* as;
        bool readable;
    } tree[] = {
        {"cyrillic.doc", "docs/a/cyrillic.doc", true},
        {"formatting.doc", "docs/a/b/formatting.doc", true},
        {"reading.doc", "docs/with space/reading.doc", true},
        {"picture_png.doc", "docs/-picture.doc", true},
        {"not_word.doc", "docs/c/not_word.doc", false},
        {"encrypted.doc", "docs/c/encrypted.doc", false},
        {"formatting.doc", "docs/c/truncated.doc", false},
    };
    for (const auto& t : tree)
    {
        std::string bytes = readBinary(std::string(LEKVANO_FIXTURES) + "/" + t.fixture);
        if (std::string(t.as) == "docs/c/truncated.doc")
            bytes.resize(3000);
        const std::string path = at(t.as);
        std::system(("mkdir -p '" + path.substr(0, path.rfind('/')) + "'").c_str());
        ASSERT_TRUE(writeBinary(path, bytes)) << t.as;
    }

    const std::string bin = LEKVANO_BINARY;
    const std::string recipe =
        "find docs -name '*.doc' -print0 |\n"
        "  xargs -0 -P \"$(nproc)\" -n 1 sh -c 'lekvano \"$1\" >/dev/null || echo \"$? $1\"' sh >failed.txt";
    const std::string command = "cd '" + work() + "' && PATH='" + bin.substr(0, bin.rfind('/')) +
                                "':\"$PATH\" && " + recipe + " 2>/dev/null";
    ASSERT_EQ(0, std::system(command.c_str()));

    std::istringstream failed(readBinary(at("failed.txt")));
    Names lines;
    for (std::string line; std::getline(failed, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ((Names{"255 docs/c/encrypted.doc", "255 docs/c/not_word.doc", "255 docs/c/truncated.doc"}),
              lines);
    for (const auto& t : tree)
    {
        std::string rtf = at(t.as);
        rtf.replace(rtf.size() - 4, 4, ".rtf");
        EXPECT_EQ(t.readable, exists(rtf)) << t.as;
        std::string tmp = rtf;
        tmp.replace(tmp.size() - 4, 4, ".tmp");
        EXPECT_FALSE(exists(tmp)) << t.as;
    }
}

} // namespace
