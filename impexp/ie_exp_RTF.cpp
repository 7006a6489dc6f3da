/*
 * Implements the RTF exporter. _writeDocument first adds black as colour 0 and runs the property
 * walk, whose listener is given this exporter while the font and colour tables are still empty; it
 * then opens a block buffer and writes the header, the body walk and the trailer. Each table is a
 * vector, which fixes the \f and \cf numbers, plus a hash index from key to position. Every byte
 * goes through write(): it lands in a capture string when one is set, otherwise in the block
 * buffer, and otherwise straight to the base. The primitives record whether the last thing written
 * was a control word, so that text written next gets the separating blank.
 */
#include "ie_exp_RTF.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "gr_Graphics.h"
#include "ie_exp_RTF_listenerGetProps.h"
#include "ie_exp_RTF_listenerWriteDoc.h"
#include "pd_Document.h"
#include "pp_Property.h"
#include "px_CR_Strux.h"
#include "ut_codepage.h"
#include "ut_ctype.h"
#include "ut_misc.h"
#include "ut_string.h"
#include "ut_units.h"

// Null means currentTime() falls back to time().
IE_Exp_RTF::TimeSource IE_Exp_RTF::s_timeSource = nullptr;

namespace {

// The size of the blocks the output is handed over in: a few KiB already
// make the stream calls rare, and the block stays within the stream's own
// buffer.
constexpr unsigned int kOutputSize = 4000;

// RTF family keywords, indexed by GR_Font::FontFamilyEnum.
const char* const t_ff[] = {"fnil",   "froman", "fswiss", "fmodern",
                            "fscript", "fdecor", "ftech",  "fbidi"};

// True when any byte is 0x80 or above, that is, when the text needs more than 7-bit ASCII; an
// empty string gives false.
bool hasEightBitByte(const std::string& s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return true;
    return false;
}

// A control word is assembled here and written at once: the body of a
// Cyrillic document is mostly keywords, and each write costs a stream call.
class KeywordText
{
public:
    // Starts with the backslash and the word; false (and empty) when the
    // word does not fit, and then the caller writes it on its own.
    bool start(const char* szKey)
    {
        // Reset first, so that a failed start leaves the buffer empty and number() or hex2() then
        // writes only its digits.
        m_len = 0;
        const size_t len = strlen(szKey);
        // Room is kept for the backslash and the longest number, so a word of up to 51 characters
        // fits in the 64 bytes.
        if (len + 1 + kNumberRoom > sizeof(m_buf))
            return false;
        m_buf[0] = '\\';
        memcpy(m_buf + 1, szKey, len);
        m_len = len + 1;
        return true;
    }
    void number(int d)
    {
        // Appends the digits after the word, or at the start when start() failed.
        m_len = static_cast<size_t>(std::to_chars(m_buf + m_len, m_buf + sizeof(m_buf), d).ptr - m_buf);
    }
    void hex2(unsigned int d)
    {
        m_len += static_cast<size_t>(snprintf(m_buf + m_len, sizeof(m_buf) - m_len, "%02x", d));
    }
    const char* data() const { return m_buf; }
    unsigned int size() const { return static_cast<unsigned int>(m_len); }

private:
    static constexpr size_t kNumberRoom = 12;  // "-2147483648", or eight hex digits
    char m_buf[64];
    size_t m_len = 0;
};

} // namespace

// ---------------------------------------------------------------------------
// Registry row

void IE_Exp_RTF::setTimeSource(TimeSource source)
{
    s_timeSource = source;
}

time_t IE_Exp_RTF::currentTime()
{
    return s_timeSource ? s_timeSource() : time(nullptr);
}

// ---------------------------------------------------------------------------
// Object and tables

IE_Exp_RTF::IE_Exp_RTF(PD_Document* pDocument)
    : IE_Exp(pDocument), m_pListenerWriteDoc(nullptr), m_pListenerGetProps(nullptr),
      m_iColorKeyCompares(0),
      m_colorIndex(16, std::hash<std::string>(), _rtf_color_key_equal{&m_iColorKeyCompares}),
      m_bLastWasKeyword(UT_FALSE), m_pCapture(nullptr), m_iOutputUsed(0)
{
    m_error = UT_FALSE;
}

