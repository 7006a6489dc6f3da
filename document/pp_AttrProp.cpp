/*
 * Keeps a formatting set in two hash tables, one of attributes and one of properties; each table
 * is created on its first write, and the helpers in the unnamed namespace treat a missing table as
 * empty. Attribute names are folded to lower case, and a second value for a name already held is
 * refused. Property names keep their case, and a new value replaces one held under the exact same
 * name. The attribute "props" is split into properties rather than stored. Comparison first checks
 * a checksum of name and value lengths that markReadOnly computes, then compares the entries one
 * by one, ignoring case, in alphabetical order.
 */
#include "pp_AttrProp.h"

#include <cstring>
#include <string>

#include "ut_alphahash.h"
#include "ut_ctype.h"
#include "ut_string.h"
#include "ut_vector.h"

namespace
{
const int kBuckets = 5;

// Missing values take part in comparisons as empty strings.
int compareNoCase(const char* a, const char* b)
{
    return UT_stricmp(a ? a : "", b ? b : "");
}

size_t lengthOf(const char* s)
{
    return s ? strlen(s) : 0;
}

// A table that was never created counts as empty, so sets without attributes or properties pass
// through every helper below with no null check.
int countOf(const UT_AlphaHashTable* table)
{
    return table ? table->getIndexCount() : 0;
}

UT_Boolean lookup(const UT_AlphaHashTable* table, const char* name, const char*& value)
{
    if (!table || !name)
        return UT_FALSE;
    const UT_HashEntry* entry = table->findEntry(name);
    if (!entry)
        return UT_FALSE;
    value = entry->pszValue;
    return UT_TRUE;
}

// An n outside 0 to count-1, including any n on a missing table, leaves name and value untouched
// and returns UT_FALSE. That is what ends the counting loops of the clone methods and operator=.
UT_Boolean nthEntry(const UT_AlphaHashTable* table, int n, const char*& name, const char*& value)
{
    if (n < 0 || n >= countOf(table))
        return UT_FALSE;
    const UT_HashEntry* entry = table->getNthEntryAlpha(n);
    name = entry->pszName;
    value = entry->pszValue;
    return UT_TRUE;
}

// Every listed name is held with a value equal ignoring case.
bool allPresent(const UT_AlphaHashTable* table, const char** list)
{
    for (const char** p = list; p && p[0]; p += 2)
    {
        const char* held = nullptr;
        if (!lookup(table, p[0], held) || compareNoCase(held, p[1]) != 0)
            return false;
    }
    return true;
}

bool anyNamePresent(const UT_AlphaHashTable* table, const char** list)
{
    for (const char** p = list; p && p[0]; p += 2)
    {
        const char* held = nullptr;
        if (lookup(table, p[0], held))
            return true;
    }
    return false;
}

bool listNames(const char** list, const char* name)
{
    for (const char** p = list; p && p[0]; p += 2)
    {
        if (UT_stricmp(p[0], name) == 0)
            return true;
    }
    return false;
}

// Callers first check that both tables have the same count, so walking a's count stays inside b.
// When both tables are missing the count is zero and they compare equal.
bool sameEntries(const UT_AlphaHashTable* a, const UT_AlphaHashTable* b)
{
    for (int i = 0; i < countOf(a); i++)
    {
        const UT_HashEntry* ea = a->getNthEntryAlpha(i);
        const UT_HashEntry* eb = b->getNthEntryAlpha(i);
        if (compareNoCase(ea->pszName, eb->pszName) != 0 || compareNoCase(ea->pszValue, eb->pszValue) != 0)
            return false;
    }
    return true;
}

// Null names and values count as zero; for the single property color:red the sum is 5 + 3 = 8.
UT_uint32 sumOfLengths(const UT_AlphaHashTable* table)
{
    UT_uint32 sum = 0;
    for (int i = 0; i < countOf(table); i++)
    {
        const UT_HashEntry* entry = table->getNthEntryAlpha(i);
        sum += static_cast<UT_uint32>(lengthOf(entry->pszName) + lengthOf(entry->pszValue));
    }
    return sum;
}
} // namespace

PP_AttrProp::PP_AttrProp() : m_bIsReadOnly(UT_FALSE), m_checkSum(0)
{
}

PP_AttrProp::~PP_AttrProp() = default;

UT_Boolean PP_AttrProp::setAttributes(const char** attributes)
{
    for (const char** p = attributes; p && p[0]; p += 2)
    {
        if (!setAttribute(p[0], p[1]))
            return UT_FALSE;
    }
    return UT_TRUE;
}

