// The Word importer: character flow and fields through the library's
// callbacks, the property texts of sections, paragraphs and runs, pictures,
// and whole files read through the document.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <new>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "ie_imp.h"
#include "pd_Document.h"
#include "pp_AttrProp.h"
#include "pt_PieceTable.h"
#include "ut_bytebuf.h"

#include "../common/file_bytes.h"
#include "../common/lekvano_run.h"
#include "../common/loading_doc.h"
#include "../common/require.h"
#include "../common/temp_dir.h"
#include "../common/walk_listener.h"
#include "word_comment_tables.h"
#include "word_items.h"
#include "word_pieces.h"

// Last: the library's header defines short macros.
#include <wv.h>

#include "ie_imp_MsWord_97.h"
#include "ie_imp_MsWord_97_notes.h"
#include "ie_imp_MsWord_97_runfonts.h"

// Allocation failures on demand: when armed with n, the allocation after n
// more throws (std::bad_alloc, or another exception when asked for), once.
namespace
{
long g_allocationsBeforeFailure = -1;
bool g_failWithOtherException = false;
long g_allocations = 0;
} // namespace

void* operator new(std::size_t size)
{
    g_allocations++;
    if (g_allocationsBeforeFailure >= 0 && g_allocationsBeforeFailure-- == 0)
    {
        if (g_failWithOtherException)
            throw std::runtime_error("injected");
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The replacement's own pair: what it took with malloc it gives back here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

// The Word-file library (1.2.9) loses the formatting pages of documents with
// complex text when it reads the next such document in the same process;
// its own allocations are not this program's findings.
extern "C" const char* __lsan_default_suppressions() { return "leak:wvMalloc\n"; }

namespace
{

typedef std::map<std::string, std::string> Props;

typedef LoadingDocument LoadingDoc;

typedef WalkItem Item;

std::vector<Item> walk(PD_Document& doc)
{
    return recordWalk(doc);
}

std::vector<Item> itemsOfKind(const std::vector<Item>& items, Item::Kind kind)
{
    std::vector<Item> out;
    for (const Item& item : items)
        if (item.kind == kind)
            out.push_back(item);
    return out;
}

std::u16string allText(const std::vector<Item>& items)
{
    std::u16string text;
    for (const Item& item : items)
        text += item.text;
    return text;
}

// The text of each paragraph, in order.
std::vector<std::u16string> paragraphs(const std::vector<Item>& items)
{
    std::vector<std::u16string> out;
    for (const Item& item : items)
    {
        if (item.kind == Item::Block)
            out.emplace_back();
        else if (item.kind == Item::Text && !out.empty())
            out.back() += item.text;
    }
    return out;
}

// The paragraphs that hold text: the stories after the body leave empty
// ones between them.
std::vector<std::u16string> nonEmptyParagraphs(const std::vector<Item>& items)
{
    std::vector<std::u16string> out = paragraphs(items);
    out.erase(std::remove(out.begin(), out.end(), std::u16string()), out.end());
    return out;
}

// Text that follows a section mark before the section's first paragraph
// mark, or comes before any mark.
std::u16string textOutsideParagraphs(const std::vector<Item>& items)
{
    std::u16string text;
    bool inParagraph = false;
    for (const Item& item : items)
    {
        if (item.kind == Item::Section || item.kind == Item::Block)
            inParagraph = item.kind == Item::Block;
        else if (!inParagraph)
            text += item.text.empty() ? u"<object>" : item.text;
    }
    return text;
}

std::string fixture(const char* name) { return std::string(LEKVANO_FIXTURES) + "/" + name; }

// The elements of a Word fixture read into a document.
std::vector<Item> fixtureItems(const char* name)
{
    PD_Document doc;
    EXPECT_EQ(doc.readFromFile(fixture(name).c_str(), FILETYPE_MSWORD_97), STATUS_OK) << name;
    return walk(doc);
}

// The callbacks reached directly, as the library reaches them during a walk.
class WordCallbacks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(doc.appendStrux(STRUX_SECTION, nullptr));
        ASSERT_TRUE(doc.appendStrux(STRUX_BLOCK, nullptr));
        memset(&ps, 0, sizeof(ps));
        ps.userData = &imp;
    }

    void chars(const std::u16string& text, U8 type = 0, U16 lid = 0x0409)
    {
        for (char16_t c : text)
            CharProc(&ps, (U16)c, type, lid);
    }
    void end() { DocProc(&ps, DOCEND); }

    LoadingDoc doc;
    IE_Imp_MsWord_97 imp{&doc};
    wvParseStruct ps;
};

TEST_F(WordCallbacks, TextReachesTheDocumentInAppendsOfAtMost256)
{
    const std::u16string text(300, u'x');
    chars(text.substr(0, 255));
    EXPECT_EQ(allText(walk(doc)).size(), 0u);
    chars(text.substr(255, 1));
    EXPECT_EQ(allText(walk(doc)).size(), 256u);
    chars(text.substr(256));
    EXPECT_EQ(allText(walk(doc)).size(), 256u);
    end();
    EXPECT_EQ(allText(walk(doc)), text);
}

TEST_F(WordCallbacks, ControlCharactersAreMapped)
{
    // Cell marks go on as they are: the exporter decides what they become.
    chars(u"a\rb\x0b" u"c\x0e" u"d\x0c" u"e\x07" u"f");
    end();
    EXPECT_EQ(allText(walk(doc)), u"ab\nc\x0b" u"d\x0c" u"e\x07" u"f");
}

TEST_F(WordCallbacks, WordHyphensBecomeTheirCharacters)
{
    // Non-breaking hyphen and optional hyphen, 16-bit and through a code page.
    chars(u"Івано\x1e" u"Франківськ напів\x1f" u"прозорий");
    CharProc(&ps, 0x1e, 1, 0x0419);
    CharProc(&ps, 0x1f, 1, 0x0409);
    end();
    EXPECT_EQ(allText(walk(doc)), u"Івано\u2011Франківськ напів\u00adпрозорий\u2011\u00ad");
}

TEST_F(WordCallbacks, EightBitCharactersGoThroughTheCodePage)
{
    struct
    {
        U16 ch;
        U16 lid;
        char16_t expected;
    } cases[] = {
        {0xC0, 0x0419, u'\u0410'}, {0xAA, 0x0422, u'\u0404'}, {0xBF, 0x0422, u'\u0457'},
        {0xB2, 0x0422, u'\u0406'}, {0x92, 0x0409, u'\u2019'},
    };
    for (const auto& c : cases)
        CharProc(&ps, c.ch, 1, c.lid);
    // A 16-bit 0x0092 is kept as it is.
    CharProc(&ps, 0x0092, 0, 0x0409);
    end();
    EXPECT_EQ(allText(walk(doc)), u"\u0410\u0404\u0457\u0406\u2019\u0092");
}

TEST_F(WordCallbacks, FieldsKeepOnlyTheirResults)
{
    struct
    {
        std::u16string input;
        std::u16string expected;
    } cases[] = {
        {u"p.\x13PAGE\x14" u"3\x15!", u"p.3!"},
        // A field in a result: the outer result goes on after it.
        {u"\x13HYPERLINK x\x14see p.\x13PAGE\x14" u"7\x15 here\x15.", u"see p.7 here."},
        {u"\x13TOC\x14" u"A\t\x13PAGEREF a\x14" u"1\x15\nB\t\x13PAGEREF b\x14" u"2\x15\x15|",
         u"A\t1\nB\t2|"},
        // Three levels, the innermost in the middle one's instruction: its
        // result is instruction text too.
        {u"\x13" u"A\x14" u"a\x13" u"B\x13" u"C\x14" u"c\x15" u"b\x14" u"r\x15" u"s\x15" u"t",
         u"arst"},
        {u"\x13INCLUDE \x13PAGE\x14" u"9\x15 more\x14R\x15", u"R"},
        // A field inside the instruction: nothing before the outer separator.
        {u"\x13INCLUDE \x13PAGE\x15 more\x14R\x15", u"R"},
        // A stray end drops text until a separator or a begin.
        {u"\x15" u"ab\x14" u"c\x15" u"d", u"c"},
        {u"\x15" u"ab\x13" u"c", u"c"},
    };
    for (const auto& c : cases)
    {
        LoadingDoc d;
        ASSERT_TRUE(d.appendStrux(STRUX_SECTION, nullptr));
        ASSERT_TRUE(d.appendStrux(STRUX_BLOCK, nullptr));
        IE_Imp_MsWord_97 importer(&d);
        wvParseStruct state;
        memset(&state, 0, sizeof(state));
        state.userData = &importer;
        for (char16_t ch : c.input)
            CharProc(&state, (U16)ch, 0, 0x0409);
        DocProc(&state, DOCEND);
        EXPECT_EQ(allText(walk(d)), c.expected);
    }
}

TEST_F(WordCallbacks, FieldMarksAlsoArriveAsSpecialCharacters)
{
    CHP chp;
    wvInitCHP(&chp);
    chars(u"p.");
    SpecCharProc(&ps, 0x13, &chp);
    chars(u"PAGE");
    SpecCharProc(&ps, 0x14, &chp);
    chars(u"7");
    SpecCharProc(&ps, 0x15, &chp);
    end();
    EXPECT_EQ(allText(walk(doc)), u"p.7");
    EXPECT_EQ(ps.fieldstate, 0);
}

TEST_F(WordCallbacks, SectionEndTakesBackATrailingSectionMark)
{
    chars(u"a\x0c");
    ElementProc(&ps, SECTIONEND, nullptr, 0);
    chars(u"b\x0c" u"c");
    ElementProc(&ps, SECTIONEND, nullptr, 0);
    end();
    EXPECT_EQ(allText(walk(doc)), u"ab\x0c" u"c");
}

TEST_F(WordCallbacks, SectionProperties)
{
    SEP sep;
    wvInitSEP(&sep);
    EXPECT_EQ(ElementProc(&ps, SECTIONBEGIN, &sep, 0), 0);
    sep.ccolM1 = 1;
    sep.dxaColumns = 720;
    sep.dzaGutter = 360;
    EXPECT_EQ(ElementProc(&ps, SECTIONBEGIN, &sep, 0), 0);

    const std::vector<Item> sections = itemsOfKind(walk(doc), Item::Section);
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[1].props,
              parseProps("page-margin-left:1.2500in;page-margin-right:1.2500in;"
                         "page-margin-top:1.0000in;page-margin-bottom:1.0000in;"
                         "section-space-after:0.0000in"));
    EXPECT_EQ(sections[2].props,
              parseProps("page-margin-left:1.2500in;page-margin-right:1.2500in;"
                         "page-margin-top:1.0000in;page-margin-bottom:1.0000in;"
                         "columns:2;column-gap:0.5000in;section-space-after:0.2500in"));
}

TEST_F(WordCallbacks, ParagraphProperties)
{
    PAP plain;
    wvInitPAP(&plain);

    PAP justified;
    wvInitPAP(&justified);
    justified.jc = 3;
    justified.dyaBefore = 240;
    justified.fWidowControl = 0;
    justified.itbdMac = 1;
    justified.rgdxaTab[0] = 2880;
    justified.rgtbd[0].jc = 1;

    PAP odd;
    wvInitPAP(&odd);
    odd.jc = 5;
    odd.lspd.dyaLine = 360;
    odd.dxaLeft = 720;
    odd.dxaRight = 1440;
    odd.dxaLeft1 = -360;
    odd.dyaAfter = 130;
    odd.fKeep = 1;
    odd.fKeepFollow = 1;
    odd.itbdMac = 5;
    const struct
    {
        S16 pos;
        U8 jc;
    } tabs[] = {{1440, 0}, {5040, 2}, {720, 3}, {360, 4}, {100, 6}};
    for (int i = 0; i < 5; i++)
    {
        odd.rgdxaTab[i] = tabs[i].pos;
        odd.rgtbd[i].jc = tabs[i].jc;
    }

    for (PAP* pap : {&plain, &justified, &odd})
        EXPECT_EQ(ElementProc(&ps, PARABEGIN, pap, 0), 0);

    const std::vector<Item> blocks = itemsOfKind(walk(doc), Item::Block);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[1].props, parseProps("text-align:left;line-height:1.0"));
    EXPECT_EQ(blocks[2].props, parseProps("text-align:justify;line-height:1.0;margin-top:12pt;"
                                          "orphans:0;widows:0;tabstops:2.0000in/C"));
    EXPECT_EQ(blocks[3].props,
              parseProps("text-align:;line-height:1.5;margin-right:1.0000in;"
                         "margin-left:0.5000in;text-indent:-0.2500in;margin-bottom:6pt;"
                         "keep-together:yes;keep-with-next:yes;"
                         "tabstops:1.0000in/L,3.5000in/R,0.5000in/D,0.2500in/B,0.0694in/L"));
}

