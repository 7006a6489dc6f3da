#include "ut_xmlkept.h"

#include <cstring>

namespace {

// A name new to the parse, beside twice its length (expat's copy and
// ours): expat's entry (its record, its slot in a table kept at most half
// full) and ours (a node of a hashed set and its bucket), as measured on a
// 64-bit build with glibc's allocator.
constexpr uint64_t kNameCost = 176;

} // namespace

// Keeps the name unless it costs more than room: a read that passes its
// budget on a huge name ends without a copy of it.
uint64_t UT_XMLKept::_countNew(std::unordered_set<std::string_view>& names, const char* name, uint64_t room)
{
    const std::string_view key(name);
    if (names.count(key))
        return 0;
    const uint64_t cost = kNameCost + 2 * (key.size() + 1);
    if (cost <= room)
    {
        m_names.emplace_back(key);
        names.insert(m_names.back());
    }
    return cost;
}

uint64_t UT_XMLKept::newNames(const char* element, const char* const* attributes, uint64_t room)
{
    uint64_t cost = _countNew(m_elements, element, room);
    for (const char* const* a = attributes; a && a[0] && cost <= room; a += 2)
    {
        cost += _countNew(m_attributes, a[0], room - cost);
        if (!a[1])
            break;
    }
    return cost;
}

uint64_t UT_XMLKept::openElement(const char* name)
{
    return 128 + 2 * std::strlen(name);
}

uint64_t UT_XMLKept::buffered(XML_Parser parser, uint64_t fed, unsigned int next)
{
    // Where the token expat has not finished starts (before the first block
    // there is none).
    const XML_Index parsed = parser ? XML_GetCurrentByteIndex(parser) : -1;
    const uint64_t kept = parsed >= 0 && static_cast<uint64_t>(parsed) < fed ? fed - parsed : 0;
    return 2 * (kept + next);
}
