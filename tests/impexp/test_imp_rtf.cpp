// The RTF importer: the reader, group state and keywords, the font and
// colour tables, the property texts it hands to the document, hostile input,
// and files written by the RTF exporter and by another program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ie_imp_RTF.h"
#include "pd_Document.h"
#include "pp_AttrProp.h"
#include "pt_PieceTable.h"
#include "ut_string.h"
#include "ut_codepage.h"

#include "../common/append_doc.h"
#include "../common/doc_listing.h"
#include "../common/list_dir.h"
#include "../common/loading_doc.h"
#include "../common/temp_dir.h"
#include "../common/walk_listener.h"

namespace
{

typedef std::map<std::string, std::string> Props;

typedef LoadingDocument LoadingDoc;

typedef WalkItem Item;

// Marks and text runs.  Adjacent runs of equal formatting are merged: how
// the document splits text into fragments is not the importer's business.
// Objects are left out, so that a Word file's pictures do not split the
// paragraphs its text is compared by.
std::vector<Item> walk(PD_Document& doc)
{
    std::vector<Item> items;
    for (const Item& item : recordWalk(doc))
    {
        if (item.kind == Item::Object)
            continue;
        if (item.kind == Item::Text && !items.empty() && items.back().kind == Item::Text &&
            items.back().props == item.props)
            items.back().text += item.text;
        else
            items.push_back(item);
    }
    return items;
}

// "S B T:abc B": kinds in order, each run with its text.
std::string shape(const std::vector<Item>& items)
{
    std::string out;
    for (const Item& item : items)
    {
        if (!out.empty())
            out += ' ';
        out += "SBT"[item.kind];
        if (item.kind != Item::Text)
            continue;
        out += ':';
        for (char16_t c : item.text)
        {
            if (c >= 0x20 && c < 0x7F)
                out += (char)c;
            else
            {
                char buf[16];
                snprintf(buf, sizeof(buf), "<%04X>", (unsigned)c);
                out += buf;
            }
        }
    }
    return out;
}

const char kDefaultRun[] = "font-weight:normal; font-style:normal; text-decoration:none; "
                           "text-position:normal; font-size:12pt; color:000000";
const char kDefaultBlock[] = "text-align:left; margin-top:0.0000in; margin-bottom:0.0000in; "
                             "margin-left:0.0000in; margin-right:0.0000in; "
                             "text-indent:0.0000in; line-height:1.000000";

class ImpRtf : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.ok()); }

    // Imports the bytes into a fresh loading document; the walk lands in
    // items.
    StatusCode import(const std::string& rtf)
    {
        m_doc.reset(new LoadingDoc);
        m_imp.reset(new IE_Imp_RTF(m_doc.get()));
        const StatusCode status = m_imp->importFile(m_temp.write("in.rtf", rtf).c_str());
        items = walk(*m_doc);
        return status;
    }

    // The runs' properties, in order.
    std::vector<Props> runs() const
    {
        std::vector<Props> out;
        for (const Item& item : items)
            if (item.kind == Item::Text)
                out.push_back(item.props);
        return out;
    }
    std::vector<Props> blocks() const
    {
        std::vector<Props> out;
        for (const Item& item : items)
            if (item.kind == Item::Block)
                out.push_back(item.props);
        return out;
    }

    TempDir m_temp{"lekvano-imprtf"};
    std::unique_ptr<LoadingDoc> m_doc;
    std::unique_ptr<IE_Imp_RTF> m_imp;
    std::vector<Item> items;
};

TEST_F(ImpRtf, TextAndMarks)
{
    const struct
    {
        std::string rtf;
        std::string shape;
    } cases[] = {
        {"{\\rtf1 abc}", "S B T:abc"},
        {"", "S B"},
        {"abc", "S B T:abc"}, // no header, no group
        {"{\\rtf1 a\r\nb\nc\r}", "S B T:abc"},
        {"{\\rtf1 a\\line b\\page c\\tab d}", "S B T:a<000A>b<000C>c<0009>d"},
        {"{\\rtf1 a\\par b}", "S B T:a B T:b"},
        {"{\\rtf1 a\\par}", "S B T:a B"},
        {"{\\rtf1 a\\par\\par b}", "S B T:a B B T:b"},
        {"{\\rtf1 a\\sect b}", "S B T:a S B T:b"},
        {"{\\rtf1 {abc", "S B T:abc"}, // a group never closed keeps its text
        {"{\\rtf1 a\x01\x1a" "b\x0c}", "S B T:ab<000C>"},
        {"{\\rtf1 a\\\nb}", "S B T:ab"},            // an escaped line end
        {"{\\rtf1 \\B x\\unknown7 y}", "S B T:xy"}, // keywords compare exactly
        {"{\\rtf1 \\b-x}", "S B T:x"},              // "-" without digits is lost
        {"{\\rtf1 \\'e9\\'E9\\'41}", "S B T:<00E9><00E9>A"},
        {"{\\rtf1 \\uc1\\u1060?x}", "S B T:<0424>x"},
        {"{\\rtf1 \\u-4064?}", "S B T:<F020>"},
        {"{\\rtf1 \\uc0\\u1060?}", "S B T:<0424>?"},
        {"{\\rtf1 \\uc2\\u1060\\'e9\\'e9x}", "S B T:<0424>x"},
        {"{\\rtf1 {\\uc2\\u1060?}x}", "S B T:<0424>x"}, // "}" ends the substitutes
        {"{\\rtf1 \\bullet\\emdash\\endash\\emspace\\enspace}",
         "S B T:<2022><2014><2013><2003><2002>"},
        {"{\\rtf1 \\lquote\\rquote\\ldblquote\\rdblquote}", "S B T:<2018><2019><201C><201D>"},
        {"{\\rtf1 \\~\\_\\-\\\\\\{\\}}", "S B T:<00A0><2011><00AD>\\{}"},
        {"{\\rtf1 {\\*\\foo x}y}", "S B T:y"},
        {"{\\rtf1 {\\info {\\title x}}y}", "S B T:y"},
        {"{\\rtf1 {\\stylesheet {\\s0 Normal;}}y}", "S B T:y"},
        {"{\\rtf1 {\\pict\\pngblip 89504e47}y}", "S B T:y"},
        {"{\\rtf1 {\\*\\shppict{\\pict 00}}{\\nonshppict{\\pict 01}}y}", "S B T:y"},
        {"{\\rtf1 {\\deleted x}y}", "S B T:y"},
        {"{\\rtf1 \\'e9{\\*\\foo \\'e9}}", "S B T:<00E9>"},
        {"{\\rtf1 a\\'e", "S B T:a"}, // the input ends inside an escape
        {"{\\rtf1 a\\column b}", "S B T:a<000B>b"},
        // Cells end with a tab and rows with their paragraph.
        {"{\\rtf1 \\trowd\\cellx100\\cellx200 a\\cell b\\cell\\row\\intbl c\\cell\\row d}",
         "S B T:a<0009>b<0009> B T:c<0009> B T:d"},
        {"{\\rtf1 {\\*\\foo a\\cell\\column}x}", "S B T:x"},
        // A nested table as word processors write it: its cells end with a
        // tab, its row with the paragraph its fallback group holds.
        {"{\\rtf1 \\intbl a\\nestcell b\\nestcell{\\*\\nesttableprops\\trowd\\nestrow}"
         "{\\nonesttables\\par}\\cell\\row c}",
         "S B T:a<0009>b<0009> B T:<0009> B T:c"},
        {"{\\rtf1 a\\nestcell b\\nestrow c}", "S B T:a<0009>b B T:c"},
        // Headers, footers, notes and comments leave neither text nor
        // paragraphs in the body, which goes on around them.
        {"{\\rtf1 {\\header \\pard Letter\\par head\\sect}{\\headerl x}{\\headerr x}"
         "{\\headerf x}{\\footer x\\par}{\\footerl x}{\\footerr x}{\\footerf x}Body}",
         "S B T:Body"},
        {"{\\rtf1 a{\\super\\chftn}{\\footnote \\pard{\\super\\chftn} note\\par}b"
         "{\\annotation \\pard x\\par}c}",
         "S B T:abc"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(import(c.rtf), STATUS_OK) << c.rtf;
        EXPECT_EQ(shape(items), c.shape) << c.rtf;
    }
}

TEST_F(ImpRtf, FailuresStopTheParse)
{
    const struct
    {
        std::string rtf;
        std::string shape; // what reached the document before the failure
    } cases[] = {
        {"abc}", ""}, // an unmatched "}" comes before any flush
        {"{\\rtf1 \\'g9}", ""},
        {"{\\rtf1 a\\par b\\'zz}", "S B T:a"},
        {"{\\rtf1 abc\\par", ""}, // the input ends inside a control word
        {"{\\rtf1 abc\\", ""},
        {"{\\rtf1 abc\\b1", ""},
        {"{\\colortbl;\\red1\\green2\\blue3; \\red4\\green5\\blue6;}x", ""},
        {"{\\colortbl;\\green2\\red1\\blue3;}x", ""},
        {"{\\colortbl;\\red1\\green2\\blue3}x", ""},
        {"{\\colortbl;\\red\\green2\\blue3;}x", ""},
        {"{\\colortbl;", ""},
        {"{\\fonttbl{\\fnil Arial;}}x", ""},
        {"{\\fonttbl x}", ""},
        {"{\\fonttbl{\\f0\\fswiss Arial;}", ""},
        {"{\\fonttbl{\\f0\\fnil Caf\\'g9;}}x", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(import(c.rtf), STATUS_FAILED) << c.rtf;
        EXPECT_EQ(shape(items), c.shape) << c.rtf;
    }
}

TEST_F(ImpRtf, DefaultPropertyTexts)
{
    ASSERT_EQ(import("{\\rtf1 x}"), STATUS_OK);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].props, parseProps("columns:1"));
    EXPECT_EQ(items[1].props, parseProps(kDefaultBlock));
    EXPECT_EQ(items[2].props, parseProps(kDefaultRun));
}

