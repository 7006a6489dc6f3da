// Word binary importer: set-up of the Word-file library, the character flow
// with its field rules, the section/paragraph/run formats and the pictures.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "fg_Graphic.h"
#include "ie_imp.h"
#include "ie_impGraphic.h"
#include "pd_Document.h"
#include "ut_bytebuf.h"
#include "ut_codepage.h"
#include "ut_string.h"
#include "ut_units.h"

// Last: the library's header defines short macros (U32, digit, ...).
#include <wv.h>
#include <gsf/gsf-input-memory.h>

#include "ie_imp_MsWord_97.h"
#include "ie_imp_MsWord_97_comments.h"
#include "ie_imp_MsWord_97_streams.h"

namespace
{

const uint16_t kTextRunCapacity = 256;

// Bound on the remembered run texts of a document with very many different
// formats; the memory then goes back and remembering starts over.
const size_t kMaxRunTexts = 4096;

// Word's colour indexes 1 to 16, as red, green, blue in hex.
const char* const word_colors[16] = {
    "000000", "0000ff", "00ffff", "00ff00", "ff00ff", "ff0000", "ffff00", "ffffff",
    "000080", "008080", "008000", "800080", "800000", "808000", "808080", "c0c0c0",
};

// The library keeps process-wide state that has to be set up once before the
// first file is opened.
void startWordLibrary()
{
    static const bool started = (wvInit(), true);
    (void)started;
}

IE_Imp_MsWord_97* importerOf(wvParseStruct* ps)
{
    return ps ? static_cast<IE_Imp_MsWord_97*>(ps->userData) : nullptr;
}

void appendInches(std::string& text, long long twips)
{
    UT_appendFixedRatio(text, twips, UT_kTwipsPerInch, 4);
    text += "in";
}

template <typename Integer>
void appendInteger(std::string& text, Integer value)
{
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
}

void appendPiece(std::string& text, std::string_view name, std::string_view value)
{
    text += name;
    text += ':';
    text += value;
    text += ';';
}

void appendInchesPiece(std::string& text, std::string_view name, long long twips)
{
    text += name;
    text += ':';
    appendInches(text, twips);
    text += ';';
}

// "%f" with "." whatever the locale.
std::string fixedSix(double value)
{
    char buf[64];
    const std::to_chars_result r =
        std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, 6);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.000000");
}

// Pieces end in ";" while the text is built; the document refuses a text
// that ends in one.
void cutLastSeparator(std::string& text)
{
    if (!text.empty() && text.back() == ';')
        text.pop_back();
}

bool isFieldMark(U16 ch) { return ch == 0x13 || ch == 0x14 || ch == 0x15; }

// The library converts 8-bit text by language; a language of each code page
// that a font's character set names stands for that code page.  0 where the
// set names none of the code pages the library converts by language (ANSI,
// default, symbol, the double-byte and OEM sets, unknown ones).
U16 languageOfCodePage(int codePage)
{
    switch (codePage)
    {
    case 1251: return 0x0419; // Cyrillic
    case 1250: return 0x0405; // Central European
    case 1253: return 0x0408; // Greek
    case 1254: return 0x041F; // Turkish
    case 1255: return 0x040D; // Hebrew
    case 1256: return 0x0401; // Arabic
    case 1257: return 0x0425; // Baltic
    case 1258: return 0x042A; // Vietnamese
    case 874: return 0x041E;  // Thai
    default: return 0;
    }
}

U16 languageOfCharacterSet(U8 chs)
{
    return languageOfCodePage(UT_codePageOfCharacterSet(chs));
}

// Reads what remains of a library stream.
void readWholeStream(wvStream* stream, UT_ByteBuf& bytes)
{
    unsigned char chunk[4096];
    for (;;)
    {
        const U32 size = wvStream_size(stream);
        const U32 pos = wvStream_tell(stream);
        if (pos >= size)
            break;
        const size_t want = std::min<size_t>(sizeof(chunk), size - pos);
        const U32 got = wvStream_read(chunk, 1, want, stream);
        if (got == 0 || got > want)
            break;
        bytes.append(chunk, got);
    }
}

// Word shows an inline picture at its goal size times its scale, which is
// in tenths of a percent; a scale of 0 is none given.  Rounded to the
// nearest twip; the largest goal times the largest scale fits.
long shownTwips(S16 goal, U16 scale)
{
    if (scale == 0)
        return goal;
    const long long thousandths = (long long)goal * scale;
    return (long)((thousandths >= 0 ? thousandths + 500 : thousandths - 500) / 1000);
}

} // namespace

