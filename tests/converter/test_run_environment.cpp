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
    ASSERT_FALSE(a.ended());
    Outcome b = run({"other.doc", "in.tmp"});
    Outcome o = a.wait();

    EXPECT_EQ(0, b.status) << b.out;
    EXPECT_EQ(reference, readBinary(at("in.tmp")));
    EXPECT_EQ(253, o.status) << o.out;
    EXPECT_EQ("\n001: File in.tmp not found", o.out);
    EXPECT_EQ((Names{"in.doc", "in.tmp", "other.doc"}), listDir(work()));
}

} // namespace
