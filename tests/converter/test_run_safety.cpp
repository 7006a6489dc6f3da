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
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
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

using Names = std::vector<std::string>;

const std::string kBench = "../../bench/data/bench_300.doc";  // long enough to act during the run
const std::string kAllRight = "\nProbably everything is All Right!\n";
const std::string kReadError = "read *.DOC file error\n";
const std::string kSaveError = "save RTF-tmp file error\n";
// Users and a group no file of this machine belongs to.
const uid_t kUser = 64123;
const uid_t kOtherUser = 64125;
const gid_t kGroup = 64124;

// Waits until the program has made path, or has ended.
void waitFor(Running& r, const std::string& path)
{
    while (!exists(path) && !r.ended())
        std::this_thread::yield();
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

} // namespace