TEST_F(ImpRtf, CharacterToggles)
{
    // Each run ends at the next formatting keyword.
    ASSERT_EQ(import("{\\rtf1 \\b a\\b0 b\\b1 c\\b256 d\\b2 e\\i f\\i0 g}"), STATUS_OK);
    std::string weights;
    for (const Props& run : runs())
        weights += run.at("font-weight") == "bold" ? 'B' : '-';
    EXPECT_EQ(weights, "B-B-BBB");
    EXPECT_EQ(runs()[5].at("font-style"), "italic");

    const struct
    {
        const char* rtf;
        const char* decoration;
    } decorations[] = {
        {"\\ul x", "underline"},
        {"\\ul2 x", "underline"},
        {"\\ul256 x", "none"},
        {"\\uldb\\ulnone x", "none"},
        {"\\ulwave x", "underline"},
        {"\\ul\\strike x", "underline line-through"},
        {"\\striked1 x", "line-through"},
        {"\\ol x", "overline"},
        {"{\\*\\ol x}", "overline"},
        {"\\ul\\ol\\strike x", "underline overline line-through"},
        {"\\ol\\strike x", "overline line-through"},
        {"\\ul\\plain x", "none"},
    };
    for (const auto& d : decorations)
    {
        ASSERT_EQ(import(std::string("{\\rtf1 ") + d.rtf + "}"), STATUS_OK) << d.rtf;
        ASSERT_EQ(runs().size(), 1u) << d.rtf;
        EXPECT_EQ(runs()[0].at("text-decoration"), d.decoration) << d.rtf;
    }

    const struct
    {
        const char* rtf;
        const char* position;
    } positions[] = {
        {"\\super x", "superscript"},
        {"\\sub x", "subscript"},
        {"\\sub\\super x", "superscript"},
        {"\\super\\super0 x", "normal"},
    };
    for (const auto& p : positions)
    {
        ASSERT_EQ(import(std::string("{\\rtf1 ") + p.rtf + "}"), STATUS_OK) << p.rtf;
        EXPECT_EQ(runs()[0].at("text-position"), p.position) << p.rtf;
    }
}

TEST_F(ImpRtf, GroupsScopeTheFormatting)
{
    ASSERT_EQ(import("{\\rtf1 a{\\b b{\\i c}d}e}"), STATUS_OK);
    EXPECT_EQ(shape(items), "S B T:a T:b T:c T:d T:e");
    const std::vector<Props> r = runs();
    EXPECT_EQ(r[0], parseProps(kDefaultRun));
    EXPECT_EQ(r[1].at("font-weight"), "bold");
    EXPECT_EQ(r[2].at("font-style"), "italic");
    EXPECT_EQ(r[2].at("font-weight"), "bold");
    EXPECT_EQ(r[3].at("font-style"), "normal");
    EXPECT_EQ(r[4], parseProps(kDefaultRun));
}

// "\v" hides text as a flag does bold: "\v0" and "\plain" show it again,
// and a group's end gives back what was in effect before it.
TEST_F(ImpRtf, HiddenText)
{
    const struct
    {
        const char* rtf;
        const char* hidden; // per character of the text: 'h' hidden, '.' shown
    } cases[] = {
        {"a\\v b\\v0 c", ".h."},
        {"\\v1 a\\v256 b\\v2 c", "h.h"},
        {"\\v a\\plain b", "h."},
        {"a{\\v b{\\v0 c}d}e", ".h.h."},
        {"\\v a{\\plain b}c", "h.h"},
        {"\\v\\b a\\b0 b", "hh"},
        {"\\v a\\par b", "hh"},
        {"\\v a\\pard b", "hh"},
        {"{\\*\\v a}b", "."},
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(import(std::string("{\\rtf1 ") + c.rtf + "}"), STATUS_OK) << c.rtf;
        std::string hidden;
        for (const Item& item : items)
        {
            if (item.kind != Item::Text)
                continue;
            const auto display = item.props.find("display");
            const bool none = display != item.props.end() && display->second == "none";
            hidden += std::string(item.text.size(), none ? 'h' : '.');
        }
        EXPECT_EQ(hidden, c.hidden) << c.rtf;
    }
}

// Sizes are in half points and kept exactly.
TEST_F(ImpRtf, FontSizes)
{
    const struct
    {
        const char* rtf;
        const char* size;
    } cases[] = {
        {"\\fs21 x", "10.5pt"}, {"\\fs22 x", "11pt"},    {"\\fs25 x", "12.5pt"},
        {"\\fs24 x", "12pt"},   {"\\fs7 x", "3.5pt"},    {"\\fs1 x", "0.5pt"},
        {"\\fs40\\fs x", "12pt"}, {"\\fs0 x", "0pt"},      {"\\fs-21 x", "-10.5pt"},
        {"\\fs3 x", "1.5pt"},
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(import(std::string("{\\rtf1 ") + c.rtf + "}"), STATUS_OK) << c.rtf;
        EXPECT_EQ(runs()[0].at("font-size"), c.size) << c.rtf;
    }
}

