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

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    volatile int outOfMemory;  // 1 when the work ended by failing to allocate under a limit
    volatile int ownBound;     // 1 when the memory bound is the tightest limit the child has
    volatile int callerBound;  // 1 when a memory limit of the caller's is tighter
    volatile int signal;       // the fatal signal the child caught, 0 when none
    volatile int error;        // the cause the work noted, 0 when none
};

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Every signal whose default action ends the process and that can be
// caught, besides the real-time ones, which are numbered at run time.
// SIGPIPE and SIGXFSZ are left out: the program ignores them, so that a
// write fails instead.
const int kTerminationSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,
                                   SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGBUS,  SIGSEGV,
                                   SIGABRT, SIGSYS,  SIGTRAP,   SIGFPE,  SIGILL,  SIGIO,
#ifdef SIGPWR
                                   SIGPWR,
#endif
#ifdef SIGSTKFLT
                                   SIGSTKFLT,
#endif
};
const int kFatalExit = 127;

// The fatal signal the child caught, and whether it ended after an
// allocation failed, go to the parent through here.
SharedState* s_shared = nullptr;
bool s_memoryLimited = false;  // a memory limit holds in the child

template <typename F>
void forEachTerminationSignal(F f)
{
    for (int sig : kTerminationSignals)
        f(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
        f(sig);
}

// The running child, for endSupervisedChild; 0 when there is none.  It is
// set and cleared with the termination signals blocked, so that a handler
// never kills a process that is no longer ours.
volatile sig_atomic_t s_child = 0;

sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    forEachTerminationSignal([&set](int sig) { sigaddset(&set, sig); });
    return set;
}