IE_Exp_RTF::~IE_Exp_RTF()
{
    // The tables own their entries: colour strings are released with free, font entries with
    // delete.
    for (unsigned int k = 0; k < m_vecColors.getItemCount(); k++)
        free(m_vecColors.getNthItem(k));
    for (unsigned int k = 0; k < m_vecFonts.getItemCount(); k++)
        delete static_cast<_rtf_font_info*>(m_vecFonts.getNthItem(k));
}

bool _rtf_color_key_equal::operator()(const std::string& a, const std::string& b) const
{
    // Counts every key comparison the colour index makes, hash collisions included.
    ++*pCompares;
    return a == b;
}

// A document may hold a colour per run: the table is searched through its
// index, never entry by entry.
int IE_Exp_RTF::_findColor(const char* szColor) const
{
    // Null or empty means colour 0, the black entry _writeDocument always adds first.
    if (!szColor || !*szColor)
        return 0;
    // Lowercased, so "FF0000" and "ff0000" find the same entry; -1 when the colour was never
    // added.
    const auto found = m_colorIndex.find(UT_lowerAscii(szColor));
    return found == m_colorIndex.end() ? -1 : found->second;
}

void IE_Exp_RTF::_addColor(const char* szColor)
{
    char* sz = nullptr;
    UT_cloneString(sz, szColor);
    if (!sz)
        return;
    unsigned int index = 0;
    // If the vector refuses the item, the string is freed and no index entry is made.
    if (m_vecColors.addItem(sz, &index) != 0)
    {
        free(sz);
        return;
    }
    // emplace keeps an existing key, so a value added twice gets a second table entry while
    // lookups still return the first.
    m_colorIndex.emplace(UT_lowerAscii(sz), static_cast<int>(index));
}

