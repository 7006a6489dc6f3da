// The lekvano program where its run meets what others do to it: a library
// that prints without end, closed standard streams, other users' outputs
// and folders, a killed earlier run, failures it must name, and file
// systems that keep no modes or owners.
//
// The output is never partial; what is not the document's fault is not
// reported as a damaged document; a file of the run is never readable by
// others.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <stddef.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "replace.h"
#include "supervise.h"

#include "../common/file_bytes.h"
#include "../common/lekvano_run.h"
#include "../common/list_dir.h"
#include "../common/require.h"
#include "../common/temp_dir.h"

namespace {

using Names = std::vector<std::string>;

const std::string kBench = "../../bench/data/bench_300.doc";  // long enough to act during the run
const std::string kAllRight = "\nProbably everything is All Right!\n";
const std::string kReadError = "read *.DOC file error\n";
const std::string kSaveError = "save RTF-tmp file error\n";
// Users and a group no file of this machine belongs to.
const uid_t kUser = 64123;
const uid_t kOtherUser = 64125;
const gid_t kGroup = 64124;

// The program runs as kUser, a member of kGroup alone.
void becomeUser()
{
    const gid_t groups[] = {kGroup};
    if (setgroups(1, groups) != 0 || setgid(kUser) != 0 || setuid(kUser) != 0)
        _exit(123);
}

mode_t modeOf(const std::string& path)
{
    struct stat st{};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Waits until the program has made path, or has ended.
void waitFor(Running& r, const std::string& path)
{
    while (!exists(path) && !r.ended())
        std::this_thread::yield();
}

bool carriesRunMark(const std::string& path)
{
    return getxattr(path.c_str(), "user.lekvano.run", nullptr, 0) > 0;
}

// A run's file carries its mark from the moment it has a name (where the
// file system makes unnamed files); only a marked file is known to be a
// run's.
void waitForMark(Running& r, const std::string& path)
{
    while (!carriesRunMark(path) && !r.ended())
        std::this_thread::yield();
}

// The program's child, the reading process, once it runs; 0 when the
// program ends first.
pid_t childOf(Running& r)
{
    const std::string list = "/proc/" + std::to_string(r.pid()) + "/task/" + std::to_string(r.pid()) + "/children";
    while (!r.ended())
    {
        std::ifstream in(list);
        pid_t child = 0;
        if (in >> child && child > 0)
            return child;
        std::this_thread::yield();
    }
    return 0;
}

// Sets a system-call filter on the program, which ends with 124 when the
// filter cannot be set.
void setFilter(std::vector<struct sock_filter> code)
{
    struct sock_fprog program = {static_cast<unsigned short>(code.size()), code.data()};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        _exit(124);
}

// The start of a filter that allows every call but those listed, which go
// on to what the caller appends.
std::vector<struct sock_filter> onCalls(const std::vector<int>& calls)
{
    std::vector<struct sock_filter> code;
    code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)));
    for (size_t i = 0; i < calls.size(); i++)
        code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(calls[i]),
                                static_cast<uint8_t>(calls.size() - i), 0));
    code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return code;
}

// A filter under which each of the calls listed gets the action given (an
// errno, or the end of the program).
std::function<void()> filterCalls(std::vector<int> calls, uint32_t action)
{
    return [calls, action]() {
        std::vector<struct sock_filter> code = onCalls(calls);
        code.push_back(BPF_STMT(BPF_RET | BPF_K, action));
        setFilter(code);
    };
}

// Holds the program at the first system call a filter picks, while the
// test does something, and then lets that call go on: the filter hands
// the calls it picks to the test (a seccomp listener, which the program
// sends over a socket before it starts), so that the moment between two
// steps of the run is as long as the test needs.
class HeldAtCall
{
public:
    // pick returns SECCOMP_RET_USER_NOTIF for the calls to hold.
    explicit HeldAtCall(std::vector<struct sock_filter> pick) : m_pick(std::move(pick))
    {
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_ends) != 0)
            m_ends[0] = m_ends[1] = -1;
    }
    ~HeldAtCall()
    {
        for (int fd : m_ends)
            if (fd >= 0)
                close(fd);
    }
    HeldAtCall(const HeldAtCall&) = delete;
    HeldAtCall& operator=(const HeldAtCall&) = delete;

    // Sets the filter on the program and sends its listener to the test;
    // the program ends with 124 when it cannot.
    void setUp() const
    {
        std::vector<struct sock_filter> code = m_pick;
        struct sock_fprog program = {static_cast<unsigned short>(code.size()), code.data()};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
            _exit(124);
        const int listener = static_cast<int>(
            syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
        char byte = 0;
        struct iovec iov = {&byte, 1};
        alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        struct msghdr message{};
        message.msg_iov = &iov;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        struct cmsghdr* rights = CMSG_FIRSTHDR(&message);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(rights), &listener, sizeof(int));
        if (listener < 0 || sendmsg(m_ends[1], &message, 0) != 1)
            _exit(124);
        close(listener);
    }

    // The program run in cwd with args and the filter set on it.
    Launch launch(const std::vector<std::string>& args, const std::string& cwd) const
    {
        Launch l;
        l.args = args;
        l.cwd = cwd;
        l.setUp = [this]() { setUp(); };
        return l;
    }

    // Serves the held calls until the program ends: act runs at the first,
    // and each call then goes on.  Whether act ran.
    bool serve(Running& r, const std::function<void()>& act)
    {
        bool acted = false;
        answer(r, [&]() {
            if (!acted)
                act();
            acted = true;
            return 0;
        });
        return acted;
    }

    // Serves the held calls until the program ends: each fails with the
    // errno failWith gives at that moment, or goes on where it gives 0.
    void answer(Running& r, const std::function<int()>& failWith)
    {
        const int listener = receive(r);
        while (listener >= 0 && !r.ended())
        {
            struct pollfd ready = {listener, POLLIN, 0};
            if (poll(&ready, 1, 10) <= 0 || !(ready.revents & POLLIN))
                continue;
            struct seccomp_notif held{};
            if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &held) != 0)
                continue;
            struct seccomp_notif_resp reply{};
            reply.id = held.id;
            const int error = failWith();
            if (error)
                reply.error = -error;
            else
                reply.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
            ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &reply);
        }
        if (listener >= 0)
            close(listener);
    }

private:
    // The listener the program sent, or -1 when it ended first.
    int receive(Running& r)
    {
        struct pollfd ready = {m_ends[0], POLLIN, 0};
        while (poll(&ready, 1, 10) <= 0)
            if (r.ended())
                return -1;
        char byte;
        struct iovec iov = {&byte, 1};
        alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        struct msghdr message{};
        message.msg_iov = &iov;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        if (recvmsg(m_ends[0], &message, MSG_CMSG_CLOEXEC) != 1 || !CMSG_FIRSTHDR(&message))
            return -1;
        int listener;
        std::memcpy(&listener, CMSG_DATA(CMSG_FIRSTHDR(&message)), sizeof(int));
        return listener;
    }

    std::vector<struct sock_filter> m_pick;
    int m_ends[2] = {-1, -1};
};

// Picks every one of the calls listed.
std::vector<struct sock_filter> holdCalls(const std::vector<int>& calls)
{
    std::vector<struct sock_filter> code = onCalls(calls);
    code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    return code;
}

// Folders of the test that a user of the test must pass through.
class RunSafety : public ProgramInFolder
{
protected:
    void SetUp() override
    {
        ProgramInFolder::SetUp();
        ASSERT_EQ(0, chmod(m_root.dir().c_str(), 0755));
    }

    // The program run as kUser, with a umask that keeps others out.
    Outcome runAsUser(const std::vector<std::string>& args) const
    {
        Launch launch;
        launch.args = args;
        launch.umask = 077;
        launch.setUp = becomeUser;
        return run(launch);
    }
};

// A child that prints on standard error at every turn of an endless loop
// keeps the supervisor busy with its messages; the time it runs still
// counts.  The child gives up by itself a second after its bound: had the
// supervisor lost count, the work would come back as returned.
TEST(RunSafetySupervise, PrintingChildIsEndedAtItsBound)
{
    const unsigned kBound = 1;
    SupervisedResult r = runSupervised(
        [](SupervisedProgress&) {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(kBound + 1);
            while (std::chrono::steady_clock::now() < giveUp)
                std::fputs("a library message\n", stderr);
            return 7;
        },
        SupervisedLimits{kBound, 0, 2});
    EXPECT_EQ(SUPERVISED_TIMED_OUT, r.end);
}

// The temporary file and the new output hold the document's text while
// the run writes them: no one else may read them, whatever the umask.  A
// replaced output gets its old mode back only once it is complete.
TEST_F(RunSafety, FilesOfTheRunArePrivateUntilComplete)
{
    copyFixture(kBench, "b.doc");
    writeBinary(at("b.rtf"), "the previous output");
    ASSERT_EQ(0, chmod(at("b.rtf").c_str(), 0664));
    Launch launch;
    launch.args = {"b.doc"};
    launch.cwd = work();
    launch.umask = 0;
    Running r(launch, capture());
    waitFor(r, at("b.tmp"));
    EXPECT_EQ(0600u, modeOf(at("b.tmp")));
    // The new output exists only for the moment of the rewrite; its mode
    // is looked at whenever it is caught.
    mode_t fresh = 0;
    while (fresh == 0 && !r.ended())
        for (const std::string& name : listDir(work()))
            if (name.compare(0, 9, ".lekvano-") == 0)
                fresh = modeOf(at(name));
    Outcome o = r.wait();
    EXPECT_EQ(0, o.status) << o.out;
    if (fresh != 0)
    {
        EXPECT_EQ(0600u, fresh);
    }
    EXPECT_EQ(0664u, modeOf(at("b.rtf")));
    EXPECT_EQ((Names{"b.doc", "b.rtf"}), listDir(work()));
}

