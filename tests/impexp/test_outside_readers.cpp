// Every export opens in the program it is for.  One check per document, over
// every Word fixture, every corpus document our importer reads and a
// document built by appends with every hard case: pdflatex compiles the
// LaTeX with no line running into the margin and the PDF's text (as
// pdftotext reads it) holds every character the LaTeX export writes, xmllint finds the HTML page and the native file well-formed (and our
// own reader opens the native file again), the UTF-8 export decodes strictly
// with no control bytes but tab, line ends and page breaks, and txt2pdbdoc
// decodes the Palm database to the text export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../common/append_doc.h"
#include "../common/command_run.h"
#include "../common/file_bytes.h"
#include "../common/require.h"
#include "../common/temp_dir.h"
#include "export_file.h"
#include "ie_exp_HTML.h"
#include "ie_exp_LaTeX.h"
#include "ie_exp_PalmDoc.h"
#include "ie_exp_Scrivox.h"
#include "ie_exp_Text.h"
#include "ie_exp_UTF8.h"
#include "pd_Document.h"
#include "ut_codepage.h"

namespace {

// A document of every case an exporter finds hard to write in its format.
void buildHardCases(AppendDoc& d)
{
    std::u16string latin1;
    for (char16_t c = 0xA0; c <= 0xFF; c++)
        latin1 += c;
    d.section();
    d.block();
    d.text(u"\n[2cm] text after a break at the start\n[see note] \n*star");
    d.text(u"cells\x07" u"a\x07" u"b\x07\x07 column\x0b" u"page\x0c" u"after");
    d.text(u"controls\x01\x08\x0e\x1f\x7f\x80\x9f\r end");
    d.text(u"markup <&>\"' and TeX # $ % & _ { } ^ ~ \\ [ ] | @");
    d.text(latin1);
    d.text(u"\U0001F600 pair, lone \xD800" u"x\xDC00" u"y \xFFFE\xFFFF \xD83D");
    d.text(u"\xDE00 pair split between runs \u0416\u20ac");
    d.fmt({"props", "text-position:superscript"});
    d.text(u"~^ sup\n[x]\x0c" u"after");
    d.fmt({"props", "text-position:subscript; font-size:8pt"});
    d.text(u"~^_ sub");
    d.fmt({"props", "text-decoration:underline overline; font-weight:bold"});
    d.text(u"\n[u]\x0c~\x07");
    d.fmt({"props", "font-family:Caf\xe9 \x93Quoted\x94 \x01; color:ff0000"});
    d.text(u"an 8-bit font name");
    d.fmt({"props", "display:none"});
    d.text(u"hidden text");
    d.fmt();
    d.text(u" ligatures -- --- << >> `` '' ,, !` ?` fi; runs without a break: ");
    d.text(std::u16string(80, u'_') + u" " + std::u16string(200, u'-') + u" " +
           std::u16string(120, u'/') + u" " + std::u16string(3000, u'w') + u" " + latin1 +
           latin1 + latin1);
    d.block({"props", "text-align:center; line-height:1.5"});
    d.text(u"\x0c\n[after a page break]");
    d.block({"style", "Heading 1"});
    d.text(u"\nheading [1]\x0c");
    d.block({"style", "Plain Text"});
    d.text(u"\n[plain]");
    d.block({"style", "Block Text"});
    d.text(u"\n[quote]");
    d.block();
    d.section({"props", "columns:2; page-margin-left:1in; page-margin-right:1in"});
    d.block();
    d.text(u" [first in columns]");
    d.block({"props", "text-align:right"});
    d.text(u"\x07\n");
}

// A document to check: a Word file's path, or empty for the hard cases.
struct Source
{
    std::string name; // for the test's name
    std::string path;
    bool mustRead;    // a Word file our importer must read
};

std::string testName(const std::string& s)
{
    std::string name = s;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// The .doc files in a folder (and its subfolders when deep), sorted.
std::vector<std::string> wordFilesUnder(const std::string& dir, bool deep = true)
{
    std::vector<std::string> paths;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end;
         it.increment(ec))
    {
        if (!deep)
            it.disable_recursion_pending();
        if (it->is_regular_file() && it->path().extension() == ".doc")
            paths.push_back(it->path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<Source> sources()
{
    std::vector<Source> all = {{"hard_cases", "", true}};
    const std::string fixtures = LEKVANO_FIXTURES;
    for (const std::string& path : wordFilesUnder(fixtures))
    {
        const std::string rel = path.substr(fixtures.size() + 1);
        bool known = false;
        for (const char* const* name = wordFixtures(); *name; name++)
            known = known || rel == *name;
        all.push_back({"fixture_" + rel, path, known});
    }
    // The corpus's top folder: its subfolders hold files the importer is not
    // expected to read.
    const std::string corpus = LEKVANO_CORPUS;
    for (const std::string& path : wordFilesUnder(corpus, false))
        all.push_back({"corpus_" + path.substr(corpus.size() + 1), path, false});
    return all;
}

// The characters a page shows of a text, with their counts: no blanks or
// control characters, nothing beyond Latin-1 (which LaTeX leaves out) and
// no soft hyphen; a PDF's f-ligatures stand for their letters.
std::map<char32_t, size_t> printedCharacters(const std::string& utf8)
{
    static const char* const kLigatures[] = {"ff", "fi", "fl", "ffi", "ffl"}; // U+FB00...
    std::map<char32_t, size_t> counts;
    for (const char32_t c : UT_decodeUtf8OrWindows1252(utf8.c_str()))
    {
        if (c >= 0xFB00 && c <= 0xFB04)
            for (const char* l = kLigatures[c - 0xFB00]; *l; l++)
                counts[static_cast<char32_t>(*l)]++;
        else if (c > 0x20 && !(c >= 0x7F && c <= 0xA0) && c != 0xAD && c <= 0xFF)
            counts[c]++;
    }
    return counts;
}

// The characters of the text short in the PDF's, with how many are missing.
std::string missingCharacters(const std::string& text, const std::string& pdfText)
{
    const std::map<char32_t, size_t> got = printedCharacters(pdfText);
    std::string missing;
    for (const auto& [c, n] : printedCharacters(text))
    {
        const auto it = got.find(c);
        const size_t have = it == got.end() ? 0 : it->second;
        if (have < n)
        {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            missing += code + (" x" + std::to_string(n - have)) + " ";
        }
    }
    return missing;
}

// The widest box pdflatex's log reports overfull, in points.
double widestOverfullBox(const std::string& log)
{
    static const std::regex overfull(R"(Overfull \\hbox \(([0-9.]+)pt too wide\))");
    double widest = 0;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), overfull);
         it != std::sregex_iterator(); ++it)
        widest = std::max(widest, std::stod((*it)[1].str()));
    return widest;
}

// A tool's run, its complaints among its output.
CommandRun run(const std::string& command)
{
    return runCommand(command + " </dev/null 2>&1");
}

// The end of a program's complaint: where its error is.
std::string tail(const std::string& s)
{
    return s.size() > 3000 ? s.substr(s.size() - 3000) : s;
}

// Empty when the bytes are UTF-8 by the strict rules (no overlong forms, no
// surrogates, nothing beyond U+10FFFF) and hold no control byte but tab,
// line feed, carriage return and page break below U+0020; else what is
// wrong and where.
std::string utf8Faults(const std::string& s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t k = 0; k < n;)
    {
        const unsigned char b = p[k];
        if (b < 0x80)
        {
            if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f')
                return "control byte " + std::to_string(b) + " at " + std::to_string(k);
            k++;
            continue;
        }
        const size_t len = (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3
                         : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
        if (len == 0 || k + len > n)
            return "bad lead byte at " + std::to_string(k);
        uint32_t code = b & (0xFF >> (len + 1));
        for (size_t j = 1; j < len; j++)
        {
            if ((p[k + j] & 0xC0) != 0x80)
                return "bad continuation at " + std::to_string(k + j);
            code = (code << 6) | (p[k + j] & 0x3F);
        }
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[len] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return "not a character at " + std::to_string(k);
        k += len;
    }
    return "";
}

void PrintTo(const Source& source, std::ostream* os)
{
    *os << (source.path.empty() ? source.name : source.path);
}

class OutsideReaders : public ::testing::TestWithParam<Source>
{
protected:
    // Exports the document into the folder by the exporter class.
    template <class Exp>
    StatusCode exportAs(PD_Document* pDoc, const std::string& name)
    {
        Exp ie(pDoc);
        return ie.writeFile(m_dir.path(name).c_str());
    }

