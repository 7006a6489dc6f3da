// Round trips through the native format: a document saved native (plain
// and gzip) and read back must save as the same RTF as the document it was
// made from, and every native file written must be well-formed XML.  (XML
// cannot carry control characters: the writer puts a tab for Word's cell
// mark, as the RTF writer does, and the Word importer leaves no others.)
#include <gtest/gtest.h>

#include <dirent.h>

#include <cctype>
#include <algorithm>
#include <string>
#include <vector>

#include "../common/append_doc.h"
#include "../common/file_bytes.h"
#include "../common/list_dir.h"
#include "../common/rtf_clock.h"
#include "../common/temp_dir.h"
#include "../common/xml_check.h"
#include "ie_exp_RTF.h"
#include "ie_exp_Scrivox.h"
#include "pd_Document.h"
#include "ut_bytebuf.h"

namespace {

time_t fixedTime()
{
    return 1234567;
}

// The .doc files of a folder, sorted; none when it cannot be read.
std::vector<std::string> wordFilesIn(const std::string& dir)
{
    std::vector<std::string> paths;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return paths;
    while (dirent* e = readdir(d))
    {
        const std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".doc") == 0)
            paths.push_back(dir + "/" + name);
    }
    closedir(d);
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The document's native form as the plain writer makes it (line feeds as
// written).
std::string nativeBytes(PD_Document& doc)
{
    IE_Exp_Scrivox_1 ie(&doc);
    UT_ByteBuf buf(0);
    EXPECT_EQ(STATUS_OK, ie.copyToBuffer(nullptr, &buf));
    return std::string(reinterpret_cast<const char*>(buf.getPointer(0)), buf.getLength());
}

// A test's name made of a file's base name.
std::string testName(const std::string& path)
{
    std::string name = path.substr(path.rfind('/') + 1);
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class NativeFiles
{
protected:
    std::string rtfOf(PD_Document& doc, const std::string& name)
    {
        const std::string path = m_temp.path(name);
        EXPECT_EQ(STATUS_OK, doc.saveAs(path.c_str(), FILETYPE_RTF)) << name;
        return readBinary(path);
    }

    // Saves the document in the native type, checks the file with xmllint,
    // reads it into a new document and gives that document's RTF.
    std::string rtfAfterNative(PD_Document& doc, _IEFileType type, const std::string& tag)
    {
        const std::string native = m_temp.path(tag + (type == FILETYPE_NATIVE ? ".sqx" : ".zsqx"));
        EXPECT_EQ(STATUS_OK, doc.saveAs(native.c_str(), type)) << tag;
        expectWellFormedXml(native);
        PD_Document back;
        EXPECT_EQ(STATUS_OK, back.readFromFile(native.c_str(), type)) << tag;
        return rtfOf(back, tag + ".back.rtf");
    }

    TempDir m_temp{"native_trip"};
};

// One Word document per test: the fixtures, and the readable documents of
// the corpus (its top folder).
class NativeRoundTrip : public NativeFiles, public ::testing::TestWithParam<std::string>
{
protected:
    const FixedRtfClock m_clock{fixedTime};
};

TEST_P(NativeRoundTrip, SavesTheSameRtf)
{
    const std::string& wordPath = GetParam();
    PD_Document doc;
    ASSERT_EQ(STATUS_OK, doc.readFromFile(wordPath.c_str(), FILETYPE_MSWORD_97)) << wordPath;
    const std::string direct = rtfOf(doc, "direct.rtf");
    ASSERT_FALSE(direct.empty());
    EXPECT_TRUE(direct == rtfAfterNative(doc, FILETYPE_NATIVE, "plain")) << "plain";
    EXPECT_TRUE(direct == rtfAfterNative(doc, FILETYPE_NATIVE_GZIP, "gzip")) << "gzip";
}

std::vector<std::string> fixtureFiles()
{
    const std::string fixtures = LEKVANO_FIXTURES;
    std::vector<std::string> paths;
    for (const char* name : {"cyrillic.doc", "formatting.doc", "picture_anchored.doc",
                             "picture_bmp.doc", "picture_png.doc", "reading.doc",
                             "section_break.doc", "sample/letter_uk.doc"})
        paths.push_back(fixtures + "/" + name);
    return paths;
}

INSTANTIATE_TEST_SUITE_P(Fixture, NativeRoundTrip, ::testing::ValuesIn(fixtureFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return testName(info.param);
                         });
INSTANTIATE_TEST_SUITE_P(Corpus, NativeRoundTrip, ::testing::ValuesIn(wordFilesIn(LEKVANO_CORPUS)),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return testName(info.param);
                         });