TEST_F(WordCallbacks, TabStopCountFromTheFileIsBounded)
{
    PAP many;
    wvInitPAP(&many);
    many.itbdMac = 300;
    for (int i = 0; i < itbdMax; i++)
        many.rgdxaTab[i] = (S16)(30000 - i);
    PAP negative;
    wvInitPAP(&negative);
    negative.itbdMac = -3;

    EXPECT_EQ(ElementProc(&ps, PARABEGIN, &many, 0), 0);
    EXPECT_EQ(ElementProc(&ps, PARABEGIN, &negative, 0), 0);

    const std::vector<Item> blocks = itemsOfKind(walk(doc), Item::Block);
    ASSERT_EQ(blocks.size(), 3u);
    const std::string tabstops = blocks[1].props.at("tabstops");
    EXPECT_EQ(std::count(tabstops.begin(), tabstops.end(), '/'), itbdMax);
    EXPECT_EQ(blocks[2].props, parseProps("text-align:left;line-height:1.0"));
}

// A page break before a paragraph is that paragraph's first character, so
// that no reader shows an empty paragraph for it.
TEST_F(WordCallbacks, PageBreakBeforeAParagraph)
{
    SEP sep;
    wvInitSEP(&sep);
    PAP pap;
    wvInitPAP(&pap);
    pap.fPageBreakBefore = 1;
    ElementProc(&ps, PARABEGIN, &pap, 0);
    chars(u"one");
    ElementProc(&ps, PARABEGIN, &pap, 0);
    chars(u"two");
    ElementProc(&ps, SECTIONBEGIN, &sep, 0);
    ElementProc(&ps, PARABEGIN, &pap, 0);
    chars(u"three");
    end();
    const std::vector<Item> items = walk(doc);
    EXPECT_EQ(textOutsideParagraphs(items), u"");
    const std::vector<std::u16string> expected = {u"", u"\x0cone", u"\x0ctwo", u"\x0cthree"};
    EXPECT_EQ(paragraphs(items), expected);
}

// A font table of the library's own form.
class RunProperties : public WordCallbacks
{
protected:
    void SetUp() override
    {
        WordCallbacks::SetUp();
        memset(fonts, 0, sizeof(fonts));
        setName(0, u"Arial");
        setName(1, u"Тимчасовий");
        setName(2, u"X;font-size:99pt");
        setName(3, u";:");
        ps.fonts.nostrings = 5;
        ps.fonts.ffn = fonts;
    }
    void setName(int n, const std::u16string& name)
    {
        for (size_t i = 0; i < name.size(); i++)
            fonts[n].xszFfn[i] = name[i];
    }
    Props runProps(const CHP& chp)
    {
        LoadingDoc d;
        d.appendStrux(STRUX_SECTION, nullptr);
        d.appendStrux(STRUX_BLOCK, nullptr);
        IE_Imp_MsWord_97 importer(&d);
        ps.userData = &importer;
        EXPECT_EQ(ElementProc(&ps, CHARPROPBEGIN, const_cast<CHP*>(&chp), 0), 0);
        CharProc(&ps, 'x', 0, 0x0409);
        DocProc(&ps, DOCEND);
        ps.userData = &imp;
        const std::vector<Item> texts = itemsOfKind(walk(d), Item::Text);
        return texts.size() == 1 ? texts[0].props : Props{{"<runs>", std::to_string(texts.size())}};
    }
    FFN fonts[5];
};

TEST_F(RunProperties, EveryPiece)
{
    CHP chp;
    wvInitCHP(&chp);
    chp.fBold = 1;
    chp.fItalic = 1;
    chp.kul = 1;
    chp.fStrike = 1;
    chp.ico = 6;
    chp.ftcAscii = 0;
    chp.hps = 24;
    EXPECT_EQ(runProps(chp),
              parseProps("font-weight:bold;font-style:italic;text-decoration:underline "
                         "line-through;color:ff0000;font-family:Arial;font-size:12pt"));

    wvInitCHP(&chp);
    chp.kul = 3;
    chp.ico = 16;
    chp.hps = 21;
    chp.iss = 2;
    chp.fVanish = 1;
    // The half point is kept; hidden text stays, hidden.
    EXPECT_EQ(runProps(chp), parseProps("text-decoration:underline;color:c0c0c0;"
                                        "font-family:Arial;font-size:10.5pt;"
                                        "text-position: subscript;display:none"));
    wvInitCHP(&chp);
    chp.fStrike = 1;
    chp.ico = 1;
    chp.iss = 1;
    EXPECT_EQ(runProps(chp), parseProps("text-decoration:line-through;color:000000;"
                                        "font-family:Arial;font-size:10pt;"
                                        "text-position: superscript"));
}

// Runs of one walk that come back to a font find the same name again.
TEST_F(RunProperties, FontsMetAgainInOneWalk)
{
    CHP chp;
    wvInitCHP(&chp);
    for (U16 code : {1, 0, 3, 1, 0, 3})
    {
        chp.ftcAscii = code;
        EXPECT_EQ(ElementProc(&ps, CHARPROPBEGIN, &chp, 0), 0);
        CharProc(&ps, 'x', 0, 0x0409);
    }
    end();
    const std::vector<Item> texts = itemsOfKind(walk(doc), Item::Text);
    ASSERT_EQ(texts.size(), 6u);
    for (size_t i = 0; i < texts.size(); i++)
    {
        const Props& props = texts[i].props;
        const char* expected[] = {"Тимчасовий", "Arial", nullptr};
        const char* family = expected[i % 3];
        if (family)
            EXPECT_EQ(props.count("font-family") ? props.at("font-family") : "", family) << i;
        else
            EXPECT_EQ(props.count("font-family"), 0u) << i;
    }
}

// Runs of one walk that differ in one field each get the text each would
// get alone, and a format met again gets its text again.
TEST_F(RunProperties, RunsOfOneWalkDifferingInOneField)
{
    CHP base;
    wvInitCHP(&base);
    base.hps = 24;
    std::vector<CHP> runs;
    auto with = [&](void (*change)(CHP&)) {
        runs.push_back(base);
        change(runs.back());
    };
    with([](CHP&) {});
    with([](CHP& c) { c.fBold = 1; });
    with([](CHP& c) { c.lid = 0x0419; });
    with([](CHP& c) { c.fItalic = 1; });
    with([](CHP& c) { c.fStrike = 1; });
    with([](CHP& c) { c.kul = 2; });
    with([](CHP& c) { c.ico = 5; });
    with([](CHP& c) { c.ico = 17; });
    with([](CHP& c) { c.ftcAscii = 1; });
    with([](CHP& c) { c.hps = 25; });
    with([](CHP& c) { c.iss = 1; });
    with([](CHP& c) { c.iss = 2; });
    with([](CHP& c) { c.fVanish = 1; });
    with([](CHP&) {});
    for (CHP& chp : runs)
    {
        EXPECT_EQ(ElementProc(&ps, CHARPROPBEGIN, &chp, 0), 0);
        CharProc(&ps, 'x', 0, 0x0409);
    }
    end();
    const std::vector<Item> texts = itemsOfKind(walk(doc), Item::Text);
    ASSERT_EQ(texts.size(), runs.size());
    for (size_t i = 0; i < runs.size(); i++)
        EXPECT_EQ(texts[i].props, runProps(runs[i])) << i;
}

TEST_F(RunProperties, FontNamesAndColourIndexesFromTheFile)
{
    CHP chp;
    wvInitCHP(&chp);
    chp.ftcAscii = 1;
    chp.ftcFE = 0;
    EXPECT_EQ(runProps(chp)["font-family"], "Тимчасовий");
    ps.fib.fFarEast = 1;
    EXPECT_EQ(runProps(chp)["font-family"], "Arial");
    ps.fib.fFarEast = 0;

    // Separators in a name neither split nor inject properties.
    chp.ftcAscii = 2;
    EXPECT_EQ(runProps(chp), parseProps("font-family:Xfont-size99pt;font-size:10pt"));
    // Empty names, names made only of separators and codes outside the
    // table give no font piece.
    for (U16 code : {3, 4, 9})
    {
        chp.ftcAscii = code;
        EXPECT_EQ(runProps(chp), parseProps("font-size:10pt")) << code;
    }

    // Indexes 17 to 31 name no colour.
    chp.ftcAscii = 0;
    for (U32 ico : {17u, 31u})
    {
        chp.ico = ico;
        EXPECT_EQ(runProps(chp).count("color"), 0u) << ico;
    }
}

// A picture whose bytes come from memory, as the library hands them over.
class Pictures : public WordCallbacks
{
protected:
    void TearDown() override
    {
        for (wvStream* s : streams)
            wvStream_close(s);
    }
    Blip blipOf(U16 type, const std::string& bytes)
    {
        Blip blip;
        memset(&blip, 0, sizeof(blip));
        blip.type = type;
        char* mem = static_cast<char*>(malloc(bytes.size() + 1));
        memcpy(mem, bytes.data(), bytes.size());
        wvStream* s = nullptr;
        wvStream_memory_create(&s, mem, bytes.size());
        streams.push_back(s);
        blip.blip.bitmap.m_pvBits = s;
        return blip;
    }
    std::string dataItem(const char* name, std::string* mime = nullptr)
    {
        const UT_ByteBuf* bytes = nullptr;
        void* token = nullptr;
        if (!doc.getDataItemDataByName(name, &bytes, &token, nullptr))
            return "<none>";
        if (mime)
            *mime = token ? static_cast<const char*>(token) : "";
        return std::string(reinterpret_cast<const char*>(bytes->getPointer(0)),
                           bytes->getLength());
    }
    std::vector<wvStream*> streams;
};

// A 2 x 2 bitmap of 24 bits as Word 97 keeps it: the information header
// and the rows, without the file header.
std::string headerlessBitmap()
{
    std::string bmp(40, '\0');
    auto put32 = [&bmp](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            bmp[at + i] = (char)((v >> (8 * i)) & 0xff);
    };
    put32(0, 40);
    put32(4, 2);
    put32(8, 2);
    bmp[12] = 1;  // planes
    bmp[14] = 24; // bits per pixel
    // Rows of 6 bytes padded to 8, bottom row first.
    bmp += std::string("\x00\x00\xff\x00\xff\x00\x00\x00", 8);
    bmp += std::string("\xff\x00\x00\xff\xff\xff\x00\x00", 8);
    return bmp;
}

TEST_F(Pictures, PngPicturesBecomeImageObjectsWithNumberedItems)
{
    const std::string first = "\x89PNG first picture bytes";
    const std::string second = "\x89PNG second";
    Blip jpeg = blipOf(msoblipJPEG, "\xff\xd8\xff");
    Blip wmf = blipOf(msoblipWMF, "wmf");
    Blip png1 = blipOf(msoblipPNG, first);
    Blip png2 = blipOf(msoblipPNG, second);

    EXPECT_EQ(imp._handleImage(&jpeg, 1440, 720), 0);
    EXPECT_EQ(imp._handleImage(&wmf, 1440, 720), 0);
    EXPECT_EQ(imp._handleImage(&png1, 1440, 720), 0);
    EXPECT_EQ(imp._handleImage(&png2, 2160, -360), 0);

    const std::vector<Item> objects = itemsOfKind(walk(doc), Item::Object);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].dataid, "image0");
    EXPECT_EQ(objects[0].props, parseProps("width:1.000000in; height:0.500000in"));
    EXPECT_EQ(objects[1].dataid, "image1");
    EXPECT_EQ(objects[1].props, parseProps("width:1.500000in; height:-0.250000in"));

    std::string mime;
    EXPECT_EQ(dataItem("image0", &mime), first);
    EXPECT_EQ(mime, "image/png");
    EXPECT_EQ(dataItem("image1"), second);
}

TEST_F(Pictures, BitmapWithoutFileHeaderIsConvertedToPng)
{
    Blip dib = blipOf(msoblipDIB, headerlessBitmap());
    EXPECT_EQ(imp._handleImage(&dib, 300, 300), 0);

    const std::vector<Item> objects = itemsOfKind(walk(doc), Item::Object);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].dataid, "image0");
    std::string mime;
    EXPECT_EQ(dataItem("image0", &mime).substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(mime, "image/png");
}

TEST_F(Pictures, RefusedPicturesAreLeftOut)
{
    // A bitmap the converter refuses takes no number.
    Blip broken = blipOf(msoblipDIB, std::string("\x28\x00\x00\x00\xff\xff", 6));
    EXPECT_NE(imp._handleImage(&broken, 1440, 1440), 0);
    // Neither does a picture without bytes.
    Blip empty = blipOf(msoblipPNG, "");
    empty.blip.bitmap.m_pvBits = nullptr;
    EXPECT_EQ(imp._handleImage(&empty, 1440, 1440), 0);
    Blip png = blipOf(msoblipPNG, "\x89PNG");
    EXPECT_EQ(imp._handleImage(&png, 1440, 1440), 0);

    const std::vector<Item> objects = itemsOfKind(walk(doc), Item::Object);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].dataid, "image0");
}

