#include "ownfiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "supervise.h"

namespace
{

// The own files, read by the signal handler.  They change only with the
// termination signals blocked, so the handler never sees one half made or
// a file that is already gone or handed over.
struct OwnFile
{
    char* path;
    dev_t dev;
    ino_t ino;
};
const int kSlots = 4;
OwnFile s_own[kSlots] = {};

// The slot holding path, or -1.
int slotOf(const std::string& path)
{
    for (int i = 0; i < kSlots; i++)
        if (s_own[i].path && path == s_own[i].path)
            return i;
    return -1;
}

void forget(int slot)
{
    char* path = s_own[slot].path;
    s_own[slot].path = nullptr;
    std::free(path);
}

// Whether the name still leads to the own file itself (not to a link, nor
// to a file put in its place).  Safe in a signal handler.
bool stillOwn(const OwnFile& own)
{
    struct stat st;
    return lstat(own.path, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == own.dev &&
           st.st_ino == own.ino;
}

void onTermination(int sig)
{
    endSupervisedChild();
    for (const OwnFile& own : s_own)
        if (own.path && stillOwn(own))
            unlink(own.path);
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
        if (!s_own[i].path)
            freeSlot = i;
    char* copy = freeSlot >= 0 ? strdup(path.c_str()) : nullptr;
    if (!copy)
    {
        errno = ENOMEM;
        return -1;
    }
    TerminationSignalsBlocked blocked;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
    {
        const int savedErrno = errno;
        if (fd >= 0)
        {
            unlink(path.c_str());
            close(fd);
        }
        std::free(copy);
        errno = savedErrno;
        return -1;
    }
    s_own[freeSlot] = OwnFile{copy, st.st_dev, st.st_ino};
    return fd;
}

int removeOwnFile(const std::string& path)
{
    TerminationSignalsBlocked blocked;
    const int slot = slotOf(path);
    if (slot < 0)
        return -1;
    int rc = -1;
    if (stillOwn(s_own[slot]))
        rc = unlink(path.c_str());
    else
        errno = ESTALE;
    forget(slot);
    return rc;
}

bool handOverOwnFile(const std::string& path, const std::string& target)
{
    TerminationSignalsBlocked blocked;
    const int slot = slotOf(path);
    if (slot < 0)
        return false;
    if (!stillOwn(s_own[slot]))
    {
        errno = ESTALE;
        return false;
    }
    if (std::rename(path.c_str(), target.c_str()) != 0)
        return false;
    forget(slot);
    return true;
}

int openForReading(const std::string& path)
{
    OwnFile own{};
    {
        TerminationSignalsBlocked blocked;
        const int slot = slotOf(path);
        if (slot < 0)
            return open(path.c_str(), O_RDONLY | O_CLOEXEC);
        own = s_own[slot];
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0 || st.st_dev != own.dev || st.st_ino != own.ino)
    {
        close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

void cleanUpOnTerminationSignals()
{
    handleTerminationSignals(onTermination);
}
