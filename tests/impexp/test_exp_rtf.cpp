// RTF export, byte for byte, of documents built by appends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "../common/append_doc.h"
#include "../common/file_bytes.h"
#include "../common/require.h"
#include "../common/rtf_clock.h"
#include "../common/temp_dir.h"
#include "../common/walk_listener.h"
#include "ie_exp_RTF.h"
#include "pd_Document.h"
#include "pt_PieceTable.h"
#include "ut_bytebuf.h"

namespace {

time_t fixedTime()
{
    return 1234567; // 0x12d687
}

// Installs a fixed clock for the picture tags while a test runs.
class RtfExport : public ::testing::Test
{
protected:
    // The whole file as written by the exporter, with its CR LF line ends
    // turned back into line feeds after checking that no bare one exists.
    std::string exportDoc(AppendDoc& doc)
    {
        doc.finish();
        IE_Exp_RTF ie(&doc);
        EXPECT_EQ(STATUS_OK, ie.writeFile(m_path.c_str()));
        std::string raw = readBinary(m_path);
        std::string lf;
        for (size_t k = 0; k < raw.size(); k++)
        {
            if (raw[k] == '\r')
            {
                EXPECT_EQ('\n', raw[k + 1]) << "bare CR at " << k;
                continue;
            }
            EXPECT_TRUE(raw[k] != '\n' || (k > 0 && raw[k - 1] == '\r')) << "bare LF at " << k;
            lf += raw[k];
        }
        return lf;
    }

    // What follows the document format and the first section's settings.
    std::string body(AppendDoc& doc)
    {
        std::string all = exportDoc(doc);
        const std::string mark = "\\sectd\\sbknone\\colsx360\n";
        size_t at = all.find(mark);
        EXPECT_NE(std::string::npos, at) << all;
        return at == std::string::npos ? all : all.substr(at + mark.size());
    }

