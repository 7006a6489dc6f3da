// What expat keeps while it reads, besides what a reader builds from it, in
// bytes a reader counts against the budget of its read: the names of every
// distinct element and attribute (for the whole parse), the open elements,
// and the unfinished token with the block it is read with.
//
// A reader that counts these refuses any DOCTYPE as well, since expat keeps
// each declaration and expands internal entities into values at a cost no
// one of these counts.
#ifndef LEKVANO_UT_XMLKEPT_H
#define LEKVANO_UT_XMLKEPT_H

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>

#include <expat.h>

class UT_XMLKept
{
public:
    // The cost of the names of the element and of its attributes (names
    // and values alternating, ending with null) that are new to the parse:
    // expat keeps each in a table until the parser is freed, and so does
    // this, to know a name met before.  Once the cost passes room, the
    // rest are neither counted nor kept: the read is refused anyway.
    uint64_t newNames(const char* element, const char* const* attributes, uint64_t room);
    uint64_t namesKept() const { return m_elements.size() + m_attributes.size(); }

    // What expat keeps of an open element: its tag, and the name twice.
    static uint64_t openElement(const char* name);

    // What expat will hold when the next block of the given size is read:
    // it keeps the unfinished token and the block in one buffer, which
    // doubles as it grows.  fed: the bytes handed to it so far.
    static uint64_t buffered(XML_Parser parser, uint64_t fed, unsigned int next);

private:
    uint64_t _countNew(std::unordered_set<std::string_view>& names, const char* name, uint64_t room);

    std::deque<std::string> m_names; // the copies the sets point into
    std::unordered_set<std::string_view> m_elements;
    std::unordered_set<std::string_view> m_attributes;
};

#endif
