#include "convert.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "cause.h"
#include "exit_status.h"
#include "ownfiles.h"
#include "replace.h"
#include "ut_codepage.h"
#include "ut_ctype.h"

namespace
{

// Longest stretch an escape is decided on: "\\ansicpg1252" and the byte
// after it.  Short pieces are copied in stretches of this length too.
const size_t kLookahead = 16;

// The input through a window of bytes read ahead.  The kLookahead bytes
// after any visible byte lie inside the buffer, so that a short piece can
// be copied as one fixed-length stretch.
class Reader
{
public:
    explicit Reader(int fd) : m_fd(fd) {}
    ~Reader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Makes at least `want` bytes visible unless the input ends or fails
    // first; returns how many are visible (0: the input is used up).
    size_t fill(size_t want)
    {
        if (m_len - m_pos >= want || m_ended)
            return m_len - m_pos;
        std::memmove(m_buf, m_buf + m_pos, m_len - m_pos);
        m_len -= m_pos;
        m_pos = 0;
        ssize_t got;
        do
            got = ::read(m_fd, m_buf + m_len, kBlock - m_len);
        while (got < 0 && errno == EINTR);
        if (got < 0)
        {
            m_failed = true;
            m_error = errno;
        }
        if (got <= 0)
            m_ended = true;   // nothing more is read
        else
            m_len += static_cast<size_t>(got);
        return m_len;
    }
    // Whether reading stopped at an error rather than at the end.
    bool failed() const { return m_failed; }
    int error() const { return m_error; }
    const char* data() const { return reinterpret_cast<const char*>(m_buf + m_pos); }
    void skip(size_t n) { m_pos += n; }

private:
    static const size_t kBlock = 65536;
    int m_fd;
    bool m_ended = false;
    bool m_failed = false;
    int m_error = 0;  // errno of the failed read
    unsigned char m_buf[kBlock + kLookahead] = {};
    size_t m_pos = 0;
    size_t m_len = 0;
};

// The two hexadecimal digits of each byte, ready to be copied.
struct HexDigits
{
    char pair[256][2];
};

constexpr HexDigits hexDigits()
{
    HexDigits digits{};
    for (unsigned v = 0; v < 256; v++)
    {
        digits.pair[v][0] = UT_hexDigit(v >> 4);
        digits.pair[v][1] = UT_hexDigit(v);
    }
    return digits;
}

constexpr HexDigits kHexDigits = hexDigits();

// Writes the hexadecimal escape of the byte v at `to`; returns its end.
char* writeHexEscape(char* to, unsigned v)
{
    to[0] = '\\';
    to[1] = '\'';
    std::memcpy(to + 2, kHexDigits.pair[v & 0xFF], 2);
    return to + 4;
}

// Writes to the output through a block of its own and remembers whether
// every write succeeded.  finish() hands over what is left.
class Writer
{
public:
    explicit Writer(FILE* fp) : m_fp(fp) {}

    void put(const char* s, size_t n)
    {
        if (n > sizeof(m_buf) - m_len)
        {
            drain();
            if (n > sizeof(m_buf))
            {
                write(s, n);
                return;
            }
        }
        std::memcpy(m_buf + m_len, s, n);
        m_len += n;
    }
    void put(const char* s) { put(s, std::strlen(s)); }
    void put(char c)
    {
        if (m_len == sizeof(m_buf))
            drain();
        m_buf[m_len++] = c;
    }
    // n is at most kLookahead, and kLookahead bytes can be read from s.
    void putShort(const char* s, size_t n)
    {
        if (sizeof(m_buf) - m_len < kLookahead)
            drain();
        std::memcpy(m_buf + m_len, s, kLookahead);
        m_len += n;
    }
    // The hexadecimal escape of v after the first `lead` bytes at s, lead at
    // most 4.
    void putHexEscape(unsigned v, const char* s = "", size_t lead = 0)
    {
        char* to = room(8);
        std::memcpy(to, s, lead);
        took(writeHexEscape(to + lead, v));
    }

    // Room for at least n bytes at the end of the block (n at most its
    // size); took() is then given the end of what was written there.
    char* room(size_t n)
    {
        if (sizeof(m_buf) - m_len < n)
            drain();
        return m_buf + m_len;
    }
    void took(const char* end) { m_len = static_cast<size_t>(end - m_buf); }