// A picture anchor whose descriptor claims less than its own header: the
// picture is left out and the data stream stays where it was.
TEST_F(Pictures, DescriptorShorterThanItsHeader)
{
    std::string data(300, '\0');
    const struct
    {
        size_t at;
        uint32_t lcb;
        uint16_t cbHeader;
    } descriptors[] = {{50, 10, 68}, {150, 68, 68}, {200, 100, 200}};
    for (const auto& d : descriptors)
    {
        memcpy(&data[d.at], &d.lcb, 4);
        memcpy(&data[d.at + 4], &d.cbHeader, 2);
    }
    ps.data = blipOf(0, data).blip.bitmap.m_pvBits;
    ps.fib.wIdent = 0xa5ec;
    ps.fib.nFib = 193;
    CHP chp;
    wvInitCHP(&chp);
    for (const auto& d : descriptors)
    {
        wvStream_goto(ps.data, 7);
        chp.fcPic_fcObj_lTagObj = (S32)d.at;
        SpecCharProc(&ps, 0x01, &chp);
        EXPECT_EQ(wvStream_tell(ps.data), 7u) << d.at;
    }
    EXPECT_TRUE(itemsOfKind(walk(doc), Item::Object).empty());
}

TEST_F(Pictures, RefusalsByTheDocumentKeepTheNumber)
{
    // The document already holds an item of the picture's name.
    UT_ByteBuf other;
    other.append(reinterpret_cast<const UT_Byte*>("old"), 3);
    ASSERT_TRUE(doc.createDataItem("image0", UT_FALSE, &other, nullptr, nullptr));
    Blip png1 = blipOf(msoblipPNG, "\x89PNG one");
    EXPECT_EQ(imp._handleImage(&png1, 1440, 1440), 0);
    EXPECT_EQ(dataItem("image0"), "old");

    // A document that takes nothing refuses the object: -302.
    PD_Document unloaded;
    IE_Imp_MsWord_97 importer(&unloaded);
    Blip png2 = blipOf(msoblipPNG, "\x89PNG two");
    EXPECT_EQ(importer._handleImage(&png2, 1440, 1440), STATUS_OUT_OF_MEMORY);

    Blip png3 = blipOf(msoblipPNG, "\x89PNG three");
    EXPECT_EQ(imp._handleImage(&png3, 1440, 1440), 0);
    EXPECT_EQ(dataItem("image1"), "\x89PNG three");
}

// ---------------------------------------------------------------------------
// Whole files

class WordFiles : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.ok()); }
    std::string write(const char* name, const std::string& bytes)
    {
        return m_temp.write(name, bytes);
    }

    // The file information block opens the document stream, on a sector
    // boundary; npos when no sector begins with its signature (Word 97's or
    // Word 6/7's).  A document stream under 4 KiB lies in the small
    // sectors of 64 bytes, which LibreOffice writes one after another.
    static size_t fibAt(const std::string& bytes)
    {
        for (size_t sector : {512, 64})
            for (size_t at = 512; at + 2 <= bytes.size(); at += sector)
                if (bytes.compare(at, 2, "\xEC\xA5") == 0 || bytes.compare(at, 2, "\xDC\xA5") == 0)
                    return at;
        return std::string::npos;
    }

    // The bytes of a file with the 32-bit field at offset field of its
    // information block set to value; empty when the file has no such field.
    static std::string withFibField(std::string bytes, size_t field, uint32_t value)
    {
        const size_t fib = fibAt(bytes);
        if (fib == std::string::npos || fib + field + 4 > bytes.size())
            return std::string();
        for (size_t i = 0; i < 4; i++)
            bytes[fib + field + i] = char(value >> (8 * i) & 0xFF);
        return bytes;
    }

    // What the import of bytes reads; the program converts them too, with
    // status 0 and an output.
    std::vector<Item> readAndConvert(const std::string& bytes)
    {
        if (bytes.empty())
        {
            ADD_FAILURE() << "no file";
            return {};
        }
        const std::string path = write("damaged.doc", bytes);
        PD_Document doc;
        EXPECT_EQ(doc.readFromFile(path.c_str(), FILETYPE_MSWORD_97), STATUS_OK);
        const std::vector<Item> items = walk(doc);

        const std::string capture = dir + "/capture";
        mkdir(capture.c_str(), 0700);
        std::remove((dir + "/damaged.rtf").c_str());
        Launch launch;
        launch.args = {"damaged.doc"};
        launch.cwd = dir;
        const Outcome outcome = Running(launch, capture).wait();
        EXPECT_TRUE(outcome.exited) << "signal " << outcome.signal;
        EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
        EXPECT_FALSE(readBinary(dir + "/damaged.rtf").empty());
        return items;
    }

    // The 32-bit field at offset field of the file's information block.
    static uint32_t fibField(const std::string& bytes, size_t field)
    {
        const size_t fib = fibAt(bytes);
        uint32_t value = 0;
        for (size_t i = 0; fib != std::string::npos && i < 4 && fib + field + i < bytes.size(); i++)
            value |= uint32_t((unsigned char)bytes[fib + field + i]) << (8 * i);
        return value;
    }

    TempDir m_temp{"lekvano-msword"};
    const std::string dir = m_temp.dir();
};

TEST_F(WordFiles, FilesTheLibraryRefuses)
{
    LoadingDoc doc;
    IE_Imp_MsWord_97 imp(&doc);
    EXPECT_EQ(imp.importFile((dir + "/missing.doc").c_str()), STATUS_INPUT_UNREADABLE);
    EXPECT_EQ(imp.importFile(write("x.doc", "just some text\n").c_str()), STATUS_MALFORMED_INPUT);
    // The structured-storage signature and nothing behind it.
    EXPECT_EQ(imp.importFile(write("y.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
                                 .c_str()),
              STATUS_MALFORMED_INPUT);
    for (const char* name : {"not_word.doc", "encrypted.doc"})
        EXPECT_EQ(imp.importFile(fixture(name).c_str()), STATUS_MALFORMED_INPUT) << name;
    EXPECT_TRUE(walk(doc).empty());
}

// The library reads a mapping of the file, which is gone once the import
// is over; a file that cannot be mapped (an empty one) is opened by its
// path.
TEST_F(WordFiles, MappingOfTheFileIsReleased)
{
    const std::string copy = write("mapped.doc", readBinary(fixture("cyrillic.doc")));
    LoadingDoc doc;
    IE_Imp_MsWord_97 imp(&doc);
    ASSERT_EQ(imp.importFile(copy.c_str()), STATUS_OK);
    const std::string maps = readBinary("/proc/self/maps");
    ASSERT_FALSE(maps.empty());
    EXPECT_EQ(maps.find(copy), std::string::npos);
    EXPECT_FALSE(walk(doc).empty());
    EXPECT_EQ(imp.importFile(write("empty.doc", "").c_str()), STATUS_MALFORMED_INPUT);
}

// The count of characters a file announces only sizes the text store: a
// count far beyond the file changes nothing of what is read.
TEST_F(WordFiles, AnnouncedTextLengthBeyondTheFile)
{
    // The count of main-text characters is at 0x4C of the information block.
    const std::string bytes = withFibField(readBinary(fixture("cyrillic.doc")), 0x4C, 0x7F000000);
    ASSERT_FALSE(bytes.empty());

    PD_Document original;
    PD_Document announcing;
    ASSERT_EQ(original.readFromFile(fixture("cyrillic.doc").c_str(), FILETYPE_MSWORD_97), STATUS_OK);
    ASSERT_EQ(announcing.readFromFile(write("count.doc", bytes).c_str(), FILETYPE_MSWORD_97), STATUS_OK);
    EXPECT_EQ(paragraphs(walk(announcing)), paragraphs(walk(original)));
}

// The scale of the first picture of picture_scaled.doc (goal 360 x 240
// twips), set in the file's bytes: 0 is no scale; the largest goal and
// scale cannot overflow.
TEST_F(WordFiles, ScaleOfAnInlinePicture)
{
    std::string bytes = readBinary(fixture("picture_scaled.doc"));
    const size_t at = bytes.find(std::string("\x68\x01\xf0\x00\x75\x12\x75\x12", 8));
    ASSERT_NE(at, std::string::npos);
    const struct
    {
        int16_t goal[2];
        uint16_t scale[2];
        const char* props;
    } cases[] = {
        {{360, 240}, {0, 0}, "width:0.250000in; height:0.166667in"},
        {{360, 240}, {1000, 1000}, "width:0.250000in; height:0.166667in"},
        {{360, 240}, {500, 0}, "width:0.125000in; height:0.166667in"},
        {{360, 240}, {1, 1}, "width:0.000000in; height:0.000000in"},
        {{360, 240}, {4725, 1575}, "width:1.181250in; height:0.262500in"},
        {{32767, 32767}, {65535, 65535}, "width:1491.239583in; height:1491.239583in"},
        {{-360, 240}, {2000, 2000}, "width:-0.500000in; height:0.333333in"},
    };
    for (const auto& c : cases)
    {
        memcpy(&bytes[at], c.goal, 4);
        memcpy(&bytes[at + 4], c.scale, 4);
        PD_Document doc;
        ASSERT_EQ(doc.readFromFile(write("scaled.doc", bytes).c_str(), FILETYPE_MSWORD_97), STATUS_OK);
        const std::vector<Item> objects = itemsOfKind(walk(doc), Item::Object);
        ASSERT_EQ(objects.size(), 3u) << c.props;
        EXPECT_EQ(objects[0].props, parseProps(c.props));
    }
}

TEST(WordImport, DocumentRefusingEveryAppendStillSucceeds)
{
    PD_Document unloaded;
    IE_Imp_MsWord_97 imp(&unloaded);
    EXPECT_EQ(imp.importFile(fixture("cyrillic.doc").c_str()), STATUS_OK);
}

TEST(WordImport, CyrillicLettersDashesAndQuotes)
{
    PD_Document doc;
    ASSERT_EQ(doc.readFromFile(fixture("cyrillic.doc").c_str(), FILETYPE_MSWORD_97), STATUS_OK);
    EXPECT_EQ(doc.getLastType(), FILETYPE_MSWORD_97);
    const std::vector<Item> items = walk(doc);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].kind, Item::Section);
    EXPECT_EQ(items[0].props.at("page-margin-left"), "0.7875in");

    const std::vector<std::u16string> expected = {
        u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ",
        u"абвгдежзийклмнопрстуфхцчшщъыьэюя",
        u"Є є І і Ї ї",
        u"Ё ё Ґ ґ",
        u"Риси: ‐ \u2011 ‒ – — ―",
        u"Лапки: ‘ ’ ‚ ‛ “ ” „ ‟ « »",
        u"Їжак з’їв ґудзик, а Євгенія знайшла його під ліжком — «ось він!», сказала вона.",
        u"Съешь же ещё этих мягких французских булок, да выпей чаю — «так говорят наборщики».",
        u"Latin text: The quick brown fox jumps over the lazy dog.",
        u"Цифри: 0123456789",
        u"Знаки: \\ { } \\par {\\b x}",
        u"Табуляція:\tпісля табуляції",
    };
    EXPECT_EQ(paragraphs(items), expected);
    for (const Item& run : itemsOfKind(items, Item::Text))
    {
        EXPECT_EQ(run.props.at("font-family"), "Times New Roman");
        EXPECT_EQ(run.props.at("font-size"), "12pt");
    }
}

// Reads a file of the public corpus; false when it is missing.
bool readCorpusFile(PD_Document& doc, const std::string& name)
{
    const std::string path = std::string(LEKVANO_CORPUS) + "/" + name;
    if (!std::ifstream(path))
        return false;
    EXPECT_EQ(doc.readFromFile(path.c_str(), FILETYPE_MSWORD_97), STATUS_OK) << name;
    return true;
}

TEST(WordImport, UkrainianLetter)
{
    PD_Document doc;
    ASSERT_EQ(doc.readFromFile(fixture("sample/letter_uk.doc").c_str(), FILETYPE_MSWORD_97),
              STATUS_OK);
    const std::vector<Item> items = walk(doc);
    const std::vector<std::u16string> paras = paragraphs(items);
    ASSERT_EQ(paras.size(), 12u);
    EXPECT_EQ(paras[0], u"ТОВ «Їжакова Левада»");
    EXPECT_EQ(paras[1], u"вул. Єлизаветинська, 14, м. Ірпінь");
    EXPECT_EQ(paras[11], u"Директорка\t\t\t\t\t\tОлена Ясенюк");
    EXPECT_NE(paras[7].find(u"“тим самим, бабусиним”."), std::u16string::npos);
    EXPECT_NE(paras[8].find(u"співпраці — і"), std::u16string::npos);

    EXPECT_EQ(prop(blockWith(items, u"ТОВ"), "text-align"), "right");
    EXPECT_EQ(prop(blockWith(items, u"Лист-пропозиція"), "text-align"), "center");
    EXPECT_EQ(prop(runWith(items, u"Лист-пропозиція"), "font-weight"), "bold");
    EXPECT_EQ(prop(runWith(items, u"Лист-пропозиція"), "font-size"), "14pt");
    EXPECT_EQ(prop(blockWith(items, u"Дякуємо"), "text-align"), "justify");
    EXPECT_EQ(prop(blockWith(items, u"Дякуємо"), "text-indent"), "0.4924in");
    EXPECT_EQ(prop(runWith(items, u"Додаток"), "font-style"), "italic");
    EXPECT_EQ(prop(runWith(items, u"Директорка"), "font-weight"), "bold");
}