TEST_F(ImpRtf, ColourTable)
{
    const std::string table = "{\\colortbl;\\red255\\green0\\blue0;}";
    const struct
    {
        std::string rtf;
        const char* colour;
    } cases[] = {
        {table + "\\cf1 x", "ff0000"},
        {table + "\\cf0 x", "000000"},
        {table + "\\cf5 x", "000000"},
        {table + "\\cf-1 x", "000000"},
        {"{\\colortbl\r\n\\red1\\green2\\blue3;\n\\red256\\green257\\blue-1;}\\cf1 x", "0001ff"},
        // A second table adds to the first.
        {"{\\colortbl;}{\\colortbl\\red0\\green0\\blue255;}\\cf1 x", "0000ff"},
        {"{\\colortbl \\red0\\green0\\blue255;}\\cf0 x", "0000ff"},
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(import(c.rtf), STATUS_OK) << c.rtf;
        ASSERT_EQ(runs().size(), 1u) << c.rtf;
        EXPECT_EQ(runs()[0].at("color"), c.colour) << c.rtf;
    }
}

TEST_F(ImpRtf, FontTable)
{
    // Grouped: every entry.
    ASSERT_EQ(import("{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}\r\n{\\f1\\froman\\fcharset204\\cpg1251 "
                     "Times;}}\\f1 x\\f0 y}"),
              STATUS_OK);
    ASSERT_NE(m_imp->GetNthTableFont(0), nullptr);
    ASSERT_NE(m_imp->GetNthTableFont(1), nullptr);
    EXPECT_EQ(m_imp->GetNthTableFont(2), nullptr);
    EXPECT_EQ(m_imp->GetNthTableFont(0)->m_family, RTFFontTableItem::ffSwiss);
    EXPECT_STREQ(m_imp->GetNthTableFont(0)->m_pFontName, "Arial");
    EXPECT_EQ(m_imp->GetNthTableFont(1)->m_family, RTFFontTableItem::ffRoman);
    EXPECT_EQ(m_imp->GetNthTableFont(1)->m_charSet, 204);
    EXPECT_EQ(m_imp->GetNthTableFont(1)->m_codepage, 1251);
    EXPECT_STREQ(m_imp->GetNthTableFont(1)->m_pFontName, "Times");
    EXPECT_EQ(runs()[0].at("font-family"), "Times");
    EXPECT_EQ(runs()[1].at("font-family"), "Arial");

    // Without groups only the first entry is read.
    ASSERT_EQ(import("{\\rtf1{\\fonttbl\\f0\\fswiss Arial;\\f1\\froman Times;}\\f1 x}"),
              STATUS_OK);
    EXPECT_NE(m_imp->GetNthTableFont(0), nullptr);
    EXPECT_EQ(m_imp->GetNthTableFont(1), nullptr);
    EXPECT_EQ(shape(items), "S B T:x");
    EXPECT_EQ(runs()[0].count("font-family"), 0u);

    // Numbers above the others leave gaps; text in a gap has no family.
    ASSERT_EQ(import("{\\rtf1{\\fonttbl{\\f5\\fdecor Deco;}}\\f3 x\\f5 y}"), STATUS_OK);
    for (uint32_t n = 0; n < 5; n++)
        EXPECT_EQ(m_imp->GetNthTableFont(n), nullptr) << n;
    EXPECT_EQ(m_imp->GetNthTableFont(5)->m_family, RTFFontTableItem::ffDecor);
    EXPECT_EQ(runs()[0].count("font-family"), 0u);
    EXPECT_EQ(runs()[1].at("font-family"), "Deco");

    // Every family keyword; an unknown one is nil; blanks in names stay.
    ASSERT_EQ(import("{\\fonttbl{\\f0\\fnil A;}{\\f1\\froman B;}{\\f2\\fswiss C;}{\\f3\\fmodern D;}"
                     "{\\f4\\fscript E;}{\\f5\\fdecor F;}{\\f6\\ftech G;}{\\f7\\fbidi H;}"
                     "{\\f8\\fweird I;}{\\f9\\fnil Times New Roman ;}}"),
              STATUS_OK);
    for (int n = 0; n < 8; n++)
        EXPECT_EQ(m_imp->GetNthTableFont(n)->m_family, n) << n;
    EXPECT_EQ(m_imp->GetNthTableFont(8)->m_family, RTFFontTableItem::ffNil);
    EXPECT_STREQ(m_imp->GetNthTableFont(9)->m_pFontName, "Times New Roman ");
}

TEST_F(ImpRtf, FontEntriesWithGroupsAndOddNames)
{
    // A panose group and an alternative-name group inside entries: the
    // entries end at their own braces.
    ASSERT_EQ(import("{\\rtf1{\\fonttbl{\\f0\\froman\\fprq2{\\*\\panose 02020603050405020304}"
                     "Times New Roman;}{\\f1\\fswiss Arial{\\*\\falt Helvetica};}}\\f1 x}"),
              STATUS_OK);
    EXPECT_EQ(shape(items), "S B T:x");
    const RTFFontTableItem* times = m_imp->GetNthTableFont(0);
    ASSERT_NE(times, nullptr);
    // The 21 characters after the keyword's blank are taken, the first one
    // passed over, so the group's brace goes with the last pair.
    const unsigned char panose[10] = {20, 20, 60, 30, 50, 40, 50, 20, 30, 4};
    EXPECT_EQ(memcmp(times->m_panose, panose, 10), 0);
    EXPECT_STREQ(times->m_pFontName, "Times New Roman");
    EXPECT_EQ(times->m_pAlternativeFontName, nullptr);
    EXPECT_STREQ(m_imp->GetNthTableFont(1)->m_pFontName, "Arial");
    EXPECT_EQ(runs()[0].at("font-family"), "Arial");

    // An empty name, and a name of blanks, give no font-family.
    ASSERT_EQ(import("{\\fonttbl{\\f0\\fnil;}{\\f1\\fnil   ;}}\\f0 x\\f1 y"), STATUS_OK);
    EXPECT_EQ(m_imp->GetNthTableFont(0)->m_pFontName, nullptr);
    EXPECT_STREQ(m_imp->GetNthTableFont(1)->m_pFontName, "  ");
    ASSERT_EQ(runs().size(), 1u);
    EXPECT_EQ(runs()[0], parseProps(kDefaultRun));

    // A name ended by a control word: the rest of the entry is passed over.
    ASSERT_EQ(import("{\\fonttbl{\\f0\\fnil Caf\\'e9 \\b x;}{\\f1\\fnil B;}}\\f1 y"), STATUS_OK);
    EXPECT_STREQ(m_imp->GetNthTableFont(0)->m_pFontName, "Caf\u00e9 ");
    EXPECT_STREQ(m_imp->GetNthTableFont(1)->m_pFontName, "B");
    EXPECT_EQ(shape(items), "S B T:y");

    // A second table replaces the first.
    ASSERT_EQ(import("{\\fonttbl{\\f0\\fnil A;}{\\f1\\fnil B;}}{\\fonttbl{\\f1\\fnil C;}}\\f1 x"),
              STATUS_OK);
    EXPECT_EQ(m_imp->GetNthTableFont(0), nullptr);
    EXPECT_EQ(runs()[0].at("font-family"), "C");
}

