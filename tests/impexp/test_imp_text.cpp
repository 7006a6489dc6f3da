// Text and UTF-8 import: lines to paragraphs, bytes to characters, the
// UTF-8 decoding of lines, and the registry rows that build the importers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../common/temp_dir.h"
#include "../common/walk_listener.h"
#include "export_file.h"
#include "ie_exp_UTF8.h"
#include "ie_imp.h"
#include "ie_imp_Text.h"
#include "ie_imp_UTF8.h"
#include "pd_Document.h"
#include "px_CR_Span.h"
#include "px_CR_Strux.h"

namespace {

// A walk written out: "S" for a section, "|" before each paragraph, its
// characters as they are; pictures and fields leave nothing.
class Structure : public WalkListener
{
public:
    explicit Structure(PD_Document* pDoc) : m_pDoc(pDoc) {}
    UT_Boolean populate(FmtHandle, const PX_ChangeRecord* pcr) override
    {
        if (pcr->getType() == PX_ChangeRecord::CR_INSERT_SPAN)
        {
            const auto* span = static_cast<const PX_ChangeRecord_Span*>(pcr);
            const UT_UCS2Char* p = m_pDoc->getPointer(span->getBufIndex());
            text.append(p, p + span->getLength());
        }
        return UT_TRUE;
    }
    UT_Boolean populateStrux(StruxHandle sdh, const PX_ChangeRecord* pcr, FmtHandle* psfh) override
    {
        const bool section = isSectionMark(pcr);
        text += section ? u"S" : u"|";
        return WalkListener::populateStrux(sdh, pcr, psfh);
    }
    std::u16string text;

private:
    PD_Document* m_pDoc;
};

std::u16string structureOf(PD_Document* pDoc)
{
    Structure s(pDoc);
    pDoc->tellListener(&s);
    return s.text;
}

class TextImport : public ::testing::Test
{
protected:
    // The document read from a file holding bytes, as the given type.
    std::u16string import(const std::string& bytes, _IEFileType type,
                          StatusCode expected = STATUS_OK)
    {
        const std::string path = m_dir.write("in" + std::to_string(m_count++), bytes);
        PD_Document doc;
        EXPECT_EQ(expected, doc.readFromFile(path.c_str(), type));
        return structureOf(&doc);
    }
    TempDir m_dir{"text-import"};
    int m_count = 0;
};

TEST_F(TextImport, LinesBecomeParagraphs)
{
    const struct
    {
        std::string bytes;
        std::u16string structure;
    } cases[] = {
        {"", u"S|"},
        {"a\r\nb", u"S|a|b"},
        {"a\n\rb", u"S|a||b"},
        {"a\n", u"S|a"},
        {"\r", u"S|"},
        {"\n\n", u"S||"},
        {"a\rb\r\r", u"S|a|b|"},
        {"a\r\n\r\nb\r\n", u"S|a||b"},
        {std::string("\t\f\x00\x1a z", 6), std::u16string(u"S|\t\f\0\x1a z", 8)},
        {"\xe9\xff", u"S|\u00e9\u00ff"},
        {"\xc3\xa9", u"S|\u00c3\u00a9"},
        {"\xef\xbb\xbf\xe9", u"S|\u00ef\u00bb\u00bf\u00e9"}, // no mark in 8-bit text
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.structure, import(c.bytes, FILETYPE_TEXT)) << c.bytes;
        // Lines without high bytes read the same as UTF-8.
        if (c.bytes.find_first_of("\x80\xc3\xe9\xff") == std::string::npos)
        {
            EXPECT_EQ(c.structure, import(c.bytes, FILETYPE_UTF8)) << c.bytes;
        }
    }
}