// ---------------------------------------------------------------------------
// Registry row

UT_Boolean IE_Imp_MsWord_97::RecognizeContents(const char* szBuf, unsigned int iNumbytes)
{
    if (!szBuf)
        return UT_FALSE;
    if (iNumbytes > 2107 && memcmp(szBuf + 2080, "Microsoft Word 6.0 Document", 27) == 0)
        return UT_TRUE;
    if (iNumbytes > 2106 && memcmp(szBuf + 2080, "Documento Microsoft Word 6", 26) == 0)
        return UT_TRUE;
    if (iNumbytes > 2121 && memcmp(szBuf + 2112, "MSWordDoc", 9) == 0)
        return UT_TRUE;
    if (iNumbytes <= 8)
        return UT_FALSE;
    static const struct
    {
        const char* bytes;
        size_t length;
    } kSignatures[] = {
        {"\x31\xBE\x00\x00", 4},
        {"\x50\x4F\x5E\x51\x60", 5},
        {"\xFE\x37\x00\x23", 4},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8},
        {"\xDB\xA5\x2D\x00\x00\x00", 6},
    };
    for (const auto& sig : kSignatures)
        if (memcmp(szBuf, sig.bytes, sig.length) == 0)
            return UT_TRUE;
    return UT_FALSE;
}

// ---------------------------------------------------------------------------
// Set-up and character flow

IE_Imp_MsWord_97::IE_Imp_MsWord_97(PD_Document* pDocument)
    : IE_Imp(pDocument),
      m_pTextRun(static_cast<UT_UCS2Char*>(calloc(kTextRunCapacity, sizeof(UT_UCS2Char)))),
      m_iTextRunLength(0),
      m_iError(STATUS_OK),
      m_iImageCount(0),
      m_iFieldsInInstruction(0)
{
}

IE_Imp_MsWord_97::~IE_Imp_MsWord_97() { free(m_pTextRun); }

StatusCode IE_Imp_MsWord_97::pasteFromBuffer(PD_DocumentRange*, unsigned char*, unsigned int)
{
    return STATUS_FAILED;
}

StatusCode IE_Imp_MsWord_97::importFile(const char* szFilename)
{
    FILE* fp = szFilename ? fopen(szFilename, "rb") : nullptr;
    if (!fp)
    {
        m_iError = STATUS_INPUT_UNREADABLE;
        return m_iError;
    }
    fclose(fp);

    startWordLibrary();
    m_fontFamilies.clear();  // font codes belong to one file
    m_runTexts.clear();
    m_fieldInResult.clear();
    m_iFieldsInInstruction = 0;
    m_iRunLanguage = 0;
    m_bRunDeleted = m_bInLeftOutNote = m_bInRowEnd = m_bInTable = false;
    m_bParagraphMet = m_bRunMet = false;
    m_iParagraphStyle = 0;
    m_runFonts = IE_Imp_MsWord_97_RunFonts();
    m_runProps.clear();
    m_ownMarkLeft = 0;
    m_iWalkFailure = STATUS_OK;
    // Zeroed, so that freeing after a refusal only sees null pointers.
    wvParseStruct ps;
    memset(&ps, 0, sizeof(ps));
    // The library takes references of its own to the mapping and gives
    // them back when it is freed; this one is ours, released after that.
    const wordStreams::MappedFile mapped = wordStreams::mapFile(szFilename);
    std::vector<char> path(szFilename, szFilename + strlen(szFilename) + 1);
    const int refused = mapped ? wvInitParser_gsf(&ps, mapped.get()) : wvInitParser(&ps, path.data());
    if (refused != 0)
    {
        wvOLEFree(&ps);
        m_iError = STATUS_MALFORMED_INPUT;
        return m_iError;
    }
    wordStreams::readStreamsFromMemory(&ps);

    // The text store takes the main text in one block.  The count comes
    // from the file: no more characters than its text stream has bytes.
    if (ps.mainfd)
        m_pDocument->reserveText(std::min<U32>(ps.fib.ccpText, wvStream_size(ps.mainfd)));

    ps.userData = this;
    ps.fieldstate = 0;
    ps.fieldmiddle = 0;
    m_notes.read(&ps);
    m_fileFormats.read(&ps);
    IE_Imp_MsWord_97_Comments::withholdUnsafeTables(&ps);
    wvSetElementHandler(&ps, ElementProc);
    wvSetCharHandler(&ps, CharProc);
    wvSetSpecialCharHandler(&ps, SpecCharProc);
    wvSetDocumentHandler(&ps, DocProc);
    wvText(&ps);
    // A walk that stopped before the document's end leaves text behind.
    if (!_walkFailed())
        _flush();
    wvOLEFree(&ps);

    m_iError = m_iWalkFailure;
    return m_iError;
}