TEST(WordImport, HyphensTableCellsAndNestedFields)
{
    PD_Document doc;
    ASSERT_EQ(doc.readFromFile(fixture("reading.doc").c_str(), FILETYPE_MSWORD_97), STATUS_OK);
    const std::vector<Item> items = walk(doc);
    const std::vector<std::u16string> expected = {
        u"Зміст",
        u"Російський текст\t2",
        u"Український текст\t3",
        u"Знаки й таблиця\t4",
        // A PAGE field inside a hyperlink's result.
        u"Сторінка номер 1 у посиланні, і текст після нього.",
        // A page break before a paragraph is its first character.
        u"\x0cРосійський текст",
        u"Ёжик ещё раз нашёл её ёлку; всё Щёлково знает, что Фёдор пьёт чёрный чай.",
        u"Вязь: Ђ ђ Ѓ ѓ Љ љ Њ њ Ќ ќ Ћ ћ Џ џ Ў ў Ј ј Ѕ ѕ.",
        u"\x0cУкраїнський текст",
        u"Ґава ґелґоче на ґанку, а ґудзик лежить у Ґорґанах.",
        u"Івано\u2011Франківськ, Кам’янець\u2011Подільський; напів\u00adпрозорий, "
        u"пере\u00adкладений.",
        u"Цей рядок набрано шрифтом з кириличною назвою.",
        u"\x0cЗнаки й таблиця",
        u"Знаки: № 5 … € 10 ‰ • ™ † ‡ ‹ › § © ® ° ± ¶ · µ ¤ ¦ ¬ 1\u00a0000.",
        u"Latin: café, crème brûlée, Müller, Straße, 3×4, à la carte, naïve.",
        u"Other: 中文, Ωμέγα, ₴ 100, ✓.",
        // Each cell ends with its mark; a row's end mark adds nothing.
        u"Параметры\x07",
        u"Условия\x07",
        u"Ёмкость\x07",
        u"не менее 5 л\x07",
        u"Кінець.",
    };
    EXPECT_EQ(paragraphs(items), expected);
    EXPECT_EQ(prop(runWith(items, u"Цей рядок"), "font-family"), "Тимчасовий");
}

TEST(WordImport, FormattingOfSectionsParagraphsAndRuns)
{
    PD_Document doc;
    ASSERT_EQ(doc.readFromFile(fixture("formatting.doc").c_str(), FILETYPE_MSWORD_97), STATUS_OK);
    const std::vector<Item> items = walk(doc);

    const std::vector<Item> sections = itemsOfKind(items, Item::Section);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].props,
              parseProps("page-margin-left:0.7875in;page-margin-right:0.7875in;"
                         "page-margin-top:0.7875in;page-margin-bottom:0.7875in;"
                         "section-space-after:0.0000in"));
    EXPECT_EQ(sections[1].props,
              parseProps("page-margin-left:1.1812in;page-margin-right:0.3937in;"
                         "page-margin-top:1.1812in;page-margin-bottom:0.9840in;"
                         "columns:2;column-gap:0.3931in;section-space-after:0.0000in"));

    const struct
    {
        std::u16string text;
        std::string props;
    } runs[] = {
        {u"Перевірка оформлення", "font-weight:bold;font-family:Arial;font-size:16pt"},
        {u"Звичайний, ", "font-family:Times New Roman;font-size:12pt"},
        {u"курсив", "font-style:italic;font-family:Times New Roman;font-size:12pt"},
        {u"жирний курсив",
         "font-weight:bold;font-style:italic;font-family:Times New Roman;font-size:12pt"},
        {u"підкреслений", "text-decoration:underline;font-family:Times New Roman;font-size:12pt"},
        {u"закреслений", "text-decoration:line-through;font-family:Times New Roman;font-size:12pt"},
        {u"шрифт Arial", "font-family:Arial;font-size:12pt"},
        {u"шрифт Courier New", "font-family:Courier New;font-size:12pt"},
        {u"шрифт з кириличною назвою", "font-family:Кобзар;font-size:12pt"},
        {u"Вісім пунктів", "font-family:Times New Roman;font-size:8pt"},
        {u"чотирнадцять", "font-family:Times New Roman;font-size:14pt"},
        {u"двадцять", "font-family:Times New Roman;font-size:20pt"},
        {u"Червоний", "color:ff0000;font-family:Times New Roman;font-size:12pt"},
        {u"синій", "color:0000ff;font-family:Times New Roman;font-size:12pt"},
        {u"зелений", "color:008000;font-family:Times New Roman;font-size:12pt"},
    };
    for (const auto& r : runs)
    {
        const Item* run = runWith(items, r.text);
        ASSERT_NE(run, nullptr) << r.props;
        EXPECT_EQ(run->props, parseProps(r.props)) << r.props;
    }
    // The figures of r² and H₂O are runs of their own.
    std::vector<std::string> positions;
    for (const Item& item : itemsOfKind(items, Item::Text))
        if (item.text == u"2")
            positions.push_back(prop(&item, "text-position"));
    EXPECT_EQ(positions, (std::vector<std::string>{"superscript", "subscript"}));

    const struct
    {
        std::u16string text;
        std::string props;
    } blocks[] = {
        {u"Перевірка оформлення",
         "text-align:center;line-height:1.0;margin-bottom:14pt;orphans:0;widows:0"},
        {u"ліворуч.", "text-align:left;line-height:1.0;orphans:0;widows:0"},
        {u"по центру.", "text-align:center;line-height:1.0;orphans:0;widows:0"},
        {u"праворуч.", "text-align:right;line-height:1.0;orphans:0;widows:0"},
        {u"за шириною", "text-align:justify;line-height:1.0;orphans:0;widows:0"},
        {u"Відступ ліворуч", "text-align:left;line-height:1.0;margin-right:1.1812in;"
                             "margin-left:0.7875in;text-indent:0.5903in;orphans:0;widows:0"},
        {u"Виступ:", "text-align:left;line-height:1.0;margin-left:0.3937in;"
                     "text-indent:-0.1965in;orphans:0;widows:0"},
        {u"Інтервал перед", "text-align:left;line-height:1.0;margin-top:14pt;"
                            "margin-bottom:28pt;orphans:0;widows:0"},
        {u"Півторний", "text-align:left;line-height:1.5;orphans:0;widows:0"},
        {u"Подвійний", "text-align:left;line-height:2.0;orphans:0;widows:0"},
        {u"Сир", "text-align:left;line-height:1.0;orphans:0;widows:0;"
                 "tabstops:0.7875in/L,2.3625in/C,4.3306in/D,6.2993in/R"},
    };
    for (const auto& b : blocks)
    {
        const Item* block = blockWith(items, b.text);
        ASSERT_NE(block, nullptr) << b.props;
        EXPECT_EQ(block->props, parseProps(b.props)) << b.props;
    }

    // The page break opens the paragraph that starts the new page; the
    // section's own mark leaves no break behind.
    const std::vector<std::u16string> paras = paragraphs(items);
    ASSERT_EQ(paras.size(), 21u);
    EXPECT_EQ(paras[17], u"\tСир\tМолоко\t3,5\tРазом");
    EXPECT_EQ(paras[18], u"\x0cЦей абзац починається з нової сторінки.");
    EXPECT_EQ(std::count(paras[19].begin(), paras[19].end(), u'\x0c'), 0);
    // The PAGE field gives only its result.
    EXPECT_EQ(paras[19].substr(paras[19].size() - 11), u"Сторінка 3.");
}

// The second section begins with a page break: it goes into the section's
// first paragraph, not between the marks.
TEST(WordImport, SectionBeginningWithAPageBreak)
{
    PD_Document doc;
    ASSERT_EQ(doc.readFromFile(fixture("section_break.doc").c_str(), FILETYPE_MSWORD_97),
              STATUS_OK);
    const std::vector<Item> items = walk(doc);
    ASSERT_EQ(itemsOfKind(items, Item::Section).size(), 2u);
    EXPECT_EQ(textOutsideParagraphs(items), u"");
    const std::vector<std::u16string> expected = {
        u"Перший розділ: поля два сантиметри.",
        u"Його другий абзац.",
        u"\x0cДругий розділ починається з нової сторінки: перед його першим абзацом стоїть "
        u"розрив сторінки.",
        u"Другий абзац другого розділу.",
    };
    EXPECT_EQ(paragraphs(items), expected);
}

// Nor has any other fixture (the corpus is checked with its import).
TEST(WordImport, NoTextOutsideParagraphs)
{
    for (const char* name : {"sample/letter_uk.doc", "cyrillic.doc", "formatting.doc",
                             "reading.doc", "picture_png.doc", "picture_bmp.doc",
                             "picture_anchored.doc"})
    {
        PD_Document doc;
        ASSERT_EQ(doc.readFromFile(fixture(name).c_str(), FILETYPE_MSWORD_97), STATUS_OK);
        EXPECT_EQ(textOutsideParagraphs(walk(doc)), u"") << name;
    }
}

TEST(WordImport, PicturesOfTheFixtures)
{
    const struct
    {
        const char* name;
        std::u16string before; // the text right before the picture, if any
        std::string props;
    } cases[] = {
        {"picture_png.doc", u"у рядку: ", "width:1.000000in; height:0.500000in"},
        {"picture_bmp.doc", u"у рядку: ", "width:1.000000in; height:0.500000in"},
        // Drawn objects take their size from the anchor.
        {"picture_anchored.doc", u"", "width:0.999306in; height:0.499306in"},
    };
    for (const auto& c : cases)
    {
        PD_Document doc;
        ASSERT_EQ(doc.readFromFile(fixture(c.name).c_str(), FILETYPE_MSWORD_97), STATUS_OK);
        const std::vector<Item> items = walk(doc);
        size_t at = 0;
        while (at < items.size() && items[at].kind != Item::Object)
            at++;
        ASSERT_LT(at, items.size()) << c.name;
        ASSERT_GT(at, 0u) << c.name;
        EXPECT_EQ(items[at].dataid, "image0") << c.name;
        EXPECT_EQ(items[at].props, parseProps(c.props)) << c.name;
        const std::u16string& before = items[at - 1].text;
        EXPECT_TRUE(before.size() >= c.before.size() &&
                    before.compare(before.size() - c.before.size(), c.before.size(),
                                   c.before) == 0)
            << c.name;
        EXPECT_EQ(itemsOfKind(items, Item::Object).size(), 1u) << c.name;

        const UT_ByteBuf* bytes = nullptr;
        void* mime = nullptr;
        ASSERT_TRUE(doc.getDataItemDataByName("image0", &bytes, &mime, nullptr)) << c.name;
        EXPECT_STREQ(static_cast<const char*>(mime), "image/png");
        ASSERT_GE(bytes->getLength(), 24u);
        const UT_Byte* p = bytes->getPointer(0);
        EXPECT_EQ(memcmp(p, "\x89PNG\r\n\x1a\n", 8), 0) << c.name;
        // 96 x 48 pixels.
        EXPECT_EQ(memcmp(p + 16, "\0\0\0\x60\0\0\0\x30", 8), 0) << c.name;
    }
}