// A second user who may pass through the folder cannot read the temporary
// file of a run.
TEST_F(RunSafety, AnotherUserCannotReadTheTemporaryFile)
{
    if (geteuid() != 0)
        LEKVANO_MISSING("another user needs root");
    ASSERT_EQ(0, chmod(work().c_str(), 0755));
    copyFixture(kBench, "b.doc");
    Launch launch;
    launch.args = {"b.doc"};
    launch.cwd = work();
    Running r(launch, capture());
    waitFor(r, at("b.tmp"));
    r.signal(SIGSTOP);
    ASSERT_TRUE(exists(at("b.tmp")));
    const std::string tmp = at("b.tmp");
    const pid_t reader = fork();
    if (reader == 0)
    {
        becomeUser();
        const int fd = open(tmp.c_str(), O_RDONLY);
        _exit(fd < 0 && errno == EACCES ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(reader, waitpid(reader, &status, 0));
    r.signal(SIGCONT);
    Outcome o = r.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user read the file";
    EXPECT_EQ(0, o.status) << o.out;
}

// A caller may start the program with any of its standard streams closed
// (`2>&-`): no file of the run lands on descriptor 0, 1 or 2, where the
// child's messages or the program's own would go into it.
TEST_F(RunSafety, ClosedStandardStreamsConvert)
{
    const std::string reference = referenceOutput("cyrillic.doc");
    ASSERT_FALSE(reference.empty());
    copyFixture("cyrillic.doc", "in.doc");
    for (int closed : {0, 1, 2})
    {
        SCOPED_TRACE("descriptor " + std::to_string(closed));
        Launch launch;
        launch.args = {"in.doc"};
        launch.setUp = [closed]() { close(closed); };
        Outcome o = run(launch);
        EXPECT_EQ(0, o.status) << o.out;
        EXPECT_EQ(closed == 1 ? "" : kAllRight, o.out);
        EXPECT_EQ(reference, readBinary(at("in.rtf")));
        EXPECT_EQ((Names{"in.doc", "in.rtf"}), listDir(work()));
        std::remove(at("in.rtf").c_str());
    }
}

// A replaced output is still its owner's, in its group, with its mode and
// what users noted on it; a second name of the old file keeps the old
// bytes.  Run by root, owner and group are kept.
TEST_F(RunSafety, ReplacedOutputKeepsOwnerGroupAndNotes)
{
    if (geteuid() != 0)
        LEKVANO_MISSING("files of other users need root");
    const std::string reference = referenceOutput("cyrillic.doc");
    copyFixture("cyrillic.doc", "in.doc");
    writeBinary(at("out.rtf"), "the previous output");
    ASSERT_EQ(0, chown(at("out.rtf").c_str(), kOtherUser, kGroup));
    ASSERT_EQ(0, chmod(at("out.rtf").c_str(), 0664));
    ASSERT_EQ(0, link(at("out.rtf").c_str(), at("twin").c_str()));
    const bool notes = setxattr(at("out.rtf").c_str(), "user.origin", "scanner", 7, 0) == 0;
    if (!notes)
        LEKVANO_MISSING("no user attributes on the file system of " + work());

    Outcome o = run({"in.doc", "out.rtf"});
    EXPECT_EQ(0, o.status) << o.out;
    EXPECT_EQ(reference, readBinary(at("out.rtf")));
    struct stat st{};
    ASSERT_EQ(0, stat(at("out.rtf").c_str(), &st));
    EXPECT_EQ(kOtherUser, st.st_uid);
    EXPECT_EQ(kGroup, st.st_gid);
    EXPECT_EQ(0664u, st.st_mode & 07777);
    char value[16] = {};
    EXPECT_EQ(7, getxattr(at("out.rtf").c_str(), "user.origin", value, sizeof(value)));
    EXPECT_STREQ("scanner", value);
    EXPECT_EQ("the previous output", readBinary(at("twin")));
    EXPECT_EQ((Names{"in.doc", "out.rtf", "twin"}), listDir(work()));
}

// In a folder two users share through a group, a user who replaces the
// other's output cannot give it away, but keeps it in the group, so that
// the other can still write it.
TEST_F(RunSafety, OutputReplacedByAnotherUserStaysInItsGroup)
{
    if (geteuid() != 0)
        LEKVANO_MISSING("files of other users need root");
    copyFixture("cyrillic.doc", "in.doc");
    writeBinary(at("out.rtf"), "the previous output");
    ASSERT_EQ(0, chown(work().c_str(), 0, kGroup));
    ASSERT_EQ(0, chmod(work().c_str(), 0775));
    ASSERT_EQ(0, chown(at("out.rtf").c_str(), kOtherUser, kGroup));
    ASSERT_EQ(0, chmod(at("out.rtf").c_str(), 0664));

    Outcome o = runAsUser({"in.doc", "out.rtf"});
    EXPECT_EQ(0, o.status) << o.out << o.err;
    struct stat st{};
    ASSERT_EQ(0, stat(at("out.rtf").c_str(), &st));
    EXPECT_EQ(kUser, st.st_uid);
    EXPECT_EQ(kGroup, st.st_gid);
    EXPECT_EQ(0664u, st.st_mode & 07777);
    EXPECT_EQ((Names{"in.doc", "out.rtf"}), listDir(work()));
}

// File systems that refuse what the run asks of them: FAT keeps no modes
// or owners (EPERM), nor does FAT through FUSE (ENOSYS); some file systems
// make no unnamed files, and the run then names its files at their
// creation, as it always did.  The output is replaced all the same.  The
// refusals are brought about by a system-call filter on the program.
TEST_F(RunSafety, FileSystemsThatRefuseWhatTheRunAsks)
{
    const std::string reference = referenceOutput("cyrillic.doc");
    copyFixture("cyrillic.doc", "in.doc");
    const struct Case
    {
        const char* what;
        std::function<void()> setUp;
    } cases[] = {
        {"no modes or owners, EPERM", filterCalls({SYS_fchmod, SYS_fchown}, SECCOMP_RET_ERRNO | EPERM)},
        {"no modes or owners, ENOSYS", filterCalls({SYS_fchmod, SYS_fchown}, SECCOMP_RET_ERRNO | ENOSYS)},
        {"no unnamed files",
         []() {
             // openat with O_TMPFILE among its flags (the third argument).
             setFilter({
                 BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
                 BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
                 BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[2])),
                 BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
                 BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
                 BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
             });
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        writeBinary(at("out.rtf"), "the previous output");
        Launch launch;
        launch.args = {"in.doc", "out.rtf"};
        launch.setUp = c.setUp;
        Outcome o = run(launch);
        ASSERT_NE(124, o.status) << "no system-call filter";
        EXPECT_EQ(0, o.status) << o.out << o.err;
        EXPECT_EQ(reference, readBinary(at("out.rtf")));
        EXPECT_EQ((Names{"in.doc", "out.rtf"}), listDir(work()));
    }
}

// A umask that takes the owner's own read bit leaves the run's files
// readable by the run: they are the owner's to read and write whatever the
// umask.  The output gets the mode the umask allows.
TEST_F(RunSafety, UmaskWithoutTheOwnersReadBit)
{
    const std::string reference = referenceOutput("cyrillic.doc");
    ASSERT_EQ(0, chmod(work().c_str(), 0777));
    copyFixture("cyrillic.doc", "in.doc");
    ASSERT_EQ(0, chmod(at("in.doc").c_str(), 0644));
    for (mode_t mask : {0477, 0777})
    {
        SCOPED_TRACE(mask);
        Launch launch;
        launch.args = {"in.doc"};
        launch.umask = mask;
        // Root reads whatever the mode; an ordinary user does not.
        launch.setUp = becomeUser;
        Outcome o = run(launch);
        EXPECT_EQ(0, o.status) << o.out << o.err;
        EXPECT_EQ(kAllRight, o.out);
        EXPECT_EQ(reference, readBinary(at("in.rtf")));
        EXPECT_EQ(0666u & ~mask, modeOf(at("in.rtf")));
        EXPECT_EQ((Names{"in.doc", "in.rtf"}), listDir(work()));
        std::remove(at("in.rtf").c_str());
    }
}

// A run killed without a chance to clean up (SIGKILL, the out-of-memory
// killer, a power loss) leaves its temporary file; the next run knows it
// for a leftover and converts.  While the run that made it still lives,
// even stopped, it is in use and the next run is refused.  Its child,
// stopped here before it could ask to die with the run, stays, but holds
// no lock of the run.
TEST_F(RunSafety, KilledRunsTemporaryFileIsReplaced)
{
    const std::string reference = referenceOutput("cyrillic.doc");
    copyFixture(kBench, "x.doc");
    Launch launch;
    launch.args = {"x.doc"};
    launch.cwd = work();
    TempDir firstCapture("lekvano-killed");
    Running killed(launch, firstCapture.dir());
    const pid_t child = childOf(killed);
    ASSERT_NE(0, child);
    kill(child, SIGSTOP);
    waitForMark(killed, at("x.tmp"));
    killed.signal(SIGSTOP);
    ASSERT_TRUE(carriesRunMark(at("x.tmp")));

    copyFixture("cyrillic.doc", "x.doc");
    Outcome refused = run({"x.doc"});
    EXPECT_EQ(255, refused.status);
    EXPECT_EQ("\n006: Temporary file x.tmp exists ", refused.out);

    killed.signal(SIGKILL);
    killed.wait();
    Outcome next = run({"x.doc"});
    // The child would stay stopped for ever; its number is taken again only
    // once it has ended.
    std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
    std::string name;
    if (comm >> name && name == "lekvano")
        kill(child, SIGKILL);
    EXPECT_EQ(0, next.status) << next.out << next.err;
    EXPECT_EQ(kAllRight, next.out);
    EXPECT_EQ(reference, readBinary(at("x.rtf")));
    EXPECT_EQ((Names{"x.doc", "x.rtf"}), listDir(work()));
}

// A run killed at its first lock, right after a file is made and before it
// is marked, leaves no file that later runs would take for another's: the
// file has no name yet.  The filter ends the program at its first flock.
TEST_F(RunSafety, RunKilledBeforeItsMarkLeavesNothingInTheWay)
{
    const std::string reference = referenceOutput("cyrillic.doc");
    copyFixture("cyrillic.doc", "x.doc");
    Launch launch;
    launch.args = {"x.doc"};
    launch.setUp = filterCalls({SYS_flock}, SECCOMP_RET_KILL_PROCESS);
    Outcome killed = run(launch);
    ASSERT_NE(124, killed.status) << "no system-call filter";
    EXPECT_EQ(SIGSYS, killed.signal);
    EXPECT_EQ(Names{"x.doc"}, listDir(work()));

    Outcome next = run({"x.doc"});
    EXPECT_EQ(0, next.status) << next.out << next.err;
    EXPECT_EQ(reference, readBinary(at("x.rtf")));
    EXPECT_EQ((Names{"x.doc", "x.rtf"}), listDir(work()));
}

// The temporary file is named only once the child is made; a name taken
// in the meantime (the filter answers as if it were) is refused as one
// taken before, the child ends and nothing of the run stays.
TEST_F(RunSafety, TemporaryNameTakenWhileTheChildStarts)
{
    copyFixture(kBench, "x.doc");
    Launch launch;
    launch.args = {"x.doc"};
    launch.setUp = filterCalls({SYS_linkat}, SECCOMP_RET_ERRNO | EEXIST);
    Outcome o = run(launch);
    ASSERT_NE(124, o.status) << "no system-call filter";
    EXPECT_EQ(255, o.status);
    EXPECT_EQ("\n006: Temporary file x.tmp exists ", o.out);
    EXPECT_EQ(Names{"x.doc"}, listDir(work()));
}

// Nothing of the output is made before the document has been read: a run
// on a file that is no Word document leaves the output's folder as it was,
// even a killed run's leftover that a run writing there would remove.
TEST_F(RunSafety, DocumentNotReadLeavesTheOutputFolderAlone)
{
    writeBinary(at("notword.doc"), "plain text, no Word file\n");
    const std::string leftover = ".lekvano-0123456789abcdef";
    writeBinary(at(leftover), "a killed run's output");
    const char mark[] = "a file of a lekvano run";
    if (setxattr(at(leftover).c_str(), "user.lekvano.run", mark, sizeof(mark) - 1, 0) != 0)
        LEKVANO_MISSING("no user attributes on the file system of " + work());
    Outcome o = run({"notword.doc"});
    EXPECT_EQ(255, o.status);
    EXPECT_EQ(kReadError, o.out);
    EXPECT_EQ((Names{leftover, "notword.doc"}), listDir(work()));
}

// A killed run's unfinished output, under its hidden name, goes when a
// later run writes the same output; a hidden file that no run made stays.
TEST_F(RunSafety, KilledRunsHiddenOutputIsRemovedByTheNext)
{
    copyFixture(kBench, "b.doc");
    writeBinary(at(".lekvano-0123456789abcdef"), "a file of the user's");
    Launch launch;
    launch.args = {"b.doc"};
    launch.cwd = work();
    auto leftover = [this]() {
        for (const std::string& name : listDir(work()))
            if (name.compare(0, 9, ".lekvano-") == 0 && name != ".lekvano-0123456789abcdef")
                return true;
        return false;
    };
    auto markedLeftover = [this]() {
        for (const std::string& name : listDir(work()))
            if (name.compare(0, 9, ".lekvano-") == 0 && name != ".lekvano-0123456789abcdef" &&
                carriesRunMark(at(name)))
                return true;
        return false;
    };
    // The rewrite is short: a run is killed as soon as its hidden output
    // carries its mark, until one is killed before the rename.
    for (int attempt = 0; attempt < 20 && !leftover(); attempt++)
    {
        Running r(launch, capture());
        bool seen = false;
        while (!seen && !r.ended())
            seen = markedLeftover();
        if (seen)
            r.signal(SIGKILL);
        r.wait();
        std::remove(at("b.tmp").c_str());
        std::remove(at("b.rtf").c_str());
    }
    ASSERT_TRUE(leftover()) << "no run was killed during its rewrite";

    Outcome o = run({"b.doc"});
    EXPECT_EQ(0, o.status) << o.out << o.err;
    EXPECT_EQ((Names{".lekvano-0123456789abcdef", "b.doc", "b.rtf"}), listDir(work()));
    EXPECT_EQ("a file of the user's", readBinary(at(".lekvano-0123456789abcdef")));
}

// Every signal that would end the program and can be caught removes the
// files of the run, as SIGTERM does.
TEST_F(RunSafety, EveryCatchableEndingSignalCleansUp)
{
    for (int sig : {SIGXCPU, SIGBUS, SIGSEGV, SIGABRT, SIGSYS, SIGTRAP, SIGFPE, SIGILL, SIGIO, SIGPWR,
                    SIGSTKFLT, SIGRTMIN, SIGRTMAX})
    {
        SCOPED_TRACE(strsignal(sig));
        copyFixture(kBench, "b.doc");
        Launch launch;
        launch.args = {"b.doc"};
        launch.cwd = work();
        launch.setUp = [sig]() {
            struct rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            signal(sig, SIG_DFL);
        };
        Running r(launch, capture());
        waitFor(r, at("b.tmp"));
        r.signal(sig);
        Outcome o = r.wait();
        EXPECT_EQ(sig, o.signal);
        EXPECT_EQ(Names{"b.doc"}, listDir(work()));
        std::remove(at("b.rtf").c_str());
    }
}

// Failures that are not the document's: no process can be made, a limit
// of the caller's, a signal from outside.  They are save errors (254),
// which the folder recipe does not take for damaged files, and the cause
// is named on standard error.
TEST_F(RunSafety, FailuresNotOfTheDocumentAreSaveErrors)
{
    if (geteuid() != 0)
        LEKVANO_MISSING("a process limit binds only an ordinary user");
    ASSERT_EQ(0, chmod(work().c_str(), 0777));
    copyFixture("cyrillic.doc", "in.doc");
    const std::string greedy = std::string(LEKVANO_FIXTURES) + "/../../fuzz/library-faults/word/alloc_2gib_bte.doc";
    ASSERT_TRUE(writeBinary(at("greedy.doc"), readBinary(greedy)));
    const struct Case
    {
        const char* what;
        const char* input;
        std::function<void()> setUp;
        std::string err;
    } cases[] = {
        {"no process can be made", "in.doc",
         []() {
#if defined(__SANITIZE_ADDRESS__)
             // The leak check at the end needs a process of its own.
             setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);
#endif
             becomeUser();
             struct rlimit one{1, 1};
             setrlimit(RLIMIT_NPROC, &one);
         },
         "lekvano: in.doc: could not start the reading process: " + std::string(std::strerror(EAGAIN)) + "\n"},
#if !defined(__SANITIZE_ADDRESS__)
        // The sanitizers' type checks need descriptors of their own, and
        // their shadow memory more address space than any such limit.
        // The output's folder, opened when the output is checked, takes
        // the one descriptor left past the standard streams; the run's own
        // for the temporary file is the first one past the limit.
        {"a descriptor limit", "in.doc",
         []() {
             for (int fd = 3; fd < 64; fd++)
                 close(fd);
             struct rlimit five{5, 5};
             setrlimit(RLIMIT_NOFILE, &five);
         },
         "lekvano: in.tmp: " + std::string(std::strerror(EMFILE)) + "\n"},
        {"an address-space limit below the memory bound", "greedy.doc",
         []() {
             struct rlimit space{150ULL << 20, 150ULL << 20};
             setrlimit(RLIMIT_AS, &space);
         },
         "lekvano: greedy.doc: out of memory under a limit the caller set\n"},
#endif
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Launch launch;
        launch.args = {c.input};
        launch.setUp = c.setUp;
        Outcome o = run(launch);
        EXPECT_EQ(254, o.status);
        EXPECT_EQ(kSaveError, o.out);
        EXPECT_EQ(c.err, o.err);
        EXPECT_EQ((Names{"greedy.doc", "in.doc"}), listDir(work()));
    }

    // The reading process killed from outside.
    copyFixture(kBench, "b.doc");
    Launch launch;
    launch.args = {"b.doc"};
    launch.cwd = work();
    Running r(launch, capture());
    const pid_t child = childOf(r);
    ASSERT_NE(0, child);
    kill(child, SIGKILL);
    Outcome killed = r.wait();
    EXPECT_EQ(254, killed.status);
    EXPECT_EQ(kSaveError, killed.out);
    EXPECT_EQ("lekvano: b.doc: the reading process ended by signal 9\n", killed.err);
    EXPECT_EQ((Names{"b.doc", "greedy.doc", "in.doc"}), listDir(work()));
}

// Each failure names its file and cause in one line on standard error,
// besides its message and status on standard output.
TEST_F(RunSafety, FailuresAreNamedOnStandardError)
{
    copyFixture("cyrillic.doc", "in.doc");
    writeBinary(at("notword.doc"), "plain text, no Word file\n");
    writeBinary(at("greedy.doc"),
                readBinary(std::string(LEKVANO_FIXTURES) + "/../../fuzz/library-faults/word/alloc_2gib_bte.doc"));
    writeBinary(at("in.tmp"), "the user's own file");
    ASSERT_EQ(0, mkdir(at("sub").c_str(), 0700));
    const struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"notword.doc"}, 255, kReadError, "lekvano: notword.doc: not a Word file\n"},
        {{"greedy.doc"}, 255, kReadError, "lekvano: greedy.doc: memory bound passed\n"},
        {{"missing.doc"}, 255, kReadError, "lekvano: missing.doc: " + std::string(std::strerror(ENOENT)) + "\n"},
        {{"sub", "x.rtf"}, 255, kReadError, "lekvano: sub: not a regular file\n"},
        {{"in.doc"}, 255, "\n006: Temporary file in.tmp exists ",
         "lekvano: in.tmp: in the way of the temporary file, and no leftover of an ended run\n"},
        {{"notword.doc", "no/x.rtf"}, 253, "\n002: Can not create no/x.rtf ",
         "lekvano: no/x.rtf: " + std::string(std::strerror(ENOENT)) + "\n"},
        {{"in.doc", "in.doc"}, 255, "\n004: Output file in.doc would overwrite in.doc ",
         "lekvano: in.doc: would overwrite in.doc\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args.front());
        Outcome o = run(c.args);
        EXPECT_EQ(c.status, o.status);
        EXPECT_EQ(c.out, o.out);
        EXPECT_EQ(c.err, o.err);
    }
}

