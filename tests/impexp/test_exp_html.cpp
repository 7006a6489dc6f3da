// HTML export: the page byte for byte for small documents, values from the
// document kept inert inside attributes, and every Word fixture's page read
// back by Python's HTML parser.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../common/append_doc.h"
#include "../common/command_run.h"
#include "../common/require.h"
#include "../common/temp_dir.h"
#include "../common/walk_listener.h"
#include "export_file.h"
#include "ie_exp_HTML.h"
#include "ie_exp_markup.h"
#include "pd_Document.h"
#include "ut_string.h"
#include "xap_App.h"

namespace {

// Everything up to "<body>\n", written out from the page's description.
std::string prolog()
{
    // The banner comes from the shared expectedBanner helper; the fixed part after it is written
    // out verbatim and ends just after the body tag, so every case below only supplies what sits
    // between body and the closing tags.
    std::string p = expectedBanner("<!-- ", "This HTML file was created by Scrivox.", "-->", 90,
                                   "<!--", " -->");
    p += "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         "\"http://www.w3.org/TR/xhtml/DTD/xhtml1-strict.dtd\">\n"
         "<html>\n<head>\n<title>Scrivox Document</title>\n<style type=\"text/css\">\n"
         "<!-- \n P.norm { margin-top: 0pt; margin-bottom: 0pt } \n -->\n"
         "</style>\n</head>\n<body>\n";
    return p;
}

TEST(HtmlExport, PrologHasFixedWidthBannerAndBuildLines)
{
    AppendDoc doc;
    doc.finish();
    ExportResult r = exportToFile<IE_Exp_HTML>(&doc);
    ASSERT_EQ(STATUS_OK, r.status);
    // An empty document still gets the whole prolog and both closing tags, compared byte for byte
    // after passing the expected text through crlf, as every page comparison here does.
    EXPECT_EQ(crlf(prolog() + "</body>\n</html>\n"), r.bytes);
    // This build's identifier is empty: five build lines.
    size_t lines = 0;
    // Each search restarts one byte past the last hit, so every occurrence of the marker is
    // counted, not just the first.
    for (size_t at = r.bytes.find("Build_"); at != std::string::npos;
         at = r.bytes.find("Build_", at + 1))
        lines++;
    EXPECT_EQ(5u, lines);
    EXPECT_EQ(std::string::npos, r.bytes.find("Build_ID"));
}

// One row of the table below: a label for failure messages, the calls that fill the document, and
// the exact page text between the body tags.
struct PageCase
{
    const char* what;
    std::function<void(AppendDoc&)> build;
    std::string body; // after "<body>\n"
};

// Lets each lambda open a section with or without attributes through one name; the default is an
// empty attribute list.
void section(AppendDoc& d, std::vector<const char*> attrs = {}) { d.section(attrs); }

TEST(HtmlExport, BodiesByCase)
{
    // Each row's expected body is compared with everything between the prolog and the closing
    // tags, so any extra markup the exporter adds fails the row.
    const PageCase cases[] = {
        {"plain paragraph",
         [](AppendDoc& d) { section(d); d.block(); d.text(u"Hi"); },
         "<div>\n<p class=\"norm\">Hi</p>\n</div>\n"},
        {"heading and escaped text",
         [](AppendDoc& d) {
             section(d);
             // A Heading 1 style becomes h1 carrying the paragraph's alignment as an align
             // attribute; the bold format becomes a span inside it.
             d.block({"style", "Heading 1", "props", "text-align:center"});
             d.fmt({"props", "font-weight:bold"});
             d.text(u"Title");
             d.block();
             // An empty format resets the run, so the second paragraph is plain and only its
             // less-than sign is escaped.
             d.fmt({});
             d.text(u"a<b");
         },
         "<div>\n<h1 align=\"center\"><span style=\"font-weight: bold\">Title</span></h1>\n"
         "<p class=\"norm\">a&lt;b</p>\n</div>\n"},
        {"section types",
         [](AppendDoc& d) {
             // Only the section typed Doc reaches the page; the header and footer text is dropped,
             // as the expected body shows.
             section(d, {"type", "header"}); d.block(); d.text(u"top");
             section(d, {"type", "Doc"}); d.block(); d.text(u"body");
             section(d, {"type", "footer"}); d.block(); d.text(u"bottom");
         },
         "<div>\n<p class=\"norm\">body</p>\n</div>\n"},
        {"block kinds",
         [](AppendDoc& d) {
             section(d);
             // Style names match regardless of case ("heading 2" gives h2); Block Text and Plain
             // Text become blockquote and pre and lose their alignment, while Normal keeps justify
             // as an align attribute.
             d.block({"style", "heading 2", "props", "text-align:center"}); d.text(u"h2");
             d.block({"style", "Heading 3"}); d.text(u"h3");
             d.block({"style", "Block Text", "props", "text-align:center"}); d.text(u"q");
             d.block({"style", "Plain Text", "props", "text-align:right"}); d.text(u"pre");
             d.block({"style", "Normal", "props", "text-align:justify"}); d.text(u"n");
         },
         "<div>\n<h2 align=\"center\">h2</h2>\n<h3>h3</h3>\n<blockquote>q</blockquote>\n"
         "<pre>pre</pre>\n<p class=\"norm\" align=\"justify\">n</p>\n</div>\n"},
        {"positions and decorations without a span",
         [](AppendDoc& d) {
             section(d); d.block();
             // A superscript alone gives a bare sup; adding bold wraps the sub in a span;
             // decoration none and blink produce plain text with no element.
             d.fmt({"props", "text-position:superscript"}); d.text(u"1");
             d.fmt({"props", "text-position:subscript; font-weight:bold"}); d.text(u"2");
             d.fmt({"props", "text-decoration:none"}); d.text(u"3");
             d.fmt({"props", "text-decoration:blink"}); d.text(u"4");
         },
         "<div>\n<p class=\"norm\"><sup>1</sup><span style=\"font-weight: bold\"><sub>2</sub>"
         "</span>34</p>\n</div>\n"},
        {"span styles",
         [](AppendDoc& d) {
             section(d); d.block();
             d.fmt({"props", "font-weight:bold; font-style:italic"}); d.text(u"a");
             // Font sizes are written with six decimals and a trailing semicolon; 0.5in in the
             // last run becomes 36.000000pt, that is 0.5 times 72 points.
             d.fmt({"props", "color:ff0000; font-size:12pt"}); d.text(u"b");
             d.fmt({"props", "font-weight:bold; color:ff0000"}); d.text(u"c");
             // Decorations come out as underline, then overline, then line-through, whatever their
             // order in the property, and the doubled blank in the next run is still read as two
             // values.
             d.fmt({"props", "text-decoration:overline underline"}); d.text(u"d");
             d.fmt({"props", "font-style:italic; text-decoration:line-through  underline; "
                             "font-family:Times New Roman; font-size:0.5in"});
             d.text(u"e");
         },
         "<div>\n<p class=\"norm\">"
         "<span style=\"font-weight: bold; font-style: italic\">a</span>"
         "<span style=\"color: ff0000; font-size: 12.000000pt;\">b</span>"
         "<span style=\"font-weight: bold; color: ff0000;\">c</span>"
         "<span style=\"text-decoration: underline overline\">d</span>"
         "<span style=\"font-style: italic; text-decoration: underline line-through; "
         "font-family: Times New Roman; font-size: 36.000000pt;\">e</span>"
         "</p>\n</div>\n"},
        {"text escapes",
         [](AppendDoc& d) { section(d); d.block(); d.text(u"a<b&c>d\n\u0416\u00e9\"\t'"); },
         "<div>\n<p class=\"norm\">a&lt;b&amp;c&gt;d<br />&#1046;&#233;\"\t'</p>\n</div>\n"},
        {"characters XML cannot hold",
         [](AppendDoc& d) {
             section(d); d.block();
             // Traced through the expected body: U+0007 becomes a tab, U+000B and U+000C become
             // line breaks, U+0001 and U+001F vanish, DEL and CR stay, the valid pair becomes
             // 128512, and each lone surrogate and U+FFFE/U+FFFF becomes 65533.
             d.text(u"a\u0007b\u000bc\u000cd\u0001\u001f\u007f\r\U0001F600\xDC00" u"e\xD800" u"f\xFFFE\xFFFF");
             d.text(u"\xD83D");
             d.text(u"\xDE00"); // the pair's halves in two runs of the same format
             d.fmt({"props", "font-weight:bold"});
             d.text(u"\xD83D"); // no partner can follow in the span
         },
         "<div>\n<p class=\"norm\">a\tb<br />c<br />d\x7f\r&#128512;&#65533;e&#65533;f&#65533;"
         "&#65533;&#128512;<span style=\"font-weight: bold\">&#65533;</span></p>\n</div>\n"},
        {"attribute values that are not UTF-8 or hold control characters",
         [](AppendDoc& d) {
             // In an attribute value tab and newline become references 9 and 10 and the U+0001
             // byte becomes a blank.
             section(d); d.block({"props", "text-align:a\tb\nc\x01"});
             // Bytes that are not UTF-8 come out re-encoded as the expected string shows, the
             // valid two-byte sequence is kept, and the encoded U+FFFE becomes U+FFFD.
             d.fmt({"props", "font-family:Caf\xe9 \x93Q\x94 \xd0\x96 \xef\xbf\xbe"});
             d.text(u"x");
         },
         "<div>\n<p class=\"norm\" align=\"a&#9;b&#10;c \"><span style=\"font-family: "
         "Caf\xc3\xa9 \xe2\x80\x9cQ\xe2\x80\x9d \xd0\x96 \xef\xbf\xbd;\">x</span></p>\n</div>\n"},
        {"pictures and fields leave no trace",
         [](AppendDoc& d) {
             section(d); d.block(); d.text(u"x");
             d.object(OBJECT_IMAGE, {"dataid", "image0"});
             d.object(OBJECT_FIELD, {"type", "page_number"});
             d.text(u"y");
         },
         "<div>\n<p class=\"norm\">xy</p>\n</div>\n"},
        {"no sections", [](AppendDoc&) {}, ""},
    };
    for (const PageCase& c : cases)
    {
        // Each row builds a fresh document and closes it with finish before the export, so rows
        // share nothing.
        AppendDoc doc;
        c.build(doc);
        doc.finish();
        ExportResult r = exportToFile<IE_Exp_HTML>(&doc);
        EXPECT_EQ(STATUS_OK, r.status) << c.what;
        EXPECT_EQ(crlf(prolog() + c.body + "</body>\n</html>\n"), r.bytes) << c.what;
    }
}

TEST(HtmlExport, LongTextAcrossTheBuffer)
{
    // 1500 ampersands and 1500 U+0416 alternate, so the escaped body is 1500 × 5 + 1500 × 7 =
    // 18000 bytes; the expected text is built in the same loop, so every escape must come out
    // whole wherever the output is split.
    std::u16string text;
    std::string html;
    for (int k = 0; k < 3000; k++)
    {
        text += (k % 2) ? u'\u0416' : u'&';
        html += (k % 2) ? "&#1046;" : "&amp;";
    }
    AppendDoc doc;
    doc.section();
    doc.block();
    doc.text(text);
    doc.finish();
    ExportResult r = exportToFile<IE_Exp_HTML>(&doc);
    EXPECT_EQ(crlf(prolog() + "<div>\n<p class=\"norm\">" + html + "</p>\n</div>\n</body>\n</html>\n"),
              r.bytes);
}

TEST(HtmlExport, RegistryRowBuildsTheExporter)
{
    // Extension matching ignores case: a.HTM and a.htm select the HTML exporter just as a.html
    // does.
    for (const char* name : {"a.html", "a.HTM", "a.htm"})
        expectRegistryBuilds<IE_Exp_HTML>(name, FILETYPE_NONE, FILETYPE_HTML);
}

// ---------------------------------------------------------------------------
// Read back by Python's HTML parser (tests/impexp/html_reader.py).

// Debian's interpreter when it is there, else whichever the path gives;
// empty when there is none.
std::string python()
{
    // An executable at the fixed path wins; otherwise the shell's command -v decides, and the bare
    // name is returned so the later command line finds it through the path.
    if (access("/usr/bin/python3", X_OK) == 0)
        return "/usr/bin/python3";
    return system("command -v python3 >/dev/null 2>&1") == 0 ? "python3" : "";
}

// What the reader finds in each page, in the order given.
std::vector<std::string> readWithPython(const std::vector<std::string>& pages)
{
    TempDir dir("html-reader");
    // The script path is joined to the fixtures directory macro by string-literal concatenation.
    std::string cmd = python() + " " LEKVANO_FIXTURES "/../impexp/html_reader.py";
    for (size_t k = 0; k < pages.size(); k++)
        cmd += " '" + dir.write("page" + std::to_string(k) + ".html", pages[k]) + "'";
    const CommandRun run = runCommand(cmd);
    EXPECT_EQ(0, run.status);
    const std::string& out = run.output;
    std::vector<std::string> found;
    size_t at = 0;
    // The output holds one block per page, each opened by a line starting with "F "; the block is
    // the lines after it up to the next such line. For "F a\nP x\nF b\nP y\n" the blocks are "P
    // x\n" and "P y\n".
    while ((at = out.find("F ", at)) != std::string::npos)
    {
        const size_t from = out.find('\n', at);
        size_t to = out.find("\nF ", from);
        to = (to == std::string::npos) ? out.size() : to + 1;
        // A header line with no newline after it yields an empty block.
        found.push_back(from == std::string::npos ? "" : out.substr(from + 1, to - from - 1));
        at = to;
    }
    EXPECT_EQ(pages.size(), found.size()) << out;
    // Resizing keeps found[k] in range for every page even when the counts differ, so callers can
    // index by page after the mismatch is recorded.
    found.resize(pages.size());
    return found;
}

// Returns the rest of each line that starts with the given letter and a blank; a last line without
// a newline is still seen, and lines shorter than two characters are skipped.
std::vector<std::string> linesStarting(const std::string& out, char kind)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < out.size())
    {
        size_t end = out.find('\n', at);
        if (end == std::string::npos)
            end = out.size();
        if (end > at + 1 && out[at] == kind && out[at + 1] == ' ')
            lines.push_back(out.substr(at + 2, end - at - 2));
        at = end + 1;
    }
    return lines;
}

