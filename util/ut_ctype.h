// Character classes and hexadecimal digits of ASCII text, the same whatever
// the process's locale.  Each class takes a character as an int: a byte
// (signed or not), a 16-bit character or EOF; anything outside ASCII is in
// no class.
#ifndef LEKVANO_UT_CTYPE_H
#define LEKVANO_UT_CTYPE_H

constexpr bool UT_isDigit(int c)
{
    return c >= '0' && c <= '9';
}

constexpr bool UT_isUpper(int c)
{
    return c >= 'A' && c <= 'Z';
}

constexpr bool UT_isLower(int c)
{
    return c >= 'a' && c <= 'z';
}

constexpr bool UT_isLetter(int c)
{
    return UT_isUpper(c) || UT_isLower(c);
}

constexpr bool UT_isAlnum(int c)
{
    return UT_isLetter(c) || UT_isDigit(c);
}

// Space, tab, line feed, vertical tab, form feed and carriage return.
constexpr bool UT_isSpace(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The blanks XML allows between markup: space, tab, line feed and carriage
// return (no vertical tab or form feed).
constexpr bool UT_isXmlBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The small letter of a capital ASCII letter; any other character unchanged.
constexpr int UT_toLower(int c)
{
    return UT_isUpper(c) ? c - 'A' + 'a' : c;
}

constexpr char UT_toLower(char c)
{
    return static_cast<char>(UT_toLower(static_cast<int>(c)));
}

// The value 0-15 of a hexadecimal digit of either case; -1 for any other
// character.
constexpr int UT_hexDigitValue(int c)
{
    return UT_isDigit(c) ? c - '0'
           : (c >= 'a' && c <= 'f') ? c - 'a' + 10
           : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                    : -1;
}

// The same, but 0 for any other character.
constexpr int UT_hexDigitValueOrZero(int c)
{
    return UT_hexDigitValue(c) < 0 ? 0 : UT_hexDigitValue(c);
}

// The small hexadecimal digit of the low four bits of v.
constexpr char UT_hexDigit(unsigned int v)
{
    return "0123456789abcdef"[v & 0xF];
}

#endif
