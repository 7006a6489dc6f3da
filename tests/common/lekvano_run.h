// Test helper: the lekvano program started as a process of its own, in a
// folder, with a umask, a file-size limit and any other set-up a case
// needs; its standard output and error go to files of a capture folder.
#ifndef LEKVANO_TESTS_COMMON_LEKVANO_RUN_H
#define LEKVANO_TESTS_COMMON_LEKVANO_RUN_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "file_bytes.h"
#include "temp_dir.h"

struct Launch
{
    std::vector<std::string> args;
    std::string cwd;
    mode_t umask = 022;
    rlim_t fileSizeLimit = RLIM_INFINITY;
    // Runs in the started process just before the program: dispositions,
    // descriptors, a user or a folder of the case's own.
    std::function<void()> setUp;
};

struct Outcome
{
    bool exited = false;
    int status = -1;      // exit status when exited
    int signal = 0;       // the ending signal otherwise
    bool killedByWatchdog = false;
    std::string out;
    std::string err;
};

// A lekvano process started in the background; its standard output and
// error go to files of a folder of their own.
class Running
{
public:
    Running(const Launch& launch, const std::string& captureDir)
        : m_outPath(captureDir + "/stdout"), m_errPath(captureDir + "/stderr")
    {
        std::fflush(nullptr);
        m_pid = fork();
        if (m_pid == 0)
            exec(launch);
    }
    ~Running()
    {
        if (m_pid > 0 && !m_reaped)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Only to the program while it runs: a reaped process id may be reused.
    void signal(int sig)
    {
        if (!ended())
            kill(m_pid, sig);
    }
    bool ended()
    {
        if (!m_reaped && waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_reaped = true;
        return m_reaped;
    }

    // Waits for the end; a watchdog kills a program that runs far too long.
    Outcome wait(unsigned watchdogSeconds = 120)
    {
        Outcome o;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(watchdogSeconds);
        while (!ended())
        {
            if (std::chrono::steady_clock::now() >= deadline)
            {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &m_status, 0);
                m_reaped = true;
                o.killedByWatchdog = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        o.exited = WIFEXITED(m_status);
        o.status = o.exited ? WEXITSTATUS(m_status) : -1;
        o.signal = WIFSIGNALED(m_status) ? WTERMSIG(m_status) : 0;
        o.out = readBinary(m_outPath);
        o.err = readBinary(m_errPath);
        return o;
    }

private:
    [[noreturn]] void exec(const Launch& launch)
    {
        int in = open("/dev/null", O_RDONLY);
        int out = open(m_outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(launch.cwd.c_str()) != 0)
            _exit(120);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        umask(launch.umask);
        struct rlimit fsize{launch.fileSizeLimit, launch.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &fsize);
        // The test's own handlers and blocked signals are not the program's.
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                        SIGVTALRM, SIGPROF, SIGPIPE, SIGCHLD})
            ::signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (launch.setUp)
            launch.setUp();
        std::vector<char*> argv{const_cast<char*>(LEKVANO_BINARY)};
        for (const std::string& a : launch.args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(LEKVANO_BINARY, argv.data());
        _exit(121);
    }

    std::string m_outPath;
    std::string m_errPath;
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_reaped = false;
};


// A run measured in a process of its own, whose only descendants the
// program and its child are: how it ended and their largest memory.
struct MeasuredRun
{
    bool prepared = false;  // false: prepare failed and nothing ran
    long status = -1;       // the exit status, -1 when it did not exit
    long peakKib = 0;
};

// prepare, when given, runs first in the measuring process (a namespace
// of its own, say); the program runs only when it returns true.
inline MeasuredRun runMeasured(const Launch& launch, const std::string& captureDir,
                               const std::function<bool()>& prepare = nullptr)
{
    MeasuredRun result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return result;
    std::fflush(nullptr);
    const pid_t meter = fork();
    if (meter == 0)
    {
        close(pipeFds[0]);
        long measured[3] = {0, -1, 0};
        if (!prepare || prepare())
        {
            Outcome o = Running(launch, captureDir).wait();
            struct rusage ru{};
            getrusage(RUSAGE_CHILDREN, &ru);
            measured[0] = 1;
            measured[1] = o.exited ? o.status : -1;
            measured[2] = ru.ru_maxrss;
        }
        ssize_t ignored = write(pipeFds[1], measured, sizeof(measured));
        (void)ignored;
        _exit(0);
    }
    close(pipeFds[1]);
    long measured[3] = {0, -2, 0};
    if (meter > 0 && read(pipeFds[0], measured, sizeof(measured)) == static_cast<ssize_t>(sizeof(measured)))
    {
        result.prepared = measured[0] != 0;
        result.status = measured[1];
        result.peakKib = measured[2];
    }
    close(pipeFds[0]);
    if (meter > 0)
        waitpid(meter, nullptr, 0);
    return result;
}

// A work folder ("w") for the program and a capture folder ("c") for what
// it prints.
class ProgramInFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.ok());
        ASSERT_EQ(0, mkdir(work().c_str(), 0700));
        ASSERT_EQ(0, mkdir(capture().c_str(), 0700));
    }

    std::string work() const { return m_root.path("w"); }
    std::string capture() const { return m_root.path("c"); }
    std::string at(const std::string& name) const { return work() + "/" + name; }

    std::string copyFixture(const std::string& fixture, const std::string& as) const
    {
        std::string bytes = readBinary(std::string(LEKVANO_FIXTURES) + "/" + fixture);
        EXPECT_FALSE(bytes.empty()) << fixture;
        EXPECT_TRUE(writeBinary(at(as), bytes));
        return bytes;
    }

    Outcome run(Launch launch) const
    {
        if (launch.cwd.empty())
            launch.cwd = work();
        Running r(launch, capture());
        return r.wait();
    }
    Outcome run(const std::vector<std::string>& args) const
    {
        Launch launch;
        launch.args = args;
        return run(launch);
    }

    // The RTF a single undisturbed run makes of a fixture.
    std::string referenceOutput(const std::string& fixture)
    {
        TempDir other("lekvano-reference");
        std::string bytes = readBinary(std::string(LEKVANO_FIXTURES) + "/" + fixture);
        writeBinary(other.path("ref.doc"), bytes);
        Launch launch;
        launch.args = {"ref.doc"};
        launch.cwd = other.dir();
        Running r(launch, capture());
        Outcome o = r.wait();
        EXPECT_EQ(0, o.status) << o.out;
        return readBinary(other.path("ref.rtf"));
    }

    TempDir m_root{"lekvano-safe"};
};

#endif
