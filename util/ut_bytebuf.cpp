#include "ut_bytebuf.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ut_assert.h"

// Where the system does not know the request the pages still come one
// fault at a time.
void UT_populateForWriting(void* start, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return;
    const uintptr_t page = static_cast<uintptr_t>(pageSize);
    const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) / page * page;
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)bytes;
#endif
}

template <typename T>
UT_BufferBase<T>::UT_BufferBase(unsigned int chunk, unsigned int defaultChunk)
    : m_pBuf(nullptr), m_iSize(0), m_iSpace(0), m_iChunk(chunk < 256 ? defaultChunk : chunk)
{
}

template <typename T>
UT_BufferBase<T>::~UT_BufferBase()
{
    std::free(m_pBuf);
}

template <typename T>
uint32_t UT_BufferBase<T>::getLength() const
{
    return m_iSize;
}

template <typename T>
T* UT_BufferBase<T>::getPointer(unsigned int position) const
{
    if (!m_pBuf || m_iSize == 0)
        return nullptr;
    return m_pBuf + position;
}

// Makes the capacity the smallest multiple of the chunk that holds needed
// units.  The units beyond the contents are left as the allocator gives
// them: each is written before it is counted in the length, and clearing a
// large block ahead of that would touch every page of it twice.  An
// existing block is reallocated: a large one then moves without its
// contents being copied into fresh pages.
template <typename T>
UT_Boolean UT_BufferBase<T>::_reserve(uint64_t needed)
{
    const uint64_t space = (needed + m_iChunk - 1) / m_iChunk * m_iChunk;
    if (space > UINT32_MAX)
        return UT_FALSE;
    // A failed reallocation leaves the old block as it was.
    T* block = static_cast<T*>(std::realloc(m_pBuf, static_cast<size_t>(space) * sizeof(T)));
    if (!block)
        return UT_FALSE;
    m_pBuf = block;
    m_iSpace = static_cast<uint32_t>(space);
    return UT_TRUE;
}

// Small blocks grow by whole chunks only.  A block of 64 KiB or more grows
// by at least half its capacity (still rounded to whole chunks): the
// document's text store is appended to in short runs for as long as a file
// is read, and fixed steps would copy it once per chunk, quadratically.
template <typename T>
UT_Boolean UT_BufferBase<T>::_grow(unsigned int extra)
{
    const uint64_t needed = static_cast<uint64_t>(m_iSize) + extra;
    const uint64_t kGeometricFromBytes = 64 * 1024;
    if (static_cast<uint64_t>(m_iSpace) * sizeof(T) < kGeometricFromBytes)
        return _reserve(needed);
    const uint64_t step = static_cast<uint64_t>(m_iSpace) + m_iSpace / 2;
    if (needed < step && _reserve(step))
        return UT_TRUE;
    // Past the 32-bit range, or out of memory for the larger step: what is
    // needed may still fit.
    return _reserve(needed);
}

// Shrinks (or grows) the block to the length rounded up to whole chunks; an
// empty buffer keeps no block at all.
template <typename T>
void UT_BufferBase<T>::_refit()
{
    const uint32_t space = static_cast<uint32_t>((static_cast<uint64_t>(m_iSize) + m_iChunk - 1) / m_iChunk * m_iChunk);
    if (space == m_iSpace)
        return;
    if (space == 0)
    {
        std::free(m_pBuf);
        m_pBuf = nullptr;
        m_iSpace = 0;
        return;
    }
    T* block = static_cast<T*>(std::realloc(m_pBuf, space * sizeof(T)));
    if (!block)
        return;  // the larger block still holds everything
    m_pBuf = block;
    m_iSpace = space;
}

template <typename T>
UT_Boolean UT_BufferBase<T>::append(const T* p, unsigned int n)
{
    return ins(m_iSize, p, n);
}

template <typename T>
UT_Boolean UT_BufferBase<T>::ins(unsigned int position, const T* p, unsigned int n)
{
    UT_ASSERT(position <= m_iSize);
    if (n == 0)
        return UT_TRUE;
    if (!_openGap(position, n))
        return UT_FALSE;
    std::memcpy(m_pBuf + position, p, n * sizeof(T));
    return UT_TRUE;
}