// A document another importer makes: the file and the type it is read as.
struct ImportedFile
{
    std::string path;
    _IEFileType type;
};

// Hostile files of every importer but Word's: what the writer must not pass
// on raw (8-bit font names, control characters, a surrogate pair) and what
// the importers must read (tables, breaks).
void writeHostileInputs(const TempDir& dir, std::vector<ImportedFile>& files)
{
    const struct
    {
        const char* name;
        std::string bytes;
        _IEFileType type;
    } inputs[] = {
        {"fonts.rtf",
         "{\\rtf1{\\fonttbl{\\f0\\fnil Caf\xe9;}{\\f1\\fnil\\fcharset204 \\'ca\\'ee\\'e1;}"
         "{\\f2\\fnil a\\'01\\'3b\\'7f\\'ff\\{\\};}{\\f3 \x01\x02;}{\\f4\\fcharset204 \x98;}}"
         "\\f0 a\\f1 b\\f2 c\\f3 d\\f4 e\\f9 f}",
         FILETYPE_RTF},
        {"controls.rtf",
         "{\\rtf1 \\'01\\'07\\'0b\\'1f\x0b\x0c\\'7f\\'80\\'9f\\u55357?\\u56832?\\u-8192?x"
         "\\uc0\\u0 \\u7 \\u31 \\line\\page\\column\\tab\\cell\\row\\sect\\par}",
         FILETYPE_RTF},
        {"table.rtf",
         "{\\rtf1\\trowd\\cellx100\\intbl{\\b a}\\cell\\column\\cell\\row\\page\\sect\\trowd"
         "\\intbl x\\cell}",
         FILETYPE_RTF},
        {"empty.rtf", "{\\rtf1{\\fonttbl}{\\colortbl;}}", FILETYPE_RTF},
        // Halves of surrogate pairs without their partners, one at a run's end.
        {"lone_halves.rtf",
         "{\\rtf1 a\\u-10240?b\\u-9216?c{\\b \\u55357?}\\u56832?d\\u-10179?}",
         FILETYPE_RTF},
        {"controls.txt", std::string("a\x01\x07\x0b\x0c\x1f\x7f\x80\x9f\xff\t\r\n\n\0z", 16),
         FILETYPE_TEXT},
        {"broken.utf8",
         "\xf0\x9f\x98\x80 \xef\xbf\xbd \xc0\xaf \xff\x01\x07\x0b\r\n\xd0\x96\x1f\n\xe2\x82",
         FILETYPE_UTF8},
    };
    for (const auto& input : inputs)
        files.push_back({dir.write(input.name, input.bytes), input.type});
}

// The files of a folder, each to be read as the type; none when the folder
// cannot be read.
void addFilesIn(const std::string& dir, _IEFileType type, std::vector<ImportedFile>& files)
{
    for (const std::string& name : listDir(dir))
        if (name != "README.md")
            files.push_back({dir + "/" + name, type});
}

class NativeOfOtherImporters : public NativeFiles, public ::testing::Test
{
protected:
    const FixedRtfClock m_clock{fixedTime};
};