    // "\uc0\u" and the decimal code, with a blank when the next byte would
    // otherwise be read as part of it (a digit) or as its delimiter (a blank).
    void putUnicodeEscape(int code, int next)
    {
        char text[24];
        const int len = std::snprintf(text, sizeof(text), "\\uc0\\u%d%s", code,
                                      next == ' ' || UT_isDigit(next) ? " " : "");
        put(text, static_cast<size_t>(len));
    }

    void finish() { drain(); }
    bool ok() const { return m_ok; }
    int error() const { return m_error; }

private:
    void drain()
    {
        write(m_buf, m_len);
        m_len = 0;
    }
    void write(const char* s, size_t n)
    {
        if (m_ok && n > 0 && std::fwrite(s, 1, n, m_fp) != n)
        {
            m_ok = false;
            m_error = errno;
        }
    }

    FILE* m_fp;
    bool m_ok = true;
    int m_error = 0;  // errno of the first failed write
    char m_buf[65536];
    size_t m_len = 0;
};

// Folded on purpose: dashes become the hyphen-minus, quotation marks and
// guillemets the double quotation mark.
const long kFirstDash = 0x2010;      // hyphen to horizontal bar
const long kLastDash = 0x2015;
const long kFirstQuote = 0x2018;     // the single and double quotation marks
const long kLastQuote = 0x201F;
const long kLeftGuillemet = 0x00AB;
const long kRightGuillemet = 0x00BB;

// The code a character folded on purpose is written with, or -1.
int foldedCode(long n)
{
    if (n >= kFirstDash && n <= kLastDash)
        return '-';
    if ((n >= kFirstQuote && n <= kLastQuote) || n == kLeftGuillemet || n == kRightGuillemet)
        return '"';
    return -1;
}

// The single-byte code a Unicode character is written with, or -1 when the
// output's code page lacks it.
int searchCode(long n)
{
    const int folded = foldedCode(n);
    if (folded >= 0)
        return folded;
    return n < 0 ? -1 : UT_unicodeToWindows1251(static_cast<uint32_t>(n));
}

// Every escape the exporter writes with four digits or fewer is of a code
// below kSize: their codes are looked up instead of searched for.
class CodeTable
{
public:
    static const long kSize = 10000;

    // Built from the code page's characters rather than by a search for
    // each code, which every run would pay for, however short its input.
    // Of two bytes of one character the lower is the one searchCode()
    // finds.
    CodeTable()
    {
        for (int16_t& code : m_code)
            code = -1;
        for (int byte = 0xFF; byte >= 0; byte--)
        {
            const uint32_t n = UT_windowsByteToUnicode(static_cast<unsigned char>(byte), true);
            if (n < kSize)
                set(n, byte);
        }
        for (long n = kFirstDash; n <= kLastDash; n++)
            set(n, foldedCode(n));
        for (long n = kFirstQuote; n <= kLastQuote; n++)
            set(n, foldedCode(n));
        set(kLeftGuillemet, foldedCode(kLeftGuillemet));
        set(kRightGuillemet, foldedCode(kRightGuillemet));
    }
    int operator[](long n) const { return m_code[n]; }
    // What "\uc0\u" and the code n become, "\uc0" and the hexadecimal
    // escape of its code, eight bytes as they lie in memory; 0 when the code
    // page lacks n.
    uint64_t letterEscape(long n) const { return m_letter[n]; }

private:
    void set(long n, int code)
    {
        m_code[n] = static_cast<int16_t>(code);
        char text[sizeof(uint64_t)] = {'\\', 'u', 'c', '0'};
        writeHexEscape(text + 4, static_cast<unsigned>(code));
        std::memcpy(&m_letter[n], text, sizeof(text));
    }

