// The converter's output read back as a reader of RTF reads it: the golden
// outputs of the fixtures decoded with the code page their header declares
// (through the C library's converter, not ours) must give the documents'
// own text, folded only where the converter folds on purpose; and the
// framework's own RTF importer must read the same text from them.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "convert.h"
#include "ie_types.h"
#include "pd_Document.h"

#include "../common/cp1251_reference.h"
#include "../common/file_bytes.h"
#include "../common/require.h"
#include "../common/temp_dir.h"

namespace
{

const std::string kGolden = std::string(LEKVANO_FIXTURES) + "/golden/";

std::string utf8(uint32_t c)
{
    std::string s;
    if (c < 0x80)
    {
        s += static_cast<char>(c);
    }
    else if (c < 0x800)
    {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// The UTF-8 text of each byte of Windows-1251 as the C library reads it;
// "\xef\xbf\xbd" where it refuses the byte; empty without a converter.
std::vector<std::string> codePage()
{
    const std::map<int, uint32_t> table = cp1251Reference();
    if (table.empty())
        return {};
    std::vector<std::string> page(256, "\xef\xbf\xbd");
    for (const auto& entry : table)
        page[entry.first] = utf8(entry.second);
    return page;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexDigit(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A plain RTF reader: the text of the body as UTF-8, paragraphs and
// sections ending in "\n", tabs as "\t", page breaks as "\f".  Bytes and
// hexadecimal escapes are read in the code page given (by the header).
class RtfReader
{
public:
    explicit RtfReader(std::vector<std::string> page) : m_page(std::move(page)) {}

    std::string text(const std::string& rtf)
    {
        m_rtf = rtf;
        m_groups.assign(1, Group());
        m_out.clear();
        for (m_pos = 0; m_pos < m_rtf.size();)
        {
            const char c = m_rtf[m_pos];
            if (c == '{')
            {
                m_groups.push_back(m_groups.back());
                m_pos++;
            }
            else if (c == '}')
            {
                if (m_groups.size() > 1)
                    m_groups.pop_back();
                m_pos++;
            }
            else if (c == '\\')
            {
                escape();
            }
            else
            {
                if (c != '\r' && c != '\n')
                    emit(m_page[static_cast<unsigned char>(c)]);
                m_pos++;
            }
        }
        return m_out;
    }

private:
    struct Group
    {
        int uc = 1;         // characters a reader skips after a Unicode escape
        bool hidden = false; // a destination that holds no body text
    };

    void emit(const std::string& s)
    {
        if (m_groups.back().hidden)
            return;
        if (m_skip > 0)
        {
            m_skip--;
            return;
        }
        m_out += s;
    }

    void escape()
    {
        const char c = m_pos + 1 < m_rtf.size() ? m_rtf[m_pos + 1] : '\0';
        if (isLetter(c))
        {
            controlWord();
            return;
        }
        m_pos += 2;
        if (c == '\'')
        {
            const int hi = m_pos < m_rtf.size() ? hexDigit(m_rtf[m_pos]) : -1;
            const int lo = m_pos + 1 < m_rtf.size() ? hexDigit(m_rtf[m_pos + 1]) : -1;
            ASSERT_TRUE(hi >= 0 && lo >= 0) << "broken hexadecimal escape at " << m_pos;
            m_pos += 2;
            emit(m_page[hi * 16 + lo]);
        }
        else if (c == '*')
            m_groups.back().hidden = true;
        else if (c == '~')
            emit(utf8(0x00A0));
        else if (c == '-')
            emit(utf8(0x00AD));
        else
            emit(std::string(1, c));
    }

    void controlWord()
    {
        size_t p = m_pos + 1;
        std::string word;
        while (p < m_rtf.size() && isLetter(m_rtf[p]))
            word += m_rtf[p++];
        bool negative = false;
        long param = 0;
        bool hasParam = false;
        if (p < m_rtf.size() && m_rtf[p] == '-')
        {
            negative = true;
            p++;
        }
        while (p < m_rtf.size() && isDigit(m_rtf[p]))
        {
            param = param * 10 + (m_rtf[p++] - '0');
            hasParam = true;
        }
        if (negative)
            param = -param;
        if (p < m_rtf.size() && m_rtf[p] == ' ')
            p++;
        m_pos = p;

        if (word == "par" || word == "sect")
            emit("\n");
        else if (word == "tab")
            emit("\t");
        else if (word == "page" || word == "pagebb")
            emit("\f");
        else if (word == "line")
            emit("\v");
        else if (word == "uc" && hasParam)
            m_groups.back().uc = static_cast<int>(param);
        else if (word == "u" && hasParam)
        {
            emit(utf8(static_cast<uint32_t>(param < 0 ? param + 65536 : param)));
            m_skip = m_groups.back().uc;
        }
        else if (word == "fonttbl" || word == "colortbl" || word == "pict")
            m_groups.back().hidden = true;
    }

    std::vector<std::string> m_page;
    std::string m_rtf;
    size_t m_pos = 0;
    std::vector<Group> m_groups;
    int m_skip = 0;
    std::string m_out;
};

std::vector<std::string> paragraphsOf(const std::string& text)
{
    std::vector<std::string> paragraphs;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        paragraphs.push_back(text.substr(start, end - start));
    paragraphs.push_back(text.substr(start));
    return paragraphs;
}

// The paragraphs of a golden output as a reader of its declared code page
// sees them.
std::vector<std::string> readBack(const char* golden)
{
    const std::string rtf = readBinary(kGolden + golden);
    EXPECT_EQ(rtf.find("{\\rtf1\\ansi\\ansicpg1251\\deff0"), 0u) << golden;
    std::vector<std::string> page = codePage();
    if (page.empty())
        return {};
    return paragraphsOf(RtfReader(std::move(page)).text(rtf));
}

// True when the bytes are well-formed UTF-8 to the C library's converter.
bool decodesAsUtf8(const std::string& bytes)
{
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string in = bytes;
    std::vector<char> out(4 * in.size() + 4);
    char* pin = &in[0];
    char* pout = out.data();
    size_t inLeft = in.size();
    size_t outLeft = out.size();
    const bool ok = iconv(cd, &pin, &inLeft, &pout, &outLeft) != static_cast<size_t>(-1) &&
                    inLeft == 0;
    iconv_close(cd);
    return ok;
}

// The paragraphs of a file read as type and saved by the framework's UTF-8
// exporter.
std::vector<std::string> textThroughFramework(const std::string& path, int type)
{
    TempDir temp("lekvano-readback");
    EXPECT_TRUE(temp.ok());
    const std::string out = temp.path("text.txt");
    PD_Document doc;
    EXPECT_EQ(doc.readFromFile(path.c_str(), type), STATUS_OK) << path;
    EXPECT_EQ(doc.saveAs(out.c_str(), FILETYPE_UTF8), STATUS_OK) << path;
    const std::string bytes = readBinary(out);
    EXPECT_TRUE(decodesAsUtf8(bytes)) << path;
    // Each paragraph ends in a line end, as text files end lines on Windows.
    std::string text;
    for (size_t i = 0; i < bytes.size(); i++)
        if (bytes[i] != '\r' || i + 1 == bytes.size() || bytes[i + 1] != '\n')
            text += bytes[i];
    EXPECT_TRUE(!text.empty() && text.back() == '\n') << path;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return paragraphsOf(text);
}

// The paragraphs of a golden output read by the framework's RTF importer.
std::vector<std::string> readThroughFramework(const char* golden)
{
    return textThroughFramework(kGolden + golden, FILETYPE_RTF);
}

TEST(ReadBack, EveryLetterOfTheCodePageAndBeyond)
{
    if (codePage().empty())
        LEKVANO_MISSING("the C library has no CP1251 converter");
    const std::vector<std::string> expected = {
        "Зміст",
        "Російський текст\t2",
        "Український текст\t3",
        "Знаки й таблиця\t4",
        "Сторінка номер 1 у посиланні, і текст після нього.",
        "\fРосійський текст",
        "Ёжик ещё раз нашёл её ёлку; всё Щёлково знает, что Фёдор пьёт чёрный чай.",
        "Вязь: Ђ ђ Ѓ ѓ Љ љ Њ њ Ќ ќ Ћ ћ Џ џ Ў ў Ј ј Ѕ ѕ.",
        "\fУкраїнський текст",
        "Ґава ґелґоче на ґанку, а ґудзик лежить у Ґорґанах.",
        // Dashes and quotation marks are folded on purpose.
        "Івано-Франківськ, Кам\"янець-Подільський; напів\u00adпрозорий, пере\u00adкладений.",
        "Цей рядок набрано шрифтом з кириличною назвою.",
        "\fЗнаки й таблиця",
        "Знаки: № 5 … € 10 ‰ • ™ † ‡ ‹ › § © ® ° ± ¶ · µ ¤ ¦ ¬ 1\u00a0000.",
        "Latin: café, crème brûlée, Müller, Straße, 3×4, à la carte, naïve.",
        "Other: 中文, Ωμέγα, ₴ 100, ✓.",
        // Cell texts stay apart; a row's end adds no paragraph.
        "Параметры\t",
        "Условия\t",
        "Ёмкость\t",
        "не менее 5 л\t",
        "Кінець.",
    };
    EXPECT_EQ(readBack("reading.rtf"), expected);
}

TEST(ReadBack, CyrillicFoldedWhereMeant)
{
    if (codePage().empty())
        LEKVANO_MISSING("the C library has no CP1251 converter");
    const std::vector<std::string> expected = {
        "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ",
        "абвгдежзийклмнопрстуфхцчшщъыьэюя",
        "Є є І і Ї ї",
        "Ё ё Ґ ґ",
        "Риси: - - - - - -",
        "Лапки: \" \" \" \" \" \" \" \" \" \"",
        "Їжак з\"їв ґудзик, а Євгенія знайшла його під ліжком - \"ось він!\", сказала вона.",
        "Съешь же ещё этих мягких французских булок, да выпей чаю - \"так говорят наборщики\".",
        "Latin text: The quick brown fox jumps over the lazy dog.",
        "Цифри: 0123456789",
        "Знаки: \\ { } \\par {\\b x}",
        "Табуляція:\tпісля табуляції",
    };
    EXPECT_EQ(readBack("cyrillic.rtf"), expected);
}

// The framework's own RTF importer reads the converter's Cyrillic output in
// the code page it declares, as the plain reader above does.
TEST(ReadBack, ThroughTheFrameworksImporter)
{
    if (codePage().empty())
        LEKVANO_MISSING("the C library has no CP1251 converter");
    for (const char* golden : {"cyrillic.rtf", "letter_uk.rtf", "reading.rtf", "formatting.rtf"})
    {
        const std::vector<std::string> expected = readBack(golden);
        ASSERT_GT(expected.size(), 5u) << golden;
        EXPECT_EQ(readThroughFramework(golden), expected) << golden;
    }
}

// Text the Word file hides (in a paragraph, a table cell, a field's result
// and a note) stays hidden when the converter's output is read back by the
// framework: the text is that of the Word file saved as text directly.
TEST(ReadBack, HiddenTextStaysHiddenThroughTheConvertersOutput)
{
    TempDir temp("lekvano-hidden");
    ASSERT_TRUE(temp.ok());
    const std::string word = std::string(LEKVANO_FIXTURES) + "/hidden_text.doc";
    std::string exported = temp.path("exported.rtf");
    std::string converted = temp.path("converted.rtf");
    {
        PD_Document doc;
        ASSERT_EQ(doc.readFromFile(word.c_str(), FILETYPE_MSWORD_97), STATUS_OK);
        ASSERT_EQ(doc.saveAs(exported.c_str(), FILETYPE_RTF), STATUS_OK);
    }
    ASSERT_EQ(convert(&exported[0], &converted[0]), 0);
    const std::vector<std::string> direct = textThroughFramework(word, FILETYPE_MSWORD_97);
    ASSERT_GT(direct.size(), 5u);
    EXPECT_EQ(textThroughFramework(converted, FILETYPE_RTF), direct);
}

} // namespace
