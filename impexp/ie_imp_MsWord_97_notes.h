// The footnotes and endnotes of a Word document as the Word importer writes
// them: which notes are left out (their reference lies in deleted text of a
// tracked change) and the number each auto-numbered note gets, in the format
// and from the starting number the document and its sections set.  The same
// number stands at the reference and at the start of the note's text, and
// so does a note's own mark, raised at the note's start as far as the
// file raises it at the reference.
//
// The Word library gives the numbering settings as zeros, so they are read
// from the file: the document properties, then each section's own.
#ifndef LEKVANO_IE_IMP_MSWORD_97_NOTES_H
#define LEKVANO_IE_IMP_MSWORD_97_NOTES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct _wvParseStruct;

class IE_Imp_MsWord_97_Notes
{
public:
    enum Kind
    {
        kFootnote,
        kEndnote
    };

    // Word's number formats of notes.
    enum Format
    {
        kArabic = 0,
        kUpperRoman = 1,
        kLowerRoman = 2,
        kUpperLetter = 3,
        kLowerLetter = 4
    };

    // How numbering restarts: never, at each section, at each page.
    enum Restart
    {
        kContinuous = 0,
        kEachSection = 1,
        kEachPage = 2
    };

    struct Numbering
    {
        int format;
        int start;
        int restart;
    };

    // Reads the reference and text tables and the numbering settings of the
    // file; forgets everything of an earlier file.  Damaged tables hold no
    // notes of their kind: the notes' texts are then written, unnumbered.
    void read(_wvParseStruct* ps);

    // The reference at main-text position cp, met in the walk: its number,
    // or empty when it has none (no reference, a mark of its own, or text
    // left out, in which case its note is left out too).
    std::string reference(uint32_t cp, bool deleted);
    // Whether position cp lies in a note's text: which note, counted in the
    // order of the file, is given back.
    bool noteTextAt(Kind kind, uint32_t cp, size_t& note) const;
    // The number at the start of a note's text: its reference's.
    std::string noteNumber(Kind kind, size_t note) const;
    // Whether position cp lies in the text of a note that is left out.
    bool leftOut(uint32_t cp) const;
    // A run of the walk that begins at position cp, raised or not, and the
    // own marks of notes (marks the file writes as text, at the reference
    // and again at the start of the note's text).  In a mark at its
    // reference the run tells how much of the mark stands raised; in a
    // mark at the start of a note's text, the number of the run's first
    // characters to raise as at the reference is given back, 0 elsewhere.
    // Runs and pieces may cut a mark anywhere.
    uint32_t ownMarkRun(uint32_t cp, bool raised);

    // The text of a number in one of Word's formats; a number past what the
    // format can show goes on in digits.
    static std::string formatNumber(int number, int format);

    // Settings as the file holds them.  dop is the document properties,
    // sepx a section's property modifiers (Word 97 codes).
    static Numbering documentNumbering(Kind kind, const unsigned char* dop, size_t length);
    static Numbering sectionNumbering(Kind kind, Numbering numbering, const unsigned char* sepx,
                                      size_t length);

private:
    struct Notes
    {
        // Reference positions in the main text and where each note's text
        // begins, relative to the note story, in the order of the file,
        // which is that of the positions.
        std::vector<uint32_t> references;
        std::vector<bool> numbered;
        std::vector<uint32_t> texts;
        uint32_t storyStart = 0;
        // The length of each note's own mark, 0 for a note Word numbers.
        std::vector<uint32_t> marks;
        // Filled as the references are met.
        std::vector<std::string> numbers;
        std::vector<bool> deleted;
        // How much of each own mark stands raised at its reference.
        std::vector<uint32_t> raisedMarks;
        // The numbering of each section, and where sections begin.
        std::vector<Numbering> sections;
        int next = 0;
        size_t section = SIZE_MAX;
    };

    std::string _number(Notes& notes, uint32_t cp);
    // The note whose reference is at main-text position cp, or SIZE_MAX.
    size_t _referenceOf(const Notes& notes, uint32_t cp) const;
    size_t _noteOf(const Notes& notes, uint32_t cp) const;
    // Where the text of a note begins, as a position of the whole text.
    uint64_t _textStart(const Notes& notes, size_t note) const;

    Notes m_notes[2];
    // Whether a note has a mark of its own: the runs of most files need no
    // look-up.
    bool m_ownMarks = false;
    std::vector<uint32_t> m_sectionStarts;
};

#endif
