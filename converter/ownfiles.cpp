#include "ownfiles.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plat_path.h"
#include "supervise.h"

namespace
{

// The paths of the own files, read by the signal handler.  They change only
// with the termination signals blocked, so the handler never sees one half
// made or a file that is already gone or handed over.
const int kSlots = 4;
char* volatile s_own[kSlots] = {};

// The slot holding path, or -1.
int slotOf(const std::string& path)
{
    for (int i = 0; i < kSlots; i++)
        if (s_own[i] && path == s_own[i])
            return i;
    return -1;
}

void forget(int slot)
{
    char* path = s_own[slot];
    s_own[slot] = nullptr;
    std::free(path);
}

void onTermination(int sig)
{
    endSupervisedChild();
    for (char* path : s_own)
        if (path)
            unlink(path);
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

} // namespace

int createOwnFile(const std::string& path)
{
    int freeSlot = -1;
    for (int i = 0; i < kSlots; i++)
        if (!s_own[i])
            freeSlot = i;
    char* copy = freeSlot >= 0 ? strdup(path.c_str()) : nullptr;
    if (!copy)
    {
        errno = ENOMEM;
        return -1;
    }
    TerminationSignalsBlocked blocked;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        const int savedErrno = errno;
        std::free(copy);
        errno = savedErrno;
        return -1;
    }
    s_own[freeSlot] = copy;
    return fd;
}

int removeOwnFile(const std::string& path)
{
    TerminationSignalsBlocked blocked;
    const int slot = slotOf(path);
    if (slot < 0)
        return -1;
    const int rc = unlink(path.c_str());
    forget(slot);
    return rc;
}

bool handOverOwnFile(const std::string& path, const std::string& target)
{
    TerminationSignalsBlocked blocked;
    const int slot = slotOf(path);
    if (slot < 0 || std::rename(path.c_str(), target.c_str()) != 0)
        return false;
    forget(slot);
    return true;
}

std::string linkChainEnd(const std::string& start)
{
    const int kMaxLinks = 40;
    std::string path = start;
    for (int i = 0; i < kMaxLinks; i++)
    {
        std::string target(PATH_MAX, '\0');
        const ssize_t n = readlink(path.c_str(), &target[0], target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size())
            break;
        target.resize(static_cast<size_t>(n));
        if (target[0] != '/')
        {
            const plat_PathParts parts = plat_splitPath(path);
            target = parts.drive + parts.dir + target;
        }
        path = target;
    }
    return path;
}

void cleanUpOnTerminationSignals()
{
    handleTerminationSignals(onTermination);
}
