// Importer of a small subset of Rich Text Format: groups, character and
// paragraph formatting, sections with a column count, the font and colour
// tables, special characters and the hexadecimal and Unicode escapes.  It
// appends to a loading document when it reads a file, and inserts at a
// position of an editable document when it pastes a memory buffer.
#ifndef LEKVANO_IE_IMP_RTF_H
#define LEKVANO_IE_IMP_RTF_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "ie_imp.h"
#include "ut_growbuf.h"
#include "ut_vector.h"

// One entry of the font table.
class RTFFontTableItem
{
public:
    // Numbered as GR_Font::FontFamilyEnum.
    enum FontFamilyEnum
    {
        ffNil = 0,
        ffRoman,
        ffSwiss,
        ffModern,
        ffScript,
        ffDecor,
        ffTech,
        ffBidi
    };
    enum FontPitch
    {
        fpDefault = 0
    };

    // The names are copied; an empty or null name is kept as null.
    RTFFontTableItem(FontFamilyEnum family, int32_t charSet, int32_t codepage, FontPitch pitch,
                     const unsigned char* panose, const char* szFontName,
                     const char* szAlternativeFontName);
    ~RTFFontTableItem();
    RTFFontTableItem(const RTFFontTableItem&) = delete;
    RTFFontTableItem& operator=(const RTFFontTableItem&) = delete;

    FontFamilyEnum m_family;
    int32_t m_charSet;
    int32_t m_codepage;
    FontPitch m_pitch;
    unsigned char m_panose[10];
    char* m_pFontName;
    char* m_pAlternativeFontName;
    // The code page of text in this font, named by the character set when
    // the entry gives one; 0 when text takes the document's code page.
    int32_t m_textCodePage = 0;
};

struct RTFProps_CharProps
{
    UT_Boolean m_deleted = UT_FALSE;
    UT_Boolean m_bold = UT_FALSE;
    UT_Boolean m_italic = UT_FALSE;
    UT_Boolean m_underline = UT_FALSE;
    UT_Boolean m_overline = UT_FALSE;
    UT_Boolean m_strikeout = UT_FALSE;
    UT_Boolean m_superscript = UT_FALSE;
    UT_Boolean m_subscript = UT_FALSE;
    double m_fontSize = 12.0; // points
    uint32_t m_fontNumber = 0;
    uint32_t m_colourNumber = 0;
    // "\v": text that is kept but not shown, as the RTF exporter marks it.
    UT_Boolean m_hidden = UT_FALSE;
};

struct RTFProps_ParaProps
{
    enum ParaJustification
    {
        pjLeft = 0,
        pjCentre = 1,
        pjRight = 2,
        pjFull = 3
    };

    RTFProps_ParaProps() = default;
    RTFProps_ParaProps(const RTFProps_ParaProps& other);
    // Copies the scalars and replaces both tab vectors' contents.
    RTFProps_ParaProps& operator=(const RTFProps_ParaProps& other);

    ParaJustification m_justification = pjLeft;
    uint32_t m_spaceBefore = 0; // twips
    uint32_t m_spaceAfter = 0;
    int32_t m_indentLeft = 0;
    int32_t m_indentRight = 0;
    int32_t m_indentFirst = 0;
    double m_lineSpaceVal = 240.0; // twips; 240 is one line
    // Set: the paragraph gets line height 1.0 whatever the spacing.
    UT_Boolean m_lineSpaceExact = UT_FALSE;
    UT_Vector m_tabStops; // signed twips, through intptr_t
    UT_Vector m_tabTypes; // always 0 (left)
};

struct RTFProps_SectionProps
{
    uint32_t m_numCols = 1;
};

// The state of one group; "{" saves a copy and "}" restores it.
struct RTFStateStore
{
    enum DestinationState
    {
        rdsNorm = 0,
        rdsSkip = 1
    };
    enum InternalState
    {
        risNorm = 0,
        risHex = 2
    };