    int16_t m_code[kSize];
    uint64_t m_letter[kSize] = {};
};

const CodeTable s_codes;

inline int codeFor(long n)
{
    return n >= 0 && n < CodeTable::kSize ? s_codes[n] : searchCode(n);
}

// Each piece of the input starts at p and is rewritten by one function
// below.  It sees the n bytes left (n >= 1), decides on the kLookahead
// bytes from p on (bytes past the n are zero, which no escape takes for a
// part of itself) and copies stretches of kLookahead bytes from any of
// them.  It writes what the piece becomes and returns the bytes it used
// up; what it leaves is read as the start of what follows.

int byteAt(const char* p, size_t i)
{
    return static_cast<unsigned char>(p[i]);
}

// "\u" and a digit, after the first `lead` bytes at p: none, or the
// "\uc0" the exporter writes before every such escape, which goes out with
// it.  Numbers of more than five digits are no escape the exporter writes;
// they are copied as they are.
size_t unicodeEscape(const char* p, size_t lead, Writer& out)
{
    const char* digits = p + lead + 2;
    size_t count = 0;
    long value = 0;
    for (; count < 5 && UT_isDigit(byteAt(digits, count)); count++)
        value = value * 10 + (digits[count] - '0');
    const size_t end = lead + 2 + count;
    const int next = byteAt(p, end);
    const int code = UT_isDigit(next) ? -1 : codeFor(value);
    if (code < 0)
    {
        // A character the code page lacks keeps its escape, and the blank
        // after it stays its delimiter.
        out.putShort(p, end);
        return end;
    }
    out.putHexEscape(static_cast<unsigned>(code), p, lead);
    return end + (next == ' ' ? 1 : 0);
}

// Words of memory are read in the byte order of the x86 and most others;
// the lowest byte comes first.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "bytes are read low first");

uint64_t load64(const char* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof(word));
    return word;
}

// Whether the five bytes at p are four decimal digits and a byte that is
// no digit; `value` is then the digits' number.  They are tested at once:
// less '0', a digit is at most 9 and stays below 0x80 with 0x76 added, and
// any other byte ends up with its high bit set.  A byte borrows from or
// carries into its neighbour only when it is no digit itself.  The digits
// are then joined in pairs, and the pairs into the number, each step within
// the word.
bool fourDigitsAlone(const char* p, unsigned& value)
{
    const uint64_t ones = 0x0101010101u;  // one for each of the five bytes
    const uint64_t digits = load64(p) - ones * '0';
    if (((digits | (digits + ones * 0x76)) & ones * 0x80) != uint64_t{0x80} << 32)
        return false;
    const uint32_t four = static_cast<uint32_t>(digits);
    const uint32_t pairs = (four * 10 + (four >> 8)) & 0x00FF00FFu;  // bytes 0 and 2
    value = pairs * (1 + (100u << 16)) >> 16;  // the first pair times 100, and the second
    return true;
}

// The offset of the first backslash among the kLookahead bytes at p, or
// kLookahead when there is none.  A word's bytes are compared at once: a
// byte that equals the backslash leaves a zero behind, whose borrow sets
// its high bit; the lowest such bit is always a true one.
size_t backslashWithin(const char* p)
{
    const uint64_t ones = 0x0101010101010101u;
    for (size_t at = 0; at < kLookahead; at += sizeof(uint64_t))
    {
        const uint64_t differ = load64(p + at) ^ (ones * '\\');
        const uint64_t zeros = (differ - ones) & ~differ & (ones * 0x80);
        if (zeros != 0)
            return at + static_cast<size_t>(__builtin_ctzll(zeros)) / 8;
    }
    return kLookahead;
}

// The offset of the first backslash among the kLookahead bytes at p from
// `from` on, looked for one by one (the gaps it is used for are short), or
// kLookahead when there is none.
size_t backslashFrom(const char* p, size_t from)
{
    while (from < kLookahead && p[from] != '\\')
        from++;
    return from;
}

// The exporter writes nearly every letter as "\uc0\u", four digits and a
// byte that is no digit.
const char kLetterLead[] = "\\uc0\\u";
const size_t kLetterLeadLen = sizeof(kLetterLead) - 1;
const size_t kLetterLen = kLetterLeadLen + 4;

// Longest stretch of such escapes rewritten at once.
const size_t kLetterStretch = 4096;

// The first n bytes of s as a word read from memory would hold them.
constexpr uint64_t wordOf(const char* s, size_t n)
{
    uint64_t word = 0;
    while (n > 0)
        word = word << 8 | static_cast<unsigned char>(s[--n]);
    return word;
}

const uint64_t kLeadBytes = wordOf(kLetterLead, kLetterLeadLen);
const uint64_t kLeadMask = (uint64_t{1} << 8 * kLetterLeadLen) - 1;

// What such an escape at p becomes (CodeTable::letterEscape()), or 0 when
// p holds none or the code page lacks its character.
uint64_t letterEscape(const char* p)
{
    if ((load64(p) & kLeadMask) != kLeadBytes)
        return 0;
    unsigned value;
    if (!fourDigitsAlone(p + kLetterLeadLen, value))
        return 0;
    return s_codes.letterEscape(value);
}