    const FixedRtfClock m_clock{fixedTime};
    TempDir m_temp{"lekvano-rtfexp"};
    const std::string m_path = m_temp.path("out.rtf");
};

const std::string kHeaderBlackOnly =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\n"
    "{\\fonttbl\n"
    "{\\f0\\fnil\\fcharset0\\fprq0\\fttruetype Times New Roman;}}\n"
    "{\\colortbl\n"
    "\\red0\\green0\\blue0;}\n"
    "\\kerning0\\cf0";

const std::string kDocFormat =
    "\\viewkind1\\paperw12240\\paperh15840\\margl1440\\margr1440\\widowctl\n";

// Two paragraphs, "Hello" and "World", and the whole file they make.
void helloWorld(AppendDoc& doc)
{
    doc.section();
    doc.block();
    doc.text(u"Hello");
    doc.block();
    doc.text(u"World");
    doc.finish();
}

const std::string kHelloWorld = kHeaderBlackOnly + kDocFormat +
                                "\\sectd\\sbknone\\colsx360\n"
                                "\\pard{\\f0 Hello}\n"
                                "\\par\\pard{\\f0 World}}";

TEST_F(RtfExport, HelloWorldByteForByte)
{
    AppendDoc doc;
    helloWorld(doc);
    IE_Exp_RTF ie(&doc);
    ASSERT_EQ(STATUS_OK, ie.writeFile(m_path.c_str()));
    EXPECT_EQ(crlf(kHelloWorld), readBinary(m_path));
}

TEST_F(RtfExport, HeaderWithOneFontAndRed)
{
    AppendDoc doc;
    doc.section();
    doc.block();
    doc.fmt({"props", "color:ff0000"});
    doc.text(u"Hello");
    EXPECT_EQ("{\\rtf1\\ansi\\ansicpg1252\\deff0\n"
              "{\\fonttbl\n"
              "{\\f0\\fnil\\fcharset0\\fprq0\\fttruetype Times New Roman;}}\n"
              "{\\colortbl\n"
              "\\red0\\green0\\blue0;\n"
              "\\red255\\green0\\blue0;}\n"
              "\\kerning0\\cf0" +
                  kDocFormat +
                  "\\sectd\\sbknone\\colsx360\n"
                  "\\pard{\\cf1\\f0 Hello}}",
              exportDoc(doc));
}

TEST_F(RtfExport, DocumentWithoutRunsHasEmptyFontTable)
{
    AppendDoc doc;
    doc.section();
    doc.block();
    EXPECT_EQ("{\\rtf1\\ansi\\ansicpg1252\\deff0\n"
              "{\\fonttbl}\n"
              "{\\colortbl\n"
              "\\red0\\green0\\blue0;}\n"
              "\\kerning0\\cf0" +
                  kDocFormat + "\\sectd\\sbknone\\colsx360\n\\pard}",
              exportDoc(doc));
}

TEST_F(RtfExport, ColourTableFoldsCase)
{
    AppendDoc doc;
    doc.section({"props", "color:FF0000"}); // inherited by the runs
    doc.block();
    doc.text(u"a");
    doc.block();
    doc.fmt({"props", "color:ff0000"});
    doc.text(u"b");
    doc.block();
    doc.fmt({"props", "color:000000"});
    doc.text(u"c");
    doc.fmt({"props", "color:zz"}); // not a colour: its own entry, written black
    doc.text(u"d");
    std::string out = exportDoc(doc);
    EXPECT_NE(std::string::npos, out.find("{\\colortbl\n"
                                          "\\red0\\green0\\blue0;\n"
                                          "\\red255\\green0\\blue0;\n"
                                          "\\red0\\green0\\blue0;}\n"))
        << out;
    EXPECT_NE(std::string::npos, out.find("\\pard{\\cf1\\f0 a}\n"
                                          "\\par\\pard{\\cf1\\f1 b}\n"
                                          "\\par\\pard{\\f2 c}{\\cf2\\f3 d}}"))
        << out;
}

// A run per colour: each lookup compares a key or two, however many colours
// the table already holds, and a colour met again in other letter case
// still finds its first entry.
TEST_F(RtfExport, ColourLookupsDoNotGrowWithTheTable)
{
    for (int count : {500, 5000})
    {
        AppendDoc doc;
        doc.section();
        doc.block();
        std::vector<std::string> props;
        for (int k = 0; k < count; k++)
        {
            char colour[32];
            std::snprintf(colour, sizeof(colour), "color:%06x", 0xa00000 + k);
            props.push_back(colour);
        }
        props.push_back("color:A00001; font-weight:bold");
        for (const std::string& p : props)
        {
            doc.fmt({"props", p.c_str()});
            doc.text(u"x");
        }
        doc.finish();
        IE_Exp_RTF ie(&doc);
        ASSERT_EQ(STATUS_OK, ie.writeFile(m_path.c_str()));
        const uint64_t runs = props.size();
        EXPECT_LE(ie._colorKeyCompares(), 2 * runs) << count << " colours";
        EXPECT_EQ(2, ie._findColor("a00001"));
        EXPECT_EQ(-1, ie._findColor("a00000 "));

        const std::string out = readBinary(m_path);
        char last[64];
        std::snprintf(last, sizeof(last), "{\\cf%d\\f%d x}", count, count - 1);
        EXPECT_NE(std::string::npos, out.find(last)) << count;
        EXPECT_NE(std::string::npos, out.find("{\\cf2\\f" + std::to_string(count) + "\\b x}}")) << count;
    }
}

TEST_F(RtfExport, FontEntriesAreKeyedByFormattingNotByName)
{
    AppendDoc doc;
    doc.section();
    doc.block();
    doc.text(u"one");
    doc.block({"props", "margin-left:1in"});
    doc.text(u"two");
    std::string out = exportDoc(doc);
    EXPECT_NE(std::string::npos,
              out.find("{\\fonttbl\n"
                       "{\\f0\\fnil\\fcharset0\\fprq0\\fttruetype Times New Roman;}\n"
                       "{\\f1\\fnil\\fcharset0\\fprq0\\fttruetype Times New Roman;}}\n"))
        << out;
    EXPECT_NE(std::string::npos, out.find("\\par\\pard\\li1440{\\f1 two}}")) << out;
}

// A combination met again, after others, finds its first entry.
TEST_F(RtfExport, RepeatedFormattingReusesItsFontEntry)
{
    AppendDoc doc;
    doc.section();
    for (const char* props : {"margin-left:1in", "margin-left:2in", "margin-left:1in", "margin-left:2in"})
    {
        doc.block({"props", props});
        doc.fmt({"props", "font-weight:bold"});
        doc.text(u"a");
        doc.fmt({"props", "color:ff0000"});
        doc.text(u"b");
    }
    std::string out = body(doc);
    EXPECT_EQ("\\pard\\li1440{\\f0\\b a}{\\cf1\\f1 b}\n"
              "\\par\\pard\\li2880{\\f2\\b a}{\\cf1\\f3 b}\n"
              "\\par\\pard\\li1440{\\f0\\b a}{\\cf1\\f1 b}\n"
              "\\par\\pard\\li2880{\\f2\\b a}{\\cf1\\f3 b}}",
              out);
}

// Font names come from the document in UTF-8: they are written in the
// output's code page, their 8-bit bytes as escapes (RTF is 7-bit), and
// cannot break the structure of the file.
TEST_F(RtfExport, FontNames)
{
    const struct
    {
        const char* family;
        const char* written;
    } cases[] = {
        {"Evil}{\\u1040 Font", "Evil\\}\\{\\\\u1040 Font"},
        {"Кобзар Ґ", "\\'ca\\'ee\\'e1\\'e7\\'e0\\'f0 \\'a5"},
        {"Ђорђе Моно", "\\'80\\'ee\\'f0\\'90\\'e5 \\'cc\\'ee\\'ed\\'ee"},
        {"Café 中", "Caf? ?"},
    };
    for (const auto& c : cases)
    {
        AppendDoc doc;
        doc.section();
        doc.block();
        const std::string props = std::string("font-family:") + c.family;
        doc.fmt({"props", props.c_str()});
        doc.text(u"x");
        std::string out = exportDoc(doc);
        EXPECT_NE(std::string::npos, out.find(std::string("\\fttruetype ") + c.written +
                                              ";}}\n{\\colortbl"))
            << out;
        for (const unsigned char b : out)
            EXPECT_LT(b, 0x80) << out;
    }
}

TEST_F(RtfExport, TextEscapes)
{
    struct Case
    {
        std::u16string text;
        std::string written; // the group after \pard
    } cases[] = {
        {u"\u041F\u0440 x", "{\\f0\\uc0\\u1055\\uc0\\u1088  x}}"},
        {u"\uFFFF", "{\\f0\\uc0\\u-1}}"},
        // A pair keeps its two escapes; a half without its partner is no
        // character, and becomes the replacement character.
        {u"\U0001F600", "{\\f0\\uc0\\u-10179\\uc0\\u-8704}}"},
        {u"a\xD83D" u"b\xDE00" u"c\xD83D", "{\\f0 a\\uc0\\u-3 b\\uc0\\u-3 c\\uc0\\u-3}}"},
        {u"\u0100", "{\\f0\\uc0\\u256}}"},
        // Characters whose escapes share their low byte, one after another.
        {u"\u0410\uF810\u0410\u0510", "{\\f0\\uc0\\u1040\\uc0\\u-2032\\uc0\\u1040\\uc0\\u1296}}"},
        {u"\uF0B7", "{\\f0\\uc0\\u-3913}}"},
        {u"\u00E9t\u00E9", "{\\f0\\'e9t\\'e9}}"},
        {u"\u00A0x", "{\\f0\\~x}}"},
        {u"a{b}\\", "{\\f0 a\\{b\\}\\\\}}"},
        {u"a\tb", "{\\f0 a\\tab b}}"},
        {u"a\nb\u000Bc\u000Cd", "{\\f0 a\\line b\\column c\\page d}}"},
        // A table cell mark keeps the cells apart; other control characters
        // are never written raw.
        {u"one\u0007two\u0007", "{\\f0 one\\tab two\\tab}}"},
        {u"\u0410\u0007\u0411", "{\\f0\\uc0\\u1040\\tab\\uc0\\u1041}}"},
        {std::u16string(u"a\u0000b\u0001\u0008c\rd\u001Ee\u001F", 11) + u"f",
         "{\\f0 abcdef}}"},
        {u"\u0008\u0007x\u0003", "{\\f0\\tab x}}"},
        {u"\u2014\u00AB", "{\\f0\\uc0\\u8212\\'ab}}"},
        {u"a\u0410\u0411b", "{\\f0 a\\uc0\\u1040\\uc0\\u1041 b}}"},
        {u"\u0410\t\u0411\u00A0\u0412{", "{\\f0\\uc0\\u1040\\tab\\uc0\\u1041\\~\\uc0\\u1042 \\{}}"},
    };
    for (const Case& c : cases)
    {
        AppendDoc doc;
        doc.section();
        doc.block();
        doc.text(c.text);
        EXPECT_EQ("\\pard" + c.written, body(doc));
    }
}

// The text of every run, in order.
std::u16string textOf(PD_Document& doc)
{
    std::u16string text;
    for (const WalkItem& item : recordWalk(doc))
        if (item.kind == WalkItem::Text)
            text += item.text;
    return text;
}

// A font whose name needs the Cyrillic code page is declared Cyrillic, and
// readers then take its 8-bit text in that code page too: characters up to
// U+00FF must still read back as themselves, in it as in a Western font.
TEST_F(RtfExport, EightBitCharactersReadBackInEveryFont)
{
    const char* const fonts[] = {"Тімес", "Times New Roman"};
    const std::u16string texts[] = {
        u"caf\u00E9 \u00C5ngstr\u00F6m \u00DF \u00D8 \u00F1 \u00FF \u00E0\u00E7",
        u"\u00ABquoted\u00BB",
        u"a\u00A0b",
        u"hy\u00ADphen",
        u"\u00A7\u00A9\u00AE\u00B0\u00B1\u00B5\u00B6\u00B7\u00A4\u00A6\u00AC\u00BC\u00D7\u00F7",
        u"\u041A\u0438\u0457\u0432 \u2014 \u00ABcaf\u00E9\u00BB, \u00E9t\u00E9",
        u"\u00E9\u0416\u00E9x\u00E9 y",
    };
    for (const char* font : fonts)
        for (const std::u16string& text : texts)
        {
            AppendDoc doc;
            doc.section();
            doc.block();
            const std::string props = std::string("font-family:") + font;
            doc.fmt({"props", props.c_str()});
            doc.text(text);
            doc.finish();
            ASSERT_EQ(STATUS_OK, doc.saveAs(m_path.c_str(), FILETYPE_RTF));

            PD_Document again;
            ASSERT_EQ(STATUS_OK, again.readFromFile(m_path.c_str(), FILETYPE_RTF)) << font;
            EXPECT_EQ(text, textOf(again)) << font << "\n" << readBinary(m_path);
        }
}

// Only what the Cyrillic code page lacks becomes a Unicode escape there;
// what it has stays a hexadecimal escape, as in a Western font, and the
// next run in a Western font writes its 8-bit characters as before.
TEST_F(RtfExport, EightBitEscapesInACyrillicFont)
{
    struct Case
    {
        std::u16string text;
        std::string written; // the group in the Cyrillic font
    } cases[] = {
        {u"\u00E9t\u00E9\u00AB\u00A0\u00E9 a\u0410\u00E9",
         "{\\f0\\uc0\\u233 t\\uc0\\u233\\'ab\\~\\uc0\\u233  a\\uc0\\u1040\\uc0\\u233}"},
        // After a surrogate half without its partner.
        {u"\xD83D\u00E9\u00BB\xD83D\u00E9", "{\\f0\\uc0\\u-3\\uc0\\u233\\'bb\\uc0\\u-3\\uc0\\u233}"},
        {u"\u0080\u009F\u00AD\u00B5\u00FF", "{\\f0\\uc0\\u128\\uc0\\u159\\'ad\\'b5\\uc0\\u255}"},
    };
    for (const Case& c : cases)
    {
        AppendDoc doc;
        doc.section();
        doc.block();
        doc.fmt({"props", "font-family:Кобзар"});
        doc.text(c.text);
        doc.fmt({"props", "font-family:Arial"});
        doc.text(u"\u00E9\u00AB");
        EXPECT_EQ("\\pard" + c.written + "{\\f1\\'e9\\'ab}}", body(doc));
    }
}

TEST_F(RtfExport, LongRunsAreHandedOverInPieces)
{
    AppendDoc doc;
    doc.section();
    doc.block();
    std::u16string text(3000, u'{'); // every character doubles
    doc.text(text);
    std::string expected = "\\pard{\\f0 ";
    for (int k = 0; k < 3000; k++)
        expected += "\\{";
    EXPECT_EQ(expected + "}}", body(doc));
}

TEST_F(RtfExport, LongKeywordRunsAreHandedOverInPieces)
{
    AppendDoc doc;
    doc.section();
    doc.block();
    std::u16string text;
    std::string expected = "\\pard{\\f0";
    for (int k = 0; k < 1500; k++)
    {
        text += k % 2 ? u'\uFFFF' : u'\u0456';
        expected += k % 2 ? "\\uc0\\u-1" : "\\uc0\\u1110";
    }
    text += u"!";
    doc.text(text);
    EXPECT_EQ(expected + " !}}", body(doc));
}

// Pairs, lone halves and text after them fall at every place of the pieces
// the text is handed over in.
TEST_F(RtfExport, LongMixedRunsAreHandedOverInPieces)
{
    AppendDoc doc;
    doc.section();
    doc.block();
    std::u16string text;
    std::string expected = "\\pard{\\f0";
    for (int k = 0; k < 700; k++)
    {
        text += u"\U0001F600x\xD83Dy\u0410\u0510z";
        expected += "\\uc0\\u-10179\\uc0\\u-8704 x\\uc0\\u-3 y\\uc0\\u1040\\uc0\\u1296 z";
    }
    doc.text(text);
    EXPECT_EQ(expected + "}}", body(doc));
}

// A pair's halves in two runs of text are one character when nothing but
// a field comes between them in the same formatting; a half left when the
// group ends is written in it.
TEST_F(RtfExport, PairSplitBetweenRuns)
{
    struct Case
    {
        bool field;
        bool bold;
        std::string written;
    } cases[] = {
        {false, false, "{\\f0 a\\uc0\\u-10179\\uc0\\u-8704 b}}"},
        {true, false, "{\\f0 a\\uc0\\u-10179\\uc0\\u-8704 b}}"},
        {false, true, "{\\f0 a\\uc0\\u-3}{\\f1\\b\\uc0\\u-3 b}}"},
    };
    for (const Case& c : cases)
    {
        AppendDoc doc;
        doc.section();
        doc.block();
        doc.text(u"a\xD83D");
        if (c.field)
            doc.object(OBJECT_FIELD, {"type", "page_number"});
        if (c.bold)
            doc.fmt({"props", "font-weight:bold"});
        doc.text(u"\xDE00" u"b");
        EXPECT_EQ("\\pard" + c.written, body(doc)) << c.field << c.bold;
    }
}

TEST_F(RtfExport, BlankRule)
{
    UT_ByteBuf buf(0);
    struct BufferRtf : IE_Exp_RTF
    {
        explicit BufferRtf(UT_ByteBuf* p) : IE_Exp_RTF(nullptr) { m_pByteBuf = p; }
    } ie(&buf);

    ie._rtf_keyword("par");
    ie._rtf_nl();
    ie._rtf_nl();
    ie._rtf_chardata("a", 1); // a keyword before, line feeds between: one blank
    ie._rtf_keyword("b");
    ie._rtf_keyword("i", -3);
    ie._rtf_chardata("b", 1);
    ie._rtf_close_brace();
    ie._rtf_chardata("c", 1);
    ie._rtf_semi();
    ie._rtf_chardata("d", 1);
    ie._rtf_nonascii_hex2(0xe9);
    ie._rtf_chardata("e", 1);
    ie._rtf_keyword_hex2("k", 10);
    ie._rtf_open_brace();
    ie._rtf_chardata("f", 1);
    ie._rtf_keyword_ifnotdefault("cols", "1", 1); // default: nothing, flag unchanged
    ie._rtf_chardata("g", 1);
    ie._rtf_keyword_ifnotdefault("cols", "99999999999", 1);
    ie._rtf_keyword_ifnotdefault_twips("li", "1e12in", 0);
    ie._rtf_keyword_ifnotdefault_twips("ri", "-1e12in", 0);
    ie._rtf_keyword_ifnotdefault_twips("sb", "", 0);
    ie._rtf_keyword_ifnotdefault_twips("sa", nullptr, 0);
    ie._rtf_chardata("h", 1);

    std::string got(reinterpret_cast<const char*>(buf.getPointer(0)), buf.getLength());
    EXPECT_EQ("\\par\n\n a\\b\\i-3 b}c;d\\'e9e\\k0a{fg"
              "\\cols2147483647\\li2147483647\\ri-2147483648 h",
              got);
}

TEST_F(RtfExport, ParagraphSettings)
{
    struct Case
    {
        const char* props;
        std::string keywords; // written after \pard
    } cases[] = {
        {"text-indent:-0.25in; margin-left:1in; margin-top:12pt", "\\fi-360\\li1440\\sb240"},
        {"margin-right:0.5in; margin-bottom:6pt", "\\ri720\\sa120"},
        {"text-align:right", "\\qr"},
        {"text-align:CENTER", "\\qc"},
        {"text-align:justify", "\\qj"},
        {"text-align:left", ""},
        {"line-height:1.0", ""},
        {"line-height:1.00", "\\sl240\\slmult1"},
        {"line-height:1.5", "\\sl360\\slmult1"},
        {"line-height:2", "\\sl480\\slmult1"},
        {"line-height:0", ""},
        {"keep-together:yes; keep-with-next:YES", "\\keep\\keepn"},
        {"keep-with-next:1", ""},
        {"tabstops:2in/R, 0.5in,1in/B", "\\tx720\\tb1440\\tqr\\tx2880"},
        {"tabstops:1in/L", "\\tx1440"},
        {"tabstops:1in/D", "\\tqdec\\tx1440"},
        {"tabstops:1in/C,  0.5in/", "\\tx720\\tqc\\tx1440"},
        {"tabstops:/R", "\\tqr\\tx0"},
        // Only the first 31 characters of a position are read.
        {"tabstops:0000000000000000000000000000000000000001in", "\\tx0"},
        {"tabstops:00000000000000000000000000001in", "\\tx1440"}, // 31 characters
    };
    for (const Case& c : cases)
    {
        AppendDoc doc;
        doc.section();
        doc.block({"props", c.props});
        doc.text(u"x");
        EXPECT_EQ("\\pard" + c.keywords + "{\\f0 x}}", body(doc)) << c.props;
    }
}

TEST_F(RtfExport, SectionSettings)
{
    AppendDoc doc;
    doc.section({"props", "columns:2; column-gap:0.5in"});
    doc.block();
    doc.text(u"a");
    doc.section();
    doc.block();
    doc.text(u"b");
    doc.block();
    std::string out = exportDoc(doc);
    EXPECT_NE(std::string::npos, out.find(kDocFormat +
                                          "\\sectd\\sbknone\\cols2\n"
                                          "\\pard{\\f0 a}\n"
                                          "\\sect\\sectd\\sbknone\\colsx360\n"
                                          "\\pard{\\f1 b}\n"
                                          "\\par\\pard}"))
        << out;
}

TEST_F(RtfExport, CharacterGroups)
{
    AppendDoc doc;
    doc.section();
    doc.block();
    doc.fmt({"props", "font-weight:bold; font-style:italic; font-size:10pt; "
                      "text-decoration:underline overline line-through; text-position:superscript"});
    doc.text(u"a");
    doc.fmt({"props", "text-position:subscript; font-family:Arial; font-size:12pt"});
    doc.text(u"b");
    doc.fmt({"props", "text-decoration:none; text-position:Normal; font-size:7.9pt"});
    doc.text(u"c");
    std::string out = body(doc);
    EXPECT_EQ("\\pard{\\f0\\fs20\\i\\b\\ul\\ol\\strike\\super a}{\\f1\\sub b}{\\f2\\fs15 c}}", out);
}

TEST_F(RtfExport, RunsShareAGroupAcrossFieldsButNotImages)
{
    AppendDoc doc;
    doc.dataItem("image0", std::string(3, '\x01'));
    doc.section();
    doc.block();
    doc.text(u"a");
    doc.object(OBJECT_FIELD, {"type", "page_number"});
    doc.text(u"b");
    doc.object(OBJECT_IMAGE, {"dataid", "image0"});
    doc.text(u"c");
    doc.object(OBJECT_IMAGE, {"dataid", "missing"}); // skipped, the group still ends
    doc.text(u"d");
    doc.object(OBJECT_IMAGE, {"props", "width:1in"}); // no data id: skipped
    doc.text(u"e");
    EXPECT_EQ("\\pard{\\f0 ab}"
              "{\\*\\shppict{\\pict\\pngblip\\picw0\\pich0\n"
              "\\bliptag1234567{\\*\\blipuid 0000000000000000000000000012d687}\n"
              "010101}}"
              "{\\f0 c}{\\f0 d}{\\f0 e}}",
              body(doc));
}

TEST_F(RtfExport, FortyBytePictureLayout)
{
    std::string bytes;
    for (int k = 0; k < 40; k++)
        bytes += static_cast<char>(k * 7);
    AppendDoc doc;
    doc.dataItem("image0", bytes);
    doc.section();
    doc.block();
    doc.object(OBJECT_IMAGE, {"dataid", "image0", "props", "width:1in; height:0.5in"});
    EXPECT_EQ("\\pard{\\*\\shppict{\\pict\\pngblip\\picw0\\pich0\\picwgoal1440\\pichgoal720\n"
              "\\bliptag1234567{\\*\\blipuid 0000000000000000000000000012d687}\n"
              "00070e151c232a31383f464d545b626970777e858c939aa1a8afb6bdc4cbd2d9\n"
              "e0e7eef5fc030a11}}}",
              body(doc));
}

// A PNG of the given size: signature, header, an empty image chunk, end.
std::string makePng(uint32_t width, uint32_t height)
{
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        std::string body = type + data;
        uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()),
                          static_cast<uInt>(body.size()));
        return be32(static_cast<uint32_t>(data.size())) + body +
               be32(static_cast<uint32_t>(crc));
    };
    std::string ihdr = be32(width) + be32(height) + std::string("\x08\x00\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", "") +
           chunk("IEND", "");
}

