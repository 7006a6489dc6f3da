/*
 * Tests UT_Vector's growth, insertion, padding, deletion, sorting and copying, UT_Stack's push and
 * pop, and UT_StringPool's block sizes and string stability. Items are small integers turned into
 * pointers by item and read back by num, so contents compare as plain numbers. ProbeVector and
 * ProbePool derive from the tested types only to read protected state: capacity, the slot array
 * and the head of the bucket chain. Each test builds its own containers, so no state passes
 * between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ut_pool.h"
#include "ut_stack.h"
#include "ut_vector.h"

namespace
{
// Turns a small integer into the opaque pointer the containers hold; num turns it back.
void* item(uintptr_t n)
{
    return reinterpret_cast<void*>(n);
}

uintptr_t num(void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

struct ProbeVector : UT_Vector
{
    uint32_t capacity() const { return m_iSpace; }
    void** slots() const { return m_pEntries; }
};

struct ProbePool : UT_StringPool
{
    const UT_PoolBucket* newest() const { return m_pFirstBucket; }
};

// Reads the items in index order as numbers, so whole contents compare in one EXPECT_EQ.
std::vector<uintptr_t> contents(const UT_Vector& v)
{
    std::vector<uintptr_t> out;
    for (uint32_t i = 0; i < v.getItemCount(); i++)
        out.push_back(num(v.getNthItem(i)));
    return out;
}
}

TEST(Vector, NewVectorIsEmptyWithoutArray)
{
    ProbeVector v;
    EXPECT_EQ(0u, v.getItemCount());
    EXPECT_EQ(0u, v.capacity());
    EXPECT_EQ(nullptr, v.slots());
    EXPECT_EQ(-1, v.findItem(item(1)));
    v.clear();
    EXPECT_EQ(nullptr, v.slots());
}

TEST(Vector, CapacityDoublesUpToLimitThenGrowsByHalf)
{
    const struct
    {
        uint32_t appends;
        uint32_t capacity;
    } cases[] = {{1, 32}, {32, 32}, {33, 64}, {65, 128}, {2048, 2048}, {2049, 3072}, {3073, 4608}};
    for (const auto& c : cases)
    {
        ProbeVector v;
        for (uint32_t i = 0; i < c.appends; i++)
            ASSERT_EQ(0, v.addItem(item(i + 1)));
        EXPECT_EQ(c.capacity, v.capacity()) << c.appends << " appends";
        EXPECT_EQ(c.appends, v.getItemCount());
        EXPECT_EQ(c.appends, num(v.getLastItem()));
    }
}

// Every growth copies the items held; past the doubling limit the copies
// must stay proportional to the items appended, not to their square.
TEST(Vector, AppendsCopyLinearlyManyItems)
{
    ProbeVector v;
    const uint32_t n = 1000000;
    uint64_t copied = 0;
    for (uint32_t i = 0; i < n; i++)
    {
        const uint32_t before = v.capacity();
        ASSERT_EQ(0, v.addItem(item(i)));
        // A change in capacity during the append of item i means the i items held before it were
        // copied.
        if (v.capacity() != before)
            copied += i;
    }
    // Growth by at least half again makes the copies a geometric sum, which stays within three
    // times the items appended.
    EXPECT_LE(copied, 3ull * n);
    EXPECT_EQ(n - 1, num(v.getLastItem()));
}

TEST(Vector, AddItemReportsIndex)
{
    UT_Vector v;
    // Preset to 99 so the test sees addItem write 0 over it.
    unsigned int index = 99;
    ASSERT_EQ(0, v.addItem(item(7), &index));
    EXPECT_EQ(0u, index);
    ASSERT_EQ(0, v.addItem(item(8), &index));
    EXPECT_EQ(1u, index);
    // A null index pointer is accepted.
    EXPECT_EQ(0, v.addItem(item(9), nullptr));
}

TEST(Vector, InsertItemAt)
{
    UT_Vector v;
    for (uintptr_t i = 1; i <= 3; i++)
        v.addItem(item(i));
    // Index 4 is past the count of 3, so the insert is refused and the contents stay {1, 2, 3}.
    EXPECT_EQ(-1, v.insertItemAt(item(9), 4));
    EXPECT_EQ((std::vector<uintptr_t>{1, 2, 3}), contents(v));
    // Index equal to the count appends: {1,2,3,4}, then {0,1,2,3,4}, then 5 at index 2 gives
    // {0,1,5,2,3,4}.
    EXPECT_EQ(0, v.insertItemAt(item(4), 3));
    EXPECT_EQ(0, v.insertItemAt(item(0), 0));
    EXPECT_EQ(0, v.insertItemAt(item(5), 2));
    EXPECT_EQ((std::vector<uintptr_t>{0, 1, 5, 2, 3, 4}), contents(v));
    EXPECT_EQ(2, v.findItem(item(5)));

    UT_Vector empty;
    EXPECT_EQ(0, empty.insertItemAt(item(1), 0));
    EXPECT_EQ(1u, empty.getItemCount());
}

TEST(Vector, SetNthItemPadsWithNulls)
{
    ProbeVector v;
    // Preset to a non-null value so the test sees the padded slot's former value come back as
    // null.
    void* old = item(123);
    // Setting index 5 on an empty vector fills slots 0 to 4 with null, makes the count 6 and takes
    // the first 32-slot step.
    ASSERT_EQ(0, v.setNthItem(5, item(42), &old));
    EXPECT_EQ(nullptr, old);
    EXPECT_EQ(6u, v.getItemCount());
    EXPECT_EQ(32u, v.capacity());
    for (unsigned int i = 0; i < 5; i++)
        EXPECT_EQ(nullptr, v.getNthItem(i));
    EXPECT_EQ(42u, num(v[5]));

    ASSERT_EQ(0, v.setNthItem(2, item(3), &old));
    EXPECT_EQ(nullptr, old);
    ASSERT_EQ(0, v.setNthItem(2, item(4), &old));
    EXPECT_EQ(3u, num(old));
    EXPECT_EQ(6u, v.getItemCount());
}

TEST(Vector, SetNthItemFarIndexGrowsExactlyThenDoubles)
{
    ProbeVector v;
    // Index 100 is past the first step of 32, so capacity becomes exactly 101; the next add
    // doubles 101 to 202.
    ASSERT_EQ(0, v.setNthItem(100, item(1), nullptr));
    EXPECT_EQ(101u, v.capacity());
    EXPECT_EQ(101u, v.getItemCount());
    ASSERT_EQ(0, v.addItem(item(2)));
    EXPECT_EQ(202u, v.capacity());
}

TEST(Vector, SetNthItemRefusesIndexThatWraps)
{
    ProbeVector v;
    v.addItem(item(1));
    // Index UINT32_MAX plus one would wrap the count to 0; the call is refused and the vector is
    // left as it was.
    EXPECT_EQ(-1, v.setNthItem(UINT32_MAX, item(2), nullptr));
    EXPECT_EQ(1u, v.getItemCount());
    EXPECT_EQ(32u, v.capacity());
}

TEST(Vector, DeleteNthItem)
{
    ProbeVector one;
    one.addItem(item(1));
    // Deleting the only item keeps the 32-slot array and sets the freed slot to null.
    one.deleteNthItem(0);
    EXPECT_EQ(0u, one.getItemCount());
    EXPECT_EQ(32u, one.capacity());
    ASSERT_NE(nullptr, one.slots());
    EXPECT_EQ(nullptr, one.slots()[0]);

    ProbeVector v;
    for (uintptr_t i = 1; i <= 4; i++)
        v.addItem(item(i));
    // Deleting index 1 of {1,2,3,4} shifts 3 and 4 down and sets slot 3, the old last slot, to
    // null.
    v.deleteNthItem(1);
    EXPECT_EQ((std::vector<uintptr_t>{1, 3, 4}), contents(v));
    EXPECT_EQ(nullptr, v.slots()[3]);
    EXPECT_EQ(1u, num(v.getFirstItem()));
}

TEST(Vector, QsortGetsPointersToSlots)
{
    UT_Vector v;
    for (uintptr_t n : {5, 1, 4, 2, 3})
        v.addItem(item(n));
    // The comparator gets pointers to slots, as qsort passes element addresses, so each is
    // dereferenced once to reach the item.
    v.qsort([](const void* a, const void* b) {
        const uintptr_t x = reinterpret_cast<uintptr_t>(*static_cast<void* const*>(a));
        const uintptr_t y = reinterpret_cast<uintptr_t>(*static_cast<void* const*>(b));
        return x < y ? -1 : (x > y ? 1 : 0);
    });
    EXPECT_EQ((std::vector<uintptr_t>{1, 2, 3, 4, 5}), contents(v));
}

TEST(Vector, CopyReplacesContents)
{
    UT_Vector src;
    ProbeVector dst;
    // dst holds 9 first, to show that copy replaces its contents; 40 items need more than one
    // 32-slot step.
    dst.addItem(item(9));
    for (uintptr_t i = 1; i <= 40; i++)
        src.addItem(item(i));
    ASSERT_EQ(0, dst.copy(&src));
    EXPECT_EQ(contents(src), contents(dst));

    UT_Vector empty;
    // Copying an empty vector leaves dst with no array at all.
    ASSERT_EQ(0, dst.copy(&empty));
    EXPECT_EQ(0u, dst.getItemCount());
    EXPECT_EQ(nullptr, dst.slots());
}

TEST(Stack, PushPopViewTop)
{
    UT_Stack s;
    // Preset to 77 to show that a failed pop or viewTop leaves the output untouched.
    void* out = item(77);
    EXPECT_FALSE(s.pop(&out));
    EXPECT_FALSE(s.viewTop(&out));
    EXPECT_EQ(77u, num(out));

    EXPECT_TRUE(s.push(item(1)));
    EXPECT_TRUE(s.push(item(2)));
    EXPECT_EQ(2u, s.getDepth());
    EXPECT_TRUE(s.viewTop(&out));
    EXPECT_EQ(2u, num(out));
    EXPECT_TRUE(s.pop(&out));
    EXPECT_EQ(2u, num(out));
    EXPECT_TRUE(s.pop(&out));
    EXPECT_EQ(1u, num(out));
    EXPECT_EQ(0u, s.getDepth());
    EXPECT_FALSE(s.pop(&out));
}

// Blocks as (size, used) pairs, the newest last.
std::vector<std::pair<int, int>> blocksOf(const ProbePool& pool)
{
    std::vector<std::pair<int, int>> blocks;
    // Walks from the head of the chain along m_pNext, inserting each block at the front, so the
    // oldest block ends up first.
    for (const UT_StringPool::UT_PoolBucket* b = pool.newest(); b; b = b->m_pNext)
        blocks.insert(blocks.begin(), {b->m_iSize, b->m_iUsed});
    return blocks;
}

TEST(StringPool, BlocksStartSmallAndDouble)
{
    ProbePool fresh;
    EXPECT_EQ(nullptr, fresh.newest());
    // An empty string still stores its terminator, so the first 64-byte block has 1 byte used.
    fresh.addString("");
    EXPECT_EQ((std::vector<std::pair<int, int>>{{64, 1}}), blocksOf(fresh));

    // Many short strings: each block twice the one before, up to 64 KB, and
    // about as many bytes reserved as stored.
    ProbePool many;
    // 29 characters plus the terminator make 30 bytes a string, so 20000 strings store 600000
    // bytes.
    const std::string word(29, 'w');
    const int count = 20000;
    for (int k = 0; k < count; k++)
        many.addString(word.c_str());
    const auto blocks = blocksOf(many);
    int64_t reserved = 0;
    for (size_t k = 0; k < blocks.size(); k++)
    {
        // Block k holds 64 << k bytes, capped at 65536 from k = 10 on.
        EXPECT_EQ(std::min(64 << k, 64 * 1024), blocks[k].first) << k;
        reserved += blocks[k].first;
    }
    // Reserved bytes may exceed stored bytes by a quarter, plus one full 64 KB block: 750000 +
    // 65536.
    EXPECT_LE(reserved, int64_t{count} * 30 * 5 / 4 + 64 * 1024);
}

TEST(StringPool, LargeStringGetsABlockOfItsOwnSize)
{
    const std::string big(5000, 'x');
    ProbePool empty;
    const char* copy = empty.addString(big.c_str());
    EXPECT_EQ(big, copy);
    // 5001 bytes do not fit the next block, so they get a block of exactly 5001; the 64-byte block
    // stays last, that is newest, and empty.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{5001, 5001}, {64, 0}}), blocksOf(empty));

    // The newest block goes on being filled after it.
    ProbePool used;
    used.addString("abc");
    used.addString(big.c_str());
    used.addString("de");
    // "abc" and "de" take 4 + 3 = 7 bytes of the 64-byte block.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{5001, 5001}, {64, 7}}), blocksOf(used));

    // A string that fits the next block starts that block.
    ProbePool full;
    full.addString(std::string(60, 'y').c_str());
    full.addString(std::string(30, 'z').c_str());
    // 60 characters take 61 of 64 bytes; the next 31 do not fit the 3 left but fit the 128-byte
    // block, which they start.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{64, 61}, {128, 31}}), blocksOf(full));

    // One value of 8 MB reserves its own size and the first block.
    ProbePool huge;
    huge.addString("style");
    huge.addString(std::string(8u << 20, 'v').c_str());
    int64_t reserved = 0;
    for (const auto& block : blocksOf(huge))
        reserved += block.first;
    // 8 MB plus 1 byte for the terminator, plus the first 64-byte block; no doubling blocks lie
    // between them.
    EXPECT_EQ((8 << 20) + 1 + 64, reserved);
}

TEST(StringPool, StringsNeverMove)
{
    UT_StringPool pool;
    std::vector<std::pair<const char*, std::string>> kept;
    for (int i = 0; i < 2000; i++)
    {
        // Extra lengths of 0 to 49 spread the strings over many blocks of different sizes.
        std::string s = "string-" + std::to_string(i) + std::string(i % 50, 'q');
        kept.emplace_back(pool.addString(s.c_str()), s);
    }
    // Checked only after every add, so a block added later must not have moved any earlier string.
    for (const auto& k : kept)
        EXPECT_STREQ(k.second.c_str(), k.first);
}
