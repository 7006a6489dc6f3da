#include "ut_xmlkept.h"

#include <cstring>

namespace {

// What expat keeps of a start tag, as the scan counts it ahead of expat
// and as the start handlers count what stays once expat has the tag.
//
// A name new to the parse, beside its two copies (expat's and ours): expat's
// entry (its record, its slot in a table kept at most half full) and ours
// (a node of a hashed set and its bucket), as measured on a 64-bit build
// with glibc's allocator.
constexpr uint64_t kNameCost = 176;
// expat's record of an attribute of the tag it reads (where its name and
// value are), in an array as long as the longest tag's list.
constexpr uint64_t kAttributeRecord = 32;
// What expat keeps of an open element beside two more copies of its name.
constexpr uint64_t kOpenElement = 128;
// A name up to this long is looked up among those met before, as it costs
// nothing more then; a longer one counts as new.
constexpr size_t kLookedUp = 1024;

// A name of length bytes (in UTF-8) new to the parse: two copies, each
// with its end.
uint64_t newNameCost(uint64_t length)
{
    return kNameCost + 2 * (length + 1);
}

uint64_t openElementCost(uint64_t length)
{
    return kOpenElement + 2 * length;
}

// Every byte of a start tag counts once, in UTF-8: expat copies its values,
// and the rest of it is taken as costing as much, which bounds a tag of
// blanks as well.  A value's copy has an end of its own.
uint64_t tagBytesCost(uint64_t utf8Bytes)
{
    return utf8Bytes;
}
constexpr uint64_t kValueEnd = 1;

// The bytes a byte of a single-byte stream takes in UTF-8: one beyond
// ASCII may be a Latin-1 character, two in UTF-8.  A UTF-16 unit beyond
// ASCII takes three at most.
unsigned int byteWidth(unsigned char c)
{
    return 1 + (c >> 7);
}
unsigned int unitWidth(unsigned int unit)
{
    return unit < 0x80 ? 1 : 3;
}

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// Keeps the name unless it costs more than room: a read that passes its
// budget on a huge name ends without a copy of it.
uint64_t UT_XMLKept::_countNew(std::unordered_set<std::string_view>& names, const char* name, uint64_t room)
{
    const std::string_view key(name);
    if (names.count(key))
        return 0;
    const uint64_t cost = newNameCost(key.size());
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
    return openElementCost(std::strlen(name));
}

uint64_t UT_XMLKept::buffered(uint64_t unfinished, unsigned int next)
{
    return 2 * (unfinished + next);
}

uint64_t UT_XMLKept::unfinishedTag() const
{
    return m_tagCost + _nameSoFar();
}

bool UT_XMLKept::nextBlockFits(uint64_t used, uint64_t budget, uint64_t unfinished, unsigned int count) const
{
    return used + unfinishedTag() + buffered(unfinished, count) <= budget;
}

bool UT_XMLKept::admitsBlock(const char* block, size_t length, uint64_t used, uint64_t budget, uint64_t unfinished)
{
    const uint64_t held = used + buffered(unfinished, static_cast<unsigned int>(length));
    const uint64_t room = budget > held ? budget - held : 0;
    m_stopAtTag = true;
    m_reserved = 0;
    _startBlock(block, length, room);
    _scan(room);
    return (m_tagEnded ? m_lastTag : unfinishedTag()) <= room;
}

void UT_XMLKept::tagStarted()
{
    m_reserved = 0;
    if (!m_next || m_next >= m_end)
        return;
    m_stopAtTag = true;
    m_tagEnded = false;
    _scan(UINT64_MAX);
    if (m_tagEnded)
        m_reserved = m_lastTag;
}

uint64_t UT_XMLKept::scanBlock(const char* block, size_t length, uint64_t room)
{
    m_stopAtTag = false;
    _startBlock(block, length, room);
    _scan(room);
    const uint64_t unfinished = unfinishedTag();
    return unfinished > m_most ? unfinished : m_most;
}

void UT_XMLKept::_startBlock(const char* block, size_t length, uint64_t room)
{
    m_next = reinterpret_cast<const unsigned char*>(block);
    m_end = m_next + length;
    m_most = unfinishedTag();
    m_tagEnded = false;
    if (m_coding != CODING_UNKNOWN || length == 0)
        return;
    // As expat tells the coding of a document from its first two bytes: a
    // byte-order mark, or a zero byte (no character of XML), first for
    // UTF-16 big-endian, second for little-endian; anything else is a byte
    // a character (or more, which are counted as such).  Handed one byte,
    // expat waits for the next only when it may start a mark or '<' in
    // UTF-16.
    if (m_carry < 0 && length == 1)
    {
        const unsigned char c = *m_next;
        if (c == 0x00 || c == '<' || c == 0xFE || c == 0xFF || c == 0xEF)
        {
            m_carry = c;
            m_next++;
        }
        else
            m_coding = CODING_BYTES;
        return;
    }
    const unsigned int first = m_carry >= 0 ? static_cast<unsigned int>(m_carry) : m_next[0];
    const unsigned int second = m_carry >= 0 ? m_next[0] : m_next[1];
    m_coding = first == 0xFE && second == 0xFF   ? CODING_UTF16_BE
               : first == 0xFF && second == 0xFE ? CODING_UTF16_LE
               : first == 0                      ? CODING_UTF16_BE
               : second == 0                     ? CODING_UTF16_LE
                                                 : CODING_BYTES;
    if (m_coding == CODING_BYTES && m_carry >= 0)
    {
        // Text, or a tag's first byte: nothing that ends a tag.
        const auto c = static_cast<unsigned char>(m_carry);
        _char(c < 0x80 ? c : 0x80, byteWidth(c), room);
        m_carry = -1;
    }
}

void UT_XMLKept::_scan(uint64_t room)
{
    if (m_coding == CODING_BYTES)
        _scanBytes(room);
    else if (m_coding != CODING_UNKNOWN)
        _scanUnits(room);
}

void UT_XMLKept::_scanBytes(uint64_t room)
{
    const unsigned char* p = m_next;
    const unsigned char* const end = m_end;
    while (p < end)
    {
        if (m_lex == LEX_TEXT)
        {
            // Text, the most of a file, costs nothing here.
            const void* open = std::memchr(p, '<', static_cast<size_t>(end - p));
            if (!open)
            {
                p = end;
                break;
            }
            p = static_cast<const unsigned char*>(open);
        }
        else if (m_lex == LEX_VALUE)
        {
            // A value's bytes, the most of a tag, up to its quotation mark.
            uint64_t bytes = 0;
            for (; p < end && *p != m_quote; p++)
                bytes += byteWidth(*p);
            m_tagCost += tagBytesCost(bytes);
            if (p == end)
                break;
        }
        const unsigned char c = *p++;
        if (!_char(c < 0x80 ? c : 0x80, byteWidth(c), room))
            break;
    }
    m_next = p;
}

void UT_XMLKept::_scanUnits(uint64_t room)
{
    const unsigned char* p = m_next;
    while (p < m_end)
    {
        const unsigned char b = *p++;
        if (m_carry < 0)
        {
            m_carry = b;
            continue;
        }
        const unsigned int unit = m_coding == CODING_UTF16_LE ? (b << 8) | m_carry : (m_carry << 8) | b;
        m_carry = -1;
        if (!_char(unit < 0x80 ? static_cast<unsigned char>(unit) : 0x80, unitWidth(unit), room))
            break;
    }
    m_next = p;
}

void UT_XMLKept::_startName(bool element)
{
    m_inName = true;
    m_elementName = element;
    m_nameKnowable = true;
    m_name.clear();
    m_nameLength = 0;
}

void UT_XMLKept::_nameChar(unsigned char c, unsigned int width)
{
    m_nameLength += width;
    if (c >= 0x80 || m_name.size() >= kLookedUp)
        m_nameKnowable = false;
    if (m_nameKnowable)
        m_name += static_cast<char>(c);
}

// Until its end a name counts as new: only then can it be looked up.
uint64_t UT_XMLKept::_nameSoFar() const
{
    if (!m_inName)
        return 0;
    return newNameCost(m_nameLength) + (m_elementName ? openElementCost(m_nameLength) : kAttributeRecord);
}

void UT_XMLKept::_endName()
{
    const auto& names = m_elementName ? m_elements : m_attributes;
    const bool known = m_nameKnowable && names.count(m_name);
    m_tagCost += _nameSoFar() - (known ? newNameCost(m_nameLength) : 0);
    m_inName = false;
}

bool UT_XMLKept::_endTag(uint64_t room)
{
    const uint64_t cost = m_tagCost;
    m_most = cost > m_most ? cost : m_most;
    m_lastTag = cost;
    m_tagEnded = true;
    m_tagCost = 0;
    m_lex = LEX_TEXT;
    return cost <= room && !m_stopAtTag;
}

bool UT_XMLKept::_char(unsigned char c, unsigned int width, uint64_t room)
{
    if (m_lex >= LEX_ELEMENT_NAME && m_lex <= LEX_SLASH)
        m_tagCost += tagBytesCost(width);
    return _step(c, width, room);
}

bool UT_XMLKept::_step(unsigned char c, unsigned int width, uint64_t room)
{
    switch (m_lex)
    {
    case LEX_TEXT:
        if (c == '<')
            m_lex = LEX_OPEN;
        return true;
    case LEX_OPEN:
        m_run = 0;
        m_depth = 0;
        if (c == '/')
            m_lex = LEX_END_TAG;
        else if (c == '?')
            m_lex = LEX_INSTRUCTION;
        else if (c == '!')
            m_lex = LEX_BANG;
        else if (isBlank(c) || c == '<' || c == '>')
            m_lex = LEX_TEXT; // expat refuses it
        else
        {
            m_tagCost = 0;
            _startName(true);
            _nameChar(c, width);
            m_lex = LEX_ELEMENT_NAME;
        }
        return true;
    case LEX_ELEMENT_NAME:
    case LEX_ATTRIBUTE_NAME:
        if (isBlank(c) || c == '/' || c == '>' || (c == '=' && m_lex == LEX_ATTRIBUTE_NAME))
        {
            const bool element = m_lex == LEX_ELEMENT_NAME;
            _endName();
            if (c == '/' || c == '>')
            {
                m_lex = LEX_IN_TAG;
                return _step(c, width, room);
            }
            m_lex = element ? LEX_IN_TAG : c == '=' ? LEX_BEFORE_VALUE : LEX_AFTER_NAME;
            return true;
        }
        _nameChar(c, width);
        return true;
    case LEX_AFTER_NAME:
        if (isBlank(c))
            return true;
        if (c == '=')
        {
            m_lex = LEX_BEFORE_VALUE;
            return true;
        }
        m_lex = LEX_IN_TAG; // expat refuses it
        return _step(c, width, room);
    case LEX_BEFORE_VALUE:
        if (isBlank(c))
            return true;
        if (c == '"' || c == '\'')
        {
            m_quote = c;
            m_tagCost += kValueEnd;
            m_lex = LEX_VALUE;
            return true;
        }
        m_lex = LEX_IN_TAG; // expat refuses it
        return _step(c, width, room);
    case LEX_VALUE:
        if (c == m_quote)
            m_lex = LEX_IN_TAG;
        return true;
    case LEX_IN_TAG:
        if (isBlank(c))
            return true;
        if (c == '/')
            m_lex = LEX_SLASH;
        else if (c == '>')
            return _endTag(room);
        else
        {
            _startName(false);
            _nameChar(c, width);
            m_lex = LEX_ATTRIBUTE_NAME;
        }
        return true;
    case LEX_SLASH:
        if (c == '>')
            return _endTag(room);
        m_lex = LEX_IN_TAG; // expat refuses it
        return _step(c, width, room);
    case LEX_BANG:
        m_lex = c == '-' ? LEX_BANG_DASH : c == '[' ? LEX_BANG_BRACKET : LEX_DECLARATION;
        return m_lex == LEX_DECLARATION ? _step(c, width, room) : true;
    case LEX_BANG_DASH:
        m_lex = c == '-' ? LEX_COMMENT : LEX_DECLARATION;
        return true;
    case LEX_BANG_BRACKET:
        if (c != static_cast<unsigned char>("CDATA["[m_run]))
            m_lex = LEX_DECLARATION;
        else if (++m_run == 6)
        {
            m_run = 0;
            m_lex = LEX_CDATA;
        }
        return true;
    case LEX_COMMENT:
    case LEX_CDATA:
    case LEX_INSTRUCTION:
    {
        // Each ends at '>' after "--", "]]" or '?'.
        const unsigned char mark = m_lex == LEX_COMMENT ? '-' : m_lex == LEX_CDATA ? ']' : '?';
        const unsigned int needed = m_lex == LEX_INSTRUCTION ? 1 : 2;
        if (c == '>' && m_run >= needed)
            m_lex = LEX_TEXT;
        m_run = c == mark ? m_run + 1 : 0;
        return true;
    }
    case LEX_DECLARATION:
        // A DOCTYPE, which the readers refuse as it starts; its internal
        // subset, in brackets, holds declarations of its own.
        if (c == '[')
            m_depth++;
        else if (c == ']' && m_depth > 0)
            m_depth--;
        else if (c == '>' && m_depth == 0)
            m_lex = LEX_TEXT;
        return true;
    case LEX_END_TAG:
        if (c == '>')
            m_lex = LEX_TEXT;
        return true;
    }
    return true;
}
