// Growable buffers of one design: UT_ByteBuf holds bytes, UT_GrowBuf
// (ut_growbuf.h) 16-bit characters.  Contents live in one block whose
// capacity is a whole number of chunks; they are not terminated.  Positions
// and lengths count units (bytes or characters).  Blocks grow by whole chunks
// while small and by at least half their capacity from 64 KiB on.
#ifndef LEKVANO_UT_BYTEBUF_H
#define LEKVANO_UT_BYTEBUF_H

#include <cstddef>
#include <cstdint>
#include "ut_types.h"

template <typename T>
class UT_BufferBase
{
public:
    UT_BufferBase(unsigned int chunk, unsigned int defaultChunk);
    ~UT_BufferBase();
    UT_BufferBase(const UT_BufferBase&) = delete;
    UT_BufferBase& operator=(const UT_BufferBase&) = delete;

    uint32_t getLength() const;
    // Null when there is no block or the length is 0.
    T* getPointer(unsigned int position) const;

    // Callers keep position <= length for ins and position + n <= length
    // for del.
    UT_Boolean append(const T* p, unsigned int n);
    UT_Boolean ins(unsigned int position, const T* p, unsigned int n);
    UT_Boolean ins(unsigned int position, unsigned int n);
    UT_Boolean del(unsigned int position, unsigned int n);
    // Copies over the units from position on; the length does not change.
    UT_Boolean overwrite(unsigned int position, const T* p, unsigned int n);
    // Shortens to position (never lengthens) and refits the block.
    void truncate(unsigned int position);
    // Makes room for n units in all, so that appends up to that length
    // need no growth; the contents stay as they are.
    UT_Boolean reserve(unsigned int n);

protected:
    UT_Boolean _grow(unsigned int extra);
    UT_Boolean _openGap(unsigned int position, unsigned int n);
    void _refit();
    UT_Boolean _reserve(uint64_t needed);

    T* m_pBuf;
    uint32_t m_iSize;    // length
    uint32_t m_iSpace;   // capacity
    uint32_t m_iChunk;
};

// Makes the whole pages of a range present and writable in one call, where
// the first write to each would otherwise stop in a fault of its own: the
// fault costs far more than clearing its page, most of all on a busy
// virtual machine.  For memory about to be filled; contents stay as they
// are.
void UT_populateForWriting(void* start, size_t bytes);

extern template class UT_BufferBase<UT_Byte>;
extern template class UT_BufferBase<UT_UCS2Char>;

class UT_ByteBuf : public UT_BufferBase<UT_Byte>
{
public:
    explicit UT_ByteBuf(unsigned int chunk = 0);

    // Inserts the whole file at position.  After a short read the result is
    // UT_FALSE and the inserted range stays (zero beyond what was read).
    UT_Boolean insertFromFile(unsigned int position, const char* path);
    // Writes all bytes; an empty buffer makes an empty file.
    UT_Boolean writeToFile(const char* path) const;

protected:
    UT_Boolean _byteBuf(unsigned int extra);
};

#endif