void IE_Imp_MsWord_97::_failWalk(StatusCode status)
{
    if (m_iWalkFailure == STATUS_OK)
        m_iWalkFailure = status;
    // The text of a failed walk is never added; forgotten, it cannot reach
    // a later import either.
    m_iTextRunLength = 0;
}

int IE_Imp_MsWord_97::_charData(UT_UCS2Char* pText, int len)
{
    if (len <= 0)
        return 0;
    if (!m_pDocument->appendSpan(pText, (unsigned int)len))
        m_iError = STATUS_FAILED;
    return 0;
}

void IE_Imp_MsWord_97::_flush()
{
    // Characters may still be stored after a failed walk, never added.
    if (m_iTextRunLength == 0 || _walkFailed())
        return;
    // A note's own mark leads the run's text.
    const uint16_t raised = uint16_t(std::min<uint32_t>(m_ownMarkLeft, m_iTextRunLength));
    if (raised > 0)
    {
        m_ownMarkLeft -= raised;
        _writeRaised(m_pTextRun, raised);
    }
    _charData(m_pTextRun + raised, m_iTextRunLength - raised);
    m_iTextRunLength = 0;
}

inline bool IE_Imp_MsWord_97::_appendPlainChar(const _wvParseStruct* ps, UT_UCS2Char ch, int chartype)
{
    // Control characters (all below a blank), 8-bit text, fields, deleted
    // text and a full buffer each need more; a character with none of them
    // is stored as it is; after a failed walk it is never added.
    const bool plain = chartype == 0 && ch >= 0x0020 && ps->fieldstate == 0 && !m_bRunDeleted &&
                       !m_bInLeftOutNote && m_iTextRunLength + 1 < kTextRunCapacity;
    if (plain)
        m_pTextRun[m_iTextRunLength++] = ch;
    return plain;
}

void IE_Imp_MsWord_97::_appendChar(UT_UCS2Char ch)
{
    m_pTextRun[m_iTextRunLength++] = ch;
    if (m_iTextRunLength >= kTextRunCapacity)
        _flush();
}

void IE_Imp_MsWord_97::_fieldMark(_wvParseStruct* ps, UT_UCS2Char ch)
{
    // The depth and the current field's in-result flag live in the parse
    // state.  Each open field's flag is also kept here, so that an outer
    // field's result goes on after a field nested in it ends, and a field
    // nested in an instruction stays instruction, result and all.
    switch (ch)
    {
    case 0x13:
        _flush();
        m_fieldInResult.push_back(false);
        m_iFieldsInInstruction++;
        ps->fieldstate++;
        ps->fieldmiddle = 0;
        break;
    case 0x14:
        if (!m_fieldInResult.empty() && !m_fieldInResult.back())
        {
            m_fieldInResult.back() = true;
            m_iFieldsInInstruction--;
        }
        ps->fieldmiddle = 1;
        break;
    case 0x15:
        ps->fieldstate--;
        if (!m_fieldInResult.empty())
        {
            if (!m_fieldInResult.back())
                m_iFieldsInInstruction--;
            m_fieldInResult.pop_back();
        }
        // An end with no field open leaves nothing to go back to.
        ps->fieldmiddle = !m_fieldInResult.empty() && m_fieldInResult.back() ? 1 : 0;
        break;
    }
}

bool IE_Imp_MsWord_97::_inFieldInstruction(const _wvParseStruct* ps) const
{
    return ps->fieldstate != 0 && (!ps->fieldmiddle || m_iFieldsInInstruction > 0);
}

int IE_Imp_MsWord_97::_docProc(_wvParseStruct* ps, int tag)
{
    _flush();
    // The library reads the style sheet when the walk begins.
    if (tag == DOCBEGIN && ps)
        m_runFonts.read(ps);
    return 0;
}

uint16_t IE_Imp_MsWord_97::_codePageLanguage(uint16_t lid) const
{
    return m_iRunLanguage != 0 ? m_iRunLanguage : lid;
}

bool IE_Imp_MsWord_97::_dropsCharacter(UT_UCS2Char ch) const
{
    return m_bRunDeleted || m_bInLeftOutNote || (m_bInRowEnd && ch == 0x0007);
}

