// The function of the README's "Using the framework" example, as it stands
// there: a Word fixture saved in each format the suffix names.  The whole
// example is built outside the tree against the installed package by
// tests/readme_example.cmake.
#include <gtest/gtest.h>

#include <string>

#include "../common/file_bytes.h"
#include "../common/temp_dir.h"
#include "export_file.h"

#include "pd_Document.h"

// Reads a Word file and saves it in another format; the output's suffix
// (".html", ".latex", ".txt" ...) chooses the format.
bool convertWordFile(const char* szWordFile, const char* szOutFile)
{
    PD_Document doc;
    if (doc.readFromFile(szWordFile, FILETYPE_MSWORD_97) != STATUS_OK)
        return false;
    return doc.saveAs(szOutFile, FILETYPE_NONE) == STATUS_OK;
}

namespace {

TEST(ReadmeExample, SavesAWordFileInTheFormatOfTheSuffix)
{
    TempDir dir("readme");
    const std::string word = fixturePath("sample/letter_uk.doc");
    const struct
    {
        const char* name;
        std::string start;
    } cases[] = {
        {"letter.html", "<!-- ===="},
        {"letter.latex", "%% ===="},
        {"letter.rtf", "{\\rtf1"},
        {"letter.sqx", "<?xml version=\"1.0\"?>"},
    };
    for (const auto& c : cases)
    {
        ::testing::internal::CaptureStdout(); // the LaTeX writer's trace
        EXPECT_TRUE(convertWordFile(word.c_str(), dir.path(c.name).c_str())) << c.name;
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(0u, readBinary(dir.path(c.name)).rfind(c.start, 0)) << c.name;
    }
    EXPECT_FALSE(convertWordFile(fixturePath("not_word.doc").c_str(), dir.path("x.html").c_str()));
}

} // namespace
