// Footnotes and endnotes of a Word document: which are left out and how
// each auto-numbered one is numbered.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// Last: the library's header defines short macros (U32, digit, ...).
#include <wv.h>

#include "ie_imp_MsWord_97_notes.h"
#include "ie_imp_MsWord_97_sprms.h"
#include "ie_imp_MsWord_97_streams.h"

namespace
{

// Past these, marks go on in digits, so that a mark never grows with the
// count: Roman numerals end at 3999, and letters repeat once more for each
// round of the alphabet.
const int kLastRoman = 3999;
const int kLastLettered = 26 * 30;

// Where the document properties keep the note settings.
const size_t kFootnoteStartAt = 2;
const size_t kEndnoteStartAt = 52;
const size_t kOldFormatsAt = 54;
const size_t kFootnoteFormatAt = 492;
const size_t kEndnoteFormatAt = 494;

// A section's own note settings, by the codes of their modifiers.
const uint16_t kSectionFootnoteRestart = 0x303C;
const uint16_t kSectionFootnoteStart = 0x503F;
const uint16_t kSectionFootnoteFormat = 0x5040;
const uint16_t kSectionEndnoteRestart = 0x303E;
const uint16_t kSectionEndnoteStart = 0x5041;
const uint16_t kSectionEndnoteFormat = 0x5042;

std::string lowerRoman(int number)
{
    static const struct
    {
        int value;
        const char* digits;
    } kNumerals[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                     {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                     {5, "v"},    {4, "iv"},   {1, "i"}};
    std::string text;
    for (const auto& numeral : kNumerals)
        for (; number >= numeral.value; number -= numeral.value)
            text += numeral.digits;
    return text;
}

// Word's letters: a to z, then aa to zz, aaa ...
std::string lowerLetters(int number)
{
    return std::string(size_t((number - 1) / 26 + 1), char('a' + (number - 1) % 26));
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper((unsigned char)c));
    return text;
}

// The formats this importer writes; any other is written in digits.
int knownFormat(int format)
{
    return format >= IE_Imp_MsWord_97_Notes::kArabic && format <= IE_Imp_MsWord_97_Notes::kLowerLetter
               ? format
               : int(IE_Imp_MsWord_97_Notes::kArabic);
}

// Word numbers notes from 1 at least.
int knownStart(int start) { return std::max(start, 1); }

// A note reference's descriptor: whether Word numbers the note.
const uint32_t kReferenceDescriptorBytes = 2;

// The character positions of a table of note references, with whether each
// note is numbered by Word (its descriptor's auto flag); in the order of
// the file.  Read here, not by the library, which ends the process on a
// table without a whole entry.  A table of a length no count of entries
// makes, whose descriptors cannot be found, or that runs past its stream
// holds no notes either.
void readReferences(wvParseStruct* ps, S32 offset, U32 length, std::vector<uint32_t>& positions,
                    std::vector<bool>& numbered)
{
    positions.clear();
    numbered.clear();
    size_t count = 0;
    const std::vector<unsigned char> table =
        wordStreams::readPositionTable(ps->tablefd, offset, length, kReferenceDescriptorBytes, count);
    if (count == 0)
        return;
    const unsigned char* descriptors = &table[wordStreams::kPositionBytes * (count + 1)];
    for (size_t i = 0; i < count; i++)
    {
        positions.push_back(sread_32ubit(&table[wordStreams::kPositionBytes * i]));
        numbered.push_back(sread_16ubit(descriptors + kReferenceDescriptorBytes * i) != 0);
    }
}

// A table of character positions only.
std::vector<uint32_t> readPositions(wvParseStruct* ps, S32 offset, U32 length)
{
    std::vector<uint32_t> positions;
    const std::vector<unsigned char> bytes = wordStreams::readBytes(ps->tablefd, offset, length);
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
        positions.push_back(sread_32ubit(&bytes[at]));
    return positions;
}

// Whether each reference stands in the main text, after the one before.
// Tables of a sound file are so; a reference table out of order or out of
// place would tie deleted references to notes that are kept.
bool referencesInPlace(const std::vector<uint32_t>& references, uint32_t mainText)
{
    for (size_t i = 0; i < references.size(); i++)
        if (references[i] >= mainText || (i > 0 && references[i] <= references[i - 1]))
            return false;
    return true;
}

// Whether the texts of the notes follow one another within their story,
// the end of the last one included: one out of order or running past the
// story would make a note left out take the text of others with it.  Every
// note's text holds its mark and a paragraph mark at least, so no two
// bounds are equal: a note of no text would give its own to the next.
// Word ends the table with positions past the last note's text, beyond
// the story's length, which bound no note.
bool textsInPlace(const std::vector<uint32_t>& texts, size_t notes, uint32_t story)
{
    for (size_t i = 0; i < texts.size() && i <= notes; i++)
        if (texts[i] > story || (i > 0 && texts[i] <= texts[i - 1]))
            return false;
    return true;
}

// The characters of the file's text at its positions, found through the
// table of its pieces as the library's walk finds them.  Read before the
// walk, which makes its own.
class PieceTable
{
public:
    explicit PieceTable(wvParseStruct* ps) : m_mainfd(ps->mainfd)
    {
        const FIB& fib = ps->fib;
        wvInitCLX(&m_clx);
        wvGetCLX(wvVersion(wordStreams::wordVersion(fib)), &m_clx, fib.fcClx, fib.lcbClx, fib.fExtChar,
                 ps->tablefd);
        // Files of one piece name none.
        if (m_clx.nopcd == 0)
            wvBuildCLXForSimple6(&m_clx, &ps->fib);
    }
    ~PieceTable() { wvReleaseCLX(&m_clx); }
    PieceTable(const PieceTable&) = delete;
    PieceTable& operator=(const PieceTable&) = delete;

