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

#include "cause.h"
#include "outpath.h"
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
    int fd;       // the creator's descriptor, until the file is named
    int lock;     // this process's own descriptor holding the lock; -1 before
    bool named;   // whether path was made to lead to the file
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
    if (s_own[slot].lock >= 0)
        close(s_own[slot].lock);
    s_own[slot] = OwnFile{};
    std::free(path);
}

// Whether the name still leads to the own file itself (not to a link, nor
// to a file put in its place).  Safe in a signal handler.
bool stillOwn(const OwnFile& own)
{
    struct stat st;
    return own.named && lstat(own.path, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == own.dev &&
           st.st_ino == own.ino;
}

// Every own file carries this mark while it has a name, and its creator
// holds a lock on it for as long as the file is its own; a marked file that
// no one holds a lock on was left by a run that has ended.  The mark is an
// extended attribute, so that the file's bytes are only what the run
// writes.  A file system without extended attributes keeps no mark: its
// leftovers are never taken for stale.
const char kMarkName[] = "user.lekvano.run";
const char kMark[] = "a file of a lekvano run";

bool carriesMark(int fd)
{
    char value[sizeof(kMark)] = {};
    const ssize_t n = fgetxattr(fd, kMarkName, value, sizeof(value));
    return n == static_cast<ssize_t>(sizeof(kMark) - 1) && std::memcmp(value, kMark, sizeof(kMark) - 1) == 0;
}

// The name of the file a descriptor is open on, as the process table shows
// it: opened again, it gives a description of the file of its own.
std::string byDescriptor(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// Errors of a file system, or a kernel, that makes no unnamed files.
bool noUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// A new file for path, unnamed where it can be linked in later; named tells
// which.  -1 with errno set.
int openNew(const std::string& path, bool& named)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0)
    {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT)
        return -1;
    named = false;
    int fd = open(folderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0 && access(byDescriptor(fd).c_str(), F_OK) != 0)
    {
        // Without the process table it cannot be given a name.
        close(fd);
        fd = -1;
        errno = EOPNOTSUPP;
    }
    if (fd >= 0 || !noUnnamedFiles(errno))
        return fd;
    named = true;
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

// The lock's own descriptor: a new open description of the file, which no
// process made before it shares.
int openLock(const OwnFile& own)
{
    int fd = open(byDescriptor(own.fd).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && own.named)
        fd = open(own.path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || st.st_dev != own.dev || st.st_ino != own.ino))
    {
        close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

// Locks the file, then marks it, so that a marked file is always one whose
// creator has taken the lock.
bool lockAndMark(OwnFile& own)
{
    if (own.lock >= 0)
        return true;
    own.lock = openLock(own);
    if (own.lock < 0)
        return false;
    while (flock(own.lock, LOCK_EX) != 0 && errno == EINTR)
    {
    }
    fsetxattr(own.lock, kMarkName, kMark, sizeof(kMark) - 1, 0);
    return true;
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

int startOwnFile(const std::string& path)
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
    bool named = false;
    const int fd = openNew(path, named);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
    {
        const int savedErrno = errno;
        if (fd >= 0)
        {
            if (named)
                unlink(path.c_str());
            close(fd);
        }
        std::free(copy);
        errno = savedErrno;
        return -1;
    }
    // Private until the run hands it over: it holds a document's text.  The
    // mode is set, not left to the umask, which may take the owner's own
    // read bit; a file system that keeps no modes refuses, and keeps its own.
    (void)fchmod(fd, 0600);
    s_own[freeSlot] = OwnFile{copy, st.st_dev, st.st_ino, fd, -1, named};
    return fd;
}

int nameOwnFile(const std::string& path)
{
    TerminationSignalsBlocked blocked;
    const int slot = slotOf(path);
    if (slot < 0)
    {
        errno = EBADF;
        return -1;
    }
    OwnFile& own = s_own[slot];
    if (!lockAndMark(own))
        return -1;
    if (!own.named)
    {
        if (linkat(AT_FDCWD, byDescriptor(own.fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return -1;
        own.named = true;
    }
    own.fd = -1;
    return 0;
}

int createOwnFile(const std::string& path)
{
    const int fd = startOwnFile(path);
    if (fd < 0 || nameOwnFile(path) == 0)
        return fd;
    const int savedErrno = errno;
    removeOwnFile(path);
    close(fd);
    errno = savedErrno;
    return -1;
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

int removeOwnFile(const std::string& path)
{
    TerminationSignalsBlocked blocked;
    const int slot = slotOf(path);
    if (slot < 0)
        return -1;
    int rc = 0;
    if (stillOwn(s_own[slot]))
        rc = unlink(path.c_str());
    else if (s_own[slot].named)
    {
        rc = -1;
        errno = ESTALE;
    }
    forget(slot);
    return rc;
}

void removeOwnFileOrTell(const std::string& path)
{
    if (removeOwnFile(path) != 0)
        tellCause(path, "could not be removed: " + systemError(errno));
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
    // The mark goes while the lock is still held: a marked file is never
    // left without one as long as the run lives.
    fremovexattr(s_own[slot].lock, kMarkName);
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
