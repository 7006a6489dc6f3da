// The paragraph and character properties of Word 97 property modifiers, as
// a style sheet or a paragraph's or run's own format holds them.  The Word
// library applies only the Word 97 indent codes, not the later ones other
// writers use alone, loses every tab stop's alignment, and gives up styles
// deep in a chain of bases; these are read from the file instead.
#ifndef LEKVANO_IE_IMP_MSWORD_97_SPRMS_H
#define LEKVANO_IE_IMP_MSWORD_97_SPRMS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wordSprms
{

struct Tab
{
    int16_t position; // twips
    uint8_t descriptor; // alignment in the low three bits, leader above
};

// Word keeps at most this many stops.
const size_t kMaxTabs = 64;

// Word's paragraph defaults, then what the modifiers applied so far said.
struct Paragraph
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t firstLine = 0;
    uint8_t jc = 0;
    int16_t lineSpacing = 240;
    int16_t multipleLines = 1;
    uint16_t before = 0;
    uint16_t after = 0;
    bool keep = false;
    bool keepWithNext = false;
    bool pageBreakBefore = false;
    bool widowControl = true;
    bool inTable = false;
    bool rowEnd = false;
    // The list the paragraph is in (1-based, 0 for none) and its level.
    uint16_t listFormat = 0;
    uint8_t listLevel = 0;
    // Sorted by position.
    std::vector<Tab> tabs;
    // Whether an indent was given with the later codes, which the library
    // skips, and whether any tab modifier was met.
    bool laterIndentCode = false;
    bool tabsGiven = false;
};

// Word's character defaults (the style sheet's standard fonts filled in by
// the reader), then what the modifiers applied so far said.
struct Character
{
    uint16_t halfPoints = 20;
    int fontAscii = 0;
    int fontFarEast = 0;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool hidden = false;
    bool deleted = false;
    uint8_t underline = 0;
    uint8_t colour = 0;
    uint8_t position = 0; // 1 raised, 2 lowered
};

// One modifier: its code, and its operand of size bytes.  size is 0 where
// the modifier does not lie whole in the bytes it was read from.
struct Modifier
{
    uint16_t code;
    const unsigned char* operand;
    size_t size;
};

// The modifier at at, of bytes that end at end (two at least).
Modifier modifierAt(const unsigned char* at, const unsigned char* end);

// Calls visit(code, operand, size) for each modifier of grpprl in order;
// stops at the first that does not lie whole in it.
template <typename Visit>
void forEachModifier(const unsigned char* grpprl, size_t length, Visit&& visit)
{
    const unsigned char* end = grpprl + length;
    for (const unsigned char* at = grpprl; end - at >= 2;)
    {
        const Modifier modifier = modifierAt(at, end);
        if (modifier.size == 0)
            return;
        visit(modifier.code, modifier.operand, modifier.size);
        at = modifier.operand + modifier.size;
    }
}

// Applies the paragraph modifiers of grpprl in order; others are passed over.
void applyParagraph(const unsigned char* grpprl, size_t length, Paragraph& paragraph);

// Applies the character modifiers of grpprl in order.  A toggle of 0x80
// takes the value of style, 0x81 its opposite.
void applyCharacter(const unsigned char* grpprl, size_t length, Character& character,
                    const Character& style);

// The character style a run's modifiers name, or -1.
int characterStyleOf(const unsigned char* grpprl, size_t length);

} // namespace wordSprms

#endif
