// Hash table with an index of its entries in UT_stricmp order of their
// names.  A name equal ignoring case to one already indexed is refused with
// -1, but its entry stays in the plain table (findEntry and getNthEntry still
// reach it), so owners look a name up ignoring case before adding it.
//
// New entries are indexed at once for the case check and put in their place
// in the order when the order is next read: placing each one as it comes
// would move half the index per add.
#ifndef LEKVANO_UT_ALPHAHASH_H
#define LEKVANO_UT_ALPHAHASH_H

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "ut_hash.h"

class UT_AlphaHashTable : public UT_HashTable
{
public:
    explicit UT_AlphaHashTable(int buckets);
    ~UT_AlphaHashTable();

    int addEntry(const char* name, const char* value, void* data);
    // Entry at position n of the index; 0 <= n < getIndexCount().
    UT_HashEntry* getNthEntryAlpha(int n) const;
    int getIndexCount() const;
    // The indexed entry whose name equals name ignoring case, or null.
    UT_HashEntry* findEntryIgnoringCase(const char* name) const;

protected:
    // Entry subscripts; the first m_iSorted are in order, the rest wait to
    // be merged in.  A table per formatting set: the index grows from one
    // slot, not from a vector's first step.
    mutable std::vector<int32_t> m_vecAlpha;

private:
    struct FoldedHash
    {
        const UT_AlphaHashTable* table;
        size_t operator()(int32_t entry) const;
    };
    struct FoldedEqual
    {
        const UT_AlphaHashTable* table;
        bool operator()(int32_t a, int32_t b) const;
    };
    // Subscript -1 stands for the name being looked up.
    const char* _nameOf(int32_t entry) const;
    void _sortIndex() const;

    mutable uint32_t m_iSorted;
    mutable const char* m_szProbe;
    std::unordered_set<int32_t, FoldedHash, FoldedEqual> m_folded;
};

#endif