TEST_F(RtfExport, PictureSizeFromPngHeader)
{
    AppendDoc doc;
    doc.dataItem("image0", makePng(100, 50));
    doc.section();
    doc.block();
    doc.object(OBJECT_IMAGE, {"dataid", "image0", "props", "width:1in; height:0.5in"});
    std::string out = body(doc);
    EXPECT_EQ(0u, out.find("\\pard{\\*\\shppict{\\pict\\pngblip\\picw100\\pich50"
                           "\\picwgoal1440\\pichgoal720\n"))
        << out;
}

// A range that starts inside the document continues what lies before it.
TEST_F(RtfExport, RangeExportStartsWithBreaks)
{
    AppendDoc doc;
    doc.section();
    doc.block();
    doc.text(u"Hello");
    doc.finish();
    DocPos end = 0;
    ASSERT_TRUE(doc.getBounds(UT_TRUE, end));

    struct Case
    {
        DocPos start;
        std::string body;
    } cases[] = {
        {0, "\n\\sect\\sectd\\sbknone\\colsx360\n\\pard{\\f0 Hello}}"},
        {1, "\n\\par\\pard{\\f0 Hello}}"},
        {3, "{\\f0 ello}}"},
    };
    for (const Case& c : cases)
    {
        PD_DocumentRange range = {&doc, c.start, end};
        UT_ByteBuf buf(0);
        IE_Exp_RTF ie(&doc);
        ASSERT_EQ(STATUS_OK, ie.copyToBuffer(&range, &buf));
        std::string got(reinterpret_cast<const char*>(buf.getPointer(0)), buf.getLength());
        EXPECT_EQ(kHeaderBlackOnly + kDocFormat.substr(0, kDocFormat.size() - 1) + c.body, got)
            << c.start;
    }
}

