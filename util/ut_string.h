// String helpers on 8-bit strings (the UT_XML_ names serve the UTF-8 text of
// XML), 16-bit UT_UCS2Char strings and UTF-8.  Clones are made with calloc;
// the caller frees them with free().
//
// Case-insensitive comparison folds only the ASCII letters; every byte counts
// as a signed value, so bytes 0x80-0xFF sort below the terminator.
#ifndef LEKVANO_UT_STRING_H
#define LEKVANO_UT_STRING_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "ut_types.h"

class UT_GrowBuf;

// Comparison: negative, 0 or positive.
int UT_stricmp(const char* s1, const char* s2);
int UT_strnicmp(const char* s1, const char* s2, int n);
int UT_XML_stricmp(const char* s1, const char* s2);
int UT_XML_strnicmp(const char* s1, const char* s2, int n);
int UT_XML_strcmp(const char* s1, const char* s2);

// Copies: UT_FALSE (or null) only when allocation fails.
char* UT_strdup(const char* s);
// A null or empty src stores null.
UT_Boolean UT_cloneString(char*& dest, const char* src);
UT_Boolean UT_replaceString(char*& dest, const char* src);
// src must not be null; an empty src gives a fresh empty string.
UT_Boolean UT_XML_cloneString(char*& dest, const char* src);
// Copies the pointers (not the strings) of a null-terminated array; a null
// src leaves dest untouched.
UT_Boolean UT_XML_cloneList(const char**& dest, const char** src);
UT_Boolean UT_XML_replaceList(const char**& dest, const char** src);
UT_Boolean UT_XML_cloneNoAmpersands(char*& dest, const char* src);
// The copy lives in a static buffer that the next call overwrites.
const char* UT_XML_transNoAmpersands(const char* src);
// Copies at most n - 1 bytes; when src is cut no terminator is written and
// n - 1 is returned.  n must be at least 1.
int UT_XML_strncpy(char* dest, unsigned int n, const char* src);
int UT_XML_strlen(const char* s);
int UT_pointerArrayLength(void** list);

// 16-bit strings.
int UT_UCS_strlen(const UT_UCS2Char* s);
UT_UCS2Char* UT_UCS_strcpy(UT_UCS2Char* dest, const UT_UCS2Char* src);
int UT_UCS_strcmp(const UT_UCS2Char* a, const UT_UCS2Char* b);
UT_Boolean UT_UCS_cloneString(UT_UCS2Char*& dest, const UT_UCS2Char* src);
UT_UCS2Char* UT_UCS_strcpy_char(UT_UCS2Char* dest, const char* src);
UT_Boolean UT_UCS_cloneString_char(UT_UCS2Char*& dest, const char* src);
char* UT_UCS_strcpy_to_char(char* dest, const UT_UCS2Char* src);
UT_UCS2Char UT_UCS_tolower(UT_UCS2Char c);
UT_UCS2Char* UT_UCS_strstr(const UT_UCS2Char* s, const UT_UCS2Char* sub);
UT_UCS2Char* UT_UCS_stristr(const UT_UCS2Char* s, const UT_UCS2Char* sub);

// Case and classification.
char* UT_upperString(char* s);
char* UT_lowerString(char* s);
// A copy with the ASCII capitals made small; a null s gives "".
std::string UT_lowerAscii(const char* s);
UT_Boolean UT_isSmartQuotableCharacter(UT_UCS2Char c);
UT_Boolean UT_isSmartQuotedCharacter(UT_UCS2Char c);

// UTF-8.
UT_UCS2Char UT_decodeUTF8char(const char* p, int n);
// The length (1 to 4) of the well-formed, shortest-form sequence at p within
// avail bytes, its character stored in code; 0 when there is none.
int UT_decodeUTF8sequence(const unsigned char* p, size_t avail, uint32_t* code);
// Appends the characters of n bytes: those beyond U+FFFF as surrogate
// pairs, every byte that starts no well-formed sequence as U+FFFD.
void UT_decodeUTF8string(const char* p, unsigned int n, UT_GrowBuf* buffer);
// Characters that each hold one byte (a line read byte by byte) are replaced
// by the characters those bytes encode, as UT_decodeUTF8string decodes.
void UT_decodeUTF8bytes(UT_GrowBuf* pChars);
// The result lives in a static buffer that the next call overwrites.
const char* UT_encodeUTF8char(UT_UCS2Char c);
// Stores the UTF-8 bytes of a character (up to U+10FFFF) at out, at most
// four, and returns their count.
unsigned int UT_encodeUTF8(uint32_t code, unsigned char* out);
// Appends the UTF-8 of n characters: a surrogate pair as the one four-byte
// sequence of its character, a surrogate out of a pair as U+FFFD.
void UT_appendUTF8(std::string& out, const UT_UCS2Char* chars, size_t n);
// s read as an XML attribute value (references resolved), as a fresh UTF-8
// string; null when s is not a well-formed attribute value.
char* UT_decodeXMLstring(const char* s);

#endif