TEST_F(TextImport, Utf8LinesAreDecoded)
{
    const struct
    {
        std::string bytes;
        std::u16string structure;
    } cases[] = {
        {"\xc3\xa9", u"S|\u00e9"},
        {"\xe2\x82\xac", u"S|\u20ac"},
        // Only well-formed shortest forms decode; every other byte is
        // U+FFFD and never takes the byte after it along.
        {"a\xe9" "bc", u"S|a\ufffd" u"bc"},
        {"\xf0\x9f\x98\x80", u"S|\U0001F600"},
        // A byte-order mark is no text at the start of the file, and a
        // character anywhere else.
        {"\xef\xbb\xbfx", u"S|x"},
        {"\xef\xbb\xbf", u"S|"},
        {"\xef\xbb\xbf\n\xef\xbb\xbfy", u"S||\ufeffy"},
        {"x\xef\xbb\xbf", u"S|x\ufeff"},
        {"\xef\xbb\n", u"S|\ufffd\ufffd"},
        {"\x80\xbf", u"S|\ufffd\ufffd"},
        {"\xd0\x96\xd0\xb0\n\xc3\xa9", u"S|\u0416\u0430|\u00e9"},
        {"\xc0\xaf", u"S|\ufffd\ufffd"},
        {"a\xc0\x80" "b\xe0\x80\x80", u"S|a\ufffd\ufffd" u"b\ufffd\ufffd\ufffd"},
        {"\xc3 x", u"S|\ufffd x"},
        {"\xc3(", u"S|\ufffd("},
        {"\xed\xa0\x80", u"S|\ufffd\ufffd\ufffd"},
        {"x\xe2\x82", u"S|x\ufffd\ufffd"},
        {"x\xe2\x82\ny", u"S|x\ufffd\ufffd|y"},
        {"\xc3", u"S|\ufffd"},
        {"\xc3\r\xa9", u"S|\ufffd|\ufffd"},
        {"\xe2\x82\xac\xe2", u"S|\u20ac\ufffd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.structure, import(c.bytes, FILETYPE_UTF8)) << c.bytes;
}

TEST_F(TextImport, LongLines)
{
    std::string bytes;
    std::u16string text, utf8;
    for (int k = 0; k < 6000; k++)
    {
        bytes += (k % 2) ? "\xd0\x96" : "a";
        text += (k % 2) ? u"\u00d0\u0096" : u"a";
        utf8 += (k % 2) ? u"\u0416" : u"a";
    }
    EXPECT_EQ(u"S|" + text + u"|" + text, import(bytes + "\n" + bytes, FILETYPE_TEXT));
    EXPECT_EQ(u"S|" + utf8 + u"|" + utf8, import(bytes + "\n" + bytes, FILETYPE_UTF8));

    // A line of a megabyte: decoding in place moved the rest of the line
    // once per character, some 10^11 bytes here.
    std::string megabyte;
    for (int k = 0; k < 1 << 19; k++)
        megabyte += "\xd0\x96";
    EXPECT_EQ(u"S|" + std::u16string(1 << 19, u'\u0416'), import(megabyte, FILETYPE_UTF8));
}

TEST_F(TextImport, UnreadableFiles)
{
    PD_Document missing;
    EXPECT_EQ(STATUS_INPUT_UNREADABLE,
              missing.readFromFile(m_dir.path("missing.txt").c_str(), FILETYPE_TEXT));
    // A folder opens but cannot be read: no document from it.
    PD_Document folder;
    EXPECT_EQ(STATUS_INPUT_UNREADABLE, folder.readFromFile(m_dir.dir().c_str(), FILETYPE_UTF8));
}

// Rows 4 and 5 build the importers by suffix; a file that nothing
// recognises is read as plain text.
TEST_F(TextImport, RegistryRowsAndTheTextFallback)
{
    const struct
    {
        std::string path;
        _IEFileType given;
        _IEFileType reported;
        bool utf8;
    } cases[] = {
        {m_dir.write("a.txt", "{\\rtf1 x}"), FILETYPE_NONE, FILETYPE_TEXT, false},
        {m_dir.write("a.TXT", "x"), FILETYPE_NONE, FILETYPE_TEXT, false},
        {m_dir.write("a.utf8", "x"), FILETYPE_NONE, FILETYPE_UTF8, true},
        {m_dir.write("a.dat", "{\\rt"), FILETYPE_NONE, FILETYPE_TEXT, false},
        {m_dir.path("nothing.xyz"), FILETYPE_NONE, FILETYPE_TEXT, false},
        {m_dir.path("any.doc"), FILETYPE_UTF8, FILETYPE_UTF8, true},
        {m_dir.path("any.doc"), FILETYPE_TEXT, FILETYPE_TEXT, false},
    };
    PD_Document doc;
    for (const auto& c : cases)
    {
        IE_Imp* imp = nullptr;
        _IEFileType reported = FILETYPE_NONE;
        ASSERT_EQ(STATUS_OK, IE_Imp::constructImporter(&doc, c.path.c_str(), c.given, &imp,
                                                       &reported))
            << c.path;
        std::unique_ptr<IE_Imp> owned(imp);
        EXPECT_EQ(c.reported, reported) << c.path;
        if (c.utf8)
            EXPECT_NE(nullptr, dynamic_cast<IE_Imp_UTF8*>(imp)) << c.path;
        else
            EXPECT_NE(nullptr, dynamic_cast<IE_Imp_Text*>(imp)) << c.path;
    }
    EXPECT_EQ(u"S|caf\u00c3\u00a9", import("caf\xc3\xa9\r\n", FILETYPE_NONE));
}

// Pasting inserts a paragraph mark only before a line after the first that
// has text; the first line joins the paragraph at the position.  Neither
// importer decodes what it pastes.
TEST_F(TextImport, PasteInsertsLinesAtThePosition)
{
    const struct
    {
        std::string bytes;
        DocPos at;
        std::u16string structure;
    } cases[] = {
        {"a\n\nb", 2, u"S|a|bhello"},
        {"\r\nxy\rz\n", 2, u"S|xy|zhello"},
        {"1\r\n2", 4, u"S|he1|2llo"},
        {"", 3, u"S|hello"},
        {"\n\r\n", 3, u"S|hello"},
        {"\xc3\xa9", 7, u"S|hello\u00c3\u00a9"},
    };
    for (int utf8 = 0; utf8 < 2; utf8++)
    {
        for (const auto& c : cases)
        {
            PD_Document doc;
            ASSERT_EQ(STATUS_OK, doc.newDocument());
            const std::u16string hello = u"hello";
            ASSERT_TRUE(doc.insertSpan(2, reinterpret_cast<const UT_UCS2Char*>(hello.data()),
                                       static_cast<unsigned int>(hello.size())));
            std::unique_ptr<IE_Imp> imp(utf8 ? static_cast<IE_Imp*>(new IE_Imp_UTF8(&doc))
                                             : static_cast<IE_Imp*>(new IE_Imp_Text(&doc)));
            PD_DocumentRange range{&doc, c.at, c.at};
            std::string bytes = c.bytes;
            imp->pasteFromBuffer(&range, reinterpret_cast<unsigned char*>(&bytes[0]),
                                 static_cast<unsigned int>(bytes.size()));
            EXPECT_EQ(c.structure, structureOf(&doc)) << c.bytes << (utf8 ? " utf8" : "");
        }
    }
}

// What the UTF-8 exporter writes of a Word document reads back as the same
// lines.
TEST_F(TextImport, Utf8ExportOfEveryWordFixtureReadsBack)
{
    for (const char* const* name = wordFixtures(); *name; name++)
    {
        PD_Document word;
        ASSERT_EQ(STATUS_OK, word.readFromFile(fixturePath(*name).c_str(), FILETYPE_MSWORD_97))
            << *name;
        std::u16string expected;
        for (char16_t c : structureOf(&word))
            expected += (c == u'\n' || c == u'\r') ? u'|' : c;
        ExportResult out = exportToFile<IE_Exp_UTF8>(&word);
        ASSERT_EQ(STATUS_OK, out.status);
        std::u16string back = import(out.bytes, FILETYPE_UTF8);
        // One section on import; the Word document may have several.
        std::u16string flat;
        for (char16_t c : expected)
            if (c != u'S')
                flat += c;
        EXPECT_EQ(u"S" + flat, back) << *name;
    }
}

} // namespace
