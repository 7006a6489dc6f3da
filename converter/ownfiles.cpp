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
    char* path;        // as the caller names it: the slot's key
    const char* name;  // its last name, within path
    int folder;        // the slot's own descriptor of the folder it is named in
    dev_t dev;
    ino_t ino;
    int fd;       // the creator's descriptor, until the file is named
    int lock;     // this process's own descriptor holding the lock; -1 before
    bool named;   // whether the name was made to lead to the file
};
// A run has at most its temporary file and its new output at once.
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
    if (s_own[slot].folder >= 0)
        close(s_own[slot].folder);
    s_own[slot] = OwnFile{};
    std::free(path);
}

// Whether the name still leads to the own file itself (not to a link, nor
// to a file put in its place); false with errno set: ESTALE when something
// else is there, what the look failed with when it failed, ENOENT for a
// file never named.  Safe in a signal handler.
bool stillOwn(const OwnFile& own)
{
    struct stat st;
    if (!own.named)
    {
        errno = ENOENT;
        return false;
    }
    if (fstatat(own.folder, own.name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (S_ISREG(st.st_mode) && st.st_dev == own.dev && st.st_ino == own.ino)
        return true;
    errno = ESTALE;
    return false;
}

// Every own file carries this mark while it has a name, and its creator
// holds a lock on it for as long as the file is its own; a marked file that
// no one holds a lock on was left by a run that has ended.  The mark's
// value names the name the run gave the file, so that a file which kept a
// mark under another name (one handed over, copied or renamed) is never
// taken for a leftover there.  The mark is an extended attribute, so that
// the file's bytes are only what the run writes.  A file system without
// extended attributes keeps no mark: its leftovers are never taken for
// stale.
const char kMarkName[] = "user.lekvano.run";
const std::string kMark = "a file of a lekvano run named ";

bool carriesMark(int fd, const std::string& name)
{
    const std::string mark = kMark + name;
    std::string value(mark.size() + 1, '\0');
    const ssize_t n = fgetxattr(fd, kMarkName, &value[0], value.size());
    return n == static_cast<ssize_t>(mark.size()) && value.compare(0, mark.size(), mark) == 0;
}

// A file system without extended attributes keeps no mark, which is no
// failure: its files are never taken for leftovers.
void putMark(const OwnFile& own)
{
    const std::string value = kMark + own.name;
    fsetxattr(own.lock, kMarkName, value.data(), value.size(), 0);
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

// A new file for name in folder, unnamed where it can be linked in later;
// named tells which.  -1 with errno set.
int openNew(int folder, const char* name, bool& named)
{
    struct stat st;
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
    {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT)
        return -1;
    named = false;
    int fd = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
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
    return openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

// The lock's own descriptor: a new open description of the file, which no
// process made before it shares.
int openLock(const OwnFile& own)
{
    int fd = open(byDescriptor(own.fd).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && own.named)
        fd = openat(own.folder, own.name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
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
// creator holds the lock.  A lock that cannot be taken (a network file
// system without its lock service answers ENOLCK) fails: a marked file no
// lock holds would be taken for a leftover while the run still writes it.
bool lockAndMark(OwnFile& own)
{
    if (own.lock >= 0)
        return true;
    const int lock = openLock(own);
    if (lock < 0)
        return false;
    int rc;
    while ((rc = flock(lock, LOCK_EX)) != 0 && errno == EINTR)
    {
    }
    if (rc != 0)
    {
        const int savedErrno = errno;
        close(lock);
        errno = savedErrno;
        return false;
    }
    own.lock = lock;
    putMark(own);
    return true;
}

void onTermination(int sig)
{
    endSupervisedChild();
    for (const OwnFile& own : s_own)
        if (own.path && stillOwn(own))
            unlinkat(own.folder, own.name, 0);
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

// A free slot holding copies of path and of the folder's descriptor, or -1
// with errno set.
int takeSlot(int folder, const std::string& path)
{
    int slot = -1;
    for (int i = 0; i < kSlots; i++)
        if (!s_own[i].path)
            slot = i;
    if (slot < 0)
    {
        // More own files at once than a run ever has: a limit of the
        // program's, like that of the descriptor table.
        errno = EMFILE;
        return -1;
    }
    char* copy = strdup(path.c_str());
    if (!copy)
        return -1;
    const int folderCopy = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (folderCopy < 0)
    {
        const int savedErrno = errno;
        std::free(copy);
        errno = savedErrno;
        return -1;
    }
    const char* name = copy + path.size() - lastNameOf(path).size();
    s_own[slot] = OwnFile{copy, name, folderCopy, 0, 0, -1, -1, false};
    return slot;
}

} // namespace

int startOwnFile(int folder, const std::string& path)
{
    TerminationSignalsBlocked blocked;
    const int slot = takeSlot(folder, path);
    if (slot < 0)
        return -1;
    OwnFile& own = s_own[slot];
    const int fd = openNew(own.folder, own.name, own.named);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
    {
        const int savedErrno = errno;
        if (fd >= 0)
        {
            if (own.named)
                unlinkat(own.folder, own.name, 0);
            close(fd);
        }
        forget(slot);
        errno = savedErrno;
        return -1;
    }
    // Private until the run hands it over: it holds a document's text.  The
    // mode is set, not left to the umask, which may take the owner's own
    // read bit; a file system that keeps no modes refuses, and keeps its own.
    (void)fchmod(fd, 0600);
    own.dev = st.st_dev;
    own.ino = st.st_ino;
    own.fd = fd;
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
        if (linkat(AT_FDCWD, byDescriptor(own.fd).c_str(), own.folder, own.name, AT_SYMLINK_FOLLOW) != 0)
            return -1;
        own.named = true;
    }
    own.fd = -1;
    return 0;
}

int createOwnFile(int folder, const std::string& path)
{
    const int fd = startOwnFile(folder, path);
    if (fd < 0 || nameOwnFile(path) == 0)
        return fd;
    const int savedErrno = errno;
    removeOwnFile(path);
    close(fd);
    errno = savedErrno;
    return -1;
}

bool removeStaleFile(int folder, const std::string& name)
{
    // A device is never opened: opening one can act on it.
    struct stat first;
    if (fstatat(folder, name.c_str(), &first, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(first.st_mode))
        return false;
    const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat held;
    struct stat named;
    // The lock is kept until the name is gone, so that two later runs never
    // both take the file for stale and remove each other's new one.
    const bool stale = fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && carriesMark(fd, name) &&
                       flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                       fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                       named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
                       unlinkat(folder, name.c_str(), 0) == 0;
    close(fd);
    return stale;
}

int removeOwnFile(const std::string& path)
{
    TerminationSignalsBlocked blocked;
    const int slot = slotOf(path);
    if (slot < 0)
        return -1;
    const OwnFile& own = s_own[slot];
    int rc = 0;
    if (stillOwn(own))
    {
        rc = unlinkat(own.folder, own.name, 0);
        if (rc != 0 && own.lock >= 0)
        {
            // It stays as a leftover for a later run to remove: private
            // and marked again, whatever the run had given it.
            const int savedErrno = errno;
            (void)fchmod(own.lock, 0600);
            putMark(own);
            errno = savedErrno;
        }
    }
    else if (own.named)
        rc = -1;
    const int savedErrno = errno;
    forget(slot);
    errno = savedErrno;
    return rc;
}

void removeOwnFileOrTell(const std::string& path)
{
    if (removeOwnFile(path) != 0)
        tellCause(path, "could not be removed: " + systemError(errno));
}

bool unmarkOwnFile(const std::string& path)
{
    TerminationSignalsBlocked blocked;
    const int slot = slotOf(path);
    if (slot < 0 || s_own[slot].lock < 0)
    {
        errno = EBADF;
        return false;
    }
    // No mark there (a file system without extended attributes) is none to
    // take off.
    return fremovexattr(s_own[slot].lock, kMarkName) == 0 || errno == ENODATA || errno == EOPNOTSUPP;
}

bool handOverOwnFile(const std::string& path, const std::string& name)
{
    TerminationSignalsBlocked blocked;
    const int slot = slotOf(path);
    if (slot < 0)
        return false;
    const OwnFile& own = s_own[slot];
    if (!stillOwn(own))
        return false;
    if (renameat(own.folder, own.name, own.folder, name.c_str()) != 0)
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
    const int fd = openat(own.folder, own.name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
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