    // The characters from cp on, count of them at most, as far as the
    // text has them; read a piece at a time.  The pieces are searched by
    // halves: a file may hold many of them, and many notes.
    std::u16string characters(uint32_t cp, uint32_t count)
    {
        std::u16string text;
        if (m_clx.nopcd == 0 || !m_clx.pos)
            return text;
        const U32* starts = m_clx.pos;
        while (text.size() < count)
        {
            const uint32_t at = cp + uint32_t(text.size());
            const size_t piece = size_t(std::upper_bound(starts, starts + m_clx.nopcd, at) - starts);
            if (piece == 0 || at >= starts[piece])
                break;
            U32 begin = 0;
            U32 end = 0;
            const int eightBit = wvGetPieceBoundsFC(&begin, &end, &m_clx, static_cast<U32>(piece - 1));
            if (eightBit < 0)
                break;
            const uint32_t size = eightBit ? 1 : 2;
            const uint32_t length = std::min<uint32_t>(count - uint32_t(text.size()), starts[piece] - at);
            const std::vector<unsigned char> bytes = wordStreams::readBytes(
                m_mainfd, int64_t(begin) + int64_t(at - starts[piece - 1]) * size, length * size);
            if (bytes.size() != length * size)
                break;
            const size_t from = text.size();
            text.resize(from + length);
            for (uint32_t i = 0; i < length; i++)
                text[from + i] = char16_t(size == 1 ? bytes[i] : sread_16ubit(&bytes[2 * i]));
        }
        return text;
    }