// Word shows a picture at its goal size times its scale: inline pictures
// keep the scale of their descriptor, drawn objects the size of their
// anchor, and a picture LibreOffice keeps in a SHAPE field (named and
// styled) is the field result's drawn object.  Each is the same 24 x 16 PNG
// of 96 bytes, then the 17 zero bytes of the library's blip stream.
// The native file keeps the same size.
TEST(WordImport, PicturesAtTheirShownSize)
{
    TempDir temp("lekvano-shown");
    ASSERT_TRUE(temp.ok());
    std::string first;
    const struct
    {
        const char* name;
        std::vector<std::string> props;
    } cases[] = {
        // 3 x 2 cm; 1 x 2 cm, the scales 1575 and 4725; anchored 3 x 2 cm.
        {"picture_scaled.doc",
         {"width:1.181250in; height:0.787500in", "width:0.393750in; height:0.787500in",
          "width:1.180556in; height:0.786806in"}},
        {"picture_shape.doc", {"width:1.180556in; height:0.786806in"}},
    };
    for (const auto& c : cases)
    {
        PD_Document doc;
        ASSERT_EQ(doc.readFromFile(fixture(c.name).c_str(), FILETYPE_MSWORD_97), STATUS_OK);
        const std::vector<Item> objects = itemsOfKind(walk(doc), Item::Object);
        ASSERT_EQ(objects.size(), c.props.size()) << c.name;
        for (size_t i = 0; i < objects.size(); i++)
        {
            EXPECT_EQ(objects[i].props, parseProps(c.props[i])) << c.name << " " << i;
            const UT_ByteBuf* bytes = nullptr;
            ASSERT_TRUE(doc.getDataItemDataByName(objects[i].dataid.c_str(), &bytes, nullptr, nullptr));
            const std::string png(reinterpret_cast<const char*>(bytes->getPointer(0)),
                                  bytes->getLength());
            // The signature and a header of 24 x 16 pixels.
            EXPECT_EQ(png.substr(0, 24),
                      std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x18\0\0\0\x10", 24))
                << c.name << " " << i;
            EXPECT_EQ(png.size(), 113u) << c.name << " " << i;
            EXPECT_EQ(png.substr(96), std::string(17, '\0')) << c.name << " " << i;
            if (first.empty())
                first = png;
            EXPECT_EQ(png, first) << c.name << " " << i;
        }
        const std::string native = temp.path("shown.sqx");
        ASSERT_EQ(doc.saveAs(native.c_str(), FILETYPE_NATIVE), STATUS_OK);
        PD_Document back;
        ASSERT_EQ(back.readFromFile(native.c_str(), FILETYPE_NATIVE), STATUS_OK);
        const std::vector<Item> kept = itemsOfKind(walk(back), Item::Object);
        ASSERT_EQ(kept.size(), objects.size()) << c.name;
        for (size_t i = 0; i < kept.size(); i++)
            EXPECT_EQ(kept[i].props, objects[i].props) << c.name << " " << i;
    }
}

// Real documents from elsewhere: each one is read or refused, never more.
TEST(WordImport, CorpusFilesImportOrAreRefused)
{
    DIR* d = opendir(LEKVANO_CORPUS);
    if (!d)
        LEKVANO_MISSING(std::string("no corpus at ") + LEKVANO_CORPUS);
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
    {
        const std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".doc") == 0)
            names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names)
    {
        const std::string path = std::string(LEKVANO_CORPUS) + "/" + name;
        PD_Document doc;
        const StatusCode status = doc.readFromFile(path.c_str(), FILETYPE_MSWORD_97);
        EXPECT_TRUE(status == STATUS_OK || status == STATUS_MALFORMED_INPUT)
            << name << ": " << status;
        if (status == STATUS_OK)
        {
            const std::vector<Item> items = walk(doc);
            EXPECT_FALSE(items.empty()) << name;
            EXPECT_EQ(textOutsideParagraphs(items), u"") << name;
        }
    }
}

// Pictures of real documents, through both kinds of anchor: PNG and bitmap
// pictures become image objects, the other kinds are left out.
TEST(WordImport, CorpusPictures)
{
    const struct
    {
        const char* name;
        size_t images;
    } cases[] = {
        {"poi_PngPicture.doc", 1},          // one PNG, drawn-object anchor
        {"poi_two_images.doc", 1},          // JPEG and PNG
        {"poi_testPictures.doc", 2},        // JPEG x3, PNG x2, WMF
        {"poi_Bug51890.doc", 3},            // two bitmaps and a PNG
        {"tika_testWORD_no_format.doc", 1}, // one bitmap
        {"poi_Bug50955.doc", 1},            // a Word 7 bitmap with its file header
        {"poi_vector_image.doc", 0},        // EMF
    };
    for (const auto& c : cases)
    {
        const std::string path = std::string(LEKVANO_CORPUS) + "/" + c.name;
        if (!exists(path))
            LEKVANO_MISSING(std::string("no corpus at ") + LEKVANO_CORPUS);
        PD_Document doc;
        ASSERT_EQ(doc.readFromFile(path.c_str(), FILETYPE_MSWORD_97), STATUS_OK) << c.name;
        const std::vector<Item> objects = itemsOfKind(walk(doc), Item::Object);
        EXPECT_EQ(objects.size(), c.images) << c.name;
        for (size_t i = 0; i < objects.size(); i++)
        {
            const std::string id = "image" + std::to_string(i);
            EXPECT_EQ(objects[i].dataid, id) << c.name;
            const UT_ByteBuf* bytes = nullptr;
            void* mime = nullptr;
            ASSERT_TRUE(doc.getDataItemDataByName(id.c_str(), &bytes, &mime, nullptr));
            ASSERT_GE(bytes->getLength(), 8u);
            EXPECT_EQ(memcmp(bytes->getPointer(0), "\x89PNG\r\n\x1a\n", 8), 0) << c.name << id;
            EXPECT_STREQ(static_cast<const char*>(mime), "image/png");
            EXPECT_EQ(objects[i].props.count("width"), 1u);
        }
    }
}

// Auto-numbered notes: the number, raised, at the reference and at the start
// of the note's text; footnotes 1, 2, 3, endnotes i, ii; a note with a mark
// of its own keeps that mark and takes no number.
TEST(WordImport, NoteNumbers)
{
    PD_Document doc;
    ASSERT_EQ(doc.readFromFile(fixture("notes.doc").c_str(), FILETYPE_MSWORD_97), STATUS_OK);
    const std::vector<Item> items = walk(doc);
    const std::vector<std::u16string> expected = {
        u"Перша примітка стоїть після слова подорожніх.1 Далі кінцева приміткаi і друга "
        u"виноска2.",
        u"Другий абзац: кінцеваii, виноска з власним знаком* і третя3.",
        u"1Текст першої виноски.",
        u"2Текст другої виноски.",
        u"*Виноска із зірочкою.",
        u"3Текст третьої виноски.",
        u"",
        u"iТекст першої кінцевої примітки.",
        u"iiТекст другої кінцевої примітки.",
        u"",
        u"",
    };
    EXPECT_EQ(paragraphs(items), expected);
    for (const char16_t* mark : {u"1", u"2", u"3", u"i", u"ii"})
    {
        size_t raised = 0;
        for (const Item& item : items)
            if (item.kind == Item::Text && item.text == mark)
            {
                EXPECT_EQ(prop(&item, "text-position"), "superscript");
                raised++;
            }
        EXPECT_EQ(raised, 2u) << std::string(mark, mark + 1);
    }
    // The text after a number has the run's own format again.
    EXPECT_EQ(prop(runWith(items, u"Текст першої виноски."), "text-position"), "<none>");
}

// A note with a mark of its own: the mark, raised at the reference, is
// raised at the start of the note's text too (where the file leaves it in
// the note's own character style), and only the mark: text beginning with
// the same character stays as it is.  The raised runs, in order.
TEST(WordImport, OwnMarksRaisedAsAtTheReference)
{
    const struct
    {
        const char* name;
        std::vector<std::u16string> raised;
    } cases[] = {
        {"own_marks.doc",
         {u"*", u"†", u"1", u"**", u"а-б", u"*", u"*", u"†", u"1", u"а-б", u"*", u"**"}},
        {"notes.doc",
         {u"1", u"i", u"2", u"ii", u"*", u"3", u"1", u"2", u"*", u"3", u"i", u"ii"}},
    };
    for (const auto& c : cases)
    {
        const std::vector<Item> items = fixtureItems(c.name);
        std::vector<std::u16string> raised;
        for (const Item& item : items)
            if (item.kind == Item::Text && prop(&item, "text-position") == "superscript")
                raised.push_back(item.text);
        EXPECT_EQ(raised, c.raised) << c.name;
    }
    const std::vector<std::u16string> notes = {
        u"*Виноска із зірочкою.",   u"†Виноска з хрестиком.",    u"1Виноска з номером.",
        u"а-бВиноска зі знаком а-б.", u"**Зірочка і в тексті.", u"**Кінцева з двома зірочками.",
    };
    const std::vector<std::u16string> all = nonEmptyParagraphs(fixtureItems("own_marks.doc"));
    ASSERT_EQ(all.size(), 2 + notes.size());
    EXPECT_EQ(std::vector<std::u16string>(all.begin() + 2, all.end()), notes);
}

namespace
{

// The structure marks and text runs of a walk, each with its formatting.
std::vector<std::pair<std::u16string, Props>> marksAndRuns(const std::vector<Item>& items)
{
    std::vector<std::pair<std::u16string, Props>> out;
    for (const Item& item : items)
        out.emplace_back(item.kind == Item::Text ? item.text : u"<mark>", item.props);
    return out;
}

// Where an own mark of several characters stands: at its reference in the
// main text and at the start of its note's text.
struct OwnMarkAt
{
    uint32_t reference;
    uint32_t note;
    uint32_t length;
};

} // namespace

// A note's own mark is one however the file's pieces cut it: the text of a
// fast-saved Word file, told in pieces cut inside the marks (at the
// reference, at the start of the note's text, or both), reads as the same
// file told in one piece, the marks raised whole at the notes' starts.
TEST_F(WordFiles, OwnMarksWholeHoweverThePiecesCutThem)
{
    const struct
    {
        const char* name;
        std::vector<OwnMarkAt> marks;
    } files[] = {
        // The main text is 113 characters, the footnotes' as many: the
        // endnote "**" at 48, its text at 226; the footnote "а-б" at 71,
        // its text at 113 + 64.
        {"own_marks.doc", {{48, 226, 2}, {71, 177, 3}}},
        // Main text and footnotes of 162 characters: footnotes "а-б", "**",
        // "[1]", "#1", "№2", "ґє" at 11, 27, 60, 92, 124, 158, endnotes
        // "†‡", "(в)", "***", "x-y" at 42, 76, 107, 141.
        {"own_marks_ten.doc",
         {{11, 162, 3}, {27, 190, 2}, {60, 216, 3}, {92, 244, 2}, {124, 270, 2}, {158, 296, 2},
          {42, 324, 2}, {76, 350, 3}, {107, 378, 3}, {141, 406, 3}}},
    };
    for (const auto& file : files)
    {
        const std::string bytes = readBinary(fixture(file.name));
        ASSERT_EQ(wordPieces::pieceCount(bytes), 1u) << file.name;
        const std::vector<Item> whole = fixtureItems(file.name);
        std::vector<std::vector<uint32_t>> cuttings = {{}};
        std::vector<uint32_t> everyCut;
        for (const OwnMarkAt& mark : file.marks)
        {
            // After the mark's first character, at the reference and at the
            // note, each alone and both together.
            cuttings.push_back({mark.reference + 1});
            cuttings.push_back({mark.note + 1});
            cuttings.push_back({mark.reference + 1, mark.note + 1});
            for (uint32_t i = 1; i < mark.length; i++)
            {
                everyCut.push_back(mark.reference + i);
                everyCut.push_back(mark.note + i);
            }
        }
        cuttings.push_back(everyCut);
        for (const std::vector<uint32_t>& cuts : cuttings)
        {
            SCOPED_TRACE(std::string(file.name) + " cut at " + ::testing::PrintToString(cuts));
            const std::string cut = wordPieces::cutPieces(bytes, cuts);
            EXPECT_EQ(wordPieces::pieceCount(cut), 1 + cuts.size());
            EXPECT_EQ(marksAndRuns(readAndConvert(cut)), marksAndRuns(whole));
        }
    }
}

// Deleted text of a tracked change is left out, inserted text kept; hidden
// text is kept and marked; half-point sizes keep their half.
TEST(WordImport, RevisionsHiddenTextAndHalfPoints)
{
    PD_Document doc;
    ASSERT_EQ(doc.readFromFile(fixture("revisions.doc").c_str(), FILETYPE_MSWORD_97),
              STATUS_OK);
    const std::vector<Item> items = walk(doc);
    const std::vector<std::u16string> expected = {
        u"Тут було: а тепер нема, ДОДАНО-новий-текст лишається.",
        u"Видно приховане слово і знову видно.",
        u"Звичайний розмір, десять з половиною і півтора.",
    };
    EXPECT_EQ(paragraphs(items), expected);
    EXPECT_EQ(prop(runWith(items, u"приховане слово"), "display"), "none");
    EXPECT_EQ(prop(runWith(items, u"Видно"), "display"), "<none>");
    EXPECT_EQ(prop(runWith(items, u"десять з половиною"), "font-size"), "10.5pt");
    EXPECT_EQ(prop(runWith(items, u"півтора"), "font-size"), "1.5pt");
    EXPECT_EQ(prop(runWith(items, u"Звичайний"), "font-size"), "12pt");
}