size_t _rtf_font_info_hash::operator()(const _rtf_font_info& fi) const
{
    const std::hash<const void*> h;
    // Hashes the three pointers, not the sets' contents: equal sets at different addresses are
    // different keys.
    size_t seed = h(fi.m_pSpanAP);
    seed ^= h(fi.m_pBlockAP) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    seed ^= h(fi.m_pSectionAP) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

bool _rtf_font_info_equal::operator()(const _rtf_font_info& a, const _rtf_font_info& b) const
{
    return a.m_pSpanAP == b.m_pSpanAP && a.m_pBlockAP == b.m_pBlockAP &&
           a.m_pSectionAP == b.m_pSectionAP;
}

int IE_Exp_RTF::_findFont(const _rtf_font_info* pfi) const
{
    auto found = m_fontIndex.find(*pfi);
    return found == m_fontIndex.end() ? -1 : found->second;
}

void IE_Exp_RTF::_addFont(const _rtf_font_info* pfi)
{
    auto* entry = new _rtf_font_info(*pfi);
    unsigned int index = 0;
    if (m_vecFonts.addItem(entry, &index) != 0)
    {
        delete entry;
        return;
    }
    m_fontIndex.emplace(*pfi, static_cast<int>(index));
}

void IE_Exp_RTF::_rtf_compute_font_properties(const _rtf_font_info* pfi, const char** pszName,
                                              const char** pszFamily, int* pPitch,
                                              UT_Boolean* pTrueType) const
{
    // The font is resolved from the span, block and section sets of the entry's key.
    const char* szName = PP_evalProperty("font-family", pfi->m_pSpanAP, pfi->m_pBlockAP,
                                         pfi->m_pSectionAP, m_pDocument, UT_TRUE);
    GR_Font::FontFamilyEnum ff = GR_Font::FF_Nil;
    GR_Font::FontPitchEnum fp = GR_Font::FP_Default;
    UT_Boolean bTrueType = UT_TRUE;
    GR_Font::s_getGenericFontProperties(szName, &ff, &fp, &bTrueType);

    // Any family value outside the eight keywords falls back to "fnil".
    int family = static_cast<int>(ff);
    *pszName = szName;
    *pszFamily = (family >= 0 && family < 8) ? t_ff[family] : t_ff[0];
    *pPitch = static_cast<int>(fp);
    *pTrueType = bTrueType;
}

// Names are written in the Cyrillic code page (_rtf_fontname); an entry
// whose name needs it says so, so that readers decode the name as it was.
// Readers then take the 8-bit text in that font as Cyrillic too.
int IE_Exp_RTF::_rtf_font_charset(const char* szFontName)
{
    // An all-ASCII name gives 0; a name that gains 8-bit bytes in the Cyrillic code page gives
    // 204.
    return hasEightBitByte(UT_utf8ToWindows1251(szFontName)) ? kCyrillicCharset : 0;
}

// ---------------------------------------------------------------------------
// Writing primitives

void IE_Exp_RTF::write(const char* sz)
{
    if (m_pCapture)
        m_pCapture->append(sz);
    else if (m_pOutput)
        write(sz, static_cast<unsigned int>(strlen(sz)));
    else
        IE_Exp::write(sz);
}

void IE_Exp_RTF::write(const char* sz, unsigned int length)
{
    if (m_pCapture)
    {
        m_pCapture->append(sz, length);
        return;
    }
    // A piece that does not fit in the remaining room flushes the block first. For example, with
    // 3990 bytes used, a 20-byte write flushes and is then copied at offset 0.
    if (m_pOutput && length > kOutputSize - m_iOutputUsed)
        _rtf_flush_output();
    // Pieces larger than the whole block, or writes made while no block exists, go straight to the
    // base. The flush above keeps them behind the bytes already gathered.
    if (!m_pOutput || length > kOutputSize)
    {
        IE_Exp::write(sz, length);
        return;
    }
    memcpy(m_pOutput.get() + m_iOutputUsed, sz, length);
    m_iOutputUsed += length;
}

void IE_Exp_RTF::_rtf_flush_output()
{
    // Also a no-op when no block was allocated, since the used count is then 0.
    if (!m_iOutputUsed)
        return;
    IE_Exp::write(m_pOutput.get(), m_iOutputUsed);
    m_iOutputUsed = 0;
}

void IE_Exp_RTF::_rtf_capture(std::string* pText)
{
    m_pCapture = pText;
}

void IE_Exp_RTF::_rtf_prepared(const char* pbuf, unsigned int buflen, UT_Boolean bEndsWithKeyword)
{
    // Empty text leaves the keyword flag alone, so a blank owed to an earlier keyword is still
    // written.
    if (!buflen)
        return;
    write(pbuf, buflen);
    m_bLastWasKeyword = bEndsWithKeyword;
}

UT_Boolean IE_Exp_RTF::_rtf_last_was_keyword() const
{
    return m_bLastWasKeyword;
}

void IE_Exp_RTF::_rtf_open_brace()
{
    m_bLastWasKeyword = UT_FALSE;
    write("{");
}

void IE_Exp_RTF::_rtf_close_brace()
{
    m_bLastWasKeyword = UT_FALSE;
    write("}");
}

void IE_Exp_RTF::_rtf_keyword(const char* szKey)
{
    KeywordText k;
    // A word too long for KeywordText is written in two pieces, backslash then word.
    if (k.start(szKey))
        write(k.data(), k.size());
    else
    {
        write("\\");
        write(szKey);
    }
    // Text written next by _rtf_chardata gets a separating blank.
    m_bLastWasKeyword = UT_TRUE;
}

void IE_Exp_RTF::_rtf_keyword(const char* szKey, int d)
{
    KeywordText k;
    if (!k.start(szKey))
    {
        write("\\");
        write(szKey);
    }
    // When start failed, the word has already gone out on its own and k holds only the digits,
    // e.g. "\\f" then "12".
    k.number(d);
    write(k.data(), k.size());
    m_bLastWasKeyword = UT_TRUE;
}

void IE_Exp_RTF::_rtf_keyword_hex2(const char* szKey, int d)
{
    KeywordText k;
    if (!k.start(szKey))
    {
        write("\\");
        write(szKey);
    }
    // A negative d is cast to unsigned, so it gives eight hex digits rather than two.
    k.hex2(static_cast<unsigned int>(d));
    write(k.data(), k.size());
    m_bLastWasKeyword = UT_TRUE;
}

void IE_Exp_RTF::_rtf_keyword_ifnotdefault(const char* szKey, const char* szValue,
                                           int defaultValue)
{
    if (!szValue || !*szValue)
        return;
    // atol gives 0 for text that is not a number; the result is clamped to int before the
    // comparison. For example, "12" with a default of 0 writes the keyword with 12, while "0"
    // writes nothing.
    const int d = UT_clampToInt(static_cast<double>(atol(szValue)));
    if (d == defaultValue)
        return;
    _rtf_keyword(szKey, d);
}

void IE_Exp_RTF::_rtf_keyword_ifnotdefault_twips(const char* szKey, const char* szValue,
                                                 int defaultValue)
{
    if (!szValue || !*szValue)
        return;
    // The value is converted to points, multiplied by UT_kTwipsPerPoint and clamped to int. Only
    // then is it compared with the default, which is therefore in twips.
    int d = UT_clampToInt(UT_convertToPoints(szValue) * UT_kTwipsPerPoint);
    if (d == defaultValue)
        return;
    _rtf_keyword(szKey, d);
}

void IE_Exp_RTF::_rtf_nonascii_hex2(int d)
{
    // Only the low byte of d is written, as \' and two hex digits; such an escape ends itself, so
    // no blank is owed.
    const unsigned int v = static_cast<unsigned int>(d) & 0xff;
    const char buf[4] = {'\\', '\'', UT_hexDigit(v >> 4), UT_hexDigit(v)};
    write(buf, sizeof(buf));
    m_bLastWasKeyword = UT_FALSE;
}

void IE_Exp_RTF::_rtf_semi()
{
    write(";");
    m_bLastWasKeyword = UT_FALSE;
}

void IE_Exp_RTF::_rtf_fontname(const char* szFontName)
{
    // The name comes from the input document as UTF-8 and is written in the
    // code page the converter declares, its 8-bit bytes as escapes (RTF is
    // 7-bit).  Its braces and backslashes are escaped so that it cannot
    // change the structure of the file.
    const std::string name = UT_utf8ToWindows1251(szFontName);
    // The leading blank ends the preceding control word whatever the keyword flag says. For
    // example, the name A{B is written as " A\{B;".
    std::string s = " ";
    for (const unsigned char c : name)
    {
        if (c >= 0x80)
        {
            const char escape[4] = {'\\', '\'', UT_hexDigit(c >> 4), UT_hexDigit(c)};
            s.append(escape, sizeof(escape));
            continue;
        }
        if (c == '\\' || c == '{' || c == '}')
            s += '\\';
        s += static_cast<char>(c);
    }
    s += ';';
    write(s.c_str(), static_cast<unsigned int>(s.size()));
    m_bLastWasKeyword = UT_FALSE;
}

void IE_Exp_RTF::_rtf_chardata(const char* pbuf, unsigned int buflen)
{
    // Only the first text after a control word gets the blank. The flag is cleared even when
    // buflen is 0, so the blank is not written twice.
    if (m_bLastWasKeyword)
    {
        write(" ");
        m_bLastWasKeyword = UT_FALSE;
    }
    if (buflen)
        write(pbuf, buflen);
}

void IE_Exp_RTF::_rtf_nl()
{
    // Leaves the keyword flag unchanged, so text after a newline still gets its blank.
    write("\n");
}

void IE_Exp_RTF::_rtf_control_symbol(char c)
{
    const char sz[3] = {'\\', c, 0};
    write(sz);
    m_bLastWasKeyword = UT_FALSE;
}

// ---------------------------------------------------------------------------
// Header, trailer and the two walks

UT_Boolean IE_Exp_RTF::_write_rtf_header()
{
    // Opens the file's group, which _write_rtf_trailer closes; \deff0 names font entry 0 as the
    // default.
    _rtf_open_brace();
    _rtf_keyword("rtf", 1);
    _rtf_keyword("ansi");
    _rtf_keyword("ansicpg", 1252);
    _rtf_keyword("deff", 0);

    _rtf_nl();
    _rtf_open_brace();
    _rtf_keyword("fonttbl");
    for (unsigned int k = 0; k < m_vecFonts.getItemCount(); k++)
    {
        const auto* pfi = static_cast<const _rtf_font_info*>(m_vecFonts.getNthItem(k));
        const char* szName = nullptr;
        const char* szFamily = nullptr;
        int pitch = 0;
        UT_Boolean bTrueType = UT_FALSE;
        _rtf_compute_font_properties(pfi, &szName, &szFamily, &pitch, &bTrueType);

        _rtf_nl();
        _rtf_open_brace();
        // The entry's position k in m_vecFonts becomes its \f number, the same index that
        // _findFont returns.
        _rtf_keyword("f", static_cast<int>(k));
        _rtf_keyword(szFamily);
        _rtf_keyword("fcharset", _rtf_font_charset(szName));
        _rtf_keyword("fprq", pitch);
        _rtf_keyword(bTrueType ? "fttruetype" : "ftnil");
        _rtf_fontname(szName);
        _rtf_close_brace();
    }
    _rtf_close_brace();

    _rtf_nl();
    _rtf_open_brace();
    _rtf_keyword("colortbl");
    // The position in m_vecColors becomes the \cf index, so entry 0 is the black added in
    // _writeDocument.
    for (unsigned int k = 0; k < m_vecColors.getItemCount(); k++)
    {
        UT_RGBColor rgb;
        UT_parseColor(static_cast<const char*>(m_vecColors.getNthItem(k)), rgb);
        _rtf_nl();
        _rtf_keyword("red", rgb.m_red);
        _rtf_keyword("green", rgb.m_grn);
        _rtf_keyword("blue", rgb.m_blu);
        _rtf_semi();
    }
    _rtf_close_brace();
    _rtf_nl();
    _rtf_keyword("kerning", 0);
    _rtf_keyword("cf", 0);

    // The gathered bytes are handed to the base's write before m_error is read.
    _rtf_flush_output();
    return m_error ? UT_FALSE : UT_TRUE;
}

UT_Boolean IE_Exp_RTF::_write_rtf_trailer()
{
    // Closes the brace opened by _write_rtf_header.
    _rtf_close_brace();
    _rtf_flush_output();
    return m_error ? UT_FALSE : UT_TRUE;
}

StatusCode IE_Exp_RTF::_writeDocument()
{
    // Colour 0 is black whatever the document holds.
    _addColor("000000");

    // The property walk runs before the block exists, so anything it writes goes straight to the
    // base.
    m_pListenerGetProps = new s_RTF_ListenerGetProps(m_pDocument, this);
    IE_walkRangeOrWhole(m_pDocument, m_pListenerGetProps, m_pDocRange);
    delete m_pListenerGetProps;
    m_pListenerGetProps = nullptr;

    // If the block cannot be allocated it stays null, and every write then passes straight
    // through.
    m_pOutput.reset(new (std::nothrow) char[kOutputSize]);
    m_iOutputUsed = 0;
    const StatusCode status = _rtf_write_output();
    // Hands over whatever the output step left gathered, on any return path, before the block is
    // freed.
    _rtf_flush_output();
    m_pOutput.reset();
    return status;
}

StatusCode IE_Exp_RTF::_rtf_write_output()
{
    // When the header fails, no body is written and no trailer either.
    if (!_write_rtf_header())
        return STATUS_OUTPUT_FAILED;

    // The body listener is told whether only a range is being exported.
    m_pListenerWriteDoc =
        new s_RTF_ListenerWriteDoc(m_pDocument, this, m_pDocRange ? UT_TRUE : UT_FALSE);
    IE_walkRangeOrWhole(m_pDocument, m_pListenerWriteDoc, m_pDocRange);
    delete m_pListenerWriteDoc;
    m_pListenerWriteDoc = nullptr;

    if (!_write_rtf_trailer())
        return STATUS_OUTPUT_FAILED;

    // The trailer's own check can pass while an error recorded by the body walk still fails the
    // export here.
    return m_error ? STATUS_OUTPUT_FAILED : STATUS_OK;
}
