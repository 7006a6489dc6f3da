/*
 * Tests UT_HashTable and UT_AlphaHashTable, which store named entries with a string value and a
 * data pointer. ProbeTable exposes the hash function and the protected bucket and entry arrays, so
 * that chain lengths, lazy allocation and entry-array growth can be measured. ProbeAlpha copies
 * the alphabetical index slots, so that a test can see whether an add moved any of them. The tests
 * cover duplicates, case variants, index order, and adds interleaved with reads of the index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ut_alphahash.h"
#include "ut_hash.h"

namespace
{
struct ProbeTable : UT_HashTable
{
    explicit ProbeTable(int buckets) : UT_HashTable(buckets) {}
    using UT_HashTable::hashFunc;
    // Both arrays stay null until the first add.
    bool hasArrays() const { return m_pBuckets != nullptr || m_pEntries != nullptr; }
    int capacity() const { return m_iEntrySpace; }
    int buckets() const { return m_iBuckets; }
    // Follows the next links of every bucket and returns the longest chain count.
    int longestChain() const
    {
        int longest = 0;
        for (int b = 0; b < m_iBuckets; b++)
        {
            int n = 0;
            for (const UT_HashChainLink* link = m_pBuckets[b]; link; link = link->next)
                n++;
            longest = std::max(longest, n);
        }
        return longest;
    }
};

// Packs an integer into a pointer, so data can be compared by identity without pointing at
// anything.
void* data(uintptr_t n)
{
    return reinterpret_cast<void*>(n);
}

struct ProbeAlpha : UT_AlphaHashTable
{
    explicit ProbeAlpha(int buckets) : UT_AlphaHashTable(buckets) {}
    // Snapshots the index slots as integers, so two snapshots taken around an add can be compared
    // slot by slot.
    std::vector<uintptr_t> slots() const
    {
        std::vector<uintptr_t> out;
        for (int32_t entry : m_vecAlpha)
            out.push_back(static_cast<uintptr_t>(entry));
        return out;
    }
};

std::vector<std::string> alphaOrder(const UT_AlphaHashTable& t)
{
    std::vector<std::string> out;
    for (int i = 0; i < t.getIndexCount(); i++)
        out.push_back(t.getNthEntryAlpha(i)->pszName);
    return out;
}
}

// Names of one length and one byte sum (every anagram) must not share a
// chain: a file of such words would make each look-up walk all of them.
TEST(HashTable, ChainsStayShortForAnagrams)
{
    ProbeTable t(29);
    std::string name = "abcdefgh";
    std::vector<std::string> names;
    // The eight distinct letters give 8! = 40320 names of equal length and equal byte sum.
    do
        names.push_back(name);
    while (std::next_permutation(name.begin(), name.end()));
    for (const std::string& n : names)
        ASSERT_EQ(0, t.addEntry(n.c_str(), nullptr, nullptr));
    // The bucket count must have grown to at least 20160, half the names.
    EXPECT_GE(t.buckets(), static_cast<int>(names.size()) / 2);
    EXPECT_LE(t.longestChain(), 12);
    // Every 997th name is looked up, about 40 spot checks.
    for (size_t k = 0; k < names.size(); k += 997)
        EXPECT_STREQ(names[k].c_str(), t.findEntry(names[k].c_str())->pszName);

    // Any name, however long, lands in a bucket of the table.
    const std::string longName(70000, '\xFF');
    // Empty, high-byte and 70000-byte names must all hash into 0 to buckets-1.
    for (const char* n : {"", "a", "Normal", "\xE9", longName.c_str()})
    {
        const int bucket = t.hashFunc(n);
        EXPECT_TRUE(bucket >= 0 && bucket < t.buckets()) << n;
    }
    ASSERT_EQ(0, t.addEntry(longName.c_str(), nullptr, nullptr));
    EXPECT_NE(nullptr, t.findEntry(longName.c_str()));
}

TEST(HashTable, EmptyTableAllocatesNothing)
{
    ProbeTable t(5);
    EXPECT_EQ(nullptr, t.findEntry("x"));
    // A look-up on an empty table must not allocate either array.
    EXPECT_FALSE(t.hasArrays());
    EXPECT_EQ(0, t.getEntryCount());
}

TEST(HashTable, DuplicatesFindNewestKeepOrder)
{
    UT_HashTable t(5);
    ASSERT_EQ(0, t.addEntry("x", "first", data(1)));
    ASSERT_EQ(0, t.addEntry("x", "second", data(2)));
    EXPECT_EQ(2, t.getEntryCount());
    // A look-up finds the newest entry of a name, while getNthEntry keeps the order of adding; the
    // look-up is case-sensitive.
    EXPECT_STREQ("second", t.findEntry("x")->pszValue);
    EXPECT_STREQ("first", t.getNthEntry(0)->pszValue);
    EXPECT_STREQ("second", t.getNthEntry(1)->pszValue);
    EXPECT_EQ(nullptr, t.findEntry("X"));
}

TEST(HashTable, ValuesAndSetEntry)
{
    UT_HashTable t(3);
    char name[] = "key";
    ASSERT_EQ(0, t.addEntry(name, nullptr, data(1)));
    ASSERT_EQ(0, t.addEntry("empty", "", nullptr));
    // Changing the caller's array after adding must not affect the look-up of "key".
    name[0] = 'K';   // the table keeps its own copy
    UT_HashEntry* e = t.findEntry("key");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(nullptr, e->pszValue);
    EXPECT_STREQ("", t.findEntry("empty")->pszValue);

    EXPECT_EQ(0, t.setEntry(e, "v", data(2)));
    EXPECT_STREQ("v", e->pszValue);
    EXPECT_EQ(data(2), e->pData);
    // A null value keeps the stored string but still replaces the data.
    EXPECT_EQ(0, t.setEntry(e, nullptr, data(3)));
    EXPECT_STREQ("v", e->pszValue);
    EXPECT_EQ(data(3), e->pData);
}

TEST(HashTable, EntryArrayDoubles)
{
    ProbeTable t(11);
    std::vector<std::string> names;
    for (int i = 0; i < 40; i++)
    {
        names.push_back("name" + std::to_string(i));
        ASSERT_EQ(0, t.addEntry(names.back().c_str(), names.back().c_str(), data(i)));
        // Capacity starts at 2 and doubles when full: adds 1–2 give 2, 3–4 give 4, and so on, so
        // 40 adds end at 64.
        const int expected = i < 2 ? 2 : i < 4 ? 4 : i < 8 ? 8 : i < 16 ? 16 : i < 32 ? 32 : 64;
        EXPECT_EQ(expected, t.capacity()) << "after " << i + 1 << " adds";
    }
    for (int i = 0; i < 40; i++)
    {
        UT_HashEntry* e = t.findEntry(names[i].c_str());
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(data(i), e->pData);
        EXPECT_STREQ(names[i].c_str(), t.getNthEntry(i)->pszName);
    }
}

TEST(AlphaHashTable, CaseVariantRefusedButKept)
{
    UT_AlphaHashTable t(11);
    EXPECT_EQ(0, t.addEntry("Style", "1", data(1)));
    // The case variant gets -1 but is still stored: 2 entries, 1 index slot, and each spelling is
    // found exactly.
    EXPECT_EQ(-1, t.addEntry("style", "2", data(2)));
    EXPECT_EQ(2, t.getEntryCount());
    EXPECT_EQ(1, t.getIndexCount());
    EXPECT_EQ(data(2), t.findEntry("style")->pData);
    EXPECT_EQ(data(1), t.findEntry("Style")->pData);
    // The index holds the spelling added first.
    EXPECT_STREQ("Style", t.getNthEntryAlpha(0)->pszName);
}

TEST(AlphaHashTable, IndexOrder)
{
    const struct
    {
        std::vector<const char*> added;
        std::vector<std::string> order;
    } cases[] = {
        {{"b", "C", "a"}, {"a", "b", "C"}},
        // Letters against the underscore compare by their own code, so capitals
        // go before it and small letters after it.
        {{"a_", "aB", "ab2", "aZ"}, {"aB", "aZ", "a_", "ab2"}},
        {{"_x", "Zed", "zz", "Ab"}, {"Ab", "Zed", "_x", "zz"}},
        {{"ab", "abc", "ab\xE9", "a"}, {"a", "ab\xE9", "ab", "abc"}},
        {{"font-size", "color", "font", "Color2"}, {"color", "Color2", "font", "font-size"}},
    };
    for (const auto& c : cases)
    {
        UT_AlphaHashTable t(5);
        for (const char* name : c.added)
            EXPECT_EQ(0, t.addEntry(name, nullptr, nullptr)) << name;
        EXPECT_EQ(c.order, alphaOrder(t));
    }
}

TEST(AlphaHashTable, IndexSurvivesEntryGrowth)
{
    UT_AlphaHashTable t(13);
    for (int i = 29; i >= 0; i--)
    {
        // Names are added in falling order, e.g. "kd29" first because 'a' + 29 % 26 is 'd', so the
        // entry array grows while the index already holds slots.
        const std::string name = "k" + std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i);
        ASSERT_EQ(0, t.addEntry(name.c_str(), nullptr, data(i)));
    }
    ASSERT_EQ(30, t.getIndexCount());
    for (int i = 1; i < 30; i++)
        EXPECT_LT(std::string(t.getNthEntryAlpha(i - 1)->pszName), std::string(t.getNthEntryAlpha(i)->pszName));
}

// The order is settled when it is read, so adds and reads may alternate, and
// a case variant is refused whether or not the order was read in between.
TEST(AlphaHashTable, OrderAfterInterleavedAddsAndReads)
{
    UT_AlphaHashTable t(5);
    EXPECT_EQ(0, t.addEntry("m", nullptr, nullptr));
    EXPECT_EQ(0, t.addEntry("c", nullptr, nullptr));
    EXPECT_EQ((std::vector<std::string>{"c", "m"}), alphaOrder(t));
    // "M" is refused because "m" exists, even though the order was read in between.
    EXPECT_EQ(-1, t.addEntry("M", nullptr, nullptr));
    EXPECT_EQ(0, t.addEntry("x", nullptr, nullptr));
    EXPECT_EQ(0, t.addEntry("A", nullptr, nullptr));
    EXPECT_EQ(-1, t.addEntry("a", nullptr, nullptr));
    EXPECT_EQ((std::vector<std::string>{"A", "c", "m", "x"}), alphaOrder(t));
    // The count includes the two refused variants, while the index holds 4.
    EXPECT_EQ(6, t.getEntryCount());

    EXPECT_STREQ("A", t.findEntryIgnoringCase("a")->pszName);
    EXPECT_STREQ("m", t.findEntryIgnoringCase("M")->pszName);
    EXPECT_EQ(nullptr, t.findEntryIgnoringCase("b"));
    // A null name finds nothing.
    EXPECT_EQ(nullptr, t.findEntryIgnoringCase(nullptr));
}

// Many names in falling order: each would go to the front of the index,
// moving every slot already in it.  Adds must leave the slots they find in
// place; the order is settled once, when it is read.
TEST(AlphaHashTable, ManyNamesInFallingOrder)
{
    {
        ProbeAlpha t(11);
        uint64_t moved = 0;
        std::vector<uintptr_t> before;
        for (int i = 2999; i >= 0; i--)
        {
            ASSERT_EQ(0, t.addEntry(("w" + std::to_string(1000000 + i)).c_str(), nullptr, nullptr));
            const std::vector<uintptr_t> after = t.slots();
            // Counts the slots of the previous snapshot whose value changed; new slots at the end
            // are not counted.
            for (size_t k = 0; k < before.size(); k++)
                moved += after[k] != before[k];
            before = after;
        }
        EXPECT_EQ(0u, moved);
        EXPECT_EQ("w1000000", std::string(t.getNthEntryAlpha(0)->pszName));
        EXPECT_EQ("w1002999", std::string(t.getNthEntryAlpha(2999)->pszName));
    }

    // Inserting each of 200000 names at the front would move about n²/2, some 2 × 10¹⁰ slots; the
    // order and the case-insensitive look-up are checked at every 4999th name.
    UT_AlphaHashTable t(11);
    const int n = 200000;
    for (int i = n - 1; i >= 0; i--)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "w%07d", i);
        ASSERT_EQ(0, t.addEntry(name, nullptr, nullptr));
    }
    ASSERT_EQ(n, t.getIndexCount());
    for (int i = 0; i < n; i += 4999)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "w%07d", i);
        EXPECT_STREQ(name, t.getNthEntryAlpha(i)->pszName);
        EXPECT_STREQ(name, t.findEntryIgnoringCase(name)->pszName);
    }
}