void IE_Imp_MsWord_97::_leaveOut(_wvParseStruct* ps)
{
    // A reference with a mark of its own is an ordinary character.
    if (m_bRunDeleted && ps->currentcp < ps->fib.ccpText)
        m_notes.reference(ps->currentcp, true);
}

uint32_t IE_Imp_MsWord_97::_elementStart(const _wvParseStruct* ps, bool& firstMet)
{
    // The library reports a paragraph or run of text kept in one piece at
    // the position of the character before it, the document's first
    // excepted; in text of many pieces, at its own.
    const bool first = !firstMet;
    firstMet = true;
    return ps->fib.fComplex || first ? ps->currentcp : ps->currentcp + 1;
}

void IE_Imp_MsWord_97::_noteMark(_wvParseStruct* ps)
{
    // References stand in the main text; each note's text begins with its
    // own mark, which takes its reference's number.
    const uint32_t cp = ps->currentcp;
    std::string number;
    size_t note = 0;
    if (cp < ps->fib.ccpText)
        number = m_notes.reference(cp, _dropsCharacter(0x0002));
    else if (m_notes.noteTextAt(IE_Imp_MsWord_97_Notes::kFootnote, cp, note))
        number = m_notes.noteNumber(IE_Imp_MsWord_97_Notes::kFootnote, note);
    else if (m_notes.noteTextAt(IE_Imp_MsWord_97_Notes::kEndnote, cp, note))
        number = m_notes.noteNumber(IE_Imp_MsWord_97_Notes::kEndnote, note);
    if (!number.empty() && !_dropsCharacter(0x0002))
        _appendRaised(number);
}

namespace
{

const char kRaised[] = "text-position: superscript";

bool isRaised(const std::string& props) { return props.find(kRaised) != std::string::npos; }

} // namespace

void IE_Imp_MsWord_97::_appendRaised(const std::string& text)
{
    _flush();
    std::vector<UT_UCS2Char> chars(text.begin(), text.end());
    _writeRaised(chars.data(), chars.size());
}

void IE_Imp_MsWord_97::_writeRaised(UT_UCS2Char* text, size_t length)
{
    static const char kLowered[] = "text-position: subscript";
    const bool raised = isRaised(m_runProps);
    if (!raised)
    {
        std::string props = m_runProps;
        const size_t lowered = props.find(kLowered);
        if (lowered != std::string::npos)
            props.replace(lowered, sizeof(kLowered) - 1, kRaised);
        else
            props += props.empty() ? kRaised : std::string(";") + kRaised;
        _appendProps(kCharacterRun, props);
    }
    _charData(text, (int)length);
    if (!raised)
        _appendProps(kCharacterRun, m_runProps);
}

void IE_Imp_MsWord_97::_ownMarkRun(uint32_t start)
{
    // A note with a mark of its own has that mark, as ordinary text, at its
    // reference and again at the start of its text, where files may leave
    // it unraised (LibreOffice gives it a style of its own there): raised
    // at the reference, it is raised at the note too.
    m_ownMarkLeft = m_notes.ownMarkRun(start, isRaised(m_runProps));
}