// An output folder the user cannot write into, or another user's output
// in a sticky folder, is refused before the document is read.
TEST_F(RunSafety, OutputThatCannotBePlacedIsRefusedFirst)
{
    if (geteuid() != 0)
        LEKVANO_MISSING("another user's files need root");
    ASSERT_EQ(0, chmod(work().c_str(), 0777));
    writeBinary(at("notword.doc"), "plain text, no Word file\n");
    const std::string closed = m_root.path("closed");
    const std::string sticky = m_root.path("sticky");
    ASSERT_EQ(0, mkdir(closed.c_str(), 0755));
    ASSERT_EQ(0, mkdir(sticky.c_str(), 0777));
    ASSERT_EQ(0, chmod(sticky.c_str(), 01777));
    writeBinary(sticky + "/out.rtf", "another user's output");
    ASSERT_EQ(0, chown((sticky + "/out.rtf").c_str(), kOtherUser, kOtherUser));
    ASSERT_EQ(0, chmod((sticky + "/out.rtf").c_str(), 0666));
    for (const std::string& out : {closed + "/out.rtf", sticky + "/out.rtf"})
    {
        SCOPED_TRACE(out);
        Launch launch;
        launch.args = {"notword.doc", out};
        launch.setUp = becomeUser;
        Outcome o = run(launch);
        EXPECT_EQ(253, o.status);
        EXPECT_EQ("\n002: Can not create " + out + " ", o.out);
        EXPECT_EQ(Names{"notword.doc"}, listDir(work()));
    }
    EXPECT_EQ("another user's output", readBinary(sticky + "/out.rtf"));
}

