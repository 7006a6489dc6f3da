// The Word library reads a document's streams one to four bytes at a time,
// each read passing through the structured-storage layer's sector lookup.
// Copied once into plain memory inputs, the same reads become short copies.
// The copies stay inputs of the same kind, so that reads and seeks past the
// end of a stream (damaged files make the library try them) fail exactly as
// they did on the file: the library's own memory streams would follow such
// a seek and then read outside their block.
//
// Shared by the Word importer and the benchmark's floor walk, which must
// read alike.  Include after <wv.h>.
#ifndef LEKVANO_IE_IMP_MSWORD_97_STREAMS_H
#define LEKVANO_IE_IMP_MSWORD_97_STREAMS_H

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include <gsf/gsf-input-memory.h>

#include "ut_bytebuf.h"

namespace wordStreams
{

struct GsfInputRelease
{
    void operator()(GsfInput* input) const { g_object_unref(input); }
};
using MappedFile = std::unique_ptr<GsfInput, GsfInputRelease>;

// The library reads a file opened by its path in thousands of small reads
// and seeks; from a mapping of the file it copies straight out of memory.
// Null when the file cannot be mapped (an empty file, for one).
inline MappedFile mapFile(const char* path)
{
    GError* error = nullptr;
    GsfInput* input = gsf_input_mmap_new(path, &error);
    if (error)
        g_error_free(error);
    return MappedFile(input);
}

// A memory copy of the stream, at the same position, registered with the
// library like the streams it opens itself, so that wvOLEFree closes it and
// frees the copy.  Null, leaving the stream to be read as it is, when there
// is nothing to copy or no memory for it.
inline wvStream* copyToMemory(wvStream* stream)
{
    if (stream->kind != GSF_STREAM || !stream->stream.gsf_stream)
        return nullptr;
    GsfInput* input = stream->stream.gsf_stream;
    const gsf_off_t size = gsf_input_size(input);
    const gsf_off_t position = gsf_input_tell(input);
    if (size <= 0 || size > gsf_off_t(UINT32_MAX))
        return nullptr;
    guint8* bytes = static_cast<guint8*>(g_try_malloc(size_t(size)));
    if (!bytes)
        return nullptr;
    UT_populateForWriting(bytes, size_t(size));
    const bool read = gsf_input_seek(input, 0, G_SEEK_SET) == FALSE &&
                      gsf_input_read(input, size_t(size), bytes) != nullptr;
    gsf_input_seek(input, position, G_SEEK_SET);
    GsfInput* copy = read ? gsf_input_memory_new(bytes, size, TRUE) : nullptr;
    if (!copy)
    {
        g_free(bytes);
        return nullptr;
    }
    gsf_input_seek(copy, position, G_SEEK_SET);
    wvStream* result = nullptr;
    wvStream_gsf_create(&result, copy);
    return result;
}

// Points the parse state at memory copies of the streams the walk reads.
// A stream named twice (the table stream is one of the two table slots, and
// Word 6 files keep their tables in the main stream) is copied once.
inline void readStreamsFromMemory(wvParseStruct* ps)
{
    wvStream** const slots[] = {&ps->mainfd, &ps->tablefd0, &ps->tablefd1, &ps->tablefd, &ps->data};
    std::pair<wvStream*, wvStream*> copied[std::size(slots)];
    size_t count = 0;
    for (wvStream** slot : slots)
    {
        if (!*slot)
            continue;
        size_t i = 0;
        while (i < count && copied[i].first != *slot)
            i++;
        if (i == count)
        {
            wvStream* copy = copyToMemory(*slot);
            copied[count++] = {*slot, copy ? copy : *slot};
        }
        *slot = copied[i].second;
    }
}

// The Word version of a file, as the library tells it (WORD6 ... WORD8).
inline int wordVersion(const FIB& fib)
{
    return wvQuerySupported(const_cast<FIB*>(&fib), nullptr) & 0x7fff;
}

inline bool isWord6Or7(const FIB& fib)
{
    const int version = wordVersion(fib);
    return version == WORD6 || version == WORD7;
}

// The size code of a property modifier whose operand is counted by its
// first byte.
const int kCountedOperand = 6;

// The operand length of a property modifier of size code spra whose
// operand is at operand: fixed by the code, or counted; 0 when the count
// lies at or past end.
inline size_t operandLength(int spra, const unsigned char* operand, const unsigned char* end)
{
    // The library knows no fixed length for the counted code.
    const int size = wvSprmLen(spra);
    if (size >= 0)
        return size_t(size);
    return operand < end ? size_t(1) + *operand : 0;
}

// The length bytes at offset of a library stream; empty when the stream
// does not hold them all (the offset and length come from the file).
inline std::vector<unsigned char> readBytes(wvStream* stream, int64_t offset, uint32_t length)
{
    std::vector<unsigned char> bytes;
    if (!stream || offset < 0 || uint64_t(offset) + length > wvStream_size(stream))
        return bytes;
    const U32 saved = wvStream_tell(stream);
    bytes.resize(length);
    wvStream_goto(stream, long(offset));
    if (length > 0 && wvStream_read(bytes.data(), 1, length, stream) != length)
        bytes.clear();
    wvStream_goto(stream, long(saved));
    return bytes;
}

// A table of character positions with a descriptor for each: count + 1
// positions of this many bytes (the last one closes the table), then count
// descriptors.
const uint32_t kPositionBytes = 4;

// The bytes of such a table of descriptors of descriptorBytes each, with
// its count; empty, of count 0, where its length makes no whole count of
// one entry or more, or it runs past its stream.
inline std::vector<unsigned char> readPositionTable(wvStream* stream, int64_t offset, uint32_t length,
                                                    uint32_t descriptorBytes, size_t& count)
{
    count = 0;
    const uint32_t entry = kPositionBytes + descriptorBytes;
    if (length < kPositionBytes + entry || (length - kPositionBytes) % entry != 0)
        return {};
    std::vector<unsigned char> table = readBytes(stream, offset, length);
    if (table.size() != length)
        return {};
    count = (length - kPositionBytes) / entry;
    return table;
}

} // namespace wordStreams

#endif
