/*
 * Turns the markup walker's callbacks into one XHTML page. The listener's constructor writes the
 * head, the callbacks open and close div, block and span tags, and the destructor closes the page
 * unless the walk was abandoned. Three flags carry the nesting: paragraphs outside a written
 * section are dropped, and so is text outside a block. Characters pass through a UTF-16 joiner, so
 * a surrogate pair split across runs still becomes one reference; a half left pending is flushed
 * before any tag. A span's style is rebuilt from the run's properties both when it opens and when
 * it closes, so the end tags match.
 */
#include "ie_exp_HTML.h"

#include <charconv>
#include <string>
#include <vector>

#include "ie_exp_markup.h"
#include "pd_Document.h"
#include "pp_AttrProp.h"
#include "ut_string.h"
#include "ut_units.h"

namespace {

// Text is handed over whenever this much is pending.
constexpr unsigned int kFlushAt = 1004;

constexpr unsigned int kBannerWidth = 90;

// Start and end tags by paragraph kind (index: kind - 1), and whether the
// paragraph's alignment is written.
struct BlockTags
{
    const char* szStart;
    const char* szEnd;
    bool bAlign;
};

const BlockTags kBlockTags[] = {
    {"<p class=\"norm\"", "</p>\n", true},
    {"<h1", "</h1>\n", true},
    {"<h2", "</h2>\n", true},
    {"<h3", "</h3>\n", true},
    {"<blockquote", "</blockquote>\n", false},
    {"<pre", "</pre>\n", false},
};

const BlockTags& blockTags(unsigned short kind)
{
    // Any kind outside BLOCK_NORMAL to BLOCK_PLAIN falls back to the first row, a normal
    // paragraph.
    return kBlockTags[(kind >= BLOCK_NORMAL && kind <= BLOCK_PLAIN) ? kind - 1 : 0];
}

// What a run's own properties make of its span.
struct SpanStyle
{
    bool bBold = false;
    bool bItalic = false;
    std::vector<const char*> decorations; // keywords in the order written
    const char* szColor = nullptr;
    const char* szFamily = nullptr;
    const char* szSize = nullptr;
    const char* szPosition = nullptr; // "sup", "sub" or null

