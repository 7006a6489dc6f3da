// Fonts of the runs of a Word 6 or Word 7 file, from the runs' formats and
// the style sheet.

#include <algorithm>
#include <cstdint>
#include <vector>

// Last: the library's header defines short macros (U32, digit, ...).
#include <wv.h>

#include "ie_imp_MsWord_97_runfonts.h"
#include "ie_imp_MsWord_97_streams.h"

namespace
{

// Word 6 character modifiers: the font, the character style, and the
// picture's place, whose operand is counted by its first byte although the
// library's table of codes gives it a fixed length.
const unsigned char kFontModifier = 93;
const unsigned char kStyleModifier = 80;
const unsigned char kPictureModifier = 68;

// A run's format page: 512 bytes, the run count in the last, then the
// runs' limits and the word offsets of their formats.
const size_t kPageSize = 512;

// Style numbers: the run's paragraph style when none is known, and "no
// base style".
const int kNoStyle = 4095;

// The operand length of the Word 6 modifier whose code is at bytes[0], as
// the library reads it; 0 when it runs past end.
size_t operandLength(const unsigned char* code, const unsigned char* end)
{
    const int spra = *code == kPictureModifier ? wordStreams::kCountedOperand
                                                : int(unsigned(wvGetrgsprmWord6(*code)) >> 13);
    return wordStreams::operandLength(spra, code + 1, end);
}

} // namespace

IE_Imp_MsWord_97_RunFonts::Format IE_Imp_MsWord_97_RunFonts::readFormat(const unsigned char* grpprl,
                                                                        size_t length)
{
    Format format;
    const unsigned char* end = grpprl + length;
    for (const unsigned char* at = grpprl; at < end;)
    {
        const size_t size = operandLength(at, end);
        if (size == 0 || size_t(end - at - 1) < size)
            break;
        if (*at == kFontModifier)
            format.font = sread_16ubit(at + 1);
        else if (*at == kStyleModifier)
            format.style = sread_16ubit(at + 1);
        at += 1 + size;
    }
    return format;
}

void IE_Imp_MsWord_97_RunFonts::read(_wvParseStruct* ps)
{
    m_runs.clear();
    m_styleFormats.clear();
    m_styleBases.clear();
    m_styleFonts.clear();
    m_standardFont = -1;
    if (!wordStreams::isWord6Or7(ps->fib))
        return;
    _readRuns(ps);
    _readStyles(ps);
}

void IE_Imp_MsWord_97_RunFonts::_readRuns(_wvParseStruct* ps)
{
    // The table of format pages: their first positions, then their page
    // numbers of two bytes each.
    const FIB& fib = ps->fib;
    const std::vector<unsigned char> table =
        wordStreams::readBytes(ps->tablefd, fib.fcPlcfbteChpx, fib.lcbPlcfbteChpx);
    const size_t pages = table.size() >= 4 ? (table.size() - 4) / 6 : 0;
    // A page named twice is read once, so that no more than the stream
    // is read whatever the table says.
    std::vector<bool> pagesRead;
    for (size_t p = 0; p < pages; p++)
    {
        const uint16_t pageNumber = sread_16ubit(&table[4 * (pages + 1) + 2 * p]);
        if (pageNumber >= pagesRead.size())
            pagesRead.resize(size_t(pageNumber) + 1, false);
        if (pagesRead[pageNumber])
            continue;
        pagesRead[pageNumber] = true;
        const std::vector<unsigned char> page =
            wordStreams::readBytes(ps->mainfd, int64_t(pageNumber) * kPageSize, kPageSize);
        if (page.size() != kPageSize)
            continue;
        const size_t runs = page[kPageSize - 1];
        if (4 * (runs + 1) + runs >= kPageSize)
            continue;
        for (size_t r = 0; r < runs; r++)
        {
            Run run = {sread_32ubit(&page[4 * r]), sread_32ubit(&page[4 * (r + 1)]), Format()};
            const size_t at = size_t(page[4 * (runs + 1) + r]) * 2;
            if (at != 0 && at + 1 < kPageSize)
                run.format = readFormat(&page[at + 1], std::min<size_t>(page[at], kPageSize - 1 - at - 1));
            m_runs.push_back(run);
        }
    }
    std::sort(m_runs.begin(), m_runs.end(),
              [](const Run& a, const Run& b) { return a.start < b.start; });
}

