// Test helper: a shell command run to its end, with what it printed on
// standard output and the status it ended with.
#ifndef LEKVANO_TESTS_COMMON_COMMAND_RUN_H
#define LEKVANO_TESTS_COMMON_COMMAND_RUN_H

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct CommandRun
{
    int status;          // the exit status, or -1 when not run or killed
    std::string output;  // its standard output
};

// The command as /bin/sh runs it; redirections are the caller's.
inline CommandRun runCommand(const std::string& command)
{
    CommandRun r{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), pipe)) > 0)
        r.output.append(buf, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

#endif
