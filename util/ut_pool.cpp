#include "ut_pool.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
const int kFirstBucketSize = 1024;
}

UT_StringPool::UT_StringPool() : m_pFirstBucket(nullptr)
{
    addBucket(kFirstBucketSize);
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

char* UT_StringPool::addString(const char* s)
{
    const size_t n = std::strlen(s);
    const int64_t need = static_cast<int64_t>(m_pFirstBucket->m_iUsed) + static_cast<int64_t>(n) + 1;
    // Block sizes are 32-bit: a string that cannot fit one is as fatal as
    // running out of memory.
    if (need > INT32_MAX)
        std::abort();
    if (m_pFirstBucket->m_iSize < need)
        addBucket(need >= kFirstBucketSize ? static_cast<int>(need) : kFirstBucketSize);

    char* copy = m_pFirstBucket->m_pBytes + m_pFirstBucket->m_iUsed;
    std::memcpy(copy, s, n + 1);
    m_pFirstBucket->m_iUsed += static_cast<int32_t>(n + 1);
    return copy;
}
