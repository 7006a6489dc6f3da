// Pasting RTF and text into small documents at every position and past the
// end: the pasted text lands inside a paragraph and is all kept, a paste
// where nothing may go is refused with the document unchanged, and every
// document a paste leaves saves in the native format and reads back alike.
// And the work of a large paste grows with the pasted text alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ie_imp_RTF.h"
#include "ie_imp_Text.h"
#include "ie_imp_UTF8.h"
#include "pd_Document.h"
#include "pt_PieceTable.h"

#include "../common/doc_listing.h"
#include "../common/temp_dir.h"

namespace
{

enum PasteKind
{
    PASTE_RTF,
    PASTE_TEXT,
    PASTE_UTF8
};

StatusCode paste(PD_Document& doc, PasteKind kind, DocPos pos, std::string bytes)
{
    std::unique_ptr<IE_Imp> imp;
    switch (kind)
    {
    case PASTE_RTF: imp.reset(new IE_Imp_RTF(&doc)); break;
    case PASTE_TEXT: imp.reset(new IE_Imp_Text(&doc)); break;
    case PASTE_UTF8: imp.reset(new IE_Imp_UTF8(&doc)); break;
    }
    PD_DocumentRange range = {&doc, pos, pos};
    return imp->pasteFromBuffer(&range, reinterpret_cast<unsigned char*>(&bytes[0]),
                                (unsigned int)bytes.size());
}

// The sketch without formatting marks and with tabs as themselves: one
// character per position.
std::string content(PD_Document& doc)
{
    std::string s = sketch(doc);
    s.erase(std::remove(s.begin(), s.end(), '^'), s.end());
    for (size_t at = s.find("\\u0009"); at != std::string::npos; at = s.find("\\u0009", at))
        s.replace(at, 6, "\t");
    return s;
}

// Text never follows a section mark directly.
bool textInParagraphs(const std::string& s)
{
    for (size_t i = 0; i < s.size(); i++)
        if (s[i] == '#' && (i + 1 == s.size() || s[i + 1] != '/'))
            return false;
    return true;
}

class Paste : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.ok()); }

    std::unique_ptr<PD_Document> load(const std::string& rtf)
    {
        std::unique_ptr<PD_Document> doc(new PD_Document);
        EXPECT_EQ(doc->readFromFile(m_temp.write("base.rtf", rtf).c_str(), FILETYPE_RTF),
                  STATUS_OK);
        return doc;
    }

    TempDir m_temp{"paste"};
};

// Every base document, every paste, every position up to two past the end.
TEST_F(Paste, AtEveryPositionTextIsKeptInsideParagraphs)
{
    const struct
    {
        const char* name;
        const char* rtf;
        const char* content;
        std::map<DocPos, DocPos> moved; // positions no paragraph holds
    } bases[] = {
        {"paragraphs", "{\\rtf1 Hello\\par World}", "#/Hello/World", {{0, 2}, {1, 2}}},
        {"sections", "{\\rtf1 Hello\\sect World}", "#/Hello#/World", {{0, 2}, {1, 2}, {8, 9}}},
        {"empty paragraphs", "{\\rtf1 \\par\\par x}", "#///x", {{0, 2}, {1, 2}}},
        {"empty sections", "{\\rtf1 a\\sect\\sect b}", "#/a#/#/b",
         {{0, 2}, {1, 2}, {4, 5}, {6, 7}}},
        {"table cells", "{\\rtf1 a\\cell b\\cell\\row c}", "#/a\tb\t/c", {{0, 2}, {1, 2}}},
        {"empty", "{\\rtf1}", "#/", {{0, 2}, {1, 2}}},
    };
    const struct
    {
        PasteKind kind;
        const char* bytes;
        const char* inserted;
    } pastes[] = {
        {PASTE_RTF, "{\\b X}Y\\par Z", "XY/Z"},
        {PASTE_RTF, "p\\sect q", "p#/q"},
        {PASTE_TEXT, "A\nB", "A/B"},
        {PASTE_UTF8, "\r\nC\n", "C"},
    };
    for (const auto& base : bases)
    {
        const std::string before = content(*load(base.rtf));
        ASSERT_EQ(before, base.content) << base.name;
        const DocPos end = (DocPos)before.size();
        for (const auto& p : pastes)
            for (DocPos pos = 0; pos <= end + 2; pos++)
            {
                const std::string what = std::string(base.name) + " + " + p.bytes + " at " +
                                         std::to_string(pos);
                std::unique_ptr<PD_Document> doc = load(base.rtf);
                const StatusCode status = paste(*doc, p.kind, pos, p.bytes);
                if (pos > end)
                {
                    EXPECT_EQ(status, STATUS_FAILED) << what;
                    EXPECT_EQ(content(*doc), before) << what;
                    continue;
                }
                ASSERT_EQ(status, STATUS_OK) << what;
                const auto moved = base.moved.find(pos);
                const DocPos at = moved == base.moved.end() ? pos : moved->second;
                const std::string got = content(*doc);
                EXPECT_EQ(got, std::string(before).insert(at, p.inserted)) << what;
                EXPECT_TRUE(textInParagraphs(got)) << what << ": " << got;

                const std::string saved = m_temp.path("pasted.sqx");
                ASSERT_EQ(doc->saveAs(saved.c_str(), FILETYPE_NATIVE), STATUS_OK) << what;
                PD_Document back;
                ASSERT_EQ(back.readFromFile(saved.c_str(), FILETYPE_NATIVE), STATUS_OK) << what;
                EXPECT_EQ(content(back), got) << what;
            }
    }
}