    void checkLatex(PD_Document* pDoc)
    {
        ::testing::internal::CaptureStdout(); // the spacing trace
        const StatusCode status = exportAs<IE_Exp_LaTeX>(pDoc, "doc.tex");
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(STATUS_OK, status);
        const CommandRun r = run("cd '" + m_dir.dir() +
                          "' && pdflatex -no-shell-escape -interaction=nonstopmode "
                          "-halt-on-error doc.tex");
        const std::string log = readBinary(m_dir.path("doc.log"));
        EXPECT_EQ(0, r.status) << "pdflatex refuses the LaTeX export:\n" << tail(log);
        EXPECT_LE(widestOverfullBox(log), 5.0) << "text runs into the margin";
    }

    // Every character the LaTeX export writes prints as itself: the PDF's
    // text holds it as often as the UTF-8 export does.
    void checkPdfText(PD_Document* pDoc)
    {
        ASSERT_EQ(STATUS_OK, exportAs<IE_Exp_UTF8>(pDoc, "chars.utf8"));
        // Raw order: in its reading order pdftotext joins a word broken at
        // a line's end and drops the hyphen the text really has there.
        const CommandRun r = run("pdftotext -raw -enc UTF-8 '" + m_dir.path("doc.pdf") + "' '" +
                                 m_dir.path("pdf.txt") + "'");
        ASSERT_EQ(0, r.status) << "pdftotext refuses the PDF:\n" << r.output;
        EXPECT_EQ("", missingCharacters(readBinary(m_dir.path("chars.utf8")),
                                        readBinary(m_dir.path("pdf.txt"))))
            << "characters the PDF does not show";
    }