void IE_Imp_MsWord_97_RunFonts::_readStyles(_wvParseStruct* ps)
{
    // The library has read the style sheet: its character modifiers are
    // the last of each style's formats, kept as they are in the file.
    const STSH& stsh = ps->stsh;
    m_standardFont = stsh.Stshi.rgftcStandardChpStsh[0];
    if (!stsh.std)
        return;
    for (U16 i = 0; i < stsh.Stshi.cstd; i++)
    {
        const STD& style = stsh.std[i];
        Format format;
        const bool paragraph = style.sgc == sgcPara;
        const unsigned formats = paragraph ? 2 : style.sgc == sgcChp ? 1 : 0;
        if (style.grupxf && style.cupx >= formats && formats > 0)
        {
            const UPXF& upx = style.grupxf[formats - 1];
            if (upx.upx.chpx.grpprl)
                format = readFormat(upx.upx.chpx.grpprl, upx.cbUPX);
        }
        m_styleFormats.push_back(format);
        m_styleBases.push_back(style.istdBase);
    }
    _resolveStyleFonts();
}

void IE_Imp_MsWord_97_RunFonts::_resolveStyleFonts()
{
    // Each style takes the font of the first style of its chain of bases
    // that names one.  A chain is followed once: the styles met on the way
    // take its answer, and a chain that loops names no font.
    const int kUnresolved = -2;
    const size_t count = m_styleFormats.size();
    m_styleFonts.assign(count, kUnresolved);
    std::vector<size_t> chain;
    for (size_t first = 0; first < count; first++)
    {
        chain.clear();
        int font = -1;
        for (size_t style = first;;)
        {
            if (m_styleFonts[style] != kUnresolved)
            {
                font = m_styleFonts[style];
                break;
            }
            if (m_styleFormats[style].font >= 0)
            {
                font = m_styleFormats[style].font;
                break;
            }
            // Marked while on the chain, so that a loop ends here.
            m_styleFonts[style] = -1;
            chain.push_back(style);
            const int base = m_styleBases[style];
            if (base == kNoStyle || base < 0 || size_t(base) >= count)
                break;
            style = size_t(base);
        }
        for (size_t style : chain)
            m_styleFonts[style] = font;
        if (m_styleFonts[first] == kUnresolved)
            m_styleFonts[first] = font;
    }
}

int IE_Imp_MsWord_97_RunFonts::_styleFont(int style) const
{
    return style >= 0 && size_t(style) < m_styleFonts.size() ? m_styleFonts[style] : -1;
}

int IE_Imp_MsWord_97_RunFonts::fontOf(_wvParseStruct* ps, uint32_t cp, int paragraphStyle) const
{
    if (m_runs.empty() && m_styleFormats.empty())
        return -1;
    Format own;
    if (!m_runs.empty())
    {
        const uint32_t fc = wvConvertCPToFC(cp, &ps->clx);
        auto after = std::upper_bound(m_runs.begin(), m_runs.end(), fc,
                                      [](uint32_t value, const Run& run) { return value < run.start; });
        if (after != m_runs.begin() && fc < std::prev(after)->end)
            own = std::prev(after)->format;
    }
    if (own.font >= 0)
        return own.font;
    const int characterStyle = _styleFont(own.style);
    if (characterStyle >= 0)
        return characterStyle;
    const int paragraph = _styleFont(paragraphStyle);
    return paragraph >= 0 ? paragraph : m_standardFont;
}
