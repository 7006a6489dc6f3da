#include "replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "outpath.h"
#include "ownfiles.h"

namespace
{

const char kFreshPrefix[] = ".lekvano-";
// How many hidden names the output's own name gives, tried in order.
const unsigned kDerivedNames = 4;

// A file system that keeps no modes or owners (FAT) refuses them, in one
// of these ways, which is no failure.
bool settled(int rc)
{
    return rc == 0 || errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS;
}

// Without the ACL, the group bits would hold the ACL's mask and widen what
// the group may do.
bool keepAcl(const std::string& replaced, int fd)
{
    static const char kAccessAcl[] = "system.posix_acl_access";
    const ssize_t size = lgetxattr(replaced.c_str(), kAccessAcl, nullptr, 0);
    if (size <= 0)
        return true;  // none, or a file system without ACLs
    std::string acl(static_cast<size_t>(size), '\0');
    const ssize_t got = lgetxattr(replaced.c_str(), kAccessAcl, &acl[0], acl.size());
    return got > 0 && fsetxattr(fd, kAccessAcl, acl.data(), static_cast<size_t>(got), 0) == 0;
}

// What users and their programs noted on the file (a source, a tag); a
// note that cannot be copied fails, rather than be lost unseen.
bool keepUserAttributes(const std::string& replaced, int fd)
{
    const ssize_t size = llistxattr(replaced.c_str(), nullptr, 0);
    if (size <= 0)
        return true;
    std::string names(static_cast<size_t>(size), '\0');
    const ssize_t got = llistxattr(replaced.c_str(), &names[0], names.size());
    for (size_t at = 0; got > 0 && at < static_cast<size_t>(got); at += std::strlen(&names[at]) + 1)
    {
        const char* name = &names[at];
        if (std::strncmp(name, "user.", 5) != 0)
            continue;
        const ssize_t valueSize = lgetxattr(replaced.c_str(), name, nullptr, 0);
        std::string value(static_cast<size_t>(valueSize > 0 ? valueSize : 0), '\0');
        const ssize_t valueGot = lgetxattr(replaced.c_str(), name, &value[0], value.size());
        if (valueGot >= 0 && fsetxattr(fd, name, value.data(), static_cast<size_t>(valueGot), 0) != 0)
            return false;
    }
    return true;
}

} // namespace

std::string hiddenNameOf(const std::string& name, unsigned turn)
{
    // FNV-1a: short, fixed in every build and on every machine.
    unsigned long long digest = 14695981039346656037ULL;
    for (unsigned char c : name + static_cast<char>(turn))
        digest = (digest ^ c) * 1099511628211ULL;
    char hidden[32];
    std::snprintf(hidden, sizeof(hidden), "%s%016llx", kFreshPrefix, digest);
    return hidden;
}

Output::~Output()
{
    if (m_fp)
        std::fclose(m_fp);
    if (!m_fresh.empty())
        removeOwnFileOrTell(m_fresh);
    if (m_held >= 0)
        ::close(m_held);
}

bool Output::open(const char* out)
{
    OutputPlace place;
    if (!resolveOutput(out, place))
        return failed();
    m_target = place.path;
    int fd;
    if (place.stream >= 0)
    {
        std::fflush(nullptr);  // what the program printed comes first
        fd = fcntl(place.stream, F_DUPFD_CLOEXEC, 0);
    }
    else if (place.exists && !S_ISREG(place.st.st_mode))
        fd = ::open(m_target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    else if (place.exists && access(m_target.c_str(), W_OK) != 0)
        fd = -1;  // a file its owner keeps from being written
    else
        fd = createFresh();
    if (fd < 0)
        return failed();
    m_fp = ::fdopen(fd, "wb");
    if (!m_fp)
    {
        failed();
        ::close(fd);
    }
    return m_fp != nullptr;
}

Output::Committed Output::commit(bool written, int writeError)
{
    m_error = writeError;
    if (written && std::fflush(m_fp) != 0)
        written = failed();
    if (std::fclose(m_fp) != 0 && written)
        written = failed();
    m_fp = nullptr;
    if (!written)
        return NOT_WRITTEN;
    if (m_fresh.empty())
        return COMMITTED;
    if (!settle(m_held) || !handOverOwnFile(m_fresh, m_targetName))
    {
        failed();
        return NOT_PLACED;
    }
    m_fresh.clear();
    return COMMITTED;
}

// Notes errno as the cause; false.
bool Output::failed()
{
    m_error = errno;
    return false;
}

// A new file in the target's folder, under a short name of fixed length so
// that a target of any length the file system allows can be replaced.  The
// names the target's own name gives come first: a killed run's leftover is
// looked for under them alone, so that no run reads the whole folder.  A
// name held by a live run, or by a file no run left, is passed over; when
// all are, a random name, which no one can take in advance.  The file is
// private until it is complete.
int Output::createFresh()
{
    m_folder = openFolderOf(m_target);
    if (m_folder.get() < 0)
        return -1;
    m_targetName = lastNameOf(m_target);
    for (unsigned turn = 0; turn < kDerivedNames; turn++)
    {
        const std::string name = hiddenNameOf(m_targetName, turn);
        int fd = createFreshAs(name);
        if (fd < 0 && errno == EEXIST)
        {
            if (!removeStaleFile(m_folder.get(), name))
                continue;
            fd = createFreshAs(name);
        }
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    for (int attempt = 0; attempt < 100; attempt++)
    {
        unsigned long long r = 0;
        if (getrandom(&r, sizeof(r), 0) != static_cast<ssize_t>(sizeof(r)))
            return -1;
        char name[32];
        std::snprintf(name, sizeof(name), "%s%016llx", kFreshPrefix, r);
        const int fd = createFreshAs(name);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The new file under this hidden name in the target's folder; -1 with
// errno set (EEXIST when the name is taken).
int Output::createFreshAs(const std::string& name)
{
    const std::string path = folderOf(m_target) + "/" + name;
    const int fd = createOwnFile(m_folder.get(), path);
    if (fd < 0)
        return -1;
    // A copy of the descriptor sets the file's attributes after the stream
    // is closed.
    m_held = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    m_fresh = path;
    if (m_held < 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The new file gets the mode the umask allows, or, when it replaces a file,
// that file's owner and group (as far as the system lets this user give
// them), mode, access ACL and user attributes, as the file is when it is
// replaced.  The attributes are copied and the run's mark taken off first:
// a mode without the owner's write bit keeps even the owner from changing
// them.  The owner goes before the mode: a change of owner clears the
// set-user-ID bit.
bool Output::settle(int fd)
{
    struct stat replaced;
    const bool replacing = fstatat(m_folder.get(), m_targetName.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(replaced.st_mode);
    const std::string from = replacedPath();
    if ((replacing && !keepUserAttributes(from, fd)) || !unmarkOwnFile(m_fresh))
        return false;
    if (!replacing)
    {
        const mode_t mask = umask(0);
        umask(mask);
        return settled(fchmod(fd, 0666 & ~mask));
    }
    if (fchown(fd, replaced.st_uid, replaced.st_gid) != 0)
        (void)fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
    return settled(fchmod(fd, replaced.st_mode & 07777)) && keepAcl(from, fd);
}

// The replaced file's path through the folder's descriptor, where the
// process table shows it, so that its attributes are read where it is
// replaced.
std::string Output::replacedPath() const
{
    const std::string byFolder = "/proc/self/fd/" + std::to_string(m_folder.get()) + "/" + m_targetName;
    struct stat st;
    return stat(("/proc/self/fd/" + std::to_string(m_folder.get())).c_str(), &st) == 0 ? byFolder : m_target;
}