    explicit SpanStyle(const PP_AttrProp* pAP)
    {
        bBold = IE_Exp_propertyIs(pAP, "font-weight", "bold");
        bItalic = IE_Exp_propertyIs(pAP, "font-style", "italic");
        const std::vector<std::string> words =
            IE_Exp_splitWords(IE_Exp_getProperty(pAP, "text-decoration"));
        // Keywords come out in this fixed order, whatever their order in the property, and case is
        // ignored: "Overline UNDERLINE" gives underline, then overline.
        for (const char* szKeyword : {"underline", "line-through", "overline"})
            for (const std::string& word : words)
                if (UT_stricmp(word.c_str(), szKeyword) == 0)
                    decorations.push_back(szKeyword);
        szColor = IE_Exp_getProperty(pAP, "color");
        szFamily = IE_Exp_getProperty(pAP, "font-family");
        szSize = IE_Exp_getProperty(pAP, "font-size");
        // Superscript is tested first, so it is the one that counts if both values could match.
        if (IE_Exp_propertyIs(pAP, "text-position", "superscript"))
            szPosition = "sup";
        else if (IE_Exp_propertyIs(pAP, "text-position", "subscript"))
            szPosition = "sub";
    }
    // A span tag is written exactly when one of these is set; a text position alone gives only sup
    // or sub, and _closeSpan uses this to decide whether to write </span>.
    bool hasStartTag() const
    {
        return bBold || bItalic || !decorations.empty() || szColor || szFamily || szSize;
    }
};

// A number of points as "%f" writes it in the "C" locale.
std::string fixedPoints(double points)
{
    // Fixed notation with six decimals that does not depend on the locale: 12 points give
    // "12.000000". 400 bytes leave room for the longest finite double in this form.
    char buf[400];
    const std::to_chars_result r =
        std::to_chars(buf, buf + sizeof(buf), points, std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

} // namespace

// ---------------------------------------------------------------------------
// Listener

s_HTML_Listener::s_HTML_Listener(PD_Document* pDocument, IE_Exp_HTML* pie)
    : s_Markup_Listener(pDocument), m_pie(pie), m_bInSection(UT_FALSE), m_bInBlock(UT_FALSE),
      m_bInSpan(UT_FALSE), m_pAP_Span(nullptr), m_iBlockType(BLOCK_NORMAL)
{
    IE_Exp_writeBanner(m_pie, "<!-- ", "This HTML file was created by Scrivox.", "-->",
                       kBannerWidth);
    m_pie->write("\n");
    IE_Exp_writeBuildLines(m_pie, "<!--", " -->");
    m_pie->write("\n");
    m_pie->write("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                 "\"http://www.w3.org/TR/xhtml/DTD/xhtml1-strict.dtd\">\n");
    m_pie->write("<html>\n");
    m_pie->write("<head>\n");
    m_pie->write("<title>Scrivox Document</title>\n");
    m_pie->write("<style type=\"text/css\">\n");
    // Removes the margins of the norm class that every normal paragraph carries.
    m_pie->write("<!-- \n P.norm { margin-top: 0pt; margin-bottom: 0pt } \n -->\n");
    m_pie->write("</style>\n");
    m_pie->write("</head>\n");
    m_pie->write("<body>\n");
}

s_HTML_Listener::~s_HTML_Listener()
{
    // After an abandoned walk nothing more is written, not even the closing tags.
    if (m_bAbandoned)
        return;
    _closeAll();
    m_pie->write("</body>\n");
    m_pie->write("</html>\n");
}

// Only sections of the main text are written; a header or footer section
// and everything in it are left out.
void s_HTML_Listener::_openSection(APIndex api)
{
    if (!IE_Exp_isMainTextSection(m_pDocument, api))
        return;
    m_pie->write("<div>\n");
    // Paragraphs test this flag, so everything inside a header or footer section is dropped with
    // it.
    m_bInSection = UT_TRUE;
}

void s_HTML_Listener::_closeSection()
{
    if (!m_bInSection)
        return;
    m_pie->write("</div>\n");
    m_bInSection = UT_FALSE;
}

void s_HTML_Listener::_openParagraph(APIndex api)
{
    if (!m_bInSection)
        return;
    const PP_AttrProp* pAP = IE_Exp_attrProp(m_pDocument, api);
    // Kept so that _closeBlock writes the end tag that matches this start tag.
    m_iBlockType = IE_Exp_blockKind(pAP);
    const BlockTags& tags = blockTags(m_iBlockType);
    m_pie->write(tags.szStart);
    const char* szAlign = IE_Exp_getProperty(pAP, "text-align");
    // Only p and headings take align, while blockquote and pre never do. The value comes from the
    // document, so it is escaped for the attribute.
    if (tags.bAlign && szAlign)
    {
        m_pie->write(" align=\"");
        _writeAttributeValue(szAlign);
        m_pie->write("\"");
    }
    m_pie->write(">");
    m_bInBlock = UT_TRUE;
}

void s_HTML_Listener::_closeBlock()
{
    // Flushed before the test, because a pending half must leave before any tag is written.
    _flushPendingHalf();
    if (!m_bInBlock)
        return;
    m_pie->write(blockTags(m_iBlockType).szEnd);
    m_bInBlock = UT_FALSE;
}

void s_HTML_Listener::_openSpan(APIndex api)
{
    _flushPendingHalf();
    // Outside a block no span is opened, and m_bInSpan and m_pAP_Span keep their values.
    const PP_AttrProp* pAP = m_bInBlock ? IE_Exp_attrProp(m_pDocument, api) : nullptr;
    if (!pAP)
        return;
    const SpanStyle style(pAP);
    bool bOpen = false; // "<span style=\"" is written
    // Writes the opening of the tag with the first property, and a separator for each later one.
    // Bold with italic gives <span style="font-weight: bold; font-style: italic">.
    auto start = [&](const char* szFirst, const char* szLater) {
        m_pie->write(bOpen ? szLater : szFirst);
        bOpen = true;
    };
    if (style.bBold)
        start("<span style=\"font-weight: bold", "; font-weight: bold");
    if (style.bItalic)
        start("<span style=\"font-style: italic", "; font-style: italic");
    for (size_t k = 0; k < style.decorations.size(); k++)
    {
        // The first keyword brings the property name and later ones are joined by a space, so
        // underline with overline gives "text-decoration: underline overline".
        start("<span style=\"text-decoration: ", k ? " " : "; text-decoration: ");
        m_pie->write(style.decorations[k]);
    }
    if (style.szColor || style.szFamily || style.szSize)
    {
        // Each of these three ends with its own ";", so one ";" is added after the earlier group:
        // bold with a colour gives "font-weight: bold; color: red;".
        if (bOpen)
            m_pie->write(";");
        if (style.szColor)
        {
            start("<span style=\"color: ", " color: ");
            _writeAttributeValue(style.szColor);
            m_pie->write(";");
        }
        if (style.szFamily)
        {
            start("<span style=\"font-family: ", " font-family: ");
            _writeAttributeValue(style.szFamily);
            m_pie->write(";");
        }
        if (style.szSize)
        {
            start("<span style=\"font-size: ", " font-size: ");
            // The size is converted and always written in points, whatever unit the document used.
            m_pie->write(fixedPoints(UT_convertToPoints(style.szSize)).c_str());
            m_pie->write("pt;");
        }
    }
    if (bOpen)
        m_pie->write("\">");
    // sup or sub opens inside the span, so _closeSpan closes it first.
    if (style.szPosition)
        m_pie->write(style.szPosition[2] == 'p' ? "<sup>" : "<sub>");
    m_bInSpan = UT_TRUE;
    m_pAP_Span = pAP;
}

void s_HTML_Listener::_closeSpan()
{
    _flushPendingHalf();
    // The same properties give the same SpanStyle as in _openSpan, so the end tags mirror what was
    // opened.
    if (m_bInSpan && m_pAP_Span)
    {
        const SpanStyle style(m_pAP_Span);
        if (style.szPosition)
            m_pie->write(style.szPosition[2] == 'p' ? "</sup>" : "</sub>");
        if (style.hasStartTag())
            m_pie->write("</span>");
    }
    m_pAP_Span = nullptr;
    m_bInSpan = UT_FALSE;
}

namespace {

// The text of one character.  XHTML is XML, which cannot hold most control
// characters: a table cell mark becomes a tab (the cells' texts stay apart),
// a column or page break a line break, and the others are left out.
void addChar(IE_Exp_TextBlocks& blocks, uint32_t c)
{
    switch (c)
    {
    case '<': blocks.add("&lt;"); return;
    case '>': blocks.add("&gt;"); return;
    case '&': blocks.add("&amp;"); return;
    case 0x07: blocks.add('\t'); return;
    case 0x0A: case 0x0B: case 0x0C: blocks.add("<br />"); return;
    case 0x09: case 0x0D: blocks.add(static_cast<char>(c)); return;
    // XML cannot hold these two values, so they become the joiner's replacement character and then
    // a numeric reference.
    case 0xFFFE: case 0xFFFF: c = IE_Exp_Utf16Joiner::kReplacement; break;
    default: break;
    }
    // Any remaining control character is dropped.
    if (c < 0x20)
        return;
    if (c <= 0x7F)
    {
        blocks.add(static_cast<char>(c));
        return;
    }
    // Every non-ASCII character becomes a decimal reference, so text content is written as ASCII:
    // U+00E9 gives "&#233;".
    char number[8]; // "1114111"
    const char* end = std::to_chars(number, number + sizeof(number), c).ptr;
    blocks.add("&#");
    blocks.add(number, static_cast<unsigned int>(end - number));
    blocks.add(';');
}

} // namespace

void s_HTML_Listener::_outputData(const UT_UCS2Char* pData, unsigned int length)
{
    // Text outside a written block is dropped, and it never reaches the joiner.
    if (!m_bInBlock)
        return;
    IE_Exp_TextBlocks blocks(m_pie, kFlushAt);
    for (unsigned int k = 0; k < length; k++)
    {
        blocks.nextChar();
        // The joiner is a member, so a high surrogate at the end of one call can pair with a low
        // one at the start of the next.
        m_joiner.put(pData[k], [&blocks](uint32_t c) { addChar(blocks, c); });
    }
}

void s_HTML_Listener::_flushPendingHalf()
{
    // With no half pending, nothing is written.
    if (!m_joiner.pending())
        return;
    IE_Exp_TextBlocks blocks(m_pie, kFlushAt);
    m_joiner.flush([&blocks](uint32_t c) { addChar(blocks, c); });
}

void s_HTML_Listener::_handleDataItems()
{
    // Pictures are not written.
}

void s_HTML_Listener::_writeAttributeValue(const char* szValue)
{
    // The helper does the escaping, and the result is written with its explicit length.
    const std::string text = IE_Exp_xmlAttributeText(szValue);
    m_pie->write(text.c_str(), static_cast<unsigned int>(text.size()));
}

// ---------------------------------------------------------------------------
// Exporter

// The whole document is written, also when a range is set.
StatusCode IE_Exp_HTML::_writeDocument()
{
    // m_pDocRange, which copyToBuffer sets, is not consulted here.
    return _walkWhole(new s_HTML_Listener(m_pDocument, this));
}
