#include "ut_hash.h"

#include <cstdlib>
#include <cstring>

#include "ut_assert.h"

namespace
{
// Most tables hold the few entries of one formatting set.
const int32_t kFirstEntrySpace = 2;
// More entries than this many per bucket, on average, and the buckets double.
const int32_t kEntriesPerBucket = 2;
}

UT_HashTable::UT_HashTable(int buckets)
    : m_iBuckets(buckets), m_pBuckets(nullptr), m_pEntries(nullptr), m_iEntrySpace(0), m_iEntryCount(0)
{
    UT_ASSERT(buckets > 0);
}

UT_HashTable::~UT_HashTable()
{
    if (m_pBuckets)
    {
        for (int32_t i = 0; i < m_iBuckets; i++)
        {
            UT_HashChainLink* link = m_pBuckets[i];
            while (link)
            {
                UT_HashChainLink* next = link->next;
                delete link;
                link = next;
            }
        }
        std::free(m_pBuckets);
        std::free(m_pEntries);
    }
}

// Names come from files: a sum of their bytes would put every anagram (and
// every name of one length and byte sum) in one chain, so each byte is mixed
// in on its own (64-bit FNV-1a).
int UT_HashTable::hashFunc(const char* name) const
{
    uint64_t h = UT_kHashStart;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++)
        h = UT_hashByte(h, *p);
    h ^= h >> 29;
    return static_cast<int>(h % static_cast<uint64_t>(m_iBuckets));
}

// Relinks every entry into twice as many buckets, so that chains stay short
// however many entries a file adds.  The newest entry of a name stays first
// in its chain.  When the larger array cannot be had the table keeps its
// buckets: still correct, only slower.
void UT_HashTable::rehash()
{
    if (m_iBuckets > (INT32_MAX - 1) / 2)
        return;
    const int32_t buckets = m_iBuckets * 2 + 1;
    UT_HashChainLink** heads = static_cast<UT_HashChainLink**>(std::calloc(buckets, sizeof(UT_HashChainLink*)));
    if (!heads)
        return;
    UT_HashChainLink** byEntry = static_cast<UT_HashChainLink**>(std::calloc(m_iEntryCount, sizeof(UT_HashChainLink*)));
    if (!byEntry)
    {
        std::free(heads);
        return;
    }
    for (int32_t b = 0; b < m_iBuckets; b++)
        for (UT_HashChainLink* link = m_pBuckets[b]; link; link = link->next)
            byEntry[link->entryIndex] = link;
    std::free(m_pBuckets);
    m_pBuckets = heads;
    m_iBuckets = buckets;
    for (int32_t k = 0; k < m_iEntryCount; k++)
    {
        UT_HashChainLink* link = byEntry[k];
        const int bucket = hashFunc(m_pEntries[k].pszName);
        link->next = m_pBuckets[bucket];
        m_pBuckets[bucket] = link;
    }
    std::free(byEntry);
}

int UT_HashTable::firstAlloc()
{
    m_pBuckets = static_cast<UT_HashChainLink**>(std::calloc(m_iBuckets, sizeof(UT_HashChainLink*)));
    if (!m_pBuckets)
        return -1;
    m_iEntryCount = 0;
    m_iEntrySpace = kFirstEntrySpace;
    m_pEntries = static_cast<UT_HashEntry*>(std::calloc(m_iEntrySpace, sizeof(UT_HashEntry)));
    if (!m_pEntries)
    {
        std::free(m_pBuckets);
        m_pBuckets = nullptr;
        m_iEntrySpace = 0;
        return -1;
    }
    return 0;
}

// Doubling: a fixed step would copy every entry again every few adds.
int UT_HashTable::calcNewSpace() const
{
    return m_iEntrySpace > INT32_MAX / 2 ? INT32_MAX : m_iEntrySpace * 2;
}

int UT_HashTable::grow()
{
    const int32_t newSpace = calcNewSpace();
    UT_HashEntry* entries = static_cast<UT_HashEntry*>(std::calloc(newSpace, sizeof(UT_HashEntry)));
    if (!entries)
        return -1;
    std::memcpy(entries, m_pEntries, m_iEntryCount * sizeof(UT_HashEntry));
    std::free(m_pEntries);
    m_pEntries = entries;
    m_iEntrySpace = newSpace;
    return 0;
}

int UT_HashTable::verifySpaceToAddOneEntry()
{
    if (!m_pBuckets)
        return firstAlloc();
    if (m_iEntrySpace < m_iEntryCount + 1 && grow() != 0)
        return -1;
    if (m_iEntryCount >= m_iBuckets * static_cast<int64_t>(kEntriesPerBucket))
        rehash();
    return 0;
}

int UT_HashTable::addEntry(const char* name, const char* value, void* data)
{
    if (m_iBuckets <= 0 || m_iEntryCount == INT32_MAX || verifySpaceToAddOneEntry() != 0)
        return -1;

    UT_HashEntry& entry = m_pEntries[m_iEntryCount];
    entry.pszName = m_pool.addString(name);
    entry.pszValue = value ? m_pool.addString(value) : nullptr;
    entry.pData = data;

    const int bucket = hashFunc(name);
    m_pBuckets[bucket] = new UT_HashChainLink{m_iEntryCount, m_pBuckets[bucket]};
    m_iEntryCount++;
    return 0;
}

int UT_HashTable::setEntry(UT_HashEntry* entry, const char* value, void* data)
{
    if (value)
        entry->pszValue = m_pool.addString(value);
    entry->pData = data;
    return 0;
}

UT_HashEntry* UT_HashTable::findEntry(const char* name) const
{
    if (!m_pBuckets)
        return nullptr;
    for (const UT_HashChainLink* link = m_pBuckets[hashFunc(name)]; link; link = link->next)
    {
        UT_HashEntry* entry = &m_pEntries[link->entryIndex];
        if (std::strcmp(entry->pszName, name) == 0)
            return entry;
    }
    return nullptr;
}

UT_HashEntry* UT_HashTable::getNthEntry(int n) const
{
    UT_ASSERT(n >= 0 && n < m_iEntryCount);
    return &m_pEntries[n];
}

int UT_HashTable::getEntryCount() const
{
    return m_iEntryCount;
}
