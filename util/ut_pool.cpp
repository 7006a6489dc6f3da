#include "ut_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// Most pools hold the few names and values of one formatting set: blocks
// start this small and double up to the largest size, so that a pool
// costs about what it holds.
const int32_t kFirstBucketSize = 64;
const int32_t kLargestBucketSize = 64 * 1024;
}

UT_StringPool::UT_StringPool() : m_pFirstBucket(nullptr)
{
}

UT_StringPool::~UT_StringPool()
{
    while (m_pFirstBucket)
    {
        UT_PoolBucket* next = m_pFirstBucket->m_pNext;
        delete[] m_pFirstBucket->m_pBytes;
        delete m_pFirstBucket;
        m_pFirstBucket = next;
    }
}

int UT_StringPool::addBucket(int size)
{
    UT_PoolBucket* bucket = new UT_PoolBucket;
    bucket->m_pBytes = new char[size];
    bucket->m_iUsed = 0;
    bucket->m_iSize = size;
    bucket->m_pNext = m_pFirstBucket;
    m_pFirstBucket = bucket;
    return 0;
}

// A string larger than the next block would be gets a block of its own
// size behind the newest, which stays the one that is filled: a large
// value neither doubles the blocks after it nor strands the room left in
// the newest.
UT_StringPool::UT_PoolBucket* UT_StringPool::_bucketFor(int32_t need)
{
    if (!m_pFirstBucket)
        addBucket(kFirstBucketSize);
    UT_PoolBucket* newest = m_pFirstBucket;
    if (newest->m_iSize - newest->m_iUsed >= need)
        return newest;

    const int32_t next = static_cast<int32_t>(std::min<int64_t>(int64_t{newest->m_iSize} * 2, kLargestBucketSize));
    if (need <= next)
    {
        addBucket(next);
        return m_pFirstBucket;
    }
    UT_PoolBucket* own = new UT_PoolBucket;
    own->m_pBytes = new char[need];
    own->m_iUsed = 0;
    own->m_iSize = need;
    own->m_pNext = newest->m_pNext;
    newest->m_pNext = own;
    return own;
}

char* UT_StringPool::addString(const char* s)
{
    const size_t n = std::strlen(s);
    // Block sizes are 32-bit: a string that cannot fit one is as fatal as
    // running out of memory.
    if (n >= static_cast<size_t>(INT32_MAX))
        std::abort();
    const int32_t need = static_cast<int32_t>(n + 1);
    UT_PoolBucket* bucket = _bucketFor(need);
    char* copy = bucket->m_pBytes + bucket->m_iUsed;
    std::memcpy(copy, s, n + 1);
    bucket->m_iUsed += need;
    return copy;
}
