// Growable array of untyped pointers.  The vector never owns what its items
// point to: destroying or clearing it frees only its own array.  Integers are
// kept in slots by casting through uintptr_t.
#ifndef LEKVANO_UT_VECTOR_H
#define LEKVANO_UT_VECTOR_H

#include <cstdint>

class UT_Vector
{
public:
    UT_Vector();
    ~UT_Vector();
    UT_Vector(const UT_Vector&) = delete;
    UT_Vector& operator=(const UT_Vector&) = delete;

    void clear();
    uint32_t getItemCount() const;
    uint32_t calcNewSpace() const;
    int grow(unsigned int index);

    // Results of type int are 0 on success and -1 on failure.
    int addItem(void* p);
    int addItem(void* p, unsigned int* outIndex);
    int insertItemAt(void* p, unsigned int index);

    // The index must be below the count; it is not checked in release builds.
    void* getNthItem(unsigned int index) const;
    void* operator[](unsigned int index) const;
    void* getFirstItem() const;
    void* getLastItem() const;

    int setNthItem(unsigned int index, void* p, void** outOld);
    void deleteNthItem(unsigned int index);
    int32_t findItem(void* p) const;
    // cmp receives pointers to two slots.
    void qsort(int (*cmp)(const void*, const void*));
    int copy(const UT_Vector* source);
    // Exchanges the contents of the two vectors without copying items.
    void swap(UT_Vector& other);

protected:
    void** m_pEntries;
    uint32_t m_iCount;
    uint32_t m_iSpace;
    uint32_t m_iCutoffDouble;
    uint32_t m_iPostCutoffIncrement;
};

#endif
