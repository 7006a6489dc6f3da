// Paragraph and run formatting of a Word 97 file from its style sheet and
// format pages.  A format page is 512 bytes of the main stream: the count of
// runs in its last byte, the runs' file offsets, then for each run the word
// offset of its modifiers in the page (a paragraph's after a count and its
// style's number, a run's after a count).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Last: the library's header defines short macros (U32, digit, ...).
#include <wv.h>

#include "ie_imp_MsWord_97_paraprops.h"
#include "ie_imp_MsWord_97_streams.h"

namespace
{

const size_t kPageSize = 512;
// Each paragraph run's entry: the word offset, then 12 bytes of height.
const size_t kParagraphEntry = 13;
const size_t kCharacterEntry = 1;
// The library gives up a style this many bases down its chain.
const size_t kLibraryDepth = 12;

// The level ilvl of the list ilfo names, as the library read the list
// tables; null where it has none, or where the file overrides the list's
// levels for this use of it, which is not read here.
const LVL* listLevel(wvParseStruct* ps, unsigned ilfo, unsigned ilvl)
{
    if (ilfo == 0 || ilfo > ps->nolfo || !ps->lfo || ilvl > 8)
        return nullptr;
    const LFO& lfo = ps->lfo[ilfo - 1];
    if (lfo.clfolvl != 0)
        return nullptr;
    const LST* list = wvSearchLST(lfo.lsid, ps->lst, ps->noofLST);
    if (!list || !list->lvl || (list->lstf.fSimpleList && ilvl != 0))
        return nullptr;
    return &list->lvl[ilvl];
}

// Gives paragraph the indents of the list level between those of the style
// and its own modifiers.
void applyListIndents(const LVL& level, const wordSprms::Paragraph& style, const unsigned char* own,
                      size_t length, wordSprms::Paragraph& paragraph)
{
    wordSprms::Paragraph listed = style;
    if (level.grpprlPapx)
        wordSprms::applyParagraph(level.grpprlPapx, level.lvlf.cbGrpprlPapx, listed);
    wordSprms::applyParagraph(own, length, listed);
    paragraph.left = listed.left;
    paragraph.right = listed.right;
    paragraph.firstLine = listed.firstLine;
    paragraph.laterIndentCode = listed.laterIndentCode;
}


} // namespace

void IE_Imp_MsWord_97_ParaProps::read(_wvParseStruct* ps)
{
    m_styles.read({});
    m_paragraphs.clear();
    m_characters.clear();
    m_bytes.clear();
    m_paragraphStyle = -1;
    m_deepStyle = -1;
    m_charactersRead = false;
    if (wordStreams::wordVersion(ps->fib) != WORD8)
        return;
    m_styles.read(wordStreams::readBytes(ps->tablefd, ps->fib.fcStshf, ps->fib.lcbStshf));
    _readPages(ps, kParagraphs, m_paragraphs);
}