template <typename T>
UT_Boolean UT_BufferBase<T>::ins(unsigned int position, unsigned int n)
{
    UT_ASSERT(position <= m_iSize);
    if (n == 0)
        return UT_TRUE;
    if (!_openGap(position, n))
        return UT_FALSE;
    std::memset(m_pBuf + position, 0, n * sizeof(T));
    return UT_TRUE;
}

// Makes room for n units before the position and counts them in the
// length; their contents are left to the caller.
template <typename T>
UT_Boolean UT_BufferBase<T>::_openGap(unsigned int position, unsigned int n)
{
    if (position > m_iSize)
        return UT_FALSE;
    if (m_iSpace - m_iSize < n && !_grow(n))
        return UT_FALSE;
    if (position < m_iSize)
        std::memmove(m_pBuf + position + n, m_pBuf + position, (m_iSize - position) * sizeof(T));
    m_iSize += n;
    return UT_TRUE;
}

template <typename T>
UT_Boolean UT_BufferBase<T>::del(unsigned int position, unsigned int n)
{
    if (n == 0)
        return UT_TRUE;
    if (!m_pBuf)
        return UT_FALSE;
    UT_ASSERT(position <= m_iSize && n <= m_iSize - position);
    if (position > m_iSize || n > m_iSize - position)
        return UT_FALSE;
    std::memmove(m_pBuf + position, m_pBuf + position + n, (m_iSize - position - n) * sizeof(T));
    m_iSize -= n;
    _refit();
    return UT_TRUE;
}

template <typename T>
UT_Boolean UT_BufferBase<T>::overwrite(unsigned int position, const T* p, unsigned int n)
{
    if (n == 0)
        return UT_TRUE;
    const uint64_t end = static_cast<uint64_t>(position) + n;
    if (m_iSpace < end && !_reserve(end))
        return UT_FALSE;
    std::memcpy(m_pBuf + position, p, n * sizeof(T));
    return UT_TRUE;
}

template <typename T>
void UT_BufferBase<T>::truncate(unsigned int position)
{
    if (position < m_iSize)
        m_iSize = position;
    _refit();
}

template <typename T>
UT_Boolean UT_BufferBase<T>::reserve(unsigned int n)
{
    if (n <= m_iSpace)
        return UT_TRUE;
    if (!_reserve(n))
        return UT_FALSE;
    // Room reserved ahead is about to be filled.
    UT_populateForWriting(m_pBuf + m_iSize, static_cast<size_t>(m_iSpace - m_iSize) * sizeof(T));
    return UT_TRUE;
}

template class UT_BufferBase<UT_Byte>;
template class UT_BufferBase<UT_UCS2Char>;

UT_ByteBuf::UT_ByteBuf(unsigned int chunk) : UT_BufferBase<UT_Byte>(chunk, 1024)
{
}

UT_Boolean UT_ByteBuf::_byteBuf(unsigned int extra)
{
    return _grow(extra);
}

UT_Boolean UT_ByteBuf::insertFromFile(unsigned int position, const char* path)
{
    FILE* fp = std::fopen(path, "rb");
    if (!fp)
        return UT_FALSE;

    long size = -1;
    if (std::fseek(fp, 0, SEEK_END) == 0)
        size = std::ftell(fp);
    if (size < 0 || static_cast<unsigned long>(size) > UINT32_MAX || std::fseek(fp, 0, SEEK_SET) != 0 ||
        !ins(position, static_cast<unsigned int>(size)))
    {
        std::fclose(fp);
        return UT_FALSE;
    }

    const size_t got = size ? std::fread(m_pBuf + position, 1, static_cast<size_t>(size), fp) : 0;
    std::fclose(fp);
    return got == static_cast<size_t>(size) ? UT_TRUE : UT_FALSE;
}

UT_Boolean UT_ByteBuf::writeToFile(const char* path) const
{
    FILE* fp = std::fopen(path, "wb");
    if (!fp)
        return UT_FALSE;
    const size_t written = m_iSize ? std::fwrite(m_pBuf, 1, m_iSize, fp) : 0;
    const bool closed = std::fclose(fp) == 0;
    return (written == m_iSize && closed) ? UT_TRUE : UT_FALSE;
}
