#include "ut_alphahash.h"

#include <cstdint>

#include "ut_assert.h"
#include "ut_string.h"

UT_AlphaHashTable::UT_AlphaHashTable(int buckets) : UT_HashTable(buckets)
{
}

UT_AlphaHashTable::~UT_AlphaHashTable() = default;

int UT_AlphaHashTable::addEntry(const char* name, const char* value, void* data)
{
    if (UT_HashTable::addEntry(name, value, data) != 0)
        return -1;

    const int32_t newIndex = m_iEntryCount - 1;
    void* const slot = reinterpret_cast<void*>(static_cast<uintptr_t>(newIndex));
    const uint32_t count = m_vecAlpha.getItemCount();
    for (uint32_t pos = 0; pos < count; pos++)
    {
        const int cmp = UT_stricmp(name, getNthEntryAlpha(static_cast<int>(pos))->pszName);
        if (cmp < 0)
            return m_vecAlpha.insertItemAt(slot, pos) == 0 ? 0 : -1;
        if (cmp == 0)
            return -1;   // the entry stays in the plain table, unindexed
    }
    return m_vecAlpha.addItem(slot) == 0 ? 0 : -1;
}

UT_HashEntry* UT_AlphaHashTable::getNthEntryAlpha(int n) const
{
    UT_ASSERT(n >= 0 && static_cast<uint32_t>(n) < m_vecAlpha.getItemCount());
    const uintptr_t index = reinterpret_cast<uintptr_t>(m_vecAlpha.getNthItem(static_cast<uint32_t>(n)));
    return getNthEntry(static_cast<int>(index));
}

int UT_AlphaHashTable::getIndexCount() const
{
    return static_cast<int>(m_vecAlpha.getItemCount());
}
