// RTF importer: the font and colour tables, the property texts built from
// the group state, the hand-over of marks and text to the document, and the
// paste entry.

#include "ie_imp_RTF.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "pd_Document.h"
#include "ut_codepage.h"
#include "ut_ctype.h"
#include "ut_string.h"
#include "ut_units.h"

namespace
{

// Font numbers come from the file; the table is indexed by them.
const int32_t kMaxFontNumber = 32767;
// Font names are cut to this many bytes.
const size_t kMaxFontName = 1023;

// The family a keyword names; false when it is not a family keyword.
bool familyFromKeyword(const char* szKeyword, RTFFontTableItem::FontFamilyEnum* pFamily)
{
    static const char* const s_families[] = {"fnil",   "froman", "fswiss", "fmodern",
                                             "fscript", "fdecor", "ftech",  "fbidi"};
    for (int i = 0; i < 8; i++)
        if (strcmp(szKeyword, s_families[i]) == 0)
        {
            *pFamily = (RTFFontTableItem::FontFamilyEnum)i;
            return true;
        }
    return false;
}

// The control symbols that stand for a character of a font name.
bool isNameSymbol(unsigned char ch)
{
    return ch == '\'' || ch == '\\' || ch == '{' || ch == '}';
}

// A font name's bytes are in the code page of the entry's character set;
// the document keeps names in UTF-8.  Control characters and ";" (which an
// escape can carry) would break the property text the name goes into.
std::string fontNameAsUtf8(const std::string& bytes, int codePage)
{
    std::string name;
    for (unsigned char b : bytes)
    {
        const uint32_t code = UT_codePageByteToUnicode(b, codePage);
        if (code >= 0x20 && code != ';')
            name += UT_encodeUTF8char((UT_UCS2Char)code);
    }
    return name;
}

// A size in points as "10.5pt": sizes come in half points, each kept
// exactly.
std::string pointsText(double points)
{
    const long long halves = llround(points * 2);
    const unsigned long long magnitude =
        halves < 0 ? 0ULL - (unsigned long long)halves : (unsigned long long)halves;
    std::string text = halves < 0 ? "-" : "";
    text += std::to_string(magnitude / 2);
    if (magnitude % 2 != 0)
        text += ".5";
    return text + "pt";
}

// A name of blanks would make an empty property value, which the document
// refuses; such a name counts as no name.
bool hasVisibleCharacter(const char* sz)
{
    for (; sz && *sz; sz++)
        if (*sz != ' ')
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Font table

RTFFontTableItem::RTFFontTableItem(FontFamilyEnum family, int32_t charSet, int32_t codepage,
                                   FontPitch pitch, const unsigned char* panose,
                                   const char* szFontName, const char* szAlternativeFontName)
    : m_family(family),
      m_charSet(charSet),
      m_codepage(codepage),
      m_pitch(pitch),
      m_pFontName(nullptr),
      m_pAlternativeFontName(nullptr)
{
    if (panose)
        memcpy(m_panose, panose, sizeof(m_panose));
    else
        memset(m_panose, 0, sizeof(m_panose));
    UT_cloneString(m_pFontName, szFontName);
    UT_cloneString(m_pAlternativeFontName, szAlternativeFontName);
}

RTFFontTableItem::~RTFFontTableItem()
{
    free(m_pFontName);
    free(m_pAlternativeFontName);
}

void IE_Imp_RTF::_clearFontTable()
{
    for (uint32_t i = m_fontTable.getItemCount(); i > 0; i--)
        delete static_cast<RTFFontTableItem*>(m_fontTable.getNthItem(i - 1));
    m_fontTable.clear();
}

UT_Boolean IE_Imp_RTF::ReadFontTable()
{
    _clearFontTable();
    unsigned char ch = 0;
    if (!ReadCharFromFile(&ch))
        return UT_FALSE;
    if (ch == '}')
        return SkipBackChar(ch); // a table without fonts
    if (ch == '\\')
    {
        // Without groups only the first entry is read; the rest of the table
        // was passed over up to its closing brace.
        if (!ReadOneFontFromTable())
            return UT_FALSE;
        return SkipBackChar('}');
    }
    if (ch != '{')
        return UT_FALSE;
    for (;;)
    {
        // The entry's backslash.
        if (!ReadCharFromFile(&ch) || !ReadOneFontFromTable())
            return UT_FALSE;
        do
        {
            if (!ReadCharFromFile(&ch))
                return UT_FALSE;
        } while (ch != '}' && ch != '{');
        if (ch == '}')
            return SkipBackChar('}');
    }
}

UT_Boolean IE_Imp_RTF::_readFontPanose(unsigned char* panose)
{
    // A separator, then ten bytes of two decimal digits each.
    unsigned char ch = 0;
    if (!ReadCharFromFile(&ch))
        return UT_FALSE;
    for (int i = 0; i < 10; i++)
    {
        char pair[3] = {0, 0, 0};
        for (int k = 0; k < 2; k++)
        {
            if (!ReadCharFromFile(&ch))
                return UT_FALSE;
            pair[k] = (char)ch;
        }
        panose[i] = (unsigned char)atoi(pair);
    }
    return UT_TRUE;
}

void IE_Imp_RTF::_storeFont(uint32_t fontNumber, RTFFontTableItem* pItem)
{
    while (m_fontTable.getItemCount() <= fontNumber)
        m_fontTable.addItem(nullptr);
    void* pOld = nullptr;
    m_fontTable.setNthItem(fontNumber, pItem, &pOld);
    delete static_cast<RTFFontTableItem*>(pOld);
}

UT_Boolean IE_Imp_RTF::_readFontKeyword(RTFFontTableItem::FontFamilyEnum* pFamily,
                                         int32_t* pCharSet, bool* pCharSetGiven,
                                         int32_t* pCodepage, unsigned char* panose)
{
    unsigned char keyword[kKeywordBufferSize];
    int32_t param = 0;
    UT_Boolean fParam = UT_FALSE;
    if (!ReadKeyword(keyword, &param, &fParam))
        return UT_FALSE;
    if (familyFromKeyword((const char*)keyword, pFamily))
        return UT_TRUE;
    if (strcmp((const char*)keyword, "fcharset") == 0)
    {
        *pCharSet = param;
        *pCharSetGiven = true;
    }
    else if (strcmp((const char*)keyword, "cpg") == 0)
        *pCodepage = param;
    else if (strcmp((const char*)keyword, "panose") == 0)
        return _readFontPanose(panose);
    return UT_TRUE;
}

UT_Boolean IE_Imp_RTF::ReadOneFontFromTable()
{
    unsigned char keyword[kKeywordBufferSize];
    int32_t param = 0;
    UT_Boolean fParam = UT_FALSE;
    if (!ReadKeyword(keyword, &param, &fParam) || strcmp((const char*)keyword, "f") != 0 ||
        !fParam)
        return UT_FALSE;
    const int32_t fontNumber = param;

    // The family keyword usually comes first, but an entry may have none
    // (family 0) or give it among the others.
    RTFFontTableItem::FontFamilyEnum family = RTFFontTableItem::ffNil;
    int32_t charSet = 0;
    bool charSetGiven = false; // else text in the font is in the document's code page
    int32_t codepage = 0;
    unsigned char panose[10] = {0};
    unsigned char ch = 0;
    if (!ReadCharFromFile(&ch))
        return UT_FALSE;
    bool escaped = false; // ch came after a backslash
    while (ch == '\\' || ch == '{')
    {
        // A group's first backslash is dropped: "{\*\panose ...}", whose
        // closing brace the panose bytes take with them.
        if (ch == '{' && !ReadCharFromFile(&ch))
            return UT_FALSE;
        if (!ReadCharFromFileWithCRLF(&ch))
            return UT_FALSE;
        if (isNameSymbol(ch))
        {
            // "\'e9" or "\{" begins the name.
            escaped = true;
            break;
        }
        if (!SkipBackChar(ch) ||
            !_readFontKeyword(&family, &charSet, &charSetGiven, &codepage, panose) ||
            !ReadCharFromFile(&ch))
            return UT_FALSE;
    }

    // The name: its characters, the bytes of "\'xx" escapes and the escaped
    // "\\", "{" and "}" (as the exporter writes them).  Any other control
    // word ends it.
    std::string bytes;
    for (;;)
    {
        int value = ch;
        if (escaped)
        {
            escaped = false;
            if (ch == '\'')
            {
                unsigned char hi = 0;
                unsigned char lo = 0;
                if (!ReadCharFromFile(&hi) || !ReadCharFromFile(&lo) ||
                    UT_hexDigitValue(hi) < 0 || UT_hexDigitValue(lo) < 0)
                    return UT_FALSE;
                value = UT_hexDigitValue(hi) * 16 + UT_hexDigitValue(lo);
            }
            else if (!isNameSymbol(ch))
            {
                // The control word's first letter is passed over with it.
                if (!ReadCharFromFile(&ch))
                    return UT_FALSE;
                break;
            }
        }
        else if (ch == ';' || ch == '}' || ch == '{')
            break;
        else if (ch == '\\')
        {
            if (!ReadCharFromFileWithCRLF(&ch))
                return UT_FALSE;
            escaped = true;
            continue;
        }
        if (bytes.size() < kMaxFontName)
            bytes += (char)value;
        if (!ReadCharFromFile(&ch))
            return UT_FALSE;
    }
    // The rest of the entry, up to its own closing brace.  A group after
    // the name ("Arial{\*\falt Helvetica};") is passed over whole, so its
    // brace does not end the entry; escaped braces do not count.
    int depth = 0;
    while (ch != '}' || depth > 0)
    {
        if (ch == '\\')
        {
            if (!ReadCharFromFile(&ch))
                return UT_FALSE;
        }
        else if (ch == '{')
            depth++;
        else if (ch == '}')
            depth--;
        if (!ReadCharFromFile(&ch))
            return UT_FALSE;
    }

    // An entry whose number is out of range is read but left out, so that a
    // number from the file never decides how far the table grows.
    if (fontNumber < 0 || fontNumber > kMaxFontNumber)
        return UT_TRUE;
    const int32_t textCodePage = charSetGiven ? UT_codePageOfCharacterSet(charSet) : 0;
    const std::string name =
        fontNameAsUtf8(bytes, textCodePage != 0 ? textCodePage : m_ansiCodePage);
    auto pItem = std::make_unique<RTFFontTableItem>(family, charSet, codepage,
                                                    RTFFontTableItem::fpDefault, panose,
                                                    name.c_str(), nullptr);
    pItem->m_textCodePage = textCodePage;
    _storeFont((uint32_t)fontNumber, pItem.release());
    return UT_TRUE;
}

RTFFontTableItem* IE_Imp_RTF::GetNthTableFont(uint32_t fontNum) const
{
    if (fontNum >= m_fontTable.getItemCount())
        return nullptr;
    return static_cast<RTFFontTableItem*>(m_fontTable.getNthItem(fontNum));
}

// ---------------------------------------------------------------------------
// Colour table

UT_Boolean IE_Imp_RTF::_readColourComponent(const char* szName, int32_t* pValue)
{
    unsigned char keyword[kKeywordBufferSize];
    UT_Boolean fParam = UT_FALSE;
    return (ReadKeyword(keyword, pValue, &fParam) && fParam &&
            strcmp((const char*)keyword, szName) == 0) ? UT_TRUE : UT_FALSE;
}

UT_Boolean IE_Imp_RTF::_readColourEntry()
{
    // Exactly "\redN\greenN\blueN;", the first backslash already read.
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    unsigned char ch = 0;
    if (!_readColourComponent("red", &red) || !ReadCharFromFile(&ch) || ch != '\\' ||
        !_readColourComponent("green", &green) || !ReadCharFromFile(&ch) || ch != '\\' ||
        !_readColourComponent("blue", &blue) || !ReadCharFromFile(&ch) || ch != ';')
        return UT_FALSE;
    const uintptr_t colour = ((uintptr_t)(red & 0xFF) << 16) |
                             ((uintptr_t)(green & 0xFF) << 8) | (uintptr_t)(blue & 0xFF);
    return m_colourTable.addItem(reinterpret_cast<void*>(colour)) == 0 ? UT_TRUE : UT_FALSE;
}

UT_Boolean IE_Imp_RTF::ReadColourTable()
{
    // A second table adds to the first.
    unsigned char ch = 0;
    for (;;)
    {
        if (!ReadCharFromFile(&ch))
            return UT_FALSE;
        if (ch == '}')
            return SkipBackChar(ch);
        if (ch == ';')
        {
            if (m_colourTable.addItem(nullptr) != 0)
                return UT_FALSE;
        }
        else if (ch != '\\' || !_readColourEntry())
            return UT_FALSE;
    }
}

uint32_t IE_Imp_RTF::GetNthTableColour(uint32_t colNum) const
{
    if (colNum >= m_colourTable.getItemCount())
        return 0;
    return (uint32_t)reinterpret_cast<uintptr_t>(m_colourTable.getNthItem(colNum));
}

// ---------------------------------------------------------------------------
// Hand-over to the document

UT_Boolean IE_Imp_RTF::ApplyCharacterAttributes()
{
    const RTFProps_CharProps& cp = m_currentRTFState.m_charProps;
    std::string props = "font-weight:";
    props += cp.m_bold ? "bold" : "normal";
    props += "; font-style:";
    props += cp.m_italic ? "italic" : "normal";

    std::string decoration;
    if (cp.m_underline)
        decoration += "underline";
    if (cp.m_overline)
        decoration += decoration.empty() ? "overline" : " overline";
    if (cp.m_strikeout)
        decoration += decoration.empty() ? "line-through" : " line-through";
    props += "; text-decoration:";
    props += decoration.empty() ? "none" : decoration;

    props += "; text-position:";
    props += cp.m_superscript ? "superscript" : (cp.m_subscript ? "subscript" : "normal");

    props += "; font-size:";
    props += pointsText(cp.m_fontSize);

    const RTFFontTableItem* pFont = GetNthTableFont(cp.m_fontNumber);
    if (pFont && hasVisibleCharacter(pFont->m_pFontName))
    {
        props += "; font-family:";
        props += pFont->m_pFontName;
    }
    char number[48];
    snprintf(number, sizeof(number), "; color:%06x", GetNthTableColour(cp.m_colourNumber));
    props += number;
    if (cp.m_hidden)
        props += "; display:none";

    const char* attributes[] = {"PROPS", props.c_str(), nullptr};
    const UT_Boolean ok = _appendCharacterRun(attributes);
    m_gbBlock.truncate(0);
    return ok;
}

UT_Boolean IE_Imp_RTF::ApplyParagraphAttributes()
{
    const RTFProps_ParaProps& pp = m_currentRTFState.m_paraProps;
    const double twipsPerInch = UT_kTwipsPerInch;
    std::string props;
    // The dimension helpers share one static buffer: each value is copied
    // before the next is made.
    const uint32_t nTabs = pp.m_tabStops.getItemCount();
    if (nTabs > 0)
    {
        props += "tabstops:";
        for (uint32_t i = 0; i < nTabs; i++)
        {
            const intptr_t twips = reinterpret_cast<intptr_t>(pp.m_tabStops.getNthItem(i));
            if (i > 0)
                props += ",";
            props += UT_convertInchesToDimensionString(DIM_INCH, twips / twipsPerInch, "04");
            props += "/L";
        }
        props += "; ";
    }

    static const char* const s_align[] = {"left", "center", "right", "justify"};
    const unsigned int just = (unsigned int)pp.m_justification;
    props += "text-align:";
    props += just < 4 ? s_align[just] : "left";

    const struct
    {
        const char* name;
        double inches;
    } margins[] = {
        {"; margin-top:", pp.m_spaceBefore / twipsPerInch},
        {"; margin-bottom:", pp.m_spaceAfter / twipsPerInch},
        {"; margin-left:", pp.m_indentLeft / twipsPerInch},
        {"; margin-right:", pp.m_indentRight / twipsPerInch},
        {"; text-indent:", pp.m_indentFirst / twipsPerInch},
    };
    for (const auto& margin : margins)
    {
        props += margin.name;
        props += UT_convertInchesToDimensionString(DIM_INCH, margin.inches);
    }

    props += "; line-height:";
    if (pp.m_lineSpaceExact)
        props += "1.0";
    else
        props += UT_convertToDimensionlessString(fabs(pp.m_lineSpaceVal / 240.0));

    const char* attributes[] = {"PROPS", props.c_str(), nullptr};
    return _appendStrux(STRUX_BLOCK, attributes);
}

UT_Boolean IE_Imp_RTF::ApplySectionAttributes()
{
    char props[32];
    snprintf(props, sizeof(props), "columns:%d",
             (int)m_currentRTFState.m_sectionProps.m_numCols);
    const char* attributes[] = {"PROPS", props, nullptr};
    return _appendStrux(STRUX_SECTION, attributes);
}

UT_Boolean IE_Imp_RTF::_appendCharacterRun(const char** attributes)
{
    const uint32_t count = m_gbBlock.getLength();
    if (!_isPasting())
        return (m_pDocument->appendFmt(attributes) &&
                m_pDocument->appendSpan(m_gbBlock.getPointer(0), count)) ? UT_TRUE : UT_FALSE;

    const DocPos dpos = m_dposPaste;
    m_dposPaste += count;
    if (!m_pDocument->insertSpan(dpos, m_gbBlock.getPointer(0), count))
        return UT_FALSE;
    return m_pDocument->changeSpanFmt(CHANGEFMT_ADD, dpos, dpos + count, attributes, nullptr);
}

UT_Boolean IE_Imp_RTF::_appendStrux(_PTStruxType pts, const char** attributes)
{
    if (!_isPasting())
        return m_pDocument->appendStrux(pts, attributes);

    // The mark's formatting is set at the position after it.
    const UT_Boolean inserted = m_pDocument->insertStrux(m_dposPaste, pts);
    m_dposPaste++;
    if (!inserted)
        return UT_FALSE;
    return m_pDocument->changeStruxFmt(CHANGEFMT_ADD, m_dposPaste, m_dposPaste, attributes,
                                       nullptr, pts);
}

// ---------------------------------------------------------------------------
// Paste

StatusCode IE_Imp_RTF::pasteFromBuffer(PD_DocumentRange* pDocRange, unsigned char* pData,
                                       unsigned int lenData)
{
    DocPos dpos = 0;
    if (!pDocRange || !pData || !m_pDocument->getPastePosition(pDocRange->m_pos1, &dpos))
        return STATUS_FAILED;
    // Pasted text continues the paragraph at the position until the first
    // "\par" or "\sect" of the buffer.
    m_newParaFlagged = UT_FALSE;
    m_newSectionFlagged = UT_FALSE;
    m_pPasteBuffer = pData;
    m_lenPasteBuffer = lenData;
    m_pCurrentCharInPasteBuffer = pData;
    m_dposPaste = dpos;

    const StatusCode status = _parseFile(nullptr);

    m_pPasteBuffer = nullptr;
    m_lenPasteBuffer = 0;
    m_pCurrentCharInPasteBuffer = nullptr;
    return status;
}
