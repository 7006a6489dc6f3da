// Hash table with an index of its entries in UT_stricmp order of their
// names.  A name equal ignoring case to one already indexed is refused with
// -1, but its entry stays in the plain table (findEntry and getNthEntry still
// reach it), so owners look a name up ignoring case before adding it.
#ifndef LEKVANO_UT_ALPHAHASH_H
#define LEKVANO_UT_ALPHAHASH_H

#include "ut_hash.h"
#include "ut_vector.h"

class UT_AlphaHashTable : public UT_HashTable
{
public:
    explicit UT_AlphaHashTable(int buckets);
    ~UT_AlphaHashTable();

    int addEntry(const char* name, const char* value, void* data);
    // Entry at position n of the index; 0 <= n < getIndexCount().
    UT_HashEntry* getNthEntryAlpha(int n) const;
    int getIndexCount() const;

protected:
    UT_Vector m_vecAlpha;   // entry subscripts, stored as uintptr_t
};

#endif
