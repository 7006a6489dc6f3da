#include "replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "descriptor.h"
#include "outpath.h"
#include "ownfiles.h"

// What the run found at the output's place when it checked it, before the
// document was read: the new output gets what this says, never what a file
// put at the name since would give it.
struct CheckedOutput
{
    std::string out;         // the path as the caller gave it
    OutputPlace place;       // where it leads
    Descriptor folder;       // the place's folder, opened at the check
    std::string name;        // the place's name in folder
    struct stat st{};        // the file found there, where one was
    bool inPlace = false;    // it was a device, FIFO or socket, written in place
    bool replacing = false;  // it was a regular file, which the new output replaces
    std::string acl;         // its access ACL; empty when it had none
    std::vector<std::pair<std::string, std::string>> notes;  // its user attributes
};

namespace
{

const char kFreshPrefix[] = ".lekvano-";
// How many hidden names the output's own name gives, tried in order.
const unsigned kDerivedNames = 4;
const char kAccessAcl[] = "system.posix_acl_access";
// How often a value or list is read in all before one that keeps changing
// size fails the run: a file whose attributes change without end must not
// keep the run from ending.
const int kSizedReads = 4;

// The check made before the document was read, until the output is opened.
std::unique_ptr<CheckedOutput> s_checked;

// A file system that keeps no modes or owners (FAT) refuses them, in one
// of these ways, which is no failure.
bool settled(int rc)
{
    return rc == 0 || errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS;
}

// Reads what read gives (a list of attribute names, a value) into value,
// with a buffer of the size a first call, with none, asks for; one that
// grew in between is asked for and read again, a few times at most.  False
// with errno set (ERANGE when it grew at every read).
bool readSized(std::string& value, const std::function<ssize_t(char*, size_t)>& read)
{
    for (int reads = 0; reads < kSizedReads; reads++)
    {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return false;
        value.assign(static_cast<size_t>(size), '\0');
        const ssize_t got = read(size > 0 ? &value[0] : nullptr, value.size());
        if (got >= 0 && got <= size)
        {
            value.resize(static_cast<size_t>(got));
            return true;
        }
        if (got < 0 && errno != ERANGE)
            return false;
    }
    errno = ERANGE;
    return false;
}

// Whether an attribute error means the file has none to read: none set, or
// a file system without attributes.
bool noneThere(int error)
{
    return error == ENODATA || error == EOPNOTSUPP;
}

// Reads the access ACL and the user attributes of the file at from into
// c; false with errno set.
bool readAttributesFrom(CheckedOutput& c, const char* from)
{
    if (!readSized(c.acl, [from](char* buf, size_t size) { return getxattr(from, kAccessAcl, buf, size); }) &&
        !noneThere(errno))
        return false;
    std::string names;
    if (!readSized(names, [from](char* buf, size_t size) { return listxattr(from, buf, size); }))
        return noneThere(errno);
    for (size_t at = 0; at < names.size(); at += std::strlen(&names[at]) + 1)
    {
        const char* name = &names[at];
        if (std::strncmp(name, "user.", 5) != 0)
            continue;
        std::string value;
        if (readSized(value, [from, name](char* buf, size_t size) { return getxattr(from, name, buf, size); }))
            c.notes.emplace_back(name, std::move(value));
        else if (errno != ENODATA)  // gone since the list was read
            return false;
    }
    return true;
}

// The access ACL and the user attributes of the checked file: without the
// ACL, the group bits would hold the ACL's mask and widen what the group
// may do; the user attributes are what users and their programs noted on
// the file (a source, a tag).  Any of them that cannot be read fails,
// rather than be lost unseen.  The file is read through its descriptor
// (file) where the process table shows it (the descriptor itself reads no
// attributes: the file may be one this user may write but not read), else
// by its path.
bool readAttributes(CheckedOutput& c, const Descriptor& file)
{
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(file.get());
    struct stat shown;
    const bool byPath = stat(byDescriptor.c_str(), &shown) != 0 || !sameFile(shown, c.st);
    const std::string source = byPath ? c.place.path : byDescriptor;
    if (!readAttributesFrom(c, source.c_str()))
        return false;
    // Read by path, they are the checked file's only if the path still
    // leads to it: a file put in its place meanwhile must not give the
    // output its ACL or attributes.
    if (byPath && (lstat(source.c_str(), &shown) != 0 || !sameFile(shown, c.st)))
    {
        errno = ESTALE;
        return false;
    }
    return true;
}

// Whether the file checked may be written, of whatever kind: in a sticky
// folder only a file of this user's or of the folder's owner, for root
// too, as the kernel protects regular files and FIFOs there.  False with
// errno set.
bool stickyFolderAllows(const CheckedOutput& c)
{
    struct stat dir;
    if (fstat(c.folder.get(), &dir) != 0)
        return false;
    if ((dir.st_mode & S_ISVTX) && c.st.st_uid != geteuid() && c.st.st_uid != dir.st_uid)
    {
        errno = EPERM;
        return false;
    }
    return true;
}

// Whether this user may replace the regular file checked: write into its
// folder and write the file (its owner may keep it from being written),
// where the sticky-folder rule allows it.  False with errno set.
bool mayReplace(const CheckedOutput& c)
{
    return faccessat(c.folder.get(), c.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0 &&
           stickyFolderAllows(c);
}

// Fills c for the output path out; false with errno set.
bool check(const std::string& out, CheckedOutput& c)
{
    c.out = out;
    if (!resolveOutput(out, c.place))
        return false;
    if (c.place.stream >= 0)
        return true;
    c.folder = openFolderOf(c.place.path);
    if (c.folder.get() < 0)
        return false;
    c.name = lastNameOf(c.place.path);
    const Descriptor file(openat(c.folder.get(), c.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0 && errno != ENOENT)
        return false;
    if (file.get() >= 0)
    {
        if (fstat(file.get(), &c.st) != 0)
            return false;
        if (S_ISDIR(c.st.st_mode) || S_ISLNK(c.st.st_mode))
        {
            errno = S_ISDIR(c.st.st_mode) ? EISDIR : ELOOP;  // a link put there since the path was followed
            return false;
        }
        // Devices and FIFOs are written in place and need only be writable
        // when opened, where the sticky-folder rule allows them.
        c.inPlace = !S_ISREG(c.st.st_mode);
        if (c.inPlace)
            return stickyFolderAllows(c);
        c.replacing = true;
    }
    return faccessat(c.folder.get(), ".", W_OK | X_OK, AT_EACCESS) == 0 &&
           (!c.replacing || (mayReplace(c) && readAttributes(c, file)));
}

// The device or FIFO the check found, opened again by its name to be
// written in place: only that very file is written.  Anything put at the
// name since (another's file, a second name of one of this user's) is
// closed again untouched, failing with ESTALE; so nothing is truncated on
// opening either (the kernel truncates no device or FIFO).
int openInPlace(const CheckedOutput& c)
{
    const int fd = openat(c.folder.get(), c.name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat opened;
    int error = ESTALE;
    if (fstat(fd, &opened) != 0)
        error = errno;
    else if (sameFile(opened, c.st) && (opened.st_mode & S_IFMT) == (c.st.st_mode & S_IFMT))
        return fd;
    ::close(fd);
    errno = error;
    return -1;
}

} // namespace

bool checkOutput(const std::string& out)
{
    s_checked.reset(new CheckedOutput);
    if (check(out, *s_checked))
        return true;
    const int savedErrno = errno;
    s_checked.reset();
    errno = savedErrno;
    return false;
}

bool checkedOutputIsFile(const std::string& path)
{
    if (!s_checked)
        return false;
    const CheckedOutput& c = *s_checked;
    if (c.place.stream >= 0)
        return samePlace(c.place, path);
    struct stat st;
    return (c.replacing || c.inPlace) && stat(path.c_str(), &st) == 0 && sameFile(c.st, st);
}

bool checkedOutputTakes(int folder, const std::string& name)
{
    struct stat checked, other;
    return s_checked && s_checked->place.stream < 0 && s_checked->name == name &&
           fstat(s_checked->folder.get(), &checked) == 0 && fstat(folder, &other) == 0 &&
           sameFile(checked, other);
}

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

Output::Output() = default;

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
    if (s_checked && s_checked->out == out)
        m_checked = std::move(s_checked);
    else
    {
        m_checked.reset(new CheckedOutput);
        if (!check(out, *m_checked))
            return failed();
    }
    const CheckedOutput& c = *m_checked;
    int fd;
    if (c.place.stream >= 0)
    {
        std::fflush(nullptr);  // what the program printed comes first
        fd = fcntl(c.place.stream, F_DUPFD_CLOEXEC, 0);
    }
    else if (c.inPlace)
        fd = openInPlace(c);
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
    // Whatever is at the output's name by now is replaced: what the new
    // output gets was decided by the check, so a file put there during the
    // run decides nothing, and a run of the same input or onto the same
    // output that ended meanwhile is replaced as it would have been.
    if (!settle(m_held) || !handOverOwnFile(m_fresh, m_checked->name))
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
// looked for under each of them, and under them alone, so that no run
// reads the whole folder.  A name held by a live run, or by a file no run
// left, is passed over; when all are, a random name, which no one can take
// in advance.  The file is private until it is complete.
int Output::createFresh()
{
    const int folder = m_checked->folder.get();
    std::vector<std::string> names;
    for (unsigned turn = 0; turn < kDerivedNames; turn++)
    {
        names.push_back(hiddenNameOf(m_checked->name, turn));
        removeStaleFile(folder, names.back());
    }
    for (const std::string& name : names)
    {
        const int fd = createFreshAs(name);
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
    const std::string path = folderOf(m_checked->place.path) + "/" + name;
    const int fd = createOwnFile(m_checked->folder.get(), path);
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

// The new file gets what the check decided: the mode the umask allows, or,
// when it replaces a file, that file's user attributes, owner and group
// (as far as the system lets this user give them), mode and access ACL.
// The run's mark is taken off first, so that the attributes have all the
// room the file system gives one file, and since a mode without the
// owner's write bit keeps even the owner from changing them.  The owner
// goes before the mode: a change of owner clears the set-user-ID bit.
bool Output::settle(int fd)
{
    const CheckedOutput& c = *m_checked;
    if (!unmarkOwnFile(m_fresh))
        return false;
    if (!c.replacing)
    {
        const mode_t mask = umask(0);
        umask(mask);
        return settled(fchmod(fd, 0666 & ~mask));
    }
    for (const auto& note : c.notes)
        if (fsetxattr(fd, note.first.c_str(), note.second.data(), note.second.size(), 0) != 0)
            return false;
    if (fchown(fd, c.st.st_uid, c.st.st_gid) != 0)
        (void)fchown(fd, static_cast<uid_t>(-1), c.st.st_gid);
    return settled(fchmod(fd, c.st.st_mode & 07777)) &&
           (c.acl.empty() || fsetxattr(fd, kAccessAcl, c.acl.data(), c.acl.size(), 0) == 0);
}
