// Formatting sets and the property lookup.  The input is a list of lines;
// the first character of a line says what it holds and the rest is a list
// of items separated by "|":
//   a b c   attributes (name|value|...) of the span, block and section sets
//   A B C   properties (name|value|...) of the same sets
//   s       a style's attributes, appended to the document
//   r R     attribute and property lists for the replacement and
//           elimination clones
//   e       property names to look up
// A "props" attribute carries "name:value; name:value" text to the parser.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pd_Document.h"
#include "pp_AttrProp.h"
#include "pp_Property.h"
#include "ut_ctype.h"
#include "ut_string.h"

namespace
{

// A name/value list held as strings, offered as the null-terminated array
// the interfaces take.
class NameList
{
public:
    void assign(const std::string& items, bool pairs)
    {
        m_items.clear();
        size_t start = 0;
        for (;;)
        {
            size_t bar = items.find('|', start);
            m_items.push_back(items.substr(start, bar - start));
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
        if (pairs && m_items.size() % 2)
            m_items.emplace_back();
    }
    const std::vector<std::string>& items() const { return m_items; }
    // Null when empty, as callers pass "no list".
    const char** array()
    {
        if (m_items.empty())
            return nullptr;
        m_ptrs.clear();
        for (const std::string& s : m_items)
            m_ptrs.push_back(s.c_str());
        m_ptrs.push_back(nullptr);
        return m_ptrs.data();
    }

private:
    std::vector<std::string> m_items;
    std::vector<const char*> m_ptrs;
};

void touch(const char* s)
{
    if (s)
    {
        volatile size_t n = std::strlen(s);
        (void)n;
    }
}

size_t lengthOf(const char* s)
{
    return s ? std::strlen(s) : 0;
}

bool hasCapital(const char* s)
{
    for (; *s; ++s)
        if (UT_isUpper(*s))
            return true;
    return false;
}

// No two names of a table are equal ignoring case.
void checkNoCaseTwins(const PP_AttrProp& ap)
{
    const char* a = nullptr;
    const char* b = nullptr;
    const char* value = nullptr;
    for (int i = 0; ap.getNthAttribute(i, a, value); ++i)
        for (int j = i + 1; ap.getNthAttribute(j, b, value); ++j)
            if (UT_stricmp(a, b) == 0)
                __builtin_trap();
    for (int i = 0; ap.getNthProperty(i, a, value); ++i)
        for (int j = i + 1; ap.getNthProperty(j, b, value); ++j)
            if (UT_stricmp(a, b) == 0)
                __builtin_trap();
}

// Walks both tables and checks what every set promises: each listed entry is
// found by its name, names come in case-insensitive order without two equal
// ignoring case, attribute names are lower case and "props" is never held.
// Returns the sum of the lengths of all names and values.
size_t walk(const PP_AttrProp& ap)
{
    size_t sum = 0;
    const char* name = nullptr;
    const char* value = nullptr;
    const char* previous = nullptr;
    for (int n = 0; ap.getNthAttribute(n, name, value); ++n)
    {
        touch(name);
        touch(value);
        sum += lengthOf(name) + lengthOf(value);
        const char* found = nullptr;
        if (!name || !ap.getAttribute(name, found) || std::strcmp(found, value ? value : "") != 0)
            __builtin_trap();
        if (hasCapital(name) || UT_stricmp(name, "props") == 0)
            __builtin_trap();
        if (previous && UT_stricmp(previous, name) >= 0)
            __builtin_trap();
        previous = name;
    }
    previous = nullptr;
    for (int n = 0; ap.getNthProperty(n, name, value); ++n)
    {
        touch(name);
        touch(value);
        sum += lengthOf(name) + lengthOf(value);
        const char* found = nullptr;
        if (!name || !ap.getProperty(name, found) || std::strcmp(found, value ? value : "") != 0)
            __builtin_trap();
        if (previous && UT_stricmp(previous, name) >= 0)
            __builtin_trap();
        previous = name;
    }
    if (ap.hasProperties() != (ap.getNthProperty(0, name, value) ? UT_TRUE : UT_FALSE))
        __builtin_trap();
    checkNoCaseTwins(ap);
    return sum;
}

// Every entry of a is held by b under the same name with the same value,
// and both hold as many.
bool sameContent(const PP_AttrProp& a, const PP_AttrProp& b)
{
    const char* name = nullptr;
    const char* value = nullptr;
    const char* found = nullptr;
    int n = 0;
    for (; a.getNthAttribute(n, name, value); ++n)
        if (!b.getAttribute(name, found) || std::strcmp(found, value) != 0)
            return false;
    if (b.getNthAttribute(n, name, value))
        return false;
    for (n = 0; a.getNthProperty(n, name, value); ++n)
        if (!b.getProperty(name, found) || std::strcmp(found, value) != 0)
            return false;
    return !b.getNthProperty(n, name, value);
}

// A stored set's checksum covers exactly the entries it holds.
void checkReadOnly(PP_AttrProp& ap)
{
    ap.markReadOnly();
    if (ap.getCheckSum() != static_cast<UT_uint32>(walk(ap)))
        __builtin_trap();
    if (!ap.isExactMatch(&ap))
        __builtin_trap();
}

void exerciseSet(const PP_AttrProp& ap, NameList& attrs, NameList& props)
{
    walk(ap);
    (void)ap.areAlreadyPresent(attrs.array(), props.array());
    (void)ap.areAnyOfTheseNamesPresent(attrs.array(), props.array());

    for (UT_Boolean clear : {UT_FALSE, UT_TRUE})
    {
        std::unique_ptr<PP_AttrProp> clone(
            ap.cloneWithReplacements(attrs.array(), props.array(), clear));
        if (clone)
        {
            checkReadOnly(*clone);
            (void)clone->isExactMatch(&ap);
        }
    }
    std::unique_ptr<PP_AttrProp> pruned(ap.cloneWithElimination(attrs.array(), props.array()));
    if (pruned)
        walk(*pruned);

    PP_AttrProp copy;
    copy = ap;
    checkReadOnly(copy);
    PP_AttrProp again;
    again = copy;
    checkReadOnly(again);
    // A copy of a copy holds the same entries.  (Not asked of isExactMatch:
    // it compares entries by their place in the alphabetical order, and
    // with names holding the characters between "Z" and "a" that order
    // depends on the order of insertion.)
    if (!sameContent(copy, again) || !sameContent(again, copy))
        __builtin_trap();
}

const char* const s_knownNames[] = {
    "color", "font-family", "font-size", "font-style", "font-weight", "text-decoration",
    "text-position", "margin-left", "text-indent", "text-align", "line-height",
    "page-margin-top", "columns", "tabstops", "width", "height", "no-such-property",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PD_Document doc;
    if (doc.newDocument() != STATUS_OK)
        __builtin_trap();

    PP_AttrProp sets[3];  // span, block, section
    NameList list;
    NameList replaceAttrs;
    NameList replaceProps;
    std::vector<std::string> names;

    std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size())
    {
        size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos
                                                                       : nl - start);
        start = nl == std::string::npos ? text.size() + 1 : nl + 1;
        if (line.empty())
            continue;
        // Names and values end at a NUL for the code under test.
        line = line.c_str();
        if (line.empty())
            continue;
        const char kind = line[0];
        const std::string rest = line.substr(1);
        static const std::string s_attrKinds = "abc";
        static const std::string s_propKinds = "ABC";
        const size_t attrSlot = s_attrKinds.find(kind);
        const size_t propSlot = s_propKinds.find(kind);
        if (attrSlot != std::string::npos)
        {
            list.assign(rest, true);
            sets[attrSlot].setAttributes(list.array());
        }
        else if (propSlot != std::string::npos)
        {
            list.assign(rest, true);
            sets[propSlot].setProperties(list.array());
        }
        else if (kind == 's')
        {
            list.assign(rest, true);
            doc.appendStyle(list.array());
        }
        else if (kind == 'r')
            replaceAttrs.assign(rest, true);
        else if (kind == 'R')
            replaceProps.assign(rest, true);
        else if (kind == 'e')
        {
            list.assign(rest, false);
            names.insert(names.end(), list.items().begin(), list.items().end());
        }
    }

    for (const PP_AttrProp& ap : sets)
        exerciseSet(ap, replaceAttrs, replaceProps);

    for (const char* name : s_knownNames)
        names.emplace_back(name);
    for (const std::string& name : names)
    {
        touch(PP_lookupProperty(name.c_str()) ? PP_lookupProperty(name.c_str())->getName()
                                              : nullptr);
        for (UT_Boolean expand : {UT_FALSE, UT_TRUE})
        {
            touch(PP_evalProperty(name.c_str(), &sets[0], &sets[1], &sets[2], &doc, expand));
            touch(PP_evalProperty(name.c_str(), nullptr, &sets[1], nullptr, &doc, expand));
            touch(PP_evalProperty(name.c_str(), &sets[0], nullptr, nullptr, &doc, expand));
        }
    }
    return 0;
}