namespace
{

// The library's frames are C: nothing may unwind through them.  An
// exception ends the import with a failure; the walk that goes on finds
// the importer done.
template <typename Body>
int guarded(wvParseStruct* ps, Body&& body) noexcept
{
    IE_Imp_MsWord_97* imp = importerOf(ps);
    if (!imp || imp->_walkFailed())
        return 0;
    try
    {
        return body(imp);
    }
    catch (const std::bad_alloc&)
    {
        imp->_failWalk(STATUS_OUT_OF_MEMORY);
    }
    catch (...)
    {
        imp->_failWalk(STATUS_FAILED);
    }
    return 0;
}

int handleChar(IE_Imp_MsWord_97* imp, wvParseStruct* ps, U16 eachchar, U8 chartype, U16 lid)
{
    if (chartype != 0)
        eachchar = wvHandleCodePage(eachchar, imp->_codePageLanguage(lid));
    if (chartype == 1 && eachchar == 0x0092)
        eachchar = 0x0027;

    switch (eachchar)
    {
    case 0x000B: // line break
        eachchar = 0x000A;
        break;
    case 0x000C: // page break or section mark
        imp->_flush();
        break;
    case 0x000D: // paragraphs come from the element callback
        return 0;
    case 0x000E: // column break
        eachchar = 0x000B;
        break;
    case 0x0013:
    case 0x0014:
    case 0x0015:
        imp->_fieldMark(ps, eachchar);
        return 0;
    case 0x001E: // non-breaking hyphen
        eachchar = 0x2011;
        break;
    case 0x001F: // optional hyphen
        eachchar = 0x00AD;
        break;
    default:
        break;
    }

    if (imp->_inFieldInstruction(ps))
        return 0;
    if (imp->_dropsCharacter(eachchar))
    {
        imp->_leaveOut(ps);
        return 0;
    }
    imp->_appendChar(eachchar);
    return 0;
}

// Out of line, so that the common case in CharProc stays a few
// instructions without the frame all of this needs.
[[gnu::noinline]] int handleCharGuarded(wvParseStruct* ps, U16 eachchar, U8 chartype, U16 lid) noexcept
{
    return guarded(ps, [&](IE_Imp_MsWord_97* imp) { return handleChar(imp, ps, eachchar, chartype, lid); });
}

int handleSpecialChar(IE_Imp_MsWord_97* imp, wvParseStruct* ps, U16 eachchar, CHP* achp)
{
    if (isFieldMark(eachchar))
    {
        imp->_fieldMark(ps, eachchar);
        return 0;
    }
    // A picture in a field's result is the result.
    if (imp->_inFieldInstruction(ps))
        return 0;
    // A reference left out takes its note with it.
    if (eachchar == 0x0002)
    {
        imp->_noteMark(ps);
        return 0;
    }
    if (imp->_dropsCharacter(eachchar))
        return 0;

    if (eachchar == 0x0001)
    {
        if (achp && !achp->fOle2)
            imp->_handlePictureAnchor(ps, achp);
    }
    else if (eachchar == 0x0008)
    {
        imp->_handleDrawnObjectAnchor(ps);
    }
    return 0;
}

} // namespace

extern "C" int CharProc(wvParseStruct* ps, U16 eachchar, U8 chartype, U16 lid) noexcept
{
    IE_Imp_MsWord_97* imp = importerOf(ps);
    if (imp && imp->_appendPlainChar(ps, eachchar, chartype))
        return 0;
    return handleCharGuarded(ps, eachchar, chartype, lid);
}

extern "C" int SpecCharProc(wvParseStruct* ps, U16 eachchar, CHP* achp) noexcept
{
    return guarded(ps, [&](IE_Imp_MsWord_97* imp) { return handleSpecialChar(imp, ps, eachchar, achp); });
}

extern "C" int ElementProc(wvParseStruct* ps, wvTag tag, void* props, int dirty) noexcept
{
    return guarded(ps, [&](IE_Imp_MsWord_97* imp) { return (int)imp->_eleProc(ps, tag, props, dirty); });
}

extern "C" int DocProc(wvParseStruct* ps, wvTag tag) noexcept
{
    return guarded(ps, [&](IE_Imp_MsWord_97* imp) { return imp->_docProc(ps, tag), 0; });
}

// ---------------------------------------------------------------------------
// Formatting

StatusCode IE_Imp_MsWord_97::_eleProc(_wvParseStruct* ps, int tag, void* props, int)
{
    switch (tag)
    {
    case SECTIONBEGIN:
        return _beginSection(props);
    case SECTIONEND:
        _endSection();
        return STATUS_OK;
    case PARABEGIN:
        return _beginParagraph(ps, props);
    case CHARPROPBEGIN:
        return _beginCharRun(ps, props);
    default:
        return STATUS_OK;
    }
}

StatusCode IE_Imp_MsWord_97::_appendProps(int kind, const std::string& text)
{
    const char* attributes[] = {"PROPS", text.c_str(), nullptr};
    UT_Boolean ok;
    if (kind == kCharacterRun)
        ok = m_pDocument->appendFmt(attributes);
    else
        ok = m_pDocument->appendStrux((_PTStruxType)kind, attributes);
    return ok ? STATUS_OK : STATUS_OUT_OF_MEMORY;
}