// A temporary file that cannot be removed at the end (its folder was made
// unwritable during the run) does not undo the complete output, but it is
// named on standard error.
TEST_F(RunSafety, TemporaryFileThatCannotBeRemovedIsNamed)
{
    if (geteuid() != 0)
        LEKVANO_MISSING("a folder closed to the run needs another user");
    const std::string reference = referenceOutput(kBench);
    const std::string out = m_root.path("out");
    ASSERT_EQ(0, mkdir(out.c_str(), 0777));
    ASSERT_EQ(0, chmod(out.c_str(), 0777));
    ASSERT_EQ(0, chmod(work().c_str(), 0777));
    copyFixture(kBench, "x.doc");
    Launch launch;
    launch.args = {"x.doc", out + "/x.rtf"};
    launch.cwd = work();
    launch.setUp = becomeUser;
    Running r(launch, capture());
    const pid_t child = childOf(r);
    waitForMark(r, at("x.tmp"));
    r.signal(SIGSTOP);
    if (child)
        kill(child, SIGSTOP);
    ASSERT_EQ(0, chmod(work().c_str(), 0555));
    r.signal(SIGCONT);
    if (child)
        kill(child, SIGCONT);
    Outcome o = r.wait();
    ASSERT_EQ(0, chmod(work().c_str(), 0777));
    EXPECT_EQ(0, o.status) << o.out;
    EXPECT_EQ(kAllRight, o.out);
    EXPECT_EQ(reference, readBinary(out + "/x.rtf"));
    EXPECT_EQ("lekvano: x.tmp: could not be removed: " + std::string(std::strerror(EACCES)) + "\n", o.err);
}

// A look at the temporary file that fails while the run removes it at the
// end is named with the error the system gave; the output is complete, and
// the next run removes the file as a leftover.  The program is held at
// every look at a name in a folder it holds, and each once the output has
// its name fails.
TEST_F(RunSafety, FailedLookAtTheTemporaryFileIsNamedAsItFailed)
{
    const std::string reference = referenceOutput("cyrillic.doc");
    const std::vector<struct sock_filter> looksInFolders = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_newfstatat, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(AT_FDCWD), 2, 0),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[3])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AT_SYMLINK_NOFOLLOW, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
    };
    for (int error : {EIO, EACCES})
    {
        SCOPED_TRACE(std::strerror(error));
        copyFixture("cyrillic.doc", "in.doc");
        std::remove(at("out.rtf").c_str());
        HeldAtCall held(looksInFolders);
        Running r(held.launch({"in.doc", "out.rtf"}, work()), capture());
        bool failed = false;
        held.answer(r, [&]() {
            if (!exists(at("out.rtf")))
                return 0;
            failed = true;
            return error;
        });
        Outcome o = r.wait();
        ASSERT_NE(124, o.status) << "no system-call filter";
        ASSERT_TRUE(failed) << "no look once the output had its name";
        EXPECT_EQ(0, o.status) << o.out;
        EXPECT_EQ(kAllRight, o.out);
        EXPECT_EQ("lekvano: in.tmp: could not be removed: " + std::string(std::strerror(error)) + "\n", o.err);
        EXPECT_EQ(reference, readBinary(at("out.rtf")));
        EXPECT_EQ((Names{"in.doc", "in.tmp", "out.rtf"}), listDir(work()));

        Outcome next = run({"in.doc", "out.rtf"});
        EXPECT_EQ(0, next.status) << next.out << next.err;
        EXPECT_EQ((Names{"in.doc", "out.rtf"}), listDir(work()));
    }
}

// An output folder that can no longer be written when the new output is
// to take the output's place: "002", and the new output, which cannot be
// removed either, is named on standard error like the temporary file; the
// next run removes both as leftovers.  The filter refuses every rename and
// removal as the closed folders would.
TEST_F(RunSafety, HiddenOutputThatCannotBeRemovedIsNamed)
{
    const std::string reference = referenceOutput("cyrillic.doc");
    const std::string out = m_root.path("out");
    ASSERT_EQ(0, mkdir(out.c_str(), 0755));
    copyFixture("cyrillic.doc", "x.doc");
    Launch launch;
    launch.args = {"x.doc", out + "/x.rtf"};
    std::vector<int> calls = {SYS_renameat, SYS_renameat2, SYS_unlinkat};
#if defined(SYS_rename) && defined(SYS_unlink)
    calls.insert(calls.end(), {SYS_rename, SYS_unlink});  // the older calls, where the system has them
#endif
    launch.setUp = filterCalls(calls, SECCOMP_RET_ERRNO | EACCES);
    Outcome o = run(launch);
    ASSERT_NE(124, o.status) << "no system-call filter";
    EXPECT_EQ(253, o.status);
    EXPECT_EQ("\n002: Can not create " + out + "/x.rtf ", o.out);
    const Names left = listDir(out);
    ASSERT_EQ(1u, left.size());
    ASSERT_EQ(0u, left[0].find(".lekvano-"));
    EXPECT_TRUE(carriesRunMark(out + "/" + left[0]));
    const std::string denied = std::strerror(EACCES);
    EXPECT_EQ("lekvano: " + out + "/x.rtf: " + denied + "\n" + "lekvano: " + out + "/" + left[0] +
                  ": could not be removed: " + denied + "\n" + "lekvano: x.tmp: could not be removed: " + denied +
                  "\n",
              o.err);

    Outcome next = run({"x.doc", out + "/x.rtf"});
    EXPECT_EQ(0, next.status) << next.out << next.err;
    EXPECT_EQ(reference, readBinary(out + "/x.rtf"));
    EXPECT_EQ(Names{"x.rtf"}, listDir(out));
    EXPECT_EQ(Names{"x.doc"}, listDir(work()));
}

// Marks a file as a run's own under name, as a run that was killed leaves
// it: the mark names the name the run gave the file, and no lock holds it.
bool markAsLeftOver(const std::string& path, const std::string& name)
{
    const std::string mark = "a file of a lekvano run named " + name;
    return setxattr(path.c_str(), "user.lekvano.run", mark.data(), mark.size(), 0) == 0;
}

// Hidden names taken in advance in the output's folder, even all the
// names the output's own name gives, do not stop the run, nor are they
// touched: the run takes a random name then.
TEST_F(RunSafety, HiddenNamesTakenInAdvance)
{
    const std::string reference = referenceOutput("cyrillic.doc");
    copyFixture("cyrillic.doc", "in.doc");
    for (unsigned turn = 0; turn < 4; turn++)
        writeBinary(at(hiddenNameOf("in.rtf", turn)), "another user's file");
    Outcome o = run({"in.doc"});
    EXPECT_EQ(0, o.status) << o.out;
    EXPECT_EQ(reference, readBinary(at("in.rtf")));
    EXPECT_EQ(6u, listDir(work()).size());
    for (unsigned turn = 0; turn < 4; turn++)
        EXPECT_EQ("another user's file", readBinary(at(hiddenNameOf("in.rtf", turn))));
}

