// Hidden text ("display:none" on a run): RTF keeps it and marks it hidden,
// the native file keeps the property, the exports that cannot hide text
// leave it out, and the framework's own RTF reads back hidden.
#include <gtest/gtest.h>

#include <string>

#include "../common/append_doc.h"
#include "../common/temp_dir.h"
#include "export_file.h"
#include "ie_exp_HTML.h"
#include "ie_exp_LaTeX.h"
#include "ie_exp_RTF.h"
#include "ie_exp_Scrivox.h"
#include "ie_exp_Text.h"
#include "ie_exp_UTF8.h"
#include "ie_types.h"
#include "pd_Document.h"

namespace {

// "Seen " visible; "secret" hidden and bold; " and more" visible again; a
// paragraph that is hidden whole; "inline" with another "display" value.
void buildHiddenRuns(AppendDoc& doc)
{
    doc.section();
    doc.block();
    doc.text(u"Seen ");
    doc.fmt({"props", "display:none; font-weight:bold"});
    doc.text(u"secret");
    doc.fmt({"props", "font-weight:bold"});
    doc.text(u" and more");
    doc.block();
    doc.fmt({"props", "display:none"});
    doc.text(u"whole paragraph");
    doc.block();
    doc.fmt({"props", "display:inline"});
    doc.text(u"inline");
    doc.finish();
}

size_t count(const std::string& s, const std::string& what)
{
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

TEST(HiddenText, RtfMarksTheRunHiddenAndItsGroupEndsIt)
{
    AppendDoc doc;
    buildHiddenRuns(doc);
    const ExportResult rtf = exportToFile<IE_Exp_RTF>(&doc);
    ASSERT_EQ(STATUS_OK, rtf.status);
    EXPECT_NE(std::string::npos, rtf.bytes.find("{\\f0 Seen }{\\f1\\b\\v secret}{\\f2\\b  and more}"))
        << rtf.bytes;
    EXPECT_NE(std::string::npos, rtf.bytes.find("\\v whole paragraph}")) << rtf.bytes;
    EXPECT_EQ(2u, count(rtf.bytes, "\\v ")) << rtf.bytes;
}

TEST(HiddenText, TheNativeFileKeepsIt)
{
    AppendDoc doc;
    buildHiddenRuns(doc);
    TempDir dir("hidden");
    const std::string native = dir.path("doc.sqx");
    ASSERT_EQ(STATUS_OK, doc.saveAs(native.c_str(), FILETYPE_NATIVE));
    PD_Document back;
    ASSERT_EQ(STATUS_OK, back.readFromFile(native.c_str(), FILETYPE_NATIVE));
    const ExportResult rtf = exportToFile<IE_Exp_RTF>(&back);
    ASSERT_EQ(STATUS_OK, rtf.status);
    EXPECT_EQ(exportToFile<IE_Exp_RTF>(&doc).bytes, rtf.bytes);
    EXPECT_EQ(2u, count(rtf.bytes, "\\v ")) << rtf.bytes;
}

template <class Exp>
void expectLeftOut(const char* what)
{
    AppendDoc doc;
    buildHiddenRuns(doc);
    ::testing::internal::CaptureStdout(); // the LaTeX spacing trace
    const ExportResult out = exportToFile<Exp>(&doc);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(STATUS_OK, out.status) << what;
    EXPECT_NE(std::string::npos, out.bytes.find("Seen ")) << what;
    EXPECT_NE(std::string::npos, out.bytes.find(" and more")) << what;
    EXPECT_NE(std::string::npos, out.bytes.find("inline")) << what;
    EXPECT_EQ(std::string::npos, out.bytes.find("secret")) << what << ":\n" << out.bytes;
    EXPECT_EQ(std::string::npos, out.bytes.find("whole paragraph")) << what << ":\n" << out.bytes;
}

TEST(HiddenText, ExportsThatCannotHideItLeaveItOut)
{
    expectLeftOut<IE_Exp_Text>("text");
    expectLeftOut<IE_Exp_UTF8>("UTF-8");
    expectLeftOut<IE_Exp_HTML>("HTML");
    expectLeftOut<IE_Exp_LaTeX>("LaTeX");
}

TEST(HiddenText, TextExportKeepsTheHiddenParagraphAsAnEmptyLine)
{
    AppendDoc doc;
    buildHiddenRuns(doc);
    const ExportResult text = exportToFile<IE_Exp_Text>(&doc);
    ASSERT_EQ(STATUS_OK, text.status);
    EXPECT_EQ("Seen  and more\n\ninline\n", withoutCr(text.bytes));
}

// Word's hidden text read back from the framework's own RTF is hidden
// again: in a paragraph, a table cell, a field's result and a note, the
// text and UTF-8 exports of the RTF read back are those of the Word file.
TEST(HiddenText, WordThroughTheFrameworksRtfExportsAsWordDoes)
{
    const std::string word = std::string(LEKVANO_FIXTURES) + "/hidden_text.doc";
    PD_Document direct;
    ASSERT_EQ(STATUS_OK, direct.readFromFile(word.c_str(), FILETYPE_MSWORD_97));
    TempDir dir("hidden-rtf");
    const std::string rtf = dir.path("round.rtf");
    ASSERT_EQ(STATUS_OK, direct.saveAs(rtf.c_str(), FILETYPE_RTF));
    PD_Document back;
    ASSERT_EQ(STATUS_OK, back.readFromFile(rtf.c_str(), FILETYPE_RTF));

    // Every hidden phrase of the fixture holds "рихован"; the text around
    // each is shown.
    const std::string text = withoutCr(exportToFile<IE_Exp_UTF8>(&direct).bytes);
    for (const char* shown : {"Видно", "Клітинка", "посилання", "Текст виноски", "Текст кінцевої"})
        EXPECT_NE(std::string::npos, text.find(shown)) << shown << " in\n" << text;
    EXPECT_EQ(std::string::npos, text.find("рихован")) << text;

    EXPECT_EQ(text, withoutCr(exportToFile<IE_Exp_UTF8>(&back).bytes));
    EXPECT_EQ(exportToFile<IE_Exp_Text>(&direct).bytes, exportToFile<IE_Exp_Text>(&back).bytes);
}

} // namespace