void IE_Imp_MsWord_97_ParaProps::_readPages(_wvParseStruct* ps, Kind kind, std::vector<Run>& runs)
{
    // The table of pages: their first offsets, then their page numbers of
    // four bytes each.
    const bool paragraphs = kind == kParagraphs;
    size_t count = 0;
    const std::vector<unsigned char> table = wordStreams::readPositionTable(
        ps->tablefd, paragraphs ? ps->fib.fcPlcfbtePapx : ps->fib.fcPlcfbteChpx,
        paragraphs ? ps->fib.lcbPlcfbtePapx : ps->fib.lcbPlcfbteChpx, 4, count);
    // A page named twice is read once, so no more than the stream holds is
    // read whatever the table says.
    std::vector<uint32_t> pages;
    pages.reserve(count);
    for (size_t i = 0; i < count; i++)
        pages.push_back(sread_32ubit(&table[4 * (count + 1) + 4 * i]));
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    for (uint32_t number : pages)
    {
        const std::vector<unsigned char> page =
            wordStreams::readBytes(ps->mainfd, int64_t(number) * kPageSize, kPageSize);
        if (page.size() != kPageSize)
            break; // the pages after it lie past the stream too
        _readPage(page, kind, runs);
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
}

void IE_Imp_MsWord_97_ParaProps::_readPage(const std::vector<unsigned char>& page, Kind kind,
                                           std::vector<Run>& runs)
{
    const size_t count = page[kPageSize - 1];
    const size_t entry = kind == kParagraphs ? kParagraphEntry : kCharacterEntry;
    const size_t entries = 4 * (count + 1);
    if (entries + entry * count > kPageSize - 1)
        return;
    for (size_t i = 0; i < count; i++)
    {
        Run run = {sread_32ubit(&page[4 * i]), sread_32ubit(&page[4 * (i + 1)]), 0, m_bytes.size(), 0};
        const size_t at = 2 * size_t(page[entries + entry * i]);
        size_t from = 0;
        size_t length = 0;
        if (at != 0 && at + 1 < kPageSize - 1)
        {
            if (kind == kCharacters)
                from = at + 1, length = page[at];
            else if (page[at] != 0)
                from = at + 1, length = 2 * size_t(page[at]) - 1;
            else
                from = at + 2, length = 2 * size_t(page[at + 1]);
            if (from + length > kPageSize - 1)
                length = 0;
        }
        if (kind == kParagraphs && length >= 2)
        {
            run.style = sread_16ubit(&page[from]);
            from += 2;
            length -= 2;
        }
        else if (kind == kParagraphs)
        {
            length = 0;
        }
        m_bytes.insert(m_bytes.end(), page.begin() + from, page.begin() + from + length);
        run.length = length;
        runs.push_back(run);
    }
}

const IE_Imp_MsWord_97_ParaProps::Run* IE_Imp_MsWord_97_ParaProps::_runAt(_wvParseStruct* ps,
                                                                         const std::vector<Run>& runs,
                                                                         uint32_t cp) const
{
    if (runs.empty())
        return nullptr;
    const uint32_t fc = wvConvertCPToFC(cp, &ps->clx);
    auto after = std::upper_bound(runs.begin(), runs.end(), fc,
                                  [](uint32_t value, const Run& run) { return value < run.start; });
    if (after == runs.begin() || fc >= std::prev(after)->end)
        return nullptr;
    return &*std::prev(after);
}

const _PAP& IE_Imp_MsWord_97_ParaProps::mendParagraph(_wvParseStruct* ps, uint32_t cp,
                                                     const _PAP& library, _PAP& pap)
{
    m_deepStyle = -1;
    m_paragraphStyle = library.istd;
    const Run* run = _runAt(ps, m_paragraphs, cp);
    const IE_Imp_MsWord_97_Styles::Resolved* style = run ? m_styles.resolve(run->style) : nullptr;
    if (!style)
        return library;
    const bool deep = style->depth >= kLibraryDepth;
    // In a file of many pieces the page's run may not be the library's
    // paragraph: where their styles differ, the library's record stands.
    if (!deep && run->style != library.istd)
        return library;
    const unsigned char* modifiers = m_bytes.data() + run->at;
    wordSprms::Paragraph own = style->paragraph;
    wordSprms::applyParagraph(modifiers, run->length, own);
    // A list's level indents its paragraphs after their style and before
    // their own modifiers, as the library applies it too.  Its tab stop
    // goes with the list's number, which is not written.
    bool libraryIndents = false;
    if (own.listFormat != 0)
    {
        if (const LVL* level = listLevel(ps, own.listFormat, own.listLevel))
            applyListIndents(*level, style->paragraph, modifiers, run->length, own);
        else
            libraryIndents = !deep;
    }
    // The record is large: copied only to be mended.
    if (!deep && !own.laterIndentCode && !own.tabsGiven)
        return library;
    pap = library;
    if (deep)
    {
        m_deepStyle = m_paragraphStyle = run->style;
        pap.istd = static_cast<U16>(run->style);
        pap.jc = own.jc;
        pap.lspd.dyaLine = own.lineSpacing;
        pap.lspd.fMultLinespace = own.multipleLines;
        pap.dyaBefore = own.before;
        pap.dyaAfter = own.after;
        pap.fKeep = own.keep;
        pap.fKeepFollow = own.keepWithNext;
        pap.fPageBreakBefore = own.pageBreakBefore;
        pap.fWidowControl = own.widowControl;
        pap.fInTable = own.inTable;
        pap.fTtp = own.rowEnd;
    }
    if (deep || (own.laterIndentCode && !libraryIndents))
    {
        pap.dxaLeft = own.left;
        pap.dxaRight = own.right;
        pap.dxaLeft1 = own.firstLine;
    }
    if (deep || own.tabsGiven)
    {
        pap.itbdMac = static_cast<S16>(own.tabs.size());
        for (size_t i = 0; i < own.tabs.size(); i++)
        {
            pap.rgdxaTab[i] = own.tabs[i].position;
            pap.rgtbd[i].jc = own.tabs[i].descriptor & 7;
            pap.rgtbd[i].tlc = own.tabs[i].descriptor >> 3 & 7;
        }
    }
    return pap;
}

const _CHP& IE_Imp_MsWord_97_ParaProps::mendRun(_wvParseStruct* ps, uint32_t cp, const _CHP& library,
                                               _CHP& chp)
{
    // A size of 0 is the library's zeroed record too: never a size.
    if (m_deepStyle < 0 && library.hps != 0)
        return library;
    chp = library;
    const IE_Imp_MsWord_97_Styles::Resolved* style = m_styles.resolve(m_paragraphStyle);
    wordSprms::Character character = style ? style->character : m_styles.defaults();
    const wordSprms::Character paragraphStyle = character;
    if (!m_charactersRead)
    {
        m_charactersRead = true;
        if (wordStreams::wordVersion(ps->fib) == WORD8)
            _readPages(ps, kCharacters, m_characters);
    }
    if (const Run* run = _runAt(ps, m_characters, cp))
    {
        const unsigned char* own = m_bytes.data() + run->at;
        const int characterStyle = wordSprms::characterStyleOf(own, run->length);
        if (characterStyle >= 0)
            m_styles.applyCharacterStyle(characterStyle, character, paragraphStyle);
        wordSprms::applyCharacter(own, run->length, character, paragraphStyle);
    }
    chp.hps = character.halfPoints;
    chp.ftcAscii = character.fontAscii;
    chp.ftcFE = character.fontFarEast;
    chp.fBold = character.bold;
    chp.fItalic = character.italic;
    chp.fStrike = character.strike;
    chp.fVanish = character.hidden;
    chp.fRMarkDel = character.deleted;
    chp.kul = character.underline;
    chp.ico = character.colour;
    chp.iss = character.position;
    return chp;
}
