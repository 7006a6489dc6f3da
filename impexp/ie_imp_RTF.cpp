// RTF importer: the character sources, the group state, the keyword scanner
// and the keyword table, and the decision when pending text is handed over.
// The tables and the document calls are in ie_imp_RTF_tables.cpp.

#include "ie_imp_RTF.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "plat_textmode.h"
#include "ut_codepage.h"
#include "ut_ctype.h"
#include "ut_string.h"

// ---------------------------------------------------------------------------
// Group state

RTFProps_ParaProps::RTFProps_ParaProps(const RTFProps_ParaProps& other)
{
    *this = other;
}

// Copies each paragraph field and both tab lists one by one; the copy constructor above runs
// through this, and copying an object onto itself returns at once.
RTFProps_ParaProps& RTFProps_ParaProps::operator=(const RTFProps_ParaProps& other)
{
    if (this == &other)
        return *this;
    m_justification = other.m_justification;
    m_spaceBefore = other.m_spaceBefore;
    m_spaceAfter = other.m_spaceAfter;
    m_indentLeft = other.m_indentLeft;
    m_indentRight = other.m_indentRight;
    m_indentFirst = other.m_indentFirst;
    m_lineSpaceVal = other.m_lineSpaceVal;
    m_lineSpaceExact = other.m_lineSpaceExact;
    // The stops and their types are two parallel lists kept at the same length; AddTabstop and
    // _dropTabStopsFrom always change them together.
    m_tabStops.copy(&other.m_tabStops);
    m_tabTypes.copy(&other.m_tabTypes);
    return *this;
}

