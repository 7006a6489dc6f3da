#include "convert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace
{

// Reads the input one byte at a time with a one-byte push-back, from a
// block read ahead.
class Reader
{
public:
    explicit Reader(FILE* fp) : m_fp(fp) {}

    // The next byte, or EOF.
    int get()
    {
        if (m_pushed != EOF)
        {
            int c = m_pushed;
            m_pushed = EOF;
            return c;
        }
        if (m_pos == m_len && !refill())
            return EOF;
        return m_buf[m_pos++];
    }

    void unget(int c) { m_pushed = c; }

    // Takes the bytes read ahead up to (not including) the next stop byte or
    // the end of the block; run points at them.  Nothing may be pushed back.
    size_t takeRunBefore(char stop, const char*& run)
    {
        run = reinterpret_cast<const char*>(m_buf + m_pos);
        if (m_pushed != EOF)
            return 0;
        const void* found = std::memchr(run, stop, m_len - m_pos);
        const size_t n = found ? static_cast<size_t>(static_cast<const char*>(found) - run) : m_len - m_pos;
        m_pos += n;
        return n;
    }

private:
    bool refill()
    {
        m_pos = 0;
        m_len = m_fp ? std::fread(m_buf, 1, sizeof(m_buf), m_fp) : 0;
        if (m_len == 0)
            m_fp = nullptr;   // end or error: nothing more is read
        return m_len > 0;
    }

    FILE* m_fp;
    int m_pushed = EOF;
    unsigned char m_buf[65536];
    size_t m_pos = 0;
    size_t m_len = 0;
};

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
    void putHexEscape(unsigned v)
    {
        static const char digits[] = "0123456789abcdef";
        const char buf[4] = {'\\', '\'', digits[(v >> 4) & 0xF], digits[v & 0xF]};
        put(buf, sizeof(buf));
    }

    void finish() { drain(); }
    bool ok() const { return m_ok; }

private:
    void drain()
    {
        write(m_buf, m_len);
        m_len = 0;
    }
    void write(const char* s, size_t n)
    {
        if (m_ok && n > 0 && std::fwrite(s, 1, n, m_fp) != n)
            m_ok = false;
    }

    FILE* m_fp;
    bool m_ok = true;
    char m_buf[65536];
    size_t m_len = 0;
};

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

bool isLetter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int hexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The single-byte code of a Unicode character, or -1 when it has none here.
int codeFor(long n)
{
    if (n >= 1040 && n <= 1103)
        return static_cast<int>(n - 848);
    switch (n)
    {
    case 1028: return 0xaa;
    case 1108: return 0xba;
    case 1031: return 0xaf;
    case 1111: return 0xbf;
    case 1030: return 0xb2;
    case 1110: return 0xb3;
    default: break;
    }
    if (n >= 8208 && n <= 8213)
        return 0x2d;
    if (n >= 8216 && n <= 8223)
        return 0x22;
    return -1;
}

// After "\u" and its first digit d.  Numbers of more than five digits are no
// escape the exporter writes; they are copied as they are.
void unicodeEscape(Reader& in, Writer& out, int d)
{
    const int maxDigits = 5;
    char digits[maxDigits + 1];
    int count = 0;
    int c = d;
    while (isDigit(c) && count < maxDigits)
    {
        digits[count++] = static_cast<char>(c);
        c = in.get();
    }
    if (isDigit(c))
    {
        out.put("\\u");
        out.put(digits, static_cast<size_t>(count));
        in.unget(c);
        return;
    }
    long n = 0;
    for (int i = 0; i < count; i++)
        n = n * 10 + (digits[i] - '0');
    int code = codeFor(n);
    if (code < 0)
    {
        in.unget(c);
        return;
    }
    out.putHexEscape(static_cast<unsigned>(code));
    if (c != ' ')
        in.unget(c);
}