// An empty table has no fonts; an entry without a family keyword has
// family 0, and one that gives the family after other keywords keeps them.
TEST_F(ImpRtf, FontTablesOfOtherWriters)
{
    ASSERT_EQ(import("{\\rtf1{\\fonttbl}\\f0 x}"), STATUS_OK);
    EXPECT_EQ(m_imp->GetNthTableFont(0), nullptr);
    EXPECT_EQ(shape(items), "S B T:x");
    EXPECT_EQ(runs()[0], parseProps(kDefaultRun));

    ASSERT_EQ(import("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204\\froman Times;}"
                     "{\\f2{\\*\\panose 02020603050405020304}Sym;}}\\f0 x\\f1 y}"),
              STATUS_OK);
    const struct
    {
        RTFFontTableItem::FontFamilyEnum family;
        int32_t charSet;
        const char* name;
    } expected[] = {{RTFFontTableItem::ffNil, 0, "Arial"},
                    {RTFFontTableItem::ffRoman, 204, "Times"},
                    {RTFFontTableItem::ffNil, 0, "Sym"}};
    for (uint32_t n = 0; n < 3; n++)
    {
        const RTFFontTableItem* font = m_imp->GetNthTableFont(n);
        ASSERT_NE(font, nullptr) << n;
        EXPECT_EQ(font->m_family, expected[n].family) << n;
        EXPECT_EQ(font->m_charSet, expected[n].charSet) << n;
        EXPECT_STREQ(font->m_pFontName, expected[n].name) << n;
    }
    EXPECT_EQ(runs()[0].at("font-family"), "Arial");
    EXPECT_EQ(runs()[1].at("font-family"), "Times");
}

// A name's 8-bit bytes, raw or escaped, are read in the code page of the
// entry's character set (Cyrillic for 204, Western for any other) and kept
// in UTF-8, as the document keeps every font name.
TEST_F(ImpRtf, FontNamesDecodeByCharacterSet)
{
    const struct
    {
        std::string entry;
        const char* name;
    } cases[] = {
        {"\\f0\\fnil Caf\xe9;", "Caf\u00e9"},
        {"\\f0\\fnil\\fcharset0 Caf\\'e9;", "Caf\u00e9"},
        {"\\f0\\fnil\\fcharset204 \\'ca\\'ee\\'e1\\'e7\\'e0\\'f0;", "Кобзар"},
        {"\\f0\\fnil\\fcharset204 \xca\xee\xe1\xe7\xe0\xf0;", "Кобзар"},
        {"\\f0\\fnil\\fcharset0 \\'ca\\'ee;", "\u00ca\u00ee"},
        {"\\f0\\fnil\\fcharset128 \\'84\\'4b;", "\u201eK"},
        {"\\f0\\fnil\\fcharset204 \\'80\\'98\\'b9;", "\u0402\ufffd\u2116"},
        {"\\f0\\fnil \\'80\\'81\\'9f;", "\u20ac\ufffd\u0178"},
        // The exporter's escapes of braces and backslashes.
        {"\\f0\\fnil A\\{b\\}c\\\\d;", "A{b}c\\d"},
        // Control characters and a ";" from an escape would break the
        // property text the name goes into.
        {"\\f0\\fnil a\\'09b\\'3bc\\'00d\tX;", "abcdX"},
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(import("{\\rtf1{\\fonttbl{" + c.entry + "}}\\f0 x}"), STATUS_OK) << c.entry;
        ASSERT_NE(m_imp->GetNthTableFont(0), nullptr) << c.entry;
        EXPECT_STREQ(m_imp->GetNthTableFont(0)->m_pFontName, c.name) << c.entry;
        ASSERT_EQ(runs().size(), 1u) << c.entry;
        EXPECT_EQ(runs()[0].at("font-family"), c.name) << c.entry;
    }
}

// Bytes of text, raw or escaped, are read in the code page of the font in
// effect when its entry gives a character set, else in the one the header
// declares (Windows-1252 when it declares none); Unicode escapes are
// themselves in any code page.
TEST_F(ImpRtf, TextInTheDeclaredCodePage)
{
    const std::string fonts = "{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset0 Times;}"
                              "{\\f2\\fcharset204 Cyr;}{\\f3\\fcharset161 Greek;}"
                              "{\\f4\\fcharset238 CE;}{\\f5\\fcharset2 Symbol;}"
                              "{\\f6\\fcharset1 Default;}{\\f7\\fcharset128 Japanese;}}";
    const struct
    {
        std::string rtf;
        std::u16string text;
    } cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}"
         "\\f0 \\'cf\\'f0\\'e8\\'e2\\'b3\\'f2\\par}",
         u"Привіт"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 \\'cf\\'f0\\'e8\\'e2\\'b3\\'f2}",
         u"Привіт"},
        {"{\\rtf1\\ansicpg1251 \xcf\xf0\xe8\xe2\xb3\xf2}", u"Привіт"}, // raw bytes
        {"{\\rtf1\\ansicpg1250 \\'8a\\'e8\\'b9\\'ec}", u"Ščąě"},
        {"{\\rtf1 \\'c0\\'e9\\'80}", u"Àé€"}, // no code page declared
        // Each font's character set, nested, in a Cyrillic document.
        {"{\\rtf1\\ansicpg1251" + fonts +
             "\\f2\\'c0{\\f1\\'c0{\\f3\\'c1}\\'c0}\\'c0{\\f4\\'c8}{\\f0\\'c0}}",
         u"АÀΑÀАČА"},
        // Sets that name no code page, and a font the table lacks, take the
        // document's; a double-byte set reads as Western.
        {"{\\rtf1\\ansicpg1251" + fonts + "{\\f5\\'c0}{\\f6\\'c1}{\\f9\\'c2}{\\f7\\'c3}}",
         u"АБВÃ"},
        {"{\\rtf1\\ansicpg1251" + fonts + "\\f1 a\\plain\\'c0}", u"aА"}, // \plain: font 0
        // Code pages without a table of their own read as Western.
        {"{\\rtf1\\ansicpg65001 \\'c0}", u"À"},
        {"{\\rtf1\\ansicpg932 \\'c0\\'81}", u"À\uFFFD"},
        {"{\\rtf1\\ansicpg0 \\'c0}", u"À"},
        {"{\\rtf1\\ansicpg \\'c0}", u"À"},
        {"{\\rtf1\\ansicpg1251 \\'98x}", u"\uFFFDx"}, // a byte the code page lacks
        // Unicode escapes and their substitutes as before.
        {"{\\rtf1\\ansicpg1251\\uc1\\u233\\'e9\\u1060?x}", u"éФx"},
        {"{\\rtf1\\ansicpg1251\\uc0\\u233\\'e9}", u"éй"},
        {"{\\rtf1\\ansicpg1251\\uc2\\u233\\'e9\\'e9x}", u"éx"},
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(import(c.rtf), STATUS_OK) << c.rtf;
        std::u16string text;
        for (const Item& item : items)
            if (item.kind == Item::Text)
                text += item.text;
        EXPECT_EQ(text, c.text) << c.rtf;
    }

    // Font names without a character set of their own are in the
    // document's code page too.
    ASSERT_EQ(import("{\\rtf1\\ansicpg1251{\\fonttbl{\\f0 \\'ca\\'ee\\'e1\\'e7\\'e0\\'f0;}"
                     "{\\f1\\fcharset0 Caf\\'e9;}}\\f0 x}"),
              STATUS_OK);
    EXPECT_STREQ(m_imp->GetNthTableFont(0)->m_pFontName, "Кобзар");
    EXPECT_STREQ(m_imp->GetNthTableFont(1)->m_pFontName, "Café");
    EXPECT_EQ(m_imp->GetNthTableFont(0)->m_charSet, 0);
}

