// The Word importer's paragraph and run formatting as the file holds it:
// indents in either property code, tab stops with their alignment, styles
// deeper in their chain of bases than the Word library follows.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "pd_Document.h"

#include "../common/file_bytes.h"
#include "../common/require.h"
#include "../common/temp_dir.h"
#include "../common/walk_listener.h"
#include "word_items.h"

namespace
{

typedef WalkItem Item;

std::string fixture(const char* name) { return std::string(LEKVANO_FIXTURES) + "/" + name; }

std::vector<Item> readWord(const std::string& path)
{
    PD_Document doc;
    EXPECT_EQ(doc.readFromFile(path.c_str(), FILETYPE_MSWORD_97), STATUS_OK) << path;
    return recordWalk(doc);
}

// The bytes with the first occurrence of from replaced by to (of the same
// length); empty when from is not there.
std::string replaced(std::string bytes, const std::string& from, const std::string& to)
{
    const size_t at = bytes.find(from);
    if (at == std::string::npos || from.size() != to.size())
        return std::string();
    return bytes.replace(at, from.size(), to);
}

class WordParagraphs : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.ok()); }
    std::vector<Item> readBytes(const std::string& bytes)
    {
        EXPECT_FALSE(bytes.empty());
        return readWord(m_temp.write("changed.doc", bytes));
    }
    TempDir m_temp{"lekvano-wordpara"};
};

struct Indents
{
    const char16_t* text;
    const char* left;
    const char* right;
    const char* firstLine;
};

void expectIndents(const std::vector<Item>& items, const Indents& e)
{
    const Item* block = blockWith(items, e.text);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(prop(block, "margin-left"), e.left) << std::string(e.left);
    EXPECT_EQ(prop(block, "margin-right"), e.right);
    EXPECT_EQ(prop(block, "text-indent"), e.firstLine);
}

} // namespace

// LibreOffice writes indents only with the later property codes, in the
// paragraph's own format and in its style's.
TEST(WordParagraphFormats, IndentsOfLibreOfficesCodes)
{
    const std::vector<Item> items = readWord(fixture("indents.doc"));
    const Indents cases[] = {
        // 2 cm left, 3 cm right, 1 cm first line, given directly.
        {u"Прямі відступи", "0.7875in", "1.1812in", "0.3937in"},
        // The style's 1.5 cm, 1 cm and -0.5 cm.
        {u"Відступи стилю", "0.5903in", "0.3937in", "-0.1965in"},
        // LibreOffice writes the three together, so a style based on it
        // that gives 3 cm left gives the other two as 0 (and so reads
        // the file back); so does a paragraph's own 4 cm over its style.
        {u"Стиль на основі", "1.1812in", "<none>", "<none>"},
        {u"Лівий відступ абзацу", "1.5750in", "<none>", "<none>"},
        {u"Без відступів", "<none>", "<none>", "<none>"},
    };
    for (const Indents& c : cases)
        expectIndents(items, c);
}

