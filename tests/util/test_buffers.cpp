/*
 * Tests UT_ByteBuf, which holds bytes, and UT_GrowBuf, which holds UCS-2 units: appending,
 * inserting, deleting, overwriting, truncating, reserving room ahead, and reading or writing a
 * byte buffer from or to a file. A Probe subclass reads the protected capacity and chunk fields,
 * so the tests can check that growth and refitting happen in whole chunks. The text helpers turn a
 * buffer's contents into a string. Reading files goes through the temporary-file helpers. Reserved
 * pages are checked for presence with mincore.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "ut_bytebuf.h"
#include "ut_growbuf.h"

#include "../common/file_bytes.h"
#include "../common/temp_dir.h"

namespace
{
// Derives from the buffer only to reach the protected m_iSpace and m_iChunk; the chunk is passed
// on as given, and 0 asks for the default.
template <typename Buf>
struct Probe : Buf
{
    explicit Probe(unsigned int chunk = 0) : Buf(chunk) {}
    uint32_t capacity() const { return this->m_iSpace; }
    uint32_t chunk() const { return this->m_iChunk; }
};

using ByteProbe = Probe<UT_ByteBuf>;
using GrowProbe = Probe<UT_GrowBuf>;

const UT_Byte* bytes(const char* s)
{
    return reinterpret_cast<const UT_Byte*>(s);
}

// An empty buffer gives a null pointer, so null maps to an empty string rather than being handed
// to the string constructor.
std::string text(const UT_ByteBuf& b)
{
    const UT_Byte* p = b.getPointer(0);
    return p ? std::string(reinterpret_cast<const char*>(p), b.getLength()) : std::string();
}

// Reads the UCS-2 units as char16_t, so expected contents can be written as u"" literals; null
// maps to an empty string as for bytes.
std::u16string text(const UT_GrowBuf& b)
{
    const UT_UCS2Char* p = b.getPointer(0);
    return p ? std::u16string(reinterpret_cast<const char16_t*>(p), b.getLength()) : std::u16string();
}

}

TEST(Buffers, ChunkBelow256TakesDefault)
{
    const struct
    {
        unsigned int given;
        unsigned int bytes;
        unsigned int chars;
    } cases[] = {{0, 1024, 10240}, {100, 1024, 10240}, {255, 1024, 10240}, {256, 256, 256}, {1024, 1024, 1024}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.bytes, ByteProbe(c.given).chunk()) << c.given;
        EXPECT_EQ(c.chars, GrowProbe(c.given).chunk()) << c.given;
    }
}

TEST(Buffers, GrowthAndRefitInWholeChunks)
{
    ByteProbe b;
    EXPECT_EQ(nullptr, b.getPointer(0));
    ASSERT_TRUE(b.append(bytes("x"), 1));
    EXPECT_EQ(1024u, b.capacity());
    const std::vector<UT_Byte> more(1024, 'y');
    ASSERT_TRUE(b.append(more.data(), 1024));
    // 1025 bytes no longer fit one 1024 chunk, so the capacity rounds up to two whole chunks,
    // 2048.
    EXPECT_EQ(2048u, b.capacity());
    EXPECT_EQ(1025u, b.getLength());
    ASSERT_TRUE(b.del(1, 1024));
    // Cutting back to a single byte refits the block to the one chunk that still holds it.
    EXPECT_EQ(1024u, b.capacity());
    EXPECT_EQ("x", text(b));
    ASSERT_TRUE(b.del(0, 1));
    EXPECT_EQ(0u, b.getLength());
    // Once the length reaches 0, the block is given up entirely: capacity 0 and a null pointer, as
    // before the first append.
    EXPECT_EQ(0u, b.capacity());
    EXPECT_EQ(nullptr, b.getPointer(0));

    GrowProbe g;
    const std::vector<UT_UCS2Char> chars(10241, 0x0410);
    ASSERT_TRUE(g.append(chars.data(), 10241));
    // 10241 units are one more than a 10240 chunk, so the block rounds up to 20480.
    EXPECT_EQ(20480u, g.capacity());
    EXPECT_EQ(0x0410, *g.getPointer(10240));
}

// A buffer filled by short appends is copied a number of times that grows
// with the logarithm of its size, not with its size: all its growths
// together move no more than a few times the bytes it ends with.
template <typename Probe, typename Item>
void expectLinearCopying(uint32_t finalLength, uint32_t piece, Item value)
{
    Probe b;
    const std::vector<Item> items(piece, value);
    uint64_t moved = 0;
    uint32_t capacity = b.capacity();
    while (b.getLength() < finalLength)
    {
        const uint32_t before = b.getLength();
        ASSERT_TRUE(b.append(items.data(), piece));
        // A changed capacity counts every unit held before the append as copied once.
        if (b.capacity() != capacity)
            moved += before;
        capacity = b.capacity();
    }
    // If each growth added one fixed chunk, an 8 MiB byte buffer would copy about 8388608² / (2 ×
    // 1024), which is roughly 3.4 × 10¹⁰ bytes; this bound allows only four times the final
    // length.
    EXPECT_LE(moved, 4ull * b.getLength());
    EXPECT_EQ(value, *b.getPointer(b.getLength() - 1));
}

TEST(Buffers, GrowthCopiesLinearlyInTotal)
{
    expectLinearCopying<ByteProbe>(8u << 20, 100, UT_Byte('b'));
    expectLinearCopying<GrowProbe>(4u << 20, 100, UT_UCS2Char(0x0456));
}

// A wish larger than the usual step is met at once, and a truncated
// buffer gives its space back.
TEST(Buffers, LargeWishMetAtOnceAndTruncateRefits)
{
    ByteProbe b;
    const std::vector<UT_Byte> big(200 * 1024, 'c');
    ASSERT_TRUE(b.append(big.data(), 1024));
    // 1024 bytes fill exactly one chunk, so this records the one-chunk capacity that the
    // truncation below must return to.
    const uint32_t small = b.capacity();
    ASSERT_TRUE(b.append(big.data(), 200 * 1024));
    EXPECT_GE(b.capacity(), 201u * 1024);
    EXPECT_EQ(std::string(201 * 1024, 'c'), text(b));
    b.truncate(1);
    EXPECT_EQ(small, b.capacity());
}

// Growth leaves the space beyond the contents as it is: inserted zero units
// are zero of their own, also where a deletion or an overwrite past the
// length left other units behind.
TEST(Buffers, InsertedUnitsAreZero)
{
    ByteProbe b;
    ASSERT_TRUE(b.append(bytes("ab"), 2));
    // ins without data inserts zero units: 3 zeros between 'a' and 'b'.
    ASSERT_TRUE(b.ins(1, 3));
    EXPECT_EQ(std::string("a\0\0\0b", 5), text(b));
    ASSERT_TRUE(b.ins(5, 5000));
    EXPECT_EQ(std::string("a\0\0\0b", 5) + std::string(5000, '\0'), text(b));

    ByteProbe stale;
    const std::vector<UT_Byte> full(1024, 'y');
    ASSERT_TRUE(stale.append(full.data(), 1024));
    // After the delete, bytes 1000 to 1023 still hold 'y' past the length, and the overwrite at
    // 2000 grows the block to 2048 and leaves a 'q' there, while the length stays 1000.
    ASSERT_TRUE(stale.del(1000, 24));
    ASSERT_TRUE(stale.overwrite(2000, bytes("q"), 1));
    ASSERT_EQ(2048u, stale.capacity());
    EXPECT_EQ(std::string(1000, 'y'), text(stale));
    // The insert of 1048 fills the block exactly to 2048 over those leftovers, and every inserted
    // byte must still come out zero.
    ASSERT_TRUE(stale.ins(1000, 1048));
    EXPECT_EQ(std::string(1000, 'y') + std::string(1048, '\0'), text(stale));

    GrowProbe g;
    const UT_UCS2Char a = 0x0430;
    ASSERT_TRUE(g.append(&a, 1));
    // Writing at 15000 past a length of 1 grows the block to two chunks and leaves a unit there;
    // the insert below must zero it anyway.
    ASSERT_TRUE(g.overwrite(15000, &a, 1));
    ASSERT_TRUE(g.ins(1, 15000));
    EXPECT_EQ(std::u16string(1, u'\u0430') + std::u16string(15000, u'\0'), text(g));
}

// Room made ahead takes the appends up to it without moving the block; it
// never shrinks the block and is refused past 32 bits.
TEST(Buffers, ReserveMakesRoomAhead)
{
    GrowProbe g;
    const std::vector<UT_UCS2Char> piece(1000, 0x0439);
    ASSERT_TRUE(g.append(piece.data(), 3));
    // Whether the 100000 counts from zero or from the 3 units held, whole chunks give 10 × 10240 =
    // 102400, and the length stays 3.
    ASSERT_TRUE(g.reserve(100000));
    EXPECT_EQ(102400u, g.capacity());
    EXPECT_EQ(3u, g.getLength());
    const UT_UCS2Char* block = g.getPointer(0);
    while (g.getLength() + piece.size() <= 100000)
        ASSERT_TRUE(g.append(piece.data(), piece.size()));
    // The same block address after filling up to the reserved size shows that no append
    // reallocated.
    EXPECT_EQ(block, g.getPointer(0));
    EXPECT_EQ(102400u, g.capacity());
    EXPECT_EQ(std::u16string(g.getLength(), u'\u0439'), text(g));

    // A smaller wish succeeds without shrinking the block.
    EXPECT_TRUE(g.reserve(10));
    EXPECT_EQ(102400u, g.capacity());

    ByteProbe b;
    ASSERT_TRUE(b.append(bytes("abc"), 3));
    // 3 + 0xFFFFFFFF passes 32 bits, so the reserve is refused and the block and contents stay as
    // they were.
    EXPECT_FALSE(b.reserve(0xFFFFFFFFu));
    EXPECT_EQ(1024u, b.capacity());
    EXPECT_EQ("abc", text(b));
}

// Room reserved ahead is about to be filled: its pages are already
// present, so that the appends into it stop in no page fault.  The part of
// the block before the room keeps its contents.
TEST(Buffers, ReservedRoomIsPresent)
{
    GrowProbe g;
    const UT_UCS2Char first[] = {0x0431, 0x0432};
    ASSERT_TRUE(g.append(first, 2));
    const unsigned int room = 4u << 20;  // 8 MiB, a block of its own mapping
    ASSERT_TRUE(g.reserve(room));
    EXPECT_EQ(std::u16string(u"\u0431\u0432"), text(g));

    const long page = sysconf(_SC_PAGESIZE);
    ASSERT_GT(page, 0);
    // Page bounds of the reserved room: the start is rounded up and the end rounded down, so only
    // pages lying wholly inside the room are checked, and mincore gets a page-aligned address.
    const uintptr_t start = reinterpret_cast<uintptr_t>(g.getPointer(0) + g.getLength());
    const uintptr_t end = reinterpret_cast<uintptr_t>(g.getPointer(0) + room);
    const uintptr_t from = (start + page - 1) / page * page;
    const size_t pages = (end / page * page - from) / page;
    std::vector<unsigned char> present(pages);
    // mincore fills one byte per page, and its low bit tells whether the page is resident.
    ASSERT_EQ(0, mincore(reinterpret_cast<void*>(from), pages * page, present.data()));
    size_t missing = 0;
    for (unsigned char p : present)
        missing += (p & 1) ? 0 : 1;
    EXPECT_EQ(0u, missing) << "of " << pages << " pages";
}

TEST(Buffers, InsertDeleteEdits)
{
    const struct
    {
        const char* start;
        char op;   // 'i' insert "XYZ", 'd' delete
        unsigned int pos;
        unsigned int n;
        const char* result;
    } cases[] = {
        {"abcdef", 'i', 0, 3, "XYZabcdef"}, {"abcdef", 'i', 6, 3, "abcdefXYZ"}, {"abcdef", 'i', 3, 2, "abcXYdef"},
        {"abcdef", 'i', 2, 0, "abcdef"},    {"abcdef", 'd', 2, 2, "abef"},      {"abcdef", 'd', 0, 6, ""},
        {"abcdef", 'd', 5, 1, "abcde"},     {"abcdef", 'd', 3, 0, "abcdef"},
    };
    for (const auto& c : cases)
    {
        UT_ByteBuf b;
        ASSERT_TRUE(b.append(bytes(c.start), 6));
        // ins with data copies the first n units of "XYZ"; n = 0 for an insert or a delete must
        // leave "abcdef" as it was.
        const UT_Boolean ok = c.op == 'i' ? b.ins(c.pos, bytes("XYZ"), c.n) : b.del(c.pos, c.n);
        EXPECT_TRUE(ok);
        EXPECT_EQ(c.result, text(b)) << c.op << c.pos << "," << c.n;

        UT_GrowBuf g;
        const std::u16string start(c.start, c.start + 6);
        ASSERT_TRUE(g.append(reinterpret_cast<const UT_UCS2Char*>(start.data()), 6));
        const UT_UCS2Char xyz[] = {'X', 'Y', 'Z'};
        EXPECT_TRUE(c.op == 'i' ? g.ins(c.pos, xyz, c.n) : g.del(c.pos, c.n));
        EXPECT_EQ(std::u16string(c.result, c.result + std::string(c.result).size()), text(g));
    }

    UT_ByteBuf none;
    // Deleting past the end of an empty buffer fails, while deleting nothing at 0 succeeds.
    EXPECT_FALSE(none.del(0, 1));
    EXPECT_TRUE(none.del(0, 0));
}

TEST(Buffers, OverwriteKeepsLength)
{
    UT_ByteBuf b;
    ASSERT_TRUE(b.append(bytes("abcdef"), 6));
    EXPECT_TRUE(b.overwrite(0, bytes("zz"), 0));
    EXPECT_EQ("abcdef", text(b));
    // An overwrite reaching past the length keeps the length at 6, yet the 'Z' is stored at index
    // 6 inside the block.
    EXPECT_TRUE(b.overwrite(4, bytes("XYZ"), 3));
    EXPECT_EQ(6u, b.getLength());
    EXPECT_EQ("abcdXY", text(b));
    EXPECT_EQ('Z', b.getPointer(0)[6]);

    ByteProbe far;
    // An overwrite at 1500 on an empty buffer grows the block to two chunks but leaves the length
    // at 0.
    ASSERT_TRUE(far.overwrite(1500, bytes("q"), 1));
    EXPECT_EQ(2048u, far.capacity());
    EXPECT_EQ(0u, far.getLength());
}

TEST(Buffers, Truncate)
{
    ByteProbe b;
    ASSERT_TRUE(b.append(bytes("abcd"), 4));
    // Truncating to more than the length changes nothing.
    b.truncate(10);
    EXPECT_EQ("abcd", text(b));
    b.truncate(2);
    EXPECT_EQ("ab", text(b));
    EXPECT_EQ(1024u, b.capacity());
    b.truncate(0);
    EXPECT_EQ(0u, b.getLength());
    EXPECT_EQ(0u, b.capacity());
    EXPECT_EQ(nullptr, b.getPointer(0));
    ASSERT_TRUE(b.append(bytes("again"), 5));
    EXPECT_EQ("again", text(b));

    // A block enlarged by an overwrite past the length is refitted.
    ByteProbe wide;
    ASSERT_TRUE(wide.append(bytes("a"), 1));
    ASSERT_TRUE(wide.overwrite(3000, bytes("b"), 1));
    // Byte 3000 needs 3001 bytes, which is three chunks, 3072; truncating to 1 byte refits the
    // block to one chunk.
    EXPECT_EQ(3072u, wide.capacity());
    wide.truncate(1);
    EXPECT_EQ(1024u, wide.capacity());
}

TEST(Buffers, RefusesGrowthPast32Bits)
{
    UT_ByteBuf b;
    ASSERT_TRUE(b.append(bytes("abc"), 3));
    // 3 + 0xFFFFFFFF and 0xFFFFFFF0 + 17 both pass 32 bits; each is refused and the contents are
    // kept.
    EXPECT_FALSE(b.ins(3, 0xFFFFFFFFu));
    EXPECT_FALSE(b.overwrite(0xFFFFFFF0u, bytes("abcdefghijklmnopq"), 17));
    EXPECT_EQ("abc", text(b));
}

TEST(ByteBuf, InsertFromFile)
{
    TempFile f("lekvano-buf");
    // The CR LF pair and the NUL show that file bytes are inserted unchanged.
    writeBinary(f.path(), std::string("hello\r\n\0world", 13));
    UT_ByteBuf b;
    ASSERT_TRUE(b.append(bytes("[]"), 2));
    ASSERT_TRUE(b.insertFromFile(1, f.path().c_str()));
    EXPECT_EQ(std::string("[hello\r\n\0world]", 15), text(b));

    TempFile empty("lekvano-buf");
    EXPECT_TRUE(b.insertFromFile(0, empty.path().c_str()));
    EXPECT_EQ(15u, b.getLength());

    // A file that cannot be opened makes the insert fail and leaves the buffer's length as it was.
    EXPECT_FALSE(b.insertFromFile(0, "/nonexistent/dir/file"));
    EXPECT_EQ(15u, b.getLength());
}

TEST(ByteBuf, WriteToFile)
{
    TempFile f("lekvano-buf");
    UT_ByteBuf empty;
    writeBinary(f.path(), "old contents");
    // An empty buffer still replaces the old contents, leaving an empty file.
    EXPECT_TRUE(empty.writeToFile(f.path().c_str()));
    EXPECT_EQ(0, access(f.path().c_str(), F_OK));
    EXPECT_EQ("", readBinary(f.path()));

    UT_ByteBuf b;
    const std::string data("line\nbinary\r\n\xFF", 14);
    ASSERT_TRUE(b.append(bytes(data.c_str()), 14));
    EXPECT_TRUE(b.writeToFile(f.path().c_str()));
    EXPECT_EQ(data, readBinary(f.path()));

    EXPECT_FALSE(b.writeToFile("/nonexistent/dir/file"));
    // /dev/full opens but refuses writes, so this failure comes from writing, not from opening.
    EXPECT_FALSE(b.writeToFile("/dev/full"));
}