// After "\'".  Guillemets become the double quotation mark; anything but two
// hexadecimal digits is copied as read.
void hexEscape(Reader& in, Writer& out)
{
    int c1 = in.get();
    if (hexValue(c1) < 0)
    {
        out.put("\\'");
        in.unget(c1);
        return;
    }
    int c2 = in.get();
    if (hexValue(c2) < 0)
    {
        out.put("\\'");
        out.put(static_cast<char>(c1));
        in.unget(c2);
        return;
    }
    unsigned v = static_cast<unsigned>(hexValue(c1) * 16 + hexValue(c2));
    if (v == 0xab || v == 0xbb)
        v = 0x22;
    out.putHexEscape(v);
}

struct Rewrite
{
    const char* word;       // control word letters
    const char* number;     // its parameter
    const char* replacement;
};

// The exporter declares the Western code page and character set; the
// rewritten text is Windows-1251 (Cyrillic).
const Rewrite s_rewrites[] = {
    {"ansicpg", "1252", "\\ansicpg1251"},
    {"fcharset", "0", "\\fcharset204"},
};

// After "\" and a letter c.  Reads a control word only as far as it can
// still be one of the rewritten ones; what was read is written unchanged
// unless the whole word and parameter match.
void controlWord(Reader& in, Writer& out, int c)
{
    char text[16];
    size_t len = 0;
    const Rewrite* cand = nullptr;
    size_t wordLen = 0;

    // The letters.
    for (;;)
    {
        text[len++] = static_cast<char>(c);
        cand = nullptr;
        for (const Rewrite& r : s_rewrites)
            if (std::strncmp(r.word, text, len) == 0 && std::strlen(r.word) >= len)
                cand = &r;
        if (!cand)
        {
            out.put('\\');
            out.put(text, len);
            return;
        }
        c = in.get();
        if (!isLetter(c))
            break;
    }
    wordLen = len;
    if (std::strlen(cand->word) != wordLen)
    {
        out.put('\\');
        out.put(text, len);
        in.unget(c);
        return;
    }

    // The parameter digits.
    const size_t numLen = std::strlen(cand->number);
    while (isDigit(c))
    {
        text[len++] = static_cast<char>(c);
        if (len - wordLen > numLen
            || std::strncmp(cand->number, text + wordLen, len - wordLen) != 0)
        {
            out.put('\\');
            out.put(text, len);
            return;
        }
        c = in.get();
    }
    in.unget(c);
    if (len - wordLen == numLen)
        out.put(cand->replacement);
    else
    {
        out.put('\\');
        out.put(text, len);
    }
}

// After a backslash.
void escape(Reader& in, Writer& out)
{
    int c = in.get();
    if (c == EOF)
    {
        out.put('\\');
        return;
    }
    if (c == 'u')
    {
        int d = in.get();
        if (isDigit(d))
            unicodeEscape(in, out, d);
        else
        {
            out.put("\\u");
            in.unget(d);
        }
        return;
    }
    if (c == '\'')
    {
        hexEscape(in, out);
        return;
    }
    if (c == 'a' || c == 'f')
    {
        controlWord(in, out, c);
        return;
    }
    out.put('\\');
    out.put(static_cast<char>(c));
}

void copy(Reader& in, Writer& out)
{
    int c;
    while ((c = in.get()) != EOF && out.ok())
    {
        if (c == '\\')
            escape(in, out);
        else
        {
            out.put(static_cast<char>(c));
            // The text up to the next backslash goes over as it is.
            const char* run = nullptr;
            const size_t n = in.takeRunBefore('\\', run);
            out.put(run, n);
        }
    }
}

} // namespace

int convert(char* in, char* out)
{
    FILE* fin = std::fopen(in, "rb");
    if (!fin)
    {
        std::printf("\n001: File %s not found", in);
        return 1;
    }
    int fd = ::open(out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    FILE* fout = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!fout)
    {
        if (fd >= 0)
            ::close(fd);
        std::printf("\n002: Can not create %s ", out);
        std::fclose(fin);
        return 2;
    }

    auto reader = std::make_unique<Reader>(fin);
    auto writer = std::make_unique<Writer>(fout);
    copy(*reader, *writer);
    writer->finish();
    std::fclose(fin);

    bool written = writer->ok();
    if (std::fflush(fout) != 0)
        written = false;
    if (std::fclose(fout) != 0)
        written = false;
    if (!written)
    {
        std::printf("\n003: Can not write %s ", out);
        return 3;
    }
    return 0;
}