// Most of the text is runs of such escapes, of characters the code page
// holds, with a blank or a mark of punctuation between words.  The run that
// starts at p, within the first `count` bytes, is rewritten here as
// unicodeEscape() and plainText() would rewrite its pieces, straight into
// the writer's block; returns the bytes used (0: p starts no such escape).
// Text without a backslash in the lookahead is left to plainText().
// Kept out of rewrite(), whose other paths would take the registers that
// the loop's constants live in.
[[gnu::noinline]] size_t letterEscapes(const char* p, size_t count, Writer& out)
{
    // Each escape of ten bytes or more becomes eight, and text is copied a
    // lookahead at a time: the room for the stretch taken at once holds
    // what it becomes.
    const char* const end = p + std::min(count, kLetterStretch);
    char* to = out.room(static_cast<size_t>(end - p) + kLookahead);
    const char* at = p;
    while (at < end)
    {
        if (const uint64_t escaped = letterEscape(at))
        {
            std::memcpy(to, &escaped, sizeof(escaped));
            to += sizeof(escaped);
            at += kLetterLen + (at[kLetterLen] == ' ' ? 1 : 0);
            continue;
        }
        if (*at == '\\')
            break;
        // Between words is a byte or two, looked for one by one.  Bytes
        // past the input's end are zeros: a backslash found lies within it.
        const size_t text = backslashFrom(at, 1);
        if (text == kLookahead)
            break;
        std::memcpy(to, at, kLookahead);
        to += text;
        at += text;
    }
    out.took(to);
    return static_cast<size_t>(at - p);
}

// "\'".  The exporter writes characters U+0080 to U+00FF this way: one the
// code page holds becomes its code (guillemets the double quotation mark),
// any other a Unicode escape.  Anything but two hexadecimal digits is
// copied as read.
size_t hexEscape(const char* p, Writer& out)
{
    const int hi = UT_hexDigitValue(byteAt(p, 2));
    if (hi < 0)
    {
        out.putShort(p, 2);
        return 2;
    }
    const int lo = UT_hexDigitValue(byteAt(p, 3));
    if (lo < 0)
    {
        out.putShort(p, 3);
        return 3;
    }
    const int v = hi * 16 + lo;
    const int code = codeFor(v);
    if (code >= 0)
        out.putHexEscape(static_cast<unsigned>(code));
    else
        out.putUnicodeEscape(v, byteAt(p, 4));
    return 4;
}

// A control word of the header, with its parameter, and what it becomes.
struct Redeclared
{
    std::string_view word;    // control word letters
    std::string_view number;  // its parameter
    std::string_view replacement;
};

// The exporter declares the Western code page and character set; the
// rewritten text is Windows-1251 (Cyrillic).
const Redeclared s_redeclared[] = {
    {"ansicpg", "1252", "\\ansicpg1251"},
    {"fcharset", "0", "\\fcharset204"},
};

// Whether the bytes at text begin with word.  The words are short, and
// most differ at their first or second byte.
bool beginsWith(const char* text, std::string_view word)
{
    for (size_t i = 0; i < word.size(); i++)
        if (word[i] != text[i])
            return false;
    return true;
}

// A control word or symbol at p that is not rewritten goes over as it is,
// and with it the text after it as far as the next backslash within the
// lookahead: what that text would become by itself.  Bytes past the
// input's end are zeros, which no backslash is found among.
size_t putAsItIs(const char* p, size_t n, Writer& out)
{
    const size_t run = std::min(backslashFrom(p, 2), n);
    out.putShort(p, run);
    return run;
}

// A backslash and a letter.  One of the rewritten words with its parameter,
// and no further digit, is replaced.  Of any other control word only the
// backslash and the letter are taken: the letters and digits after them go
// over as text, as they are, just as the word would.
size_t controlWord(const char* p, size_t n, Writer& out)
{
    const char* text = p + 1;
    for (const Redeclared& r : s_redeclared)
    {
        const size_t len = r.word.size() + r.number.size();
        if (beginsWith(text, r.word) && beginsWith(text + r.word.size(), r.number) &&
            !UT_isDigit(byteAt(text, len)))
        {
            out.put(r.replacement.data(), r.replacement.size());
            return 1 + len;
        }
    }
    return putAsItIs(p, n, out);
}

// The exporter writes font names in the output's code page already: the
// hexadecimal escapes of the font table are kept as they are.
struct Place
{
    bool inFontTable = false;
};

// Whether the control word at p is the whole word given.
bool isWord(const char* p, std::string_view word)
{
    return beginsWith(p + 1, word) && !UT_isLetter(byteAt(p, 1 + word.size()));
}

