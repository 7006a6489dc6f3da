// The Windows-1251 (Cyrillic) code page, in which the converter's RTF output
// is declared, the Western Windows-1252 that RTF from elsewhere uses, and
// the other single-byte Windows code pages that font character sets name.
#ifndef LEKVANO_UT_CODEPAGE_H
#define LEKVANO_UT_CODEPAGE_H

#include <cstdint>
#include <string>

// The Windows-1251 byte of a Unicode character, or -1 when the code page
// lacks it.  Characters below U+0080 are their own byte.
int UT_unicodeToWindows1251(uint32_t code);

// A UTF-8 text in Windows-1251: each character the code page lacks, and each
// byte that is not part of a well-formed UTF-8 character, becomes "?".
std::string UT_utf8ToWindows1251(const char* utf8);

// The Windows code page that a font's character set names: an RTF font
// table's "\fcharset", a Word font's chs.  0 for the sets that name none
// (default, symbol and unknown sets).
int UT_codePageOfCharacterSet(int32_t charSet);

// The Unicode character of a byte in a single-byte Windows code page: 874
// and 1250 to 1258 are read as themselves, every other code page (the
// double-byte ones included) as Windows-1252.  U+FFFD for a byte the code
// page leaves undefined.
uint32_t UT_codePageByteToUnicode(unsigned char byte, int codePage);

// The same for Windows-1251 (Cyrillic), or Windows-1252 (Western) when
// cyrillic is false.
uint32_t UT_windowsByteToUnicode(unsigned char byte, bool cyrillic);

// The characters of a text meant to be UTF-8 that may hold bytes of an
// older 8-bit writer: each well-formed UTF-8 character is itself, each
// other byte (an encoded surrogate half included) is read as Windows-1252.
std::u32string UT_decodeUtf8OrWindows1252(const char* text);

#endif