    void checkXml(const std::string& name, const char* what)
    {
        const CommandRun r = run("xmllint --noout --nonet '" + m_dir.path(name) + "'");
        EXPECT_EQ(0, r.status) << "xmllint refuses the " << what << ":\n" << tail(r.output);
    }

    void checkHtmlAndNative(PD_Document* pDoc)
    {
        ASSERT_EQ(STATUS_OK, exportAs<IE_Exp_HTML>(pDoc, "doc.html"));
        checkXml("doc.html", "HTML export");
        ASSERT_EQ(STATUS_OK, exportAs<IE_Exp_Scrivox_1>(pDoc, "doc.sqx"));
        checkXml("doc.sqx", "native file");
        PD_Document back;
        EXPECT_EQ(STATUS_OK, back.readFromFile(m_dir.path("doc.sqx").c_str(), FILETYPE_NATIVE))
            << "our reader refuses the native file";
    }

    void checkTexts(PD_Document* pDoc)
    {
        ASSERT_EQ(STATUS_OK, exportAs<IE_Exp_UTF8>(pDoc, "doc.utf8"));
        EXPECT_EQ("", utf8Faults(readBinary(m_dir.path("doc.utf8")))) << "the UTF-8 export";

        ASSERT_EQ(STATUS_OK, exportAs<IE_Exp_Text>(pDoc, "doc.txt"));
        const std::string text = withoutCr(readBinary(m_dir.path("doc.txt")));
        if (exportAs<IE_Exp_PalmDoc>(pDoc, "doc.pdb") != STATUS_OK)
        {
            // Beyond what the record list can index: no book that looks
            // complete is left.
            EXPECT_GT(text.size(), IE_Exp_PalmDoc::kMaxTextLength);
            EXPECT_EQ("", readBinary(m_dir.path("doc.pdb")));
            return;
        }
        const CommandRun r = run("txt2pdbdoc -d '" + m_dir.path("doc.pdb") + "' '" +
                          m_dir.path("decoded.txt") + "'");
        EXPECT_EQ(0, r.status) << "txt2pdbdoc refuses the Palm export:\n" << r.output;
        EXPECT_TRUE(text == readBinary(m_dir.path("decoded.txt")))
            << "the Palm database does not hold the text export";
    }

    TempDir m_dir{"outside"};
};

TEST_P(OutsideReaders, OpenEveryExport)
{
    for (const char* tool : {"pdflatex", "xmllint", "txt2pdbdoc"})
        if (!lekvano_test::haveTool(tool))
            LEKVANO_MISSING(std::string("no ") + tool);
    const Source& source = GetParam();
    AppendDoc built;
    PD_Document read;
    PD_Document* pDoc = &read;
    if (source.path.empty())
    {
        buildHardCases(built);
        built.finish();
        pDoc = &built;
    }
    else
    {
        const StatusCode status = read.readFromFile(source.path.c_str(), FILETYPE_MSWORD_97);
        if (source.mustRead)
        {
            ASSERT_EQ(STATUS_OK, status) << source.path;
        }
        if (status != STATUS_OK)
            return; // refused on import: nothing to export
    }
    checkLatex(pDoc);
    checkHtmlAndNative(pDoc);
    checkTexts(pDoc);
    if (!lekvano_test::haveTool("pdftotext"))
        LEKVANO_MISSING("no pdftotext");
    checkPdfText(pDoc);
}

INSTANTIATE_TEST_SUITE_P(Document, OutsideReaders, ::testing::ValuesIn(sources()),
                         [](const ::testing::TestParamInfo<Source>& info) {
                             return testName(info.param.name);
                         });

// The strict decoder refuses what it must.
TEST(OutsideReadersCheck, Utf8FaultsAreFound)
{
    EXPECT_EQ("", utf8Faults("a\t\r\n\f\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"));
    for (const char* bad : {"\x07", "\x0b", "\x1f", "\xc0\xaf", "\xe0\x80\xaf",
                            "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc3", "\x80", "\xff"})
        EXPECT_NE("", utf8Faults(bad)) << bad;
}

// The PDF checks find what they must: a character printed as another, one
// printed too few times, and a line wider than the page.
TEST(OutsideReadersCheck, PdfFaultsAreFound)
{
    EXPECT_EQ("", missingCharacters("a--b \xc3\xa9 fi\xe2\x82\xac\xc2\xad x\n", "x\n\na--b\n\xc3\xa9 \xef\xac\x81 1"));
    EXPECT_EQ("U+002D x2 ", missingCharacters("a--b", "a\xe2\x80\x93" "b"));
    EXPECT_EQ("U+0027 x1 U+0060 x1 ", missingCharacters("'`", "\xe2\x80\x99\xe2\x80\x98"));
    EXPECT_EQ("U+0061 x1 ", missingCharacters("aa", "a"));
    EXPECT_EQ(0.0, widestOverfullBox("Underfull \\hbox (badness 10000)"));
    EXPECT_EQ(32130.5, widestOverfullBox("Overfull \\hbox (1.5pt too wide) in paragraph\n"
                                         "Overfull \\hbox (32130.5pt too wide) in paragraph"));
}

} // namespace