    // The character at cp; -1 where the text has none.
    int characterAt(uint32_t cp)
    {
        const std::u16string character = characters(cp, 1);
        return character.empty() ? -1 : character[0];
    }

private:
    wvStream* m_mainfd;
    CLX m_clx;
};

// The character Word puts where a note numbered by it is referred to.
const int kAutoNumberMark = 0x02;

// Whether each note Word numbers is referred to by the mark of its number:
// a table in order and in place that points one character off ties each
// note to the reference of another, or of none.  Notes with a mark of
// their own are referred to by that mark, whatever it is.
bool referencesOnTheirMarks(PieceTable& pieces, const std::vector<uint32_t>& references,
                            const std::vector<bool>& numbered)
{
    for (size_t i = 0; i < references.size(); i++)
        if (numbered[i] && pieces.characterAt(references[i]) != kAutoNumberMark)
            return false;
    return true;
}

// A bound on the characters read for each note's own mark, far past the
// marks Word lets one type; they are read a few at a time, as most marks
// are of one to three.
const uint32_t kLongestOwnMark = 64;
const uint32_t kOwnMarkReadAtOnce = 8;

// The length of a note's own mark.  The file writes the mark as text at
// the reference and again at the start of the note's text: it is what the
// two begin with alike, characters that are text, up to the end of the
// reference's room (the next reference, the main text's end) or of the
// note's text.
uint32_t ownMarkLength(PieceTable& pieces, uint32_t reference, uint32_t referenceEnd, uint64_t text,
                       uint64_t textEnd)
{
    if (textEnd > UINT32_MAX)
        return 0;
    uint32_t length = 0;
    for (;;)
    {
        const uint32_t count = std::min({kOwnMarkReadAtOnce, kLongestOwnMark - length,
                                         referenceEnd - reference - length, uint32_t(textEnd - text) - length});
        const std::u16string atReference = pieces.characters(reference + length, count);
        const std::u16string atText = pieces.characters(uint32_t(text) + length, count);
        uint32_t alike = 0;
        while (alike < atReference.size() && alike < atText.size() && atReference[alike] >= 0x20 &&
               atReference[alike] == atText[alike])
            alike++;
        length += alike;
        if (alike < count || count == 0)
            return length;
    }
}

// Whether two tables share bytes, which no two tables of a sound file do:
// a reference table that lies on a text table reads the texts' positions
// as references, in order and in the main text as they may be.
bool overlap(S32 at, U32 length, S32 otherAt, U32 otherLength)
{
    return length > 0 && otherLength > 0 && int64_t(at) < int64_t(otherAt) + otherLength &&
           int64_t(otherAt) < int64_t(at) + length;
}

// Whether a character is claimed as the reference of a footnote and of an
// endnote.  A character refers to one note only, and which of the two
// tables is wrong cannot be told: a deleted reference of one kind would
// take a kept note of the other with it.
bool claimedByBoth(const std::vector<uint32_t>& footnotes, std::vector<uint32_t> endnotes)
{
    std::sort(endnotes.begin(), endnotes.end());
    for (uint32_t cp : footnotes)
        if (std::binary_search(endnotes.begin(), endnotes.end(), cp))
            return true;
    return false;
}

} // namespace

std::string IE_Imp_MsWord_97_Notes::formatNumber(int number, int format)
{
    switch (format)
    {
    case kLowerRoman:
    case kUpperRoman:
        if (number < 1 || number > kLastRoman)
            break;
        return format == kLowerRoman ? lowerRoman(number) : upper(lowerRoman(number));
    case kLowerLetter:
    case kUpperLetter:
        if (number < 1 || number > kLastLettered)
            break;
        return format == kLowerLetter ? lowerLetters(number) : upper(lowerLetters(number));
    default:
        break;
    }
    return std::to_string(number);
}

IE_Imp_MsWord_97_Notes::Numbering IE_Imp_MsWord_97_Notes::documentNumbering(Kind kind,
                                                                           const unsigned char* dop,
                                                                           size_t length)
{
    // Word's own defaults: footnotes 1, 2, 3, endnotes i, ii, iii.
    Numbering numbering = {kind == kFootnote ? kArabic : kLowerRoman, 1, kContinuous};
    const size_t startAt = kind == kFootnote ? kFootnoteStartAt : kEndnoteStartAt;
    if (length >= startAt + 2)
    {
        const uint16_t word = sread_16ubit(dop + startAt);
        numbering.restart = word & 3;
        numbering.start = knownStart(word >> 2);
    }
    // Word 97 keeps the formats in fields of their own; older files in four
    // bits each.
    const size_t formatAt = kind == kFootnote ? kFootnoteFormatAt : kEndnoteFormatAt;
    if (length >= formatAt + 2)
        numbering.format = knownFormat(sread_16ubit(dop + formatAt));
    else if (length >= kOldFormatsAt + 2)
        numbering.format =
            knownFormat(sread_16ubit(dop + kOldFormatsAt) >> (kind == kFootnote ? 2 : 6) & 0xF);
    return numbering;
}

