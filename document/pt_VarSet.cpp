#include "pt_VarSet.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "pp_AttrProp.h"
#include "ut_ctype.h"
#include "ut_hash.h"

namespace
{
const uint32_t kHalfBit = 1u << 31;
const uint32_t kPositionMask = kHalfBit - 1;

// Sets that are an exact match (same names and values, ignoring ASCII case,
// in the same order) give the same number.
size_t contentHash(const PP_AttrProp* set)
{
    // Hashed as the bytes go by: a copy of the whole text would double the
    // memory a set with one huge value takes.
    uint64_t h = UT_kHashStart;
    auto mix = [&h](unsigned char c) { h = UT_hashByte(h, c); };
    auto add = [&mix](const char* name, const char* value) {
        for (const char* p : {name, value})
        {
            for (const char* c = p ? p : ""; *c; c++)
                mix(static_cast<unsigned char>(UT_toLower(*c)));
            mix(0);
        }
    };
    const char* name = nullptr;
    const char* value = nullptr;
    for (int i = 0; set->getNthAttribute(i, name, value); i++)
        add(name, value);
    mix(1);
    for (int i = 0; set->getNthProperty(i, name, value); i++)
        add(name, value);
    return static_cast<size_t>(h ^ (h >> 32));
}

// Bound on the remembered attribute lists of a document with very many
// different formats; the memory then goes back and remembering starts over.
const size_t kMaxRememberedLists = 4096;

// Longer lists are not remembered: their copy would cost as much as the set
// made of them, and a list met again saves little against its length.
const size_t kMaxRememberedText = 1024;

// The text of an attribute list into text, one text per different list:
// every name and value is followed by a zero byte, and a value is marked as
// given or null.  False for a list too long to remember, whose text is then
// left as it was.
bool listText(const char** attributes, std::string& text)
{
    // Written on the stack and copied once: appending piece by piece costs
    // more than the pieces.
    char buffer[kMaxRememberedText];
    char* out = buffer;
    size_t length = 0;
    for (const char** p = attributes; p[0]; p += 2)
    {
        const size_t nameLength = strnlen(p[0], kMaxRememberedText + 1);
        const size_t valueLength = p[1] ? strnlen(p[1], kMaxRememberedText + 1) : 0;
        length += nameLength + 2 + valueLength + 2;
        if (length > kMaxRememberedText)
            return false;
        out = std::copy_n(p[0], nameLength, out);
        *out++ = '\0';
        *out++ = p[1] ? '=' : '!';
        out = std::copy_n(p[1] ? p[1] : "", valueLength, out);
        *out++ = '\0';
    }
    text.assign(buffer, static_cast<size_t>(out - buffer));
    return true;
}

// A read-only set made of an attribute list (a "props" entry gives the
// properties), or null when the list is refused.
template <class List>
PP_AttrProp* readOnlySet(List attributes)
{
    auto set = std::make_unique<PP_AttrProp>();
    if (!set->setAttributes(attributes))
        return nullptr;
    set->markReadOnly();
    return set.release();
}
} // namespace

// ---------------------------------------------------------------------------
// pp_TableAttrProp

pp_TableAttrProp::pp_TableAttrProp() = default;

pp_TableAttrProp::~pp_TableAttrProp()
{
    for (uint32_t i = m_vecTable.getItemCount(); i > 0; i--)
        delete static_cast<PP_AttrProp*>(m_vecTable.getNthItem(i - 1));
}

UT_Boolean pp_TableAttrProp::addAP(PP_AttrProp* set, unsigned int* subscript)
{
    unsigned int index = 0;
    if (m_vecTable.addItem(set, &index) != 0)
        return UT_FALSE;
    if (subscript)
        *subscript = index;
    return UT_TRUE;
}

UT_Boolean pp_TableAttrProp::createAP(unsigned int* subscript)
{
    auto set = std::make_unique<PP_AttrProp>();
    if (!addAP(set.get(), subscript))
        return UT_FALSE;
    set.release();
    return UT_TRUE;
}

UT_Boolean pp_TableAttrProp::createAP(const char** attributes, const char** properties,
                                      unsigned int* subscript)
{
    PP_AttrProp* set = new PP_AttrProp();
    unsigned int index = 0;
    if (!addAP(set, &index))
    {
        delete set;
        return UT_FALSE;
    }
    // A set that fails to fill stays in the table, which owns it now.
    if (!set->setAttributes(attributes) || !set->setProperties(properties))
        return UT_FALSE;
    set->markReadOnly();
    if (subscript)
        *subscript = index;
    return UT_TRUE;
}

