// The style sheet of a Word 97 file, read from its bytes: each style's own
// paragraph and character modifiers, and the formatting a style gives once
// its chain of bases is applied from the first base down.  A chain is
// followed however deep; a base that loops back ends it.
#ifndef LEKVANO_IE_IMP_MSWORD_97_STYLES_H
#define LEKVANO_IE_IMP_MSWORD_97_STYLES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ie_imp_MsWord_97_sprms.h"

class IE_Imp_MsWord_97_Styles
{
public:
    struct Resolved
    {
        wordSprms::Paragraph paragraph;
        wordSprms::Character character;
        // Bases above the style: 0 for one based on none.
        size_t depth = 0;
    };

    // Reads the style sheet's bytes (its information, then each style's
    // definition); whatever is damaged reads as no style.
    void read(const std::vector<unsigned char>& sheet);

    // What the style istd gives; null for a number the sheet has no style
    // for.  Each style is resolved once, in time linear in the sheet.
    const Resolved* resolve(int istd);

    // Applies the character style istd, its bases first, to character, for
    // a run whose paragraph style gives paragraphStyle.
    void applyCharacterStyle(int istd, wordSprms::Character& character,
                             const wordSprms::Character& paragraphStyle) const;

    // The formatting text takes without a style.
    const wordSprms::Character& defaults() const { return m_defaults; }

private:
    struct Style
    {
        bool defined = false;
        int base = -1;
        // Offsets into m_bytes of the style's paragraph and character
        // modifiers.
        size_t paragraphAt = 0;
        size_t paragraphLength = 0;
        size_t characterAt = 0;
        size_t characterLength = 0;
    };
    enum State : uint8_t
    {
        kUnresolved,
        kOnChain,
        kResolved
    };

    // length bytes of a definition at offset at of m_bytes.
    void _readStyle(Style& style, size_t at, size_t length, size_t baseLength);
    bool _defined(int istd) const
    {
        return istd >= 0 && size_t(istd) < m_styles.size() && m_styles[istd].defined;
    }

    std::vector<unsigned char> m_bytes;
    std::vector<Style> m_styles;
    std::vector<Resolved> m_resolved;
    std::vector<State> m_states;
    wordSprms::Character m_defaults;
};

#endif