IE_Imp_MsWord_97_Notes::Numbering IE_Imp_MsWord_97_Notes::sectionNumbering(Kind kind,
                                                                          Numbering numbering,
                                                                          const unsigned char* sepx,
                                                                          size_t length)
{
    const bool foot = kind == kFootnote;
    wordSprms::forEachModifier(sepx, length, [&](uint16_t code, const unsigned char* operand, size_t) {
        if (code == (foot ? kSectionFootnoteRestart : kSectionEndnoteRestart))
            numbering.restart = *operand & 3;
        else if (code == (foot ? kSectionFootnoteStart : kSectionEndnoteStart))
            numbering.start = knownStart(sread_16ubit(operand));
        else if (code == (foot ? kSectionFootnoteFormat : kSectionEndnoteFormat))
            numbering.format = knownFormat(sread_16ubit(operand));
    });
    return numbering;
}

void IE_Imp_MsWord_97_Notes::read(_wvParseStruct* ps)
{
    const FIB& fib = ps->fib;
    const uint32_t footnotes = std::max<S32>(fib.ccpText, 0);
    const uint32_t endnotes = footnotes + std::max<S32>(fib.ccpFtn, 0) + std::max<S32>(fib.ccpHdr, 0) +
                              std::max<S32>(fib.ccpMcr, 0) + std::max<S32>(fib.ccpAtn, 0);
    Notes& foot = m_notes[kFootnote];
    Notes& end = m_notes[kEndnote];
    foot = Notes();
    end = Notes();
    m_ownMarks = false;
    readReferences(ps, fib.fcPlcffndRef, fib.lcbPlcffndRef, foot.references, foot.numbered);
    readReferences(ps, fib.fcPlcfendRef, fib.lcbPlcfendRef, end.references, end.numbered);
    foot.texts = readPositions(ps, fib.fcPlcffndTxt, fib.lcbPlcffndTxt);
    end.texts = readPositions(ps, fib.fcPlcfendTxt, fib.lcbPlcfendTxt);
    foot.storyStart = footnotes;
    end.storyStart = endnotes;
    // Damaged tables: the notes of that kind keep their text and get no
    // numbers, as where the reference table has no whole entry.  The main
    // text ends where the footnotes begin.
    const uint32_t stories[2] = {uint32_t(std::max<S32>(fib.ccpFtn, 0)),
                                 uint32_t(std::max<S32>(fib.ccpEdn, 0))};
    const struct
    {
        S32 at;
        U32 length;
        Kind kind;
    } tables[] = {{fib.fcPlcffndRef, fib.lcbPlcffndRef, kFootnote},
                  {fib.fcPlcffndTxt, fib.lcbPlcffndTxt, kFootnote},
                  {fib.fcPlcfendRef, fib.lcbPlcfendRef, kEndnote},
                  {fib.fcPlcfendTxt, fib.lcbPlcfendTxt, kEndnote}};
    bool shared[2] = {false, false};
    for (size_t i = 0; i < 4; i++)
        for (size_t j = i + 1; j < 4; j++)
            if (overlap(tables[i].at, tables[i].length, tables[j].at, tables[j].length))
                shared[tables[i].kind] = shared[tables[j].kind] = true;
    if (claimedByBoth(foot.references, end.references))
        shared[kFootnote] = shared[kEndnote] = true;
    // The characters of a file without notes are left to the library's
    // walk.
    std::optional<PieceTable> pieces;
    if (!foot.references.empty() || !end.references.empty())
        pieces.emplace(ps);
    for (int kind : {kFootnote, kEndnote})
    {
        Notes& notes = m_notes[kind];
        if (shared[kind] || !referencesInPlace(notes.references, footnotes) ||
            !textsInPlace(notes.texts, notes.references.size(), stories[kind]) ||
            (!notes.references.empty() && !referencesOnTheirMarks(*pieces, notes.references, notes.numbered)))
            notes = Notes();
        const size_t count = notes.references.size();
        notes.marks.assign(count, 0);
        for (size_t i = 0; i < count && i + 1 < notes.texts.size(); i++)
            if (!notes.numbered[i])
                notes.marks[i] = ownMarkLength(*pieces, notes.references[i],
                                               i + 1 < count ? notes.references[i + 1] : footnotes,
                                               _textStart(notes, i), _textStart(notes, i + 1));
        m_ownMarks = m_ownMarks || std::any_of(notes.marks.begin(), notes.marks.end(),
                                               [](uint32_t length) { return length > 0; });
    }

    const std::vector<unsigned char> dop = wordStreams::readBytes(ps->tablefd, fib.fcDop, fib.lcbDop);
    const Numbering document[2] = {documentNumbering(kFootnote, dop.data(), dop.size()),
                                   documentNumbering(kEndnote, dop.data(), dop.size())};

    // Each section's table entry is its start, then 12 bytes that say
    // where its modifiers are.  Older files name no note settings there.
    // The sections' modifiers of a sound file lie apart in the main
    // stream: no more than its size is read for all of them together.
    m_sectionStarts.clear();
    const std::vector<unsigned char> sed = wordStreams::readBytes(ps->tablefd, fib.fcPlcfsed, fib.lcbPlcfsed);
    const size_t sections = sed.size() >= 4 ? (sed.size() - 4) / 16 : 0;
    const bool word97 = wordStreams::wordVersion(ps->fib) == WORD8;
    uint64_t budget = ps->mainfd && word97 ? wvStream_size(ps->mainfd) : 0;
    for (size_t s = 0; s < sections; s++)
    {
        m_sectionStarts.push_back(sread_32ubit(&sed[4 * s]));
        std::vector<unsigned char> sepx;
        const uint32_t at = sread_32ubit(&sed[4 * (sections + 1) + 12 * s + 2]);
        const std::vector<unsigned char> size = wordStreams::readBytes(ps->mainfd, at, 2);
        if (size.size() == 2 && uint64_t(2) + sread_16ubit(size.data()) <= budget)
        {
            budget -= 2 + sread_16ubit(size.data());
            sepx = wordStreams::readBytes(ps->mainfd, int64_t(at) + 2, sread_16ubit(size.data()));
        }
        for (int kind : {kFootnote, kEndnote})
            m_notes[kind].sections.push_back(
                sectionNumbering(Kind(kind), document[kind], sepx.data(), sepx.size()));
    }
    for (int kind : {kFootnote, kEndnote})
    {
        Notes& notes = m_notes[kind];
        if (notes.sections.empty())
            notes.sections.push_back(document[kind]);
        notes.numbers.assign(notes.references.size(), std::string());
        notes.deleted.assign(notes.references.size(), false);
        notes.raisedMarks.assign(notes.references.size(), 0);
    }
}