// A picture in a field's result is read as outside a field; in the field's
// instruction it is still left out. The picture is that of picture_png.doc,
// reached through the file's own data stream.
TEST(WordImport, PictureInAFieldResult)
{
    const std::string path = fixture("picture_png.doc");
    {
        // Sets the library up as any import does.
        PD_Document first;
        ASSERT_EQ(first.readFromFile(path.c_str(), FILETYPE_MSWORD_97), STATUS_OK);
    }
    wvParseStruct ps;
    memset(&ps, 0, sizeof(ps));
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    ASSERT_EQ(wvInitParser(&ps, name.data()), 0);
    LoadingDoc doc;
    ASSERT_TRUE(doc.appendStrux(STRUX_SECTION, nullptr));
    ASSERT_TRUE(doc.appendStrux(STRUX_BLOCK, nullptr));
    IE_Imp_MsWord_97 imp(&doc);
    ps.userData = &imp;
    CHP chp;
    wvInitCHP(&chp);
    chp.fcPic_fcObj_lTagObj = 0; // where the file keeps its picture
    SpecCharProc(&ps, 0x13, &chp);
    for (char16_t c : std::u16string(u"SHAPE "))
        CharProc(&ps, c, 0, 0x0409);
    SpecCharProc(&ps, 0x01, &chp);
    SpecCharProc(&ps, 0x14, &chp);
    SpecCharProc(&ps, 0x01, &chp);
    SpecCharProc(&ps, 0x15, &chp);
    DocProc(&ps, DOCEND);
    wvOLEFree(&ps);
    const std::vector<Item> items = walk(doc);
    const std::vector<Item> objects = itemsOfKind(items, Item::Object);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].dataid, "image0");
    EXPECT_EQ(allText(items), u"");
}

// A row's end mark adds no paragraph; a page break before a paragraph is its
// first character: the paragraphs are those of the Word file.
TEST(WordImport, TableRowsAndPageBreaks)
{
    PD_Document doc;
    ASSERT_EQ(doc.readFromFile(fixture("table_breaks.doc").c_str(), FILETYPE_MSWORD_97),
              STATUS_OK);
    const std::vector<Item> items = walk(doc);
    const std::vector<std::u16string> expected = {
        u"Розклад:",         u"Понеділок\x07",   u"Мова\x07",         u"Вівторок\x07",
        u"Історія\x07",     u"Середа\x07",      u"Фізика\x07",       u"Після таблиці.",
        u"\x0cДруга сторінка.", u"Ще абзац.",    u"\x0cТретя сторінка.",
    };
    EXPECT_EQ(paragraphs(items), expected);
    EXPECT_EQ(textOutsideParagraphs(items), u"");
}

// A Word 6 file whose text is Windows-1251 under a Western language setting
// reads as Cyrillic.
TEST(WordImport, Word6CyrillicText)
{
    PD_Document doc;
    if (!readCorpusFile(doc, "poi_52117.doc"))
        LEKVANO_MISSING("no corpus file poi_52117.doc");
    const std::u16string text = allText(walk(doc));
    EXPECT_NE(text.find(u"WndTitle   = Установка Microsoft Word 6.0"), std::u16string::npos);
    EXPECT_NE(text.find(u"Запуск программы установки Word..."), std::u16string::npos);
}

// The run's font names the code page of 8-bit text in a Word 6/7 file; a
// font that names none leaves it to the run's language, then the
// character's.  Word 97 text keeps the character's language.
TEST_F(RunProperties, CodePageOfWord6TextByFont)
{
    const U8 greek = 161;
    fonts[0].chs = 204;
    fonts[1].chs = 0;
    fonts[2].chs = greek;
    struct
    {
        U16 nFib;
        U16 font;
        U16 runLanguage;
        char16_t expected; // byte 0xC1 with the character's language English
    } cases[] = {
        {104, 0, 0, u'Б'},      {104, 2, 0x0419, u'Α'}, {104, 1, 0x0419, u'Б'},
        {104, 1, 0, u'Á'},      {193, 0, 0x0419, u'Á'},
    };
    for (const auto& c : cases)
    {
        LoadingDoc d;
        d.appendStrux(STRUX_SECTION, nullptr);
        d.appendStrux(STRUX_BLOCK, nullptr);
        IE_Imp_MsWord_97 importer(&d);
        ps.userData = &importer;
        ps.fib.wIdent = 0xA5EC;
        ps.fib.nFib = c.nFib;
        CHP chp;
        wvInitCHP(&chp);
        chp.ftcAscii = c.font;
        chp.lid = c.runLanguage;
        ElementProc(&ps, CHARPROPBEGIN, &chp, 0);
        CharProc(&ps, 0xC1, 1, 0x0409);
        DocProc(&ps, DOCEND);
        ps.userData = &imp;
        EXPECT_EQ(allText(walk(d)), std::u16string(1, c.expected)) << c.nFib << " " << c.font;
    }
}

// Tracked deletions reach the callbacks as runs marked deleted: their
// characters, special ones too, are left out; field marks still count.
TEST_F(WordCallbacks, DeletedRunsAreLeftOut)
{
    CHP chp;
    wvInitCHP(&chp);
    ElementProc(&ps, CHARPROPBEGIN, &chp, 0);
    chars(u"kept ");
    chp.fRMarkDel = 1;
    ElementProc(&ps, CHARPROPBEGIN, &chp, 0);
    chars(u"gone\x0c\x13PAGE\x14" u"7");
    SpecCharProc(&ps, 0x02, &chp);
    chp.fRMarkDel = 0;
    ElementProc(&ps, CHARPROPBEGIN, &chp, 0);
    chars(u"\x15" u"again");
    end();
    EXPECT_EQ(allText(walk(doc)), u"kept again");
}


// Once a callback has failed, the walk that goes on stores no more text.
TEST_F(WordCallbacks, NoTextAfterAFailedCallback)
{
    chars(u"kept");
    end();
    imp._failWalk(STATUS_OUT_OF_MEMORY);
    chars(u"gone");
    CharProc(&ps, 0xC0, 1, 0x0419);
    imp._flush();
    EXPECT_EQ(allText(walk(doc)), u"kept");
}


// An exception inside a callback does not unwind through the library's C
// frames: it ends the import with the failure status (out of memory: the
// memory status). The last allocations of an import are all made during the
// walk, through the callbacks.
TEST(WordImport, ExceptionInACallbackEndsTheImport)
{
    const std::string path = fixture("notes.doc");
    long total = 0;
    {
        LoadingDoc doc;
        IE_Imp_MsWord_97 importer(&doc);
        g_allocations = 0;
        ASSERT_EQ(importer.importFile(path.c_str()), STATUS_OK);
        total = g_allocations;
    }
    ASSERT_GT(total, 100);
    struct
    {
        long fromEnd;
        bool other;
        StatusCode expected;
    } cases[] = {{1, false, STATUS_OUT_OF_MEMORY}, {40, false, STATUS_OUT_OF_MEMORY},
                 {90, false, STATUS_OUT_OF_MEMORY}, {40, true, STATUS_FAILED}};
    for (const auto& c : cases)
    {
        LoadingDoc doc;
        IE_Imp_MsWord_97 importer(&doc);
        StatusCode status = STATUS_OK;
        g_failWithOtherException = c.other;
        g_allocationsBeforeFailure = total - c.fromEnd - 1;
        g_allocations = 0;
        EXPECT_NO_THROW(status = importer.importFile(path.c_str())) << c.fromEnd;
        g_allocationsBeforeFailure = -1;
        g_failWithOtherException = false;
        EXPECT_EQ(status, c.expected) << c.fromEnd << " " << c.other;
    }
}

} // namespace

namespace
{

// How often a mark stands raised, as a run of its own.
size_t raisedCount(const std::vector<Item>& items, const std::u16string& mark)
{
    size_t raised = 0;
    for (const Item& item : items)
        if (item.kind == Item::Text && item.text == mark && prop(&item, "text-position") == "superscript")
            raised++;
    return raised;
}

} // namespace

// A note whose reference lies in a tracked deletion is not written, one with
// a mark of its own too, and the notes after it take the numbers their
// references have.
TEST(WordImport, DeletedNotesAreLeftOut)
{
    const std::vector<Item> items = fixtureItems("deleted_notes.doc");
    const std::vector<std::u16string> expected = {
        u"Зірочку видалено. Перша виноска1 стоїть.",
        u"Речення, де виноску видалено кінець. Наступна виноска2.",
        u"Кінцеву видалено, а ця лишиласьi.",
        u"1Перша залишена виноска.",
        u"2Залишена виноска.",
        u"iЗалишена кінцева.",
    };
    EXPECT_EQ(nonEmptyParagraphs(items), expected);
    EXPECT_EQ(allText(items).find(u"ВИДАЛЕНА"), std::u16string::npos);
    EXPECT_EQ(allText(items).find(u"*"), std::u16string::npos);
    for (const char16_t* mark : {u"1", u"2", u"i"})
        EXPECT_EQ(raisedCount(items, mark), 2u) << std::string(mark, mark + 1);
}

// The document sets footnotes in lower letters from c and endnotes in digits
// from 10; footnotes restart in each section, where the second section
// begins again at c.
TEST(WordImport, NoteNumberingOfTheDocument)
{
    const std::vector<std::u16string> expected = {
        u"Першаc, кінцева10, другаd.",
        u"Третяe, кінцева11, четвертаf і кінцева12.",
        u"Новий розділ",
        u"У новому розділі п’ятаc.",
        u"І шостаd.",
        u"cВиноска в.",
        u"dВиноска г.",
        u"eВиноска ґ.",
        u"fВиноска д.",
        u"cВиноска е.",
        u"dВиноска секції.",
        u"10Кінцева десять.",
        u"11Кінцева одинадцять.",
        u"12Кінцева дванадцять.",
    };
    EXPECT_EQ(nonEmptyParagraphs(fixtureItems("note_numbering.doc")), expected);
}

namespace
{

// A note reference table is a character position and a 2-byte descriptor
// for each note, then one closing position: 4 + 6n bytes.  Where the file
// information block gives the tables' lengths, in Word 97 and Word 6/7.
const size_t kFootnoteReferencesLength97 = 0xAE;
const size_t kEndnoteReferencesLength97 = 0x20E;
const size_t kFootnoteReferencesLength6 = 0x6C;
const size_t kEndnoteReferencesLength6 = 0x1D6;

// Files with damaged note tables: each must read in process and convert.
class DamagedNoteTables : public WordFiles
{
protected:
    // Reads bytes in process, expecting paragraphs, then converts them with
    // the program, expecting status 0 and an output.
    void check(const std::string& bytes, const std::vector<std::u16string>& expected)
    {
        EXPECT_EQ(paragraphs(readAndConvert(bytes)), expected);
    }
};

// The paragraphs with the characters of numbers taken out.
std::vector<std::u16string> withoutCharacters(std::vector<std::u16string> paragraphs,
                                              const std::u16string& numbers)
{
    for (std::u16string& paragraph : paragraphs)
        paragraph.erase(std::remove_if(paragraph.begin(), paragraph.end(),
                                       [&](char16_t c) { return numbers.find(c) != std::u16string::npos; }),
                        paragraph.end());
    return paragraphs;
}

} // namespace

// A reference table shorter than one entry holds no note: the notes of its
// kind lose their numbers, the other kind's keep theirs, all text stays.
TEST_F(DamagedNoteTables, ShorterThanOneEntryInWord97)
{
    const std::string bytes = readBinary(fixture("notes.doc"));
    const std::vector<std::u16string> whole = paragraphs(fixtureItems("notes.doc"));
    const struct
    {
        size_t lengthAt;
        const char16_t* numbers;
    } kinds[] = {
        {kFootnoteReferencesLength97, u"123"},
        // Latin i: the text's own letter і is Cyrillic.
        {kEndnoteReferencesLength97, u"i"},
    };
    for (const auto& kind : kinds)
        for (uint32_t length : {4u, 6u, 9u})
        {
            SCOPED_TRACE(std::to_string(kind.lengthAt) + ": " + std::to_string(length));
            check(withFibField(bytes, kind.lengthAt, length), withoutCharacters(whole, kind.numbers));
        }
}

// The four footnotes' table is 28 bytes; one byte less or more fits no
// count of entries, and its descriptors cannot be found: no footnotes.
TEST_F(DamagedNoteTables, LengthOfNoWholeCountOfEntries)
{
    const std::string bytes = readBinary(fixture("notes.doc"));
    const std::vector<std::u16string> expected =
        withoutCharacters(paragraphs(fixtureItems("notes.doc")), u"123");
    for (uint32_t length : {27u, 29u})
    {
        SCOPED_TRACE(length);
        check(withFibField(bytes, kFootnoteReferencesLength97, length), expected);
    }
}

// A Word 7 file with no notes, given reference tables of a few bytes.
TEST_F(DamagedNoteTables, ShorterThanOneEntryInWord7)
{
    const std::string path = std::string(LEKVANO_CORPUS) + "/poi_Word6_sections2.doc";
    const std::string bytes = readBinary(path);
    if (bytes.empty())
        LEKVANO_MISSING("no corpus file " + path);
    PD_Document original;
    ASSERT_EQ(original.readFromFile(path.c_str(), FILETYPE_MSWORD_97), STATUS_OK);
    const std::vector<std::u16string> whole = paragraphs(walk(original));
    for (size_t lengthAt : {kFootnoteReferencesLength6, kEndnoteReferencesLength6})
        for (uint32_t length : {4u, 6u, 9u})
        {
            SCOPED_TRACE(std::to_string(lengthAt) + ": " + std::to_string(length));
            check(withFibField(bytes, lengthAt, length), whole);
        }
}