namespace
{

// The code page of RTF that declares none.
const int32_t kDefaultCodePage = 1252;

// The most bytes of binary data read at a time.
const size_t kBinaryChunk = 4096;

// Each open group holds a copy of the state; past this depth the input is
// taken as malformed rather than left to exhaust memory.
const size_t kMaxOpenGroups = 10000;

// Tab stops held apart from a state, so that they move by swapping.
struct TabStops
{
    // Distances of the stops, one item per stop, in step with types.
    UT_Vector stops;
    UT_Vector types;
    // Exchanges both lists with the paragraph's, so calling it twice with the same paragraph puts
    // everything back where it was; no stop is copied.
    void swapWith(RTFProps_ParaProps& para)
    {
        stops.swap(para.m_tabStops);
        types.swap(para.m_tabTypes);
    }
};

// A copy of the state without its tab stops, which stay where they are.
std::unique_ptr<RTFStateStore> copyWithoutTabStops(RTFStateStore& state)
{
    // held starts empty, so after the first swap the state's tab lists are empty and the copy made
    // next copies no stops; the second swap returns the stops to state. A state with 50 stops
    // therefore costs no more to copy than one with none.
    TabStops held;
    held.swapWith(state.m_paraProps);
    std::unique_ptr<RTFStateStore> copy = std::make_unique<RTFStateStore>(state);
    held.swapWith(state.m_paraProps);
    return copy;
}

// A toggle keyword turns its flag on, or off when it has a parameter whose
// low byte is 0.
UT_Boolean toggleState(int32_t param, UT_Boolean fParam)
{
    // Example: "\b" and "\b1" give on, "\b0" gives off, and "\b256" is off too, since only the low
    // byte counts.
    return (fParam && (param & 0xFF) == 0) ? UT_FALSE : UT_TRUE;
}

// What each known control word or symbol does.
enum class KeywordAction
{
    CharFlag,    // the entry's character flag, on unless the parameter is 0
    CharFlagOff, // the entry's character flag, off
    FontSize,
    Font,
    Colour,
    FontTable,
    ColourTable,
    Character, // the entry's character through ParseChar
    Literal,   // the same, but the result is not examined
    SkipDestination,
    Columns,
    FirstIndent,
    LeftIndent,
    RightIndent,
    SpaceBefore,
    SpaceAfter,
    LineSpacing,
    LineMultiple,
    Justify, // the entry's value is the justification
    TabStop,
    Par,
    Sect,
    Plain,
    Pard,
    Sectd,
    UnicodeFallback,
    Unicode,
    Star,
    Hex,
    AnsiCodePage,
    BinaryData
};

// One row of the keyword table: the control word without its backslash, what it does, a value some
// actions use (a character or a justification), and for the flag actions the member of the
// character properties it sets.
struct KeywordEntry
{
    const char* name;
    KeywordAction action;
    unsigned int value;
    UT_Boolean RTFProps_CharProps::*flag = nullptr; // for the flag actions
};

// Kept in reading order rather than sorted; findKeyword sorts a copy once before it searches.
const KeywordEntry s_keywords[] = {
    {"ansicpg", KeywordAction::AnsiCodePage, 0},
    {"b", KeywordAction::CharFlag, 0, &RTFProps_CharProps::m_bold},
    {"bin", KeywordAction::BinaryData, 0},
    {"bullet", KeywordAction::Character, 0x2022},
    // Tables are not built: a cell's text ends with a tab, a row with its
    // paragraph, so that the cells' texts stay apart.
    {"cell", KeywordAction::Character, 0x0009},
    {"column", KeywordAction::Character, 0x000B},
    {"colortbl", KeywordAction::ColourTable, 0},
    {"cf", KeywordAction::Colour, 0},
    {"cols", KeywordAction::Columns, 0},
    {"deleted", KeywordAction::CharFlag, 0, &RTFProps_CharProps::m_deleted},
    // A nested table's cells and rows end as the outer table's do.
    {"nestcell", KeywordAction::Character, 0x0009},
    {"nestrow", KeywordAction::Par, 0},
    // Headers, footers, notes and comments are not read; their text would
    // otherwise run into the body.
    {"annotation", KeywordAction::SkipDestination, 0},
    {"footer", KeywordAction::SkipDestination, 0},
    {"footerf", KeywordAction::SkipDestination, 0},
    {"footerl", KeywordAction::SkipDestination, 0},
    {"footerr", KeywordAction::SkipDestination, 0},
    {"footnote", KeywordAction::SkipDestination, 0},
    {"header", KeywordAction::SkipDestination, 0},
    {"headerf", KeywordAction::SkipDestination, 0},
    {"headerl", KeywordAction::SkipDestination, 0},
    {"headerr", KeywordAction::SkipDestination, 0},
    {"emdash", KeywordAction::Character, 0x2014},
    {"endash", KeywordAction::Character, 0x2013},
    {"emspace", KeywordAction::Character, 0x2003},
    {"enspace", KeywordAction::Character, 0x2002},
    {"fonttbl", KeywordAction::FontTable, 0},
    {"fs", KeywordAction::FontSize, 0},
    {"f", KeywordAction::Font, 0},
    {"fi", KeywordAction::FirstIndent, 0},
    {"i", KeywordAction::CharFlag, 0, &RTFProps_CharProps::m_italic},
    {"info", KeywordAction::SkipDestination, 0},
    {"lquote", KeywordAction::Character, 0x2018},
    {"ldblquote", KeywordAction::Character, 0x201C},
    {"li", KeywordAction::LeftIndent, 0},
    {"line", KeywordAction::Character, 0x000A},
    {"ol", KeywordAction::CharFlag, 0, &RTFProps_CharProps::m_overline},
    {"par", KeywordAction::Par, 0},
    {"plain", KeywordAction::Plain, 0},
    {"pard", KeywordAction::Pard, 0},
    {"page", KeywordAction::Character, 0x000C},
    // A page break before a paragraph stands where the paragraph begins.
    {"pagebb", KeywordAction::Character, 0x000C},
    // Picture data is hexadecimal text; other programs write pictures
    // outside "*" groups too.
    {"pict", KeywordAction::SkipDestination, 0},
    {"ql", KeywordAction::Justify, RTFProps_ParaProps::pjLeft},
    {"qc", KeywordAction::Justify, RTFProps_ParaProps::pjCentre},
    {"qr", KeywordAction::Justify, RTFProps_ParaProps::pjRight},
    {"qj", KeywordAction::Justify, RTFProps_ParaProps::pjFull},
    {"rquote", KeywordAction::Character, 0x2019},
    {"rdblquote", KeywordAction::Character, 0x201D},
    {"ri", KeywordAction::RightIndent, 0},
    {"row", KeywordAction::Par, 0},
    {"stylesheet", KeywordAction::SkipDestination, 0},
    {"strike", KeywordAction::CharFlag, 0, &RTFProps_CharProps::m_strikeout},
    {"striked", KeywordAction::CharFlag, 0, &RTFProps_CharProps::m_strikeout},
    {"sect", KeywordAction::Sect, 0},
    {"sectd", KeywordAction::Sectd, 0},
    {"sa", KeywordAction::SpaceAfter, 0},
    {"sb", KeywordAction::SpaceBefore, 0},
    {"sl", KeywordAction::LineSpacing, 0},
    {"slmult", KeywordAction::LineMultiple, 0},
    {"super", KeywordAction::CharFlag, 0, &RTFProps_CharProps::m_superscript},
    {"sub", KeywordAction::CharFlag, 0, &RTFProps_CharProps::m_subscript},
    {"tab", KeywordAction::Character, 0x0009},
    {"tx", KeywordAction::TabStop, 0},
    {"ul", KeywordAction::CharFlag, 0, &RTFProps_CharProps::m_underline},
    {"uld", KeywordAction::CharFlag, 0, &RTFProps_CharProps::m_underline},
    {"uldash", KeywordAction::CharFlag, 0, &RTFProps_CharProps::m_underline},
    {"uldashd", KeywordAction::CharFlag, 0, &RTFProps_CharProps::m_underline},
    {"uldashdd", KeywordAction::CharFlag, 0, &RTFProps_CharProps::m_underline},
    {"uldb", KeywordAction::CharFlag, 0, &RTFProps_CharProps::m_underline},
    {"ulth", KeywordAction::CharFlag, 0, &RTFProps_CharProps::m_underline},
    {"ulw", KeywordAction::CharFlag, 0, &RTFProps_CharProps::m_underline},
    {"ulwave", KeywordAction::CharFlag, 0, &RTFProps_CharProps::m_underline},
    {"ulnone", KeywordAction::CharFlagOff, 0, &RTFProps_CharProps::m_underline},
    {"uc", KeywordAction::UnicodeFallback, 0},
    {"u", KeywordAction::Unicode, 0},
    {"v", KeywordAction::CharFlag, 0, &RTFProps_CharProps::m_hidden},
    {"*", KeywordAction::Star, 0},
    {"'", KeywordAction::Hex, 0},
    {"\\", KeywordAction::Literal, '\\'},
    {"{", KeywordAction::Literal, '{'},
    {"}", KeywordAction::Literal, '}'},
    {"~", KeywordAction::Literal, 0x00A0},
    {"-", KeywordAction::Literal, 0x00AD},  // soft hyphen
    {"_", KeywordAction::Literal, 0x2011},  // non-breaking hyphen
};

// Orders entries by byte-wise comparison of their names, as both the sort and the search need.
bool keywordBefore(const KeywordEntry& a, const KeywordEntry& b)
{
    return strcmp(a.name, b.name) < 0;
}

// Null for a keyword that is ignored.  Names compare exactly.
const KeywordEntry* findKeyword(const unsigned char* pKeyword)
{
    // Built on the first lookup only, then kept for the rest of the program.
    static const std::vector<KeywordEntry> s_sorted = [] {
        std::vector<KeywordEntry> v(std::begin(s_keywords), std::end(s_keywords));
        std::sort(v.begin(), v.end(), keywordBefore);
        return v;
    }();
    // Only the name of the key takes part in the comparison.
    const KeywordEntry key = {reinterpret_cast<const char*>(pKeyword), KeywordAction::Hex, 0};
    // lower_bound gives the first entry not before the keyword, and it counts only when its name
    // is the same: "ulwa" lands on "ulwave" and is rejected, so an unknown word is ignored rather
    // than taken for a neighbour.
    const auto it = std::lower_bound(s_sorted.begin(), s_sorted.end(), key, keywordBefore);
    if (it == s_sorted.end() || strcmp(it->name, key.name) != 0)
        return nullptr;
    return &*it;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and the registry row

IE_Imp_RTF::IE_Imp_RTF(PD_Document* pDocument)
    : IE_Imp(pDocument),
      m_gbBlock(1024),
      m_newParaFlagged(UT_FALSE),
      m_newSectionFlagged(UT_FALSE),
      m_pImportFile(nullptr),
      m_pPasteBuffer(nullptr),
      m_lenPasteBuffer(0),
      m_pCurrentCharInPasteBuffer(nullptr),
      m_dposPaste(0),
      m_ansiCodePage(kDefaultCodePage)
{
}

IE_Imp_RTF::~IE_Imp_RTF()
{
    // Saved states of groups still open at the end go with the stack.
    _clearFontTable();
}

// Accepts a buffer only when its first five bytes are "{\rtf"; a null or shorter buffer is
// refused.
UT_Boolean IE_Imp_RTF::RecognizeContents(const char* szBuf, unsigned int iNumbytes)
{
    return (szBuf && iNumbytes >= 5 && memcmp(szBuf, "{\\rtf", 5) == 0) ? UT_TRUE : UT_FALSE;
}

// ---------------------------------------------------------------------------
// Import

StatusCode IE_Imp_RTF::importFile(const char* szFilename)
{
    // Both flags start set, so the first text, or the final flush, emits a section mark and a
    // paragraph mark before anything else.
    m_newParaFlagged = UT_TRUE;
    m_newSectionFlagged = UT_TRUE;

    // Binary, so that the data after "\bin" keeps its count of bytes; line
    // ends in the text are stepped over either way.
    FILE* fp = szFilename ? plat_fopen(szFilename, "rb") : nullptr;
    if (!fp)
        return STATUS_INPUT_UNREADABLE;
    // _writeHeader always succeeds here, so the status comes from the parse; the file is closed
    // either way and m_pImportFile cleared, so later reads fall back to the paste buffer.
    StatusCode status = _writeHeader(fp);
    if (status == STATUS_OK)
        status = _parseFile(fp);
    fclose(fp);
    m_pImportFile = nullptr;
    return status;
}

StatusCode IE_Imp_RTF::_writeHeader(FILE*)
{
    return STATUS_OK;
}

StatusCode IE_Imp_RTF::_parseFile(FILE* fp)
{
    // ReadCharFromFileWithCRLF reads from this file for as long as it is set.
    m_pImportFile = fp;
    m_currentRTFState.m_destinationState = RTFStateStore::rdsNorm;
    m_currentRTFState.m_internalState = RTFStateStore::risNorm;

    UT_Boolean ok = UT_TRUE;
    // Counts the digits still wanted after "\'"; the byte's value builds up over two of them.
    int hexDigitsLeft = 2;
    unsigned int hexValue = 0;
    unsigned char c = 0;
    while (ok && ReadCharFromFile(&c))
    {
        // Braces and backslashes are handled in any state; PushRTFState also resets the hex state
        // for the new group.
        if (c == '{')
            ok = PushRTFState();
        else if (c == '}')
            ok = PopRTFState();
        else if (c == '\\')
            ok = ParseRTFKeyword();
        else if (m_currentRTFState.m_internalState == RTFStateStore::risNorm)
            ok = ParseByte(c);
        else
        {
            // In the hex state each byte must be a hexadecimal digit, or the parse fails. Example:
            // "\'e9" gives 14 * 16 + 9 = 233, handed to ParseByte as one byte.
            const int digit = UT_hexDigitValue(c);
            if (digit < 0)
                ok = UT_FALSE;
            else
            {
                hexValue = hexValue * 16 + (unsigned int)digit;
                if (--hexDigitsLeft == 0)
                {
                    ok = ParseByte((unsigned char)hexValue);
                    hexDigitsLeft = 2;
                    hexValue = 0;
                    m_currentRTFState.m_internalState = RTFStateStore::risNorm;
                }
            }
        }
    }
    // The final flush forces a paragraph mark, so text after the last "\par" still ends in a
    // paragraph.
    if (ok)
        ok = FlushStoredChars(UT_TRUE);
    return ok ? STATUS_OK : STATUS_FAILED;
}

// ---------------------------------------------------------------------------
// Character sources

UT_Boolean IE_Imp_RTF::ReadCharFromFileWithCRLF(unsigned char* pCh)
{
    // An open file takes precedence over the paste buffer; end of file reads as failure.
    if (m_pImportFile)
        return fread(pCh, 1, 1, m_pImportFile) == 1 ? UT_TRUE : UT_FALSE;
    // The paste buffer ends after m_lenPasteBuffer bytes; reading past that, or with no buffer at
    // all, fails.
    if (!m_pPasteBuffer ||
        m_pCurrentCharInPasteBuffer >= m_pPasteBuffer + m_lenPasteBuffer)
        return UT_FALSE;
    *pCh = *m_pCurrentCharInPasteBuffer++;
    return UT_TRUE;
}

// Used for text and by the top-level loop; keyword scanning uses the form above, where a line end
// ends the keyword instead of vanishing.
UT_Boolean IE_Imp_RTF::ReadCharFromFile(unsigned char* pCh)
{
    // Line ends in RTF are only there to keep lines short.
    do
    {
        if (!ReadCharFromFileWithCRLF(pCh))
            return UT_FALSE;
    } while (*pCh == '\r' || *pCh == '\n');
    return UT_TRUE;
}

UT_Boolean IE_Imp_RTF::_skipBinaryData(int32_t count)
{
    // A negative count fails the parse; a zero count skips nothing.
    if (count < 0)
        return UT_FALSE;
    size_t left = (size_t)count;
    if (m_pImportFile)
    {
        // Data that the file does not hold ends the file; a count larger
        // than the file costs no more than the file.
        unsigned char chunk[kBinaryChunk];
        // Reads and discards at most kBinaryChunk bytes at a time and stops on the first short
        // read.
        while (left > 0)
        {
            const size_t want = std::min(left, sizeof(chunk));
            const size_t got = fread(chunk, 1, want, m_pImportFile);
            left -= got;
            if (got < want)
                break;
        }
        return UT_TRUE;
    }
    if (m_pPasteBuffer)
    {
        // Bytes left in the paste buffer; the position never moves past its end.
        const size_t rest =
            (size_t)(m_pPasteBuffer + m_lenPasteBuffer - m_pCurrentCharInPasteBuffer);
        m_pCurrentCharInPasteBuffer += std::min(left, rest);
    }
    return UT_TRUE;
}

// Puts back one character: for a file through ungetc, for the paste buffer by stepping back, which
// fails at its start.
UT_Boolean IE_Imp_RTF::SkipBackChar(unsigned char ch)
{
    if (m_pImportFile)
        return ungetc(ch, m_pImportFile) != EOF ? UT_TRUE : UT_FALSE;
    if (!m_pPasteBuffer || m_pCurrentCharInPasteBuffer <= m_pPasteBuffer)
        return UT_FALSE;
    m_pCurrentCharInPasteBuffer--;
    return UT_TRUE;
}

// ---------------------------------------------------------------------------
// Keywords

UT_Boolean IE_Imp_RTF::ReadKeyword(unsigned char* pKeyword, int32_t* pParam,
                                   UT_Boolean* pParamUsed)
{
    *pParam = 0;
    *pParamUsed = UT_FALSE;
    // An empty keyword is what is left when nothing can be read.
    pKeyword[0] = 0;

    unsigned char ch = 0;
    if (!ReadCharFromFileWithCRLF(&ch))
        return UT_FALSE;
    // Example: "\'" gives the keyword "'" with no parameter; the two hex digits after it are read
    // by the main loop.
    if (!UT_isLetter(ch))
    {
        // A control symbol is one character and ends there.
        pKeyword[0] = ch;
        pKeyword[1] = 0;
        return UT_TRUE;
    }

    unsigned int len = 0;
    while (UT_isLetter(ch))
    {
        // One byte of the buffer is kept for the terminating null; a longer word fails the parse.
        if (len + 1 >= kKeywordBufferSize)
            return UT_FALSE;
        pKeyword[len++] = ch;
        if (!ReadCharFromFileWithCRLF(&ch))
            return UT_FALSE;
    }
    pKeyword[len] = 0;

    // A minus is part of a parameter only right after the letters: "\li-720" gives -720.
    const bool negative = (ch == '-');
    if (negative && !ReadCharFromFileWithCRLF(&ch))
        return UT_FALSE;
    if (UT_isDigit(ch))
    {
        // The magnitude saturates just past the int range.
        const int64_t kCap = (int64_t)INT_MAX + 1;
        int64_t magnitude = 0;
        unsigned int digits = 0;
        while (UT_isDigit(ch))
        {
            // The count of digits is bounded by the buffer size as well, so an endless run of
            // digits fails instead of looping.
            if (++digits >= kKeywordBufferSize)
                return UT_FALSE;
            // Clamping at every step keeps the product from overflowing 64 bits. "-2147483648"
            // reaches the cap exactly and becomes INT_MIN; "99999999999" without a minus becomes
            // INT_MAX.
            magnitude = magnitude * 10 + (ch - '0');
            if (magnitude > kCap)
                magnitude = kCap;
            if (!ReadCharFromFileWithCRLF(&ch))
                return UT_FALSE;
        }
        if (negative)
            *pParam = (int32_t)(-magnitude);
        else
            *pParam = (int32_t)(magnitude > INT_MAX ? INT_MAX : magnitude);
        *pParamUsed = UT_TRUE;
    }

    // One space or line end after a keyword is its delimiter and is consumed; any other character
    // is put back, to be read as text or as the next control.
    if (ch == ' ' || ch == '\n' || ch == '\r')
        return UT_TRUE;
    return SkipBackChar(ch);
}

UT_Boolean IE_Imp_RTF::ParseRTFKeyword()
{
    // ReadKeyword keeps its writes within kKeywordBufferSize bytes of this buffer.
    unsigned char keyword[kKeywordBufferSize];
    int32_t param = 0;
    UT_Boolean fParam = UT_FALSE;
    if (!ReadKeyword(keyword, &param, &fParam))
        return UT_FALSE;
    return TranslateKeyword(keyword, param, fParam);
}

UT_Boolean IE_Imp_RTF::HandleStarKeyword()
{
    // "\*" marks a destination that a reader may skip; overline is the one
    // such control word understood here.
    unsigned char keyword[kKeywordBufferSize];
    int32_t param = 0;
    UT_Boolean fParam = UT_FALSE;
    // After "\*" the first keyword read is the backslash of the control word that follows, seen as
    // a control symbol; only then is the word itself read. Any word other than "ol" is consumed
    // here and never translated.
    const bool haveWord = ReadKeyword(keyword, &param, &fParam) &&
                          strcmp((const char*)keyword, "\\") == 0 &&
                          ReadKeyword(keyword, &param, &fParam);
    if (haveWord && strcmp((const char*)keyword, "ol") == 0)
        return HandleOverline(toggleState(param, fParam));
    // The rest of the group is then skipped: ParseChar drops its text and Par and Sect do nothing
    // until the group's state is popped.
    m_currentRTFState.m_destinationState = RTFStateStore::rdsSkip;
    // The destination's data is skipped as data, not read as RTF.
    if (haveWord && strcmp((const char*)keyword, "bin") == 0)
        return _skipBinaryData(param);
    return UT_TRUE;
}

UT_Boolean IE_Imp_RTF::TranslateKeyword(const unsigned char* pKeyword, int32_t param,
                                        UT_Boolean fParam)
{
    // Unknown control words are ignored without failing; their parameter has already been
    // consumed.
    const KeywordEntry* entry = findKeyword(pKeyword);
    if (!entry)
        return UT_TRUE;

    RTFProps_ParaProps& para = m_currentRTFState.m_paraProps;
    // Worked out once here, though only the flag actions use it.
    const UT_Boolean on = toggleState(param, fParam);
    const bool skipping = m_currentRTFState.m_destinationState != RTFStateStore::rdsNorm;
    switch (entry->action)
    {
    case KeywordAction::CharFlag: return setCharFlag(on, entry->flag);
    case KeywordAction::CharFlagOff: return setCharFlag(UT_FALSE, entry->flag);
    // A bare "\fs" gives 24 half-points, which HandleFontSize turns into 12 points.
    case KeywordAction::FontSize: return HandleFontSize(fParam ? param : 24);
    case KeywordAction::Font: return HandleFace((uint32_t)param);
    case KeywordAction::Colour: return HandleColour((uint32_t)param);
    case KeywordAction::FontTable: return ReadFontTable();
    case KeywordAction::ColourTable: return ReadColourTable();
    case KeywordAction::Character: return ParseChar((UT_UCS2Char)entry->value);
    // ParseChar's result is dropped, so an escaped brace or backslash never fails the parse.
    case KeywordAction::Literal: ParseChar((UT_UCS2Char)entry->value); return UT_TRUE;
    case KeywordAction::SkipDestination:
        m_currentRTFState.m_destinationState = RTFStateStore::rdsSkip;
        return UT_TRUE;
    case KeywordAction::Columns:
        m_currentRTFState.m_sectionProps.m_numCols = (uint32_t)param;
        return UT_TRUE;
    case KeywordAction::FirstIndent: para.m_indentFirst = param; return UT_TRUE;
    case KeywordAction::LeftIndent: para.m_indentLeft = param; return UT_TRUE;
    case KeywordAction::RightIndent: para.m_indentRight = param; return UT_TRUE;
    case KeywordAction::SpaceBefore: para.m_spaceBefore = (uint32_t)param; return UT_TRUE;
    case KeywordAction::SpaceAfter: para.m_spaceAfter = (uint32_t)param; return UT_TRUE;
    case KeywordAction::LineSpacing:
        // A missing or zero parameter gives 360, the default spacing.
        para.m_lineSpaceVal = (fParam && param != 0) ? (double)param : 360.0;
        return UT_TRUE;
    case KeywordAction::LineMultiple:
        // "\slmult1" makes the spacing a multiple; "\slmult0" or a bare "\slmult" makes it exact.
        para.m_lineSpaceExact = (fParam && param != 0) ? UT_FALSE : UT_TRUE;
        return UT_TRUE;
    case KeywordAction::Justify:
        return SetParaJustification((RTFProps_ParaProps::ParaJustification)entry->value);
    case KeywordAction::TabStop: return AddTabstop(param);
    // A skipped destination's paragraphs are skipped with its text.
    case KeywordAction::Par: return skipping ? UT_TRUE : StartNewPara();
    case KeywordAction::Sect: return skipping ? UT_TRUE : StartNewSection();
    case KeywordAction::Plain: return ResetCharacterAttributes();
    case KeywordAction::Pard: return ResetParagraphAttributes();
    case KeywordAction::Sectd: return ResetSectionAttributes();
    case KeywordAction::UnicodeFallback:
        m_currentRTFState.m_unicodeAlternateSkipCount = param;
        m_currentRTFState.m_unicodeInAlternate = 0;
        return UT_TRUE;
    case KeywordAction::Unicode:
    {
        // Negative values stand for their 16-bit form.
        const UT_Boolean ok = ParseChar((UT_UCS2Char)(uint32_t)param);
        // The next that many characters reaching ParseChar are the substitute and are dropped.
        m_currentRTFState.m_unicodeInAlternate =
            m_currentRTFState.m_unicodeAlternateSkipCount;
        return ok;
    }
    case KeywordAction::Star: return HandleStarKeyword();
    case KeywordAction::Hex:
        // The main loop then reads the next two bytes as hexadecimal digits.
        m_currentRTFState.m_internalState = RTFStateStore::risHex;
        return UT_TRUE;
    case KeywordAction::AnsiCodePage:
        // A bare "\ansicpg" leaves the code page in effect unchanged.
        if (fParam)
            m_ansiCodePage = param;
        return UT_TRUE;
    case KeywordAction::BinaryData: return _skipBinaryData(param);
    }
    return UT_TRUE;
}

// ---------------------------------------------------------------------------
// Text and groups

UT_Boolean IE_Imp_RTF::ParseChar(UT_UCS2Char ch)
{
    // Text of a skipped destination is dropped before any Unicode substitute is counted against
    // it.
    if (m_currentRTFState.m_destinationState != RTFStateStore::rdsNorm)
        return UT_TRUE;
    if (m_currentRTFState.m_unicodeInAlternate > 0)
    {
        // A substitute of the Unicode escape before it.
        m_currentRTFState.m_unicodeInAlternate--;
        return UT_TRUE;
    }
    // Control characters below 0x20 other than tab, line feed, vertical tab and form feed are
    // dropped; the rest joins the pending text unless it is marked deleted.
    const bool text = ch >= 0x20 || ch == 0x09 || ch == 0x0A || ch == 0x0B || ch == 0x0C;
    if (text && !m_currentRTFState.m_charProps.m_deleted)
        return AddChar(ch);
    return UT_TRUE;
}

UT_Boolean IE_Imp_RTF::ParseByte(unsigned char byte)
{
    // ASCII is the same in every code page read here.
    if (byte < 0x80)
        return ParseChar(byte);
    // Bytes at or above 0x80 are mapped through the current font's code page, or the document's
    // when the font gives none.
    return ParseChar((UT_UCS2Char)UT_codePageByteToUnicode(byte, _textCodePage()));
}

int IE_Imp_RTF::_textCodePage() const
{
    // A font number without a table entry falls back to the document's code page, 1252 unless
    // "\ansicpg" set another.
    const RTFFontTableItem* pFont = GetNthTableFont(m_currentRTFState.m_charProps.m_fontNumber);
    return (pFont && pFont->m_textCodePage != 0) ? pFont->m_textCodePage : m_ansiCodePage;
}

UT_Boolean IE_Imp_RTF::AddChar(UT_UCS2Char ch)
{
    // Text is only gathered here; FlushStoredChars hands it over with the character formatting in
    // effect.
    return m_gbBlock.append(&ch, 1);
}

UT_Boolean IE_Imp_RTF::PushRTFState()
{
    // Fails the parse once kMaxOpenGroups states are saved, so the 10001st nested "{" ends the
    // import.
    if (m_stateStack.size() >= kMaxOpenGroups)
        return UT_FALSE;
    SavedGroup saved;
    // The count lets PopRTFState drop the stops this group adds; the copy itself carries none.
    saved.tabCount = m_currentRTFState.m_paraProps.m_tabStops.getItemCount();
    saved.state = copyWithoutTabStops(m_currentRTFState);
    m_stateStack.push_back(std::move(saved));
    m_currentRTFState.m_internalState = RTFStateStore::risNorm;
    return UT_TRUE;
}

UT_Boolean IE_Imp_RTF::PopRTFState()
{
    // An unmatched "}" fails the parse.
    if (m_stateStack.empty())
        return UT_FALSE;
    SavedGroup saved = std::move(m_stateStack.back());
    m_stateStack.pop_back();

    // The group's text takes the group's formatting.
    const UT_Boolean ok = FlushStoredChars(UT_FALSE);

    TabStops restored;
    // After a "\pard" in this group the saved state holds the outer stops; otherwise the outer
    // stops are the current list cut back to its length at the "{".
    if (saved.tabsTaken)
        restored.swapWith(saved.state->m_paraProps);
    else
    {
        _dropTabStopsFrom(saved.tabCount);
        restored.swapWith(m_currentRTFState.m_paraProps);
    }
    // Both tab lists are empty now, so that the copy copies none.
    m_currentRTFState = *saved.state;
    // The restored stops go back into the current state after the assignment, so the stop lists
    // move between states and are not copied.
    restored.swapWith(m_currentRTFState.m_paraProps);
    // A Unicode substitute still pending at the "}" does not carry past the group.
    m_currentRTFState.m_unicodeInAlternate = 0;
    return ok;
}

// Moves the stops in effect when the innermost group opened into its saved state, so that a
// "\pard" clearing the current stops does not lose the ones PopRTFState must restore; does nothing
// outside any group or a second time in the same group.
void IE_Imp_RTF::_takeTabStopsForGroup()
{
    if (m_stateStack.empty() || m_stateStack.back().tabsTaken)
        return;
    SavedGroup& group = m_stateStack.back();
    _dropTabStopsFrom(group.tabCount);
    TabStops held;
    held.swapWith(m_currentRTFState.m_paraProps);
    held.swapWith(group.state->m_paraProps);
    group.tabsTaken = true;
}

void IE_Imp_RTF::_dropTabStopsFrom(uint32_t count)
{
    RTFProps_ParaProps& para = m_currentRTFState.m_paraProps;
    // Removes stops from the end, both lists in step, until count remain; each removal adds one to
    // m_groupTabWork.
    while (para.m_tabStops.getItemCount() > count)
    {
        para.m_tabStops.deleteNthItem(para.m_tabStops.getItemCount() - 1);
        para.m_tabTypes.deleteNthItem(para.m_tabTypes.getItemCount() - 1);
        m_groupTabWork++;
    }
}

UT_Boolean IE_Imp_RTF::StartNewPara()
{
    // The forced flush emits a pending paragraph mark even with no text, so "\par\par" leaves an
    // empty paragraph between them.
    const UT_Boolean ok = FlushStoredChars(UT_TRUE);
    m_newParaFlagged = UT_TRUE;
    return ok;
}

UT_Boolean IE_Imp_RTF::StartNewSection()
{
    // The section mark is emitted ahead of the paragraph mark when both are pending.
    const UT_Boolean ok = FlushStoredChars(UT_TRUE);
    m_newParaFlagged = UT_TRUE;
    m_newSectionFlagged = UT_TRUE;
    return ok;
}

UT_Boolean IE_Imp_RTF::FlushStoredChars(UT_Boolean forceInsertPara)
{
    // Marks are emitted late, so that properties set after "\par" or
    // "\sect" and before the text belong to the new paragraph or section.
    const bool haveText = m_gbBlock.getLength() > 0;
    UT_Boolean ok = UT_TRUE;
    // Without text and without forcing, a pending mark waits, so a property change between "\par"
    // and the next text does not emit it early.
    if (m_newSectionFlagged && (forceInsertPara || haveText))
    {
        ok = ApplySectionAttributes();
        m_newSectionFlagged = UT_FALSE;
    }
    if (ok && m_newParaFlagged && (forceInsertPara || haveText))
    {
        ok = ApplyParagraphAttributes();
        m_newParaFlagged = UT_FALSE;
    }
    // Character formatting is applied only when there is text to take it.
    if (ok && haveText)
        ok = ApplyCharacterAttributes();
    return ok;
}

// ---------------------------------------------------------------------------
// Property setters

UT_Boolean IE_Imp_RTF::HandleBoolCharacterProp(UT_Boolean state, UT_Boolean* pBool)
{
    // Text gathered so far is handed over under the formatting it was read with before the flag
    // changes.
    const UT_Boolean ok = FlushStoredChars(UT_FALSE);
    *pBool = state;
    return ok;
}

UT_Boolean IE_Imp_RTF::HandleFontSize(int32_t sizeInHalfPoints)
{
    const UT_Boolean ok = FlushStoredChars(UT_FALSE);
    // RTF gives sizes in half-points: "\fs21" gives 10.5.
    m_currentRTFState.m_charProps.m_fontSize = sizeInHalfPoints * 0.5;
    return ok;
}

UT_Boolean IE_Imp_RTF::HandleU32CharacterProp(uint32_t val, uint32_t* pValue)
{
    const UT_Boolean ok = FlushStoredChars(UT_FALSE);
    *pValue = val;
    return ok;
}

UT_Boolean IE_Imp_RTF::HandleFace(uint32_t fontNumber)
{
    return HandleU32CharacterProp(fontNumber, &m_currentRTFState.m_charProps.m_fontNumber);
}

UT_Boolean IE_Imp_RTF::HandleColour(uint32_t colourNumber)
{
    return HandleU32CharacterProp(colourNumber, &m_currentRTFState.m_charProps.m_colourNumber);
}

UT_Boolean IE_Imp_RTF::SetParaJustification(RTFProps_ParaProps::ParaJustification just)
{
    // No flush here: paragraph properties take effect when the next paragraph mark is emitted.
    m_currentRTFState.m_paraProps.m_justification = just;
    return UT_TRUE;
}

UT_Boolean IE_Imp_RTF::AddTabstop(int32_t stopDist)
{
    RTFProps_ParaProps& para = m_currentRTFState.m_paraProps;
    // The stop's distance is stored in the vector's pointer slot; its type is left null.
    para.m_tabStops.addItem(reinterpret_cast<void*>((intptr_t)stopDist));
    para.m_tabTypes.addItem(nullptr);
    return UT_TRUE;
}

UT_Boolean IE_Imp_RTF::ResetCharacterAttributes()
{
    const UT_Boolean ok = FlushStoredChars(UT_FALSE);
    // Character properties return to their defaults only after pending text is handed over.
    m_currentRTFState.m_charProps = RTFProps_CharProps();
    return ok;
}

UT_Boolean IE_Imp_RTF::ResetParagraphAttributes()
{
    const UT_Boolean ok = FlushStoredChars(UT_FALSE);
    // Must come before the reset, which would otherwise lose the stops the enclosing group
    // restores at its "}".
    _takeTabStopsForGroup();
    m_currentRTFState.m_paraProps = RTFProps_ParaProps();
    return ok;
}

UT_Boolean IE_Imp_RTF::ResetSectionAttributes()
{
    const UT_Boolean ok = FlushStoredChars(UT_FALSE);
    // Section properties return to their defaults; a section mark still pending takes these.
    m_currentRTFState.m_sectionProps = RTFProps_SectionProps();
    return ok;
}
