/*
 * Keeps item pointers in one calloc'd array of m_iSpace slots, with the first m_iCount in use.
 * Every slot past the count stays null, because grow zeroes new slots and deleteNthItem clears the
 * one it vacates. Appends, inserts and stores past the end go through grow, which asks
 * calcNewSpace for the next size and copies the used slots over. Reads check the index only by
 * assertion.
 */
#include "ut_vector.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "ut_assert.h"

// The first growth makes 32 slots, and sizes double up to 2048 (32, 64, up to 2048). After that,
// 2048 grows to 3072.
UT_Vector::UT_Vector()
    : m_pEntries(nullptr), m_iCount(0), m_iSpace(0), m_iCutoffDouble(2048), m_iPostCutoffIncrement(32)
{
}

UT_Vector::~UT_Vector()
{
    std::free(m_pEntries);
}

void UT_Vector::clear()
{
    std::free(m_pEntries);
    m_pEntries = nullptr;
    m_iCount = 0;
    m_iSpace = 0;
}

uint32_t UT_Vector::getItemCount() const
{
    return m_iCount;
}

// Past the doubling limit the array still grows by a factor (half its size,
// at least the step): a fixed step would copy the whole array every few
// appends, quadratic in the number of items.
uint32_t UT_Vector::calcNewSpace() const
{
    if (m_iSpace < m_iCutoffDouble)
        return m_iSpace ? m_iSpace * 2 : m_iPostCutoffIncrement;
    const uint32_t half = m_iSpace / 2;
    const uint32_t step = half > m_iPostCutoffIncrement ? half : m_iPostCutoffIncrement;
    return m_iSpace > UINT32_MAX - step ? UINT32_MAX : m_iSpace + step;
}

// index is the least size wanted, 0 for none. setNthItem passes index + 1, so the stored slot fits
// however large the jump.
int UT_Vector::grow(unsigned int index)
{
    uint32_t newSpace = calcNewSpace();
    if (newSpace < index)
        newSpace = index;
    if (newSpace <= m_iSpace)  // the step wrapped past 32 bits
        return -1;

    void** newEntries = static_cast<void**>(std::calloc(newSpace, sizeof(void*)));
    if (!newEntries)
        return -1;
    if (m_pEntries)
    {
        std::memcpy(newEntries, m_pEntries, m_iCount * sizeof(void*));
        std::free(m_pEntries);
    }
    m_pEntries = newEntries;
    m_iSpace = newSpace;
    return 0;
}

int UT_Vector::addItem(void* p)
{
    if (m_iCount == UINT32_MAX)
        return -1;
    if (m_iSpace < m_iCount + 1 && grow(0) != 0)
        return -1;
    m_pEntries[m_iCount++] = p;
    return 0;
}

int UT_Vector::addItem(void* p, unsigned int* outIndex)
{
    if (addItem(p) != 0)
        return -1;
    if (outIndex)
        *outIndex = m_iCount - 1;
    return 0;
}

// An index equal to the count appends; an index above it fails without change.
int UT_Vector::insertItemAt(void* p, unsigned int index)
{
    if (index > m_iCount)
        return -1;
    if (m_iCount == UINT32_MAX)
        return -1;
    if (m_iSpace < m_iCount + 1 && grow(0) != 0)
        return -1;
    std::memmove(&m_pEntries[index + 1], &m_pEntries[index], (m_iCount - index) * sizeof(void*));
    m_pEntries[index] = p;
    m_iCount++;
    return 0;
}

void* UT_Vector::getNthItem(unsigned int index) const
{
    UT_ASSERT(index < m_iCount);
    return m_pEntries[index];
}

void* UT_Vector::operator[](unsigned int index) const
{
    return getNthItem(index);
}

void* UT_Vector::getFirstItem() const
{
    UT_ASSERT(m_iCount > 0);
    return m_pEntries[0];
}

void* UT_Vector::getLastItem() const
{
    UT_ASSERT(m_iCount > 0);
    return m_pEntries[m_iCount - 1];
}

int UT_Vector::setNthItem(unsigned int index, void* p, void** outOld)
{
    // index + 1 must not wrap to 0, or no room would be made for the store.
    if (index == UINT32_MAX)
        return -1;
    // Slots between the old count and index read null after this store, since slots past the count
    // are kept null.
    if (m_iSpace < index + 1 && grow(index + 1) != 0)
        return -1;
    if (outOld)
        *outOld = m_pEntries[index];
    m_pEntries[index] = p;
    if (m_iCount < index + 1)
        m_iCount = index + 1;
    return 0;
}

void UT_Vector::deleteNthItem(unsigned int index)
{
    UT_ASSERT(index < m_iCount);
    // Clearing the vacated last slot keeps every slot past the count null, which setNthItem
    // depends on.
    std::memmove(&m_pEntries[index], &m_pEntries[index + 1], (m_iCount - index - 1) * sizeof(void*));
    m_pEntries[m_iCount - 1] = nullptr;
    m_iCount--;
}

void UT_Vector::swap(UT_Vector& other)
{
    std::swap(m_pEntries, other.m_pEntries);
    std::swap(m_iCount, other.m_iCount);
    std::swap(m_iSpace, other.m_iSpace);
    // The growth settings travel with the arrays, so each vector keeps growing as its data did.
    std::swap(m_iCutoffDouble, other.m_iCutoffDouble);
    std::swap(m_iPostCutoffIncrement, other.m_iPostCutoffIncrement);
}

// The first match wins; later duplicates are not reported.
int32_t UT_Vector::findItem(void* p) const
{
    for (uint32_t i = 0; i < m_iCount; i++)
        if (m_pEntries[i] == p)
            return static_cast<int32_t>(i);
    return -1;
}

void UT_Vector::qsort(int (*cmp)(const void*, const void*))
{
    if (m_iCount > 1)
        std::qsort(m_pEntries, m_iCount, sizeof(void*), cmp);
}

int UT_Vector::copy(const UT_Vector* source)
{
    // If an append fails, the items copied so far remain, and the earlier contents are already
    // gone.
    clear();
    for (uint32_t i = 0; i < source->m_iCount; i++)
        if (addItem(source->m_pEntries[i]) != 0)
            return -1;
    return 0;
}