// The bytes after "\binN" are data, whatever they hold and wherever the
// destination; data the input does not hold ends the input.
TEST_F(ImpRtf, BinaryDataIsNotRtf)
{
    const struct
    {
        std::string rtf;
        std::string shape;
    } cases[] = {
        {"A{\\*\\zz\\bin4 {{{{}B{\\*\\zz\\bin4 }}}}}C", "S B T:ABC"},
        {"{\\rtf1 a{\\*\\bin4 }}}}}b}", "S B T:ab"},
        {"{\\rtf1 a\\bin3 }\\'b}", "S B T:ab"},                     // in the body, dropped
        {"{\\rtf1 a{\\info\\bin5 \\par}}b}", "S B T:ab"},             // in a skipped group
        {"{\\rtf1 a\\bin4 \r\n\r\nb}", "S B T:ab"},                   // line ends are data
        {"{\\rtf1 a\\bin2{}b}", "S B T:ab"},                          // no blank after the count
        {"{\\rtf1 a\\bin0 b\\bin c}", "S B T:abc"},
        {std::string("{\\rtf1 a\\bin3 \0\xff\x01" "b}", 19), "S B T:ab"},
        // Counts past the end of the input end it; what came before stays.
        {"{\\rtf1 a\\par b\\bin10 {{}", "S B T:a B T:b"},
        {"{\\rtf1 a\\bin2147483647 b}", "S B T:a"},
        {"{\\rtf1 a\\bin99999999999 b}", "S B T:a"},
        {"{\\rtf1 a{\\*\\zz\\bin1000 }", "S B T:a"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(import(c.rtf), STATUS_OK) << c.rtf;
        EXPECT_EQ(shape(items), c.shape) << c.rtf;
    }

    // A negative count is refused: the parse stops there.
    for (const char* rtf : {"{\\rtf1 a\\par b\\bin-4 {{{{}c}", "{\\rtf1 a\\par b{\\*\\bin-1 x}}"})
    {
        EXPECT_EQ(import(rtf), STATUS_FAILED) << rtf;
        EXPECT_EQ(shape(items), "S B T:a") << rtf;
    }
}

TEST_F(ImpRtf, ParagraphProperties)
{
    ASSERT_EQ(import("{\\rtf1\\pard\\tx720\\tx1440\\qc x\\par\\pard\\qr y\\par\\qj z\\par"
                     "\\pard\\sl0 w\\par\\sl-480 v\\par\\sl480\\slmult1 u\\par\\slmult t\\par"
                     "\\pard\\ql\\tx-720 s}"),
              STATUS_OK);
    const std::vector<Props> b = blocks();
    ASSERT_EQ(b.size(), 8u);
    EXPECT_EQ(b[0].at("tabstops"), "0.500000in/L,1.000000in/L");
    EXPECT_EQ(b[0].at("text-align"), "center");
    EXPECT_EQ(b[1].count("tabstops"), 0u);
    EXPECT_EQ(b[1].at("text-align"), "right");
    EXPECT_EQ(b[2].at("text-align"), "justify"); // no \pard: "\qj" on top of "\qr"
    EXPECT_EQ(b[3].at("line-height"), "1.500000");
    EXPECT_EQ(b[4].at("line-height"), "2.000000");
    EXPECT_EQ(b[5].at("line-height"), "2.000000");
    EXPECT_EQ(b[6].at("line-height"), "1.0");
    EXPECT_EQ(b[7].at("tabstops"), "-0.500000in/L");
    EXPECT_EQ(b[7].at("text-align"), "left");

    // Five different values come out as five different values.
    ASSERT_EQ(import("{\\rtf1\\sb120\\sa240\\li360\\ri480\\fi-720 x}"), STATUS_OK);
    const Props p = blocks()[0];
    EXPECT_EQ(p.at("margin-top"), "0.0833in");
    EXPECT_EQ(p.at("margin-bottom"), "0.1667in");
    EXPECT_EQ(p.at("margin-left"), "0.2500in");
    EXPECT_EQ(p.at("margin-right"), "0.3333in");
    EXPECT_EQ(p.at("text-indent"), "-0.5000in");

    // Properties set between "\par" and the text belong to the new paragraph.
    ASSERT_EQ(import("{\\rtf1 a\\par\\qc b}"), STATUS_OK);
    EXPECT_EQ(blocks()[0].at("text-align"), "left");
    EXPECT_EQ(blocks()[1].at("text-align"), "center");
}

TEST_F(ImpRtf, SectionColumns)
{
    ASSERT_EQ(import("{\\rtf1\\cols2 a\\sect\\sectd b\\sect\\cols3 c}"), STATUS_OK);
    EXPECT_EQ(shape(items), "S B T:a S B T:b S B T:c");
    EXPECT_EQ(items[0].props.at("columns"), "2");
    EXPECT_EQ(items[3].props.at("columns"), "1");
    EXPECT_EQ(items[6].props.at("columns"), "3");
}

TEST_F(ImpRtf, HostileInput)
{
    const std::string longWord(10000, 'x');
    const std::string digits300(300, '7');
    // As deep as groups may open; one more is refused.
    const int deepest = 10000;
    const std::string nested = std::string(deepest, '{') + "\\b deep" + std::string(deepest, '}');

    // Control words and numbers that do not fit their buffers end the parse.
    EXPECT_EQ(import("{\\rtf1 a\\" + longWord + " b}"), STATUS_FAILED);
    EXPECT_EQ(import("{\\rtf1 a\\fs" + digits300 + " b}"), STATUS_FAILED);
    EXPECT_EQ(import("{\\rtf1 a\\" + std::string(255, 'x') + " b}"), STATUS_OK);
    EXPECT_EQ(shape(items), "S B T:ab");
    EXPECT_EQ(import("{\\rtf1 a\\" + std::string(256, 'x') + " b}"), STATUS_FAILED);

    // Parameters saturate at the int range.
    ASSERT_EQ(import("{\\rtf1\\fs99999999999 a\\fs-99999999999 b\\li99999999999 c}"), STATUS_OK);
    EXPECT_EQ(runs()[0].at("font-size"), "1073741823.5pt");
    EXPECT_EQ(runs()[1].at("font-size"), "-1073741824pt");
    ASSERT_EQ(import("{\\rtf1\\li-2147483648\\ri2147483647 c}"), STATUS_OK);
    EXPECT_EQ(blocks()[0].at("margin-left"), "-1491308.0889in");
    EXPECT_EQ(blocks()[0].at("margin-right"), "1491308.0882in");

    // Font numbers outside 0 to 32767 are read and left out.
    ASSERT_EQ(import("{\\rtf1{\\fonttbl{\\f2000000000\\fnil Huge;}{\\f-5\\fnil Neg;}"
                     "{\\f32768\\fnil Over;}{\\f32767\\fnil Last;}}\\f2000000000 x\\f32767 y}"),
              STATUS_OK);
    EXPECT_EQ(m_imp->GetNthTableFont(2000000000), nullptr);
    EXPECT_EQ(m_imp->GetNthTableFont(32768), nullptr);
    EXPECT_STREQ(m_imp->GetNthTableFont(32767)->m_pFontName, "Last");
    EXPECT_EQ(runs()[0].count("font-family"), 0u);
    EXPECT_EQ(runs()[1].at("font-family"), "Last");

    // A font name longer than its buffer is cut.
    ASSERT_EQ(import("{\\fonttbl{\\f0\\fnil " + std::string(5000, 'N') + ";}}\\f0 x"), STATUS_OK);
    EXPECT_EQ(std::string(m_imp->GetNthTableFont(0)->m_pFontName), std::string(1023, 'N'));

    // Deep nesting, and input that ends inside groups.
    ASSERT_EQ(import(nested), STATUS_OK);
    EXPECT_EQ(shape(items), "S B T:deep");
    EXPECT_EQ(runs()[0].at("font-weight"), "bold");
    ASSERT_EQ(import(nested.substr(0, deepest + 7)), STATUS_OK);
    EXPECT_EQ(shape(items), "S B T:deep");
    EXPECT_EQ(import("{" + nested + "}"), STATUS_FAILED);
    // Unclosed groups by the million would cost memory for each: the parse
    // stops at the first group past the bound, whatever follows.
    EXPECT_EQ(import("{\\rtf1 a" + std::string(1000000, '{')), STATUS_FAILED);
    ASSERT_EQ(import("{\\rtf1{\\i a{\\b b"), STATUS_OK);
    EXPECT_EQ(shape(items), "S B T:a T:b");
    EXPECT_EQ(runs()[1].at("font-weight"), "bold");

    // A huge Unicode fallback only drops text.
    ASSERT_EQ(import("{\\rtf1 \\uc2147483647\\u65 abc}"), STATUS_OK);
    EXPECT_EQ(shape(items), "S B T:A");

}

// A group's tab stops are those around it until it adds to them or resets
// them, and the ones around it again after its end.
TEST_F(ImpRtf, TabStopsAreScopedToGroups)
{
    const struct
    {
        const char* rtf;
        std::vector<std::string> tabs; // per paragraph, "" for none
    } cases[] = {
        {"{\\rtf1\\tx720{\\tx1440 a\\par}b}", {"0.500000in/L,1.000000in/L", "0.500000in/L"}},
        {"{\\rtf1\\tx720{\\pard\\tx1440 a\\par}b}", {"1.000000in/L", "0.500000in/L"}},
        {"{\\rtf1\\tx720{\\tx1440{\\pard\\tx2160 a\\par}b\\par}c}",
         {"1.500000in/L", "0.500000in/L,1.000000in/L", "0.500000in/L"}},
        {"{\\rtf1\\tx720{\\tx1440\\pard\\tx2160\\pard}\\tx1440 a}",
         {"0.500000in/L,1.000000in/L"}},
        {"{\\rtf1{\\tx720}{\\pard}{{\\tx1440}\\tx2160 a\\par}b}", {"1.500000in/L", ""}},
        {"{\\rtf1\\tx720\\pard{\\tx1440}a}", {""}},
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(import(c.rtf), STATUS_OK) << c.rtf;
        std::vector<std::string> got;
        for (const Props& block : blocks())
            got.push_back(block.count("tabstops") ? block.at("tabstops") : "");
        EXPECT_EQ(got, c.tabs) << c.rtf;
    }
}

// Opening and closing groups costs nothing for the tab stops the groups do
// not change, and only what a group adds when it adds some: counted over
// many tab stops followed by many groups, the work stays within the input's
// size.
TEST_F(ImpRtf, GroupsDoNotCopyTabStops)
{
    class Probe : public IE_Imp_RTF
    {
    public:
        using IE_Imp_RTF::IE_Imp_RTF;
        uint64_t work() const { return m_groupTabWork; }
    };
    std::string tabs = "{\\rtf1";
    for (int i = 0; i < 10000; i++)
        tabs += "\\tx" + std::to_string(i + 1);
    const struct
    {
        const char* group;
        int count;
        size_t lastTabs; // tab stops of the paragraph after the groups
    } cases[] = {
        {"{}", 100000, 10000},
        {"{{}{}}", 30000, 10000},
        {"{\\tx1}", 30000, 10000},
        {"{\\pard\\tx5}", 30000, 10000},
        {"{\\pard}", 30000, 10000},
        {"\\pard\\tx7", 1, 1},
    };
    for (const auto& c : cases)
    {
        std::string rtf = tabs;
        for (int i = 0; i < c.count; i++)
            rtf += c.group;
        rtf += " x}";
        LoadingDoc doc;
        Probe imp(&doc);
        ASSERT_EQ(imp.importFile(m_temp.write("tabs.rtf", rtf).c_str()), STATUS_OK) << c.group;
        EXPECT_LE(imp.work(), rtf.size()) << c.group;
        items = walk(doc);
        ASSERT_EQ(blocks().size(), 1u) << c.group;
        const std::string stops = blocks()[0].at("tabstops");
        EXPECT_EQ((size_t)std::count(stops.begin(), stops.end(), 'L'), c.lastTabs) << c.group;
    }
    // Groups may still open as deep as before over many tab stops.
    ASSERT_EQ(import(tabs + std::string(5000, '{') + "x"), STATUS_OK);
    EXPECT_EQ(shape(items), "S B T:x");
}

// ---------------------------------------------------------------------------
// Whole files

// What the importer understands of one character's formatting, with the
// document's defaults for what a run does not say.  The exporter writes font
// names in the Cyrillic code page its output declares, "?" for what the code
// page lacks: fontsInCodePage gives the name as it comes back from there.
std::string throughCodePage(const std::string& utf8)
{
    std::string out;
    for (unsigned char b : UT_utf8ToWindows1251(utf8.c_str()))
        out += UT_encodeUTF8char((UT_UCS2Char)UT_windowsByteToUnicode(b, true));
    return out;
}

std::string formatOf(const Props& props, bool fontsInCodePage)
{
    auto get = [&](const char* name, const char* fallback) {
        const auto it = props.find(name);
        return it == props.end() ? std::string(fallback) : it->second;
    };
    const std::string decoration = get("text-decoration", "none");
    std::string out;
    out += get("font-weight", "normal") == "bold" ? 'B' : '-';
    out += get("font-style", "normal") == "italic" ? 'I' : '-';
    out += decoration.find("underline") != std::string::npos ? 'U' : '-';
    out += decoration.find("line-through") != std::string::npos ? 'S' : '-';
    out += " " + get("text-position", "normal") + " " + get("font-size", "12pt") + " " +
           get("color", "000000") + " " +
           (fontsInCodePage ? throughCodePage(get("font-family", ""))
                            : get("font-family", ""));
    if (get("display", "") == "none")
        out += " hidden";
    return out;
}

// One line per paragraph; each character's formatting where it changes.
std::vector<std::string> listing(const std::vector<Item>& items, bool fontsInCodePage = false)
{
    std::vector<std::string> lines;
    std::string last;
    for (const Item& item : items)
    {
        if (item.kind == Item::Block)
        {
            lines.push_back("");
            last.clear();
            continue;
        }
        if (item.kind != Item::Text || item.text.empty() || lines.empty())
            continue;
        std::u16string text = item.text;
        // A page break that opens a paragraph is written as the paragraph's
        // own break, which has no character format.
        if (lines.back().empty() && text[0] == 0x0C)
        {
            lines.back() += '\f';
            text.erase(0, 1);
            if (text.empty())
                continue;
        }
        const std::string format = formatOf(item.props, fontsInCodePage);
        if (format != last)
            lines.back() += "[" + format + "]";
        last = format;
        // A cell mark is written as a tab; other control characters are not
        // text to an RTF reader.
        for (char16_t c : text)
            if (c == 0x07)
                lines.back() += '\t';
            else if (c >= 0x20 || c == 0x09 || c == 0x0A || c == 0x0B || c == 0x0C)
                lines.back() += UT_encodeUTF8char(c);
    }
    return lines;
}

std::vector<Item> load(const std::string& path, int type, StatusCode* pStatus)
{
    PD_Document doc;
    *pStatus = doc.readFromFile(path.c_str(), type);
    return walk(doc);
}

const char* const kWordFixtures[] = {
    "sample/letter_uk.doc", "cyrillic.doc",        "formatting.doc",
    "picture_png.doc",      "picture_bmp.doc",     "picture_anchored.doc",
    "reading.doc",          "section_break.doc",   "hidden_text.doc",
    "revisions.doc",
};

// What the exporter writes (before the post-processor) reads back with the
// same text, paragraphs and character formatting, and what was read saves as
// RTF that reads back with them again: for the Word fixtures, the readable
// corpus documents and the RTF of another program.
TEST_F(ImpRtf, ExporterOutputRoundTrips)
{
    const std::string fixtures = std::string(LEKVANO_FIXTURES) + "/";
    std::vector<std::pair<std::string, int>> sources;
    for (const char* name : kWordFixtures)
        sources.push_back({fixtures + name, FILETYPE_MSWORD_97});
    for (const std::string& name : listDir(LEKVANO_CORPUS))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".doc") == 0)
            sources.push_back({std::string(LEKVANO_CORPUS) + "/" + name, FILETYPE_MSWORD_97});
    for (const std::string& name : listDir(fixtures + "rtf"))
        sources.push_back({fixtures + "rtf/" + name, FILETYPE_RTF});

    for (const auto& source : sources)
    {
        const std::string& name = source.first;
        const std::string rtf = m_temp.path("round.rtf");
        const std::string rtfAgain = m_temp.path("again.rtf");
        std::vector<Item> original;
        {
            PD_Document doc;
            ASSERT_EQ(doc.readFromFile(name.c_str(), source.second), STATUS_OK) << name;
            ASSERT_EQ(doc.saveAs(rtf.c_str(), FILETYPE_RTF), STATUS_OK) << name;
            original = walk(doc);
        }
        std::vector<Item> again;
        {
            PD_Document doc;
            ASSERT_EQ(doc.readFromFile(rtf.c_str(), FILETYPE_NONE), STATUS_OK) << name;
            ASSERT_EQ(doc.saveAs(rtfAgain.c_str(), FILETYPE_RTF), STATUS_OK) << name;
            again = walk(doc);
        }
        StatusCode status;
        const std::vector<Item> third = load(rtfAgain, FILETYPE_RTF, &status);
        ASSERT_EQ(status, STATUS_OK) << name;
        const std::vector<std::string> expected = listing(original, true);
        const std::vector<std::string> got = listing(again);
        ASSERT_EQ(got.size(), expected.size()) << name;
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_EQ(got[i], expected[i]) << name << ", paragraph " << i;
        EXPECT_EQ(listing(third), got) << name;
    }
}