UT_Boolean pp_TableAttrProp::createAP(const UT_Vector* attributes, unsigned int* subscript)
{
    PP_AttrProp* set = new PP_AttrProp();
    unsigned int index = 0;
    if (!addAP(set, &index))
    {
        delete set;
        return UT_FALSE;
    }
    if (!set->setAttributes(attributes))
        return UT_FALSE;
    set->markReadOnly();
    if (subscript)
        *subscript = index;
    return UT_TRUE;
}

void pp_TableAttrProp::_catchUp() const
{
    auto index = [this](unsigned int i) {
        std::vector<unsigned int>& same = m_byContent[contentHash(getAP(i))];
        same.insert(std::lower_bound(same.begin(), same.end(), i), i);
    };
    auto sealed = [this, &index](unsigned int i) {
        if (!getAP(i)->isReadOnly())
            return false;
        index(i);
        return true;
    };
    m_unsealed.erase(std::remove_if(m_unsealed.begin(), m_unsealed.end(), sealed), m_unsealed.end());
    for (; m_iIndexed < m_vecTable.getItemCount(); m_iIndexed++)
        if (!sealed(m_iIndexed))
            m_unsealed.push_back(m_iIndexed);
}

UT_Boolean pp_TableAttrProp::findMatch(const PP_AttrProp* set, unsigned int* subscript) const
{
    if (!set)
        return UT_FALSE;
    _catchUp();
    unsigned int found = UINT_MAX;
    const auto same = m_byContent.find(contentHash(set));
    if (same != m_byContent.end())
        for (unsigned int i : same->second)
            if (set->isExactMatch(getAP(i)))
            {
                found = i;
                break;
            }
    for (unsigned int i : m_unsealed)
        if (i < found && set->isExactMatch(getAP(i)))
        {
            found = i;
            break;
        }
    if (found == UINT_MAX)
        return UT_FALSE;
    if (subscript)
        *subscript = found;
    return UT_TRUE;
}

const PP_AttrProp* pp_TableAttrProp::getAP(unsigned int subscript) const
{
    if (subscript >= m_vecTable.getItemCount())
        return nullptr;
    return static_cast<const PP_AttrProp*>(m_vecTable.getNthItem(subscript));
}

// ---------------------------------------------------------------------------
// pt_VarSet

pt_VarSet::pt_VarSet() : m_bInitialized(UT_FALSE), m_currentVarSet(0)
{
}

pt_VarSet::~pt_VarSet() = default;

void pt_VarSet::setPieceTableState(_PTState state)
{
    if (state == PTSTATE_EDITING)
        m_currentVarSet = 1;
}

UT_Boolean pt_VarSet::appendBuf(const UT_UCS2Char* text, unsigned int length, BufIndex* out)
{
    UT_GrowBuf& buffer = m_buffer[m_currentVarSet];
    const uint32_t start = buffer.getLength();
    if (!buffer.append(text, length))
        return UT_FALSE;
    if (out)
        *out = _makeBufIndex(m_currentVarSet, start);
    return UT_TRUE;
}

UT_Boolean pt_VarSet::reserveBuf(unsigned int length)
{
    UT_GrowBuf& buffer = m_buffer[m_currentVarSet];
    const uint64_t total = static_cast<uint64_t>(buffer.getLength()) + length;
    return total <= UINT32_MAX && buffer.reserve(static_cast<unsigned int>(total));
}

UT_Boolean pt_VarSet::storeAP(const char** attributes, APIndex* out)
{
    if (!m_bInitialized && !_finishConstruction())
        return UT_FALSE;
    if (!attributes || !attributes[0])
    {
        if (out)
            *out = 0;
        return UT_TRUE;
    }
    // The text is built in a buffer kept for it: most lists are met before
    // and need no copy of their own.
    std::string& text = m_listText;
    if (!listText(attributes, text))
    {
        PP_AttrProp* set = readOnlySet(attributes);
        return set ? addIfUniqueAP(set, out) : UT_FALSE;
    }
    const auto known = m_storedLists.find(text);
    if (known != m_storedLists.end())
    {
        if (out)
            *out = known->second;
        return UT_TRUE;
    }
    PP_AttrProp* set = readOnlySet(attributes);
    APIndex index = 0;
    if (!set || !addIfUniqueAP(set, &index))
        return UT_FALSE;
    if (m_storedLists.size() >= kMaxRememberedLists)
        m_storedLists.clear();
    m_storedLists.emplace(text, index);
    if (out)
        *out = index;
    return UT_TRUE;
}

UT_Boolean pt_VarSet::storeAP(const UT_Vector* attributes, APIndex* out)
{
    if (!m_bInitialized && !_finishConstruction())
        return UT_FALSE;
    if (!attributes || attributes->getItemCount() == 0)
    {
        if (out)
            *out = 0;
        return UT_TRUE;
    }
    PP_AttrProp* set = readOnlySet(attributes);
    return set ? addIfUniqueAP(set, out) : UT_FALSE;
}