// Every document the RTF, text and UTF-8 importers make of the RTF of
// another program, the fuzz seeds and kept findings of those importers and
// the hostile files above saves natively, reads back, and saves the same
// RTF as straight from the import.
TEST_F(NativeOfOtherImporters, SaveReadsBackAsTheSameRtf)
{
    const std::string fixtures = LEKVANO_FIXTURES;
    const std::string fuzz = fixtures + "/../../fuzz";
    std::vector<ImportedFile> files;
    addFilesIn(fixtures + "/rtf", FILETYPE_RTF, files);
    addFilesIn(fuzz + "/corpus/rtf", FILETYPE_RTF, files);
    addFilesIn(fuzz + "/regressions/rtf", FILETYPE_RTF, files);
    for (const _IEFileType type : {FILETYPE_TEXT, FILETYPE_UTF8})
    {
        addFilesIn(fuzz + "/corpus/text", type, files);
        addFilesIn(fuzz + "/regressions/text", type, files);
    }
    const size_t fromFolders = files.size();
    writeHostileInputs(m_temp, files);
    ASSERT_GE(fromFolders, 10u) << "the fixtures or fuzz seeds are missing";

    // Seeds of refused input (nesting past the readers' bound, say) make no
    // document, so they have nothing to save; the others must all import.
    size_t refused = 0;
    for (size_t i = 0; i < files.size(); i++)
    {
        const ImportedFile& file = files[i];
        const std::string tag = "f" + std::to_string(i);
        PD_Document doc;
        if (doc.readFromFile(file.path.c_str(), file.type) != STATUS_OK)
        {
            refused++;
            EXPECT_LT(i, fromFolders) << "a hostile input of this test was refused: " << file.path;
            continue;
        }
        const std::string direct = rtfOf(doc, tag + ".rtf");
        ASSERT_FALSE(direct.empty()) << file.path;
        EXPECT_TRUE(direct == rtfAfterNative(doc, FILETYPE_NATIVE, tag)) << file.path;
    }
    EXPECT_LE(refused, files.size() / 10) << "most seeds are documents";
}

class NativeHardCases : public NativeFiles, public ::testing::Test
{
};

// A document with what a careless writer would break: markup characters in
// attribute values and names, characters XML cannot carry, empty and
// awkward data items.
TEST_F(NativeHardCases, WriteReadWrite)
{
    AppendDoc doc;
    doc.style({"name", "He said \"hi\" & <left>", "basedon", "Normal", "props",
               "font-family:A & B \"Cyr\""});
    doc.section({"props", "page-margin-left:1in"});
    doc.block({"style", "He said \"hi\" & <left>"});
    doc.text(u"a & b < c > d \"e\" 'f'\t\u00e9\u0416\U0001F600\xD800" u"x\xDC00" u"y\xFFFE\xFFFF"
             u"\x0001\x0008\x001F\u007f\n\u000b\u000c");
    doc.fmt({"props", "font-family:Q&A <x> \"y\"; color:ff0000"});
    doc.text(u"formatted ]]> text");
    doc.object(OBJECT_IMAGE, {"dataid", "pic & \"1\"", "props", "width:1in; height:1in"});
    doc.block();
    doc.object(OBJECT_FIELD, {"type", "page_number"});
    doc.dataItem("empty", "");
    doc.dataItem("pic & \"1\"", std::string("\x89PNG\r\n\x1a\n\0\0\0\0", 12));
    doc.dataItem("svg", "<svg><style><![CDATA[a{}]]></style>\n]]>]]]></svg>", "image/svg-xml");
    doc.dataItem("raw & <mime>", "bytes", "text/x\"y\"");
    doc.dataItem("svg2", std::string("<svg>]]&gt;\r\n\0\xff</svg>", 21), "image/svg-xml");
    doc.finish();

    const std::string first = nativeBytes(doc);
    const std::string path = m_temp.write("hard.sqx", first);
    expectWellFormedXml(path);

    PD_Document back;
    ASSERT_EQ(STATUS_OK, back.readFromFile(path.c_str(), FILETYPE_NATIVE));
    // What XML cannot carry was replaced when written; everything else,
    // data items included, comes back, so the second file is the first.
    EXPECT_EQ(first, nativeBytes(back));
    const UT_ByteBuf* svg = nullptr;
    ASSERT_TRUE(back.getDataItemDataByName("svg", &svg, nullptr, nullptr));
    EXPECT_EQ("<svg><style><![CDATA[a{}]]></style>\n]]>]]]></svg>",
              std::string(reinterpret_cast<const char*>(svg->getPointer(0)), svg->getLength()));
    ASSERT_TRUE(back.getDataItemDataByName("svg2", &svg, nullptr, nullptr));
    EXPECT_EQ(std::string("<svg>]]&gt;\r\n\0\xff</svg>", 21),
              std::string(reinterpret_cast<const char*>(svg->getPointer(0)), svg->getLength()));
}

} // namespace
