#include "outpath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "descriptor.h"
#include "stdstreams.h"

namespace
{

// As many links as the kernel follows in one path.
const int kMaxLinks = 40;

// The program's own standard streams, written as they are open.
const struct
{
    const char* name;
    int fd;
} kStreams[] = {
    {"/dev/stdout", STDOUT_FILENO},   {"/dev/stderr", STDERR_FILENO},
    {"/dev/fd/1", STDOUT_FILENO},     {"/dev/fd/2", STDERR_FILENO},
    {"/proc/self/fd/1", STDOUT_FILENO}, {"/proc/self/fd/2", STDERR_FILENO},
};

// This process's own descriptor folders: a name in one stands for the
// descriptor of that number, whatever it is open on.
const char* const kOwnDescriptorFolders[] = {"/proc/self/fd", "/proc/thread-self/fd"};

// Whether folder is one of this process's own descriptor folders.  Each is
// held open while it is compared, so that the kernel cannot make it anew,
// under another inode, between the two looks.
bool ownDescriptorFolder(const std::string& folder)
{
    for (const char* own : kOwnDescriptorFolders)
    {
        const Descriptor held(open(own, O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat ownStat, folderStat;
        if (held.get() >= 0 && stat(folder.c_str(), &folderStat) == 0 && fstat(held.get(), &ownStat) == 0 &&
            sameFile(ownStat, folderStat))
            return true;
    }
    return false;
}

// The descriptor a path names in this process's own descriptor folder
// (/proc/self/fd/1, and so /dev/fd/1 and /dev/stdout), or -1 when it
// names none.
int ownDescriptorNamed(const std::string& path)
{
    const std::string name = lastNameOf(path);
    // The kernel takes a number without leading zeros, and no larger one
    // than a descriptor can have.
    if (name.empty() || name.size() > 9 || (name.size() > 1 && name[0] == '0') ||
        name.find_first_not_of("0123456789") != std::string::npos || !ownDescriptorFolder(folderOf(path)))
        return -1;
    return std::stoi(name);
}

// The protected-symlinks rule: in a sticky, world-writable folder only a
// link of the folder's owner or of the user following it is followed.
bool mayFollow(const std::string& link, const struct stat& linkStat)
{
    struct stat dir;
    if (stat(folderOf(link).c_str(), &dir) != 0)
        return false;
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || linkStat.st_uid == dir.st_uid || linkStat.st_uid == geteuid();
}

} // namespace

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string lastNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int openFolderOf(const std::string& path)
{
    return open(folderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool resolveOutput(const std::string& output, OutputPlace& place)
{
    place = OutputPlace();
    // A standard stream the caller closed is no stream to write: the
    // descriptor holds the program's own /dev/null, and the caller's own
    // `cat doc > /dev/stdout` would find nothing to open.
    for (const auto& s : kStreams)
        if (output == s.name)
        {
            if (closedByCaller(s.fd))
            {
                errno = EBADF;
                return false;
            }
            place.stream = s.fd;
            return true;
        }

    std::string path = output;
    for (int links = 0;; links++)
    {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
        {
            if (errno != ENOENT)
                return false;
            // A descriptor that is not open, where nothing can be made (and
            // whose number the check's own folder descriptor may take).
            if (ownDescriptorNamed(path) >= 0)
            {
                errno = EBADF;
                return false;
            }
            // Nothing there yet: it is made in its folder.
            const std::string name = lastNameOf(path);
            struct stat dir;
            if (name.empty() || name == "." || name == "..")
            {
                errno = EISDIR;
                return false;
            }
            if (stat(folderOf(path).c_str(), &dir) != 0)
                return false;
            if (!S_ISDIR(dir.st_mode))
            {
                errno = ENOTDIR;
                return false;
            }
            place.path = path;
            return true;
        }
        if (S_ISLNK(st.st_mode))
        {
            if (links == kMaxLinks)
            {
                errno = ELOOP;
                return false;
            }
            if (!mayFollow(path, st))
            {
                errno = EACCES;
                return false;
            }
            if (closedByCaller(ownDescriptorNamed(path)))
            {
                errno = EBADF;
                return false;
            }
            std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
            const ssize_t n = readlink(path.c_str(), &target[0], target.size());
            if (n <= 0 || static_cast<size_t>(n) >= target.size())
            {
                errno = n < 0 ? errno : ENOENT;  // empty, or changed while read
                return false;
            }
            target.resize(static_cast<size_t>(n));
            if (target[0] != '/' && path.find('/') != std::string::npos)
                target = path.substr(0, path.rfind('/') + 1) + target;
            path = target;
            continue;
        }
        if (S_ISDIR(st.st_mode))
        {
            errno = EISDIR;
            return false;
        }
        place.path = path;
        place.exists = true;
        place.st = st;
        return true;
    }
}

bool samePlace(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    struct stat sa, sb;
    const bool haveA = stat(a.c_str(), &sa) == 0;
    const bool haveB = stat(b.c_str(), &sb) == 0;
    if (haveA || haveB)
        return haveA && haveB && sameFile(sa, sb);
    if (lastNameOf(a) != lastNameOf(b))
        return false;
    const std::string folderA = folderOf(a);
    const std::string folderB = folderOf(b);
    return folderA == folderB || (stat(folderA.c_str(), &sa) == 0 &&
                                  stat(folderB.c_str(), &sb) == 0 && sameFile(sa, sb));
}

bool samePlace(const OutputPlace& place, const std::string& path)
{
    if (place.stream < 0)
        return samePlace(place.path, path);
    struct stat ss, sp;
    return fstat(place.stream, &ss) == 0 && stat(path.c_str(), &sp) == 0 && sameFile(ss, sp);
}
