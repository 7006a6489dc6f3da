// The document-importer registry: which importer a type, a suffix or the
// first bytes of a file select, and what a request for an importer that is
// not part of the build gives.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ie_imp.h"
#include "ie_impGraphic.h"
#include "ie_imp_MsWord_97.h"
#include "ie_imp_RTF.h"
#include "ie_imp_Scrivox.h"
#include "pd_Document.h"

#include "../common/dlg_labels.h"
#include "../common/registry_rows.h"
#include "../common/temp_dir.h"

namespace
{

class ImpRegistry : public ::testing::Test
{
protected:
    // ASSERT_TRUE in SetUp stops the test before its body runs, so no test builds a path in a
    // temporary directory that could not be made.
    void SetUp() override { ASSERT_TRUE(m_temp.ok()); }
    // The status, the importer made and the type reported.
    StatusCode construct(const std::string& path, _IEFileType type, IE_Imp** imp,
                         _IEFileType* reported)
    {
        *imp = nullptr;
        *reported = (_IEFileType)-1;
        return IE_Imp::constructImporter(&doc, path.c_str(), type, imp, reported);
    }

    // Each importer in this fixture is built against this one document, which lives for the whole
    // test.
    PD_Document doc;
    // Each path the tests build or write lies inside this directory, so names such as
    // "does-not-exist" are never present on disk unless a test writes them.
    TempDir m_temp{"lekvano-impreg"};
};

const std::string kWordSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 29);

// The path is never written, yet the call succeeds: a given type picks the importer without the
// file being read.
TEST_F(ImpRegistry, GivenWordTypeNeverOpensTheFile)
{
    IE_Imp* imp;
    _IEFileType reported;
    EXPECT_EQ(construct(m_temp.path("does-not-exist"), FILETYPE_MSWORD_97, &imp, &reported),
              STATUS_OK);
    // Taking ownership right away deletes the importer at scope end, even when a later EXPECT
    // fails.
    std::unique_ptr<IE_Imp> owned(imp);
    EXPECT_NE(dynamic_cast<IE_Imp_MsWord_97*>(imp), nullptr);
    EXPECT_EQ(reported, FILETYPE_MSWORD_97);
}

// "A.DOC" and "letter.doc" are never written, so only their suffixes can choose the importer. The
// case-insensitive match is checked with an upper-case suffix.
TEST_F(ImpRegistry, SuffixDecidesBeforeContents)
{
    IE_Imp* imp;
    _IEFileType reported;
    // Word by suffix, any case, whatever the file holds (or when it is absent).
    for (const char* name : {"A.DOC", "letter.doc"})
    {
        // Each loop pass makes a new importer through the same pointer; the unique_ptr in that
        // pass deletes it before the next pass.
        EXPECT_EQ(construct(m_temp.path(name), FILETYPE_NONE, &imp, &reported), STATUS_OK);
        std::unique_ptr<IE_Imp> owned(imp);
        EXPECT_NE(dynamic_cast<IE_Imp_MsWord_97*>(imp), nullptr) << name;
        EXPECT_EQ(reported, FILETYPE_MSWORD_97);
    }
    // Word by contents when there is no suffix.
    const std::string letter = m_temp.write("letter", kWordSignature + std::string(100, 'x'));
    // "letter" has no suffix, so the contents decide. The signature is followed by 100 more bytes
    // because, as the Contents test shows, the signature alone (8 bytes) is not enough.
    EXPECT_EQ(construct(letter, FILETYPE_NONE, &imp, &reported), STATUS_OK);
    std::unique_ptr<IE_Imp> owned(imp);
    EXPECT_NE(dynamic_cast<IE_Imp_MsWord_97*>(imp), nullptr);
    EXPECT_EQ(reported, FILETYPE_MSWORD_97);
}

// The RTF importer by its type, its suffix or its first five bytes.
TEST_F(ImpRegistry, RtfRowBuildsTheRtfImporter)
{
    // The three cases reach the RTF importer by type alone, by the upper-case suffix alone, and by
    // contents alone. In the third case the ".dat" suffix does not choose a type, so the five
    // written bytes decide.
    const struct
    {
        std::string path;
        _IEFileType given;
    } cases[] = {
        {m_temp.path("does-not-exist"), FILETYPE_RTF},
        {m_temp.path("NOTE.RTF"), FILETYPE_NONE},
        {m_temp.write("x.dat", "{\\rtf"), FILETYPE_NONE},
    };
    for (const auto& c : cases)
    {
        IE_Imp* imp;
        _IEFileType reported;
        EXPECT_EQ(construct(c.path, c.given, &imp, &reported), STATUS_OK) << c.path;
        std::unique_ptr<IE_Imp> owned(imp);
        EXPECT_NE(dynamic_cast<IE_Imp_RTF*>(imp), nullptr) << c.path;
        EXPECT_EQ(reported, FILETYPE_RTF) << c.path;
    }
}

