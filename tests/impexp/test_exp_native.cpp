// The native document writer, plain and gzip, byte for byte, on documents
// built by appends.  Every file written is also checked by xmllint.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../common/append_doc.h"
#include "../common/command_run.h"
#include "../common/doc_listing.h"
#include "../common/edit_model.h"
#include "../common/file_bytes.h"
#include "../common/temp_dir.h"
#include "../common/walk_listener.h"
#include "../common/xml_check.h"
#include "ie_exp_Scrivox.h"
#include "ie_exp_Scrivox_listener.h"
#include "xap_App.h"

namespace {

// The start of every file, up to the styles or sections, with this build's
// strings.
std::string prologue()
{
    // The expected prologue is fixed text except for the build target, which is read from
    // XAP_App::s_szBuild_Target. Every expectation that cuts the body out of a file relies on
    // matching it byte for byte.
    std::string s = "<?xml version=\"1.0\"?>\n"
                     "<scrivox version=\"unnumbered\">\n"
                     "<!-- =====================================================================  -->\n"
                     "<!-- This file is an Scrivox document.                                      -->\n"
                     "<!-- Scrivox is a free, Open Source word processor.                         -->\n"
                     "<!-- You may obtain more information about Scrivox at www.scrivox.org       -->\n"
                     "<!-- You should not edit this file by hand.                                 -->\n"
                     "<!-- =====================================================================  -->\n"
                     "\n"
                     "<!--         Build_ID          = (none) -->\n"
                     "<!--         Build_Version     = unnumbered -->\n"
                     "<!--         Build_Options     = LicensedTrademarks:Off Debug:Off Gnome:Off -->\n";
    s += std::string("<!--         Build_Target      = ") + XAP_App::s_szBuild_Target + " -->\n";
    s += "<!--         Build_CompileTime = 18:14:42 -->\n"
         "<!--         Build_CompileDate = Feb  2 2001 -->\n"
         "\n";
    return s;
}

// The text-mode file's bytes with each CR LF turned back into LF; a bare LF
// fails the test.
std::string fromTextMode(const std::string& raw)
{
    // Each CR that is directly followed by LF is dropped, and every other byte is kept, a lone CR
    // included. So "a\r\nb" becomes "a\nb", while "a\rb" stays as it is. A bare LF is reported but
    // still copied, so the comparison that follows still shows where it was.
    std::string lf;
    for (size_t k = 0; k < raw.size(); k++)
    {
        // At k == 0 nothing comes before the LF, so a leading LF counts as bare.
        if (raw[k] == '\n' && (k == 0 || raw[k - 1] != '\r'))
            ADD_FAILURE() << "bare LF at " << k;
        if (raw[k] == '\r' && k + 1 < raw.size() && raw[k + 1] == '\n')
            continue;
        lf += raw[k];
    }
    return lf;
}

// The bytes gzip itself gets out of a compressed file.
std::string gunzip(const std::string& path)
{
    // A status of zero means gzip decompressed the whole stream without error. The returned output
    // is what it wrote to standard output.
    const CommandRun r = runCommand("gzip -dc '" + path + "'");
    EXPECT_EQ(0, r.status) << path;
    return r.output;
}

// Each test gets a fresh temporary directory through m_temp. exportPlain writes to "out.sqx"
// unless given another name, so each export overwrites the last one.
// AttributeValuesThatAreNotUtf8StillReadBack relies on this when it reads that file back.
class NativeExport : public ::testing::Test
{
protected:
    // The plain file as written (line ends as LF again), checked by xmllint.
    std::string exportPlain(AppendDoc& doc, const char* name = "out.sqx")
    {
        // finish must run before any exporter sees the document. Tests that build their own
        // exporter call it too.
        doc.finish();
        const std::string path = m_temp.path(name);
        IE_Exp_Scrivox_1 ie(&doc);
        // xmllint checks the file whatever the write status was. The raw bytes are then read, and
        // their CR LF pairs are folded back to LF.
        EXPECT_EQ(STATUS_OK, ie.writeFile(path.c_str()));
        expectWellFormedXml(path);
        return fromTextMode(readBinary(path));
    }