// Accepts a limited number of bytes, as a full disk would.
class ShortRtf : public IE_Exp_RTF
{
public:
    ShortRtf(PD_Document* pDoc, unsigned int limit) : IE_Exp_RTF(pDoc), m_room(limit) {}
    unsigned int m_callsAfterFailure = 0;

protected:
    unsigned int _writeBytes(const unsigned char* p, unsigned int n) override
    {
        if (m_failed)
            m_callsAfterFailure++;
        unsigned int take = n < m_room ? n : m_room;
        m_room -= take;
        unsigned int done = IE_Exp_RTF::_writeBytes(p, take);
        m_failed = m_failed || done != n;
        return done;
    }

private:
    unsigned int m_room;
    bool m_failed = false;
};

TEST_F(RtfExport, WriteFailureInTheMiddle)
{
    AppendDoc doc;
    helloWorld(doc);

    // The output stops inside the body, after the header has been written.
    const unsigned int limit =
        static_cast<unsigned int>(kHeaderBlackOnly.size() + kDocFormat.size() + 30);
    ShortRtf ie(&doc, limit);
    EXPECT_EQ(STATUS_OUTPUT_FAILED, ie.writeFile(m_path.c_str()));
    EXPECT_EQ(0u, ie.m_callsAfterFailure);

    ASSERT_GT(kHelloWorld.size(), limit);
    EXPECT_EQ(crlf(kHelloWorld.substr(0, limit)), readBinary(m_path));
}

