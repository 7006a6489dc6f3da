// Runs one piece of work in a child process under a time limit, so that a
// crash or an endless loop inside a library ends the child, never the
// program, and the program can still say what went wrong.
#ifndef LEKVANO_SUPERVISE_H
#define LEKVANO_SUPERVISE_H

#include <signal.h>

#include <functional>
#include <string>

// How a supervised piece of work ended.
enum SupervisedEnd
{
    SUPERVISED_RETURNED,    // the work returned; its result is in `code`
    SUPERVISED_CRASHED,     // the child ended without the work returning (signal, abort, exit)
    SUPERVISED_TIMED_OUT,   // the time limit passed and the child was killed
    SUPERVISED_TOO_BIG,     // the child's memory grew past its limit and it was killed
    SUPERVISED_NOT_STARTED, // no child process could be made
    SUPERVISED_OUT_OF_MEMORY // an allocation failed below the memory bound (a limit of the caller's)
};

struct SupervisedResult
{
    SupervisedEnd end;
    int code;   // the work's result (0 to 255) when it returned; else the child's exit status, -1 when none
    int stage;  // the last stage the work reported, 0 when it reported none
    int signal = 0;  // when crashed: the signal that ended the child, caught or not; 0 when none
    int error = 0;   // the errno the work noted, or why no child was made; 0 when none
};

// Lets the work in the child say how far it came, and why it failed; the
// parent learns the last stage even when the child died on the way.
class SupervisedProgress
{
public:
    explicit SupervisedProgress(volatile int* stage, volatile int* error = nullptr)
        : m_stage(stage), m_error(error)
    {
    }
    void reach(int stage) { *m_stage = stage; }
    void fail(int error)
    {
        if (m_error)
            *m_error = error;
    }

private:
    volatile int* m_stage;
    volatile int* m_error;
};

using SupervisedWork = std::function<int(SupervisedProgress&)>;

struct SupervisedLimits
{
    unsigned seconds;
    unsigned long long residentBytes;  // memory the child may hold; 0: no bound
    unsigned errorLines = 0;           // lines of the child's standard error passed on; 0: all
};

// The termination signals: every signal whose default action ends a
// process and that can be caught (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGBUS, SIGSEGV,
// SIGABRT, SIGSYS, SIGTRAP, SIGFPE, SIGILL, SIGIO, SIGPWR, SIGSTKFLT and
// the real-time signals), but SIGPIPE and SIGXFSZ, which the program
// ignores.

// Flushes the standard streams, runs work in a child process and waits for
// it; a child that runs past the time limit or holds more memory than its
// limit is killed.  The time limit counts only time the child can run (not
// while it or the job is stopped); the memory limit is also set as the
// child's data-size limit, so that it holds where the child's memory cannot
// be measured.  The work's result must lie in 0..255.  A fatal signal in the
// child ends it quietly (no core file, no report).  The child asks at its
// start to be killed when this process ends; one stopped before it could
// ask outlives it.  The termination signals take their default action in
// the child unless they are ignored.  With an errorLines limit, what the
// child writes on standard error after that many lines is left out and
// counted in one closing line.
//
// started, when given, runs in this process once the child is made: what
// it opens the child never holds.  When it returns false the child is
// killed and the work counts as not started, with started's errno.
SupervisedResult runSupervised(const SupervisedWork& work, const SupervisedLimits& limits,
                               const std::function<bool()>& started = {});

// Kills the running supervised child, if any, and waits for its end.  Safe
// in a signal handler.
void endSupervisedChild();

// Blocks the termination signals while it lives, so that state a handler
// reads never changes half-way; errno survives the unblocking.
class TerminationSignalsBlocked
{
public:
    TerminationSignalsBlocked();
    ~TerminationSignalsBlocked();
    TerminationSignalsBlocked(const TerminationSignalsBlocked&) = delete;
    TerminationSignalsBlocked& operator=(const TerminationSignalsBlocked&) = delete;

private:
    sigset_t m_old;
};

// Gives the termination signals to handler (SIG_DFL too), with all of them
// blocked while it runs; a signal the process ignores stays ignored.
void handleTerminationSignals(void (*handler)(int));

// The bounds for reading a Word file of this path and writing it out:
// 60 seconds plus 10 seconds for every started megabyte of the file, at
// most 10 minutes; 256 MiB of memory plus 64 times the file's size, at most
// 2 GiB; 64 lines of standard error.
SupervisedLimits importLimits(const std::string& path);

#endif
