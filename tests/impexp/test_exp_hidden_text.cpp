// Hidden text ("display:none" on a run): RTF keeps it and marks it hidden,
// the native file keeps the property, and the exports that cannot hide text
// leave it out.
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

} // namespace