// A run looks for leftovers of killed runs only under the hidden names its
// output's own name gives, under every one of them, also where an earlier
// one is free: each there goes, whatever else the folder holds stays, and the folder is never read as a whole (a filter
// ends the program at the first read of a folder's entries).
TEST_F(RunSafety, LeftoversAreLookedForUnderTheOutputsOwnNames)
{
    const std::string reference = referenceOutput("cyrillic.doc");
    copyFixture("cyrillic.doc", "in.doc");
    const std::string own0 = hiddenNameOf("in.rtf", 0);
    const std::string own1 = hiddenNameOf("in.rtf", 1);
    const std::string others = hiddenNameOf("other.rtf", 0);
    const std::string random = ".lekvano-0123456789abcdef";
    const struct Case
    {
        const char* what;
        Names leftovers;  // marked as left under their names
        Names users;      // files no run made
        Names stay;
    } cases[] = {
        {"the first name", {own0, others, random}, {}, {others, random}},
        {"the second name, the first a user's", {own1}, {own0}, {own0}},
        {"every name, the first free", {own1, hiddenNameOf("in.rtf", 2), hiddenNameOf("in.rtf", 3)}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const std::string& name : c.leftovers)
        {
            writeBinary(at(name), "a killed run's output");
            if (!markAsLeftOver(at(name), name))
                LEKVANO_MISSING("no user attributes on the file system of " + work());
        }
        for (const std::string& name : c.users)
            writeBinary(at(name), "a file of the user's");
        Launch launch;
        launch.args = {"in.doc"};
#if !defined(__SANITIZE_ADDRESS__)
        // The leak check of the sanitizers' build reads a folder of its
        // own (the process's threads), so the filter is left out there.
        std::vector<int> calls = {SYS_getdents64};
#if defined(SYS_getdents)
        calls.push_back(SYS_getdents);  // the older call, where the system has it
#endif
        launch.setUp = filterCalls(calls, SECCOMP_RET_KILL_PROCESS);
#endif
        Outcome o = run(launch);
        ASSERT_NE(124, o.status) << "no system-call filter";
        EXPECT_EQ(0, o.status) << o.out << o.err;
        EXPECT_EQ(reference, readBinary(at("in.rtf")));
        Names expected = c.stay;
        expected.insert(expected.end(), {"in.doc", "in.rtf"});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, listDir(work()));
        for (const std::string& name : c.stay)
            EXPECT_NE("", readBinary(at(name)));
        for (const std::string& name : listDir(work()))
            if (name != "in.doc")
                std::remove(at(name).c_str());
    }
}

// A marked file no lock holds is a leftover only under the name its mark
// gives: a file handed over, copied or renamed with a run's mark, or one
// marked by no run of this kind, is refused as another's.
TEST_F(RunSafety, LeftoverIsKnownByTheNameItsMarkGives)
{
    const std::string reference = referenceOutput("cyrillic.doc");
    copyFixture("cyrillic.doc", "x.doc");
    const struct Case
    {
        const char* mark;
        bool leftover;
    } cases[] = {
        {"a file of a lekvano run named x.tmp", true},
        {"a file of a lekvano run named .lekvano-0123456789abcdef", false},
        {"a file of a lekvano run named x.tmpx", false},
        {"a file of a lekvano run", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mark);
        writeBinary(at("x.tmp"), "marked");
        if (setxattr(at("x.tmp").c_str(), "user.lekvano.run", c.mark, std::strlen(c.mark), 0) != 0)
            LEKVANO_MISSING("no user attributes on the file system of " + work());
        Outcome o = run({"x.doc"});
        if (c.leftover)
        {
            EXPECT_EQ(0, o.status) << o.out << o.err;
            EXPECT_EQ(reference, readBinary(at("x.rtf")));
            EXPECT_EQ((Names{"x.doc", "x.rtf"}), listDir(work()));
        }
        else
        {
            EXPECT_EQ(255, o.status);
            EXPECT_EQ("\n006: Temporary file x.tmp exists ", o.out);
            EXPECT_EQ("marked", readBinary(at("x.tmp")));
        }
        std::remove(at("x.tmp").c_str());
        std::remove(at("x.rtf").c_str());
    }
}

// A run whose lock on its own file cannot be taken (a network file system
// without its lock service answers ENOLCK) stops before it converts, as a
// failure that is not the document's, and leaves nothing: a marked file no
// lock holds would be taken for a leftover by the next run while this one
// still wrote it.
TEST_F(RunSafety, LockThatCannotBeTakenStopsTheRun)
{
    copyFixture("cyrillic.doc", "x.doc");
    writeBinary(at("x.rtf"), "the previous output");
    Launch launch;
    launch.args = {"x.doc"};
    launch.setUp = filterCalls({SYS_flock}, SECCOMP_RET_ERRNO | ENOLCK);
    Outcome o = run(launch);
    ASSERT_NE(124, o.status) << "no system-call filter";
    EXPECT_EQ(254, o.status);
    EXPECT_EQ(kSaveError, o.out);
    EXPECT_EQ("lekvano: x.tmp: " + std::string(std::strerror(ENOLCK)) + "\n", o.err);
    EXPECT_EQ("the previous output", readBinary(at("x.rtf")));
    EXPECT_EQ((Names{"x.doc", "x.rtf"}), listDir(work()));
}

// A group member replaces another user's output that its owner may only
// read (0464) in a folder they share: the new output keeps the mode and
// the user's note, and not the run's mark, which would make it a leftover
// for a later run.  Named like another input's temporary file, it stays
// when that input is converted.
TEST_F(RunSafety, OutputReplacedUnderAReadOnlyOwnerKeepsNotesNotTheMark)
{
    if (geteuid() != 0)
        LEKVANO_MISSING("files of other users need root");
    const std::string reference = referenceOutput("cyrillic.doc");
    copyFixture("cyrillic.doc", "a.doc");
    copyFixture("cyrillic.doc", "b.doc");
    ASSERT_EQ(0, chown(work().c_str(), 0, kGroup));
    ASSERT_EQ(0, chmod(work().c_str(), 0775));
    writeBinary(at("b.tmp"), "the previous output");
    ASSERT_EQ(0, chown(at("b.tmp").c_str(), kOtherUser, kGroup));
    ASSERT_EQ(0, chmod(at("b.tmp").c_str(), 0464));
    if (setxattr(at("b.tmp").c_str(), "user.note", "scanner", 7, 0) != 0)
        LEKVANO_MISSING("no user attributes on the file system of " + work());

    Outcome o = runAsUser({"a.doc", "b.tmp"});
    EXPECT_EQ(0, o.status) << o.out << o.err;
    EXPECT_EQ(reference, readBinary(at("b.tmp")));
    EXPECT_FALSE(carriesRunMark(at("b.tmp")));
    char value[16] = {};
    EXPECT_EQ(7, getxattr(at("b.tmp").c_str(), "user.note", value, sizeof(value)));
    EXPECT_STREQ("scanner", value);
    EXPECT_EQ(0464u, modeOf(at("b.tmp")));

    Outcome other = run({"b.doc"});
    EXPECT_EQ(255, other.status);
    EXPECT_EQ("\n006: Temporary file b.tmp exists ", other.out);
    EXPECT_EQ(reference, readBinary(at("b.tmp")));
    EXPECT_EQ((Names{"a.doc", "b.doc", "b.tmp"}), listDir(work()));
}

// The output neither made nor written: "002", 253, and why on standard
// error.
void expectNoOutput(const Outcome& o, const std::string& out, int error)
{
    EXPECT_EQ(253, o.status);
    EXPECT_EQ("\n002: Can not create " + out + " ", o.out);
    EXPECT_EQ("lekvano: " + out + ": " + std::strerror(error) + "\n", o.err);
}

// Steps on the output that fail fail the run, and the old output stays as
// it was: the run's mark that cannot be taken off the new output (success
// never comes with a marked output), and a look at the file at the
// output's name that fails other than with "no such file" (the output is
// not taken for a new one).  The filters fail every removal of an
// attribute, and every opening of a file (no folder) by its place alone.
TEST_F(RunSafety, FailedStepsOnTheOutputFailTheRun)
{
    copyFixture("cyrillic.doc", "in.doc");
    const struct Case
    {
        const char* what;
        std::function<void()> filter;
    } cases[] = {
        {"the mark taken off", filterCalls({SYS_fremovexattr}, SECCOMP_RET_ERRNO | EIO)},
        {"the look at the output",
         []() {
             setFilter({
                 BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
                 BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 4),
                 BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[2])),
                 BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_DIRECTORY, 2, 0),
                 BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_PATH, 0, 1),
                 BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
                 BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
             });
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        writeBinary(at("out.rtf"), "the previous output");
        ASSERT_EQ(0, chmod(at("out.rtf").c_str(), 0600));
        Launch launch;
        launch.args = {"in.doc", "out.rtf"};
        launch.setUp = c.filter;
        Outcome o = run(launch);
        ASSERT_NE(124, o.status) << "no system-call filter";
        expectNoOutput(o, "out.rtf", EIO);
        EXPECT_EQ("the previous output", readBinary(at("out.rtf")));
        EXPECT_EQ(0600u, modeOf(at("out.rtf")));
        EXPECT_EQ((Names{"in.doc", "out.rtf"}), listDir(work()));
    }
}

// Stops the program and its reading process once the temporary file is
// marked, while the document is read, does what act does, and lets both
// go on; false when the run ended first.
bool whileTheDocumentIsRead(Running& r, const std::string& temporary, const std::function<void()>& act)
{
    const pid_t child = childOf(r);
    waitForMark(r, temporary);
    r.signal(SIGSTOP);
    if (child)
        kill(child, SIGSTOP);
    const bool caught = child != 0 && !r.ended() && carriesRunMark(temporary);
    if (caught)
        act();
    r.signal(SIGCONT);
    if (child)
        kill(child, SIGCONT);
    return caught;
}

// The hidden names left in a folder.
Names hiddenIn(const std::string& folder)
{
    Names hidden;
    for (const std::string& name : listDir(folder))
        if (name.compare(0, 9, ".lekvano-") == 0)
            hidden.push_back(name);
    return hidden;
}