UT_Boolean PP_AttrProp::setAttributes(const UT_Vector* attributes)
{
    if (!attributes)
        return UT_TRUE;
    // Reads whole pairs only: with five items, i takes 0 and 2 and the fifth item is ignored.
    for (uint32_t i = 0; i + 1 < attributes->getItemCount(); i += 2)
    {
        const char* name = static_cast<const char*>(attributes->getNthItem(i));
        const char* value = static_cast<const char*>(attributes->getNthItem(i + 1));
        if (!setAttribute(name, value))
            return UT_FALSE;
    }
    return UT_TRUE;
}

UT_Boolean PP_AttrProp::setProperties(const char** properties)
{
    for (const char** p = properties; p && p[0]; p += 2)
    {
        if (!setProperty(p[0], p[1]))
            return UT_FALSE;
    }
    return UT_TRUE;
}

UT_Boolean PP_AttrProp::setAttribute(const char* name, const char* value)
{
    if (!name)
        return UT_FALSE;
    // The match ignores case, so "Props" or "PROPS" is also split into properties and never stored
    // as an attribute.
    if (UT_stricmp(name, "props") == 0)
        return _setPropertiesFromString(value);

    const std::string lowered = UT_lowerAscii(name);
    if (lowered.empty())
        return UT_FALSE;
    if (!m_pAttributes)
        m_pAttributes = std::make_unique<UT_AlphaHashTable>(kBuckets);
    // Held names are all lower case, so an exact look-up of the folded name
    // finds every case variant; a refused name must leave no entry behind.
    if (m_pAttributes->findEntry(lowered.c_str()))
        return UT_FALSE;
    // An attribute already held keeps its value and the call fails; the clones below replace one
    // by setting the new value first.
    return m_pAttributes->addEntry(lowered.c_str(), value, nullptr) == 0 ? UT_TRUE : UT_FALSE;
}

UT_Boolean PP_AttrProp::setProperty(const char* name, const char* value)
{
    if (!name)
        return UT_FALSE;
    if (!m_pProperties)
        m_pProperties = std::make_unique<UT_AlphaHashTable>(kBuckets);
    // A name held in exactly this case gets the new value, with a null value stored as the empty
    // string. For example, with "Color" held, setProperty("Color", "red") replaces it, while
    // setProperty("color", "red") reaches the next test and is refused.
    if (UT_HashEntry* entry = m_pProperties->findEntry(name))
    {
        m_pProperties->setEntry(entry, value ? value : "", nullptr);
        return UT_TRUE;
    }
    if (m_pProperties->findEntryIgnoringCase(name))
        return UT_FALSE;
    return m_pProperties->addEntry(name, value, nullptr) == 0 ? UT_TRUE : UT_FALSE;
}

// Reads "name:value;name:value". Blanks before a name and after a colon are
// skipped; blanks before a colon and at the end of a value belong to them.
// Read in place: a value may be most of a huge attribute, and the set's own
// copy of it is the only one made; the last value is handed over as it
// stands.
UT_Boolean PP_AttrProp::_setPropertiesFromString(const char* value)
{
    if (!value || !*value)
        return UT_FALSE;
    const char* p = value;
    for (;;)
    {
        while (*p && UT_isSpace(*p))
            p++;
        const char* colon = p + std::strcspn(p, ":;");
        // A piece with no colon before the next semicolon ends the parse with UT_FALSE, and so
        // does the empty piece after a final semicolon; properties read before it stay set.
        // Tracing "color:red; size : 2": color=red is stored, then "size " (blank kept) = 2 from
        // the last value; "color:red;" stores color and then fails.
        if (*colon != ':')
            return UT_FALSE;
        const char* start = colon + 1;
        while (*start && UT_isSpace(*start))
            start++;
        const char* end = std::strchr(start, ';');
        const std::string name(p, static_cast<size_t>(colon - p));
        if (!end)
        {
            // A refusal of this last property is not passed on: the call still returns UT_TRUE.
            setProperty(name.c_str(), start);
            return UT_TRUE;
        }
        setProperty(name.c_str(), std::string(start, static_cast<size_t>(end - start)).c_str());
        p = end + 1;
    }
}

UT_Boolean PP_AttrProp::getAttribute(const char* name, const char*& value) const
{
    return lookup(m_pAttributes.get(), name, value);
}

UT_Boolean PP_AttrProp::getProperty(const char* name, const char*& value) const
{
    return lookup(m_pProperties.get(), name, value);
}

UT_Boolean PP_AttrProp::getNthAttribute(int n, const char*& name, const char*& value) const
{
    return nthEntry(m_pAttributes.get(), n, name, value);
}

