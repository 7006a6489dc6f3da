#include "supervise.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

namespace
{

// What the child leaves for the parent in a page both share.
struct SharedState
{
    volatile int stage;
    volatile int returned;  // 1 once the work has returned
    volatile int code;
};

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
const int kFatalExit = 127;

void onFatalSignal(int)
{
    _exit(kFatalExit);
}

// A crash may come from a stack overflow, so the handler runs on a stack
// of its own.
void catchFatalSignals()
{
    static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof(altStack);
    sigaltstack(&ss, nullptr);

    struct sigaction sa{};
    sa.sa_handler = onFatalSignal;
    sa.sa_flags = SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kFatalSignals)
        sigaction(sig, &sa, nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
#define SUPERVISE_LEAK_CHECK_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUPERVISE_LEAK_CHECK_AT_EXIT 1
#endif
#endif

// The child's normal end, its streams already flushed.  The exit handlers
// and static destructors belong to the parent's libraries and run when the
// parent ends; running them in the child as well would only copy the pages
// they touch.  A sanitizer build runs them, since its leak check is one.
[[noreturn]] void endChild(int code)
{
#ifdef SUPERVISE_LEAK_CHECK_AT_EXIT
    std::exit(code);
#else
    _exit(code);
#endif
}

[[noreturn]] void runChild(const SupervisedWork& work, SharedState* shared, pid_t parent)
{
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (getppid() != parent)  // the parent is already gone
        _exit(kFatalExit);

    struct rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    catchFatalSignals();

    SupervisedProgress progress(&shared->stage);
    int code = 0;
    try
    {
        code = work(progress);
    }
    catch (...)  // nothing the work throws may reach the caller's frames in the child
    {
        _exit(kFatalExit);
    }
    shared->code = code;
    shared->returned = 1;
    std::fflush(nullptr);
    endChild(code);
}

// Memory the child holds now, from the process table; 0 when unknown.
unsigned long long residentBytes(pid_t child)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%d/statm", static_cast<int>(child));
    FILE* f = std::fopen(path, "r");
    if (!f)
        return 0;
    unsigned long long sizePages = 0, residentPages = 0;
    int got = std::fscanf(f, "%llu %llu", &sizePages, &residentPages);
    std::fclose(f);
    if (got != 2)
        return 0;
    return residentPages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
}

// A descriptor that becomes readable when the child ends; -1 where the
// system offers none.
class ChildHandle
{
public:
    explicit ChildHandle(pid_t child)
    {
#if defined(__linux__) && defined(SYS_pidfd_open)
        m_fd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
#else
        (void)child;
#endif
    }
    ~ChildHandle()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    ChildHandle(const ChildHandle&) = delete;
    ChildHandle& operator=(const ChildHandle&) = delete;

    bool valid() const { return m_fd >= 0; }

    // Sleeps until the child ends or the pause has passed; without a
    // descriptor it can only sleep.
    void pause(std::chrono::milliseconds length) const
    {
        if (m_fd < 0)
        {
            std::this_thread::sleep_for(length);
            return;
        }
        struct pollfd pfd{m_fd, POLLIN, 0};
        poll(&pfd, 1, static_cast<int>(length.count()));  // a signal just ends the pause early
    }

private:
    int m_fd = -1;
};

// Waits for the child; kills it once it runs past the time limit or holds
// more memory than allowed.  The limits are checked between pauses; with a
// descriptor for the child a pause ends as soon as the child does, without
// one the pauses start short, so that a quick child is noticed soon.
SupervisedEnd waitForChild(pid_t child, const SupervisedLimits& limits, int& status)
{
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(limits.seconds);
    const milliseconds checkEvery(20);
    const ChildHandle handle(child);
    milliseconds pause = handle.valid() ? checkEvery : milliseconds(1);
    SupervisedEnd end = SUPERVISED_TIMED_OUT;
    for (;;)
    {
        pid_t got = waitpid(child, &status, WNOHANG);
        if (got == child)
            return SUPERVISED_RETURNED;  // the caller looks at how it ended
        if (got < 0 && errno != EINTR)
            return SUPERVISED_CRASHED;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            break;
        if (limits.residentBytes != 0 && residentBytes(child) > limits.residentBytes)
        {
            end = SUPERVISED_TOO_BIG;
            break;
        }
        const milliseconds left = std::chrono::duration_cast<milliseconds>(deadline - now) + milliseconds(1);
        handle.pause(std::min(pause, left));
        pause = std::min(pause * 2, checkEvery);
    }
    kill(child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return end;
}

} // namespace

SupervisedResult runSupervised(const SupervisedWork& work, const SupervisedLimits& limits)
{
    SupervisedResult result{SUPERVISED_NOT_STARTED, 0, 0};
    void* page = mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        return result;
    SharedState* shared = new (page) SharedState{0, 0, 0};

    // Output buffered before the fork would otherwise be written twice.
    std::fflush(nullptr);
    pid_t parent = getpid();
    pid_t child = fork();
    if (child == 0)
        runChild(work, shared, parent);

    if (child > 0)
    {
        int status = 0;
        result.end = waitForChild(child, limits, status);
        // The work counts as returned only when the child ended with the
        // result the work gave: a sanitizer's report at exit changes it.
        if (result.end == SUPERVISED_RETURNED &&
            !(shared->returned && WIFEXITED(status) && WEXITSTATUS(status) == shared->code))
            result.end = SUPERVISED_CRASHED;
        result.code = shared->code;
        result.stage = shared->stage;
    }
    munmap(page, sizeof(SharedState));
    return result;
}

SupervisedLimits importLimits(const std::string& path)
{
    const unsigned kBaseSeconds = 60;
    const unsigned kSecondsPerMegabyte = 10;
    const unsigned long long kBaseBytes = 1ULL << 30;
    const unsigned long long kBytesPerByte = 64;
    const unsigned long long kMegabyte = 1024 * 1024;
    const unsigned long long kMaxMegabytes = 100000;  // keeps the products in range

    SupervisedLimits limits{kBaseSeconds, kBaseBytes};
    struct stat st{};
    if (stat(path.c_str(), &st) != 0 || st.st_size <= 0)
        return limits;
    unsigned long long megabytes = (static_cast<unsigned long long>(st.st_size) + kMegabyte - 1) / kMegabyte;
    if (megabytes > kMaxMegabytes)
        megabytes = kMaxMegabytes;
    limits.seconds += static_cast<unsigned>(megabytes) * kSecondsPerMegabyte;
    limits.residentBytes += std::min<unsigned long long>(st.st_size, megabytes * kMegabyte) * kBytesPerByte;
    return limits;
}
