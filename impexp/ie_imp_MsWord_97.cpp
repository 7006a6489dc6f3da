// Word binary importer: set-up of the Word-file library, the character flow
// with its field rules, the section/paragraph/run formats and the pictures.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fg_Graphic.h"
#include "ie_imp.h"
#include "ie_impGraphic.h"
#include "pd_Document.h"
#include "ut_bytebuf.h"
#include "ut_string.h"
#include "ut_units.h"

// Last: the library's header defines short macros (U32, digit, ...).
#include <wv.h>
#include <gsf/gsf-input-memory.h>

#include "ie_imp_MsWord_97.h"
#include "ie_imp_MsWord_97_streams.h"

namespace
{

const uint16_t kTextRunCapacity = 256;

// Word's colour indexes 1 to 16, as red, green, blue.
const int word_colors[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xff}, {0x00, 0xff, 0xff}, {0x00, 0xff, 0x00},
    {0xff, 0x00, 0xff}, {0xff, 0x00, 0x00}, {0xff, 0xff, 0x00}, {0xff, 0xff, 0xff},
    {0x00, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0x00, 0x80, 0x00}, {0x80, 0x00, 0x80},
    {0x80, 0x00, 0x00}, {0x80, 0x80, 0x00}, {0x80, 0x80, 0x80}, {0xc0, 0xc0, 0xc0},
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

std::string twipsAsInches(double twips)
{
    return UT_convertInchesToDimensionString(DIM_INCH, twips / double(UT_kTwipsPerInch), "1.4");
}

void appendPiece(std::string& text, const char* name, const std::string& value)
{
    text += name;
    text += ':';
    text += value;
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
      m_iTextRunMaxLength(kTextRunCapacity),
      m_iError(STATUS_OK),
      m_iImageCount(0),
      m_iFieldsInInstruction(0)
{
}

IE_Imp_MsWord_97::~IE_Imp_MsWord_97() { free(m_pTextRun); }

void IE_Imp_MsWord_97::pasteFromBuffer(PD_DocumentRange*, unsigned char*, unsigned int) {}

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
    m_fieldInResult.clear();
    m_iFieldsInInstruction = 0;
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
    wvSetElementHandler(&ps, ElementProc);
    wvSetCharHandler(&ps, CharProc);
    wvSetSpecialCharHandler(&ps, SpecCharProc);
    wvSetDocumentHandler(&ps, DocProc);
    wvText(&ps);
    // A walk that stopped before the document's end leaves text behind.
    _flush();
    wvOLEFree(&ps);

    m_iError = STATUS_OK;
    return STATUS_OK;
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
    if (m_iTextRunLength == 0)
        return;
    _charData(m_pTextRun, m_iTextRunLength);
    m_iTextRunLength = 0;
}

void IE_Imp_MsWord_97::_appendChar(UT_UCS2Char ch)
{
    m_pTextRun[m_iTextRunLength++] = ch;
    if (m_iTextRunLength >= m_iTextRunMaxLength)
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

int IE_Imp_MsWord_97::_docProc(_wvParseStruct*, int)
{
    _flush();
    return 0;
}

extern "C" int CharProc(wvParseStruct* ps, U16 eachchar, U8 chartype, U16 lid)
{
    IE_Imp_MsWord_97* imp = importerOf(ps);
    if (!imp)
        return 0;

    if (chartype != 0)
        eachchar = wvHandleCodePage(eachchar, lid);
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
    imp->_appendChar(eachchar);
    return 0;
}

extern "C" int SpecCharProc(wvParseStruct* ps, U16 eachchar, CHP* achp)
{
    IE_Imp_MsWord_97* imp = importerOf(ps);
    if (!imp)
        return 0;
    if (isFieldMark(eachchar))
    {
        imp->_fieldMark(ps, eachchar);
        return 0;
    }
    if (ps->fieldstate != 0)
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

extern "C" int ElementProc(wvParseStruct* ps, wvTag tag, void* props, int dirty)
{
    IE_Imp_MsWord_97* imp = importerOf(ps);
    return imp ? imp->_eleProc(ps, tag, props, dirty) : 0;
}

extern "C" int DocProc(wvParseStruct* ps, wvTag tag)
{
    IE_Imp_MsWord_97* imp = importerOf(ps);
    if (imp)
        imp->_docProc(ps, tag);
    return 0;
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
        return _beginParagraph(props);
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
    appendPiece(text, "page-margin-left", twipsAsInches((U32)sep->dxaLeft));
    appendPiece(text, "page-margin-right", twipsAsInches((U32)sep->dxaRight));
    appendPiece(text, "page-margin-top", twipsAsInches((S32)sep->dyaTop));
    appendPiece(text, "page-margin-bottom", twipsAsInches((S32)sep->dyaBottom));
    if (sep->ccolM1 != 0)
    {
        appendPiece(text, "columns", std::to_string(sep->ccolM1 + 1));
        appendPiece(text, "column-gap", twipsAsInches((S32)sep->dxaColumns));
    }
    appendPiece(text, "section-space-after", twipsAsInches((U32)sep->dzaGutter));
    cutLastSeparator(text);
    m_bSectionHasParagraph = false;
    return _appendProps(STRUX_SECTION, text);
}

void IE_Imp_MsWord_97::_endSection()
{
    // A section mark must not become a page break.
    if (m_iTextRunLength > 0 && m_pTextRun[m_iTextRunLength - 1] == 0x000C)
        m_iTextRunLength--;
}

StatusCode IE_Imp_MsWord_97::_beginParagraph(const void* props)
{
    _flush();
    const PAP* pap = static_cast<const PAP*>(props);
    if (!pap)
        return STATUS_OK;

    // A page break ends the previous paragraph, before the new paragraph's
    // mark.  The first paragraph of a section has none before it to end:
    // there the break becomes the paragraph's first character, so that no
    // text lies outside a paragraph.
    UT_UCS2Char pageBreak = 0x000C;
    const bool breakFirst = pap->fPageBreakBefore && !m_bSectionHasParagraph;
    if (pap->fPageBreakBefore && !breakFirst)
        m_pDocument->appendSpan(&pageBreak, 1);

    static const char* const kAlign[] = {"left", "center", "right", "justify", "justify"};
    std::string text = "text-align:";
    if (pap->jc < 5)
        text += kAlign[pap->jc];
    text += ';';

    if (pap->lspd.fMultLinespace != 0)
        appendPiece(text, "line-height",
                    UT_convertToDimensionlessString(pap->lspd.dyaLine / 240.0, "1.1"));
    if (pap->dxaRight != 0)
        appendPiece(text, "margin-right", twipsAsInches(pap->dxaRight));
    if (pap->dxaLeft != 0)
        appendPiece(text, "margin-left", twipsAsInches(pap->dxaLeft));
    if (pap->dxaLeft1 != 0)
        appendPiece(text, "text-indent", twipsAsInches(pap->dxaLeft1));
    if (pap->dyaBefore != 0)
        appendPiece(text, "margin-top", std::to_string(pap->dyaBefore / UT_kTwipsPerPoint) + "pt");
    if (pap->dyaAfter != 0)
        appendPiece(text, "margin-bottom", std::to_string(pap->dyaAfter / UT_kTwipsPerPoint) + "pt");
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
            text += twipsAsInches(pap->rgdxaTab[i]);
            text += '/';
            text += kTabKind[pap->rgtbd[i].jc & 7];
            text += ',';
        }
        text.back() = ';';
    }

    cutLastSeparator(text);
    const StatusCode status = _appendProps(STRUX_BLOCK, text);
    m_bSectionHasParagraph = true;
    if (breakFirst)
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
        found = m_fontFamilies.emplace(fontCode, std::move(family)).first;
    }
    if (!found->second.empty())
        appendPiece(text, "font-family", found->second);
}

StatusCode IE_Imp_MsWord_97::_beginCharRun(_wvParseStruct* ps, const void* props)
{
    _flush();
    const CHP* chp = static_cast<const CHP*>(props);
    if (!chp)
        return STATUS_OK;

    std::string text;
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
    {
        const int* rgb = word_colors[chp->ico - 1];
        char colour[16];
        snprintf(colour, sizeof(colour), "%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
        appendPiece(text, "color", colour);
    }
    if (ps)
        _appendFontFamily(ps, ps->fib.fFarEast ? chp->ftcFE : chp->ftcAscii, text);
    appendPiece(text, "font-size", std::to_string(chp->hps / 2) + "pt");
    if (chp->iss == 1)
        text += "text-position: superscript;";
    else if (chp->iss == 2)
        text += "text-position: subscript;";

    cutLastSeparator(text);
    return _appendProps(kCharacterRun, text);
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
            _handleImage(&blip, picf.dxaGoal, picf.dyaGoal);
    }

    wvStream_goto(ps->data, saved);
}

void IE_Imp_MsWord_97::_handleDrawnObjectAnchor(_wvParseStruct* ps)
{
    if ((wvQuerySupported(&ps->fib, nullptr) & 0x7fff) != WORD8)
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