StatusCode IE_Imp_MsWord_97::_beginSection(const void* props)
{
    _flush();
    const SEP* sep = static_cast<const SEP*>(props);
    if (!sep)
        return STATUS_OK;

    std::string text;
    appendInchesPiece(text, "page-margin-left", (U32)sep->dxaLeft);
    appendInchesPiece(text, "page-margin-right", (U32)sep->dxaRight);
    appendInchesPiece(text, "page-margin-top", (S32)sep->dyaTop);
    appendInchesPiece(text, "page-margin-bottom", (S32)sep->dyaBottom);
    if (sep->ccolM1 != 0)
    {
        text += "columns:";
        appendInteger(text, sep->ccolM1 + 1);
        text += ';';
        appendInchesPiece(text, "column-gap", (S32)sep->dxaColumns);
    }
    appendInchesPiece(text, "section-space-after", (U32)sep->dzaGutter);
    cutLastSeparator(text);
    m_bInRowEnd = false;
    m_bInTable = false;
    return _appendProps(STRUX_SECTION, text);
}

void IE_Imp_MsWord_97::_endSection()
{
    // A section mark must not become a page break.
    if (m_iTextRunLength > 0 && m_pTextRun[m_iTextRunLength - 1] == 0x000C)
        m_iTextRunLength--;
}

StatusCode IE_Imp_MsWord_97::_beginParagraph(_wvParseStruct* ps, const void* props)
{
    _flush();
    const PAP* pap = static_cast<const PAP*>(props);
    if (!pap)
        return STATUS_OK;

    // A table row's end mark ends the row; it is no paragraph of its own.
    // Only a row after a cell is one: the library gives some files a single
    // paragraph, flagged so, that holds the whole text.
    // The library's record, mended where it falls short of the file.
    const uint32_t start = ps ? _elementStart(ps, m_bParagraphMet) : 0;
    PAP mended;
    if (ps)
        pap = &m_fileFormats.mendParagraph(ps, start, *pap, mended);

    m_bInRowEnd = pap->fTtp != 0 && m_bInTable;
    m_bInTable = pap->fInTable != 0;
    m_iParagraphStyle = pap->istd;
    m_bInLeftOutNote = ps && m_notes.leftOut(start);
    if (m_bInRowEnd || m_bInLeftOutNote)
        return STATUS_OK;

    static const char* const kAlign[] = {"left", "center", "right", "justify", "justify"};
    // Kept between paragraphs, so that its buffer is not made anew each time.
    std::string& text = m_paraProps;
    text = "text-align:";
    if (pap->jc < 5)
        text += kAlign[pap->jc];
    text += ';';

    if (pap->lspd.fMultLinespace != 0)
    {
        text += "line-height:";
        UT_appendFixedRatio(text, pap->lspd.dyaLine, 240, 1);
        text += ';';
    }
    if (pap->dxaRight != 0)
        appendInchesPiece(text, "margin-right", pap->dxaRight);
    if (pap->dxaLeft != 0)
        appendInchesPiece(text, "margin-left", pap->dxaLeft);
    if (pap->dxaLeft1 != 0)
        appendInchesPiece(text, "text-indent", pap->dxaLeft1);
    if (pap->dyaBefore != 0)
    {
        text += "margin-top:";
        appendInteger(text, pap->dyaBefore / UT_kTwipsPerPoint);
        text += "pt;";
    }
    if (pap->dyaAfter != 0)
    {
        text += "margin-bottom:";
        appendInteger(text, pap->dyaAfter / UT_kTwipsPerPoint);
        text += "pt;";
    }
    if (pap->fKeep)
        text += "keep-together:yes;";
    if (pap->fKeepFollow)
        text += "keep-with-next:yes;";
    if (pap->fWidowControl == 0)
        text += "orphans:0;widows:0;";

    // The count comes from the file: the arrays hold 64 stops.
    const int tabs = std::min<int>(pap->itbdMac, itbdMax);
    if (tabs > 0)
    {
        static const char kTabKind[] = {'L', 'C', 'R', 'D', 'B', 'L', 'L', 'L'};
        text += "tabstops:";
        for (int i = 0; i < tabs; i++)
        {
            appendInches(text, pap->rgdxaTab[i]);
            text += '/';
            text += kTabKind[pap->rgtbd[i].jc & 7];
            text += ',';
        }
        text.back() = ';';
    }

    cutLastSeparator(text);
    const StatusCode status = _appendProps(STRUX_BLOCK, text);
    // The break is the paragraph's first character: ending the previous
    // paragraph with it would leave an empty line at the new page's top.
    UT_UCS2Char pageBreak = 0x000C;
    if (pap->fPageBreakBefore)
        m_pDocument->appendSpan(&pageBreak, 1);
    return status;
}