    int32_t m_destinationState = rdsNorm;
    int32_t m_internalState = risNorm;
    RTFProps_CharProps m_charProps;
    RTFProps_ParaProps m_paraProps;
    RTFProps_SectionProps m_sectionProps;
    int32_t m_unicodeAlternateSkipCount = 1; // characters after each \u
    int32_t m_unicodeInAlternate = 0;        // substitutes still to drop
};

class IE_Imp_RTF : public IE_Imp, public IE_ImpRow<IE_Imp_RTF, IE_Format_RTF>
{
public:
    explicit IE_Imp_RTF(PD_Document* pDocument);
    ~IE_Imp_RTF() override;

    StatusCode importFile(const char* szFilename) override;
    StatusCode pasteFromBuffer(PD_DocumentRange* pDocRange, unsigned char* pData,
                               unsigned int lenData) override;

    // Registry row, with the functions of IE_ImpRow.
    static UT_Boolean RecognizeContents(const char* szBuf, unsigned int iNumbytes);

    // Control words and parameters are collected in buffers of this size,
    // terminator included; a longer one fails the parse.
    static const unsigned int kKeywordBufferSize = 256;

    // Null when n is not a defined font number.
    RTFFontTableItem* GetNthTableFont(uint32_t fontNum) const;
    // 0xRRGGBB; 0 when n is beyond the table.
    uint32_t GetNthTableColour(uint32_t colNum) const;

protected:
    StatusCode _writeHeader(FILE* fp);
    StatusCode _parseFile(FILE* fp);

    // Character sources: the file, or the paste buffer when there is none.
    UT_Boolean ReadCharFromFileWithCRLF(unsigned char* pCh);
    UT_Boolean ReadCharFromFile(unsigned char* pCh); // steps over CR and LF
    UT_Boolean SkipBackChar(unsigned char ch);

    UT_Boolean ReadKeyword(unsigned char* pKeyword, int32_t* pParam, UT_Boolean* pParamUsed);
    UT_Boolean ParseRTFKeyword();
    UT_Boolean TranslateKeyword(const unsigned char* pKeyword, int32_t param,
                                UT_Boolean fParam);
    UT_Boolean HandleStarKeyword();

    UT_Boolean ParseChar(UT_UCS2Char ch);
    // A byte of text, raw or escaped, in the code page of the font in effect.
    UT_Boolean ParseByte(unsigned char byte);
    UT_Boolean AddChar(UT_UCS2Char ch);
    UT_Boolean PushRTFState();
    UT_Boolean PopRTFState();
    UT_Boolean StartNewPara();
    UT_Boolean StartNewSection();
    UT_Boolean FlushStoredChars(UT_Boolean forceInsertPara);

    // Character property setters; each flushes pending text first.  The
    // control words of the flags (bold, italic, ...) name their flag in the
    // keyword table and set it through HandleBoolCharacterProp; the named
    // setters below are that call for one flag each.
    UT_Boolean HandleBoolCharacterProp(UT_Boolean state, UT_Boolean* pBool);
    UT_Boolean HandleDeleted(UT_Boolean on) { return setCharFlag(on, &RTFProps_CharProps::m_deleted); }
    UT_Boolean HandleBold(UT_Boolean on) { return setCharFlag(on, &RTFProps_CharProps::m_bold); }
    UT_Boolean HandleItalic(UT_Boolean on) { return setCharFlag(on, &RTFProps_CharProps::m_italic); }
    UT_Boolean HandleUnderline(UT_Boolean on) { return setCharFlag(on, &RTFProps_CharProps::m_underline); }
    UT_Boolean HandleOverline(UT_Boolean on) { return setCharFlag(on, &RTFProps_CharProps::m_overline); }
    UT_Boolean HandleStrikeout(UT_Boolean on) { return setCharFlag(on, &RTFProps_CharProps::m_strikeout); }
    UT_Boolean HandleSuperscript(UT_Boolean on) { return setCharFlag(on, &RTFProps_CharProps::m_superscript); }
    UT_Boolean HandleSubscript(UT_Boolean on) { return setCharFlag(on, &RTFProps_CharProps::m_subscript); }
    UT_Boolean setCharFlag(UT_Boolean state, UT_Boolean RTFProps_CharProps::*flag)
    {
        return HandleBoolCharacterProp(state, &(m_currentRTFState.m_charProps.*flag));
    }
    UT_Boolean HandleFontSize(int32_t sizeInHalfPoints);
    UT_Boolean HandleU32CharacterProp(uint32_t val, uint32_t* pValue);
    UT_Boolean HandleFace(uint32_t fontNumber);
    UT_Boolean HandleColour(uint32_t colourNumber);
    UT_Boolean SetParaJustification(RTFProps_ParaProps::ParaJustification just);
    UT_Boolean AddTabstop(int32_t stopDist);

