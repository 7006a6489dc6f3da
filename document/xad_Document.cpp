/*
 * Implements the abstract document's reference count and its ignore-word list. Each word is stored
 * in an alpha hash table under a narrowed, apostrophe-normalised key, with a heap copy of the
 * normalised wide word as the entry's data. isIgnore and appendIgnore build the same key, so
 * lookups match the way words were added. _destroyIgnoreWords frees the word copies; both the
 * destructor and clearIgnores call it before deleting the table.
 */
#include "xad_Document.h"

#include <string>

#include "ut_alphahash.h"
#include "ut_string.h"

namespace
{
const UT_UCS2Char s_rightSingleQuote = 0x2019;

// Maps U+2019 to the ASCII apostrophe, so both quote forms give one key and one stored word.
UT_UCS2Char s_normalise(UT_UCS2Char c)
{
    return c == s_rightSingleQuote ? static_cast<UT_UCS2Char>('\'') : c;
}

// The key of a word: the low 8 bits of each character.
std::string s_ignoreKey(const UT_UCS2Char* pWord, unsigned int length)
{
    // For example, U+0410 contributes byte 0x10, so wide words whose characters share low bytes
    // share a key.
    std::string key(length, '\0');
    for (unsigned int i = 0; i < length; ++i)
        key[i] = static_cast<char>(s_normalise(pWord[i]) & 0xFF);
    return key;
}
} // namespace

// Starts with one reference, held by the creator.
AD_Document::AD_Document()
    : m_iRefCount(1), m_szFilename(nullptr), m_pIgnoreList(new UT_AlphaHashTable(11))
{
}

AD_Document::~AD_Document()
{
    _destroyIgnoreWords();
    delete m_pIgnoreList;
}

void AD_Document::ref()
{
    ++m_iRefCount;
}

void AD_Document::unref()
{
    // The last unref deletes the object, so it must live on the heap.
    if (--m_iRefCount == 0)
        delete this;
}

UT_Boolean AD_Document::appendIgnore(const UT_UCS2Char* pWord, unsigned int length)
{
    // A word already present returns UT_FALSE and changes nothing.
    if (isIgnore(pWord, length))
        return UT_FALSE;
    const std::string key = s_ignoreKey(pWord, length);
    // The table would refuse a key equal to a held one ignoring case but
    // still keep it for exact lookups: such a key must not reach it.
    for (int i = 0; i < m_pIgnoreList->getEntryCount(); ++i)
    {
        if (UT_stricmp(m_pIgnoreList->getNthEntry(i)->pszName, key.c_str()) == 0)
            return UT_FALSE;
    }

    // The stored copy is normalised and zero-terminated, so enumIgnores returns the word in its
    // apostrophe form.
    UT_UCS2Char* pCopy = new UT_UCS2Char[length + 1];
    for (unsigned int i = 0; i < length; ++i)
        pCopy[i] = s_normalise(pWord[i]);
    pCopy[length] = 0;
    // If the table refuses the entry, the copy is freed here and the call fails.
    if (m_pIgnoreList->addEntry(key.c_str(), nullptr, pCopy) != 0)
    {
        delete[] pCopy;
        return UT_FALSE;
    }
    return UT_TRUE;
}

UT_Boolean AD_Document::isIgnore(const UT_UCS2Char* pWord, unsigned int length) const
{
    const std::string key = s_ignoreKey(pWord, length);
    return m_pIgnoreList->findEntry(key.c_str()) ? UT_TRUE : UT_FALSE;
}

UT_Boolean AD_Document::enumIgnores(unsigned int n, const UT_UCS2Char** ppWord) const
{
    if (n >= static_cast<unsigned int>(m_pIgnoreList->getEntryCount()))
    {
        if (ppWord)
            *ppWord = nullptr;
        return UT_FALSE;
    }
    if (ppWord)
        *ppWord = static_cast<const UT_UCS2Char*>(m_pIgnoreList->getNthEntry(n)->pData);
    return UT_TRUE;
}

UT_Boolean AD_Document::clearIgnores()
{
    _destroyIgnoreWords();
    delete m_pIgnoreList;
    // The fresh table has the same initial size as the one the constructor makes.
    m_pIgnoreList = new UT_AlphaHashTable(11);
    return UT_TRUE;
}

void AD_Document::_destroyIgnoreWords()
{
    for (int i = 0; i < m_pIgnoreList->getEntryCount(); ++i)
    {
        UT_HashEntry* pEntry = m_pIgnoreList->getNthEntry(i);
        delete[] static_cast<UT_UCS2Char*>(pEntry->pData);
        // Each entry is cleared after its data is deleted, so no entry points at freed memory.
        m_pIgnoreList->setEntry(pEntry, nullptr, nullptr);
    }
}