namespace
{

// Where the information block of a Word 97 file says the note tables lie.
const size_t kFootnoteReferences97 = 0xAA;
const size_t kFootnoteTexts97 = 0xB2;
const size_t kEndnoteReferences97 = 0x20A;

// The tables of deleted_notes.doc, whose main text is 154 characters: the
// footnote references at 24 (the mark "*", deleted), 40, 84 (deleted) and
// 110, the endnote references at 135 (deleted) and 151, each table closed
// by 292; each footnote's text from 0, 24, 49 and 73, the last ending at 92,
// each endnote's from 0 and 24, the last ending at 43.
const std::vector<uint32_t> kFootnoteReferences = {24, 40, 84, 110, 292};
const std::vector<uint16_t> kFootnoteDescriptors = {1, 2, 3, 4};
const std::vector<uint32_t> kEndnoteReferences = {135, 151, 292};
const std::vector<uint16_t> kEndnoteDescriptors = {1, 2};
const std::vector<uint32_t> kFootnoteTexts = {0, 24, 49, 73, 92, 93};
const std::vector<uint32_t> kEndnoteTexts = {0, 24, 43, 44};

// A table's bytes: its positions, then its descriptors, little-endian.
std::string tableBytes(const std::vector<uint32_t>& positions, const std::vector<uint16_t>& descriptors = {})
{
    std::string bytes;
    for (uint32_t position : positions)
        for (int i = 0; i < 4; i++)
            bytes += char(position >> (8 * i) & 0xFF);
    for (uint16_t descriptor : descriptors)
        bytes += {char(descriptor & 0xFF), char(descriptor >> 8)};
    return bytes;
}

// The bytes with table `was`, found once in them, rewritten as `now`;
// empty when it is not found once.
std::string withTable(std::string bytes, const std::string& was, const std::string& now)
{
    const size_t at = bytes.find(was);
    if (at == std::string::npos || bytes.find(was, at + 1) != std::string::npos || was.size() != now.size())
        return std::string();
    return bytes.replace(at, was.size(), now);
}

} // namespace

// A note reference table whose positions are out of order, out of the
// main text or off the notes' marks ties deleted references to kept notes;
// a note text table out of order, with two equal bounds or past its story
// gives a deleted note the text of kept ones.
// Either is damaged: no notes of its kind, all text kept, none numbered.
// deleted_notes.doc, whose undamaged import leaves three notes out.
TEST_F(DamagedNoteTables, PositionsOutOfOrderOrOutOfPlace)
{
    const std::string bytes = readBinary(fixture("deleted_notes.doc"));
    const std::string footnotes = tableBytes(kFootnoteReferences, kFootnoteDescriptors);
    const std::string endnotes = tableBytes(kEndnoteReferences, kEndnoteDescriptors);
    const std::string footnoteTexts = tableBytes(kFootnoteTexts);
    const auto footnotesAt = [&](std::vector<uint32_t> positions) {
        positions.push_back(kFootnoteReferences.back());
        return withTable(bytes, footnotes, tableBytes(positions, kFootnoteDescriptors));
    };
    const auto endnotesAt = [&](std::vector<uint32_t> positions) {
        positions.push_back(kEndnoteReferences.back());
        return withTable(bytes, endnotes, tableBytes(positions, kEndnoteDescriptors));
    };
    const auto footnoteTextsAt = [&](const std::vector<uint32_t>& positions) {
        return withTable(bytes, footnoteTexts, tableBytes(positions));
    };
    const auto endnoteTextsAt = [&](const std::vector<uint32_t>& positions) {
        return withTable(bytes, tableBytes(kEndnoteTexts), tableBytes(positions));
    };
    const auto tableAt = [&](size_t field, uint32_t at) { return withFibField(bytes, field, at); };
    const uint32_t footnotesFrom = fibField(bytes, kFootnoteReferences97);
    const uint32_t endnotesFrom = fibField(bytes, kEndnoteReferences97);

    const std::vector<std::u16string> noFootnotes = {
        u"Зірочку видалено. Перша виноска стоїть.",
        u"Речення, де виноску видалено кінець. Наступна виноска.",
        u"Кінцеву видалено, а ця лишиласьi.",
        u"ВИДАЛЕНА-ЗІРОЧКА-ТЕКСТ",
        u"Перша залишена виноска.",
        u"ВИДАЛЕНА-ВИНОСКА-ТЕКСТ",
        u"Залишена виноска.",
        u"iЗалишена кінцева.",
    };
    const std::vector<std::u16string> noEndnotes = {
        u"Зірочку видалено. Перша виноска1 стоїть.",
        u"Речення, де виноску видалено кінець. Наступна виноска2.",
        u"Кінцеву видалено, а ця лишилась.",
        u"1Перша залишена виноска.",
        u"2Залишена виноска.",
        u"ВИДАЛЕНА-КІНЦЕВА-ТЕКСТ",
        u"Залишена кінцева.",
    };
    const std::vector<std::u16string> noNotes = {
        u"Зірочку видалено. Перша виноска стоїть.",
        u"Речення, де виноску видалено кінець. Наступна виноска.",
        u"Кінцеву видалено, а ця лишилась.",
        u"ВИДАЛЕНА-ЗІРОЧКА-ТЕКСТ",
        u"Перша залишена виноска.",
        u"ВИДАЛЕНА-ВИНОСКА-ТЕКСТ",
        u"Залишена виноска.",
        u"ВИДАЛЕНА-КІНЦЕВА-ТЕКСТ",
        u"Залишена кінцева.",
    };
    const struct
    {
        const char* name;
        std::string bytes;
        const std::vector<std::u16string>& expected;
    } cases[] = {
        {"footnote references reversed", footnotesAt({110, 84, 40, 24}), noFootnotes},
        {"footnote references shuffled", footnotesAt({40, 24, 110, 84}), noFootnotes},
        {"two footnotes at one reference", footnotesAt({24, 40, 84, 84}), noFootnotes},
        // The first position is lost: the last is the end of the main text.
        {"footnote references shifted to the main text's end", footnotesAt({40, 84, 110, 154}), noFootnotes},
        // Read one entry late, the closing position lies in the notes' text.
        {"footnote reference table one entry late", tableAt(kFootnoteReferences97, footnotesFrom + 4),
         noFootnotes},
        {"endnote references reversed", endnotesAt({151, 135}), noEndnotes},
        {"endnote reference at the main text's end", endnotesAt({135, 154}), noEndnotes},
        // Tables that share bytes: which of them is misplaced cannot be
        // told, so the notes of both kinds go.  One entry early, the
        // endnotes' table starts in the footnote texts' table.
        {"endnote reference table one entry early", tableAt(kEndnoteReferences97, endnotesFrom - 4),
         noNotes},
        // The footnote texts' positions, in order and in the main text,
        // read as references.
        {"footnote references on their text table",
         tableAt(kFootnoteReferences97, fibField(bytes, kFootnoteTexts97)), noNotes},
        {"footnote references on the endnotes' table", tableAt(kFootnoteReferences97, endnotesFrom),
         noNotes},
        {"footnote texts out of order", footnoteTextsAt({0, 73, 49, 24, 92, 93}), noFootnotes},
        {"footnote texts past their story", footnoteTextsAt({0, 24, 49, 200, 201, 202}), noFootnotes},
        // In order and in place, but not on the notes' marks: a reference
        // in deleted text may then be another note's.
        {"footnote references one character early", footnotesAt({23, 39, 83, 109}), noFootnotes},
        {"footnote references one character late", footnotesAt({25, 41, 85, 111}), noFootnotes},
        {"endnote references one character late", endnotesAt({136, 152}), noEndnotes},
        {"every reference one character late",
         withTable(footnotesAt({25, 41, 85, 111}), endnotes, tableBytes({136, 152, 292}, kEndnoteDescriptors)),
         noNotes},
        {"last footnote reference right after the one before", footnotesAt({24, 40, 84, 85}), noFootnotes},
        // A character is the reference of one note: claimed by both tables,
        // which of them is wrong cannot be told.  The marks are the
        // endnotes' and the last footnote's, 0x02 all, so every reference
        // still stands on a note's mark.
        {"last footnote reference on a deleted endnote's mark", footnotesAt({24, 40, 84, 135}), noNotes},
        {"last footnote reference on a kept endnote's mark", footnotesAt({24, 40, 84, 151}), noNotes},
        {"first endnote reference on the last footnote's mark", endnotesAt({110, 151}), noNotes},
        // A note of no text: the next one's is taken for it.
        {"endnote texts with two equal bounds", endnoteTextsAt({0, 43, 43, 44}), noEndnotes},
        {"footnote texts with two equal bounds", footnoteTextsAt({0, 24, 24, 73, 92, 93}), noFootnotes},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nonEmptyParagraphs(readAndConvert(c.bytes)), c.expected);
    }
}

// Word closes a note text table with positions past the story's length,
// which bound no note: the notes keep their numbers.  So do those of the
// other real files with notes, whose references stand on their marks.
TEST_F(DamagedNoteTables, WordsOwnTextTablesEndPastTheStory)
{
    const struct
    {
        const char* name;
        // How often each mark stands raised as a run of its own: at the
        // reference and at the start of the note.
        std::map<std::u16string, size_t> raised;
    } files[] = {
        // Footnote story of 67 characters, its text table 0, 66, 69.
        {"poi_test-fields.doc", {{u"1", 2}, {u"i", 2}}},
        // Footnote story of 66 characters, its text table 0, 65, 68.
        {"tika_testWORD_numbered_list.doc", {{u"1", 2}}},
        {"tika_testWORD_various.doc", {{u"1", 2}}},
        // The two references stand side by side, raised as one run.
        {"poi_footnote.doc", {{u"1i", 1}, {u"1", 1}, {u"i", 1}}},
    };
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.name);
        const std::string path = std::string(LEKVANO_CORPUS) + "/" + file.name;
        if (readBinary(path).empty())
            LEKVANO_MISSING("no corpus file " + path);
        PD_Document doc;
        ASSERT_EQ(doc.readFromFile(path.c_str(), FILETYPE_MSWORD_97), STATUS_OK);
        const std::vector<Item> items = walk(doc);
        for (const auto& mark : file.raised)
            EXPECT_EQ(raisedCount(items, mark.first), mark.second)
                << std::string(mark.first.begin(), mark.first.end());
    }
}

namespace
{

// Where the information block of a Word 97 file gives the lengths of the
// comments' reference table and of their bookmarks' tables: first
// positions, last positions.
const size_t kCommentReferencesLength97 = 0xBE;
const size_t kCommentFirstsLength97 = 0x1EE;
const size_t kCommentLastsLength97 = 0x1F6;

// Files with comments, read in process while the library's use of its
// comment tables is watched (word_comment_tables.cpp), and converted.
class WordComments : public WordFiles
{
protected:
    void SetUp() override
    {
        WordFiles::SetUp();
        wordCommentTables::reset();
    }

    // The paragraphs of bytes, read and converted, none of them empty;
    // the library kept to its tables.
    std::vector<std::u16string> readWatched(const std::string& bytes)
    {
        wordCommentTables::reset();
        const std::vector<std::u16string> read = nonEmptyParagraphs(readAndConvert(bytes));
        const wordCommentTables::Seen& seen = wordCommentTables::seen();
        EXPECT_GT(seen.lookups, 0u) << "the library looked up no comment";
        for (const std::string& outside : seen.outside)
            ADD_FAILURE() << "outside the library's tables: " << outside;
        return read;
    }
};

std::u16string comment(int n)
{
    return u"ПРИМІТКА-" + std::u16string{char16_t(u'0' + n / 10), char16_t(u'0' + n % 10)};
}

} // namespace