// Font names as the exporter writes them (in its code page, "?" for what
// the code page lacks, braces and backslashes escaped) read back as written.
TEST_F(ImpRtf, ExporterFontNamesReadBack)
{
    const char* const names[] = {"Times New Roman", "Кобзар", "Ґрунт і Їжак", "Caf\u00e9",
                                 "A{b}\\c", "中文 Sans"};
    AppendDoc doc;
    doc.section();
    doc.block();
    for (const char* name : names)
    {
        const std::string props = std::string("font-family:") + name;
        doc.fmt({"props", props.c_str()});
        doc.text(u"x");
    }
    doc.finish();
    const std::string rtf = m_temp.path("fonts.rtf");
    ASSERT_EQ(doc.saveAs(rtf.c_str(), FILETYPE_RTF), STATUS_OK);

    StatusCode status;
    const std::vector<Item> again = load(rtf, FILETYPE_RTF, &status);
    ASSERT_EQ(status, STATUS_OK);
    std::vector<std::string> families;
    for (const Item& item : again)
        if (item.kind == Item::Text)
            families.push_back(item.props.at("font-family"));
    const std::vector<std::string> expected = {"Times New Roman", "Кобзар", "Ґрунт і Їжак",
                                               "Caf?", "A{b}\\c", "?? Sans"};
    EXPECT_EQ(families, expected);
}

