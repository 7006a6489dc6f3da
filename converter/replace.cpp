#include "replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "outpath.h"
#include "ownfiles.h"

namespace
{

// The new file's hidden name: this and 16 random hexadecimal digits.
const char kFreshPrefix[] = ".lekvano-";

// Leftovers of killed runs in the folder (folder ends with "/").
void removeStaleFresh(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const struct dirent* entry = readdir(dir))
        if (std::strncmp(entry->d_name, kFreshPrefix, sizeof(kFreshPrefix) - 1) == 0)
            removeStaleFile(folder + entry->d_name);
    closedir(dir);
}

// A file system that keeps no modes or owners (FAT) refuses them, in one
// of these ways, which is no failure.
bool settled(int rc)
{
    return rc == 0 || errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS;
}

// Without the ACL, the group bits would hold the ACL's mask and widen what
// the group may do.
bool keepAcl(const std::string& target, int fd)
{
    static const char kAccessAcl[] = "system.posix_acl_access";
    const ssize_t size = getxattr(target.c_str(), kAccessAcl, nullptr, 0);
    if (size <= 0)
        return true;  // none, or a file system without ACLs
    std::string acl(static_cast<size_t>(size), '\0');
    const ssize_t got = getxattr(target.c_str(), kAccessAcl, &acl[0], acl.size());
    return got > 0 && fsetxattr(fd, kAccessAcl, acl.data(), static_cast<size_t>(got), 0) == 0;
}

// What users and their programs noted on the file (a source, a tag).
void keepUserAttributes(const std::string& target, int fd)
{
    const ssize_t size = listxattr(target.c_str(), nullptr, 0);
    if (size <= 0)
        return;
    std::string names(static_cast<size_t>(size), '\0');
    const ssize_t got = listxattr(target.c_str(), &names[0], names.size());
    for (size_t at = 0; got > 0 && at < static_cast<size_t>(got); at += std::strlen(&names[at]) + 1)
    {
        const char* name = &names[at];
        if (std::strncmp(name, "user.", 5) != 0)
            continue;
        const ssize_t valueSize = getxattr(target.c_str(), name, nullptr, 0);
        std::string value(static_cast<size_t>(valueSize > 0 ? valueSize : 0), '\0');
        const ssize_t valueGot = getxattr(target.c_str(), name, &value[0], value.size());
        if (valueGot >= 0)
            fsetxattr(fd, name, value.data(), static_cast<size_t>(valueGot), 0);
    }
}

} // namespace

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
    {
        m_replacing = place.exists;
        m_replaced = place.st;
        fd = createFresh();
    }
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
    if (!settle(m_held) || !handOverOwnFile(m_fresh, m_target))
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
// that a target of any length the file system allows can be replaced, and
// a random one, so that no one can take its place in advance.  It is
// private until it is complete.  Leftovers of killed runs in the folder go
// first.
int Output::createFresh()
{
    const std::string folder = folderOf(m_target) + "/";
    removeStaleFresh(folder);
    for (int attempt = 0; attempt < 100; attempt++)
    {
        unsigned long long r = 0;
        if (getrandom(&r, sizeof(r), 0) != static_cast<ssize_t>(sizeof(r)))
            return -1;
        char name[32];
        std::snprintf(name, sizeof(name), "%s%016llx", kFreshPrefix, r);
        const int fd = createOwnFile(folder + name);
        if (fd >= 0)
        {
            // A copy of the descriptor sets the file's attributes after the
            // stream is closed.
            m_held = fcntl(fd, F_DUPFD_CLOEXEC, 0);
            m_fresh = folder + name;
            if (m_held < 0)
            {
                ::close(fd);
                return -1;
            }
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// The new file gets the mode the umask allows, or, when it replaces a file,
// that file's owner and group (as far as the system lets this user give
// them), mode, access ACL and user attributes.  The owner goes first: a
// change of owner clears the set-user-ID bit.
bool Output::settle(int fd)
{
    if (!m_replacing)
    {
        const mode_t mask = umask(0);
        umask(mask);
        return settled(fchmod(fd, 0666 & ~mask));
    }
    if (fchown(fd, m_replaced.st_uid, m_replaced.st_gid) != 0)
        (void)fchown(fd, static_cast<uid_t>(-1), m_replaced.st_gid);
    if (!settled(fchmod(fd, m_replaced.st_mode & 07777)) || !keepAcl(m_target, fd))
        return false;
    keepUserAttributes(m_target, fd);
    return true;
}
