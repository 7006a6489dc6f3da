#include "ut_svg.h"

#include <cstdlib>
#include <cstring>

#include "ut_bytebuf.h"
#include "ut_ctype.h"

namespace
{

// A bounds-checked reader over the picture's bytes.
class Scanner
{
public:
    Scanner(const UT_Byte* p, size_t n) : m_p(p), m_n(n), m_pos(0) {}

    bool atEnd() const { return m_pos >= m_n; }
    UT_Byte peek() const { return m_p[m_pos]; }
    void advance(size_t k) { m_pos += k; }
    size_t pos() const { return m_pos; }
    const UT_Byte* at(size_t pos) const { return m_p + pos; }

    void skipBlanks()
    {
        while (!atEnd() && UT_isSpace(peek()))
            ++m_pos;
    }

    // Whether the bytes here begin with word, ASCII letters matched ignoring case.
    bool startsWith(const char* word) const
    {
        size_t len = std::strlen(word);
        if (m_n - m_pos < len)
            return false;
        for (size_t i = 0; i < len; ++i)
        {
            if (UT_toLower(m_p[m_pos + i]) != static_cast<UT_Byte>(word[i]))
                return false;
        }
        return true;
    }

    // Moves past the next occurrence of the byte c; false when there is none.
    bool skipPast(UT_Byte c)
    {
        const void* hit = m_pos < m_n ? std::memchr(m_p + m_pos, c, m_n - m_pos) : nullptr;
        if (!hit)
            return false;
        m_pos = static_cast<size_t>(static_cast<const UT_Byte*>(hit) - m_p) + 1;
        return true;
    }

    // Moves past the next occurrence of text; false when there is none.
    bool skipPastText(const char* text)
    {
        size_t len = std::strlen(text);
        while (m_n - m_pos >= len)
        {
            if (std::memcmp(m_p + m_pos, text, len) == 0)
            {
                m_pos += len;
                return true;
            }
            ++m_pos;
        }
        return false;
    }

private:
    const UT_Byte* m_p;
    size_t m_n;
    size_t m_pos;
};

// A document type declaration ends at the first ">" outside its internal
// subset in square brackets.
bool skipDoctype(Scanner& s)
{
    int depth = 0;
    for (; !s.atEnd(); s.advance(1))
    {
        UT_Byte c = s.peek();
        if (c == '[')
            ++depth;
        else if (c == ']' && depth > 0)
            --depth;
        else if (c == '>' && depth == 0)
        {
            s.advance(1);
            return true;
        }
    }
    return false;
}

// Skips blanks and any XML declaration or other processing instruction,
// comment and document type declaration in front of the root element.
bool skipProlog(Scanner& s)
{
    for (;;)
    {
        s.skipBlanks();
        bool ok;
        if (s.startsWith("<?"))
            ok = s.skipPastText("?>");
        else if (s.startsWith("<!--"))
        {
            s.advance(4);
            ok = s.skipPastText("-->");
        }
        else if (s.startsWith("<!doctype"))
            ok = skipDoctype(s);
        else
            return true;
        if (!ok)
            return false;
    }
}

unsigned char* copyValue(const UT_Byte* p, size_t n)
{
    unsigned char* v = static_cast<unsigned char*>(std::malloc(n + 1));
    if (!v)
        return nullptr;
    std::memcpy(v, p, n);
    v[n] = 0;
    return v;
}

// At a "width" or "height" name (already matched): reads its double-quoted
// value into *pValue, freeing one found before.  False on any other syntax.
bool readValue(Scanner& s, size_t nameLen, unsigned char** pValue)
{
    s.advance(nameLen);
    s.skipBlanks();
    if (s.atEnd() || s.peek() != '=')
        return false;
    s.advance(1);
    s.skipBlanks();
    if (s.atEnd() || s.peek() != '"')
        return false;
    s.advance(1);
    size_t start = s.pos();
    if (!s.skipPast('"'))
        return false;
    unsigned char* v = copyValue(s.at(start), s.pos() - 1 - start);
    if (!v)
        return false;
    std::free(*pValue);
    *pValue = v;
    return true;
}

bool scanAttributes(Scanner& s, unsigned char** pWidth, unsigned char** pHeight)
{
    while (!*pWidth || !*pHeight)
    {
        s.skipBlanks();
        if (s.atEnd() || s.peek() == '>')
            return false;
        if (s.startsWith("width"))
        {
            if (!readValue(s, 5, pWidth))
                return false;
        }
        else if (s.startsWith("height"))
        {
            if (!readValue(s, 6, pHeight))
                return false;
        }
        else if (!s.skipPast('"') || !s.skipPast('"'))
            return false;
    }
    return true;
}

} // namespace

UT_Boolean UT_SVG_getDimensions(const UT_ByteBuf* pBB, unsigned char** pszWidth,
                                unsigned char** pszHeight)
{
    size_t n = pBB ? pBB->getLength() : 0;
    if (n == 0)
        return UT_FALSE;
    Scanner s(pBB->getPointer(0), n);
    if (!skipProlog(s))
        return UT_FALSE;
    if (!s.startsWith("<svg") || n - s.pos() < 5 || !UT_isSpace(*s.at(s.pos() + 4)))
        return UT_FALSE;
    s.advance(5);

    unsigned char* width = nullptr;
    unsigned char* height = nullptr;
    if (!scanAttributes(s, &width, &height))
    {
        std::free(width);
        std::free(height);
        return UT_FALSE;
    }
    if (pszWidth)
        *pszWidth = width;
    else
        std::free(width);
    if (pszHeight)
        *pszHeight = height;
    else
        std::free(height);
    return UT_TRUE;
}
