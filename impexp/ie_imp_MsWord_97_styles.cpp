// The style sheet of a Word 97 file: its information (the count of styles,
// the length of each definition's fixed part, the standard fonts), then for
// each style a count of bytes and its definition: the fixed part, the name,
// and the formats (a paragraph style's paragraph then character modifiers,
// a character style's character modifiers), each at an even offset.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Last: the library's header defines short macros (U32, digit, ...).
#include <wv.h>

#include "ie_imp_MsWord_97_styles.h"

namespace
{

const int kNoBase = 0x0FFF;
const size_t kMaxStyles = 0x0FFF;
const unsigned kParagraphStyle = 1;
const unsigned kCharacterStyle = 2;
// Bases of a character style followed; such chains are a few long.
const size_t kMaxCharacterChain = 16;

} // namespace

void IE_Imp_MsWord_97_Styles::read(const std::vector<unsigned char>& sheet)
{
    m_bytes = sheet;
    m_styles.clear();
    m_resolved.clear();
    m_states.clear();
    m_defaults = wordSprms::Character();
    const size_t size = m_bytes.size();
    if (size < 6)
        return;
    const size_t infoLength = sread_16ubit(&m_bytes[0]);
    if (infoLength < 4 || 2 + infoLength > size)
        return;
    const size_t count = sread_16ubit(&m_bytes[2]);
    const size_t baseLength = sread_16ubit(&m_bytes[4]);
    // The standard fonts follow six words of the information.
    if (infoLength >= 18)
    {
        m_defaults.fontAscii = sread_16ubit(&m_bytes[2 + 12]);
        m_defaults.fontFarEast = sread_16ubit(&m_bytes[2 + 14]);
    }
    // Style numbers have twelve bits; each style takes two bytes at least.
    m_styles.resize(std::min({count, size / 2, kMaxStyles}));
    size_t at = 2 + infoLength;
    for (size_t i = 0; i < m_styles.size() && size - at >= 2; i++)
    {
        const size_t length = sread_16ubit(&m_bytes[at]);
        at += 2;
        if (length > size - at)
            break;
        if (length > 0)
            _readStyle(m_styles[i], at, length, baseLength);
        at += length;
    }
    m_resolved.resize(m_styles.size());
    m_states.assign(m_styles.size(), kUnresolved);
}

void IE_Imp_MsWord_97_Styles::_readStyle(Style& style, size_t at, size_t length, size_t baseLength)
{
    // The fixed part: identifier, kind and base, count of formats and next
    // style, then more the reader needs not.
    if (length < 6 || baseLength < 6 || baseLength > length)
        return;
    const unsigned char* std = &m_bytes[at];
    const unsigned kind = sread_16ubit(std + 2) & 0x0F;
    const int base = sread_16ubit(std + 2) >> 4;
    const size_t formats = sread_16ubit(std + 4) & 0x0F;
    style.defined = true;
    style.base = base == kNoBase ? -1 : base;
    // The name: a count of characters of two bytes, then them and a null.
    size_t offset = baseLength;
    if (length - offset < 2)
        return;
    offset += 2 + 2 * size_t(sread_16ubit(std + offset)) + 2;
    const size_t wanted = kind == kParagraphStyle ? 2 : kind == kCharacterStyle ? 1 : 0;
    for (size_t f = 0; f < std::min(formats, wanted); f++)
    {
        offset += offset & 1;
        if (offset > length || length - offset < 2)
            return;
        size_t bytes = sread_16ubit(std + offset);
        offset += 2;
        if (bytes > length - offset)
            return;
        size_t from = at + offset;
        offset += bytes;
        if (f == 0 && kind == kParagraphStyle)
        {
            // The paragraph format begins with its style's number.
            if (bytes < 2)
                continue;
            style.paragraphAt = from + 2;
            style.paragraphLength = bytes - 2;
        }
        else
        {
            style.characterAt = from;
            style.characterLength = bytes;
        }
    }
}

const IE_Imp_MsWord_97_Styles::Resolved* IE_Imp_MsWord_97_Styles::resolve(int istd)
{
    if (!_defined(istd))
        return nullptr;
    if (m_states[istd] == kResolved)
        return &m_resolved[istd];
    // Up the chain to a style resolved already, to one without a base, or
    // to one on the chain itself (a loop, which ends there).
    std::vector<int> chain;
    int style = istd;
    while (_defined(style) && m_states[style] == kUnresolved)
    {
        m_states[style] = kOnChain;
        chain.push_back(style);
        style = m_styles[style].base;
    }
    const Resolved* base = _defined(style) && m_states[style] == kResolved ? &m_resolved[style] : nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        Resolved resolved;
        if (base)
        {
            resolved = *base;
            resolved.depth = base->depth + 1;
        }
        else
        {
            resolved.character = m_defaults;
        }
        const Style& own = m_styles[*it];
        wordSprms::applyParagraph(m_bytes.data() + own.paragraphAt, own.paragraphLength, resolved.paragraph);
        const wordSprms::Character inherited = resolved.character;
        wordSprms::applyCharacter(m_bytes.data() + own.characterAt, own.characterLength, resolved.character,
                                  inherited);
        m_resolved[*it] = std::move(resolved);
        m_states[*it] = kResolved;
        base = &m_resolved[*it];
    }
    return &m_resolved[istd];
}

void IE_Imp_MsWord_97_Styles::applyCharacterStyle(int istd, wordSprms::Character& character,
                                                  const wordSprms::Character& paragraphStyle) const
{
    std::vector<int> chain;
    for (int style = istd; _defined(style) && chain.size() < kMaxCharacterChain;
         style = m_styles[style].base)
    {
        if (std::find(chain.begin(), chain.end(), style) != chain.end())
            break;
        chain.push_back(style);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        const Style& own = m_styles[*it];
        wordSprms::applyCharacter(m_bytes.data() + own.characterAt, own.characterLength, character,
                                  paragraphStyle);
    }
}