// A comment at a point and one over a range, in either order, comments in
// a table's cells and sixty-four of them: the library looks up no bookmark
// outside its tables (it takes the n-th bookmark for the n-th comment), the
// body is read whole and each comment's text follows it, a paragraph each.
TEST_F(WordComments, PointsAndRangesInAnyOrder)
{
    const struct
    {
        const char* name;
        std::vector<std::u16string> expected;
    } cases[] = {
        {"comments_point_range.doc",
         {u"Перший абзац має примітку в точці посеред речення.",
          u"Другий абзац має кілька позначених слів наприкінці.", u"ПРИМІТКА-ТОЧКА-ПЕРША",
          u"ПРИМІТКА-ПРОМІЖОК-ДРУГА"}},
        {"comments_range_point.doc",
         {u"Перший абзац має кілька позначених слів на початку.",
          u"Другий абзац має примітку в точці посеред речення.", u"ПРИМІТКА-ПРОМІЖОК-ПЕРША",
          u"ПРИМІТКА-ТОЧКА-ДРУГА"}},
        {"comments_table.doc",
         // Each cell ends with its mark.
         {u"Перед таблицею примітка в точці стоїть.", u"Клітинка А1\a", u"Клітинка Б1 з приміткою тут\a",
          u"Клітинка А2\a", u"Клітинка Б2\a", u"Після таблиці.", u"ПРИМІТКА-ПЕРЕД-ТАБЛИЦЕЮ",
          u"ПРИМІТКА-В-КЛІТИНЦІ", u"ПРИМІТКА-ПРОМІЖОК-У-КЛІТИНЦІ"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readWatched(readBinary(fixture(c.name))), c.expected);
    }

    // Ten paragraphs, two cells and a last paragraph, then the comments.
    SCOPED_TRACE("comments_many.doc");
    const std::vector<std::u16string> many = readWatched(readBinary(fixture("comments_many.doc")));
    const size_t body = 13;
    ASSERT_EQ(many.size(), body + 64);
    EXPECT_EQ(many[0].substr(0, 9), u"Абзац 1: ");
    EXPECT_EQ(many[body - 1], u"Останній абзац  і позначене-63.");
    for (int n = 0; n < 64; n++)
        EXPECT_EQ(many[body + n], comment(n));
}

// Comment tables the library would read or write past convert without
// them: every paragraph of the sound file, its comments' text included.
TEST_F(WordComments, DamagedTablesConvertWithoutThem)
{
    // The range's bookmark is the first comment's: the library finds it.
    const std::string bytes = readBinary(fixture("comments_range_point.doc"));
    const std::vector<std::u16string> sound = nonEmptyParagraphs(fixtureItems("comments_range_point.doc"));
    // The names of the bookmarks (one, with 10 bytes of extra data that
    // hold its tag 0), and the bookmark: first at 17, the end of its table
    // at 106, its last position the first of their table.
    const std::string names("\xFF\xFF\x01\x00\x0A\x00\x00\x00\x00\x01\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 18);
    const std::string firsts = tableBytes({17, 106}, {0, 0});
    std::string shortExtra = names;
    shortExtra[4] = 2;
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        // Counts of entries that wrap: (length - 4) / 34 and / 8.
        {"reference table of 2 bytes", withFibField(bytes, kCommentReferencesLength97, 2)},
        {"bookmark table of 2 bytes", withFibField(bytes, kCommentFirstsLength97, 2)},
        // One position and no entry, or a count that wraps: the library
        // writes past the table it makes.
        {"bookmark end table of 4 bytes", withFibField(bytes, kCommentLastsLength97, 4)},
        {"bookmark end table of 2 bytes", withFibField(bytes, kCommentLastsLength97, 2)},
        // The tag is read 2 bytes into the extra data.
        {"names with 2 bytes of extra data", withTable(bytes, names, shortExtra)},
        // The last position of no bookmark: the library drops its table of
        // last positions, then looks into it.
        {"bookmark ending past the end table", withTable(bytes, firsts, tableBytes({17, 106}, {5, 0}))},
        {"bookmark ending before the end table", withTable(bytes, firsts, tableBytes({17, 106}, {0xFFFF, 0}))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readWatched(c.bytes), sound);
    }
}

TEST(WordNotes, NumbersInEachFormat)
{
    using Notes = IE_Imp_MsWord_97_Notes;
    const struct
    {
        int number;
        int format;
        std::string text;
    } cases[] = {
        {1, Notes::kArabic, "1"},          {12, Notes::kArabic, "12"},
        {3, Notes::kLowerLetter, "c"},     {26, Notes::kLowerLetter, "z"},
        {27, Notes::kLowerLetter, "aa"},   {54, Notes::kUpperLetter, "BBB"},
        {780, Notes::kLowerLetter, std::string(30, 'z')},
        {781, Notes::kLowerLetter, "781"}, {4, Notes::kLowerRoman, "iv"},
        {1994, Notes::kUpperRoman, "MCMXCIV"}, {3999, Notes::kLowerRoman, "mmmcmxcix"},
        {4000, Notes::kLowerRoman, "4000"}, {0, Notes::kUpperRoman, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Notes::formatNumber(c.number, c.format), c.text) << c.number << " " << c.format;
}

// Settings of the document properties: Word 97's formats in fields of their
// own, older files' in four bits each; a section's modifiers override them.
TEST(WordNotes, NumberingSettingsFromTheFile)
{
    using Notes = IE_Imp_MsWord_97_Notes;
    auto put16 = [](std::vector<unsigned char>& bytes, size_t at, unsigned value) {
        bytes[at] = (unsigned char)(value & 0xFF);
        bytes[at + 1] = (unsigned char)(value >> 8);
    };
    std::vector<unsigned char> dop97(500, 0);
    put16(dop97, 2, 3 << 2 | Notes::kEachSection);  // footnotes from 3, restarting
    put16(dop97, 52, 10 << 2);                        // endnotes from 10
    put16(dop97, 54, 1 << 2 | 1 << 6);                // ignored beside the fields
    put16(dop97, 492, Notes::kLowerLetter);
    put16(dop97, 494, Notes::kArabic);
    std::vector<unsigned char> dop6(84, 0);
    put16(dop6, 2, 1 << 2);
    put16(dop6, 52, 1 << 2 | Notes::kEachPage);
    put16(dop6, 54, Notes::kUpperLetter << 2 | Notes::kUpperRoman << 6);
    std::vector<unsigned char> zeroStart(84, 0);
    zeroStart[54] = 0x3C; // format 15, unknown

    const struct
    {
        const char* name;
        const std::vector<unsigned char>* dop;
        Notes::Kind kind;
        Notes::Numbering expected;
    } cases[] = {
        {"97 footnotes", &dop97, Notes::kFootnote, {Notes::kLowerLetter, 3, Notes::kEachSection}},
        {"97 endnotes", &dop97, Notes::kEndnote, {Notes::kArabic, 10, Notes::kContinuous}},
        {"6 footnotes", &dop6, Notes::kFootnote, {Notes::kUpperLetter, 1, Notes::kContinuous}},
        {"6 endnotes", &dop6, Notes::kEndnote, {Notes::kUpperRoman, 1, Notes::kEachPage}},
        {"start 0, unknown format", &zeroStart, Notes::kFootnote, {Notes::kArabic, 1, 0}},
        {"none", nullptr, Notes::kEndnote, {Notes::kLowerRoman, 1, Notes::kContinuous}},
    };
    for (const auto& c : cases)
    {
        const Notes::Numbering got = Notes::documentNumbering(
            c.kind, c.dop ? c.dop->data() : nullptr, c.dop ? c.dop->size() : 0);
        EXPECT_EQ(got.format, c.expected.format) << c.name;
        EXPECT_EQ(got.start, c.expected.start) << c.name;
        EXPECT_EQ(got.restart, c.expected.restart) << c.name;
    }

    // Restart, start and format of footnotes and endnotes, behind a
    // modifier of counted length; the last one is cut off and not read.
    const unsigned char sepx[] = {0x3C, 0x30, 0x01,       0x3F, 0x50, 0x05, 0x00, 0x40, 0x50,
                                  0x03, 0x00,             0x34, 0xD2, 0x02, 0xAA, 0xBB, 0x3E,
                                  0x30, 0x02,             0x41, 0x50, 0x07, 0x00, 0x42, 0x50,
                                  0x01};
    const Notes::Numbering base = {Notes::kArabic, 1, Notes::kContinuous};
    const Notes::Numbering foot = Notes::sectionNumbering(Notes::kFootnote, base, sepx, sizeof(sepx));
    EXPECT_EQ(foot.format, Notes::kUpperLetter);
    EXPECT_EQ(foot.start, 5);
    EXPECT_EQ(foot.restart, Notes::kEachSection);
    const Notes::Numbering end = Notes::sectionNumbering(Notes::kEndnote, base, sepx, sizeof(sepx));
    EXPECT_EQ(end.format, Notes::kArabic);
    EXPECT_EQ(end.start, 7);
    EXPECT_EQ(end.restart, Notes::kEachPage);
}

// Word 6 character modifiers: the font (93) and character style (80) are
// found behind others, also behind a picture place counted by its first
// byte; a cut-off modifier ends the reading.
TEST(WordRunFonts, FontAndStyleOfAFormat)
{
    using Fonts = IE_Imp_MsWord_97_RunFonts;
    const struct
    {
        const char* name;
        std::vector<unsigned char> grpprl;
        int font;
        int style;
    } cases[] = {
        {"font", {0x55, 0x81, 0x5D, 0x03, 0x00, 0x62, 0x0C, 0x63, 0x48, 0x00}, 3, -1},
        {"picture then font",
         {0x75, 0x01, 0x44, 0x04, 0x04, 0xE7, 0x07, 0x00, 0x5D, 0x02, 0x00}, 2, -1},
        {"style", {0x50, 0x1D, 0x00, 0x61, 0x09, 0x04}, -1, 29},
        {"last wins", {0x5D, 0x01, 0x00, 0x5D, 0x04, 0x00}, 4, -1},
        {"cut off", {0x62, 0x0C, 0x5D, 0x03}, -1, -1},
        {"none", {}, -1, -1},
    };
    for (const auto& c : cases)
    {
        const Fonts::Format format = Fonts::readFormat(c.grpprl.data(), c.grpprl.size());
        EXPECT_EQ(format.font, c.font) << c.name;
        EXPECT_EQ(format.style, c.style) << c.name;
    }
}

// A style takes the font of the first style of its chain of bases that
// names one; a chain that loops, and no style at all, leave the standard
// font.
TEST(WordRunFonts, FontsOfStylesAndTheirBases)
{
    wvParseStruct ps;
    memset(&ps, 0, sizeof(ps));
    ps.fib.wIdent = 0xA5EC;
    ps.fib.nFib = 104;
    // Character modifiers of each style: 5D is the font modifier.
    unsigned char font5[] = {0x5D, 0x05, 0x00};
    unsigned char font7[] = {0x5D, 0x07, 0x00};
    unsigned char none[] = {0x61, 0x19, 0x04};
    const struct
    {
        int sgc;
        int base;
        unsigned char* chpx;
        U16 length;
    } styles[] = {
        {sgcPara, 4095, none, 3},  // 0: no font of its own
        {sgcPara, 0, font5, 3},    // 1
        {sgcPara, 1, none, 3},     // 2: from its base
        {sgcPara, 4, none, 3},     // 3 and 4 based on each other
        {sgcPara, 3, nullptr, 0},  // 4
        {sgcChp, 4095, font7, 3},  // 5: a character style
    };
    const U16 count = sizeof(styles) / sizeof(styles[0]);
    std::vector<STD> std(count);
    std::vector<UPXF> upx(2 * count);
    for (U16 i = 0; i < count; i++)
    {
        memset(&std[i], 0, sizeof(STD));
        std[i].sgc = styles[i].sgc;
        std[i].istdBase = styles[i].base;
        std[i].cupx = styles[i].sgc == sgcPara ? 2 : 1;
        std[i].grupxf = &upx[2 * i];
        memset(&upx[2 * i], 0, 2 * sizeof(UPXF));
        UPXF& chpx = upx[2 * i + std[i].cupx - 1];
        chpx.cbUPX = styles[i].length;
        chpx.upx.chpx.grpprl = styles[i].chpx;
    }
    ps.stsh.Stshi.cstd = count;
    ps.stsh.Stshi.rgftcStandardChpStsh[0] = 2;
    ps.stsh.std = std.data();

    IE_Imp_MsWord_97_RunFonts fonts;
    fonts.read(&ps);
    const struct
    {
        int paragraphStyle;
        int font;
    } cases[] = {{0, 2}, {1, 5}, {2, 5}, {3, 2}, {4, 2}, {5, 7}, {99, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(fonts.fontOf(&ps, 0, c.paragraphStyle), c.font) << c.paragraphStyle;

    // A Word 97 file's fonts are the library's own.
    ps.fib.nFib = 193;
    fonts.read(&ps);
    EXPECT_EQ(fonts.fontOf(&ps, 0, 1), -1);
}

// The Word 7 file's Cyrillic runs take the font of their formats, Times New
// Roman Cyr, character set 204, so their 8-bit text is Windows-1251.
TEST(WordImport, Word7FontsOfTheRunsFormats)
{
    PD_Document doc;
    if (!readCorpusFile(doc, "poi_Bug49933.doc"))
        LEKVANO_MISSING("no corpus file poi_Bug49933.doc");
    const std::vector<Item> items = walk(doc);
    const std::u16string text = allText(items);
    EXPECT_NE(text.find(u"прайс-листа отправьте"), std::u16string::npos);
    EXPECT_NE(text.find(u"(по поводу скидок и цен обращайтесь к Владимиру Ильичу)"),
              std::u16string::npos);
    EXPECT_EQ(text.find(u"ïðàéñ"), std::u16string::npos);
    EXPECT_EQ(prop(runWith(items, u"прайс-листа отправьте"), "font-family"), "Times New Roman Cyr");
    std::set<std::string> families;
    for (const Item& item : itemsOfKind(items, Item::Text))
        families.insert(prop(&item, "font-family"));
    EXPECT_EQ(families, (std::set<std::string>{"Times New Roman", "Times New Roman Cyr"}));
}
