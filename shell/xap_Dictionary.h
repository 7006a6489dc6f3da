// The user's own word list, kept in a text file of UTF-8 lines, one word a
// line.  Words are keyed by the low 8 bits of their characters; the key
// index orders them ignoring case and refuses a key equal to one already
// indexed ignoring case.  The list is written back only when it changed.
#ifndef LEKVANO_XAP_DICTIONARY_H
#define LEKVANO_XAP_DICTIONARY_H

#include <cstdio>

#include "ut_alphahash.h"
#include "ut_types.h"

class XAP_Dictionary
{
public:
    explicit XAP_Dictionary(const char* fileName);
    // Does not save.
    ~XAP_Dictionary();
    XAP_Dictionary(const XAP_Dictionary&) = delete;
    XAP_Dictionary& operator=(const XAP_Dictionary&) = delete;

    // UT_FALSE only when the file cannot be opened.
    UT_Boolean load();
    // Writes the indexed words when the list changed since the last load or
    // save; UT_FALSE (still changed) when the file could not be written.
    UT_Boolean save();

    // A right single quotation mark is stored as an apostrophe.  UT_FALSE
    // when a word of the same key ignoring case is already indexed.
    UT_Boolean addWord(const UT_UCS2Char* word, unsigned int len);
    // Looked up exactly as given.
    UT_Boolean isWord(const UT_UCS2Char* word, unsigned int len) const;
    const char* getShortName() const { return nullptr; }

    UT_Boolean isDirty() const { return m_bDirty; }

protected:
    UT_Boolean _openFile(const char* mode);
    unsigned int _writeBytes(const UT_Byte* bytes, unsigned int n);
    UT_Boolean _writeBytes(const UT_Byte* text);
    UT_Boolean _closeFile();
    UT_Boolean _abortFile();
    UT_Boolean _parseUTF8();
    void _outputUTF8(const UT_UCS2Char* word, unsigned int len);

    char* m_szFilename;
    UT_Boolean m_bDirty;
    UT_AlphaHashTable m_hashWords;
    FILE* m_fp;

private:
    bool m_bWriteFailed;
};

#endif
