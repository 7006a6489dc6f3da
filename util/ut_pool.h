// Append-only store of zero-terminated strings in blocks that start small
// and grow geometrically.  A stored string never moves and lives until the
// pool is destroyed.
#ifndef LEKVANO_UT_POOL_H
#define LEKVANO_UT_POOL_H

#include <cstdint>

class UT_StringPool
{
public:
    struct UT_PoolBucket
    {
        char* m_pBytes;
        int32_t m_iUsed;
        int32_t m_iSize;
        UT_PoolBucket* m_pNext;
    };

    // Takes no memory until the first string.
    UT_StringPool();
    ~UT_StringPool();
    UT_StringPool(const UT_StringPool&) = delete;
    UT_StringPool& operator=(const UT_StringPool&) = delete;

    // Makes a new, empty block of size bytes the newest; always 0.
    int addBucket(int size);
    // Returns the stored copy of s (never null).
    char* addString(const char* s);

protected:
    UT_PoolBucket* m_pFirstBucket;   // the newest block, null while empty

private:
    // A block with room for need bytes.
    UT_PoolBucket* _bucketFor(int32_t need);
};

#endif
