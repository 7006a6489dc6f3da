// Plain text and UTF-8 export: one line per paragraph, characters mapped to
// ISO 8859-1 or UTF-8; and the UTF-8 export of every Word fixture read back
// by the C library's own converter.
#include <gtest/gtest.h>

#include <iconv.h>

#include <functional>
#include <string>

#include "../common/append_doc.h"
#include "../common/require.h"
#include "export_file.h"
#include "ie_exp_Text.h"
#include "ie_exp_UTF8.h"
#include "pd_Document.h"
#include "ut_bytebuf.h"
#include "../common/walk_listener.h"

namespace {

struct TextCase
{
    const char* what;
    std::function<void(AppendDoc&)> build;
    std::string text; // the text exporter's bytes, before CR LF
    std::string utf8; // the UTF-8 exporter's
};

TEST(TextExport, DocumentsByCase)
{
    const TextCase cases[] = {
        {"two paragraphs",
         [](AppendDoc& d) { d.section(); d.block(); d.text(u"A"); d.block(); d.text(u"B"); },
         "A\nB\n", "A\nB\n"},
        {"one empty paragraph", [](AppendDoc& d) { d.section(); d.block(); }, "\n", "\n"},
        {"section without paragraphs", [](AppendDoc& d) { d.section(); }, "", ""},
        {"two sections",
         [](AppendDoc& d) {
             d.section(); d.block(); d.text(u"x");
             d.section(); d.block(); d.text(u"y");
         },
         "x\ny\n", "x\ny\n"},
        {"Latin-1 and beyond",
         [](AppendDoc& d) { d.section(); d.block(); d.text(u"\u00e9\u0416"); },
         "\xe9?\n", "\xc3\xa9\xd0\x96\n"},
        // Readers of text take tabs, line ends and page breaks: a cell mark is
        // a tab, a column break a line break, other controls are left out.
        {"control characters",
         [](AppendDoc& d) { d.section(); d.block(); d.text(u"a\nb\tc\x07" u"d\x0b\x0c\r\x01\x1f\x7f"); },
         "a\nb\tc\td\n\x0c\r\x7f\n", "a\nb\tc\td\n\x0c\r\x7f\n"},
        {"a surrogate pair is one character, a lone half U+FFFD, no byte-order mark",
         [](AppendDoc& d) {
             d.section(); d.block();
             d.text(u"\U0001F600\u07ff\u0800\uffff\xD800" u"x\xDC00\xD83D");
             d.text(u"\xDE00\xD83D"); // a pair split between two runs
             d.block();
         },
         "?????x???\n\n",
         "\xf0\x9f\x98\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xef\xbf\xbdx\xef\xbf\xbd"
         "\xf0\x9f\x98\x80\xef\xbf\xbd\n\n"},
        // A picture or field writes nothing; the text after it is kept.
        {"objects in a paragraph",
         [](AppendDoc& d) {
             d.section(); d.block(); d.text(u"x");
             d.object(OBJECT_IMAGE, {"dataid", "image0"});
             d.object(OBJECT_FIELD, {"type", "page_number"});
             d.text(u"y"); d.block(); d.text(u"z");
         },
         "xy\nz\n", "xy\nz\n"},
        {"formatting marks write nothing",
         [](AppendDoc& d) { d.section(); d.block(); d.fmt({"props", "font-weight:bold"}); d.text(u"q"); },
         "q\n", "q\n"},
    };
    for (const TextCase& c : cases)
    {
        AppendDoc doc;
        c.build(doc);
        doc.finish();
        ExportResult text = exportToFile<IE_Exp_Text>(&doc);
        EXPECT_EQ(STATUS_OK, text.status) << c.what;
        EXPECT_EQ(crlf(c.text), text.bytes) << c.what;
        ExportResult utf8 = exportToFile<IE_Exp_UTF8>(&doc);
        EXPECT_EQ(STATUS_OK, utf8.status) << c.what;
        EXPECT_EQ(crlf(c.utf8), utf8.bytes) << c.what;
    }
}

// Runs longer than the listener's buffer, with characters of every width
// falling across the points where it is handed over.
TEST(TextExport, LongRunsKeepEveryCharacter)
{
    std::u16string run;
    std::string text, utf8;
    for (int k = 0; k < 5000; k++)
    {
        const char16_t c = (k % 3 == 0) ? u'a' : (k % 3 == 1) ? u'\u00e9' : u'\u20ac';
        run += c;
        text += (c == u'\u20ac') ? "?" : (c == u'a') ? "a" : "\xe9";
        utf8 += (c == u'\u20ac') ? "\xe2\x82\xac" : (c == u'a') ? "a" : "\xc3\xa9";
    }
    AppendDoc doc;
    doc.section();
    doc.block();
    doc.text(run);
    doc.finish();
    EXPECT_EQ(crlf(text + "\n"), exportToFile<IE_Exp_Text>(&doc).bytes);
    EXPECT_EQ(crlf(utf8 + "\n"), exportToFile<IE_Exp_UTF8>(&doc).bytes);
}

// A range export starts inside a paragraph, so it always ends with a line
// feed, and begins with one when its first record is a paragraph mark.
TEST(TextExport, RangeExportIntoABuffer)
{
    AppendDoc doc;
    doc.section();                 // 0
    doc.block();                   // 1
    doc.text(u"abc");              // 2-4
    doc.block();                   // 5
    doc.text(u"de");               // 6-7
    doc.finish();
    struct Case
    {
        DocPos from, to;
        std::string expected;
    } cases[] = {
        {3, 5, "bc\n"},
        {5, 7, "\nd\n"},
        {3, 7, "bc\nd\n"},
        {3, 3, "\n"},
    };
    for (const Case& c : cases)
    {
        for (int utf8 = 0; utf8 < 2; utf8++)
        {
            PD_DocumentRange range{&doc, c.from, c.to};
            UT_ByteBuf buf;
            IE_Exp_Text text(&doc);
            IE_Exp_UTF8 u8(&doc);
            IE_Exp& ie = utf8 ? static_cast<IE_Exp&>(u8) : static_cast<IE_Exp&>(text);
            EXPECT_EQ(STATUS_OK, ie.copyToBuffer(&range, &buf));
            const std::string got(reinterpret_cast<const char*>(buf.getPointer(0)),
                                  buf.getLength());
            EXPECT_EQ(c.expected, got) << c.from << ".." << c.to;
        }
    }
}

TEST(TextExport, AFailedWriteIsReported)
{
    AppendDoc doc;
    doc.section();
    doc.block();
    doc.text(u"lost");
    doc.finish();
    if (FILE* probe = fopen("/dev/full", "w"))
        fclose(probe);
    else
        LEKVANO_MISSING("no /dev/full");
    IE_Exp_Text text(&doc);
    EXPECT_EQ(STATUS_OUTPUT_FAILED, text.writeFile("/dev/full"));
    IE_Exp_UTF8 utf8(&doc);
    EXPECT_EQ(STATUS_OUTPUT_FAILED, utf8.writeFile("/dev/full"));
}

TEST(TextExport, RegistryRowsBuildTheExporters)
{
    for (const char* name : {"a.txt", "a.TXT"})
        expectRegistryBuilds<IE_Exp_Text>(name, FILETYPE_NONE, FILETYPE_TEXT);
    for (const char* name : {"a.utf8", "a.UTF8"})
        expectRegistryBuilds<IE_Exp_UTF8>(name, FILETYPE_NONE, FILETYPE_UTF8);
}

// The document's text as the exporters should write it: each paragraph's
// characters followed by a line feed.
std::u16string documentText(PD_Document& doc)
{
    std::u16string text;
    bool open = false;
    for (const WalkItem& item : recordWalk(doc))
    {
        if (item.kind == WalkItem::Block)
        {
            if (open)
                text += u'\n';
            open = true;
        }
        else if (item.kind == WalkItem::Text)
        {
            text += item.text;
        }
    }
    return open ? text + u'\n' : text;
}

// UTF-8 bytes as UTF-16 through iconv; false when they are not valid UTF-8.
bool decodeUtf8(const std::string& bytes, std::u16string* out)
{
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string in = bytes;
    std::string buf(in.size() * 2 + 4, '\0');
    char* pin = &in[0];
    size_t inLeft = in.size();
    char* pout = &buf[0];
    size_t outLeft = buf.size();
    const size_t rc = iconv(cd, &pin, &inLeft, &pout, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || inLeft != 0)
        return false;
    const size_t n = (buf.size() - outLeft) / 2;
    out->clear();
    for (size_t k = 0; k < n; k++)
        out->push_back(static_cast<char16_t>(static_cast<unsigned char>(buf[2 * k]) |
                                             (static_cast<unsigned char>(buf[2 * k + 1]) << 8)));
    return true;
}

TEST(TextExport, Utf8OfEveryWordFixtureHoldsItsText)
{
    for (const char* const* name = wordFixtures(); *name; name++)
    {
        PD_Document doc;
        ASSERT_EQ(STATUS_OK, doc.readFromFile(fixturePath(*name).c_str(), FILETYPE_MSWORD_97))
            << *name;
        const std::u16string text = documentText(doc);
        ASSERT_FALSE(text.empty()) << *name;

        ExportResult utf8 = exportToFile<IE_Exp_UTF8>(&doc);
        ASSERT_EQ(STATUS_OK, utf8.status) << *name;
        std::u16string decoded;
        ASSERT_TRUE(decodeUtf8(withoutCr(utf8.bytes), &decoded)) << *name;
        EXPECT_EQ(text, decoded) << *name;
    }
}

} // namespace