bool writeAll(int fd, const char* s, size_t n)
{
    while (n > 0)
    {
        ssize_t done = write(fd, s, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        s += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

// The child's standard error, read from a pipe: the first lines are passed
// on to ours, the rest only counted, so that a library that prints a
// message at every turn of a loop cannot flood the caller's terminal or log.
class ErrorLines
{
public:
    explicit ErrorLines(unsigned keep) : m_keep(keep)
    {
        int fds[2];
        if (keep == 0 || pipe2(fds, O_CLOEXEC) != 0)
            return;
        m_read = fds[0];
        m_write = fds[1];
        fcntl(m_read, F_SETFL, fcntl(m_read, F_GETFL) | O_NONBLOCK);
    }
    ~ErrorLines()
    {
        closeRead();
        closeWrite();
    }
    ErrorLines(const ErrorLines&) = delete;
    ErrorLines& operator=(const ErrorLines&) = delete;

    // In the child: standard error goes into the pipe.
    void attachChild()
    {
        if (m_write >= 0)
            dup2(m_write, STDERR_FILENO);
        closeRead();
        closeWrite();
    }
    // In the parent: only the child holds the writing end.
    void attachParent() { closeWrite(); }

    // The descriptor to wait on; -1 once the child's side is closed.
    int fd() const { return m_read; }

    // Takes what the pipe holds now.
    void drain()
    {
        char buf[4096];
        while (m_read >= 0)
        {
            ssize_t got = read(m_read, buf, sizeof(buf));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && errno == EAGAIN)
                return;
            if (got <= 0)
            {
                closeRead();
                return;
            }
            take(buf, static_cast<size_t>(got));
        }
    }

    // After the child's end: the rest, and the count of the lines left out.
    void finish()
    {
        drain();
        closeRead();
        if (m_openLine)
            m_left++;
        m_openLine = false;
        if (m_left == 0)
            return;
        char line[96];
        int n = std::snprintf(line, sizeof(line), "(%llu more lines left out)\n", m_left);
        writeAll(STDERR_FILENO, line, static_cast<size_t>(n));
        m_left = 0;
    }

private:
    void take(const char* p, size_t n)
    {
        while (n > 0 && m_passed < m_keep)
        {
            const void* nl = std::memchr(p, '\n', n);
            size_t len = nl ? static_cast<size_t>(static_cast<const char*>(nl) - p) + 1 : n;
            writeAll(STDERR_FILENO, p, len);
            if (nl)
                m_passed++;
            p += len;
            n -= len;
        }
        for (size_t i = 0; i < n; i++)
        {
            m_openLine = p[i] != '\n';
            if (!m_openLine)
                m_left++;
        }
    }
    void closeRead()
    {
        if (m_read >= 0)
            close(m_read);
        m_read = -1;
    }
    void closeWrite()
    {
        if (m_write >= 0)
            close(m_write);
        m_write = -1;
    }

    unsigned m_keep;
    int m_read = -1;
    int m_write = -1;
    unsigned m_passed = 0;
    unsigned long long m_left = 0;
    bool m_openLine = false;  // a line being left out has not ended yet
};

void noteExitWithoutMemory()
{
    if (s_shared && s_memoryLimited && errno == ENOMEM && !s_shared->returned)
        s_shared->outOfMemory = 1;
}

void onFatalSignal(int sig)
{
    if (s_shared)
        s_shared->signal = sig;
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
#define SUPERVISE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUPERVISE_ADDRESS_SANITIZER 1
#endif
#endif

// The child's normal end, its streams already flushed.  The exit handlers
// and static destructors belong to the parent's libraries and run when the
// parent ends; running them in the child as well would only copy the pages
// they touch.  A sanitizer build runs them, since its leak check is one.
[[noreturn]] void endChild(int code)
{
#ifdef SUPERVISE_ADDRESS_SANITIZER
    std::exit(code);
#else
    _exit(code);
#endif
}

// The memory bound as a limit the kernel holds, also where the parent
// cannot measure the child (no /proc): an allocation past it fails.  The
// address sanitizer reserves terabytes of shadow memory up front, so its
// build relies on the measurement alone.
// True when the limit is set.
bool limitData(unsigned long long bytes)
{
#ifndef SUPERVISE_ADDRESS_SANITIZER
    struct rlimit data{};
    if (bytes == 0 || getrlimit(RLIMIT_DATA, &data) != 0)
        return false;
    const rlim_t bound = static_cast<rlim_t>(bytes);
    if (data.rlim_max != RLIM_INFINITY && bound > data.rlim_max)
        return false;
    data.rlim_cur = bound;
    return setrlimit(RLIMIT_DATA, &data) == 0;
#else
    (void)bytes;
    return false;
#endif
}

// Whether a memory limit the caller set can make an allocation fail before
// the bound does: an address-space limit below the bound (or with no
// bound), or a data-size limit where the bound is not set as one.
bool callerMemoryLimit(unsigned long long bytes, bool dataLimited)
{
    struct rlimit lim{};
    if (getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY &&
        (bytes == 0 || static_cast<unsigned long long>(lim.rlim_cur) < bytes))
        return true;
    return !dataLimited && getrlimit(RLIMIT_DATA, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY;
}

[[noreturn]] void runChild(const SupervisedWork& work, const SupervisedLimits& limits,
                           SharedState* shared, pid_t parent)
{
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (getppid() != parent)  // the parent is already gone
        _exit(kFatalExit);
    s_child = 0;

    struct rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const bool dataLimited = limitData(limits.residentBytes);

    const bool callerBound = callerMemoryLimit(limits.residentBytes, dataLimited);
    shared->ownBound = dataLimited && !callerBound ? 1 : 0;
    shared->callerBound = callerBound ? 1 : 0;
    s_shared = shared;
    s_memoryLimited = dataLimited || callerBound;
    catchFatalSignals();
    // A C library that cannot allocate often says so and ends the process
    // at once; the failed allocation's ENOMEM is then still there.
    std::atexit(noteExitWithoutMemory);

    SupervisedProgress progress(&shared->stage, &shared->error);
    int code = 0;
    try
    {
        code = work(progress);
    }
    catch (const std::bad_alloc&)
    {
        shared->outOfMemory = dataLimited || callerBound ? 1 : 0;
        _exit(kFatalExit);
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

    // Sleeps until the child ends, the other descriptor (if not -1) has
    // something to read, or the pause has passed.
    void pause(std::chrono::milliseconds length, int other) const
    {
        struct pollfd pfd[2];
        nfds_t count = 0;
        for (int fd : {m_fd, other})
            if (fd >= 0)
                pfd[count++] = {fd, POLLIN, 0};
        if (count == 0)
            std::this_thread::sleep_for(length);
        else
            poll(pfd, count, static_cast<int>(length.count()));  // a signal just ends the pause early
    }

private:
    int m_fd = -1;
};

// Set when this process is continued after a stop (a job suspended with
// Ctrl-Z and resumed, the child with it).
volatile sig_atomic_t s_continued = 0;

void onContinue(int)
{
    s_continued = 1;
}

// Notes SIGCONT while the parent waits for the child.
class ContinueWatch
{
public:
    ContinueWatch()
    {
        struct sigaction sa{};
        sa.sa_handler = onContinue;
        sigemptyset(&sa.sa_mask);
        m_set = sigaction(SIGCONT, &sa, &m_old) == 0;
    }
    ~ContinueWatch()
    {
        if (m_set)
            sigaction(SIGCONT, &m_old, nullptr);
    }
    ContinueWatch(const ContinueWatch&) = delete;
    ContinueWatch& operator=(const ContinueWatch&) = delete;

    // Whether a continue came since the last call.
    bool continued()
    {
        const bool was = s_continued != 0;
        s_continued = 0;
        return was;
    }

private:
    bool m_set = false;
    struct sigaction m_old{};
};

// Waits for the child; kills it once it has run past the time limit or
// holds more memory than allowed.  The limits are checked between pauses;
// with a descriptor for the child a pause ends as soon as the child does,
// without one the pauses start short, so that a quick child is noticed
// soon.  Only time the child can run counts: not the time between two
// checks while which the child was stopped or this process was stopped
// and continued (a pause lasts milliseconds otherwise).
SupervisedEnd waitForChild(pid_t child, const SupervisedLimits& limits, ErrorLines& errors, int& status)
{
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const Clock::duration bound = std::chrono::seconds(limits.seconds);
    const milliseconds checkEvery(20);
    const ChildHandle handle(child);
    ContinueWatch watch;
    milliseconds pause = handle.valid() ? checkEvery : milliseconds(1);
    // Counted at the clock's own resolution: a turn is often shorter than
    // a millisecond (a child that keeps printing wakes the loop at once),
    // and rounding each one down would let it run for ever.
    Clock::duration counted(0);
    Clock::time_point last = Clock::now();
    bool stopped = false;
    SupervisedEnd end = SUPERVISED_TIMED_OUT;
    for (;;)
    {
        errors.drain();
        pid_t got;
        int seen = 0;
        {
            TerminationSignalsBlocked blocked;
            got = waitpid(child, &seen, WNOHANG | WUNTRACED | WCONTINUED);
            if ((got == child && (WIFEXITED(seen) || WIFSIGNALED(seen))) || (got < 0 && errno != EINTR))
                s_child = 0;
        }
        const Clock::time_point now = Clock::now();
        if (!stopped && !watch.continued())
            counted += now - last;
        last = now;
        if (got == child)
        {
            if (WIFEXITED(seen) || WIFSIGNALED(seen))
            {
                status = seen;
                return SUPERVISED_RETURNED;  // the caller looks at how it ended
            }
            stopped = WIFSTOPPED(seen);
        }
        if (got < 0 && errno != EINTR)
            return SUPERVISED_CRASHED;
        if (counted >= bound)
            break;
        if (limits.residentBytes != 0 && residentBytes(child) > limits.residentBytes)
        {
            end = SUPERVISED_TOO_BIG;
            break;
        }
        const milliseconds left = std::chrono::duration_cast<milliseconds>(bound - counted) + milliseconds(1);
        handle.pause(std::min(pause, left), errors.fd());
        pause = std::min(pause * 2, checkEvery);
    }
    {
        TerminationSignalsBlocked blocked;
        endSupervisedChild();
    }
    return end;
}

} // namespace

TerminationSignalsBlocked::TerminationSignalsBlocked()
{
    const sigset_t set = terminationSet();
    sigprocmask(SIG_BLOCK, &set, &m_old);
}

TerminationSignalsBlocked::~TerminationSignalsBlocked()
{
    const int savedErrno = errno;
    sigprocmask(SIG_SETMASK, &m_old, nullptr);
    errno = savedErrno;
}

void handleTerminationSignals(void (*handler)(int))
{
    struct sigaction sa{};
    sa.sa_handler = handler;
    sa.sa_mask = terminationSet();
    forEachTerminationSignal([&sa](int sig) {
        struct sigaction old{};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(sig, &sa, nullptr);
    });
}

SupervisedResult runSupervised(const SupervisedWork& work, const SupervisedLimits& limits,
                               const std::function<bool()>& started)
{
    SupervisedResult result{SUPERVISED_NOT_STARTED, 0, 0};
    void* page = mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
    {
        result.error = errno;
        return result;
    }
    SharedState* shared = new (page) SharedState{0, 0, 0, 0, 0, 0, 0, 0};

    ErrorLines errors(limits.errorLines);
    // Output buffered before the fork would otherwise be written twice.
    std::fflush(nullptr);
    pid_t parent = getpid();
    pid_t child;
    {
        TerminationSignalsBlocked blocked;
        child = fork();
        if (child == 0)
        {
            // The parent's handlers clean up after the parent.
            handleTerminationSignals(SIG_DFL);
            errors.attachChild();
        }
        else if (child > 0)
        {
            s_child = child;
        }
        else
        {
            result.error = errno;
        }
    }
    if (child == 0)
        runChild(work, limits, shared, parent);

    errors.attachParent();
    if (child > 0 && started && !started())
    {
        result.error = errno;
        TerminationSignalsBlocked blocked;
        endSupervisedChild();
        child = -1;
    }
    if (child > 0)
    {
        int status = 0;
        result.end = waitForChild(child, limits, errors, status);
        if (result.end == SUPERVISED_RETURNED && WIFSIGNALED(status))
            result.signal = WTERMSIG(status);
        const int exitStatus = result.end == SUPERVISED_RETURNED && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        errors.finish();
        // The work counts as returned only when the child ended with the
        // result the work gave: a sanitizer's report at exit changes it.
        if (result.end == SUPERVISED_RETURNED &&
            !(shared->returned && WIFEXITED(status) && WEXITSTATUS(status) == shared->code))
            result.end = SUPERVISED_CRASHED;
        if (result.end == SUPERVISED_CRASHED && shared->outOfMemory)
            result.end = shared->ownBound ? SUPERVISED_TOO_BIG : SUPERVISED_OUT_OF_MEMORY;
        if (result.end == SUPERVISED_CRASHED && shared->signal)
            result.signal = shared->signal;
        // A library that ends the process for another reason, under a
        // limit of the caller's, is not told from one that runs out of
        // memory.
        if (result.end == SUPERVISED_CRASHED && !result.signal && shared->callerBound)
            result.end = SUPERVISED_OUT_OF_MEMORY;
        result.code = result.end == SUPERVISED_RETURNED ? shared->code : exitStatus;
        result.stage = shared->stage;
        result.error = shared->error;
    }
    munmap(page, sizeof(SharedState));
    return result;
}

void endSupervisedChild()
{
    const int savedErrno = errno;
    const pid_t child = s_child;
    if (child > 0)
    {
        kill(child, SIGKILL);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR)
        {
        }
        s_child = 0;
    }
    errno = savedErrno;
}

SupervisedLimits importLimits(const std::string& path)
{
    // A readable 1,000-page document of 3.7 MB peaks near 20 MB; a damaged
    // file of a few kilobytes can make the Word library ask for gigabytes.
    const unsigned kBaseSeconds = 60;
    const unsigned kSecondsPerMegabyte = 10;
    const unsigned kMaxSeconds = 10 * 60;
    const unsigned long long kBaseBytes = 256ULL << 20;
    const unsigned long long kBytesPerByte = 64;
    const unsigned long long kMaxBytes = 2ULL << 30;
    const unsigned long long kMegabyte = 1024 * 1024;
    const unsigned kErrorLines = 64;

    SupervisedLimits limits{kBaseSeconds, kBaseBytes, kErrorLines};
    struct stat st{};
    if (stat(path.c_str(), &st) != 0 || st.st_size <= 0)
        return limits;
    // Both ceilings are reached long before the products could overflow.
    const unsigned long long size = std::min<unsigned long long>(st.st_size, kMaxBytes);
    const unsigned long long megabytes = (size + kMegabyte - 1) / kMegabyte;
    limits.seconds = static_cast<unsigned>(
        std::min<unsigned long long>(kBaseSeconds + megabytes * kSecondsPerMegabyte, kMaxSeconds));
    limits.residentBytes = std::min(kBaseBytes + size * kBytesPerByte, kMaxBytes);
    return limits;
}
