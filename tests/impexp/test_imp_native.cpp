// The native document reader, plain and gzip.  What a file was read into is
// shown by writing the document again in the native format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "../common/append_doc.h"
#include "../common/file_bytes.h"
#include "../common/heap_bytes.h"
#include "../common/short_names.h"
#include "../common/tags_in_blocks.h"
#include "../common/temp_dir.h"
#include "ie_exp_Scrivox.h"
#include "ie_imp_Scrivox.h"
#include "ie_types.h"
#include "pd_Style.h"
#include "ut_bytebuf.h"

namespace {

// The document written in the native format, from the end of the build
// lines on.
std::string bodyOf(PD_Document& doc)
{
    IE_Exp_Scrivox_1 ie(&doc);
    UT_ByteBuf buf(0);
    EXPECT_EQ(STATUS_OK, ie.copyToBuffer(nullptr, &buf));
    const std::string all(reinterpret_cast<const char*>(buf.getPointer(0)), buf.getLength());
    const size_t end = all.find("Build_CompileDate");
    return all.substr(all.find("\n\n", end) + 2);
}

// The font size a style of the document sets, or "" when it has none.
std::string styleFontSize(PD_Document& doc, const char* name)
{
    PD_Style* pStyle = nullptr;
    const char* value = nullptr;
    if (!doc.getStyle(name, &pStyle) || !pStyle->getProperty("font-size", value) || !value)
        return "";
    return value;
}

std::string gzipped(const std::string& bytes)
{
    std::string out(compressBound(bytes.size()) + 64, '\0');
    z_stream zs{};
    EXPECT_EQ(Z_OK, deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(Z_STREAM_END, deflate(&zs, Z_FINISH));
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

class NativeImport : public ::testing::Test
{
protected:
    // Reads the bytes as a file with the importer; the status.
    StatusCode read(AppendDoc& doc, const std::string& bytes, bool gzip = false)
    {
        const std::string path = m_temp.write(gzip ? "in.zsqx" : "in.sqx", bytes);
        std::unique_ptr<IE_Imp_Scrivox_1> pie(gzip ? new IE_Imp_GZipScrivox(&doc)
                                                   : new IE_Imp_Scrivox_1(&doc));
        const StatusCode status = pie->importFile(path.c_str());
        doc.finish();
        return status;
    }

    // The body the bytes read into; the import must succeed.
    std::string readBody(const std::string& bytes, bool gzip = false)
    {
        AppendDoc doc;
        EXPECT_EQ(STATUS_OK, read(doc, bytes, gzip)) << bytes;
        return bodyOf(doc);
    }

    static std::string para(const std::string& content)
    {
        return "<scrivox><section><p>" + content + "</p></section></scrivox>";
    }
    static std::string paraBody(const std::string& content)
    {
        return "<section>\n<p>" + content + "</p>\n</section>\n</scrivox>\n";
    }

    TempDir m_temp{"native_imp"};
};

TEST_F(NativeImport, NamesInAnyCaseAndTheOtherRoot)
{
    EXPECT_EQ("<section>\n<p>x<image dataid=\"a\"/></p>\n</section>\n</scrivox>\n",
              readBody("<KEMT><Section><P>x<I dataid=\"a\"/></P></Section></KEMT>"));
    EXPECT_EQ("<section type=\"x\">\n<p style=\"Normal\">a<field type=\"f\"/>"
              "<image dataid=\"b\"/><br/><cbr/><pbr/></p>\n</section>\n</scrivox>\n",
              readBody("<?xml version=\"1.0\"?>\n<Scrivox version=\"1\">\n<SECTION type=\"x\">"
                       "<p style=\"Normal\">a<F type=\"f\"/><Image dataid=\"b\"/><BR/><Cbr/>"
                       "<pBR/></p></SECTION></Scrivox>"));
}

TEST_F(NativeImport, UnknownElementsAndStrayText)
{
    // An unknown element's text counts inside a paragraph; text directly in
    // a section, the root or the data is dropped.
    EXPECT_EQ("<section>\n<p>ab</p>\n</section>\n</scrivox>\n",
              readBody("<scrivox>root<x/><section>sect<p>a<u>b</u></p>after</section>"
                       "<data>data</data></scrivox>"));
    // Sections, styles and data may come in any order and number.
    EXPECT_EQ("<section>\n<p>a</p>\n</section>\n<section>\n<p>b</p>\n</section>\n</scrivox>\n",
              readBody("<scrivox><data/><section><p>a</p></section><styles/>"
                       "<section><p>b</p></section><data/></scrivox>"));
}

TEST_F(NativeImport, MalformedInput)
{
    const char* cases[] = {
        "",
        "not xml at all",
        "<scrivox><section><p>a</section></scrivox>",
        "<scrivox><section><c>a</c></section></scrivox>",
        "<scrivox><p>a</p></scrivox>",
        "<scrivox><d name=\"x\">YWJj</d></scrivox>",
        "<scrivox><data><d>YWJj</d></data></scrivox>",
        "<scrivox><section><p><c>a</p></c></section></scrivox>",
        "<scrivox><section><p>a</c></p></section></scrivox>",
        "<scrivox><section><p>a<p>b</p></p></section></scrivox>",
        "<scrivox><scrivox/></scrivox>",
        "<section/>",
        "<scrivox><styles><s name=\"a\"><s name=\"b\"/></s></styles></scrivox>",
        "<scrivox><section><p>\xff</p></section></scrivox>",
    };
    for (const char* c : cases)
    {
        AppendDoc doc;
        EXPECT_EQ(STATUS_MALFORMED_INPUT, read(doc, c)) << c;
    }
}

TEST_F(NativeImport, LineEndsAndControlCharacters)
{
    struct Case
    {
        std::string text;
        std::string body;
    } cases[] = {
        {"a\r\nb", "a b"}, {"a\rb", "a b"},   {"a\nb", "a b"},     {"a\n\nb", "a  b"},
        {"a\x01z", "a z"}, {"a\tb", "a\tb"}, {"a\r\r\nb", "a b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paraBody(c.body), readBody(para(c.text))) << c.text;
}

TEST_F(NativeImport, Utf8Characters)
{
    EXPECT_EQ(paraBody("&#xe9;&#x416;&#x20ac;&#x1f600;&#x10ffff;&lt;&amp;"),
              readBody(para("\xc3\xa9\xd0\x96\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"
                            "&lt;&#x26;")));
    EXPECT_EQ(paraBody("&#x1f600;&#x416;"), readBody(para("&#x1F600;&#1046;")));
}

TEST_F(NativeImport, NestedInlineFormatting)
{
    EXPECT_EQ(paraBody("a<c props=\"font-weight:bold\">b</c>"
                       "<c props=\"font-style:italic; font-weight:bold\">c</c>"
                       "<c props=\"font-weight:bold\">d</c>e"),
              readBody(para("a<c props=\"font-weight:bold\">b<c props=\"font-style:italic\">c"
                            "</c>d</c>e")));
}

// Each element sets a name once: an inner "c" overrides what the outer ones
// set, and the document gets one set of the open formatting per element,
// not every open attribute again.
TEST_F(NativeImport, DeeplyNestedInlineFormatting)
{
    EXPECT_EQ(paraBody("<c lang=\"ru\" props=\"color:ff0000\">a</c>"
                       "<c lang=\"uk\" props=\"color:0000ff; font-weight:bold\">b</c>"
                       "<c lang=\"ru\" props=\"color:ff0000\">c</c>"),
              readBody(para("<c lang=\"ru\" props=\"color:ff0000\">a"
                            "<c lang=\"uk\" props=\"color:0000ff; font-weight:bold\">b</c>c</c>")));

    const int depth = 9000;
    std::string open;
    std::string close;
    for (int k = 0; k < depth; k++)
    {
        open += "<c props=\"font-weight:bold\">x";
        close += "</c>";
    }
    AppendDoc doc;
    ASSERT_EQ(STATUS_OK, read(doc, para(open + close)));
    EXPECT_EQ(paraBody("<c props=\"font-weight:bold\">" + std::string(depth, 'x') + "</c>"), bodyOf(doc));
}

// Open elements past the bound are malformed input, whatever they are.
TEST_F(NativeImport, NestingBound)
{
    const struct
    {
        const char* open;
        const char* close;
        int depth;
        StatusCode status;
    } cases[] = {
        {"<x>", "</x>", 9990, STATUS_OK},
        {"<x>", "</x>", 10000, STATUS_MALFORMED_INPUT},
        {"<c>", "</c>", 9990, STATUS_OK},
        {"<c>", "", 1000000, STATUS_MALFORMED_INPUT},
    };
    for (const auto& c : cases)
    {
        std::string inner;
        for (int k = 0; k < c.depth; k++)
            inner += c.open;
        for (int k = 0; k < c.depth && *c.close; k++)
            inner += c.close;
        AppendDoc doc;
        EXPECT_EQ(c.status, read(doc, para(inner))) << c.open << c.depth;
    }
}

// Many attributes on one element, many data items and many styles: each
// read in one pass over hashed tables.
TEST_F(NativeImport, ManyAttributesItemsAndStyles)
{
    std::string attrs;
    for (int k = 0; k < 50000; k++)
        attrs += " a" + std::to_string(k) + "=\"v\"";
    std::string data;
    std::string styles;
    for (int k = 0; k < 20000; k++)
    {
        data += "<d name=\"i" + std::to_string(k) + "\">QQ==</d>";
        styles += "<s name=\"s" + std::to_string(k) + "\" props=\"font-size:" + std::to_string(k % 90 + 8) + "pt\"/>";
    }
    AppendDoc doc;
    ASSERT_EQ(STATUS_OK, read(doc, "<scrivox><data>" + data + "</data><styles>" + styles +
                                       "</styles><section><p" + attrs + "><c" + attrs +
                                       ">x</c></p></section></scrivox>"));
    const std::string body = bodyOf(doc);
    EXPECT_NE(std::string::npos, body.find("<d name=\"i19999\""));
    EXPECT_NE(std::string::npos, body.find(" a49999=\"v\""));
    EXPECT_EQ("27pt", styleFontSize(doc, "s19999"));
}

TEST_F(NativeImport, Base64MustBeWellFormed)
{
    const struct
    {
        const char* content;
        StatusCode status;
    } cases[] = {
        {"QUJD", STATUS_OK},
        {"QQ==", STATUS_OK},
        {"QUI=", STATUS_OK},
        {"QU\n  I=\r\n", STATUS_OK},
        {"", STATUS_OK},
        {"!!!not base64***", STATUS_MALFORMED_INPUT},
        {"A===", STATUS_MALFORMED_INPUT},
        {"QQ==QQ==", STATUS_MALFORMED_INPUT},
        {"QQ=A", STATUS_MALFORMED_INPUT},
        {"QUJDR", STATUS_MALFORMED_INPUT},
        {"QUJ", STATUS_MALFORMED_INPUT},
        {"QU-_", STATUS_MALFORMED_INPUT},
    };
    for (const auto& c : cases)
    {
        AppendDoc doc;
        EXPECT_EQ(c.status, read(doc, std::string("<scrivox><data><d name=\"x\">") + c.content +
                                          "</d></data></scrivox>"))
            << c.content;
    }
    // Raw contents are not Base64.
    AppendDoc doc;
    EXPECT_EQ(STATUS_OK, read(doc, "<scrivox><data><d name=\"x\" base64=\"no\">A===</d></data></scrivox>"));
}

TEST_F(NativeImport, DataItems)
{
    const std::string body = readBody(
        "<scrivox><data>"
        "<d name=\"one\">\n  YW\r\n Jj\tZA==  \n</d>"
        "<d NAME=\"two\" Mime-Type=\"image/svg-xml\" BASE64=\"NO\">\n \t<![CDATA[<svg> x </svg>]]>"
        "\r\n </d>"
        "<d name=\"three\" mime-type=\"text/plain\" base64=\"yes\"></d>"
        "<d name=\"four\" base64=\"No\"><![CDATA[a]]&gt;b]]></d>"
        "</data></scrivox>");
    EXPECT_EQ("<data>\n"
              "<d name=\"four\" mime-type=\"image/png\" base64=\"yes\">\nYV1dPmI=\n</d>\n"
              "<d name=\"one\" mime-type=\"image/png\" base64=\"yes\">\nYWJjZA==\n</d>\n"
              "<d name=\"three\" mime-type=\"text/plain\" base64=\"yes\">\n</d>\n"
              "<d name=\"two\" mime-type=\"image/svg-xml\" base64=\"no\">\n"
              "<![CDATA[<svg> x </svg>]]>\n</d>\n"
              "</data>\n</scrivox>\n",
              body);

    AppendDoc doc;
    EXPECT_EQ(STATUS_FAILED, read(doc, "<scrivox><data><d name=\"x\">YQ==</d>"
                                       "<d name=\"x\">Yg==</d></data></scrivox>"));
}

TEST_F(NativeImport, Styles)
{
    AppendDoc doc;
    ASSERT_EQ(STATUS_OK, read(doc, "<scrivox><styles><s name=\"mine\" basedon=\"Normal\" "
                                   "props=\"font-size:14pt\"/></styles></scrivox>"));
    EXPECT_EQ("14pt", styleFontSize(doc, "mine"));
}

TEST_F(NativeImport, EscapedAttributeValues)
{
    EXPECT_EQ("<section>\n<p style=\"a &amp; &quot;b&quot; &lt;c&gt;\"></p>\n</section>\n"
              "</scrivox>\n",
              readBody("<scrivox><section><p style=\"a &amp; &quot;b&quot; &lt;c>\"/>"
                       "</section></scrivox>"));
}

TEST_F(NativeImport, MissingFile)
{
    AppendDoc doc;
    IE_Imp_Scrivox_1 plain(&doc);
    EXPECT_EQ(STATUS_INPUT_UNREADABLE, plain.importFile(m_temp.path("none.sqx").c_str()));
    IE_Imp_GZipScrivox gz(&doc);
    EXPECT_EQ(STATUS_INPUT_UNREADABLE, gz.importFile(m_temp.path("none.zsqx").c_str()));
}

TEST_F(NativeImport, GzipOrNot)
{
    const std::string file = para("gz \xd0\x96");
    EXPECT_EQ(paraBody("gz &#x416;"), readBody(gzipped(file), true));
    // The gzip reader passes uncompressed bytes through.
    EXPECT_EQ(paraBody("gz &#x416;"), readBody(file, true));
}

// A stream cut before its trailer or one that fails its check is malformed.
TEST_F(NativeImport, GzipTrailerCheck)
{
    const std::string whole = gzipped(para("gz text"));
    AppendDoc cut;
    EXPECT_EQ(STATUS_MALFORMED_INPUT, read(cut, whole.substr(0, whole.size() - 8), true));
    AppendDoc shortTrailer;
    EXPECT_EQ(STATUS_MALFORMED_INPUT, read(shortTrailer, whole.substr(0, whole.size() - 3), true));
    std::string badCrc = whole;
    badCrc[badCrc.size() - 8] ^= 0x55;
    AppendDoc crc;
    EXPECT_EQ(STATUS_MALFORMED_INPUT, read(crc, badCrc, true));
    std::string badLength = whole;
    badLength[badLength.size() - 1] ^= 0x01;
    AppendDoc length;
    EXPECT_EQ(STATUS_MALFORMED_INPUT, read(length, badLength, true));
}

// Counts the bytes the reader asks of its stream (for the gzip reader, to
// inflate), and the most the allocator had handed out at any read.
template <class Reader>
class Counting : public Reader
{
public:
    using Reader::Reader;
    uint64_t m_asked = 0;
    size_t m_heapPeak = 0;
    using Reader::_feedCounts;

protected:
    int _readBytes(char* buf, unsigned int count) override
    {
        m_asked += count;
        m_heapPeak = std::max(m_heapPeak, lekvano_test::heapBytesInUse());
        return Reader::_readBytes(buf, count);
    }
};
using CountingGzipImporter = Counting<IE_Imp_GZipScrivox>;

// A stream that inflates past 256 MiB is refused once it gets there,
// however well it packs: here well-formed blanks between two sections,
// which the reader keeps nothing of, in gzip members of 1 MiB each (a
// reader takes consecutive members as one stream).
TEST_F(NativeImport, GzipInflationBound)
{
    const std::string member = gzipped(std::string(1u << 20, ' '));
    auto bomb = [&](unsigned int mebibytes) {
        std::string bytes = gzipped("<scrivox><section>");
        for (unsigned int k = 0; k < mebibytes; k++)
            bytes += member;
        return bytes + gzipped("</section></scrivox>");
    };
    const std::string path = m_temp.write("bomb.zsqx", bomb(260));
    AppendDoc doc;
    CountingGzipImporter ie(&doc);
    EXPECT_EQ(STATUS_MALFORMED_INPUT, ie.importFile(path.c_str()));
    EXPECT_GE(ie.m_asked, 256u << 20);
    EXPECT_LE(ie.m_asked, (256u << 20) + (1u << 20));

    AppendDoc fine;
    EXPECT_EQ(STATUS_OK, read(fine, bomb(40), true));
}

// Documents of many short paragraphs pack far better than a hundred to
// one; what the gzip writer wrote reads back as the plain file does.  What
// a document read back holds is shown by writing it again.
TEST_F(NativeImport, GzipOfShortParagraphsReadsBackAsPlain)
{
    std::string rtf = "{\\rtf1 ";
    for (int k = 0; k < 200000; k++)
        rtf += "\\par ";
    std::string text;
    size_t lines = 0;
    for (; text.size() < (4u << 20); lines++)
        text += "line " + std::to_string(lines % 1000) + "\n";
    const struct
    {
        const char* name;
        int type;
        const std::string& bytes;
        size_t paragraphs;
    } cases[] = {
        {"empty.rtf", FILETYPE_RTF, rtf, 200000},
        {"lines.txt", FILETYPE_TEXT, text, lines},
    };
    for (const auto& c : cases)
    {
        PD_Document doc;
        ASSERT_EQ(STATUS_OK, doc.readFromFile(m_temp.write(c.name, c.bytes).c_str(), c.type)) << c.name;
        const std::string plain = m_temp.path("back.sqx");
        const std::string packed = m_temp.path("back.zsqx");
        ASSERT_EQ(STATUS_OK, doc.saveAs(plain.c_str(), FILETYPE_NATIVE)) << c.name;
        ASSERT_EQ(STATUS_OK, doc.saveAs(packed.c_str(), FILETYPE_NATIVE_GZIP)) << c.name;
        EXPECT_GT(readBinary(plain).size(), 100 * readBinary(packed).size()) << c.name;

        PD_Document fromPlain;
        PD_Document fromPacked;
        ASSERT_EQ(STATUS_OK, fromPlain.readFromFile(plain.c_str(), FILETYPE_NATIVE)) << c.name;
        ASSERT_EQ(STATUS_OK, fromPacked.readFromFile(packed.c_str(), FILETYPE_NATIVE_GZIP)) << c.name;
        const std::string body = bodyOf(fromPacked);
        size_t paragraphs = 0;
        for (size_t at = 0; (at = body.find("<p", at)) != std::string::npos; at++)
            paragraphs++;
        EXPECT_GE(paragraphs, c.paragraphs) << c.name;
        EXPECT_TRUE(bodyOf(fromPlain) == body) << c.name;
    }
}

// The resident memory of this process now, in bytes.
long residentBytes()
{
    long pages = 0;
    FILE* fp = std::fopen("/proc/self/statm", "r");
    if (fp && std::fscanf(fp, "%*s %ld", &pages) != 1)
        pages = 0;
    if (fp)
        std::fclose(fp);
    return pages * sysconf(_SC_PAGESIZE);
}

// Reads the file in a child process; the status, and how far the child's
// resident memory rose above what it had before the read.
std::pair<int, long> readInChild(const std::string& path)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {-1000, 0};
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        const long before = residentBytes();
        PD_Document doc;
        const long status = doc.readFromFile(path.c_str(), FILETYPE_NATIVE);
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        const long report[2] = {status, usage.ru_maxrss * 1024 - before};
        const bool sent = write(fds[1], report, sizeof report) == static_cast<ssize_t>(sizeof report);
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    long report[2] = {-1000, 0};
    const bool got = read(fds[0], report, sizeof report) == static_cast<ssize_t>(sizeof report);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!got)
        return {-1000, 0};
    return {static_cast<int>(report[0]), report[1]};
}

// One huge property value is held about once by the reader: the peak stays
// within four times the file (expat's buffer and its copy of the value
// count too).
TEST_F(NativeImport, HugePropertyValuePeaksWithinFourTimesItsSize)
{
    const std::string value(16u << 20, 'A');
    const std::string path = m_temp.write("huge.sqx", "<scrivox><section><p props=\"font-family:" + value +
                                                          "\">x</p></section></scrivox>");
    const std::pair<int, long> run = readInChild(path);
    EXPECT_EQ(STATUS_OK, run.first);
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator keeps freed memory back for a while.
    EXPECT_LE(run.second, 4L * static_cast<long>(value.size())) << run.second;
#endif
}

// Records the reads and can fail the second one.
class CountingImporter : public IE_Imp_Scrivox_1
{
public:
    CountingImporter(PD_Document* pDoc, bool failSecond)
        : IE_Imp_Scrivox_1(pDoc), m_failSecond(failSecond)
    {
    }
    std::vector<int> m_reads;

protected:
    int _readBytes(char* buf, unsigned int count) override
    {
        const int n = (m_failSecond && m_reads.size() == 1) ? -1
                                                             : IE_Imp_Scrivox_1::_readBytes(buf, count);
        m_reads.push_back(n);
        return n;
    }

private:
    bool m_failSecond;
};

TEST_F(NativeImport, ChunksAndReadErrors)
{
    // Exactly 4096 bytes: a full read, then an empty final one.
    std::string text = "<scrivox><section><p>";
    const std::string tail = "</p></section></scrivox>";
    text += std::string(4096 - text.size() - tail.size(), 'x') + tail;
    const std::string path = m_temp.write("exact.sqx", text);
    {
        AppendDoc doc;
        CountingImporter ie(&doc, false);
        EXPECT_EQ(STATUS_OK, ie.importFile(path.c_str()));
        EXPECT_EQ((std::vector<int>{4096, 0}), ie.m_reads);
    }
    {
        // Blocks double: a value of 8 MB reaches expat in a dozen blocks,
        // so that its unfinished token is rescanned a dozen times, not once
        // every 4096 bytes.
        const std::string big = m_temp.write("big.sqx", "<scrivox><section><p style=\"" +
                                                            std::string(8u << 20, 'v') + "\"/></section></scrivox>");
        AppendDoc doc;
        CountingImporter ie(&doc, false);
        EXPECT_EQ(STATUS_OK, ie.importFile(big.c_str()));
        EXPECT_LE(ie.m_reads.size(), 13u);
    }
    {
        AppendDoc doc;
        CountingImporter ie(&doc, true);
        EXPECT_EQ(STATUS_MALFORMED_INPUT, ie.importFile(path.c_str()));
        EXPECT_EQ((std::vector<int>{4096, -1}), ie.m_reads);
    }
}

TEST_F(NativeImport, LongParagraphsArriveWhole)
{
    std::string text;
    for (int k = 0; k < 3000; k++)
        text += static_cast<char>('a' + k % 26);
    text += "\xd0\x96";
    std::string expected = text.substr(0, 3000) + "&#x416;";
    EXPECT_EQ(paraBody(expected), readBody(para(text)));
}

// ---------------------------------------------------------------------------
// The budget: what a read may cost, counted as the document is built

// A document of n one-letter paragraphs, "<p>x</p>" and a line end each:
// nine bytes of XML that cost the document some 230 bytes.
std::string letterParagraphs(size_t n)
{
    std::string xml = "<scrivox><section>";
    xml.reserve(xml.size() + 9 * n + 32);
    for (size_t k = 0; k < n; k++)
        xml += "<p>x</p>\n";
    return xml + "</section></scrivox>";
}

// What one read of a file came to.
struct BudgetRun
{
    StatusCode status;
    uint64_t used;   // the count when the read ended
    uint64_t asked;  // bytes asked of the stream
    int64_t held;    // what the document held then, by the allocator
    uint64_t peak;   // the most the count stood at
    int64_t heapPeak; // the most the allocator had handed out at a read
    uint64_t parsed;  // how far expat read
};

class NativeBudget : public NativeImport
{
protected:
    // Reads the bytes, plain or gzip, with the budget into a new document.
    BudgetRun readCounted(const std::string& bytes, bool gzip, uint64_t budget)
    {
        const std::string path = m_temp.write(gzip ? "in.zsqx" : "in.sqx", gzip ? gzipped(bytes) : bytes);
        const int64_t before = static_cast<int64_t>(lekvano_test::heapBytesInUse());
        AppendDoc doc;
        BudgetRun run{};
        {
            std::unique_ptr<IE_Imp_Scrivox_1> ie;
            uint64_t* asked = nullptr;
            size_t* heapPeak = nullptr;
            std::function<uint64_t()> parsed;
            if (gzip)
            {
                auto* counting = new Counting<IE_Imp_GZipScrivox>(&doc);
                asked = &counting->m_asked;
                heapPeak = &counting->m_heapPeak;
                parsed = [counting]() { return counting->_feedCounts().parsed; };
                ie.reset(counting);
            }
            else
            {
                auto* counting = new Counting<IE_Imp_Scrivox_1>(&doc);
                asked = &counting->m_asked;
                heapPeak = &counting->m_heapPeak;
                parsed = [counting]() { return counting->_feedCounts().parsed; };
                ie.reset(counting);
            }
            ie->setBudget(budget);
            run.status = ie->importFile(path.c_str());
            run.used = ie->getBudgetUsed();
            run.peak = ie->getBudgetPeak();
            run.asked = *asked;
            run.heapPeak = static_cast<int64_t>(*heapPeak) - before;
            run.parsed = parsed();
        }
        run.held = static_cast<int64_t>(lekvano_test::heapBytesInUse()) - before;
        return run;
    }
};

// Past the budget the read ends at once with the reader's error for a
// malformed file, plain or gzip alike: the count passes the budget by one
// paragraph mark or run at most, the stream has been read no further than
// the paragraphs that cost the budget and the block after them, and the
// document holds about the budget.  The same file reads under a larger
// budget, to the same count in both forms.
TEST_F(NativeBudget, RefusedAsSoonAsPassedPlainAndGzipAlike)
{
    const uint64_t budget = 2u << 20;
    const std::string xml = letterParagraphs(200000); // some 46 MB of document
    BudgetRun runs[2];
    for (int gzip = 0; gzip < 2; gzip++)
    {
        const BudgetRun run = runs[gzip] = readCounted(xml, gzip, budget);
        EXPECT_EQ(STATUS_MALFORMED_INPUT, run.status) << gzip;
        EXPECT_GT(run.used, budget) << gzip;
        EXPECT_LE(run.used, budget + 256) << gzip;
        // At least 200 bytes of budget a paragraph of nine bytes.
        EXPECT_LE(run.asked, 9 * (budget / 200) + 4096) << gzip;
        EXPECT_GE(run.held, static_cast<int64_t>(budget / 2)) << gzip;
        EXPECT_LE(run.held, static_cast<int64_t>(2 * budget)) << gzip;
    }
    EXPECT_EQ(runs[0].used, runs[1].used);
    EXPECT_EQ(runs[0].asked, runs[1].asked);

    const std::string smaller = letterParagraphs(20000);
    const BudgetRun plain = readCounted(smaller, false, budget * 4);
    const BudgetRun packed = readCounted(smaller, true, budget * 4);
    EXPECT_EQ(STATUS_OK, plain.status);
    EXPECT_EQ(STATUS_OK, packed.status);
    EXPECT_EQ(plain.used, packed.used);
    EXPECT_GE(plain.asked, smaller.size());
}

// The count follows what the document holds, by the allocator's count,
// within a factor of two either way, for each kind of thing a file adds.
TEST_F(NativeBudget, FollowsTheDocumentsMemory)
{
    auto numbered = [](const char* head, const char* format, int n, const char* tail) {
        std::string xml = head;
        char buf[256];
        for (int k = 0; k < n; k++)
        {
            std::snprintf(buf, sizeof buf, format, k, k % 7);
            xml += buf;
        }
        return xml + tail;
    };
    // Runs in 60 formats, as a document has a few dozen.
    std::string formattedRuns = "<scrivox><section><p>";
    for (int k = 0; k < 30000; k++)
        formattedRuns += "<c props=\"font-size:" + std::to_string(k % 12 + 8) + "pt; color:" +
                         std::to_string(k % 5) + "\">ab</c>cd";
    formattedRuns += "</p></section></scrivox>";
    const struct
    {
        const char* name;
        std::string xml;
    } cases[] = {
        {"letter paragraphs", letterParagraphs(50000)},
        {"sections", numbered("<scrivox>", "<section n=\"%d\"><p>ab</p></section>", 20000, "</scrivox>")},
        {"long text", para(std::string(4u << 20, 'a'))},
        {"formatted runs", formattedRuns},
        {"paragraph formats", numbered("<scrivox><section>", "<p props=\"margin-left:%dpt; color:%d\">x</p>",
                                       30000, "</section></scrivox>")},
        {"pictures and fields",
         numbered("<scrivox><section><p>", "<i dataid=\"p%d\"/><f type=\"page_number\" n=\"%d\"/>", 20000,
                  "</p></section></scrivox>")},
        {"styles", numbered("<scrivox><styles>", "<s name=\"s%d\" props=\"font-size:1%dpt\"/>", 20000,
                            "</styles></scrivox>")},
        {"data items", numbered("<scrivox><data>", "<d name=\"i%d\">QUJD%dA==</d>", 20000, "</data></scrivox>")},
        {"a large data item",
         "<scrivox><data><d name=\"x\">" + std::string(4u << 20, 'Q') + "</d></data></scrivox>"},
        {"a long value", "<scrivox><section><p props=\"font-family:" + std::string(4u << 20, 'A') +
                             "\">x</p></section></scrivox>"},
    };
    for (const auto& c : cases)
    {
        const BudgetRun run = readCounted(c.xml, false, IE_Imp_Scrivox_1::kDefaultBudget);
        ASSERT_EQ(STATUS_OK, run.status) << c.name;
        EXPECT_GE(2 * run.used, static_cast<uint64_t>(run.held)) << c.name << " " << run.used << " " << run.held;
        EXPECT_LE(run.used, 2 * static_cast<uint64_t>(run.held)) << c.name << " " << run.used << " " << run.held;
    }
}

// A start tag or other token that expat keeps whole while it reads counts
// before it ends: a value longer than the budget allows is refused with the
// stream read to half the budget, and reads under a budget that holds it.
TEST_F(NativeBudget, UnfinishedTokenCounts)
{
    const uint64_t budget = 8u << 20;
    const std::string xml = "<scrivox><section><p props=\"font-family:" + std::string(budget, 'A') +
                            "\">x</p></section></scrivox>";
    for (int gzip = 0; gzip < 2; gzip++)
    {
        const BudgetRun run = readCounted(xml, gzip, budget);
        EXPECT_EQ(STATUS_MALFORMED_INPUT, run.status) << gzip;
        EXPECT_LE(run.asked, budget / 2 + 4096) << gzip;
        EXPECT_LE(run.used, 1024u) << gzip; // a section mark
        EXPECT_EQ(STATUS_OK, readCounted(xml, gzip, 8 * budget).status) << gzip;
    }
    // A comment costs the document nothing, but expat keeps it whole.
    const std::string comment = "<scrivox><!--" + std::string(budget, 'c') + "--></scrivox>";
    EXPECT_EQ(STATUS_MALFORMED_INPUT, readCounted(comment, false, budget).status);
}

// Expat keeps the name of every open element: long names of unknown
// elements count while the elements are open.
TEST_F(NativeBudget, OpenElementsCount)
{
    const uint64_t budget = 8u << 20;
    const std::string name(4096, 'x');
    std::string open;
    std::string closed;
    for (int k = 0; k < 2000; k++)
    {
        open += "<" + name + ">";
        closed += "<" + name + "/>";
    }
    std::string close;
    for (int k = 0; k < 2000; k++)
        close += "</" + name + ">";
    EXPECT_EQ(STATUS_MALFORMED_INPUT, readCounted(para(open + close), false, budget).status);
    // Closed, each costs a few bytes; the name counts once.
    const BudgetRun run = readCounted(para(closed), false, budget);
    EXPECT_EQ(STATUS_OK, run.status);
    EXPECT_LT(run.used, 64u << 10);
}

// Nested formatting with a different name at each level makes sets that
// grow with the depth: the entries copied into them count, and stay
// counted when the elements close, so that neither deep nesting nor
// formatting reopened inside it again and again outlasts the budget.
TEST_F(NativeBudget, NestedFormattingCountsWhatItCopies)
{
    const uint64_t budget = 16u << 20;
    std::string deep;
    for (int k = 0; k < 3000; k++)
        deep += "<c a" + std::to_string(k) + "=\"v\">x";
    std::string reopened;
    for (int k = 0; k < 200; k++)
        reopened += "<c a" + std::to_string(k) + "=\"v\">";
    for (int k = 0; k < 100000; k++)
        reopened += "<c z=\"" + std::to_string(k % 300) + "\">x</c>";
    for (const std::string* inner : {&deep, &reopened})
    {
        const BudgetRun run = readCounted(para(*inner), false, budget);
        EXPECT_EQ(STATUS_MALFORMED_INPUT, run.status);
        EXPECT_LE(run.used, budget + (1u << 20));
        EXPECT_LE(run.held, static_cast<int64_t>(2 * budget));
    }
    // Formatting opened and closed with no text between costs no more
    // than as many unknown elements.
    std::string empty;
    std::string unknown;
    for (int k = 0; k < 200000; k++)
    {
        empty += "<c props=\"font-weight:bold\"/><c z=\"1\"></c>";
        unknown += "<x/><x/>";
    }
    const BudgetRun run = readCounted(para("a" + empty + "b"), false, budget);
    EXPECT_EQ(STATUS_OK, run.status);
    EXPECT_LT(run.used, readCounted(para("a" + unknown + "b"), false, budget).used + 4096);
}

// A DOCTYPE is refused where it starts, before expat keeps any of its
// declarations or expands an entity, plain and gzip alike: the read asks
// for no block past the first and counts nothing.  Here an entity of
// 10,000 characters referenced a thousand times in one value (with blanks
// enough that expat's own bound on expansion would let it through), many
// attribute declarations, and a DOCTYPE naming an outside file.
TEST_F(NativeBudget, DoctypeIsRefusedBeforeItsDeclarations)
{
    std::string references;
    for (int k = 0; k < 1000; k++)
        references += "&e;";
    std::string attlists;
    for (int k = 0; k < 20000; k++)
        attlists += "<!ATTLIST x" + std::to_string(k) + " a CDATA \"v\">\n";
    const std::string body = para("text") + std::string(8192, ' ');
    const struct
    {
        const char* name;
        std::string xml;
    } cases[] = {
        {"entity", "<!DOCTYPE scrivox [<!ENTITY e \"" + std::string(10000, 'e') + "\">]>" +
                       std::string(200000, ' ') + para("<x a=\"" + references + "\"/>")},
        {"declarations", "<!DOCTYPE scrivox [\n" + attlists + "]>" + body},
        {"outside file", "<?xml version=\"1.0\"?>\n<!DOCTYPE scrivox SYSTEM \"scrivox.dtd\">" + body},
    };
    for (const auto& c : cases)
        for (int gzip = 0; gzip < 2; gzip++)
        {
            const BudgetRun run = readCounted(c.xml, gzip, IE_Imp_Scrivox_1::kDefaultBudget);
            EXPECT_EQ(STATUS_MALFORMED_INPUT, run.status) << c.name << gzip;
            EXPECT_EQ(4096u, run.asked) << c.name << gzip;
            EXPECT_EQ(0u, run.peak) << c.name << gzip;
        }
}

// A paragraph of n empty elements made from the format and each number.
std::string numberedElements(const char* format, int n)
{
    std::string inner;
    char buf[512];
    for (int k = 0; k < n; k++)
    {
        std::snprintf(buf, sizeof buf, format, k);
        inner += buf;
    }
    return "<scrivox><section><p>" + inner + "</p></section></scrivox>";
}

// expat keeps every distinct element and attribute name for the whole
// read: each new name counts, at least its length twice beyond what the
// same elements under one name count, and the count's peak follows the
// allocator's during the read within a factor of two.
TEST_F(NativeBudget, DistinctNamesCount)
{
    const std::string longName(200, 'n');
    const struct
    {
        const char* name;
        std::string format;
        std::string same;
        size_t length;
    } cases[] = {
        {"element names", "<x%07d/>", "<x0000000/>", 8},
        {"attribute names", "<x a%07d=\"\"/>", "<x a0000000=\"\"/>", 8},
        {"long names", "<" + longName + "%07d/>", "<" + longName + "0000000/>", 207},
    };
    const int n = 100000;
    for (const auto& c : cases)
    {
        const BudgetRun run = readCounted(numberedElements(c.format.c_str(), n), false,
                                          IE_Imp_Scrivox_1::kDefaultBudget);
        ASSERT_EQ(STATUS_OK, run.status) << c.name;
        const BudgetRun same = readCounted(numberedElements(c.same.c_str(), n), false,
                                           IE_Imp_Scrivox_1::kDefaultBudget);
        EXPECT_GE(run.used - same.used, n * 2 * c.length) << c.name;
        EXPECT_LE(run.peak, 2 * static_cast<uint64_t>(run.heapPeak)) << c.name << " " << run.heapPeak;
        EXPECT_LE(static_cast<uint64_t>(run.heapPeak), 2 * run.peak) << c.name << " " << run.peak;
    }
}

// Every element, known or not and whether the document keeps anything of
// it, counts a few bytes for the work of reading it: a stream of empty
// elements is read only as long as the budget lasts, plain or gzip alike.
TEST_F(NativeBudget, EveryElementCounts)
{
    const int n = 100000;
    for (const char* element : {"<x/>", "<br/>", "<pbr/>", "<c/>", "<c props=\"a:b\"/>"})
    {
        std::string once;
        for (int k = 0; k < n; k++)
            once += element;
        const BudgetRun single = readCounted(para(once), false, IE_Imp_Scrivox_1::kDefaultBudget);
        const BudgetRun twice = readCounted(para(once + once), false, IE_Imp_Scrivox_1::kDefaultBudget);
        EXPECT_EQ(STATUS_OK, twice.status) << element;
        EXPECT_GE(twice.used - single.used, n * 8u) << element;
    }
    std::string flood;
    for (int k = 0; k < 1000000; k++)
        flood += "<x/>";
    for (int gzip = 0; gzip < 2; gzip++)
    {
        const BudgetRun run = readCounted(para(flood), gzip, 1u << 20);
        EXPECT_EQ(STATUS_MALFORMED_INPUT, run.status) << gzip;
        EXPECT_LE(run.asked, flood.size() / 2) << gzip;
    }
}

// A gzip stream may unpack past 256 MiB when what passes it is text or a
// data item, which the budget counts: a document with 200 pictures of
// 1 MiB, which the writer puts in 267 MiB of Base64, reads gzip as plain.
TEST_F(NativeBudget, GzipOfLargeDataItemsReads)
{
    std::string line;
    for (int g = 0; g < 18; g++)
        line += "QUJD";
    line += "\n";
    std::string lines;
    for (int k = 0; k < 349525 / 18; k++)
        lines += line;
    lines += line.substr(0, 4 * (349525 % 18)) + "QQ==\n</d>\n";
    std::string packed = gzipped("<scrivox><section><p>x</p></section><data>\n");
    for (int k = 0; k < 200; k++)
        packed += gzipped("<d name=\"item" + std::to_string(k) + "\">\n" + lines);
    packed += gzipped("</data></scrivox>");
    const std::string path = m_temp.write("items.zsqx", packed);
    AppendDoc doc;
    IE_Imp_GZipScrivox ie(&doc);
    EXPECT_EQ(STATUS_OK, ie.importFile(path.c_str()));
    EXPECT_GE(ie.getBudgetUsed(), 200u << 20);
}

// Formatting made again for a set the document already holds costs
// nothing more: runs cycling over 300 formats count, past the first 300
// runs, what runs alternating between two formats count.
TEST_F(NativeBudget, FormattingMadeAgainCountsOnce)
{
    auto runs = [](int n, int formats) {
        std::string inner;
        char buf[128];
        for (int k = 0; k < n; k++)
        {
            std::snprintf(buf, sizeof buf, "<c props=\"color:%06x; font-size:12pt\">ab</c>", (k % formats) * 4099);
            inner += buf;
        }
        return "<scrivox><section><p>" + inner + "</p></section></scrivox>";
    };
    const uint64_t budget = IE_Imp_Scrivox_1::kDefaultBudget;
    const BudgetRun many = readCounted(runs(30000, 300), false, budget);
    const BudgetRun more = readCounted(runs(60000, 300), false, budget);
    const BudgetRun two = readCounted(runs(30000, 2), false, budget);
    const BudgetRun twoMore = readCounted(runs(60000, 2), false, budget);
    for (const BudgetRun* run : {&many, &more, &two, &twoMore})
        EXPECT_EQ(STATUS_OK, run->status);
    EXPECT_EQ(twoMore.used - two.used, more.used - many.used);
}

// expat enters every attribute name of a start tag in its tables before it
// checks the tag: a tag of more names than the budget pays for is refused
// while it is read, at the same point whether expat would refuse it at its
// end (a name given again, an undefined entity) or accept it, plain and
// gzip alike, the stream read no further than the names the budget pays
// for (over 200 bytes each, for under 8 bytes of input) and the block
// after them.
TEST_F(NativeBudget, TagRefusedAtItsEndCountsAsOneAccepted)
{
    const uint64_t budget = 8u << 20;
    const std::string names = "<x" + lekvano_test::attributesOfNames(200000);
    const struct
    {
        const char* name;
        std::string xml;
    } cases[] = {
        {"accepted", para(names + "/>")},
        {"a name again", para(names + " a=\"\"/>")},
        {"an undefined entity", para(names + " last=\"&u;\"/>")},
    };
    uint64_t asked[2] = {};
    for (const auto& c : cases)
        for (int gzip = 0; gzip < 2; gzip++)
        {
            const BudgetRun run = readCounted(c.xml, gzip, budget);
            EXPECT_EQ(STATUS_MALFORMED_INPUT, run.status) << c.name << gzip;
            EXPECT_LE(run.asked, 2 * 8 * (budget / 200) + 4096) << c.name << gzip;
            if (!asked[gzip])
                asked[gzip] = run.asked;
            EXPECT_EQ(asked[gzip], run.asked) << c.name << gzip;
        }
    // Under a budget that pays for them, the names read.
    EXPECT_EQ(STATUS_OK, readCounted(cases[0].xml, false, 8 * budget).status);
}

// The names a start tag adds stay for the whole read, so each tag counts
// against what the budget leaves after the earlier ones, however the tags
// fall into blocks, plain and gzip alike: three tags of 6,000 new names
// (some 1.3 MB each as expat reads one, 1.1 MB kept) under a budget of
// 3 MiB that pays for two.  expat never reads the third, whether the three
// come in one block or each in a block of its own; under four times the
// budget the file reads.
TEST_F(NativeBudget, TagsOfOneBlockCountAgainstOneBudget)
{
    const uint64_t budget = 3u << 20;
    for (bool oneBlock : {true, false})
    {
        const lekvano_test::TagLayout tags =
            lekvano_test::tagsOfNewNames("<scrivox><section>", "</section></scrivox>", 3, 6000, oneBlock);
        if (oneBlock)
        {
            ASSERT_LT(tags.tagsEnd, 512u << 10);
        }
        for (int gzip = 0; gzip < 2; gzip++)
        {
            const BudgetRun run = readCounted(tags.text, gzip, budget);
            EXPECT_EQ(STATUS_MALFORMED_INPUT, run.status) << oneBlock << gzip;
            EXPECT_LE(run.parsed, tags.lastTag) << oneBlock << gzip;
            EXPECT_EQ(STATUS_OK, readCounted(tags.text, gzip, 4 * budget).status) << oneBlock << gzip;
        }
    }
}

// A start tag longer than about a quarter of the budget is refused before
// it ends, plain and gzip alike, whether its length is in a name or in a
// value: expat holds its bytes in a buffer that doubles as it grows, and
// keeps a copy of a value, two of a new name.  One of a sixteenth reads.
TEST_F(NativeBudget, TagLongerThanAQuarterOfTheBudgetIsRefused)
{
    const uint64_t budget = 8u << 20;
    auto tags = [](size_t length) {
        const std::string text(length, 'n');
        return std::vector<std::pair<const char*, std::string>>{
            {"attribute name", para("<x " + text + "=\"\"/>")},
            {"element name", para("<x" + text + "/>")},
            {"value", para("<x v=\"" + text + "\"/>")},
        };
    };
    for (const auto& c : tags(budget * 3 / 8))
        for (int gzip = 0; gzip < 2; gzip++)
        {
            const BudgetRun run = readCounted(c.second, gzip, budget);
            EXPECT_EQ(STATUS_MALFORMED_INPUT, run.status) << c.first << gzip;
            EXPECT_LE(run.asked, budget / 4 + 8192) << c.first << gzip;
        }
    for (const auto& c : tags(budget / 16))
        for (int gzip = 0; gzip < 2; gzip++)
            EXPECT_EQ(STATUS_OK, readCounted(c.second, gzip, budget).status) << c.first << gzip;
}

// What the framework's own writers make of a Word document reads back,
// plain and gzip, to the same count: here a 34-page document under the
// default budget scaled down to 34 pages of 3,000.
TEST_F(NativeBudget, OwnOutputReadsBack)
{
    PD_Document word;
    ASSERT_EQ(STATUS_OK, word.readFromFile(LEKVANO_FIXTURES "/../../bench/data/bench_30.doc", FILETYPE_MSWORD_97));
    const std::string plainPath = m_temp.path("own.sqx");
    const std::string packedPath = m_temp.path("own.zsqx");
    ASSERT_EQ(STATUS_OK, word.saveAs(plainPath.c_str(), FILETYPE_NATIVE));
    ASSERT_EQ(STATUS_OK, word.saveAs(packedPath.c_str(), FILETYPE_NATIVE_GZIP));
    const uint64_t budget = IE_Imp_Scrivox_1::kDefaultBudget * 34 / 3000;
    uint64_t used[2] = {};
    for (int gzip = 0; gzip < 2; gzip++)
    {
        AppendDoc doc;
        std::unique_ptr<IE_Imp_Scrivox_1> ie(gzip ? new IE_Imp_GZipScrivox(&doc) : new IE_Imp_Scrivox_1(&doc));
        ie->setBudget(budget);
        EXPECT_EQ(STATUS_OK, ie->importFile(gzip ? packedPath.c_str() : plainPath.c_str())) << gzip;
        used[gzip] = ie->getBudgetUsed();
    }
    EXPECT_EQ(used[0], used[1]);
    EXPECT_LT(used[0], budget);
}

} // namespace
