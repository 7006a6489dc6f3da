// Importer of Word binary documents. The Word-file library walks the file and
// calls back with characters, special characters and the section, paragraph
// and character-run records; this importer turns them into the document's
// structure marks, formats, text and pictures.
//
// The library's header is not included here (it defines short macros such as
// U32 and digit); its records are only named.
#ifndef LEKVANO_IE_IMP_MSWORD_97_H
#define LEKVANO_IE_IMP_MSWORD_97_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ie_imp.h"
#include "ie_imp_MsWord_97_notes.h"
#include "ie_imp_MsWord_97_paraprops.h"
#include "ie_imp_MsWord_97_runfonts.h"

struct _wvParseStruct;
struct _CHP;
struct _Blip;

class IE_Imp_MsWord_97 : public IE_Imp, public IE_ImpRow<IE_Imp_MsWord_97, IE_Format_MsWord_97>
{
public:
    explicit IE_Imp_MsWord_97(PD_Document* pDocument);
    ~IE_Imp_MsWord_97() override;

    StatusCode importFile(const char* szFilename) override;
    StatusCode pasteFromBuffer(PD_DocumentRange* pDocRange, unsigned char* pData,
                               unsigned int lenData) override;

    // Registry row, with the functions of IE_ImpRow.
    static UT_Boolean RecognizeContents(const char* szBuf, unsigned int iNumbytes);

    // Reached from the library's callbacks. tag is the library's wvTag.
    int _charData(UT_UCS2Char* pText, int len);
    int _docProc(_wvParseStruct* ps, int tag);
    StatusCode _eleProc(_wvParseStruct* ps, int tag, void* props, int dirty);
    // width and height in twips.
    StatusCode _handleImage(_Blip* blip, long width, long height);

    // Picture anchors met by the special-character callback.
    void _handlePictureAnchor(_wvParseStruct* ps, _CHP* achp);
    void _handleDrawnObjectAnchor(_wvParseStruct* ps);

    // Field begin (0x13), separator (0x14) or end (0x15).
    void _fieldMark(_wvParseStruct* ps, UT_UCS2Char ch);
    // Whether a character met now belongs to a field instruction.
    bool _inFieldInstruction(const _wvParseStruct* ps) const;

    // Stores a character of text that needs no conversion or check, and
    // says whether it was one; the common case, kept short.
    bool _appendPlainChar(const _wvParseStruct* ps, UT_UCS2Char ch, int chartype);
    // Stores one character of text, flushing when the buffer is full.
    void _appendChar(UT_UCS2Char ch);
    void _flush();

    // The language whose code page decodes an 8-bit character of the
    // current run that the library gives with the language lid.
    uint16_t _codePageLanguage(uint16_t lid) const;
    // Whether the current run's text is left out: deleted in a revision,
    // in the text of a note that is left out, or the mark that ends a table
    // row.
    bool _dropsCharacter(UT_UCS2Char ch) const;
    // A character left out: a note whose reference it is goes with it.
    void _leaveOut(_wvParseStruct* ps);
    // An auto-numbered footnote or endnote mark (special character 0x02).
    void _noteMark(_wvParseStruct* ps);

    // An exception met inside a callback ends the import with this status;
    // the callbacks do nothing more once it is set.
    void _failWalk(StatusCode status);
    bool _walkFailed() const { return m_iWalkFailure != STATUS_OK; }

private:
    StatusCode _beginSection(const void* props);
    void _endSection();
    StatusCode _beginParagraph(_wvParseStruct* ps, const void* props);
    StatusCode _beginCharRun(_wvParseStruct* ps, const void* props);
    // fontCode is -1 without a parse state.
    void _buildRunProps(_wvParseStruct* ps, const _CHP* chp, int fontCode, std::string& text);
    void _appendFontFamily(_wvParseStruct* ps, int fontCode, std::string& text);
    void _setRunCodePage(_wvParseStruct* ps, int fontCode, uint16_t runLanguage);
    // start: where the run begins.
    int _runFont(_wvParseStruct* ps, const _CHP* chp, uint32_t start);
    // Where the paragraph or run whose element the library reports begins.
    uint32_t _elementStart(const _wvParseStruct* ps, bool& firstMet);
    void _appendRaised(const std::string& text);
    // Writes text raised, in the current run's format otherwise.
    void _writeRaised(UT_UCS2Char* text, size_t length);
    // How the run that begins at start meets a note's own mark: at its
    // reference, or at the start of the note's text.
    void _ownMarkRun(uint32_t start);
    // kind is a _PTStruxType, or kCharacterRun for the formatting of the
    // characters that follow.
    static const int kCharacterRun = -1;
    StatusCode _appendProps(int kind, const std::string& text);

    UT_UCS2Char* m_pTextRun;
    uint16_t m_iTextRunLength;
    StatusCode m_iError;
    int32_t m_iImageCount;
    // The font-family piece of each font code met in the file being read,
    // empty for a font without a name: the library builds a name afresh for
    // every call.
    std::unordered_map<int, std::string> m_fontFamilies;
    // The property text of each run format met in the file being read, by
    // a key made of the format's fields.
    std::unordered_map<uint64_t, std::string> m_runTexts;
    // The in-result flag of each open field, innermost last, and how many
    // of them are false: field instructions are not text, and neither is
    // anything nested in one.
    std::vector<bool> m_fieldInResult;
    size_t m_iFieldsInInstruction;
    // The language lid standing for the current run's code page in a Word
    // 6/7 file, 0 where the character's own language decides.
    uint16_t m_iRunLanguage = 0;
    bool m_bRunDeleted = false;
    // Inside the text of a note whose reference was deleted.
    bool m_bInLeftOutNote = false;
    // Inside the paragraph that only holds a table row's end mark.
    bool m_bInRowEnd = false;
    // Whether the last paragraph was a table cell's.
    bool m_bInTable = false;
    // The property text of the current run, for the formats a note number
    // needs around it.
    std::string m_runProps;
    // The property text of the paragraph being begun.
    std::string m_paraProps;
    IE_Imp_MsWord_97_Notes m_notes;
    IE_Imp_MsWord_97_RunFonts m_runFonts;
    IE_Imp_MsWord_97_ParaProps m_fileFormats;
    // The style of the current paragraph.
    int m_iParagraphStyle = 0;
    // Whether a paragraph and a run have begun in this walk.
    bool m_bParagraphMet = false;
    bool m_bRunMet = false;
    StatusCode m_iWalkFailure = STATUS_OK;
    // How many of the current run's characters still to be written are a
    // note's own mark, to be raised.
    uint32_t m_ownMarkLeft = 0;
};

// Callbacks registered with the library; each finds the importer in the
// parse state's user data. Declared where the library's header was included
// first, since their types are the library's.
#ifdef MSWORDVIEW_HEADER
extern "C" {
int CharProc(wvParseStruct* ps, U16 eachchar, U8 chartype, U16 lid) noexcept;
int SpecCharProc(wvParseStruct* ps, U16 eachchar, CHP* achp) noexcept;
int ElementProc(wvParseStruct* ps, wvTag tag, void* props, int dirty) noexcept;
int DocProc(wvParseStruct* ps, wvTag tag) noexcept;
}
#endif

#endif