// The paragraphs' texts, empty paragraphs left out.  The Word importer
// gives the non-breaking hyphen as U+2011, RTF keeps it as "\_" (a hyphen).
std::vector<std::u16string> paragraphTexts(const std::vector<Item>& items)
{
    std::vector<std::u16string> texts;
    std::u16string current;
    auto close = [&]() {
        if (!current.empty())
            texts.push_back(current);
        current.clear();
    };
    for (const Item& item : items)
    {
        if (item.kind != Item::Text)
        {
            close();
            continue;
        }
        for (char16_t c : item.text)
        {
            if (c == 0x2011)
                current += u'-';
            else if (c >= 0x20 || c == 0x09)
                current += c;
        }
    }
    close();
    return texts;
}

// RTF written by another program from the sources of the Word fixtures
// holds the same text as those.
TEST_F(ImpRtf, AnotherProgramsFilesImportWithTheirText)
{
    const struct
    {
        const char* rtf;
        const char* doc;
    } cases[] = {
        {"rtf/letter_uk.rtf", "sample/letter_uk.doc"},
        {"rtf/cyrillic.rtf", "cyrillic.doc"},
        {"rtf/formatting.rtf", "formatting.doc"},
        {"rtf/picture_png.rtf", "picture_png.doc"},
    };
    const std::string dir = std::string(LEKVANO_FIXTURES) + "/";
    for (const auto& c : cases)
    {
        StatusCode status;
        const std::vector<Item> rtf = load(dir + c.rtf, FILETYPE_NONE, &status);
        ASSERT_EQ(status, STATUS_OK) << c.rtf;
        const std::vector<Item> doc = load(dir + c.doc, FILETYPE_MSWORD_97, &status);
        ASSERT_EQ(status, STATUS_OK) << c.doc;
        EXPECT_EQ(paragraphTexts(rtf), paragraphTexts(doc)) << c.rtf;
    }

    // The formatting the importer understands comes through too.
    StatusCode status;
    const std::vector<Item> items = load(dir + "rtf/formatting.rtf", FILETYPE_RTF, &status);
    ASSERT_EQ(status, STATUS_OK);
    const std::vector<std::string> lines = listing(items);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "[B--- normal 16pt 000000 Arial]Перевірка оформлення");
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    for (const char* format : {"[B--- normal 12pt", "[-I-- normal 12pt", "[BI-- normal 12pt",
                               "[--U- normal 12pt", "[---S normal 12pt", "[---- superscript 12pt",
                               "[---- subscript 12pt", "[---- normal 8pt", "[---- normal 20pt",
                               "[---- normal 12pt ff0000", "[---- normal 12pt 0000ff",
                               "[---- normal 12pt 000000 Courier New]"})
        EXPECT_NE(all.find(format), std::string::npos) << format;
}