    // The part after the prologue.
    std::string body(AppendDoc& doc)
    {
        // A prologue mismatch is reported, but the rest is still cut at the prologue's length. A
        // file no longer than the prologue gives an empty body.
        const std::string all = exportPlain(doc);
        const std::string head = prologue();
        EXPECT_EQ(head, all.substr(0, head.size()));
        return all.size() > head.size() ? all.substr(head.size()) : std::string();
    }

    TempDir m_temp{"native_exp"};
};

TEST_F(NativeExport, EmptyDocumentIsPrologueAndRootEnd)
{
    AppendDoc doc;
    // With no content, the file holds only the prologue and the closing root tag: no styles,
    // section or data element.
    EXPECT_EQ(prologue() + "</scrivox>\n", exportPlain(doc));
}

TEST_F(NativeExport, BannerAndBuildLines)
{
    AppendDoc doc;
    const std::string all = exportPlain(doc);
    std::vector<std::string> lines;
    size_t from = 0;
    // The split is on LF only. Any text after the last LF would be dropped, but here the file ends
    // with one.
    for (size_t nl; (nl = all.find('\n', from)) != std::string::npos; from = nl + 1)
        lines.push_back(all.substr(from, nl - from));
    // The prologue alone gives sixteen lines, indexes 0 to 15, so every index used below exists.
    ASSERT_GE(lines.size(), 16u);
    for (int k = 2; k < 8; k++)
    {
        EXPECT_EQ(79u, lines[k].size()) << lines[k];
        EXPECT_EQ("-->", lines[k].substr(76)) << lines[k];
        EXPECT_EQ(' ', lines[k][75]) << lines[k];
    }
    EXPECT_EQ("<!--         Build_ID          = (none) -->", lines[9]);
}

TEST_F(NativeExport, ExampleDocument)
{
    AppendDoc doc;
    doc.section();
    doc.block({"style", "Normal"});
    doc.text(u"Hello ");
    doc.fmt({"props", "font-weight:bold"});
    doc.text(u"world");
    doc.object(OBJECT_IMAGE, {"dataid", "img1", "props", "width:1in; height:0.5in"});
    doc.dataItem("img1", "abc");
    // The image's props are appended width first but come out sorted by name, height before width.
    // The data item has no mime type given and is written as image/png. Its three bytes come out
    // base64-encoded on one line.
    EXPECT_EQ("<section>\n<p style=\"Normal\">Hello <c props=\"font-weight:bold\">world</c>"
              "<image dataid=\"img1\" props=\"height:0.5in; width:1in\"/></p>\n</section>\n"
              "<data>\n<d name=\"img1\" mime-type=\"image/png\" base64=\"yes\">\nYWJj\n</d>\n"
              "</data>\n</scrivox>\n",
              body(doc));
}

TEST_F(NativeExport, RunElements)
{
    AppendDoc doc;
    doc.section({"type", "cont"});
    doc.block();
    doc.text(u"a");
    doc.fmt({"props", "font-weight:bold"});
    doc.text(u"b");
    doc.fmt({"props", "font-style:italic"});
    doc.text(u"c");
    doc.fmt({"props", "font-weight:bold"});
    doc.text(u"d");
    doc.fmt();
    doc.text(u"e");
    doc.block();
    doc.fmt({"props", "font-weight:bold"});
    doc.text(u"f");
    doc.object(OBJECT_IMAGE, {"dataid", "x"});
    doc.text(u"g");
    doc.object(OBJECT_FIELD, {"type", "page_number"});
    doc.section();
    doc.block();
    // An empty fmt() drops back to bare text, as "e" shows. Each bold run gets its own <c>, even
    // with the same props as an earlier run. The bold format carries past the image to "g", which
    // opens a fresh <c>. The field is written empty and outside any run. The last section's empty
    // block gives <p></p>.
    EXPECT_EQ("<section type=\"cont\">\n"
              "<p>a<c props=\"font-weight:bold\">b</c><c props=\"font-style:italic\">c</c>"
              "<c props=\"font-weight:bold\">d</c>e</p>\n"
              "<p><c props=\"font-weight:bold\">f</c><image dataid=\"x\"/>"
              "<c props=\"font-weight:bold\">g</c><field type=\"page_number\"/></p>\n"
              "</section>\n<section>\n<p></p>\n</section>\n</scrivox>\n",
              body(doc));
}

TEST_F(NativeExport, PropsOrderAndEmptyValues)
{
    struct Case
    {
        // props is the property string as appended; written is the exact attribute text expected
        // in the file.
        const char* props;
        const char* written;
    } cases[] = {
        {"font-size:12pt; color:", " props=\"color:; font-size:12pt\""},
        {"font-weight:bold; font-size:; color:ff0000", " props=\"color:ff0000; font-weight:bold\""},
        {"Zeta:1; alpha:2; Beta:3", " props=\"alpha:2; Beta:3; Zeta:1\""},
    };
    // Props are sorted case-insensitively: alpha, Beta, Zeta. The first two cases fix how empty
    // values come out. The trailing empty color survives as "color:", while the empty font-size
    // between two other props is left out.
    for (const Case& c : cases)
    {
        AppendDoc doc;
        doc.section();
        // The attribute named "A" comes out as lowercase a and sorts before style.
        doc.block({"style", "Normal", "props", c.props, "A", "1"});
        EXPECT_EQ(std::string("<section>\n<p a=\"1\" style=\"Normal\"") + c.written +
                      "></p>\n</section>\n</scrivox>\n",
                  body(doc))
            << c.props;
    }
}

TEST_F(NativeExport, TextEscapes)
{
    AppendDoc doc;
    doc.section();
    doc.block();
    doc.text(u"x<y & \"z\" > 'q'\t\r\u00e9\u0416\u007f\n\u000b\u000c");
    // In element text only <, & and > become entities; quotes and apostrophes stay as they are.
    // Tab, CR and 0x7f pass through raw, and characters above 0x7f become hex references. LF, 0x0b
    // and 0x0c become <br/>, <cbr/> and <pbr/>.
    EXPECT_EQ("<section>\n<p>x&lt;y &amp; \"z\" &gt; 'q'\t\r&#xe9;&#x416;\x7f"
              "<br/><cbr/><pbr/></p>\n</section>\n</scrivox>\n",
              body(doc));
}

// XML cannot carry surrogates, U+FFFE, U+FFFF or control characters: a pair
// becomes the character it stands for, the others a stand-in; a cell mark is
// a tab, and other control characters are left out, as in RTF.
TEST_F(NativeExport, CharactersXmlCannotCarry)
{
    AppendDoc doc;
    doc.section();
    doc.block();
    // The pair for U+1F600 becomes one reference. The lone D800 and DC00 each become fffd, and so
    // do FFFE and FFFF. 0x0001 and 0x001F are dropped, and 0x0007 becomes the tab. DBFF ends this
    // span and DFFF starts the bold one, so the two are never joined: each becomes fffd on its own
    // side of the run.
    doc.text(u"a\U0001F600b\xD800" u"c\xDC00" u"d\xFFFE\xFFFF\x0001\x001F\x0007" u"e\xDBFF");
    doc.fmt({"props", "font-weight:bold"});
    doc.text(u"\xDFFF");
    EXPECT_EQ("<section>\n<p>a&#x1f600;b&#xfffd;c&#xfffd;d&#xfffd;&#xfffd;\te&#xfffd;"
              "<c props=\"font-weight:bold\">&#xfffd;</c></p>\n</section>\n</scrivox>\n",
              body(doc));
}

TEST_F(NativeExport, AttributeValuesAreEscaped)
{
    AppendDoc doc;
    doc.section();
    doc.block({"style", "He said \"A & B\" <x>", "props", "font-family:A&B <Cyr>"});
    doc.dataItem("n&\"<", "", "image/\"png\"");
    // Inside attributes the double quote also becomes &quot;, alongside &amp;, &lt; and &gt;. Data
    // item names and mime types go through the same escaping. An empty item gives an element with
    // no content line.
    EXPECT_EQ("<section>\n<p style=\"He said &quot;A &amp; B&quot; &lt;x&gt;\" "
              "props=\"font-family:A&amp;B &lt;Cyr&gt;\"></p>\n</section>\n"
              "<data>\n<d name=\"n&amp;&quot;&lt;\" mime-type=\"image/&quot;png&quot;\" "
              "base64=\"yes\">\n</d>\n</data>\n</scrivox>\n",
              body(doc));
}

// A font name an older 8-bit writer left (bytes that are not UTF-8) is read
// as Windows-1252, and tabs and line ends are kept as references: the file
// opens again, with the same names.
TEST_F(NativeExport, AttributeValuesThatAreNotUtf8StillReadBack)
{
    AppendDoc doc;
    doc.section();
    doc.block({"props", "font-family:Caf\xe9 \x93Q\x94 \xd0\x96; text-align:a\tb\nc\rd\x01"});
    doc.text(u"x");
    // The single high bytes come out as multi-byte UTF-8, while the valid pair \xd0\x96 passes
    // unchanged. Tab, LF and CR become numeric references, and 0x01 becomes a space.
    EXPECT_EQ("<section>\n<p props=\"font-family:Caf\xc3\xa9 \xe2\x80\x9cQ\xe2\x80\x9d \xd0\x96; "
              "text-align:a&#9;b&#10;c&#13;d \">x</p>\n</section>\n</scrivox>\n",
              body(doc));

    // This reads back out.sqx, the file body() just wrote, so the values checked are the ones the
    // native reader stored.
    PD_Document back;
    ASSERT_EQ(STATUS_OK, back.readFromFile(m_temp.path("out.sqx").c_str(), FILETYPE_NATIVE));
    // populate accepts every span without recording it. populateStrux records font-family and
    // text-align from each strux's attribute set, then defers to WalkListener so the walk goes on
    // as it would in the base.
    struct Marks : WalkListener
    {
        PD_Document* pDoc = nullptr;
        std::vector<std::string> families, aligns;
        UT_Boolean populate(FmtHandle, const PX_ChangeRecord*) override { return UT_TRUE; }
        UT_Boolean populateStrux(StruxHandle sdh, const PX_ChangeRecord* pcr,
                                 FmtHandle* psfh) override
        {
            const PP_AttrProp* pAP = nullptr;
            const char* szValue = nullptr;
            if (pDoc->getAttrProp(pcr->getIndexAP(), &pAP) && pAP)
            {
                if (pAP->getProperty("font-family", szValue))
                    families.push_back(szValue);
                if (pAP->getProperty("text-align", szValue))
                    aligns.push_back(szValue);
            }
            return WalkListener::populateStrux(sdh, pcr, psfh);
        }
    } walk;
    walk.pDoc = &back;
    back.tellListener(&walk);
    // Only the one block carries these props, so each list holds one value. The references decode
    // back to tab, LF and CR, and the control byte stays the space it was written as.
    EXPECT_EQ(std::vector<std::string>{"Caf\xc3\xa9 \xe2\x80\x9cQ\xe2\x80\x9d \xd0\x96"},
              walk.families);
    EXPECT_EQ(std::vector<std::string>{"a\tb\nc\rd "}, walk.aligns);
}

TEST_F(NativeExport, UsedStylesOnly)
{
    AppendDoc doc;
    doc.style({"name", "Normal", "props", "font-size:11pt"}); // redefines the built-in one
    doc.style({"name", "mine", "basedon", "Normal"});
    // The styles element lists mine before Normal, and the attributes inside each s are sorted by
    // name.
    EXPECT_EQ("<styles>\n<s basedon=\"Normal\" name=\"mine\"/>\n"
              "<s name=\"Normal\" props=\"font-size:11pt\"/>\n</styles>\n</scrivox>\n",
              body(doc));

    // Without any appended styles no styles element is written at all, even though a built-in
    // Normal exists.
    AppendDoc untouched;
    EXPECT_EQ("</scrivox>\n", body(untouched));
}

// Text types go in a CDATA section only when it gives their bytes back.
TEST_F(NativeExport, TextItemsThatCdataCannotCarryGoAsBase64)
{
    struct Case
    {
        // bytes is the data item's content. raw is true when those bytes must appear unchanged
        // inside CDATA with base64="no".
        std::string bytes;
        bool raw;
    } cases[] = {
        {"<svg>\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\t\n</svg>", true},
        {"<svg>\r\n</svg>", false},            // the parser gives CR back as LF
        {"<svg>]]&gt;</svg>", false},            // read back as "]]>"
        {std::string("<svg>\0</svg>", 12), false},
        {"<svg>\x1f</svg>", false},
        {"<svg>\xc3</svg>", false},             // cut short
        {"<svg>\xc0\xa0</svg>", false},         // overlong
        {"<svg>\xed\xa0\x80</svg>", false},     // a surrogate
        {"<svg>\xef\xbf\xbe</svg>", false},     // U+FFFE
        {"<svg>\xf4\x90\x80\x80</svg>", false}, // above U+10FFFF
        {"<svg>\x80</svg>", false},
    };
    for (const Case& c : cases)
    {
        AppendDoc doc;
        doc.dataItem("x", c.bytes, "image/svg-xml");
        const std::string b = body(doc);
        // A raw case must show its bytes verbatim between CDATA markers and no base64="yes". Every
        // other case must show base64="yes" instead.
        EXPECT_EQ(c.raw, b.find("base64=\"no\">\n<![CDATA[" + c.bytes + "]]>\n</d>") !=
                             std::string::npos)
            << b;
        EXPECT_EQ(!c.raw, b.find("base64=\"yes\"") != std::string::npos) << b;
    }
}

TEST_F(NativeExport, DataItems)
{
    // Byte k is k*7 truncated to a char, so the values wrap past 255 and include NUL and high
    // bytes.
    std::string hundred;
    for (int k = 0; k < 100; k++)
        hundred += static_cast<char>(k * 7);
    AppendDoc doc;
    // A nullptr mime type gives no mime-type attribute at all. The two-argument calls, as for c0,
    // are written with image/png.
    doc.dataItem("b100", hundred, nullptr);
    doc.dataItem("c0", "");
    doc.dataItem("d1", "a]]>b", "IMAGE/SVG-XML");
    doc.dataItem("d2", "]]>]]>", "image/svg-xml");
    doc.dataItem("d3", "x]]>y]]>z", "text/mathml");
    doc.dataItem("d4", "]]", "Text/MathML");
    doc.dataItem("d5", "", "image/svg-xml");
    const std::string b = body(doc);
    // b100 is the first data item, so the first `">` and newline in the body ends its opening tag.
    // first is where its base64 starts.
    const size_t first = b.find("\">\n") + 3;
    const size_t second = b.find('\n', first) + 1;
    const size_t third = b.find('\n', second) + 1;
    // 100 bytes make 34 groups of four characters, 136 in all. These are split as a 72-character
    // line and a 64-character line. The lines themselves are then compared as taken from the
    // output.
    EXPECT_EQ(72u, second - first - 1);
    EXPECT_EQ(64u, third - second - 1);
    // Mime types are matched case-insensitively, since IMAGE/SVG-XML and Text/MathML still go as
    // CDATA, but they are written as given. Each ]]> inside the content becomes ]]&gt; so the
    // section is not ended early. A bare "]]" is left alone, and an empty text item gives an empty
    // CDATA section.
    EXPECT_EQ("<data>\n<d name=\"b100\" base64=\"yes\">\n" + b.substr(first, third - first) +
                  "</d>\n"
                  "<d name=\"c0\" mime-type=\"image/png\" base64=\"yes\">\n</d>\n"
                  "<d name=\"d1\" mime-type=\"IMAGE/SVG-XML\" base64=\"no\">\n"
                  "<![CDATA[a]]&gt;b]]>\n</d>\n"
                  "<d name=\"d2\" mime-type=\"image/svg-xml\" base64=\"no\">\n"
                  "<![CDATA[]]&gt;]]&gt;]]>\n</d>\n"
                  "<d name=\"d3\" mime-type=\"text/mathml\" base64=\"no\">\n"
                  "<![CDATA[x]]&gt;y]]&gt;z]]>\n</d>\n"
                  "<d name=\"d4\" mime-type=\"Text/MathML\" base64=\"no\">\n<![CDATA[]]]]>\n</d>\n"
                  "<d name=\"d5\" mime-type=\"image/svg-xml\" base64=\"no\">\n<![CDATA[]]>\n</d>\n"
                  "</data>\n</scrivox>\n",
              b);
}

// Keeps what reaches the output, write by write, instead of a file.
class CapturingExporter : public IE_Exp_Scrivox_1
{
public:
    using IE_Exp_Scrivox_1::IE_Exp_Scrivox_1;
    // This holds the byte count of each _writeBytes call, in call order.
    std::vector<unsigned int> m_blocks;
    // This holds every byte written, concatenated in order.
    std::string m_bytes;

protected:
    using IE_Exp_Scrivox_1::_writeBytes;
    // Each write is recorded and reported as fully written, so the exporter never sees a short
    // write.
    unsigned int _writeBytes(const unsigned char* p, unsigned int n) override
    {
        m_blocks.push_back(n);
        m_bytes.append(reinterpret_cast<const char*>(p), n);
        return n;
    }
    // No file is opened or closed, so the path given to writeFile is never used.
    UT_Boolean _openFile(const char*) override { return UT_TRUE; }
    UT_Boolean _closeFile() override { return UT_TRUE; }
};

TEST_F(NativeExport, LongTextGoesOutInBoundedBlocks)
{
    AppendDoc doc;
    doc.section();
    doc.block();
    // Each of the 2000 ampersands escapes to the five-character &amp;, so the paragraph's content
    // is 10000 bytes.
    doc.text(std::u16string(2000, u'&'));
    doc.finish();
    CapturingExporter ie(&doc);
    ASSERT_EQ(STATUS_OK, ie.writeFile("unused"));
    const size_t start = ie.m_bytes.find("<p>") + 3;
    const size_t end = ie.m_bytes.find("</p>");
    EXPECT_EQ(10000u, end - start);
    std::string escapes;
    for (int k = 0; k < 2000; k++)
        escapes += "&amp;";
    EXPECT_EQ(escapes, ie.m_bytes.substr(start, end - start));
    unsigned int textBlocks = 0;
    for (unsigned int n : ie.m_blocks)
    {
        // At 1011 bytes at most per write, 10000 bytes need ten writes or more. Asking for nine
        // writes over 100 bytes shows the escaped text did not go out in one large piece.
        EXPECT_LE(n, 1011u);
        textBlocks += (n > 100);
    }
    EXPECT_GE(textBlocks, 9u);
}

TEST_F(NativeExport, GzipHoldsThePlainBytesWithBareLineFeeds)
{
    AppendDoc doc;
    doc.section();
    doc.block({"style", "Normal"});
    doc.text(u"Hello \u0416\n");
    doc.dataItem("img", std::string(200, 'x'));
    doc.dataItem("svg", "<svg/>\n]]>", "image/svg-xml");
    // plain already has its CR LF pairs folded to LF. The gzip stream must decompress to exactly
    // these bytes, so it carries bare line feeds.
    const std::string plain = exportPlain(doc);

    const std::string path = m_temp.path("out.zsqx");
    IE_Exp_GZipScrivox gz(&doc);
    ASSERT_EQ(STATUS_OK, gz.writeFile(path.c_str()));
    const std::string raw = readBinary(path);
    ASSERT_GE(raw.size(), 2u);
    // A gzip stream begins with the two magic bytes 0x1f 0x8b.
    EXPECT_EQ("\x1f\x8b", raw.substr(0, 2));
    EXPECT_EQ(plain, gunzip(path));
    expectWellFormedXml(path);

    // The same stream into a descriptor.
    const std::string viaFd = m_temp.path("fd.zsqx");
    // O_EXCL makes the open fail if fd.zsqx already exists, so the exporter writes into a new,
    // empty, owner-only file.
    const int fd = open(viaFd.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    IE_Exp_GZipScrivox gzFd(&doc);
    EXPECT_EQ(STATUS_OK, gzFd.writeToDescriptor(fd));
    // The test closes the descriptor itself after the write, before gzip reads the file.
    close(fd);
    EXPECT_EQ(plain, gunzip(viaFd));
}

// Saves the document as a native file, reads it back and compares; true
// when some content followed a section mark directly.
bool nativeReadsBack(PD_Document& doc, const std::string& path)
{
    // The save goes through the document's own saveAs rather than an exporter object. It is then
    // read into a fresh document.
    EXPECT_EQ(STATUS_OK, doc.saveAs(path.c_str(), FILETYPE_NATIVE));
    PD_Document back;
    EXPECT_EQ(STATUS_OK, back.readFromFile(path.c_str(), FILETYPE_NATIVE));
    std::vector<edit_model::Unit> before, after;
    EXPECT_TRUE(edit_model::readUnits(doc, before));
    EXPECT_TRUE(edit_model::readUnits(back, after));
    // asReadFromNative gives the units the reader is expected to produce from the original ones.
    // firstDifference must return an empty string, meaning no unit differs.
    const std::vector<edit_model::Unit> expected = edit_model::asReadFromNative(before);
    EXPECT_EQ("", edit_model::firstDifference(expected, after));
    auto blocks = [](const std::vector<edit_model::Unit>& units) {
        return std::count_if(units.begin(), units.end(),
                             [](const edit_model::Unit& u) { return u.kind == edit_model::BLOCK; });
    };
    // BLOCK units are counted with count_if. A higher count in expected than in before is what the
    // function returns as true.
    return blocks(expected) > blocks(before);
}

// A section mark put inside a paragraph leaves the paragraph's rest right
// behind it; the file gives that rest a paragraph, since the reader takes
// text and objects only inside one.
TEST_F(NativeExport, ContentRightAfterASectionMarkGetsAParagraph)
{
    AppendDoc doc;
    doc.section();
    doc.block();
    doc.text(u"He");
    doc.section({"props", "columns:2"});
    doc.fmt({"props", "font-weight:bold"});
    doc.text(u"llo");
    doc.object(OBJECT_IMAGE, {"dataid", "pic"});
    doc.section();
    // The section mark lands mid-paragraph, after "He". The bold "llo" and the image follow it
    // with no block of their own, and the file wraps them in a new <p>. The final section is empty
    // and writes no paragraph.
    EXPECT_EQ("<section>\n<p>He</p>\n</section>\n<section props=\"columns:2\">\n"
              "<p><c props=\"font-weight:bold\">llo</c><image dataid=\"pic\"/></p>\n</section>\n"
              "<section>\n</section>\n</scrivox>\n",
              body(doc));
    // Reading back must also show that a paragraph was added.
    EXPECT_TRUE(nativeReadsBack(doc, m_temp.path("again.sqx")));
}

TEST_F(NativeExport, SectionMarkInsideAParagraphReadsBack)
{
    PD_Document doc;
    ASSERT_EQ(STATUS_OK, doc.newDocument());
    const UT_UCS2Char hello[] = {'H', 'e', 'l', 'l', 'o'};
    // The text starts at position 2, so H, e, l, l, o sit at 2 to 6. The range 4 to 7 covers
    // "llo", and the section strux goes in at 4, between "He" and "llo".
    ASSERT_TRUE(doc.insertSpan(2, hello, 5));
    const char* bold[] = {"font-weight", "bold", nullptr};
    ASSERT_TRUE(doc.changeSpanFmt(CHANGEFMT_ADD, 4, 7, nullptr, bold));
    ASSERT_TRUE(doc.insertStrux(4, STRUX_SECTION));
    EXPECT_EQ("#/He#llo", sketch(doc));
    EXPECT_TRUE(nativeReadsBack(doc, m_temp.path("hello.sqx")));
}

// Whatever a run of edits leaves, saved at several points on the way.
TEST_F(NativeExport, RandomEditsReadBack)
{
    PD_Document doc;
    ASSERT_EQ(STATUS_OK, doc.newDocument());
    // The fixed seed makes every run perform the same 2000 edits, so any failure repeats.
    std::mt19937 random(37);
    // below(n) lies in [0, n). It gives 0 for n == 0 so the modulo never divides by zero.
    auto below = [&random](DocPos n) { return n ? static_cast<DocPos>(random() % n) : 0; };
    const char* props[][3] = {{"font-weight", "bold", nullptr},
                              {"color", "ff0000", nullptr},
                              {"text-align", "right", nullptr}};
    const char* picture[] = {"dataid", "pic", nullptr};
    int split = 0; // saves where content followed a section mark directly
    for (int step = 1; step <= 2000; step++)
    {
        DocPos end = 0;
        ASSERT_TRUE(doc.getBounds(UT_TRUE, end));
        // p runs from 2 to end, and e is p plus at most 11, capped at end. For end = 10, p lies in
        // 2..10 and e never passes 10.
        const DocPos p = 2 + below(end - 1);
        const DocPos e = std::min<DocPos>(end, p + below(12));
        // The three characters are a random letter, the non-ASCII 0x0416 and 'z'. insertSpan takes
        // the first one to three of them.
        const UT_UCS2Char text[] = {static_cast<UT_UCS2Char>('a' + below(26)), 0x0416, 'z'};
        // Cases 0 and 1 both insert text, so insertion is twice as likely as each other edit, and
        // case 7 undoes. The edits' return values are not checked; only the saved results are.
        switch (below(8))
        {
        case 0:
        case 1:
            doc.insertSpan(p, text, 1 + below(3));
            break;
        case 2:
            doc.deleteSpan(p, e, nullptr);
            break;
        case 3:
            doc.insertStrux(p, below(2) ? STRUX_BLOCK : STRUX_SECTION);
            break;
        case 4:
            doc.insertObject(p, below(2) ? OBJECT_IMAGE : OBJECT_FIELD, picture, nullptr);
            break;
        case 5:
            doc.changeSpanFmt(below(2) ? CHANGEFMT_ADD : CHANGEFMT_REMOVE, p, e, nullptr,
                              props[below(3)]);
            break;
        case 6:
            doc.changeStruxFmt(CHANGEFMT_ADD, p, e, nullptr, props[below(3)],
                               below(2) ? STRUX_BLOCK : STRUX_SECTION);
            break;
        default:
            doc.undoCmd(1);
            break;
        }
        // Saves happen at steps 250, 500 and so on up to 2000, eight in all, each overwriting
        // edited.sqx. At least one must report added paragraphs.
        if (step % 250 == 0)
            split += nativeReadsBack(doc, m_temp.path("edited.sqx"));
    }
    EXPECT_GT(split, 0);
}

TEST_F(NativeExport, OutputThatCannotBeWritten)
{
    AppendDoc doc;
    doc.section();
    doc.block();
    doc.text(u"text");
    doc.finish();
    // These folders do not exist in the fresh temporary directory, so both exporters fail to open
    // the output.
    const std::string missing = m_temp.path("no/such/folder/out");
    IE_Exp_Scrivox_1 plain(&doc);
    EXPECT_EQ(STATUS_OUTPUT_FAILED, plain.writeFile(missing.c_str()));
    IE_Exp_GZipScrivox gz(&doc);
    EXPECT_EQ(STATUS_OUTPUT_FAILED, gz.writeFile(missing.c_str()));

    // Compressed data that cannot be flushed when the stream closes.
    IE_Exp_GZipScrivox full(&doc);
    // /dev/full opens without error but fails every write for lack of space. The failure must
    // therefore be caught after the open, when the compressed data is flushed and the stream is
    // closed.
    EXPECT_EQ(STATUS_OUTPUT_FAILED, full.writeFile("/dev/full"));
}

// An exporter whose walk is refused at the first record.
class RefusedWalkExporter : public CapturingExporter
{
public:
    using CapturingExporter::CapturingExporter;

protected:
    // The document walk is replaced with a listener that is built, refused and dropped, without
    // the walk ever running.
    StatusCode _writeDocument() override
    {
        // As the exporter does when the document refuses its walk.
        auto* pListener = new s_Scrivox_1_Listener(m_pDocument, this);
        // change with null records and signal with zero must both return false.
        EXPECT_FALSE(pListener->change(nullptr, nullptr));
        EXPECT_FALSE(pListener->signal(0));
        // abandon comes before delete. The check at the end expects the deletion to add nothing,
        // not even the closing root tag.
        pListener->abandon();
        delete pListener;
        return STATUS_FAILED;
    }
};

TEST_F(NativeExport, AbandonedWalkWritesNoEnd)
{
    AppendDoc doc;
    doc.section();
    doc.finish();
    RefusedWalkExporter ie(&doc);
    EXPECT_EQ(STATUS_FAILED, ie.writeFile("unused"));
    // The captured bytes must be the prologue alone: nothing was written after it once the walk
    // was abandoned.
    EXPECT_EQ(prologue(), ie.m_bytes);
}

} // namespace