// A long output reaches the file in blocks; a failure anywhere in it, at
// a block's edge or in a later block, still leaves exactly the bytes
// before it, and nothing is written after it.
TEST_F(RtfExport, WriteFailureInALongDocument)
{
    AppendDoc doc;
    doc.section();
    for (int k = 0; k < 300; k++)
    {
        doc.block();
        doc.text(u"Some text of a paragraph, \u0410\u0411\u0412 {and} \u00E9.");
    }
    doc.finish();
    UT_ByteBuf buf(0);
    IE_Exp_RTF whole(&doc);
    ASSERT_EQ(STATUS_OK, whole.copyToBuffer(nullptr, &buf));
    const std::string all(reinterpret_cast<const char*>(buf.getPointer(0)), buf.getLength());
    ASSERT_GT(all.size(), 20000u);

    const size_t limits[] = {0, 1, 3999, 4000, 4001, 8000, 12345, all.size() - 1};
    for (const size_t limit : limits)
    {
        ShortRtf ie(&doc, static_cast<unsigned int>(limit));
        EXPECT_EQ(STATUS_OUTPUT_FAILED, ie.writeFile(m_path.c_str())) << limit;
        EXPECT_EQ(0u, ie.m_callsAfterFailure) << limit;
        EXPECT_EQ(crlf(all.substr(0, limit)), readBinary(m_path)) << limit;
    }
}

TEST_F(RtfExport, FullDeviceIsAFailedWrite)
{
    std::ifstream probe("/dev/full");
    if (!probe)
        LEKVANO_MISSING("no /dev/full");
    AppendDoc doc;
    doc.section();
    doc.block();
    doc.text(u"Hello");
    doc.finish();
    IE_Exp_RTF ie(&doc);
    EXPECT_EQ(STATUS_OUTPUT_FAILED, ie.writeFile("/dev/full"));
}

TEST_F(RtfExport, SaveAsWritesRtfByName)
{
    AppendDoc doc;
    doc.section();
    doc.block();
    doc.text(u"Hi");
    doc.finish();
    ASSERT_EQ(STATUS_OK, doc.saveAs(m_path.c_str(), FILETYPE_NONE));
    EXPECT_EQ(crlf(kHeaderBlackOnly + kDocFormat +
                   "\\sectd\\sbknone\\colsx360\n\\pard{\\f0 Hi}}"),
              readBinary(m_path));
}

} // namespace