std::string IE_Imp_MsWord_97_Notes::reference(uint32_t cp, bool deleted)
{
    for (Notes& notes : m_notes)
    {
        const size_t note = _referenceOf(notes, cp);
        if (note == SIZE_MAX)
            continue;
        if (deleted)
            notes.deleted[note] = true;
        else if (notes.numbered[note] && notes.numbers[note].empty())
            notes.numbers[note] = _number(notes, cp);
        return deleted ? std::string() : notes.numbers[note];
    }
    return std::string();
}

std::string IE_Imp_MsWord_97_Notes::_number(Notes& notes, uint32_t cp)
{
    const size_t section =
        m_sectionStarts.empty()
            ? 0
            : std::min(notes.sections.size() - 1,
                       size_t(std::max<ptrdiff_t>(
                           std::upper_bound(m_sectionStarts.begin(), m_sectionStarts.end(), cp) -
                               m_sectionStarts.begin() - 1,
                           0)));
    const Numbering& numbering = notes.sections[section];
    if (notes.section != section)
    {
        // Page restarts cannot be known without laying the pages out: such
        // notes are numbered through.
        if (notes.section == SIZE_MAX || numbering.restart == kEachSection)
            notes.next = numbering.start;
        notes.section = section;
    }
    return formatNumber(notes.next++, numbering.format);
}