// A document whose last section holds no paragraph, assembled by appends.
class OddDocument : public PD_Document
{
public:
    explicit OddDocument(bool bEditable)
    {
        m_pPieceTable = new pt_PieceTable(this);
        m_pPieceTable->setPieceTableState(PTSTATE_LOADING);
        const UT_UCS2Char ab[] = {'a', 'b'};
        m_pPieceTable->appendStrux(STRUX_SECTION, nullptr);
        m_pPieceTable->appendStrux(STRUX_BLOCK, nullptr);
        m_pPieceTable->appendSpan(ab, 2);
        m_pPieceTable->appendStrux(STRUX_SECTION, nullptr);
        if (bEditable)
            m_pPieceTable->setPieceTableState(PTSTATE_EDITING);
    }
};

// Where a paste goes: from behind a section mark with no paragraph after it,
// to the end of the paragraph before; nowhere in a document not yet
// editable.
TEST_F(Paste, PositionsOutsideParagraphs)
{
    OddDocument doc(true);
    ASSERT_EQ(content(doc), "#/ab#");
    const struct
    {
        DocPos pos;
        bool ok;
        DocPos at;
    } cases[] = {
        {0, true, 2}, {1, true, 2}, {2, true, 2}, {4, true, 4}, {5, true, 4}, {6, false, 0},
    };
    for (const auto& c : cases)
    {
        DocPos at = 99;
        EXPECT_EQ(doc.getPastePosition(c.pos, &at) == UT_TRUE, c.ok) << c.pos;
        if (c.ok)
        {
            EXPECT_EQ(at, c.at) << c.pos;
        }
    }
    ASSERT_EQ(paste(doc, PASTE_TEXT, 5, "xy"), STATUS_OK);
    EXPECT_EQ(content(doc), "#/abxy#");

    OddDocument loading(false);
    DocPos at = 0;
    EXPECT_FALSE(loading.getPastePosition(2, &at));
    EXPECT_EQ(paste(loading, PASTE_RTF, 2, "x"), STATUS_FAILED);
    EXPECT_EQ(paste(loading, PASTE_TEXT, 2, "x"), STATUS_FAILED);
}

// The piece table with the count of the steps its position lookups take.
class CountingPieceTable : public pt_PieceTable
{
public:
    using pt_PieceTable::pt_PieceTable;
    uint64_t steps() const { return m_fragments.getSteps(); }
};

// "Hello", then paragraphs paragraphs of "World" after it.
class CountingDocument : public PD_Document
{
public:
    explicit CountingDocument(int paragraphs)
    {
        m_pCounting = new CountingPieceTable(this);
        m_pPieceTable = m_pCounting;
        m_pPieceTable->setPieceTableState(PTSTATE_LOADING);
        const UT_UCS2Char hello[] = {'H', 'e', 'l', 'l', 'o'};
        const UT_UCS2Char world[] = {'W', 'o', 'r', 'l', 'd'};
        m_pPieceTable->appendStrux(STRUX_SECTION, nullptr);
        m_pPieceTable->appendStrux(STRUX_BLOCK, nullptr);
        m_pPieceTable->appendSpan(hello, 5);
        for (int i = 0; i < paragraphs; i++)
        {
            m_pPieceTable->appendStrux(STRUX_BLOCK, nullptr);
            m_pPieceTable->appendSpan(world, 5);
        }
        m_pPieceTable->setPieceTableState(PTSTATE_EDITING);
    }
    uint64_t steps() const { return m_pCounting->steps(); }

private:
    CountingPieceTable* m_pCounting;
};

// Many pasted paragraphs: a few dozen position lookups per pasted paragraph,
// each of steps in the order of the logarithm of the document's size,
// however much of the document follows the position and however many
// paragraphs went in before.
TEST_F(Paste, WorkGrowsWithThePastedTextAlone)
{
    const int n = 20000;
    std::string rtf;
    std::string text;
    for (int i = 0; i < n; i++)
    {
        rtf += (i % 2) ? "{\\b para}\\par " : "para\\par ";
        text += "line\n";
    }
    const struct
    {
        PasteKind kind;
        const std::string& bytes;
    } cases[] = {{PASTE_RTF, rtf}, {PASTE_TEXT, text}, {PASTE_UTF8, text}};
    for (const auto& c : cases)
        for (int tail : {1, n})
        {
            CountingDocument doc(tail);
            const uint64_t before = doc.steps();
            ASSERT_EQ(paste(doc, c.kind, 4, c.bytes), STATUS_OK);
            DocPos end = 0;
            ASSERT_TRUE(doc.getBounds(UT_TRUE, end));
            EXPECT_LE(doc.steps() - before, 32u * n * std::log2(double(end)))
                << c.kind << " " << tail;
            // Every pasted paragraph is in, its text and its mark; the text
            // paste's first line joins "Hello".
            const DocPos pasted = c.kind == PASTE_RTF ? 5 * n : 5 * n - 1;
            EXPECT_EQ(end, 2u + 5 + 6 * (DocPos)tail + pasted) << c.kind;
        }
}

} // namespace
