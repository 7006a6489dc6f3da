// Test helpers for exporters: run one over a document into a file in a
// fresh folder and give back the file's bytes.
#ifndef LEKVANO_TESTS_IMPEXP_EXPORT_FILE_H
#define LEKVANO_TESTS_IMPEXP_EXPORT_FILE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../common/file_bytes.h"
#include "../common/temp_dir.h"
#include "ie_exp.h"
#include "pd_Document.h"
#include "xap_App.h"

struct ExportResult
{
    StatusCode status;
    std::string bytes;
};

// Exp is an exporter class constructed on the document alone.
template <class Exp>
ExportResult exportToFile(PD_Document* pDoc, const std::string& name = "out")
{
    TempDir dir("export");
    EXPECT_TRUE(dir.ok());
    const std::string path = dir.path(name);
    Exp ie(pDoc);
    const StatusCode status = ie.writeFile(path.c_str());
    return {status, readBinary(path)};
}

// The registry builds an exporter of class Exp for the file name and the
// type asked for (FILETYPE_NONE: by the name's suffix) and reports the type
// expected.
template <class Exp>
void expectRegistryBuilds(const char* name, _IEFileType asked, _IEFileType expected)
{
    PD_Document doc;
    IE_Exp* pie = nullptr;
    _IEFileType used = FILETYPE_NONE;
    ASSERT_EQ(STATUS_OK, IE_Exp::constructExporter(&doc, name, asked, &pie, &used)) << name;
    const std::unique_ptr<IE_Exp> exporter(pie);
    EXPECT_EQ(expected, used) << name;
    EXPECT_NE(nullptr, dynamic_cast<Exp*>(pie)) << name;
}

// The file's bytes with each CR LF back to a line feed.
inline std::string withoutCr(const std::string& s)
{
    std::string out;
    for (size_t k = 0; k < s.size(); k++)
        if (!(s[k] == '\r' && k + 1 < s.size() && s[k + 1] == '\n'))
            out += s[k];
    return out;
}

// The banner of the HTML and LaTeX writers as their description gives it:
// five lines of the given width, then a blank line, the build lines of the
// strings that are not empty and another blank line.
inline std::string expectedBanner(const std::string& prefix, const std::string& creator,
                                  const std::string& suffix, size_t width,
                                  const std::string& buildPrefix, const std::string& buildSuffix)
{
    auto line = [&](const std::string& text) {
        std::string l = prefix + text;
        l.append(width - suffix.size() - l.size(), ' ');
        return l + suffix + "\n";
    };
    std::string b = line(std::string(80, '=')) + line(creator) +
                    line("Scrivox is a free, Open Source word processor.") +
                    line(std::string("You may obtain more information about Scrivox at ") +
                         XAP_BUILD_WEBSITE) +
                    line(std::string(80, '=')) + "\n";
    const std::pair<const char*, const char*> build[] = {
        {"Build_ID          = ", XAP_App::s_szBuild_ID},
        {"Build_Version     = ", XAP_App::s_szBuild_Version},
        {"Build_Options     = ", XAP_App::s_szBuild_Options},
        {"Build_Target      = ", XAP_App::s_szBuild_Target},
        {"Build_CompileTime = ", XAP_App::s_szBuild_CompileTime},
        {"Build_CompileDate = ", XAP_App::s_szBuild_CompileDate},
    };
    for (const auto& entry : build)
        if (entry.second && *entry.second)
            b += buildPrefix + "         " + entry.first + entry.second + buildSuffix + "\n";
    return b + "\n";
}

inline std::string fixturePath(const char* name)
{
    return std::string(LEKVANO_FIXTURES) + "/" + name;
}

// Every Word document among the fixtures that the importer reads.
inline const char* const* wordFixtures()
{
    static const char* const kNames[] = {"cyrillic.doc",        "formatting.doc",
                                         "picture_anchored.doc", "picture_bmp.doc",
                                         "picture_png.doc",      "section_break.doc",
                                         "sample/letter_uk.doc", nullptr};
    return kNames;
}

#endif
