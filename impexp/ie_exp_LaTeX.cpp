#include "ie_exp_LaTeX.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ie_exp_markup.h"
#include "pd_Document.h"
#include "pp_AttrProp.h"
#include "ut_ctype.h"
#include "ut_string.h"
#include "ut_units.h"

namespace {

// Text is handed over in blocks of at most kBufSize bytes: before a
// character, what is pending goes when the character's longest text might
// not fit.
constexpr unsigned int kBufSize = 1024;
// "\\penalty200{}" before "\\textquotesingle{}"
constexpr unsigned int kLongestText = 31;

// A word longer than this may be broken between any two of its further
// characters, at a cost: a line rather stretches its blanks than breaks a
// word there.  The cost stays small: TeX gives up on a paragraph whose
// lines' costs add up beyond its limit, and a word of thousands of lines
// would reach it.
constexpr unsigned int kLongWord = 20;
const char kWordBreak[] = "\\penalty200{}";

// After these the line may break.
const char kBreakAfter[] = "\\allowbreak{}";

// A line break that always has a line to end (the empty box starts one at
// the start of a paragraph or after a page break) and that cannot take the
// text after it ("[", "*") as its optional argument.
const char kLineBreak[] = "\\mbox{}\\\\{}";

constexpr unsigned int kBannerWidth = 83;

enum Justification
{
    JUSTIFY_NONE = 0,
    JUSTIFY_CENTER = 1,
    JUSTIFY_RIGHT = 2,
    JUSTIFY_LEFT = 3
};

// What a paragraph of each kind writes around its text (index: kind - 1).
// A plain paragraph's environments are written by the listener.
struct BlockText
{
    const char* szStart;
    const char* szEnd;
};

const BlockText kBlockTexts[] = {
    {"", "\n\n"},
    {"\\section{", "}\n"},
    {"\\subsection{", "}\n"},
    {"\\subsubsection{", "}\n"},
    {"\\begin{quote}\n", "\n\\end{quote}\n"},
    {"\\texttt{", "}\n"},
};

const BlockText& blockText(unsigned short kind)
{
    return kBlockTexts[(kind >= BLOCK_NORMAL && kind <= BLOCK_PLAIN) ? kind - 1 : 0];
}

const char* const kJustifyEnv[] = {nullptr, "center", "flushright", "flushleft"};

// A length LaTeX reads as a length and nothing else: an optional sign, a
// decimal number and one of the units both LaTeX and the document know.
// Anything else in a margin property could become LaTeX code.
bool isPlainDimension(const char* sz)
{
    const char* p = sz;
    if (*p == '-' || *p == '+')
        p++;
    bool digits = false;
    while (UT_isDigit(*p))
        p++, digits = true;
    if (*p == '.')
        p++;
    while (UT_isDigit(*p))
        p++, digits = true;
    if (!digits)
        return false;
    for (const char* unit : {"in", "cm", "mm", "pt", "px"})
        if (UT_stricmp(p, unit) == 0)
            return true;
    return false;
}

// The decoration words of a run that write a command, in the order written.
std::vector<bool> decorationOverlines(const PP_AttrProp* pAP) // true: overline
{
    std::vector<bool> commands;
    for (const std::string& word : IE_Exp_splitWords(IE_Exp_getProperty(pAP, "text-decoration")))
    {
        if (UT_stricmp(word.c_str(), "underline") == 0)
            commands.push_back(false);
        else if (UT_stricmp(word.c_str(), "overline") == 0)
            commands.push_back(true);
    }
    return commands;
}

// Whether the run's commands put its text in a box: underline, overline,
// super- or subscript.
bool runIsBoxed(const PP_AttrProp* pAP)
{
    return !decorationOverlines(pAP).empty() ||
           IE_Exp_propertyIs(pAP, "text-position", "superscript") ||
           IE_Exp_propertyIs(pAP, "text-position", "subscript");
}

// A font size that gets a size command: present and not exactly "12pt".
const char* sizeNeedingCommand(const PP_AttrProp* pAP)
{
    const char* szSize = IE_Exp_getProperty(pAP, "font-size");
    return (szSize && strcmp(szSize, "12pt") != 0) ? szSize : nullptr;
}

// Whether the character writes anything.
bool isWritten(UT_UCS2Char c)
{
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF) || c == 0x07 || c == 0x09 ||
           c == 0x0A || c == 0x0C;
}

