// String-keyed table: each entry has a name, an optional value and an
// untyped data pointer.  Names and values are copied into the table's pool;
// data pointers belong to the caller.  Entries are kept in order of addition
// and never removed.  Lookup by name is exact and case-sensitive.
//
// The bucket count given is where the table starts: the buckets and the
// entry array double as entries are added.
//
// Entry pointers point into the entry array and become invalid when a later
// add enlarges it: never keep one across an add.
#ifndef LEKVANO_UT_HASH_H
#define LEKVANO_UT_HASH_H

#include <cstdint>
#include "ut_pool.h"

// 64-bit FNV-1a: each byte of a name is mixed in on its own, so names a
// file makes alike (anagrams, one length and byte sum) still spread.
constexpr uint64_t UT_kHashStart = 14695981039346656037ull;
inline uint64_t UT_hashByte(uint64_t h, unsigned char c)
{
    return (h ^ c) * 1099511628211ull;
}

struct UT_HashEntry
{
    const char* pszName;    // copy in the table's pool
    const char* pszValue;   // copy in the table's pool, or null
    void* pData;            // the caller's, not owned
};

struct UT_HashChainLink
{
    int32_t entryIndex;
    UT_HashChainLink* next;
};

class UT_HashTable
{
public:
    explicit UT_HashTable(int buckets);
    ~UT_HashTable();
    UT_HashTable(const UT_HashTable&) = delete;
    UT_HashTable& operator=(const UT_HashTable&) = delete;

    // 0, or -1 when the arrays cannot be allocated (the table is unchanged).
    // Names already present are not checked.
    int addEntry(const char* name, const char* value, void* data);
    // A null value keeps the old one; the data is always replaced.  Always 0.
    int setEntry(UT_HashEntry* entry, const char* value, void* data);
    // The newest entry whose name equals name byte for byte, or null.
    UT_HashEntry* findEntry(const char* name) const;
    // n-th entry in order of addition; 0 <= n < getEntryCount().
    UT_HashEntry* getNthEntry(int n) const;
    int getEntryCount() const;

protected:
    int hashFunc(const char* name) const;
    int firstAlloc();
    int grow();
    int calcNewSpace() const;
    int verifySpaceToAddOneEntry();
    void rehash();

    int32_t m_iBuckets;
    UT_HashChainLink** m_pBuckets;
    UT_HashEntry* m_pEntries;
    int32_t m_iEntrySpace;
    int32_t m_iEntryCount;
    UT_StringPool m_pool;
};

#endif