// The native rows by contents, suffix and type, and the native importer for
// every type that no row reads.
TEST_F(ImpRegistry, NativeRowsAndTheFallback)
{
    // gzip marks the cases whose importer must also be the gzip kind. The given type outranks the
    // ".doc" suffix. HTML and the cast type have no row that reads them, so the native importer is
    // built and the given type is reported back unchanged.
    const struct
    {
        std::string path;
        _IEFileType given;
        _IEFileType reported;
        bool gzip;
    } cases[] = {
        {m_temp.write("z.dat", "one\ntwo\n<scrivox version=\"1\">\n" + std::string(40, '.')),
         FILETYPE_NONE, FILETYPE_NATIVE, false},
        {m_temp.write("z.zsqx", "\x1f\x8b"), FILETYPE_NONE, FILETYPE_NATIVE_GZIP, true},
        {m_temp.write("g.dat", "\x1f\x8b"), FILETYPE_NONE, FILETYPE_NATIVE_GZIP, true},
        {m_temp.path("x.SQX"), FILETYPE_NONE, FILETYPE_NATIVE, false},
        {m_temp.path("x.doc"), FILETYPE_NATIVE_GZIP, FILETYPE_NATIVE_GZIP, true},
        {m_temp.path("any.doc"), FILETYPE_HTML, FILETYPE_HTML, false},
        {m_temp.path("any.doc"), (_IEFileType)12, (_IEFileType)12, false},
    };
    for (const auto& c : cases)
    {
        IE_Imp* imp = nullptr;
        _IEFileType reported;
        EXPECT_EQ(construct(c.path, c.given, &imp, &reported), STATUS_OK) << c.path;
        std::unique_ptr<IE_Imp> owned(imp);
        // Every case is expected to be a Scrivox_1 importer, and only the gzip cases also a
        // GZipScrivox, so both casts are checked on each importer.
        EXPECT_NE(dynamic_cast<IE_Imp_Scrivox_1*>(imp), nullptr) << c.path;
        EXPECT_EQ(dynamic_cast<IE_Imp_GZipScrivox*>(imp) != nullptr, c.gzip) << c.path;
        EXPECT_EQ(reported, c.reported) << c.path;
    }
}

// No row's type matches the written bytes, so the importer that wraps a picture as a document is
// built and the reported type stays FILETYPE_NONE.
TEST_F(ImpRegistry, PictureFileBecomesAOnePictureDocument)
{
    IE_Imp* imp;
    _IEFileType reported;
    EXPECT_EQ(construct(m_temp.write("pic.dat", kPng), FILETYPE_NONE, &imp, &reported), STATUS_OK);
    std::unique_ptr<IE_Imp> owned(imp);
    EXPECT_NE(dynamic_cast<IE_Imp_GraphicAsDocument*>(imp), nullptr);
    EXPECT_EQ(reported, FILETYPE_NONE);
}

