// Test helpers for exporters: run one over a document into a file in a
// fresh folder and give back the file's bytes.
#ifndef TESTS_IMPEXP_EXPORT_FILE_H
#define TESTS_IMPEXP_EXPORT_FILE_H

#include <gtest/gtest.h>

#include <string>

#include "../common/file_bytes.h"
#include "../common/temp_dir.h"
#include "ie_exp.h"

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

// Text with each line feed as the CR LF that a text-mode file stores.
inline std::string crlf(const std::string& s)
{
    std::string out;
    for (char c : s)
    {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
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
                                         "picture_png.doc",      "sample/letter_uk.doc",
                                         nullptr};
    return kNames;
}

#endif
