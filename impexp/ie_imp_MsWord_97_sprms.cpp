// Word 97 property modifiers: a two-byte code whose top three bits give the
// operand's size, then the operand.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Last: the library's header defines short macros (U32, digit, ...).
#include <wv.h>

#include "ie_imp_MsWord_97_sprms.h"
#include "ie_imp_MsWord_97_streams.h"

namespace wordSprms
{
namespace
{

// Paragraph modifiers.
const uint16_t kJustification = 0x2403;
const uint16_t kLogicalJustification = 0x2461;
const uint16_t kKeep = 0x2405;
const uint16_t kKeepWithNext = 0x2406;
const uint16_t kPageBreakBefore = 0x2407;
const uint16_t kWidowControl = 0x2431;
const uint16_t kInTable = 0x2416;
const uint16_t kRowEnd = 0x2417;
const uint16_t kRight = 0x840E;
const uint16_t kLeft = 0x840F;
const uint16_t kFirstLine = 0x8411;
const uint16_t kLaterRight = 0x845D;
const uint16_t kLaterLeft = 0x845E;
const uint16_t kLaterFirstLine = 0x8460;
const uint16_t kLineSpacing = 0x6412;
const uint16_t kBefore = 0xA413;
const uint16_t kAfter = 0xA414;
const uint16_t kChangeTabsOfFormat = 0xC60D;
const uint16_t kChangeTabs = 0xC615;
const uint16_t kListFormat = 0x460B;
const uint16_t kListLevel = 0x260A;
const uint16_t kTableDefinition = 0xD608;
const uint16_t kTableDefinition10 = 0xD606;

// Character modifiers.
const uint16_t kDeleted = 0x0800;
const uint16_t kBold = 0x0835;
const uint16_t kItalic = 0x0836;
const uint16_t kStrike = 0x0837;
const uint16_t kHidden = 0x083C;
const uint16_t kCharacterStyle = 0x4A30;
const uint16_t kUnderline = 0x2A3E;
const uint16_t kColour = 0x2A42;
const uint16_t kPosition = 0x2A48;
const uint16_t kHalfPoints = 0x4A43;
const uint16_t kFontAscii = 0x4A4F;
const uint16_t kFontFarEast = 0x4A50;

int16_t signed16(const unsigned char* p) { return int16_t(sread_16ubit(p)); }

// The operand's length of the modifier code whose operand starts at
// operand; 0 where the bytes to tell it are missing.
size_t operandLength(uint16_t code, const unsigned char* operand, const unsigned char* end)
{
    const size_t left = size_t(end - operand);
    if (code == kTableDefinition || code == kTableDefinition10)
        return left >= 2 ? 2 + std::max<size_t>(sread_16ubit(operand), 1) - 1 : 0;
    // A first byte of 255 does not count this operand; its length is summed from its parts
    // instead.
    if (code == kChangeTabs && left >= 2 && operand[0] == 255)
    {
        // Counted by its parts: deletions of four bytes, additions of three.
        const size_t deletions = operand[1];
        const size_t addsAt = 2 + 4 * deletions;
        // For example, 2 deletions put the addition count at byte 10, and 3 additions then give 10
        // + 1 + 9 = 20 bytes; it is 0 when the addition count would lie at or past end.
        return addsAt < left ? addsAt + 1 + 3 * size_t(operand[addsAt]) : 0;
    }
    // Word 97 codes keep the size code in their top three bits.
    return wordStreams::operandLength(code >> 13, operand, end);
}

// Stops from position - tolerance to position + tolerance, both ends included, are removed; a
// tolerance of 0 removes only a stop at exactly position.
void removeTabsWithin(std::vector<Tab>& tabs, int position, int tolerance)
{
    tabs.erase(std::remove_if(tabs.begin(), tabs.end(),
                              [&](const Tab& t) {
                                  return t.position >= position - tolerance &&
                                         t.position <= position + tolerance;
                              }),
               tabs.end());
}

void addTab(std::vector<Tab>& tabs, Tab tab)
{
    // A stop already at the same position is replaced, and lower_bound keeps the list sorted; past
    // kMaxTabs the rightmost stop is dropped.
    removeTabsWithin(tabs, tab.position, 0);
    const auto at = std::lower_bound(tabs.begin(), tabs.end(), tab,
                                     [](const Tab& a, const Tab& b) { return a.position < b.position; });
    tabs.insert(at, tab);
    if (tabs.size() > kMaxTabs)
        tabs.pop_back();
}

// Deletions (with a tolerance each for the second form), then additions.
void changeTabs(const unsigned char* operand, size_t length, bool withTolerance, Paragraph& paragraph)
{
    // The first byte counts the rest.
    size_t at = 1;
    // The layout is: a deletion count, the deletion positions of two bytes each, and in the second
    // form a tolerance of two bytes each after all the positions; then an addition count, the
    // addition positions, and one descriptor byte per addition.
    if (at >= length)
        return;
    const size_t deletions = operand[at++];
    const size_t deletionBytes = deletions * (withTolerance ? 4 : 2);
    // With >=, the byte that counts the additions must still lie inside length.
    if (at + deletionBytes >= length)
        return;
    for (size_t i = 0; i < deletions; i++)
    {
        // Deletion i has its position at 2 * i and its tolerance at 2 * (deletions + i); a
        // negative tolerance counts as its absolute value.
        const int tolerance = withTolerance ? std::abs(int(signed16(operand + at + 2 * (deletions + i)))) : 0;
        removeTabsWithin(paragraph.tabs, signed16(operand + at + 2 * i), tolerance);
    }
    at += deletionBytes;
    const size_t additions = operand[at++];
    // If the additions do not fit, the deletions already made stay, and tabsGiven is left as it
    // was.
    if (at + 3 * additions > length)
        return;
    for (size_t i = 0; i < additions; i++)
        addTab(paragraph.tabs, {signed16(operand + at + 2 * i), operand[at + 2 * additions + i]});
    paragraph.tabsGiven = true;
}

// Operand 0 turns the property off and 1 turns it on; 0x80 takes the style's value and 0x81 its
// opposite; any other operand keeps the current value.
bool toggle(uint8_t operand, bool current, bool style)
{
    switch (operand)
    {
    case 0: return false;
    case 1: return true;
    case 0x80: return style;
    case 0x81: return !style;
    default: return current;
    }
}

} // namespace

Modifier modifierAt(const unsigned char* at, const unsigned char* end)
{
    const uint16_t code = sread_16ubit(at);
    const unsigned char* operand = at + 2;
    const size_t size = operandLength(code, operand, end);
    // A size that runs past end becomes 0, as does a count that operandLength could not read;
    // forEachModifier stops at either.
    return {code, operand, size <= size_t(end - operand) ? size : 0};
}

void applyParagraph(const unsigned char* grpprl, size_t length, Paragraph& p)
{
    // Each modifier's size follows from its code, so op[0] and the two-byte reads below stay
    // within the operand; parsing ends at the first damaged modifier.
    forEachModifier(grpprl, length, [&](uint16_t code, const unsigned char* op, size_t size) {
        switch (code)
        {
        case kJustification:
        case kLogicalJustification: p.jc = op[0]; break;
        case kKeep: p.keep = op[0] != 0; break;
        case kKeepWithNext: p.keepWithNext = op[0] != 0; break;
        case kPageBreakBefore: p.pageBreakBefore = op[0] != 0; break;
        case kWidowControl: p.widowControl = op[0] != 0; break;
        case kInTable: p.inTable = op[0] != 0; break;
        case kRowEnd: p.rowEnd = op[0] != 0; break;
        // Each later indent code sets the same field as its Word 97 twin and also marks
        // laterIndentCode.
        case kLaterRight: p.laterIndentCode = true; [[fallthrough]];
        case kRight: p.right = signed16(op); break;
        case kLaterLeft: p.laterIndentCode = true; [[fallthrough]];
        case kLeft: p.left = signed16(op); break;
        case kLaterFirstLine: p.laterIndentCode = true; [[fallthrough]];
        case kFirstLine: p.firstLine = signed16(op); break;
        // The operand is four bytes: the spacing first, then the multiple-lines value.
        case kLineSpacing:
            p.lineSpacing = signed16(op);
            p.multipleLines = signed16(op + 2);
            break;
        case kBefore: p.before = sread_16ubit(op); break;
        case kAfter: p.after = sread_16ubit(op); break;
        case kListFormat: p.listFormat = sread_16ubit(op); break;
        case kListLevel: p.listLevel = op[0]; break;
        case kChangeTabsOfFormat: changeTabs(op, size, false, p); break;
        case kChangeTabs: changeTabs(op, size, true, p); break;
        default: break;
        }
    });
}

void applyCharacter(const unsigned char* grpprl, size_t length, Character& c, const Character& style)
{
    // style supplies the value that the 0x80 and 0x81 toggles refer to.
    forEachModifier(grpprl, length, [&](uint16_t code, const unsigned char* op, size_t) {
        switch (code)
        {
        case kBold: c.bold = toggle(op[0], c.bold, style.bold); break;
        case kItalic: c.italic = toggle(op[0], c.italic, style.italic); break;
        case kStrike: c.strike = toggle(op[0], c.strike, style.strike); break;
        case kHidden: c.hidden = toggle(op[0], c.hidden, style.hidden); break;
        case kDeleted: c.deleted = op[0] != 0; break;
        // These three properties take the operand byte as it is, with no toggle.
        case kUnderline: c.underline = op[0]; break;
        case kColour: c.colour = op[0]; break;
        case kPosition: c.position = op[0]; break;
        // A size of 0 is none: Word's smallest is one point.
        case kHalfPoints:
            if (sread_16ubit(op) != 0)
                c.halfPoints = sread_16ubit(op);
            break;
        case kFontAscii: c.fontAscii = sread_16ubit(op); break;
        case kFontFarEast: c.fontFarEast = sread_16ubit(op); break;
        default: break;
        }
    });
}

int characterStyleOf(const unsigned char* grpprl, size_t length)
{
    int style = -1;
    // When several style modifiers appear, the last one wins; the result is -1 when there is none,
    // or when one lies only after a damaged modifier.
    forEachModifier(grpprl, length, [&](uint16_t code, const unsigned char* op, size_t) {
        if (code == kCharacterStyle)
            style = sread_16ubit(op);
    });
    return style;
}

} // namespace wordSprms
