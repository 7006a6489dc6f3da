#include "plat_textmode.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{

const size_t kStreamBuffer = 64 * 1024;

std::atomic<uint64_t> s_bytesScanned{0};

struct TextFile
{
    int fd = -1;
    // The stream's buffer: the C library would take a small one of its own
    // for a stream without a file behind it.  It is only used until the
    // stream is closed, and textClose is the last thing the close does.
    char stream[kStreamBuffer];
    // Translated text on its way to the file: a full stream buffer of line
    // feeds fits, so that a flush reaches the file in one call.
    char out[2 * kStreamBuffer + 2];
    unsigned char raw[4096];
    size_t rawPos = 0;
    size_t rawLen = 0;
    bool pendingCR = false;     // a CR was read whose follower is not known yet
};

bool writeAll(int fd, const char* p, size_t n)
{
    while (n > 0)
    {
        ssize_t k = ::write(fd, p, n);
        if (k < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// Copies the text between line feeds in whole runs.
ssize_t textWrite(void* cookie, const char* buf, size_t size)
{
    TextFile* tf = static_cast<TextFile*>(cookie);
    char* const out = tf->out;
    const size_t room = sizeof(tf->out);
    size_t used = 0;
    const char* p = buf;
    const char* const end = buf + size;
    uint64_t scanned = 0;
    while (p < end)
    {
        // Room for at least one byte of text and a CR LF.
        if (used + 3 > room)
        {
            if (!writeAll(tf->fd, out, used))
                return -1;
            used = 0;
        }
        // Only as far as the buffer has room: a line longer than that is
        // searched a buffer at a time, not again to its end for each one.
        const size_t window = std::min(static_cast<size_t>(end - p), room - 2 - used);
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', window));
        scanned += static_cast<uint64_t>((lf ? lf + 1 : p + window) - p);
        const size_t run = static_cast<size_t>((lf ? lf : p + window) - p);
        std::memcpy(out + used, p, run);
        used += run;
        p += run;
        if (p == lf)
        {
            out[used++] = '\r';
            out[used++] = '\n';
            ++p;
        }
    }
    s_bytesScanned.fetch_add(scanned, std::memory_order_relaxed);
    if (!writeAll(tf->fd, out, used))
        return -1;
    return static_cast<ssize_t>(size);
}

// Refills the raw buffer; returns the bytes read, 0 at the end, -1 on error.
ssize_t refill(TextFile* tf)
{
    ssize_t k;
    do
        k = ::read(tf->fd, tf->raw, sizeof(tf->raw));
    while (k < 0 && errno == EINTR);
    tf->rawPos = 0;
    tf->rawLen = k > 0 ? static_cast<size_t>(k) : 0;
    return k;
}

ssize_t textRead(void* cookie, char* buf, size_t size)
{
    TextFile* tf = static_cast<TextFile*>(cookie);
    size_t out = 0;
    while (out < size)
    {
        if (tf->rawPos == tf->rawLen)
        {
            // Do not wait for more input when something can be handed back,
            // unless a CR needs its follower to be decided.
            if (out > 0 && !tf->pendingCR)
                break;
            ssize_t k = refill(tf);
            if (k < 0)
                return out > 0 ? static_cast<ssize_t>(out) : -1;
            if (k == 0)
            {
                if (tf->pendingCR)
                {
                    tf->pendingCR = false;
                    buf[out++] = '\r';
                }
                break;
            }
        }
        char c = static_cast<char>(tf->raw[tf->rawPos]);
        if (tf->pendingCR)
        {
            tf->pendingCR = false;
            if (c == '\n')
            {
                ++tf->rawPos;
                buf[out++] = '\n';
            }
            else
                buf[out++] = '\r';      // a lone CR stays; c is looked at next
            continue;
        }
        ++tf->rawPos;
        if (c == '\r')
            tf->pendingCR = true;
        else
            buf[out++] = c;
    }
    return static_cast<ssize_t>(out);
}

int textClose(void* cookie)
{
    TextFile* tf = static_cast<TextFile*>(cookie);
    int rc = ::close(tf->fd);
    delete tf;
    return rc == 0 ? 0 : -1;
}

// Open flags of an fopen mode, or -1 for a mode fopen would refuse.
int openFlags(const char* mode)
{
    int flags;
    switch (mode[0])
    {
    case 'r': flags = 0; break;
    case 'w': flags = O_CREAT | O_TRUNC; break;
    case 'a': flags = O_CREAT | O_APPEND; break;
    default: return -1;
    }
    bool update = std::strchr(mode + 1, '+') != nullptr;
    if (update)
        flags |= O_RDWR;
    else
        flags |= mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    if (std::strchr(mode + 1, 'x'))
        flags |= O_EXCL;
    return flags | O_CLOEXEC;
}

} // namespace

uint64_t plat_textBytesScanned()
{
    return s_bytesScanned.load(std::memory_order_relaxed);
}

FILE* plat_fopen(const char* path, const char* mode)
{
    if (!path || !mode)
    {
        errno = EINVAL;
        return nullptr;
    }
    if (std::strchr(mode, 'b'))
        return std::fopen(path, mode);

    int flags = openFlags(mode);
    if (flags < 0)
    {
        errno = EINVAL;
        return nullptr;
    }
    int fd = ::open(path, flags, 0666);
    if (fd < 0)
        return nullptr;
    FILE* fp = plat_fdopen(fd, mode);
    if (!fp)
    {
        int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return fp;
}

FILE* plat_fdopen(int fd, const char* mode)
{
    if (fd < 0 || !mode)
    {
        errno = EINVAL;
        return nullptr;
    }
    if (std::strchr(mode, 'b'))
        return ::fdopen(fd, mode);

    TextFile* tf = new TextFile;
    tf->fd = fd;
    cookie_io_functions_t io = {textRead, textWrite, nullptr, textClose};
    FILE* fp = fopencookie(tf, mode, io);
    if (!fp)
    {
        int saved = errno;
        delete tf;
        errno = saved;
        return nullptr;
    }
    // Exported documents are written in many small pieces: a large buffer
    // keeps the translation and the system calls to few, long runs.
    setvbuf(fp, tf->stream, _IOFBF, sizeof(tf->stream));
    return fp;
}