// The output's folder swapped for a link to another folder while the
// document is read, or while the run writes the new output: the new
// output still takes the old one's place in the folder the run opened
// when it checked the output, with that file's owner, and the link's
// folder, with a private file of the same name, is not touched.  The run
// is stopped at that moment; the rewrite is short, so runs are tried
// until one is caught with its new output.
TEST_F(RunSafety, OutputFolderSwappedForALinkMidRun)
{
    const std::string reference = referenceOutput(kBench);
    copyFixture(kBench, "x.doc");
    const std::string out = m_root.path("out");
    const std::string moved = m_root.path("moved");
    const std::string mine = m_root.path("mine");
    ASSERT_EQ(0, mkdir(mine.c_str(), 0755));
    writeBinary(mine + "/x.rtf", "a file of the link's folder");
    ASSERT_EQ(0, chmod((mine + "/x.rtf").c_str(), 0600));
    const bool root = geteuid() == 0;
    auto swap = [&]() {
        rename(out.c_str(), moved.c_str());
        symlink(mine.c_str(), out.c_str());
    };
    for (bool whileRead : {true, false})
    {
        SCOPED_TRACE(whileRead ? "while the document is read" : "while the new output is written");
        bool caught = false;
        for (int attempt = 0; attempt < 20 && !caught; attempt++)
        {
            std::system(("rm -rf '" + out + "' '" + moved + "'").c_str());
            ASSERT_EQ(0, mkdir(out.c_str(), 0755));
            writeBinary(out + "/x.rtf", "the previous output");
            if (root)
            {
                ASSERT_EQ(0, chown((out + "/x.rtf").c_str(), kOtherUser, kGroup));
            }
            Launch launch;
            launch.args = {"x.doc", out + "/x.rtf"};
            launch.cwd = work();
            Running r(launch, capture());
            if (whileRead)
                caught = whileTheDocumentIsRead(r, at("x.tmp"), swap);
            else
            {
                while (hiddenIn(out).empty() && !r.ended())
                    std::this_thread::yield();
                r.signal(SIGSTOP);
                caught = !hiddenIn(out).empty() && !r.ended();
                if (caught)
                    swap();
                r.signal(SIGCONT);
            }
            Outcome o = r.wait();
            EXPECT_EQ(0, o.status) << o.out << o.err;
        }
        ASSERT_TRUE(caught) << "no run was caught at that moment";
        EXPECT_EQ(reference, readBinary(moved + "/x.rtf"));
        EXPECT_EQ(Names{"x.rtf"}, listDir(moved));
        EXPECT_EQ("a file of the link's folder", readBinary(mine + "/x.rtf"));
        EXPECT_EQ(0600u, modeOf(mine + "/x.rtf"));
        EXPECT_EQ(Names{"x.rtf"}, listDir(mine));
        struct stat st{};
        ASSERT_EQ(0, stat((moved + "/x.rtf").c_str(), &st));
        EXPECT_EQ(root ? kOtherUser : geteuid(), st.st_uid);
    }
}

// What the new output gets is decided by the file the run found at the
// output's name when it checked it, before the read.  A file another user
// puts at the name during the run, where there was none or in place of
// the checked one (moved aside), decides nothing: the new output takes the
// name with what the check decided.  Run by root, with a umask that keeps
// others out, in a sticky, world-writable folder.
TEST_F(RunSafety, FileAtTheOutputsNameChangedDuringTheRun)
{
    if (geteuid() != 0)
        LEKVANO_MISSING("another user's file needs root");
    const std::string reference = referenceOutput(kBench);
    ASSERT_FALSE(reference.empty());
    copyFixture(kBench, "x.doc");
    const std::string shared = m_root.path("shared");
    const std::string out = shared + "/out.rtf";
    const std::string aside = shared + "/aside.rtf";
    const struct Case
    {
        const char* what;
        bool checked;  // a file of the runner's own is at the name at the start
        bool put;      // another user's file is put at the name
    } cases[] = {
        {"a file put where none was", false, true},
        {"the checked file moved aside for another", true, true},
        {"the checked file moved aside", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::system(("rm -rf '" + shared + "'").c_str());
        ASSERT_EQ(0, mkdir(shared.c_str(), 0700));
        ASSERT_EQ(0, chmod(shared.c_str(), 01777));
        if (c.checked)
        {
            ASSERT_TRUE(writeBinary(out, "the runner's previous output"));
            ASSERT_EQ(0, chmod(out.c_str(), 0640));
            if (setxattr(out.c_str(), "user.origin", "checked", 7, 0) != 0)
                LEKVANO_MISSING("no user attributes here");
        }
        Launch launch;
        launch.args = {"x.doc", out};
        launch.cwd = work();
        launch.umask = 077;
        Running r(launch, capture());
        const bool caught = whileTheDocumentIsRead(r, at("x.tmp"), [&]() {
            if (c.checked)
                rename(out.c_str(), aside.c_str());
            if (c.put)
            {
                writeBinary(out, "another user's file");
                chown(out.c_str(), kOtherUser, kOtherUser);
                chmod(out.c_str(), 0644);
                setxattr(out.c_str(), "user.origin", "put", 3, 0);
            }
        });
        ASSERT_TRUE(caught) << "the run ended before it could be stopped";
        Outcome o = r.wait();
        EXPECT_EQ(0, o.status) << o.out << o.err;
        EXPECT_EQ(reference, readBinary(out));
        struct stat st{};
        ASSERT_EQ(0, stat(out.c_str(), &st));
        EXPECT_EQ(0u, st.st_uid);
        EXPECT_EQ(0u, st.st_gid);
        EXPECT_EQ(c.checked ? 0640u : 0600u, st.st_mode & 07777);
        char origin[16] = {};
        const ssize_t got = getxattr(out.c_str(), "user.origin", origin, sizeof(origin));
        if (c.checked)
            EXPECT_EQ("checked", std::string(origin, got > 0 ? size_t(got) : 0));
        else
            EXPECT_EQ(-1, got);
        if (c.checked)
        {
            EXPECT_EQ("the runner's previous output", readBinary(aside));
        }
        EXPECT_EQ(Names{}, hiddenIn(shared));
        EXPECT_EQ(Names{"x.doc"}, listDir(work()));
    }
}

// In a sticky folder a file that belongs neither to the user running the
// program nor to the folder's owner is refused before the read, and left
// as it is, for root too, as the kernel protects regular files there.
TEST_F(RunSafety, StickyFolderRefusesOthersFilesToRootToo)
{
    if (geteuid() != 0)
        LEKVANO_MISSING("files of other users need root");
    const std::string reference = referenceOutput("cyrillic.doc");
    copyFixture("cyrillic.doc", "in.doc");
    const std::string sticky = m_root.path("sticky");
    const std::string out = sticky + "/out.rtf";
    const struct Case
    {
        const char* what;
        uid_t folderOwner;
        uid_t fileOwner;
        bool replaced;
    } cases[] = {
        {"another user's file", 0, kOtherUser, false},
        {"the folder owner's file", kOtherUser, kOtherUser, true},
        {"the runner's file in another's folder", kOtherUser, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::system(("rm -rf '" + sticky + "'").c_str());
        ASSERT_EQ(0, mkdir(sticky.c_str(), 0700));
        ASSERT_EQ(0, chown(sticky.c_str(), c.folderOwner, c.folderOwner));
        ASSERT_EQ(0, chmod(sticky.c_str(), 01777));
        ASSERT_TRUE(writeBinary(out, "the previous output"));
        ASSERT_EQ(0, chown(out.c_str(), c.fileOwner, c.fileOwner));
        ASSERT_EQ(0, chmod(out.c_str(), 0644));
        Outcome o = run({"in.doc", out});
        struct stat st{};
        ASSERT_EQ(0, stat(out.c_str(), &st));
        EXPECT_EQ(c.fileOwner, st.st_uid);
        EXPECT_EQ(0644u, st.st_mode & 07777);
        if (c.replaced)
        {
            EXPECT_EQ(0, o.status) << o.out << o.err;
            EXPECT_EQ(reference, readBinary(out));
        }
        else
        {
            expectNoOutput(o, out, EPERM);
            EXPECT_EQ("the previous output", readBinary(out));
        }
        EXPECT_EQ(Names{"out.rtf"}, listDir(sticky));
        EXPECT_EQ(Names{"in.doc"}, listDir(work()));
    }
}

// The user attributes or the access ACL of the output to be replaced that
// cannot be read fail the run before the read, as those that cannot be
// copied do: "002", and the old output stays as it was, with its mode and
// notes.  A group member may write, but not read, another user's output
// (0620) with a note; the other failures are brought about by a
// system-call filter: the list of attributes, every read of one, only the
// size asked for or only the value; and a value or list that has grown
// whenever it is read (ERANGE at every read after its size), which would
// keep the run reading it for ever.
TEST_F(RunSafety, AttributesThatCannotBeReadFailTheRun)
{
    if (geteuid() != 0)
        LEKVANO_MISSING("files of other users need root");
    if (!lekvano_test::haveTool("setfacl"))
        LEKVANO_MISSING("no setfacl (Debian package acl)");
    copyFixture("cyrillic.doc", "in.doc");
    ASSERT_EQ(0, chown(work().c_str(), 0, kGroup));
    ASSERT_EQ(0, chmod(work().c_str(), 0775));
    const std::vector<int> lists = {SYS_listxattr, SYS_llistxattr, SYS_flistxattr};
    const std::vector<int> reads = {SYS_getxattr, SYS_lgetxattr, SYS_fgetxattr};
    // Fails with error the calls that ask for a size (a size argument,
    // the one at sizeAt, of zero), or those that read what is there.
    auto sizedWhere = [](std::vector<int> calls, unsigned sizeAt, bool zeroSize, int error) {
        return [calls, sizeAt, zeroSize, error]() {
            std::vector<struct sock_filter> code = onCalls(calls);
            code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                                    static_cast<uint32_t>(offsetof(struct seccomp_data, args) + 8 * sizeAt)));
            const uint8_t fail = 0;
            const uint8_t allow = 1;
            code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, zeroSize ? fail : allow, zeroSize ? allow : fail));
            code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<uint32_t>(error)));
            code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
            setFilter(code);
        };
    };
    auto readsWhere = [&](bool zeroSize) { return sizedWhere(reads, 3, zeroSize, EIO); };
    const struct Case
    {
        const char* what;
        mode_t mode;
        bool note;
        bool acl;
        bool asMember;
        std::function<void()> filter;
        int error;
    } cases[] = {
        {"a note the member may not read", 0620, true, false, true, nullptr, EACCES},
        {"the list", 0600, true, false, false, filterCalls(lists, SECCOMP_RET_ERRNO | EIO), EIO},
        {"a note and the ACL", 0640, true, true, false, filterCalls(reads, SECCOMP_RET_ERRNO | EIO), EIO},
        {"every size asked for", 0600, true, false, false, readsWhere(true), EIO},
        {"every value read after its size", 0600, true, false, false, readsWhere(false), EIO},
        {"a value grown at every read", 0600, true, false, false, sizedWhere(reads, 3, false, ERANGE), ERANGE},
        {"a list grown at every read", 0600, true, false, false, sizedWhere(lists, 2, false, ERANGE), ERANGE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::remove(at("out.rtf").c_str());
        writeBinary(at("out.rtf"), "the previous output");
        ASSERT_EQ(0, chown(at("out.rtf").c_str(), kOtherUser, kGroup));
        ASSERT_EQ(0, chmod(at("out.rtf").c_str(), c.mode));
        if (c.note && setxattr(at("out.rtf").c_str(), "user.note", "scanner", 7, 0) != 0)
            LEKVANO_MISSING("no user attributes on the file system of " + work());
        const std::string grant = "setfacl -m u:" + std::to_string(kUser) + ":rw '" + at("out.rtf") + "'";
        if (c.acl && std::system(grant.c_str()) != 0)
            LEKVANO_MISSING("no ACLs on the file system of " + work());
        struct stat before{};
        ASSERT_EQ(0, stat(at("out.rtf").c_str(), &before));
        Launch launch;
        launch.args = {"in.doc", "out.rtf"};
        launch.setUp = [&c]() {
            if (c.asMember)
                becomeUser();
            if (c.filter)
                c.filter();
        };
        Outcome o = run(launch);
        ASSERT_NE(124, o.status) << "no system-call filter";
        expectNoOutput(o, "out.rtf", c.error);
        EXPECT_EQ("the previous output", readBinary(at("out.rtf")));
        struct stat after{};
        ASSERT_EQ(0, stat(at("out.rtf").c_str(), &after));
        EXPECT_EQ(before.st_ino, after.st_ino);
        EXPECT_EQ(before.st_mode, after.st_mode);
        if (c.note)
        {
            char value[16] = {};
            EXPECT_EQ(7, getxattr(at("out.rtf").c_str(), "user.note", value, sizeof(value)));
        }
        EXPECT_EQ((Names{"in.doc", "out.rtf"}), listDir(work()));
    }
}