void IE_Imp_MsWord_97::_appendFontFamily(_wvParseStruct* ps, int fontCode, std::string& text)
{
    auto found = m_fontFamilies.find(fontCode);
    if (found == m_fontFamilies.end())
    {
        // The name comes from the file: separators in it would split or
        // inject properties.
        std::string family;
        if (char* name = wvGetFontnameFromCode(&ps->fonts, fontCode))
        {
            for (const char* p = name; *p; p++)
                if (*p != ';' && *p != ':')
                    family += *p;
            free(name);
        }
        std::string piece;
        if (!family.empty())
            appendPiece(piece, "font-family", family);
        found = m_fontFamilies.emplace(fontCode, std::move(piece)).first;
    }
    text += found->second;
}

void IE_Imp_MsWord_97::_setRunCodePage(_wvParseStruct* ps, int fontCode, uint16_t runLanguage)
{
    // Word 97 text of 8 bits keeps the language of each character.  Older
    // files name their code page in the run's font; where the font names
    // none, the run's own language says more than the library's language
    // of the character, which falls back to English in files whose style
    // sheet it cannot read.
    m_iRunLanguage = 0;
    if (!wordStreams::isWord6Or7(ps->fib))
        return;
    if (fontCode >= 0 && fontCode < ps->fonts.nostrings && ps->fonts.ffn)
        m_iRunLanguage = languageOfCharacterSet(ps->fonts.ffn[fontCode].chs);
    if (m_iRunLanguage == 0)
        m_iRunLanguage = runLanguage;
}

StatusCode IE_Imp_MsWord_97::_beginCharRun(_wvParseStruct* ps, const void* props)
{
    _flush();
    const CHP* chp = static_cast<const CHP*>(props);
    if (!chp)
        return STATUS_OK;

    int fontCode = -1;
    uint32_t start = 0;
    CHP mended;
    if (ps)
    {
        // Found for every run, so that the next one is known.
        start = _elementStart(ps, m_bRunMet);
        chp = &m_fileFormats.mendRun(ps, start, *chp, mended);
        fontCode = _runFont(ps, chp, start);
        _setRunCodePage(ps, fontCode, chp->lid);
    }
    m_bRunDeleted = chp->fRMarkDel != 0;

    // Runs of a document share a few formats: each text is built once.
    // The key holds every field the text is made of.
    uint64_t key = chp->hps;
    key = key << 17 | static_cast<uint64_t>(fontCode + 1);
    key = key << 5 | chp->ico;
    key = key << 3 | chp->iss;
    key = key << 5 | chp->fBold | chp->fItalic << 1 | chp->fStrike << 2 | (chp->kul != 0) << 3 |
          chp->fVanish << 4;
    const auto known = m_runTexts.find(key);
    if (known != m_runTexts.end())
    {
        m_runProps = known->second;
    }
    else
    {
        _buildRunProps(ps, chp, fontCode, m_runProps);
        if (m_runTexts.size() >= kMaxRunTexts)
            m_runTexts.clear();
        m_runTexts.emplace(key, m_runProps);
    }
    // The runs of a note left out are not written.
    if (m_bInLeftOutNote)
        return STATUS_OK;
    if (ps)
        _ownMarkRun(start);
    return _appendProps(kCharacterRun, m_runProps);
}

int IE_Imp_MsWord_97::_runFont(_wvParseStruct* ps, const _CHP* chp, uint32_t start)
{
    if (ps->fib.fFarEast)
        return chp->ftcFE;
    if (chp->ftcAscii != 0 || !wordStreams::isWord6Or7(ps->fib))
        return chp->ftcAscii;
    const int font = m_runFonts.fontOf(ps, start, m_iParagraphStyle);
    return font >= 0 ? font : chp->ftcAscii;
}

void IE_Imp_MsWord_97::_buildRunProps(_wvParseStruct* ps, const _CHP* chp, int fontCode,
                                      std::string& text)
{
    text.clear();
    if (chp->fBold)
        text += "font-weight:bold;";
    if (chp->fItalic)
        text += "font-style:italic;";
    if (chp->fStrike || chp->kul)
    {
        text += "text-decoration:";
        if (chp->fStrike && chp->kul)
            text += "underline line-through;";
        else if (chp->kul)
            text += "underline;";
        else
            text += "line-through;";
    }
    // The index is a 5-bit field; only 1 to 16 name a colour.
    if (chp->ico != 0 && chp->ico <= 16)
        appendPiece(text, "color", word_colors[chp->ico - 1]);
    if (ps)
        _appendFontFamily(ps, fontCode, text);
    text += "font-size:";
    appendInteger(text, chp->hps / 2);
    text += chp->hps % 2 ? ".5pt;" : "pt;";
    if (chp->iss == 1)
        text += "text-position: superscript;";
    else if (chp->iss == 2)
        text += "text-position: subscript;";
    if (chp->fVanish)
        text += "display:none;";
    cutLastSeparator(text);
}