// A string as Python's json.dumps writes it (ASCII only).
std::string json(const std::u16string& s)
{
    std::string out = "\"";
    for (size_t k = 0; k < s.size(); k++)
    {
        const char16_t c = s[k];
        char esc[8];
        switch (c)
        {
        case u'"': out += "\\\""; break;
        case u'\\': out += "\\\\"; break;
        case u'\n': out += "\\n"; break;
        case u'\r': out += "\\r"; break;
        case u'\t': out += "\\t"; break;
        case u'\b': out += "\\b"; break;
        case u'\f': out += "\\f"; break;
        default:
            if (c < 0x20 || c > 0x7E)
            {
                snprintf(esc, sizeof(esc), "\\u%04x", unsigned(c));
                out += esc;
            }
            else
                out += char(c);
        }
    }
    return out + "\"";
}

// Each byte becomes one UTF-16 unit; the callers here pass ASCII text.
std::string json(const std::string& s)
{
    return json(std::u16string(s.begin(), s.end()));
}

// The text of each paragraph in the sections a page shows, as a page shows
// it: a cell mark as a tab, a column or page break as a line break, other
// control characters left out.
std::vector<std::u16string> shownParagraphs(PD_Document& doc)
{
    std::vector<std::u16string> paragraphs;
    bool inSection = false;
    bool inBlock = false;
    for (const WalkItem& item : recordWalk(doc))
    {
        // A section is shown when it has no type or its type is doc in any case; blocks outside a
        // shown section add no paragraph, and text counts only inside a shown block.
        if (item.kind == WalkItem::Section)
        {
            inSection = item.sectionType.empty() || UT_stricmp(item.sectionType.c_str(), "doc") == 0;
            inBlock = false;
        }
        else if (item.kind == WalkItem::Block)
        {
            inBlock = inSection;
            if (inBlock)
                paragraphs.emplace_back();
        }
        else if (inBlock && item.kind == WalkItem::Text)
        {
            for (char16_t c : item.text)
            {
                if (c == 0x07)
                    paragraphs.back() += u'\t';
                else if (c == 0x0B || c == 0x0C)
                    paragraphs.back() += u'\n';
                else if (c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
                    paragraphs.back() += c;
            }
        }
    }
    return paragraphs;
}

// Exports every Word fixture, records the paragraphs the document itself shows as JSON strings,
// then reads all pages in one interpreter run; each page must give no E lines and exactly those P
// lines, in order.
TEST(HtmlExport, PythonReadsEveryWordFixture)
{
    if (python().empty())
        LEKVANO_MISSING("no python3");
    std::vector<std::string> pages;
    std::vector<std::vector<std::string>> paragraphs;
    for (const char* const* name = wordFixtures(); *name; name++)
    {
        PD_Document doc;
        ASSERT_EQ(STATUS_OK, doc.readFromFile(fixturePath(*name).c_str(), FILETYPE_MSWORD_97))
            << *name;
        ExportResult r = exportToFile<IE_Exp_HTML>(&doc, "out.html");
        ASSERT_EQ(STATUS_OK, r.status) << *name;
        pages.push_back(r.bytes);

        paragraphs.emplace_back();
        for (const std::u16string& p : shownParagraphs(doc))
            paragraphs.back().push_back(json(p));
        // Each fixture must show at least one paragraph, so an empty comparison cannot pass on its
        // own.
        EXPECT_FALSE(paragraphs.back().empty()) << *name;
    }
    const std::vector<std::string> found = readWithPython(pages);
    for (size_t k = 0; k < pages.size(); k++)
    {
        EXPECT_EQ(std::vector<std::string>(), linesStarting(found[k], 'E')) << wordFixtures()[k];
        EXPECT_EQ(paragraphs[k], linesStarting(found[k], 'P')) << wordFixtures()[k];
    }
}

// Values from a document that try to end an attribute and add markup stay
// inside their attribute, read back as they were.
TEST(HtmlExport, HostileValuesStayInsideTheirAttributes)
{
    if (python().empty())
        LEKVANO_MISSING("no python3");
    // Each value closes its quote and adds markup; colour and family share one props string, and
    // the alignment goes on the block.
    const std::string color = "red\"><script>alert(1)</script><b x=\"";
    const std::string family = "A&B <i>\" onmouseover=\"evil()";
    const std::string align = "center\" onclick=\"evil()\"><script>x</script>";
    const std::string colorProp = "color:" + color + "; font-family:" + family;
    const std::string alignProp = "text-align:" + align;
    AppendDoc doc;
    doc.section();
    doc.block({"props", alignProp.c_str()});
    doc.fmt({"props", colorProp.c_str()});
    doc.text(u"<script>alert(2)</script>");
    doc.finish();
    ExportResult r = exportToFile<IE_Exp_HTML>(&doc);
    ASSERT_EQ(STATUS_OK, r.status);
    const std::string out = readWithPython({r.bytes})[0];
    EXPECT_EQ(std::vector<std::string>(), linesStarting(out, 'E'));
    std::vector<std::string> bodyTags;
    bool inBody = false;
    // Collects the T lines after the one starting with "body ", so the body tag itself and the
    // head's tags are left out.
    for (const std::string& t : linesStarting(out, 'T'))
    {
        if (inBody)
            bodyTags.push_back(t);
        inBody = inBody || t.rfind("body ", 0) == 0;
    }
    // Exactly three tags may appear, and each attribute reads back equal to the value the document
    // gave, with the exporter's ": " spacing and trailing semicolon around it.
    const std::vector<std::string> expected = {
        "div []",
        "p [[\"class\", \"norm\"], [\"align\", " + json(align) + "]]",
        "span [[\"style\", " + json("color: " + color + "; font-family: " + family + ";") + "]]",
    };
    EXPECT_EQ(expected, bodyTags);
    // The run's text reads back as paragraph text only, never as a tag.
    EXPECT_EQ(std::vector<std::string>{json(std::string("<script>alert(2)</script>"))},
              linesStarting(out, 'P'));
}

} // namespace
