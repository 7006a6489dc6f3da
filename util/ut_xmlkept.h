// What expat keeps while it reads, besides what a reader builds from it, in
// bytes a reader counts against the budget of its read: the names of every
// distinct element and attribute (for the whole parse), the open elements,
// and the unfinished token with the block it is read with; and, before
// expat has it whole, what a start tag will make it keep.
//
// A reader that counts these refuses any DOCTYPE as well, since expat keeps
// each declaration and expands internal entities into values at a cost no
// one of these counts.
#ifndef LEKVANO_UT_XMLKEPT_H
#define LEKVANO_UT_XMLKEPT_H

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>

#include <expat.h>

class UT_XMLKept
{
public:
    // The cost of the names of the element and of its attributes (names
    // and values alternating, ending with null) that are new to the parse:
    // expat keeps each in a table until the parser is freed, and so does
    // this, to know a name met before.  Once the cost passes room, the
    // rest are neither counted nor kept: the read is refused anyway.
    uint64_t newNames(const char* element, const char* const* attributes, uint64_t room);
    uint64_t namesKept() const { return m_elements.size() + m_attributes.size(); }

    // What expat keeps of an open element: its tag, and the name twice.
    static uint64_t openElement(const char* name);

    // Once expat has a start tag whole, it enters every attribute name in
    // its tables, records each attribute and copies each value, and only
    // then checks the tag: a tag it refuses there (a name given twice, an
    // undefined entity in a value) has cost as much as one it accepts, and
    // no start handler ever counts it.  So each block is looked at before
    // expat has it: what a start tag comes to is what its start handler
    // will count (its new names, the open element), expat's record of each
    // attribute and a byte for each byte of the tag (expat copies the
    // values; blanks count alike).  Returns the most a start tag in the block
    // comes to, the one unfinished at its end with what it has so far; it
    // looks no further once a tag passes room.
    uint64_t scanBlock(const char* block, size_t length, uint64_t room);
    // What the start tag unfinished at the end of the last block comes to.
    uint64_t unfinishedTag() const;

    // A read that counts used bytes of its budget, with unfinished bytes of
    // a token in expat's buffer (UT_XMLFeedCounts::unfinished): whether
    // expat may be asked for the next block, of count bytes, beside what
    // it holds and what the unfinished start tag has come to.
    bool nextBlockFits(uint64_t used, uint64_t budget, uint64_t unfinished, unsigned int count) const;

    // The names one start tag adds stay for the whole parse, so a tag must
    // fit in what the budget leaves after every earlier one, in its block
    // too.  The block is therefore scanned one start tag ahead of expat:
    // admitsBlock scans it up to the end of its first start tag, which must
    // fit beside what the budget holds (used) and the buffer expat holds the
    // block in.  At each start tag the read releases reserved(), counts
    // what the tag keeps, calls tagStarted, which scans on to the end of the
    // next start tag of the block, and counts reserved() again, now what
    // that tag comes to, until expat hands it over: so a tag past what the
    // budget leaves after the earlier ones is refused before expat reads
    // it.  The block must stay where it is until expat has read it.
    bool admitsBlock(const char* block, size_t length, uint64_t used, uint64_t budget, uint64_t unfinished);
    void tagStarted();
    uint64_t reserved() const { return m_reserved; }

private:
    // What expat will hold when the next block of the given size is read:
    // it keeps the unfinished token and the block in one buffer, which
    // doubles as it grows.  unfinished: the token's bytes so far.
    static uint64_t buffered(uint64_t unfinished, unsigned int next);
    uint64_t _countNew(std::unordered_set<std::string_view>& names, const char* name, uint64_t room);
    // Starts on a block: settles the stream's coding from its first bytes.
    void _startBlock(const char* block, size_t length, uint64_t room);
    // Scans on from m_next; stops after a start tag ends when m_stopAtTag,
    // or once a tag passes room.
    void _scan(uint64_t room);
    void _scanBytes(uint64_t room);
    void _scanUnits(uint64_t room);
    // One character of the stream: c, or 0x80 for any beyond ASCII, and the
    // bytes it takes in UTF-8, as expat keeps names and values.  False when
    // the scan stops after it.  _step moves the scan on.
    bool _char(unsigned char c, unsigned int width, uint64_t room);
    bool _step(unsigned char c, unsigned int width, uint64_t room);
    void _startName(bool element);
    void _nameChar(unsigned char c, unsigned int width);
    void _endName();
    // What the name being read adds to its tag so far.
    uint64_t _nameSoFar() const;
    bool _endTag(uint64_t room);

    std::deque<std::string> m_names; // the copies the sets point into
    std::unordered_set<std::string_view> m_elements;
    std::unordered_set<std::string_view> m_attributes;

    // Where the scan is: in text, or in which part of which markup.
    enum Lex : unsigned char
    {
        LEX_TEXT,
        LEX_OPEN,         // after '<'
        LEX_ELEMENT_NAME,
        LEX_IN_TAG,       // between attributes
        LEX_ATTRIBUTE_NAME,
        LEX_AFTER_NAME,
        LEX_BEFORE_VALUE,
        LEX_VALUE,
        LEX_SLASH,        // '/' in a start tag
        LEX_BANG,         // after "<!"
        LEX_BANG_DASH,
        LEX_BANG_BRACKET, // matching "[CDATA["
        LEX_COMMENT,
        LEX_CDATA,
        LEX_DECLARATION,
        LEX_INSTRUCTION,
        LEX_END_TAG,
    };
    // How the stream's characters are coded, known from its first bytes as
    // expat knows it.
    enum Coding : unsigned char
    {
        CODING_UNKNOWN,
        CODING_BYTES,
        CODING_UTF16_LE,
        CODING_UTF16_BE,
    };
    Lex m_lex = LEX_TEXT;
    Coding m_coding = CODING_UNKNOWN;
    // A UTF-16 unit's first byte, or the stream's, from the last block.
    int m_carry = -1;
    unsigned char m_quote = 0;   // the value's quotation mark
    unsigned int m_run = 0;      // '-', ']' or '?' just before, or "[CDATA[" matched
    unsigned int m_depth = 0;    // '[' open in a declaration
    // What the tag being read comes to, without the name being read.
    uint64_t m_tagCost = 0;
    uint64_t m_most = 0; // the most a tag came to in this block
    // The rest of the block, yet to be scanned.
    const unsigned char* m_next = nullptr;
    const unsigned char* m_end = nullptr;
    bool m_stopAtTag = false;
    bool m_tagEnded = false;  // the last scan stopped at a start tag's end
    uint64_t m_lastTag = 0;   // what the start tag ended last came to
    uint64_t m_reserved = 0;
    // The name being read: its first bytes (to look it up), its length in
    // UTF-8, and whether it can still be looked up.
    bool m_inName = false;
    bool m_elementName = false;
    bool m_nameKnowable = true;
    std::string m_name;
    uint64_t m_nameLength = 0;
};

#endif