// ---------------------------------------------------------------------------
// Pictures

void IE_Imp_MsWord_97::_handlePictureAnchor(_wvParseStruct* ps, _CHP* achp)
{
    // Files without a data stream have nowhere to keep pictures.
    if (!ps->data)
        return;
    const U32 saved = wvStream_tell(ps->data);
    const long position = achp->fcPic_fcObj_lTagObj;

    // The library reads outside its own buffer when a descriptor's total
    // length is below its header length: such pictures are left out before
    // it sees them.
    wvStream_goto(ps->data, position);
    const U32 lcb = read_32ubit(ps->data);
    const U16 cbHeader = read_16ubit(ps->data);
    wvStream_goto(ps->data, position);

    PICF picf;
    memset(&picf, 0, sizeof(picf));
    if (lcb > cbHeader)
        wvGetPICF(wvQuerySupported(&ps->fib, nullptr), &picf, ps->data);
    if (picf.rgb && picf.lcb > picf.cbHeader)
    {
        Blip blip;
        memset(&blip, 0, sizeof(blip));
        // The result does not say whether a picture was found (it is 0 for
        // every bitmap); the kind the library filled in does.
        wv0x01(&blip, picf.rgb, picf.lcb - picf.cbHeader);
        if (blip.type != msoblipERROR)
            _handleImage(&blip, shownTwips(picf.dxaGoal, picf.mx),
                         shownTwips(picf.dyaGoal, picf.my));
    }

    wvStream_goto(ps->data, saved);
}

void IE_Imp_MsWord_97::_handleDrawnObjectAnchor(_wvParseStruct* ps)
{
    if (wordStreams::wordVersion(ps->fib) != WORD8)
        return;
    if (ps->nooffspa == 0 || !ps->fspa || !ps->fspapos)
        return;
    FSPA* anchor = wvGetFSPAFromCP(ps->currentcp, ps->fspa, ps->fspapos, ps->nooffspa);
    if (!anchor)
        return;
    Blip blip;
    memset(&blip, 0, sizeof(blip));
    if (wv0x08(&blip, (S32)anchor->spid, ps))
        _handleImage(&blip, (long)anchor->xaRight - (long)anchor->xaLeft,
                     (long)anchor->yaBottom - (long)anchor->yaTop);
}

StatusCode IE_Imp_MsWord_97::_handleImage(_Blip* blip, long width, long height)
{
    if (blip->type != msoblipPNG && blip->type != msoblipDIB)
        return STATUS_OK;
    wvStream* bits = blip->blip.bitmap.m_pvBits;
    if (!bits)
        return STATUS_OK;

    std::unique_ptr<UT_ByteBuf> raw(new UT_ByteBuf());
    readWholeStream(bits, *raw);

    std::unique_ptr<UT_ByteBuf> png;
    if (blip->type == msoblipPNG)
    {
        png = std::move(raw);
    }
    else
    {
        IE_ImpGraphic* pieg = nullptr;
        StatusCode status = IE_ImpGraphic::constructImporter("", GRAPHICTYPE_DIB, &pieg);
        const std::unique_ptr<IE_ImpGraphic> converter(pieg);
        if (status != STATUS_OK || !converter)
            return status != STATUS_OK ? status : STATUS_NO_PICTURE_IMPORTER;
        UT_ByteBuf* converted = nullptr;
        status = converter->convertGraphic(raw.get(), &converted);
        if (status != STATUS_OK || !converted)
            return status != STATUS_OK ? status : STATUS_FAILED;
        raw.release(); // taken by the successful conversion
        png.reset(converted);
    }

    const std::string props =
        "width:" + fixedSix(width / double(UT_kTwipsPerInch)) + "in; height:" + fixedSix(height / double(UT_kTwipsPerInch)) + "in";
    const std::string name = "image" + std::to_string(m_iImageCount++);

    const char* attributes[] = {"PROPS", props.c_str(), "DATAID", name.c_str(), nullptr};
    if (!m_pDocument->appendObject(OBJECT_IMAGE, attributes))
        return STATUS_OUT_OF_MEMORY;

    if (!FG_storePictureItem(m_pDocument, name.c_str(), png.get(), "image/png"))
        m_iError = STATUS_FAILED;
    return STATUS_OK;
}