const UT_UCS2Char* pt_VarSet::getPointer(BufIndex index) const
{
    const UT_GrowBuf& buffer = m_buffer[_varsetFromBufIndex(index)];
    const unsigned int offset = _subscriptFromBufIndex(index);
    // An offset past the stored text would address memory outside the
    // buffer; the end itself is still a valid place to point at.
    if (offset > buffer.getLength())
        return nullptr;
    return buffer.getPointer(offset);
}

BufIndex pt_VarSet::getBufIndex(BufIndex index, unsigned int offset) const
{
    return _makeBufIndex(_varsetFromBufIndex(index), _subscriptFromBufIndex(index) + offset);
}

UT_Boolean pt_VarSet::isContiguous(BufIndex first, unsigned int length, BufIndex next) const
{
    if (_varsetFromBufIndex(first) != _varsetFromBufIndex(next))
        return UT_FALSE;
    const uint64_t end = static_cast<uint64_t>(_subscriptFromBufIndex(first)) + length;
    return end == _subscriptFromBufIndex(next) ? UT_TRUE : UT_FALSE;
}

const PP_AttrProp* pt_VarSet::getAP(APIndex index) const
{
    return m_tableAttrProp[_varsetFromAPIndex(index)].getAP(_subscriptFromAPIndex(index));
}

UT_Boolean pt_VarSet::mergeAP(_PTChangeFmt mode, APIndex oldIndex, const char** attributes,
                              const char** properties, APIndex* out)
{
    const PP_AttrProp* old = getAP(oldIndex);
    if (!old)
        return UT_FALSE;

    auto keepOld = [&]() {
        if (out)
            *out = oldIndex;
        return UT_TRUE;
    };
    PP_AttrProp* merged = nullptr;
    switch (mode)
    {
    case CHANGEFMT_ADD:
        if (old->areAlreadyPresent(attributes, properties))
            return keepOld();
        merged = old->cloneWithReplacements(attributes, properties, UT_FALSE);
        break;
    case CHANGEFMT_REMOVE:
        if (!old->areAnyOfTheseNamesPresent(attributes, properties))
            return keepOld();
        merged = old->cloneWithElimination(attributes, properties);
        break;
    case CHANGEFMT_ADDSTYLE:
        if (!old->hasProperties() && old->areAlreadyPresent(attributes, properties))
            return keepOld();
        merged = old->cloneWithReplacements(attributes, properties, UT_TRUE);
        break;
    default:
        return UT_FALSE;
    }
    if (!merged)
        return UT_FALSE;
    merged->markReadOnly();
    return addIfUniqueAP(merged, out);
}

UT_Boolean pt_VarSet::addIfUniqueAP(PP_AttrProp* set, APIndex* out)
{
    std::unique_ptr<PP_AttrProp> owned(set);
    if (!owned)
        return UT_FALSE;
    // Subscript 0 of each half must be the empty set before anything else
    // goes in.
    if (!m_bInitialized && !_finishConstruction())
        return UT_FALSE;

    unsigned int subscript = 0;
    for (unsigned int half = 0; half < 2; half++)
    {
        if (m_tableAttrProp[half].findMatch(owned.get(), &subscript))
        {
            if (out)
                *out = _makeAPIndex(half, subscript);
            return UT_TRUE;
        }
    }
    if (!m_tableAttrProp[m_currentVarSet].addAP(owned.get(), &subscript))
        return UT_FALSE;
    owned.release();
    if (out)
        *out = _makeAPIndex(m_currentVarSet, subscript);
    return UT_TRUE;
}

UT_Boolean pt_VarSet::_finishConstruction()
{
    for (unsigned int half = 0; half < 2; half++)
    {
        auto empty = std::make_unique<PP_AttrProp>();
        empty->markReadOnly();
        if (!m_tableAttrProp[half].addAP(empty.get(), nullptr))
            return UT_FALSE;
        empty.release();
    }
    m_bInitialized = UT_TRUE;
    return UT_TRUE;
}

APIndex pt_VarSet::_makeAPIndex(unsigned int half, unsigned int subscript)
{
    return (subscript & kPositionMask) | (half ? kHalfBit : 0);
}

BufIndex pt_VarSet::_makeBufIndex(unsigned int half, unsigned int offset)
{
    return (offset & kPositionMask) | (half ? kHalfBit : 0);
}

unsigned int pt_VarSet::_varsetFromAPIndex(APIndex index)
{
    return index >> 31;
}

unsigned int pt_VarSet::_varsetFromBufIndex(BufIndex index)
{
    return index >> 31;
}

unsigned int pt_VarSet::_subscriptFromAPIndex(APIndex index)
{
    return index & kPositionMask;
}

unsigned int pt_VarSet::_subscriptFromBufIndex(BufIndex index)
{
    return index & kPositionMask;
}