// Where the file gives an indent in both codes, the later one stands, as
// Word applies properties in order.
TEST_F(WordParagraphs, LaterOfBothIndentCodesStands)
{
    const std::string file = readBinary(fixture("indents.doc"));
    // The direct indents: left 1134, right 1701, first line 567 twips.
    const std::string direct("\x5e\x84\x6e\x04\x5d\x84\xa5\x06\x60\x84\x37\x02", 12);
    const struct
    {
        const char* what;
        std::string codes;
        Indents expected;
    } cases[] = {
        {"Word 97 left code after the later one",
         std::string("\x5e\x84\x6e\x04\x0f\x84\x2c\x01\x60\x84\x37\x02", 12),
         {u"Прямі відступи", "0.2083in", "<none>", "0.3937in"}},
        {"later left code after the Word 97 one",
         std::string("\x0f\x84\x2c\x01\x5e\x84\x6e\x04\x11\x84\x37\x02", 12),
         {u"Прямі відступи", "0.7875in", "<none>", "0.3937in"}},
        {"Word 97 codes alone",
         std::string("\x0f\x84\x6e\x04\x0e\x84\xa5\x06\x11\x84\x37\x02", 12),
         {u"Прямі відступи", "0.7875in", "1.1812in", "0.3937in"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        expectIndents(readBytes(replaced(file, direct, c.codes)), c.expected);
    }
}

// A style's stops keep their alignment; a paragraph's own format clears
// one of them and adds another.
TEST(WordParagraphFormats, TabStopsKeepTheirAlignment)
{
    const std::vector<Item> items = readWord(fixture("tab_stops.doc"));
    EXPECT_EQ(prop(blockWith(items, u"Центр"), "tabstops"),
              "1.1812in/L,2.9528in/C,4.7243in/R,5.9056in/D");
    EXPECT_EQ(prop(blockWith(items, u"Без центру"), "tabstops"),
              "1.1812in/L,1.9688in/R,4.7243in/R,5.9056in/D");
}

// Thirteen styles, each based on the one before; the first is 14 pt bold
// Arial, centred with spacing, the fourth indents, the seventh is italic.
// The library zeroes the records of the last two.
TEST(WordParagraphFormats, EveryLevelOfADeepStyleChain)
{
    const std::vector<Item> items = readWord(fixture("style_chain.doc"));
    const Item* first = blockWith(items, u"Абзац рівня 0.");
    ASSERT_NE(first, nullptr);
    for (int level = 0; level <= 12; level++)
    {
        SCOPED_TRACE(level);
        const std::u16string text = u"Абзац рівня " + std::u16string(1, u'0' + level % 10);
        const std::u16string name =
            level < 10 ? text + u"." : u"Абзац рівня 1" + std::u16string(1, u'0' + level % 10) + u".";
        const Item* block = blockWith(items, name);
        const Item* run = runWith(items, name);
        ASSERT_NE(block, nullptr);
        PropMap expected = first->props;
        if (level >= 3)
            expected["margin-left"] = "0.3937in";
        EXPECT_EQ(block->props, expected);
        EXPECT_EQ(prop(run, "font-size"), "14pt");
        EXPECT_EQ(prop(run, "font-weight"), "bold");
        EXPECT_EQ(prop(run, "font-family"), "Arial");
        EXPECT_EQ(prop(run, "font-style"), level >= 6 ? "italic" : "<none>");
    }
    EXPECT_EQ(prop(first, "text-align"), "center");
    EXPECT_EQ(prop(first, "margin-top"), "8pt");
    EXPECT_EQ(prop(first, "margin-bottom"), "5pt");
    // A run's own format on top of the deepest style.
    const Item* underlined = runWith(items, u"підкреслене слово");
    EXPECT_EQ(prop(underlined, "text-decoration"), "underline");
    EXPECT_EQ(prop(underlined, "font-size"), "14pt");
    EXPECT_EQ(prop(underlined, "font-weight"), "bold");
    EXPECT_EQ(prop(runWith(items, u"Звичайний абзац"), "font-size"), "12pt");
}

// A based-on chain that loops back ends where it meets itself: the file
// converts at once, and no run comes out at 0 pt.
TEST_F(WordParagraphs, BasedOnLoopsEnd)
{
    const std::string file = readBinary(fixture("style_chain.doc"));
    // A style's definition: identifier, then kind (4 bits) and base (12),
    // ..., ten bytes in all, then its name's length and characters.
    auto definitionOf = [&](const std::u16string& name) {
        std::string pattern(1, char(name.size()));
        pattern += '\0';
        for (char16_t c : name)
            pattern += char(c & 0xFF), pattern += char(c >> 8);
        const size_t at = file.find(pattern);
        return at == std::string::npos ? at : at - 10;
    };
    auto baseOf = [&](size_t definition) {
        return (uint8_t(file[definition + 2]) | uint8_t(file[definition + 3]) << 8) >> 4;
    };
    const size_t level0 = definitionOf(u"Рівень 0");
    const size_t level1 = definitionOf(u"Рівень 1");
    const size_t level6 = definitionOf(u"Рівень 6");
    ASSERT_NE(level0, std::string::npos);
    ASSERT_NE(level1, std::string::npos);
    ASSERT_NE(level6, std::string::npos);
    const int istd0 = baseOf(level1);
    const struct
    {
        const char* what;
        int base;
    } cases[] = {
        {"level 0 based on itself", istd0},
        {"level 0 based on level 5", int(baseOf(level6))},
        {"level 0 based on level 12", istd0 + 12},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string bytes = file;
        const unsigned word = (uint8_t(bytes[level0 + 2]) & 0x0F) | unsigned(c.base) << 4;
        bytes[level0 + 2] = char(word & 0xFF);
        bytes[level0 + 3] = char(word >> 8);
        const std::vector<Item> items = readBytes(bytes);
        size_t runs = 0;
        for (const Item& item : items)
            if (item.kind == Item::Text)
            {
                runs++;
                EXPECT_NE(prop(&item, "font-size"), "0pt");
            }
        EXPECT_GT(runs, 13u);
    }
}

// Files of the public corpus: two that hold their indents only in the
// later codes, and lists whose levels give their paragraphs' indents, in
// either code.
TEST(WordParagraphFormats, CorpusFilesIndentedByStylesAndLists)
{
    const struct
    {
        const char* file;
        size_t indented;
        // How many paragraphs have this left and first-line indent.
        const char* left;
        const char* firstLine;
        size_t withThese;
    } cases[] = {
        {"poi_footnote.doc", 2, "0.1965in", "-0.1965in", 2},
        // A list paragraph: the style's left indent, the level's first line.
        {"tika_testWORD_various.doc", 6, "0.5000in", "-0.2500in", 6},
        {"poi_ob_is.doc", 132, "0.2500in", "-0.2500in", 54},
        {"tika_testWORD_numbered_list.doc", 55, "1.0000in", "-0.2500in", 13},
    };
    for (const auto& c : cases)
    {
        const std::string path = std::string(LEKVANO_CORPUS) + "/" + c.file;
        if (!std::ifstream(path))
            LEKVANO_MISSING(std::string("no corpus file ") + c.file);
        size_t indented = 0;
        size_t withThese = 0;
        for (const Item& item : readWord(path))
        {
            if (item.kind != Item::Block)
                continue;
            const auto left = item.props.find("margin-left");
            const auto firstLine = item.props.find("text-indent");
            if (left != item.props.end() || firstLine != item.props.end() ||
                item.props.count("margin-right"))
                indented++;
            if (left != item.props.end() && left->second == c.left &&
                firstLine != item.props.end() && firstLine->second == c.firstLine)
                withThese++;
        }
        EXPECT_EQ(indented, c.indented) << c.file;
        EXPECT_EQ(withThese, c.withThese) << c.file;
    }
}