UT_Boolean PP_AttrProp::getNthProperty(int n, const char*& name, const char*& value) const
{
    return nthEntry(m_pProperties.get(), n, name, value);
}

UT_Boolean PP_AttrProp::hasProperties() const
{
    return countOf(m_pProperties.get()) > 0 ? UT_TRUE : UT_FALSE;
}

UT_Boolean PP_AttrProp::areAlreadyPresent(const char** attributes, const char** properties) const
{
    return allPresent(m_pAttributes.get(), attributes) && allPresent(m_pProperties.get(), properties)
               ? UT_TRUE
               : UT_FALSE;
}

UT_Boolean PP_AttrProp::areAnyOfTheseNamesPresent(const char** attributes, const char** properties) const
{
    return anyNamePresent(m_pAttributes.get(), attributes) || anyNamePresent(m_pProperties.get(), properties)
               ? UT_TRUE
               : UT_FALSE;
}

// The checksum test can only reject. Two sets whose checksums were never computed both hold zero
// and fall through to the full comparison, and equal sums still need equal entries.
UT_Boolean PP_AttrProp::isExactMatch(const PP_AttrProp* other) const
{
    if (!other)
        return UT_FALSE;
    if (m_checkSum != other->m_checkSum)
        return UT_FALSE;
    if (countOf(m_pAttributes.get()) != countOf(other->m_pAttributes.get()))
        return UT_FALSE;
    if (countOf(m_pProperties.get()) != countOf(other->m_pProperties.get()))
        return UT_FALSE;
    if (!sameEntries(m_pAttributes.get(), other->m_pAttributes.get()))
        return UT_FALSE;
    return sameEntries(m_pProperties.get(), other->m_pProperties.get()) ? UT_TRUE : UT_FALSE;
}

PP_AttrProp* PP_AttrProp::cloneWithReplacements(const char** attributes, const char** properties,
                                                UT_Boolean clearProperties) const
{
    // The given entries go in first. The loops below copy only the old entries whose names the
    // clone does not hold yet, so given values win over held ones.
    auto clone = std::make_unique<PP_AttrProp>();
    if (!clone->setAttributes(attributes) || !clone->setProperties(properties))
        return nullptr;

    const char* name = nullptr;
    const char* value = nullptr;
    const char* held = nullptr;
    for (int i = 0; getNthAttribute(i, name, value); i++)
    {
        if (!clone->getAttribute(name, held) && !clone->setAttribute(name, value))
            return nullptr;
    }
    // Only the old properties are dropped; properties passed in, including any from a "props"
    // attribute, stay in the clone.
    if (clearProperties)
        return clone.release();

    for (int i = 0; getNthProperty(i, name, value); i++)
    {
        // getProperty is exact, so an old property that differs only in case from a new one is not
        // found here. setProperty then refuses it, and the whole clone returns null.
        if (!clone->getProperty(name, held) && !clone->setProperty(name, value))
            return nullptr;
    }
    return clone.release();
}

PP_AttrProp* PP_AttrProp::cloneWithElimination(const char** attributes, const char** properties) const
{
    auto clone = std::make_unique<PP_AttrProp>();
    const char* name = nullptr;
    const char* value = nullptr;
    for (int i = 0; getNthAttribute(i, name, value); i++)
    {
        if (!listNames(attributes, name) && !clone->setAttribute(name, value))
            return nullptr;
    }
    for (int i = 0; getNthProperty(i, name, value); i++)
    {
        if (!listNames(properties, name) && !clone->setProperty(name, value))
            return nullptr;
    }
    return clone.release();
}

// The checksum is taken at this moment; entries set later do not change it until it is computed
// again.
void PP_AttrProp::markReadOnly()
{
    m_bIsReadOnly = UT_TRUE;
    _computeCheckSum();
}

void PP_AttrProp::_computeCheckSum()
{
    m_checkSum = sumOfLengths(m_pAttributes.get()) + sumOfLengths(m_pProperties.get());
}

// Merges rather than replaces. Attributes already held keep their values, properties held under
// the same exact name take the other set's value, refusals are ignored, and the read-only flag and
// checksum stay as they were.
PP_AttrProp& PP_AttrProp::operator=(const PP_AttrProp& other)
{
    if (this == &other)
        return *this;
    const char* name = nullptr;
    const char* value = nullptr;
    for (int i = 0; other.getNthAttribute(i, name, value); i++)
        setAttribute(name, value);
    for (int i = 0; other.getNthProperty(i, name, value); i++)
        setProperty(name, value);
    return *this;
}