size_t escape(const char* p, size_t n, Writer& out, Place& place)
{
    if (n == 1)
    {
        out.put('\\');
        return 1;
    }
    switch (p[1])
    {
    case 'u':
    {
        // "\uc0" before the next escape, as the exporter writes it before
        // every letter: the same bytes the plain text after "\u" would give.
        const bool uc0 = p[2] == 'c' && p[3] == '0' && p[4] == '\\';
        const size_t lead = uc0 && p[5] == 'u' ? 4 : 0;
        if (UT_isDigit(byteAt(p, lead + 2)))
            return unicodeEscape(p, lead, out);
        return putAsItIs(p, n, out);
    }
    case '\'':
        if (!place.inFontTable)
            return hexEscape(p, out);
        return putAsItIs(p, n, out);
    case 'f':
        if (isWord(p, "fonttbl"))
            place.inFontTable = true;
        return controlWord(p, n, out);
    case 'a':
        return controlWord(p, n, out);
    case 'c':
        if (isWord(p, "colortbl"))
            place.inFontTable = false;
        return putAsItIs(p, n, out);
    default:
        return putAsItIs(p, n, out);
    }
}

// Text up to the next backslash goes over as it is (p is none).  Most of it
// is short, looked for within the lookahead first.
size_t plainText(const char* p, size_t n, Writer& out)
{
    size_t run = std::min(backslashWithin(p), n);
    if (run == kLookahead && n > kLookahead)
    {
        const void* found = std::memchr(p + run, '\\', n - run);
        run = found ? static_cast<size_t>(static_cast<const char*>(found) - p) : n;
    }
    if (run <= kLookahead)
        out.putShort(p, run);
    else
        out.put(p, run);
    return run;
}

// Rewrites the pieces that start within the first `count` of the n bytes
// at start; returns the bytes used up.
size_t rewrite(const char* start, size_t n, size_t count, Writer& out, Place& place)
{
    size_t done = 0;
    while (done < count)
    {
        const char* p = start + done;
        if (*p != '\\')
            done += plainText(p, n - done, out);
        else if (const size_t used = p[1] == 'u' ? letterEscapes(p, count - done, out) : 0)
            done += used;
        else
            done += escape(p, n - done, out, place);
    }
    return done;
}

void copy(Reader& in, Writer& out)
{
    // Pieces are taken while a whole lookahead is visible; the input's last
    // bytes, fewer than that, from a copy followed by zeros.
    Place place;
    size_t n;
    while ((n = in.fill(kLookahead)) >= kLookahead && out.ok())
        in.skip(rewrite(in.data(), n, n - kLookahead + 1, out, place));
    if (n == 0 || n >= kLookahead || !out.ok())
        return;
    char tail[2 * kLookahead] = {};
    std::memcpy(tail, in.data(), n);
    in.skip(rewrite(tail, n, n, out, place));
}

} // namespace

int convert(char* in, char* out)
{
    const int inFd = openForReading(in);
    if (inFd < 0)
    {
        const int error = errno;
        std::printf("\n001: File %s not found", in);
        tellCause(in, systemError(error));
        return CONVERT_INPUT_UNREADABLE;
    }
    auto reader = std::make_unique<Reader>(inFd);
    Output output;
    if (!output.open(out))
    {
        std::printf("\n002: Can not create %s ", out);
        tellCause(out, systemError(output.error()));
        return CONVERT_OUTPUT_NOT_CREATED;
    }
    // The writer hands over whole blocks of its own.
    std::setvbuf(output.stream(), nullptr, _IONBF, 0);
    auto writer = std::make_unique<Writer>(output.stream());
    copy(*reader, *writer);
    writer->finish();

    // Nothing of a failed rewrite replaces an existing output.
    if (reader->failed())
    {
        std::printf("\n005: Can not read %s ", in);
        tellCause(in, systemError(reader->error()));
        return CONVERT_INPUT_UNREADABLE;
    }
    switch (output.commit(writer->ok(), writer->error()))
    {
    case Output::COMMITTED:
        return CONVERT_DONE;
    case Output::NOT_WRITTEN:
        std::printf("\n003: Can not write %s ", out);
        tellCause(out, systemError(output.error()));
        return CONVERT_OUTPUT_INCOMPLETE;
    case Output::NOT_PLACED:
        break;
    }
    std::printf("\n002: Can not create %s ", out);
    tellCause(out, systemError(output.error()));
    return CONVERT_OUTPUT_NOT_CREATED;
}
