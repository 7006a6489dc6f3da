// LaTeX export: the source byte for byte for small documents, margins from
// a document that are not plain lengths left out, and every Word fixture's
// source checked for balanced groups, math shifts and environments (and
// compiled by pdflatex where it is installed).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../common/append_doc.h"
#include "../common/require.h"
#include "../common/temp_dir.h"
#include "export_file.h"
#include "ie_exp_LaTeX.h"
#include "pd_Document.h"
#include "xap_App.h"

namespace {

// The banner and the preamble, written out from the format's description.
std::string preamble()
{
    // Same banner helper as the HTML test, here with a line comment marker and no closing marker;
    // the preamble after it is reproduced verbatim, its comment line included.
    std::string p = expectedBanner("%% ", "This LaTeX file was created by Scrivox.", "", 83,
                                   "%%", "");
    p += "\\documentclass[12pt]{article}\n\\usepackage[T1]{fontenc}\n"
         "\\usepackage[utf8]{inputenc}\n\\usepackage{times}\n\\usepackage{textcomp}\n"
         "\\usepackage{calc}\n\\usepackage{setspace}\n"
         "\\usepackage{multicol}\t% TODO: I don't need this package if the document is a "
         "single column one.\n\\sloppy\n\n";
    return p;
}

// The begin line comes after two blank lines; any margin lines a section writes sit between the
// preamble and it.
const std::string kBegin = "\n\n\\begin{document}\n";
const std::string kEnd = "\\end{document}\n";

// One row: a label, the document calls, the expected source after the preamble, and what the
// export prints to standard output.
struct SourceCase
{
    const char* what;
    std::function<void(AppendDoc&)> build;
    std::string body;  // after the preamble
    std::string trace; // on standard output
};

// Standard output is captured around every export and handed back only when asked for, so the
// line-height trace never reaches the test log.
std::string exportLatex(const std::function<void(AppendDoc&)>& build, std::string* trace = nullptr)
{
    AppendDoc doc;
    build(doc);
    doc.finish();
    ::testing::internal::CaptureStdout();
    ExportResult r = exportToFile<IE_Exp_LaTeX>(&doc, "out.latex");
    const std::string out = ::testing::internal::GetCapturedStdout();
    if (trace)
        *trace = out;
    EXPECT_EQ(STATUS_OK, r.status);
    return r.bytes;
}

void para(AppendDoc& d, const char* props, const std::u16string& text = u"t")
{
    d.block({"props", props});
    d.text(text);
}

TEST(LatexExport, SourcesByCase)
{
    // The opening written for line heights the exporter does not map to a spacing factor.
    const std::string sorry =
        "\\begin{spacing}{1.0} % Sorry.  I know that you don't expected the 1.0... feel free "
        "to fix it! :)\n";
    // Printed once for each paragraph that gets a spacing environment.
    const std::string traced = "m_bLineHeight = UT_TRUE\n";
    const SourceCase cases[] = {
        {"plain paragraph", [](AppendDoc& d) { d.section(); d.block(); d.text(u"Hi"); },
         kBegin + "Hi\n\n" + kEnd, ""},
        {"heading and centred bold run",
         [](AppendDoc& d) {
             d.section();
             d.block({"style", "Heading 1"}); d.text(u"Intro");
             d.block({"props", "text-align:center"});
             d.fmt({"props", "font-weight:bold"}); d.text(u"Hi");
         },
         kBegin + "\\section{Intro}\n\\begin{center}\n\\textbf{Hi}\n\\end{center}\n\n" + kEnd, ""},
        {"paragraph kinds",
         [](AppendDoc& d) {
             d.section();
             d.block({"style", "heading 2"}); d.text(u"b");
             d.block({"style", "Heading 3", "props", "text-align:center"}); d.text(u"c");
             d.block({"style", "Block Text"}); d.text(u"q");
             d.block({"style", "Plain Text"}); d.text(u"tt");
             d.block({"props", "text-align:RIGHT"}); d.text(u"r");
             d.block({"props", "text-align:left"}); d.text(u"l");
             d.block({"props", "text-align:justify"}); d.text(u"j");
         },
         kBegin + "\\subsection{b}\n\\subsubsection{c}\n\\begin{quote}\nq\n\\end{quote}\n"
                  "\\texttt{tt}\n\\begin{flushright}\nr\n\\end{flushright}\n\n"
                  "\\begin{flushleft}\nl\n\\end{flushleft}\n\nj\n\n" + kEnd, ""},
        {"line heights",
         [](AppendDoc& d) {
             d.section();
             // Traced through the expected source: 1.5 gives spacing 1.24 and 2.0 gives 1.66; 3.0,
             // 0.5 and 1.4 get the fixed 1.0 opening; 1.0, 0.9 and 1.1 get no environment. The six
             // traces match the five spaced paragraphs plus the centred one.
             for (const char* props : {"line-height:1.5", "line-height:2.0", "line-height:3.0",
                                       "line-height:0.5", "line-height:1.4", "line-height:1.0",
                                       "line-height:0.9", "line-height:1.1"})
                 para(d, props);
             // The alignment environment wraps the spacing environment, not the other way round.
             para(d, "text-align:center; line-height:1.5");
         },
         kBegin + "\\begin{spacing}{1.24}\nt\n\\end{spacing}\n\n" +
             "\\begin{spacing}{1.66}\nt\n\\end{spacing}\n\n" + sorry + "t\n\\end{spacing}\n\n" +
             sorry + "t\n\\end{spacing}\n\n" + sorry + "t\n\\end{spacing}\n\n" +
             "t\n\nt\n\nt\n\n" +
             "\\begin{center}\n\\begin{spacing}{1.24}\nt\n\\end{spacing}\n\\end{center}\n\n" + kEnd,
         traced + traced + traced + traced + traced + traced},
        {"sizes and run commands",
         [](AppendDoc& d) {
             d.section(); d.block();
             // Exactly 12pt adds nothing, while 12.0pt gives normalsize; 9pt, 30pt, 14pt and 6pt
             // give footnotesize, Huge, large and tiny. Underline with overline nests overline in
             // math; with bold the underline goes inside instead. Line-through, blink, colour and
             // family leave the run plain.
             for (const char* props :
                  {"font-size:12pt", "font-size:12.0pt", "font-size:9pt", "font-size:30pt",
                   "font-weight:bold; font-style:italic; font-size:14pt",
                   "text-position:superscript", "text-position:subscript; font-size:6pt",
                   "text-decoration:underline overline", "text-decoration:line-through blink",
                   "text-decoration:overline  underline; font-weight:bold",
                   "color:ff0000; font-family:Courier"})
             {
                 d.fmt({"props", props});
                 d.text(u"x");
             }
         },
         kBegin + "x{\\normalsize{}x}{\\footnotesize{}x}{\\Huge{}x}\\textbf{\\textit{{\\large{}x}}}"
                  "\\textsuperscript{x}\\textsubscript{{\\tiny{}x}}\\underline{$\\overline{\\textrm{x}}$}x"
                  "\\textbf{$\\overline{\\textrm{\\underline{x}}}$}x\n\n" + kEnd, ""},
        {"text escapes",
         [](AppendDoc& d) {
             d.section(); d.block();
             // Each TeX special gets its escape or text command, an underscore is followed by a
             // break point, a newline becomes an empty box and a line end, a form feed becomes a
             // new page, and é, no-break space and ÿ are written as UTF-8 bytes.
             d.text(u"50% & $5_a #{}^~\\\u0416 x\n\x0b\x0c\u00e9\u00a0\u00ff");
         },
         kBegin + "50\\% \\& \\$5\\_\\allowbreak{}a \\#\\{\\}\\textasciicircum{}\\textasciitilde{}"
                  "\\textbackslash{} x\\mbox{}\\\\{}"
                  "\\newpage\n\xc3\xa9\xc2\xa0\xc3\xbf\n\n" + kEnd, ""},
        // Every character prints as itself: no two make a ligature, quotes
        // stay straight; a line may break after a hyphen, slash or
        // underscore.
        {"characters that would print as others",
         [](AppendDoc& d) {
             d.section(); d.block();
             // Worked through: each hyphen gets a break point after it, << and >> become text
             // commands, backquotes take an empty group, apostrophes become straight quotes, two
             // commas are split by an empty group, and the lone diaeresis, macron and acute become
             // accents on nothing.
             d.text(u"a--b <<c>> d``e''f ,,g,h'i`j/k_l \u00a8\u00af\u00b4");
         },
         kBegin + "a-\\allowbreak{}-\\allowbreak{}b \\textless{}\\textless{}c\\textgreater{}"
                  "\\textgreater{} d\\`{}\\`{}e\\textquotesingle{}"
                  "\\textquotesingle{}f ,{},g,h\\textquotesingle{}i\\`{}j/\\allowbreak{}"
                  "k\\_\\allowbreak{}l \\\"{}\\={}\\'{}\n\n" + kEnd, ""},
        // A word longer than a line may be broken after its 20th character,
        // at a cost only a line that would not fit pays; blanks and the
        // characters a line may break after start a new count, in the
        // paragraph and not in the run.
        {"long words",
         [](AppendDoc& d) {
             d.section(); d.block();
             // Twenty letters reach the limit without a penalty; the bold run continues the same
             // word, so u and v, the 21st and 22nd, each get one. The hyphen in the next word ends
             // its count with a break point instead.
             d.text(u"abcdefghijklmnopqrst");
             d.fmt({"props", "font-weight:bold"});
             d.text(u"uv wxyzabcdefghijklmnop-tuvwxyzabcdefghijklm\u0416n");
             // The new paragraph keeps the bold format and starts its count at zero: u is its 21st
             // letter.
             d.block();
             d.text(u"abcdefghijklmnopqrstu");
         },
         kBegin + "abcdefghijklmnopqrst\\textbf{\\penalty200{}u\\penalty200{}v "
                  "wxyzabcdefghijklmnop-\\allowbreak{}tuvwxyzabcdefghijklm\\penalty200{}n}\n\n"
                  "\\textbf{abcdefghijklmnopqrst\\penalty200{}u}\n\n" + kEnd, ""},
        // An underlined or raised run is a box no line breaks in: it ends
        // before each break and starts again after it.
        {"breaks outside a boxed run",
         [](AppendDoc& d) {
             d.section(); d.block();
             d.fmt({"props", "text-decoration:underline; font-size:8pt"});
             // A blank and the break point after the slash each close the underline box and reopen
             // it; 8pt shows as scriptsize.
             d.text(u"ab cd/e");
             d.fmt({"props", "text-position:superscript"});
             // The word count runs on from the e after the slash: e plus nineteen letters make
             // twenty, so t and u get penalties, each between two superscript boxes.
             d.text(u"abcdefghijklmnopqrstu");
         },
         kBegin + "\\underline{{\\scriptsize{}ab}} \\underline{{\\scriptsize{}cd/}}\\allowbreak{}"
                  "\\underline{{\\scriptsize{}e}}\\textsuperscript{abcdefghijklmnopqrs}"
                  "\\penalty200{}\\textsuperscript{t}\\penalty200{}\\textsuperscript{u}\n\n" +
             kEnd, ""},
        // TeX refuses control characters: a cell mark becomes a blank, the
        // others (U+0080 to U+009F among them) are left out.
        {"control characters",
         [](AppendDoc& d) {
             d.section(); d.block();
             // The tab stays; U+0001, U+001F, CR, DEL, U+0080 and U+009F are left out.
             d.text(u"a\x07" u"b\t\x01\x1f\r\x7f\x80\x9f" u"c");
         },
         kBegin + "a b\tc\n\n" + kEnd, ""},
        // A line break always has a line to end and takes no argument.
        {"line breaks",
         [](AppendDoc& d) {
             // The empty group after each line end keeps a following bracket or star from being
             // read as its argument, and the empty box gives the first break a line to end.
             d.section(); d.block(); d.text(u"\n[2cm] x\n*y\x0c\nz");
         },
         kBegin + "\\mbox{}\\\\{}[2cm] x\\mbox{}\\\\{}*y\\newpage\n\\mbox{}\\\\{}z\n\n" + kEnd, ""},
        // A box cannot hold a page break: the run's commands end before it.
        {"page break in a superscript, underlined run",
         [](AppendDoc& d) {
             d.section(); d.block();
             d.fmt({"props", "text-position:superscript; text-decoration:underline"});
             // The tilde and caret are escaped inside both commands; the page break sits between
             // two copies of the wrapped run.
             d.text(u"~^\x0c" u"b");
         },
         kBegin + "\\underline{\\textsuperscript{\\textasciitilde{}\\textasciicircum{}}}\\newpage\n"
                  "\\underline{\\textsuperscript{b}}\n\n" + kEnd, ""},
        // multicols takes a "[" right after it as its optional heading.
        {"bracket first in a multi-column section",
         [](AppendDoc& d) {
             d.section({"props", "columns:2"});
             // Only the first bracket, after the opening blank, is braced; later brackets and
             // those of the next paragraph are written as they are.
             d.block(); d.text(u" [a] [b]");
             d.block(); d.text(u"[c]");
         },
         kBegin + "\\begin{multicols}{2}\n {[}a] [b]\n\n[c]\n\n\\end{multicols}\n" + kEnd, ""},
        {"a header section before the main text",
         [](AppendDoc& d) {
             d.section({"type", "header"}); d.block(); d.text(u"top");
             // The header's text is left out, but the main section's right margin still goes
             // before the begin line as oddsidemargin minus one inch; with no left margin no text
             // width is written.
             d.section({"props", "page-margin-right:2in"}); d.block(); d.text(u"body");
         },
         "\\setlength{\\oddsidemargin}{2in-1in}\n" + kBegin + "body\n\n" + kEnd, ""},
        {"columns and margins, first and later sections",
         [](AppendDoc& d) {
             // The first section's margins go before the begin line; the text width is paper width
             // minus the left, then the right margin.
             d.section({"props", "columns:3; page-margin-left:1in; page-margin-right:1.25in"});
             d.block(); d.text(u"a");
             // A later section with both margins writes the same two lines inside its multicols
             // environment.
             d.section({"props", "columns:2; page-margin-left:1in; page-margin-right:1.25in"});
             d.block(); d.text(u"b");
             // With only a left margin and four columns, the expected source has no environment
             // and no margin line for this section.
             d.section({"props", "columns:4; page-margin-left:1cm"});
             d.block(); d.text(u"c");
         },
         "\\setlength{\\oddsidemargin}{1.25in-1in}\n"
         "\\setlength{\\textwidth}{\\paperwidth - 1in-1.25in}\n" + kBegin +
             "\\begin{multicols}{3}\na\n\n\\end{multicols}\n"
             "\\begin{multicols}{2}\n\\setlength{\\oddsidemargin}{1.25in-1in}\n"
             "\\setlength{\\textwidth}{\\paperwidth - 1in-1.25in}\nb\n\n\\end{multicols}\n"
             "c\n\n" + kEnd, ""},
        {"pictures and fields leave no trace",
         [](AppendDoc& d) {
             d.section(); d.block(); d.text(u"x");
             d.object(OBJECT_IMAGE, {"dataid", "image0"});
             d.object(OBJECT_FIELD, {"type", "page_number"});
             d.text(u"y");
         },
         kBegin + "xy\n\n" + kEnd, ""},
        {"no main-text section still begins the document",
         [](AppendDoc& d) { d.section({"type", "footer"}); d.block(); d.text(u"f"); },
         kBegin + kEnd, ""},
        {"no sections", [](AppendDoc&) {}, kBegin + kEnd, ""},
    };
    for (const SourceCase& c : cases)
    {
        std::string trace;
        // The expected source goes through crlf like the HTML pages, and the captured standard
        // output must match the row's trace exactly.
        EXPECT_EQ(crlf(preamble() + c.body), exportLatex(c.build, &trace)) << c.what;
        EXPECT_EQ(c.trace, trace) << c.what;
    }
}

// Every export of the process begins its own document.
TEST(LatexExport, EveryExportBeginsTheDocument)
{
    // Two exports in one process give identical sources, each with its own begin line.
    auto build = [](AppendDoc& d) { d.section(); d.block(); d.text(u"Hi"); };
    const std::string first = exportLatex(build);
    EXPECT_EQ(first, exportLatex(build));
    EXPECT_NE(std::string::npos, first.find("\\begin{document}"));
}

TEST(LatexExport, LongTextAcrossTheBuffer)
{
    std::u16string text;
    std::string source;
    unsigned int written = 0;
    // Every third character is a backslash, U+0416 or a percent sign. The expected source writes
    // nothing for U+0416 and does not count it, so the counted backslashes and percent signs reach
    // twenty and each later one is preceded by a penalty.
    for (int k = 0; k < 2000; k++)
    {
        text += (k % 3 == 0) ? u'\\' : (k % 3 == 1) ? u'\u0416' : u'%';
        if (k % 3 != 1 && ++written > 20) // a word that long may break anywhere
            source += "\\penalty200{}";
        source += (k % 3 == 0) ? "\\textbackslash{}" : (k % 3 == 1) ? "" : "\\%";
    }
    const std::string out = exportLatex([&](AppendDoc& d) { d.section(); d.block(); d.text(text); });
    EXPECT_EQ(crlf(preamble() + kBegin + source + "\n\n" + kEnd), out);
}

TEST(LatexExport, RegistryRowBuildsTheExporter)
{
    // Matching the extension ignores case.
    for (const char* name : {"a.latex", "a.LaTeX"})
        expectRegistryBuilds<IE_Exp_LaTeX>(name, FILETYPE_NONE, FILETYPE_LATEX);
}

// Margins that are not a number and a length unit are left out: a document
// cannot put LaTeX code into the source through them.
TEST(LatexExport, HostileMarginsAreLeftOut)
{
    // Each row gives the right and left margins and the exact lines expected before the begin
    // line.
    struct Case
    {
        const char* right;
        const char* left;
        std::string lines; // before the begin-document line
    } cases[] = {
        {"0pt}\\input{/etc/passwd}", "1in", ""},
        {"1in", "\\write18{rm -rf /}", "\\setlength{\\oddsidemargin}{1in-1in}\n"},
        {"1in%", "1in", ""},
        {"1in}", "1in", ""},
        {"in", "1in", ""},
        {"1.2.3in", "1in", ""},
        {"1 in", "1in", ""},
        {"1pi", "1in", ""},
        {"50%", "1in", ""},
        {"-0.5CM", "+2.mm", "\\setlength{\\oddsidemargin}{-0.5CM-1in}\n"
                            "\\setlength{\\textwidth}{\\paperwidth - +2.mm--0.5CM}\n"},
        {".5pt", "3px", "\\setlength{\\oddsidemargin}{.5pt-1in}\n"
                        "\\setlength{\\textwidth}{\\paperwidth - 3px-.5pt}\n"},
    };
    // Accepted values are an optional sign, digits with an optional point, and a unit in any case
    // (in, cm, mm, pt, px); a trailing percent or brace, a missing number, two points, a blank,
    // the unit pi or a percent leaves the value out.
    for (const Case& c : cases)
    {
        // When the right margin is rejected nothing is written; when only the left one is,
        // oddsidemargin is still written from the right one and the text width is skipped; the
        // text width needs both, as with -0.5CM and +2.mm.
        const std::string props =
            std::string("page-margin-right:") + c.right + "; page-margin-left:" + c.left;
        const std::string out = exportLatex([&](AppendDoc& d) {
            d.section({"props", props.c_str()});
            d.block();
            d.text(u"x");
        });
        EXPECT_EQ(crlf(preamble() + c.lines + kBegin + "x\n\n" + kEnd), out) << c.right;
    }
}

// Groups, math shifts and environments of a source are balanced; a comment
// runs to the end of its line.  Empty when all is well, else what is wrong.
std::string structureFaults(const std::string& source)
{
    // Keeps a stack of open environment names, the brace depth and whether a math shift is open,
    // and returns the first fault it meets.
    std::vector<std::string> envs;
    int depth = 0;
    bool math = false;
    for (size_t k = 0; k < source.size(); k++)
    {
        const char c = source[k];
        // Skipping the character after each backslash keeps escaped braces, dollars, percent signs
        // and the second backslash of a pair out of the counts.
        if (c == '\\')
        {
            // A backslash may open or close an environment; the name runs up to the next closing
            // brace, and an end must match the top of the stack.
            for (const char* kw : {"begin{", "end{"})
            {
                const std::string word = kw;
                if (source.compare(k + 1, word.size(), word) != 0)
                    continue;
                const size_t from = k + 1 + word.size();
                const std::string name = source.substr(from, source.find('}', from) - from);
                if (word == "begin{")
                    envs.push_back(name);
                else if (envs.empty() || envs.back() != name)
                    return "\\end{" + name + "} without its begin";
                else
                    envs.pop_back();
            }
            k++; // the escaped character
        }
        else if (c == '%')
            k = source.find('\n', k);
        else if (c == '{')
            depth++;
        else if (c == '}' && --depth < 0)
            return "unbalanced }";
        else if (c == '$')
            math = !math;
        // A comment with no newline after it sets k to npos, which ends the scan.
        if (k == std::string::npos)
            break;
    }
    // Checks run in order: open braces, then an open math shift, then the innermost unclosed
    // environment.
    if (depth != 0)
        return "unclosed {";
    if (math)
        return "unclosed $";
    if (!envs.empty())
        return "unclosed environment " + envs.back();
    return "";
}

// The LaTeX source of each Word fixture.
std::vector<std::string> fixtureSources()
{
    // EXPECT rather than ASSERT lets every fixture add an entry, so index k always names
    // wordFixtures()[k]; the line-height trace is captured and dropped.
    std::vector<std::string> sources;
    for (const char* const* name = wordFixtures(); *name; name++)
    {
        PD_Document doc;
        EXPECT_EQ(STATUS_OK, doc.readFromFile(fixturePath(*name).c_str(), FILETYPE_MSWORD_97))
            << *name;
        ::testing::internal::CaptureStdout();
        ExportResult r = exportToFile<IE_Exp_LaTeX>(&doc, "out.latex");
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(STATUS_OK, r.status) << *name;
        sources.push_back(r.bytes);
    }
    return sources;
}

TEST(LatexExport, EveryWordFixtureIsWellFormed)
{
    const std::vector<std::string> sources = fixtureSources();
    for (size_t k = 0; k < sources.size(); k++)
        EXPECT_EQ("", structureFaults(sources[k])) << wordFixtures()[k];
}

TEST(LatexExport, PdflatexCompilesEveryWordFixture)
{
    if (!lekvano_test::haveTool("pdflatex"))
        LEKVANO_MISSING("no pdflatex");
    const std::vector<std::string> sources = fixtureSources();
    for (size_t k = 0; k < sources.size(); k++)
    {
        TempDir dir("latex");
        dir.write("doc.tex", sources[k]);
        // Shell escape is off, and nonstopmode with halt-on-error plus standard input from
        // /dev/null keep pdflatex from waiting for input, so exit status 0 means the source
        // compiled.
        const std::string cmd = "cd '" + dir.dir() +
                                "' && pdflatex -no-shell-escape -interaction=nonstopmode "
                                "-halt-on-error doc.tex </dev/null >/dev/null 2>&1";
        EXPECT_EQ(0, system(cmd.c_str())) << wordFixtures()[k];
    }
}

TEST(LatexExport, StructureCheckFindsFaults)
{
    // Balanced: the escaped brace is skipped, $y$ opens and closes math, and the brace after the
    // percent sign is in a comment.
    EXPECT_EQ("", structureFaults("\\begin{a}{x\\}$y$}% {\n\\end{a}"));
    EXPECT_NE("", structureFaults("{"));
    EXPECT_NE("", structureFaults("}"));
    EXPECT_NE("", structureFaults("$"));
    // A mismatched end is caught at the end itself, before the final checks run.
    EXPECT_NE("", structureFaults("\\begin{a}\\end{b}"));
    EXPECT_NE("", structureFaults("\\begin{a}"));
}

} // namespace