// The table of a timetable, in the form another program writes tables:
// each row becomes one paragraph, each cell's text ends with a tab.
TEST_F(ImpRtf, TableCellsStayApart)
{
    StatusCode status;
    const std::vector<Item> items =
        load(std::string(LEKVANO_FIXTURES) + "/rtf/timetable.rtf", FILETYPE_RTF, &status);
    ASSERT_EQ(status, STATUS_OK);
    const std::vector<std::u16string> expected = {
        u"Розклад",
        u"№\tНапрямок\tВідправлення\tПрибуття\t",
        u"91\tКиїв — Львів\t06:12\t11:05\t",
        u"743\tКиїв — Харків\t07:40\t12:38\t",
        u"105\tОдеса — Київ\t22:15\t06:40\t",
        u"63\tДніпро — Ужгород\t14:02\t09:55\t",
        u"Кінець.",
    };
    EXPECT_EQ(paragraphTexts(items), expected);
}

// ---------------------------------------------------------------------------
// Paste

// An editable document of two paragraphs, "#/Hello/World" (the text starts
// at position 2), read through the importer itself.
class RtfPaste : public ImpRtf
{
protected:
    void SetUp() override
    {
        ImpRtf::SetUp();
        m_path = m_temp.write("base.rtf", "{\\rtf1 Hello\\par World}");
    }
    std::unique_ptr<PD_Document> base()
    {
        std::unique_ptr<PD_Document> doc(new PD_Document);
        EXPECT_EQ(doc->readFromFile(m_path.c_str(), FILETYPE_RTF), STATUS_OK);
        return doc;
    }
    static StatusCode paste(PD_Document& doc, DocPos pos, const std::string& rtf)
    {
        IE_Imp_RTF imp(&doc);
        PD_DocumentRange range = {&doc, pos, pos};
        std::string bytes = rtf;
        return imp.pasteFromBuffer(&range, reinterpret_cast<unsigned char*>(&bytes[0]),
                                   (unsigned int)bytes.size());
    }
    // The units of the listing that hold the given text character.
    static std::vector<std::string> unitsOf(const std::vector<std::string>& units, char c)
    {
        std::vector<std::string> out;
        for (const std::string& unit : units)
            if (unit.size() > 2 && unit[0] == 'T' && unit[1] == c && unit[2] == ' ')
                out.push_back(unit);
        return out;
    }

    std::string m_path;
};

// Every paste at every position of the text: the content goes in at the
// position, marks only for "\par" and "\sect", and undoing every step gives
// back the document as it was; redoing them the pasted one.
TEST_F(RtfPaste, AtEveryPositionAndUndone)
{
    const struct
    {
        const char* rtf;
        const char* inserted; // as a sketch
    } cases[] = {
        {"{\\b XY}", "XY"},
        {"\\i1Z", "Z"},
        {"a\\par b", "a/b"},
        {"\\par ", "/"}, // a control word at the very end is cut off
        {"x\\sect y", "x#/y"},
        // Binary data, and data past the end of the buffer.
        {"X\\bin3 }\\}Y", "XY"},
        {"Z\\bin50 }}", "Z"},
        {"{\\fonttbl{\\f0\\fswiss Arial;}}{\\f0 Q\\par}", "Q/"},
        {"", ""},
    };
    std::unique_ptr<PD_Document> original = base();
    const std::string before = sketch(*original);
    ASSERT_EQ(before, "#/Hello/World");
    const std::vector<std::string> beforeUnits = listUnits(*original);
    DocPos first = 0;
    DocPos last = 0;
    ASSERT_TRUE(original->getBounds(UT_FALSE, first));
    ASSERT_TRUE(original->getBounds(UT_TRUE, last));
    for (const auto& c : cases)
        for (DocPos pos = first; pos <= last; pos++)
        {
            std::unique_ptr<PD_Document> doc = base();
            paste(*doc, pos, c.rtf);
            // Formatting marks that the document's editing leaves are not
            // the paste's content.
            std::string got = sketch(*doc);
            got.erase(std::remove(got.begin(), got.end(), '^'), got.end());
            const std::string expected = std::string(before).insert(pos, c.inserted);
            ASSERT_EQ(got, expected) << c.rtf << " at " << pos;
            const std::vector<std::string> pasted = listUnits(*doc);

            int steps = 0;
            while (doc->canDo(UT_TRUE) && doc->undoCmd(1))
                steps++;
            EXPECT_EQ(listUnits(*doc), beforeUnits) << c.rtf << " at " << pos;
            EXPECT_EQ(steps > 0, strlen(c.rtf) > 0) << c.rtf << " at " << pos;
            EXPECT_TRUE(doc->redoCmd(steps)) << c.rtf << " at " << pos;
            EXPECT_EQ(listUnits(*doc), pasted) << c.rtf << " at " << pos;
        }
}

TEST_F(RtfPaste, PastedTextTakesItsFormatting)
{
    std::unique_ptr<PD_Document> doc = base();
    paste(*doc, 4, "{\\b X}\\i1Z{\\fonttbl{\\f0\\fswiss Arial;}}\\f0 Q\\par\\qc\\sb120 W");
    ASSERT_EQ(sketch(*doc), "#/HeXZQ/Wllo/World");
    const std::vector<std::string> units = listUnits(*doc);
    const std::vector<std::string> x = unitsOf(units, 'X');
    ASSERT_EQ(x.size(), 1u);
    EXPECT_NE(x[0].find("font-weight=bold"), std::string::npos) << x[0];
    const std::vector<std::string> z = unitsOf(units, 'Z');
    ASSERT_EQ(z.size(), 1u);
    EXPECT_NE(z[0].find("font-style=italic"), std::string::npos) << z[0];
    EXPECT_NE(z[0].find("font-weight=normal"), std::string::npos) << z[0];
    const std::vector<std::string> q = unitsOf(units, 'Q');
    ASSERT_EQ(q.size(), 1u);
    EXPECT_NE(q[0].find("font-family=Arial"), std::string::npos) << q[0];

    // The paragraph mark the paste made carries the properties of the
    // paragraph after it; the text after the pasted mark, "llo", keeps its
    // own formatting.
    std::vector<std::string> blocks;
    for (const std::string& unit : units)
        if (unit.compare(0, 2, "B/") == 0)
            blocks.push_back(unit);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_NE(blocks[1].find("text-align=center"), std::string::npos) << blocks[1];
    EXPECT_NE(blocks[1].find("margin-top=0.0833in"), std::string::npos) << blocks[1];
    EXPECT_NE(unitsOf(units, 'l')[0].find("font-weight=normal"), std::string::npos);
}

TEST_F(RtfPaste, RefusedPastesChangeNothing)
{
    for (const char* rtf : {"abc}", "{\\'zz}", "x\\sect", "x\\par", "{\\fonttbl}"})
    {
        std::unique_ptr<PD_Document> doc = base();
        const StatusCode status = paste(*doc, 3, rtf);
        EXPECT_TRUE(status == STATUS_FAILED || strcmp(rtf, "{\\fonttbl}") == 0) << rtf;
        EXPECT_EQ(sketch(*doc), "#/Hello/World") << rtf;
    }
    // A position outside the document: refused, nothing goes in.
    std::unique_ptr<PD_Document> doc = base();
    EXPECT_EQ(paste(*doc, 1000, "abc\\par def"), STATUS_FAILED);
    EXPECT_EQ(sketch(*doc), "#/Hello/World");
    // No buffer, no range.
    IE_Imp_RTF imp(doc.get());
    EXPECT_EQ(imp.pasteFromBuffer(nullptr, nullptr, 0), STATUS_FAILED);
    PD_DocumentRange range = {doc.get(), 3, 3};
    EXPECT_EQ(imp.pasteFromBuffer(&range, nullptr, 5), STATUS_FAILED);
    EXPECT_EQ(sketch(*doc), "#/Hello/World");
}

} // namespace