// Whether a line may end right after the character.
bool breaksLineAfter(UT_UCS2Char c)
{
    switch (c)
    {
    case ' ': case 0x07: case 0x09: case 0x0A: case 0x0C: case '-': case '/': case '_':
        return true;
    default:
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Listener

s_LaTeX_Listener::s_LaTeX_Listener(PD_Document* pDocument, IE_Exp_LaTeX* pie)
    : s_Markup_Listener(pDocument), m_pie(pie), m_bInSection(UT_FALSE), m_bInBlock(UT_FALSE),
      m_bInSpan(UT_FALSE), m_pAP_Span(nullptr), m_bMultiCols(UT_FALSE),
      m_eJustification(JUSTIFY_NONE), m_bLineHeight(UT_FALSE), m_iBlockType(BLOCK_NORMAL),
      m_bBeganDocument(UT_FALSE), m_bBracketIsArgument(UT_FALSE), m_iUnbroken(0), m_cLast(0)
{
    IE_Exp_writeBanner(m_pie, "%% ", "This LaTeX file was created by Scrivox.", "",
                       kBannerWidth);
    m_pie->write("\n");
    IE_Exp_writeBuildLines(m_pie, "%%", "");
    m_pie->write("\n");
    m_pie->write("\\documentclass[12pt]{article}\n");
    m_pie->write("\\usepackage[T1]{fontenc}\n");
    m_pie->write("\\usepackage[utf8]{inputenc}\n");
    // Outline fonts, whose glyphs a PDF reader maps back to the characters,
    // and the text companion's straight quotes.
    m_pie->write("\\usepackage{times}\n");
    m_pie->write("\\usepackage{textcomp}\n");
    m_pie->write("\\usepackage{calc}\n");
    m_pie->write("\\usepackage{setspace}\n");
    m_pie->write("\\usepackage{multicol}\t% TODO: I don't need this package if the document "
                 "is a single column one.\n");
    // Lines may stretch rather than run into the margin.
    m_pie->write("\\sloppy\n");
    m_pie->write("\n");
}

// A document that never reached a main-text section still gets its
// begin-document line, so that the source compiles.
s_LaTeX_Listener::~s_LaTeX_Listener()
{
    if (m_bAbandoned)
        return;
    _closeAll();
    _beginDocument();
    m_pie->write("\\end{document}\n");
}

void s_LaTeX_Listener::_beginDocument()
{
    if (m_bBeganDocument)
        return;
    m_pie->write("\n\n\\begin{document}\n");
    m_bBeganDocument = UT_TRUE;
}

// The margins of the first section stand before the begin-document line, so
// that they act in the preamble; a multi-column environment always lies
// inside the document.  The odd-side margin is the right margin.
void s_LaTeX_Listener::_openSection(APIndex api)
{
    m_bMultiCols = UT_FALSE;
    if (!IE_Exp_isMainTextSection(m_pDocument, api))
        return;
    m_bInSection = UT_TRUE;
    const PP_AttrProp* pAP = IE_Exp_attrProp(m_pDocument, api);
    const char* szColumns = IE_Exp_getProperty(pAP, "columns");
    const char* szRight = IE_Exp_getProperty(pAP, "page-margin-right");
    const char* szLeft = IE_Exp_getProperty(pAP, "page-margin-left");
    if (szRight && !isPlainDimension(szRight))
        szRight = nullptr;
    if (szLeft && !isPlainDimension(szLeft))
        szLeft = nullptr;

    std::string columns;
    if (szColumns && (strcmp(szColumns, "2") == 0 || strcmp(szColumns, "3") == 0))
    {
        columns = std::string("\\begin{multicols}{") + szColumns + "}\n";
        m_bMultiCols = UT_TRUE;
        // The environment would take a "[" that the text begins with as the
        // start of its optional heading.
        m_bBracketIsArgument = UT_TRUE;
    }
    std::string margins;
    if (szRight)
        margins += std::string("\\setlength{\\oddsidemargin}{") + szRight + "-1in}\n";
    if (szRight && szLeft)
        margins += std::string("\\setlength{\\textwidth}{\\paperwidth - ") + szLeft + "-" +
                   szRight + "}\n";

    if (m_bBeganDocument)
        m_pie->write((columns + margins).c_str());
    else
    {
        m_pie->write(margins.c_str());
        _beginDocument();
        m_pie->write(columns.c_str());
    }
}

void s_LaTeX_Listener::_closeSection()
{
    if (!m_bInSection)
        return;
    if (m_bMultiCols)
        m_pie->write("\\end{multicols}\n");
    m_bMultiCols = UT_FALSE;
    m_bInSection = UT_FALSE;
}

void s_LaTeX_Listener::_openParagraph(APIndex api)
{
    m_eJustification = JUSTIFY_NONE;
    m_bLineHeight = UT_FALSE;
    m_iUnbroken = 0;
    m_cLast = 0;
    if (!m_bInSection)
        return;
    const PP_AttrProp* pAP = IE_Exp_attrProp(m_pDocument, api);
    m_iBlockType = IE_Exp_blockKind(pAP);
    m_bInBlock = UT_TRUE;
    if (!pAP)
        return;
    m_pie->write(blockText(m_iBlockType).szStart);
    if (m_iBlockType != BLOCK_NORMAL)
    {
        m_bBracketIsArgument = UT_FALSE;
        return;
    }

    if (IE_Exp_propertyIs(pAP, "text-align", "center"))
        m_eJustification = JUSTIFY_CENTER;
    else if (IE_Exp_propertyIs(pAP, "text-align", "right"))
        m_eJustification = JUSTIFY_RIGHT;
    else if (IE_Exp_propertyIs(pAP, "text-align", "left"))
        m_eJustification = JUSTIFY_LEFT;
    if (m_eJustification != JUSTIFY_NONE)
    {
        m_pie->write((std::string("\\begin{") + kJustifyEnv[m_eJustification] + "}\n").c_str());
        m_bBracketIsArgument = UT_FALSE;
    }

    const char* szLineHeight = IE_Exp_getProperty(pAP, "line-height");
    if (!szLineHeight)
        return;
    const double h = UT_convertDimensionless(szLineHeight);
    if (h < 0.9 || h > 1.1)
    {
        m_pie->write("\\begin{spacing}{");
        fputs("m_bLineHeight = UT_TRUE\n", stdout);
        m_bLineHeight = UT_TRUE;
        m_bBracketIsArgument = UT_FALSE;
    }
    if (h > 1.4 && h < 1.6)
        m_pie->write("1.24}\n");
    else if (h > 1.9 && h < 2.1)
        m_pie->write("1.66}\n");
    else if (m_bLineHeight)
        m_pie->write("1.0} % Sorry.  I know that you don't expected the 1.0... feel free to "
                     "fix it! :)\n");
}

void s_LaTeX_Listener::_closeBlock()
{
    if (!m_bInBlock)
        return;
    if (m_iBlockType == BLOCK_NORMAL)
    {
        if (m_bLineHeight)
            m_pie->write("\n\\end{spacing}");
        if (m_eJustification != JUSTIFY_NONE)
            m_pie->write((std::string("\n\\end{") + kJustifyEnv[m_eJustification] + "}").c_str());
    }
    m_pie->write(blockText(m_iBlockType).szEnd);
    m_bInBlock = UT_FALSE;
    m_bBracketIsArgument = UT_FALSE;
}

void s_LaTeX_Listener::_openSpan(APIndex api)
{
    const PP_AttrProp* pAP = m_bInBlock ? IE_Exp_attrProp(m_pDocument, api) : nullptr;
    if (!pAP)
        return;
    _writeSpanOpeners(pAP);
    m_bInSpan = UT_TRUE;
    m_pAP_Span = pAP;
}

// Super- and subscripts are text commands: the run's text escapes work in
// them as everywhere else.
void s_LaTeX_Listener::_writeSpanOpeners(const PP_AttrProp* pAP)
{
    if (IE_Exp_propertyIs(pAP, "font-weight", "bold"))
        m_pie->write("\\textbf{");
    if (IE_Exp_propertyIs(pAP, "font-style", "italic"))
        m_pie->write("\\textit{");
    for (bool bOverline : decorationOverlines(pAP))
        m_pie->write(bOverline ? "$\\overline{\\textrm{" : "\\underline{");
    if (IE_Exp_propertyIs(pAP, "text-position", "superscript"))
        m_pie->write("\\textsuperscript{");
    else if (IE_Exp_propertyIs(pAP, "text-position", "subscript"))
        m_pie->write("\\textsubscript{");
    if (const char* szSize = sizeNeedingCommand(pAP))
        m_pie->write((std::string("{\\") + _convertFontSize(szSize) + "{}").c_str());
    m_bBracketIsArgument = UT_FALSE;
}

void s_LaTeX_Listener::_closeSpan()
{
    if (m_bInSpan && m_pAP_Span)
        _writeSpanClosers(m_pAP_Span);
    m_pAP_Span = nullptr;
    m_bInSpan = UT_FALSE;
}

// Closes in the reverse order of the openers, so that groups and math
// shifts nest.
void s_LaTeX_Listener::_writeSpanClosers(const PP_AttrProp* pAP)
{
    if (sizeNeedingCommand(pAP))
        m_pie->write("}");
    if (IE_Exp_propertyIs(pAP, "text-position", "superscript") ||
        IE_Exp_propertyIs(pAP, "text-position", "subscript"))
        m_pie->write("}");
    const std::vector<bool> decorations = decorationOverlines(pAP);
    for (auto it = decorations.rbegin(); it != decorations.rend(); ++it)
        m_pie->write(*it ? "}}$" : "}");
    if (IE_Exp_propertyIs(pAP, "font-style", "italic"))
        m_pie->write("}");
    if (IE_Exp_propertyIs(pAP, "font-weight", "bold"))
        m_pie->write("}");
}

const char* s_LaTeX_Listener::_convertFontSize(const char* szSize)
{
    static const struct
    {
        double upTo;
        const char* szCommand;
    } kSizes[] = {
        {6, "tiny"},   {8, "scriptsize"}, {10, "footnotesize"}, {11, "small"},
        {12, "normalsize"}, {14, "large"}, {17, "Large"}, {20, "LARGE"}, {25, "huge"},
    };
    const double points = UT_convertToPoints(szSize);
    for (const auto& size : kSizes)
        if (points <= size.upTo)
            return size.szCommand;
    return "Huge";
}

void s_LaTeX_Listener::_outputData(const UT_UCS2Char* pData, unsigned int length)
{
    if (!m_bInBlock)
        return;
    // Written once a block could not take the longest escape any more.
    IE_Exp_TextBlocks blocks(m_pie, kBufSize - kLongestText + 1);
    for (unsigned int k = 0; k < length; k++)
    {
        blocks.nextChar();
        const UT_UCS2Char c = pData[k];
        _breakLongWord(blocks, c);
        if (m_bBracketIsArgument && c != ' ' && c != '\t')
        {
            m_bBracketIsArgument = UT_FALSE;
            if (c == '[')
            {
                blocks.add("{[}");
                m_cLast = c;
                continue;
            }
        }
        _addChar(blocks, c);
        m_cLast = c;
    }
}

// Before a character of a word that has grown longer than a line may be.
void s_LaTeX_Listener::_breakLongWord(IE_Exp_TextBlocks& blocks, UT_UCS2Char c)
{
    if (!isWritten(c))
        return;
    if (breaksLineAfter(c))
        m_iUnbroken = 0;
    else if (++m_iUnbroken > kLongWord)
        _writeBreak(blocks, kWordBreak);
}

// A line can break only outside the boxes that underline, overline, super-
// and subscript make: a boxed run ends before the break and starts again.
void s_LaTeX_Listener::_writeBreak(IE_Exp_TextBlocks& blocks, const char* szBreak)
{
    if (!m_bInSpan || !m_pAP_Span || !runIsBoxed(m_pAP_Span))
    {
        blocks.add(szBreak);
        return;
    }
    blocks.flush();
    _writeSpanClosers(m_pAP_Span);
    m_pie->write(szBreak);
    _writeSpanOpeners(m_pAP_Span);
}

// Every character prints as itself: none of the font's ligatures ("--",
// "<<", two quotes, two commas) and no curly quotes for straight ones.
void s_LaTeX_Listener::_addChar(IE_Exp_TextBlocks& blocks, UT_UCS2Char c)
{
    switch (c)
    {
    case ' ':
    case 0x07: _writeBreak(blocks, " "); break; // a table cell mark keeps the cells apart
    case 0x09: _writeBreak(blocks, "\t"); break;
    case 0x0A: _writeBreak(blocks, kLineBreak); break;
    case 0x0B: break;
    case 0x0C:
        // A box (underline, overline, super- or subscript) cannot hold a
        // page break: the run's commands end before it and start again.
        if (m_bInSpan && m_pAP_Span)
        {
            blocks.flush();
            _writeSpanClosers(m_pAP_Span);
            m_pie->write("\\newpage\n");
            _writeSpanOpeners(m_pAP_Span);
        }
        else
            blocks.add("\\newpage\n");
        break;
    case '#': case '$': case '%': case '&': case '{': case '}':
        blocks.add('\\');
        blocks.add(static_cast<char>(c));
        break;
    case '_': blocks.add("\\_"); _writeBreak(blocks, kBreakAfter); break;
    case '-': blocks.add('-'); _writeBreak(blocks, kBreakAfter); break;
    case '/': blocks.add('/'); _writeBreak(blocks, kBreakAfter); break;
    case ',':
        if (m_cLast == ',')
            blocks.add("{}");
        blocks.add(',');
        break;
    case '<': blocks.add("\\textless{}"); break;
    case '>': blocks.add("\\textgreater{}"); break;
    case '\'': blocks.add("\\textquotesingle{}"); break;
    // The spacing accents as the text font's own glyphs: the companion
    // font of an outline family may lack them.
    case '`': blocks.add("\\`{}"); break;
    case 0xA8: blocks.add("\\\"{}"); break;
    case 0xAF: blocks.add("\\={}"); break;
    case 0xB4: blocks.add("\\'{}"); break;
    case '^': blocks.add("\\textasciicircum{}"); break;
    case '~': blocks.add("\\textasciitilde{}"); break;
    case '\\': blocks.add("\\textbackslash{}"); break;
    default:
        // TeX refuses control characters, and the preamble reads UTF-8;
        // characters beyond Latin-1 are left out.
        if (c >= 0x20 && c < 0x7F)
            blocks.add(static_cast<char>(c));
        else if (c >= 0xA0 && c <= 0xFF)
        {
            unsigned char bytes[4];
            blocks.add(reinterpret_cast<const char*>(bytes), UT_encodeUTF8(c, bytes));
        }
        break;
    }
}

void s_LaTeX_Listener::_handleDataItems()
{
    // Pictures are not written.
}

// ---------------------------------------------------------------------------
// Exporter

// The whole document is written, also when a range is set.
StatusCode IE_Exp_LaTeX::_writeDocument()
{
    return _walkWhole(new s_LaTeX_Listener(m_pDocument, this));
}