size_t IE_Imp_MsWord_97_Notes::_referenceOf(const Notes& notes, uint32_t cp) const
{
    const auto found = std::lower_bound(notes.references.begin(), notes.references.end(), cp);
    if (found == notes.references.end() || *found != cp)
        return SIZE_MAX;
    return size_t(found - notes.references.begin());
}

size_t IE_Imp_MsWord_97_Notes::_noteOf(const Notes& notes, uint32_t cp) const
{
    if (cp < notes.storyStart)
        return SIZE_MAX;
    const uint32_t at = cp - notes.storyStart;
    const size_t count = std::min(notes.references.size(), notes.texts.size());
    const auto after = std::upper_bound(notes.texts.begin(), notes.texts.begin() + count, at);
    if (after == notes.texts.begin())
        return SIZE_MAX;
    const size_t note = size_t(after - notes.texts.begin()) - 1;
    // The last note ends where the table says the story's notes end.
    if (note + 1 >= notes.texts.size() || at >= notes.texts[note + 1])
        return SIZE_MAX;
    return note;
}

bool IE_Imp_MsWord_97_Notes::noteTextAt(Kind kind, uint32_t cp, size_t& note) const
{
    note = _noteOf(m_notes[kind], cp);
    return note != SIZE_MAX;
}

std::string IE_Imp_MsWord_97_Notes::noteNumber(Kind kind, size_t note) const
{
    const Notes& notes = m_notes[kind];
    return note < notes.numbers.size() ? notes.numbers[note] : std::string();
}

bool IE_Imp_MsWord_97_Notes::leftOut(uint32_t cp) const
{
    for (const Notes& notes : m_notes)
    {
        const size_t note = _noteOf(notes, cp);
        if (note != SIZE_MAX && notes.deleted[note])
            return true;
    }
    return false;
}

uint64_t IE_Imp_MsWord_97_Notes::_textStart(const Notes& notes, size_t note) const
{
    return uint64_t(notes.storyStart) + notes.texts[note];
}

uint32_t IE_Imp_MsWord_97_Notes::ownMarkRun(uint32_t cp, bool raised)
{
    if (!m_ownMarks)
        return 0;
    for (Notes& notes : m_notes)
    {
        const auto after = std::upper_bound(notes.references.begin(), notes.references.end(), cp);
        if (after != notes.references.begin())
        {
            const size_t note = size_t(after - notes.references.begin()) - 1;
            const uint32_t offset = cp - notes.references[note];
            if (offset < notes.marks[note])
            {
                // The mark stands raised as far as the runs from its first
                // character on are raised.
                uint32_t& raisedMark = notes.raisedMarks[note];
                if (offset == 0)
                    raisedMark = raised ? notes.marks[note] : 0;
                else if (!raised)
                    raisedMark = std::min(raisedMark, offset);
                return 0;
            }
        }
        const size_t note = _noteOf(notes, cp);
        if (note == SIZE_MAX)
            continue;
        const uint64_t offset = cp - _textStart(notes, note);
        return offset < notes.raisedMarks[note] ? uint32_t(notes.raisedMarks[note] - offset) : 0;
    }
    return 0;
}
