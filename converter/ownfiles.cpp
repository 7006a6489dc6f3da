#include "ownfiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// Every own file carries this mark from its start, and its creator holds a
// lock on it for as long as the file is its own; a marked file that no one
// holds a lock on was left by a run that has ended.  The mark is an
// extended attribute, so that the file's bytes are only what the run
// writes.
const char kMarkName[] = "user.lekvano.run";
const char kMark[] = "a file of a lekvano run";

// Locks the new file, then marks it, so that a marked file is always one
// whose creator has taken the lock.  A file system without extended
// attributes keeps no mark: its leftovers are never taken for stale.
void lockAndMark(int fd)
{
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR)
    {
    }
    fsetxattr(fd, kMarkName, kMark, sizeof(kMark) - 1, 0);
}

bool carriesMark(int fd)
{
    char value[sizeof(kMark)] = {};
    const ssize_t n = fgetxattr(fd, kMarkName, value, sizeof(value));
    return n == static_cast<ssize_t>(sizeof(kMark) - 1) && std::memcmp(value, kMark, sizeof(kMark) - 1) == 0;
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
    // Private until the run hands it over: it holds a document's text.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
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
    lockAndMark(fd);
    s_own[freeSlot] = OwnFile{copy, st.st_dev, st.st_ino};
    return fd;
}

bool removeStaleFile(const std::string& path)
{
    // A device is never opened: opening one can act on it.
    struct stat first;
    if (lstat(path.c_str(), &first) != 0 || !S_ISREG(first.st_mode))
        return false;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat held;
    struct stat named;
    // The lock is kept until the name is gone, so that two later runs never
    // both take the file for stale and remove each other's new one.
    const bool stale = fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && carriesMark(fd) &&
                       flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 &&
                       named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
                       unlink(path.c_str()) == 0;
    close(fd);
    return stale;
}

void dropMark(int fd)
{
    fremovexattr(fd, kMarkName);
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