    UT_Boolean ResetCharacterAttributes();
    UT_Boolean ResetParagraphAttributes();
    UT_Boolean ResetSectionAttributes();

    // Font and colour tables.
    UT_Boolean ReadFontTable();
    UT_Boolean ReadOneFontFromTable();
    UT_Boolean ReadColourTable();

    // Hand the current state and pending text to the document.
    UT_Boolean ApplyCharacterAttributes();
    UT_Boolean ApplyParagraphAttributes();
    UT_Boolean ApplySectionAttributes();

    // Tab stops that group starts and ends have copied or dropped: what the
    // group state costs beyond the control words themselves.
    uint64_t m_groupTabWork = 0;

private:
    // The code page that text bytes are read in: the current font's, else
    // the document's.
    int _textCodePage() const;
    // The data after "\binN": never RTF, whatever the destination.
    UT_Boolean _skipBinaryData(int32_t count);
    void _clearFontTable();
    UT_Boolean _readFontKeyword(RTFFontTableItem::FontFamilyEnum* pFamily, int32_t* pCharSet,
                                bool* pCharSetGiven, int32_t* pCodepage,
                                unsigned char* panose);
    UT_Boolean _readFontPanose(unsigned char* panose);
    void _storeFont(uint32_t fontNumber, RTFFontTableItem* pItem);
    UT_Boolean _readColourEntry();
    UT_Boolean _readColourComponent(const char* szName, int32_t* pValue);
    // An import appends; a paste inserts at the paste position and moves it
    // on, whether the insert succeeds or not.
    UT_Boolean _appendCharacterRun(const char** attributes);
    UT_Boolean _appendStrux(_PTStruxType pts, const char** attributes);
    UT_Boolean _isPasting() const { return m_pPasteBuffer != nullptr; }

    UT_GrowBuf m_gbBlock;           // characters not yet handed over
    UT_Boolean m_newParaFlagged;    // a paragraph mark is due
    UT_Boolean m_newSectionFlagged; // a section mark is due
    // What "{" saves.  The tab stops are not copied: a group shares those
    // around it, and at its end drops the ones it added or, when it reset
    // them, gets back the ones it took away.
    struct SavedGroup
    {
        std::unique_ptr<RTFStateStore> state; // tab stops only when taken
        uint32_t tabCount = 0;                // tab stops when the group began
        bool tabsTaken = false;               // the group reset its tab stops
    };
    // Before the group resets its tab stops: the innermost open group keeps
    // those it began with.
    void _takeTabStopsForGroup();
    // Drops the tab stops after the first count.
    void _dropTabStopsFrom(uint32_t count);

    // One saved state per open group.  Not a UT_Stack: that grows by a
    // fixed step, and deep nesting in a hostile file would cost quadratic
    // copying.
    std::vector<SavedGroup> m_stateStack;
    RTFStateStore m_currentRTFState;
    UT_Vector m_fontTable;   // owned RTFFontTableItem, by font number
    UT_Vector m_colourTable; // 0xRRGGBB through uintptr_t
    FILE* m_pImportFile;
    const unsigned char* m_pPasteBuffer;
    uint32_t m_lenPasteBuffer;
    const unsigned char* m_pCurrentCharInPasteBuffer;
    DocPos m_dposPaste;
    int32_t m_ansiCodePage; // "\ansicpg"; Windows-1252 unless the file says
};

#endif
