#include "ut_alphahash.h"

#include <algorithm>
#include <new>
#include <vector>

#include "ut_assert.h"
#include "ut_ctype.h"
#include "ut_string.h"

namespace
{
// Up to this many names the index is built exactly as by inserting each
// name where it came (see _sortIndex).
const uint32_t kPlaceOneByOne = 64;
}

// One bucket to start with: the first add would otherwise make room for
// eleven names, and most tables hold the few of one formatting set.
UT_AlphaHashTable::UT_AlphaHashTable(int buckets)
    : UT_HashTable(buckets), m_iSorted(0), m_szProbe(nullptr),
      m_folded(1, FoldedHash{this}, FoldedEqual{this})
{
}

UT_AlphaHashTable::~UT_AlphaHashTable() = default;

const char* UT_AlphaHashTable::_nameOf(int32_t entry) const
{
    return entry < 0 ? m_szProbe : m_pEntries[entry].pszName;
}

// Equal ignoring case must hash equal: the bytes are folded as UT_stricmp
// folds them.
size_t UT_AlphaHashTable::FoldedHash::operator()(int32_t entry) const
{
    uint64_t h = UT_kHashStart;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(table->_nameOf(entry)); *p; p++)
        h = UT_hashByte(h, static_cast<unsigned char>(UT_toLower(*p)));
    return static_cast<size_t>(h ^ (h >> 29));
}

bool UT_AlphaHashTable::FoldedEqual::operator()(int32_t a, int32_t b) const
{
    return UT_stricmp(table->_nameOf(a), table->_nameOf(b)) == 0;
}

int UT_AlphaHashTable::addEntry(const char* name, const char* value, void* data)
{
    if (UT_HashTable::addEntry(name, value, data) != 0)
        return -1;

    // Out of memory here fails as the plain table's own allocations do: an
    // entry left out of the index would be missing from every walk by name
    // while the caller took it for stored.
    const int32_t newIndex = m_iEntryCount - 1;
    if (!m_folded.insert(newIndex).second)
        return -1;   // the entry stays in the plain table, unindexed
    try
    {
        m_vecAlpha.push_back(newIndex);
    }
    catch (const std::bad_alloc&)
    {
        m_folded.erase(newIndex);
        throw;
    }
    return 0;
}

// Where names are in a strict order, each waiting subscript goes before the
// first indexed name it sorts below.  UT_stricmp is not transitive across
// letters of both cases and the six characters between "Z" and "a" ("ab2" <
// "aZ" < "a_" < "ab2"), so the place of such names depends on the order they
// came in: a small index places them one by one as they came, exactly; a
// large one merges runs, in loops that never count on transitivity, so
// that a file of many names costs n log n comparisons instead of n squared.
void UT_AlphaHashTable::_sortIndex() const
{
    const uint32_t count = static_cast<uint32_t>(m_vecAlpha.size());
    if (m_iSorted == count)
        return;
    std::vector<int32_t>& items = m_vecAlpha;
    auto before = [this](int32_t a, int32_t b) { return UT_stricmp(_nameOf(a), _nameOf(b)) < 0; };
    const size_t sorted = m_iSorted;
    if (count <= kPlaceOneByOne)
    {
        for (size_t k = sorted; k < count; k++)
        {
            const int32_t item = items[k];
            size_t pos = 0;
            while (pos < k && !before(item, items[pos]))
                pos++;
            for (size_t j = k; j > pos; j--)
                items[j] = items[j - 1];
            items[pos] = item;
        }
    }
    else
    {
        std::vector<int32_t> scratch(count);
        auto merge = [&](size_t from, size_t mid, size_t to) {
            size_t i = from;
            size_t j = mid;
            size_t out = from;
            while (i < mid && j < to)
                scratch[out++] = before(items[j], items[i]) ? items[j++] : items[i++];
            while (i < mid)
                scratch[out++] = items[i++];
            while (j < to)
                scratch[out++] = items[j++];
            for (size_t k = from; k < to; k++)
                items[k] = scratch[k];
        };
        for (size_t width = 1; width < count - sorted; width *= 2)
            for (size_t from = sorted; from + width < count; from += 2 * width)
                merge(from, from + width, std::min<size_t>(from + 2 * width, count));
        if (sorted > 0)
            merge(0, sorted, count);
    }
    m_iSorted = count;
}

UT_HashEntry* UT_AlphaHashTable::getNthEntryAlpha(int n) const
{
    UT_ASSERT(n >= 0 && static_cast<size_t>(n) < m_vecAlpha.size());
    _sortIndex();
    return getNthEntry(m_vecAlpha[static_cast<size_t>(n)]);
}

int UT_AlphaHashTable::getIndexCount() const
{
    return static_cast<int>(m_vecAlpha.size());
}

UT_HashEntry* UT_AlphaHashTable::findEntryIgnoringCase(const char* name) const
{
    if (!name)
        return nullptr;
    m_szProbe = name;
    const auto found = m_folded.find(-1);
    m_szProbe = nullptr;
    return found == m_folded.end() ? nullptr : getNthEntry(*found);
}