// The user attributes of a file, by name.
std::map<std::string, std::string> notesOf(const std::string& path)
{
    std::map<std::string, std::string> notes;
    char names[65536];
    const ssize_t n = listxattr(path.c_str(), names, sizeof(names));
    for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(names + at)) + 1)
    {
        char value[256];
        const ssize_t size = getxattr(path.c_str(), names + at, value, sizeof(value));
        if (std::strncmp(names + at, "user.", 5) == 0 && size >= 0)
            notes[names + at] = std::string(value, static_cast<size_t>(size));
    }
    return notes;
}

// An output whose user attributes fill the room ext4 with 1 KiB blocks
// gives one file, and which `cp --preserve=xattr` copies whole, is
// replaced with all of them: the run's mark is off its new output before
// they are copied.  The file system is mounted in a mount namespace of
// this test's own, which goes with the process.
TEST_F(RunSafety, AttributesThatFillTheFilesRoomAreKept)
{
    if (geteuid() != 0)
        LEKVANO_MISSING("mounting a file system needs root");
    if (!lekvano_test::haveTool("mkfs.ext4"))
        LEKVANO_MISSING("no mkfs.ext4 (Debian package e2fsprogs)");
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        LEKVANO_MISSING(std::string("no mount namespace of its own: ") + std::strerror(errno));
    const std::string image = m_root.path("ext4.img");
    const std::string small = m_root.path("small");
    ASSERT_EQ(0, mkdir(small.c_str(), 0700));
    const std::string make = "truncate -s 4M '" + image + "' && mkfs.ext4 -q -b 1024 '" + image +
                             "' && mount -o loop '" + image + "' '" + small + "'";
    if (std::system(make.c_str()) != 0)
        LEKVANO_MISSING("no ext4 on a loop device");
    struct Unmount
    {
        std::string dir;
        ~Unmount() { umount2(dir.c_str(), MNT_DETACH); }
    } unmount{small};

    const std::string reference = referenceOutput("cyrillic.doc");
    copyFixture("cyrillic.doc", "in.doc");
    const std::string out = small + "/out.rtf";
    ASSERT_TRUE(writeBinary(out, "the previous output"));
    for (int i = 0;; i++)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "user.note%02d", i);
        if (setxattr(out.c_str(), name, "sixteen bytes ..", 16, 0) != 0)
            break;
    }
    const auto notes = notesOf(out);
    ASSERT_GT(notes.size(), 10u);
    ASSERT_EQ(0, std::system(("cp --preserve=xattr '" + out + "' '" + small + "/copy'").c_str()));
    ASSERT_EQ(notes, notesOf(small + "/copy"));
    ASSERT_EQ(0, unlink((small + "/copy").c_str()));

    Outcome o = run({"in.doc", out});
    EXPECT_EQ(0, o.status) << o.out << o.err;
    EXPECT_EQ(reference, readBinary(out));
    EXPECT_EQ(notes, notesOf(out));
    EXPECT_EQ((Names{"lost+found", "out.rtf"}), listDir(small));
}