TEST(ImpRegistryTypes, Contents)
{
    // 2080 + 27 = 2107, so cutting the buffer to 2107 bytes still holds the whole text, yet that
    // case gives FILETYPE_NONE: the buffer must reach past the text's end. The same holds for 2112
    // + 9 = 2121 with "MSWordDoc".
    std::string word6(2200, '\0');
    word6.replace(2080, 27, "Microsoft Word 6.0 Document");
    std::string word6es(2200, '\0');
    word6es.replace(2080, 26, "Documento Microsoft Word 6");
    std::string msworddoc(2200, '\0');
    msworddoc.replace(2112, 9, "MSWordDoc");
    // Matched as a whole line, and after an XML declaration ended by CR LF.
    const std::string comment = "<!-- This file is an Scrivox document.";
    const std::string pad = "\n" + std::string(40, '.');
    const struct
    {
        std::string bytes;
        _IEFileType expected;
    } cases[] = {
        {kWordSignature + "x", FILETYPE_MSWORD_97},
        {kWordSignature, FILETYPE_NONE}, // the length must be above 8
        {std::string("\x31\xBE\0\0xxxxx", 9), FILETYPE_MSWORD_97},
        {std::string("\x50\x4F\x5E\x51\x60xxxx", 9), FILETYPE_MSWORD_97},
        {std::string("\xFE\x37\0\x23xxxxx", 9), FILETYPE_MSWORD_97},
        {std::string("\xDB\xA5\x2D\0\0\0xxx", 9), FILETYPE_MSWORD_97},
        {word6, FILETYPE_MSWORD_97},
        {word6.substr(0, 2107), FILETYPE_NONE},
        {word6es, FILETYPE_MSWORD_97},
        {msworddoc, FILETYPE_MSWORD_97},
        {msworddoc.substr(0, 2121), FILETYPE_NONE},
        {"{\\rtf", FILETYPE_RTF},
        {"{\\rt", FILETYPE_NONE},
        {"\x1f\x8b", FILETYPE_NATIVE_GZIP},
        {"\x1f", FILETYPE_NONE},
        {"<scrivox ", FILETYPE_NATIVE},
        {"<scrivox>", FILETYPE_NONE},
        {comment, FILETYPE_NATIVE},
        {"<?xml version=\"1.0\"?>\r\n" + comment + "\n", FILETYPE_NATIVE},
        // Up to six line starts are tested; CR LF, LF CR, LF LF and CR CR are
        // one break each. Each line start needs 38 bytes behind it.
        {"1234567890\r\n2\n\r3\n\n4\r\r5\n<scrivox x>" + pad, FILETYPE_NATIVE},
        {"1\n2\n3\n4\n5\n6\n<scrivox x>" + pad, FILETYPE_NONE},
        {"1\n2\n<scrivox version=\"1\">", FILETYPE_NONE},
        {"1\n2\n<scrivox version=\"1\">" + pad, FILETYPE_NATIVE},
        // The scan gives up once fewer than three bytes remain.
        {std::string(40, 'a') + "\n<scrivox ", FILETYPE_NATIVE},
        {std::string(40, 'a') + "\n<", FILETYPE_NONE},
        {"plain text that is long enough to test every line", FILETYPE_NONE},
        {"", FILETYPE_NONE},
    };
    // The failure message prints the length and the first 40 bytes, because many cases hold zeros
    // or binary bytes that would not print in full.
    for (const auto& c : cases)
        EXPECT_EQ(IE_Imp::fileTypeForContents(c.bytes.data(), (unsigned int)c.bytes.size()),
                  c.expected)
            << c.bytes.size() << " bytes: " << c.bytes.substr(0, 40);
}

// The lookup ignores case, needs the leading dot ("doc" gives none), and returns FILETYPE_NONE for
// a null suffix.
TEST(ImpRegistryTypes, Suffixes)
{
    const struct
    {
        const char* suffix;
        _IEFileType expected;
    } cases[] = {
        {".sqx", FILETYPE_NATIVE}, {".ZSQX", FILETYPE_NATIVE_GZIP}, {".Rtf", FILETYPE_RTF},
        {".doc", FILETYPE_MSWORD_97}, {".utf8", FILETYPE_UTF8}, {".TXT", FILETYPE_TEXT},
        {".html", FILETYPE_NONE}, {"doc", FILETYPE_NONE}, {nullptr, FILETYPE_NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IE_Imp::fileTypeForSuffix(c.suffix), c.expected)
            << (c.suffix ? c.suffix : "(null)");
}

TEST(ImpRegistryTypes, DialogLabels)
{
    // The rows are the label, the file pattern and the type, in the order the registry enumerates
    // them. The helper gets the registry's importer count to compare with.
    const DlgLabelRow<_IEFileType> rows[] = {
        {"Scrivox (.sqx)", "*.sqx", FILETYPE_NATIVE},
        {"GZipped Scrivox (.zsqx)", "*.zsqx", FILETYPE_NATIVE_GZIP},
        {"Rich Text Format (.rtf)", "*.rtf", FILETYPE_RTF},
        {"Microsoft Word (.doc)", "*.doc", FILETYPE_MSWORD_97},
        {"UTF8 (.utf8)", "*.utf8", FILETYPE_UTF8},
        {"Text (.txt)", "*.txt", FILETYPE_TEXT},
    };
    expectDlgLabels(IE_Imp::enumerateDlgLabels, IE_Imp::getImporterCount(), rows,
                    FILETYPE_PALMDOC);
}

TEST(ImpRegistryTypes, EveryRowAnswersForItsOwnSuffixAndType)
{
    // Hands the registry's count, label enumerator, suffix lookup and constructor to one helper,
    // so a row added to the registry is checked without a change to this test.
    expectEveryRowAnswersForItsOwnSuffixAndType(IE_Imp::getImporterCount(),
                                                IE_Imp::enumerateDlgLabels,
                                                IE_Imp::fileTypeForSuffix,
                                                IE_Imp::constructImporter);
}

} // namespace