// Reads a FIFO to its end in a thread of its own; a reader still waiting
// for a writer when the run has ended is let go.
class FifoReader
{
public:
    explicit FifoReader(const std::string& path) : m_path(path)
    {
        m_thread = std::thread([this]() {
            const int fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
            char buf[65536];
            ssize_t n;
            while (fd >= 0 && (n = read(fd, buf, sizeof(buf))) > 0)
                m_received.append(buf, static_cast<size_t>(n));
            if (fd >= 0)
                close(fd);
            m_done = true;
        });
    }
    ~FifoReader() { received(); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // What it read; it stops waiting for a writer.
    const std::string& received()
    {
        // A writer that comes and goes ends a reader's wait; until the
        // reader has begun to wait, there is none to end.
        while (m_thread.joinable() && !m_done)
        {
            const int release = open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (release >= 0)
                close(release);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (m_thread.joinable())
            m_thread.join();
        return m_received;
    }

private:
    std::string m_path;
    std::string m_received;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// A FIFO, device or socket at the output's name in a sticky folder, that
// belongs neither to the user running the program nor to the folder's
// owner, is refused before the read as a regular file is ("002"), and
// left as it is: for root and for an ordinary user, in a world-writable
// and in a group-writable sticky folder, as the kernel refuses another's
// FIFO there.  A reader waits at each FIFO: whatever a run wrote into it
// would come out there.
TEST_F(RunSafety, OthersFifosAndDevicesInStickyFolders)
{
    if (geteuid() != 0)
        LEKVANO_MISSING("files of other users need root");
    ASSERT_EQ(0, chmod(work().c_str(), 0777));
    copyFixture("cyrillic.doc", "in.doc");
    ASSERT_EQ(0, chmod(at("in.doc").c_str(), 0644));
    const std::string sticky = m_root.path("sticky");
    const std::string out = sticky + "/out.rtf";
    enum Kind { FIFO, DEVICE, SOCKET };
    const struct Case
    {
        const char* what;
        Kind kind;
        mode_t folderMode;
        bool asUser;
    } cases[] = {
        {"a FIFO, world-writable folder, root", FIFO, 01777, false},
        {"a FIFO, world-writable folder, an ordinary user", FIFO, 01777, true},
        {"a FIFO, group-writable folder, root", FIFO, 01770, false},
        {"a FIFO, group-writable folder, an ordinary user", FIFO, 01770, true},
        {"a device, world-writable folder, root", DEVICE, 01777, false},
        {"a socket, group-writable folder, an ordinary user", SOCKET, 01770, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::system(("rm -rf '" + sticky + "'").c_str());
        ASSERT_EQ(0, mkdir(sticky.c_str(), 0700));
        ASSERT_EQ(0, chown(sticky.c_str(), 0, kGroup));
        ASSERT_EQ(0, chmod(sticky.c_str(), c.folderMode));
        if (c.kind == FIFO)
        {
            ASSERT_EQ(0, mkfifo(out.c_str(), 0666));
        }
        if (c.kind == DEVICE)
        {
            ASSERT_EQ(0, mknod(out.c_str(), S_IFCHR | 0666, makedev(1, 3)));  // as /dev/null
        }
        if (c.kind == SOCKET)
        {
            const int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            struct sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            ASSERT_LT(out.size(), sizeof(addr.sun_path));
            std::memcpy(addr.sun_path, out.c_str(), out.size());
            ASSERT_EQ(0, bind(sock, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr)));
            close(sock);
        }
        ASSERT_EQ(0, lchown(out.c_str(), kOtherUser, kGroup));
        ASSERT_EQ(0, chmod(out.c_str(), 0666));
        struct stat before{};
        ASSERT_EQ(0, lstat(out.c_str(), &before));
        std::unique_ptr<FifoReader> reader;
        if (c.kind == FIFO)
            reader.reset(new FifoReader(out));

        Launch launch;
        launch.args = {"in.doc", out};
        launch.umask = 077;
        if (c.asUser)
            launch.setUp = becomeUser;
        Outcome o = run(launch);
        expectNoOutput(o, out, EPERM);
        if (reader)
        {
            EXPECT_EQ(0u, reader->received().size()) << "the FIFO was written";
        }
        struct stat after{};
        ASSERT_EQ(0, lstat(out.c_str(), &after));
        EXPECT_EQ(before.st_ino, after.st_ino);
        EXPECT_EQ(before.st_mode, after.st_mode);
        EXPECT_EQ(kOtherUser, after.st_uid);
        EXPECT_EQ(Names{"out.rtf"}, listDir(sticky));
        EXPECT_EQ(Names{"in.doc"}, listDir(work()));
    }
}

// A FIFO the run found at the output's name, and may write, is written in
// place only while it is still that FIFO.  Swapped while the document is
// read, by a member of the folder's group, for a file of the member's own
// that anyone may read, or for a second name of a private file of the
// runner's, what is there then is left as it is, and the run fails
// ("002"); the FIFO left in place gets the whole document.  Root runs,
// with a umask that keeps others out.
TEST_F(RunSafety, FifoSwappedWhileTheDocumentIsRead)
{
    if (geteuid() != 0)
        LEKVANO_MISSING("another user's file needs root");
    const std::string reference = referenceOutput(kBench);
    ASSERT_FALSE(reference.empty());
    copyFixture(kBench, "x.doc");
    const std::string shared = m_root.path("shared");
    const std::string out = shared + "/out.rtf";
    const std::string secret = m_root.path("secret.rtf");
    ASSERT_TRUE(writeBinary(secret, "the runner's private file"));
    ASSERT_EQ(0, chmod(secret.c_str(), 0600));
    enum Swap { NONE, OTHERS_FILE, RUNNERS_FILE };
    const struct Case
    {
        const char* what;
        Swap swap;
        std::string left;  // what is at the output's name at the end
        mode_t mode;
    } cases[] = {
        {"the FIFO left in place", NONE, "", 0600},
        {"another user's file", OTHERS_FILE, "another user's file", 0666},
        {"a second name of the runner's private file", RUNNERS_FILE, "the runner's private file", 0600},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::system(("rm -rf '" + shared + "'").c_str());
        ASSERT_EQ(0, mkdir(shared.c_str(), 0700));
        ASSERT_EQ(0, chown(shared.c_str(), 0, kGroup));
        ASSERT_EQ(0, chmod(shared.c_str(), 0770));
        ASSERT_EQ(0, mkfifo(out.c_str(), 0600));
        std::unique_ptr<FifoReader> reader;
        if (c.swap == NONE)
            reader.reset(new FifoReader(out));
        Launch launch;
        launch.args = {"x.doc", out};
        launch.cwd = work();
        launch.umask = 077;
        Running r(launch, capture());
        const bool caught = whileTheDocumentIsRead(r, at("x.tmp"), [&]() {
            if (c.swap == OTHERS_FILE)
            {
                unlink(out.c_str());
                writeBinary(out, "another user's file");
                chown(out.c_str(), kOtherUser, kGroup);
                chmod(out.c_str(), 0666);
            }
            if (c.swap == RUNNERS_FILE)
            {
                unlink(out.c_str());
                link(secret.c_str(), out.c_str());
            }
        });
        ASSERT_TRUE(caught) << "the run ended before it could be stopped";
        Outcome o = r.wait();
        struct stat st{};
        ASSERT_EQ(0, lstat(out.c_str(), &st));
        EXPECT_EQ(c.mode, st.st_mode & 07777);
        if (reader)
        {
            EXPECT_EQ(0, o.status) << o.out << o.err;
            EXPECT_EQ(reference, reader->received());
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        }
        else
        {
            expectNoOutput(o, out, ESTALE);
            EXPECT_EQ(c.left, readBinary(out));
        }
        EXPECT_EQ("the runner's private file", readBinary(secret));
        EXPECT_EQ(Names{"out.rtf"}, listDir(shared));
        EXPECT_EQ(Names{"x.doc"}, listDir(work()));
    }
}

// Without /proc (a mount namespace that hides it), the attributes of the
// output to be replaced are read by its path.  A member of the folder's
// group who moves the checked, private output aside and puts a file of
// its own there while they are read (the program is held at its first
// read of one), with an ACL entry for a third user and a note, gives the
// new output neither: the run fails ("002"), and both files stay as they
// are.  Left alone, the output is replaced with its own ACL and note.
TEST_F(RunSafety, AttributesReadByPathWithoutProc)
{
    if (geteuid() != 0)
        LEKVANO_MISSING("hiding /proc needs root");
    if (!lekvano_test::haveTool("getfacl") || !lekvano_test::haveTool("setfacl"))
        LEKVANO_MISSING("no getfacl or setfacl (Debian package acl)");
    const std::string reference = referenceOutput("cyrillic.doc");
    copyFixture("cyrillic.doc", "in.doc");
    ASSERT_EQ(0, chown(work().c_str(), 0, kGroup));
    ASSERT_EQ(0, chmod(work().c_str(), 0775));
    const std::string out = at("out.rtf");
    const std::string aside = at("aside.rtf");
    auto acl = [](const std::string& path) {
        TempDir dir("lekvano-acl");
        std::system(("getfacl -cp '" + path + "' >'" + dir.path("acl") + "' 2>/dev/null").c_str());
        return readBinary(dir.path("acl"));
    };
    auto note = [](const std::string& path) {
        char value[32] = {};
        const ssize_t got = getxattr(path.c_str(), "user.origin", value, sizeof(value));
        return std::string(value, got > 0 ? static_cast<size_t>(got) : 0);
    };
    for (bool swapped : {true, false})
    {
        SCOPED_TRACE(swapped ? "another's file put in the checked one's place" : "left alone");
        std::system(("rm -f '" + out + "' '" + aside + "'").c_str());
        ASSERT_TRUE(writeBinary(out, "the runner's previous output"));
        ASSERT_EQ(0, chmod(out.c_str(), 0600));
        if (setxattr(out.c_str(), "user.origin", "checked", 7, 0) != 0)
            LEKVANO_MISSING("no user attributes on the file system of " + work());
        const std::string checkedAcl = acl(out);
        HeldAtCall held(holdCalls({SYS_getxattr}));
        Launch launch;
        launch.args = {"in.doc", "out.rtf"};
        launch.setUp = [&held]() {
#if defined(__SANITIZE_ADDRESS__)
            // The sanitizers read their options and the leak check its
            // threads from /proc: there only the program's descriptors,
            // the part of /proc the run looks at, are hidden.
            const std::string hidden = "/proc/" + std::to_string(getpid()) + "/fd";
#else
            const std::string hidden = "/proc";
#endif
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("lekvano-no-proc", hidden.c_str(), "tmpfs", 0, "size=16k") != 0)
                _exit(125);
            held.setUp();
        };
        launch.cwd = work();
        Running r(launch, capture());
        const bool acted = held.serve(r, [&]() {
            if (!swapped)
                return;
            rename(out.c_str(), aside.c_str());
            writeBinary(out, "another user's file");
            chown(out.c_str(), kOtherUser, kGroup);
            chmod(out.c_str(), 0640);
            std::system(("setfacl -m u:" + std::to_string(kUser) + ":r '" + out + "'").c_str());
            setxattr(out.c_str(), "user.origin", "put", 3, 0);
        });
        Outcome o = r.wait();
        if (o.status == 125)
            LEKVANO_MISSING("no mount namespace to hide /proc in");
        ASSERT_NE(124, o.status) << "no system-call filter";
        ASSERT_TRUE(acted) << "the program read no attribute by path";
        if (swapped)
        {
            expectNoOutput(o, "out.rtf", ESTALE);
            EXPECT_EQ("another user's file", readBinary(out));
            EXPECT_EQ("put", note(out));
            EXPECT_EQ("the runner's previous output", readBinary(aside));
            EXPECT_EQ((Names{"aside.rtf", "in.doc", "out.rtf"}), listDir(work()));
        }
        else
        {
            EXPECT_EQ(0, o.status) << o.out << o.err;
            EXPECT_EQ(reference, readBinary(out));
            EXPECT_EQ(checkedAcl, acl(out));
            EXPECT_EQ("checked", note(out));
            EXPECT_EQ(0600u, modeOf(out));
            EXPECT_EQ((Names{"in.doc", "out.rtf"}), listDir(work()));
        }
    }
}

// The output path is resolved when the arguments are checked, and again
// when the output is.  A link at the output's name changed in between (the
// program is held at its first opening of the input, which comes between
// the two) to lead to the input or to the temporary file is refused as one
// that led there from the start ("004"), before anything is read or
// written.
TEST_F(RunSafety, OutputLinkChangedBetweenTheTwoChecks)
{
    // open() of the input for a look, read-only and without blocking.
    const uint32_t flagsLooked = O_ACCMODE | O_NONBLOCK | O_CLOEXEC | O_CREAT | O_PATH | O_DIRECTORY;
    const std::vector<struct sock_filter> firstLook = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[2])),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, flagsLooked),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    for (const std::string target : {"in.doc", "in.tmp"})
    {
        SCOPED_TRACE(target);
        const std::string doc = copyFixture("cyrillic.doc", "in.doc");
        std::remove(at("out.rtf").c_str());
        std::remove(at("in.tmp").c_str());
        ASSERT_EQ(0, symlink("elsewhere.rtf", at("out.rtf").c_str()));
        HeldAtCall held(firstLook);
        Running r(held.launch({"in.doc", "out.rtf"}, work()), capture());
        const bool acted = held.serve(r, [&]() {
            unlink(at("out.rtf").c_str());
            symlink(target.c_str(), at("out.rtf").c_str());
        });
        Outcome o = r.wait();
        ASSERT_NE(124, o.status) << "no system-call filter";
        ASSERT_TRUE(acted) << "the input was never opened";
        EXPECT_EQ(255, o.status);
        EXPECT_EQ("\n004: Output file out.rtf would overwrite " + target + " ", o.out);
        EXPECT_EQ("lekvano: out.rtf: would overwrite " + target + "\n", o.err);
        EXPECT_EQ(doc, readBinary(at("in.doc")));
        EXPECT_EQ((Names{"in.doc", "out.rtf"}), listDir(work()));
    }
}

} // namespace
