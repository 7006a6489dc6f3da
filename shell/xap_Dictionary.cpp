#include "xap_Dictionary.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "plat_textmode.h"
#include "ut_growbuf.h"
#include "ut_string.h"

namespace
{

const UT_UCS2Char UCS_RIGHT_SINGLE_QUOTE = 0x2019;

// The key of a word: the low 8 bits of each character.
std::string makeKey(const UT_UCS2Char* word, unsigned int len, bool mapQuote)
{
    std::string key(len, '\0');
    for (unsigned int k = 0; k < len; k++)
    {
        UT_UCS2Char c = word[k];
        if (mapQuote && c == UCS_RIGHT_SINGLE_QUOTE)
            c = '\'';
        key[k] = static_cast<char>(c & 0xFF);
    }
    return key;
}

} // namespace

XAP_Dictionary::XAP_Dictionary(const char* fileName)
    : m_szFilename(nullptr), m_bDirty(UT_FALSE), m_hashWords(29), m_fp(nullptr), m_bWriteFailed(false)
{
    UT_cloneString(m_szFilename, fileName);
}

XAP_Dictionary::~XAP_Dictionary()
{
    _closeFile();
    std::free(m_szFilename);
    // Only indexed words hold a copy; refused ones hold none.
    for (int k = 0; k < m_hashWords.getEntryCount(); k++)
        delete[] static_cast<UT_UCS2Char*>(m_hashWords.getNthEntry(k)->pData);
}

UT_Boolean XAP_Dictionary::_openFile(const char* mode)
{
    if (!m_szFilename)
        return UT_FALSE;
    m_fp = plat_fopen(m_szFilename, mode);
    m_bWriteFailed = false;
    return m_fp != nullptr;
}

unsigned int XAP_Dictionary::_writeBytes(const UT_Byte* bytes, unsigned int n)
{
    const size_t written = std::fwrite(bytes, 1, n, m_fp);
    if (written != n)
        m_bWriteFailed = true;
    return static_cast<unsigned int>(written);
}

UT_Boolean XAP_Dictionary::_writeBytes(const UT_Byte* text)
{
    const unsigned int n = static_cast<unsigned int>(std::strlen(reinterpret_cast<const char*>(text)));
    return _writeBytes(text, n) == n;
}

UT_Boolean XAP_Dictionary::_closeFile()
{
    if (m_fp && std::fclose(m_fp) != 0)
        m_bWriteFailed = true;
    m_fp = nullptr;
    return UT_TRUE;
}

UT_Boolean XAP_Dictionary::_abortFile()
{
    return _closeFile();
}

UT_Boolean XAP_Dictionary::load()
{
    if (!_openFile("r"))
        return UT_FALSE;
    _parseUTF8();
    _closeFile();
    m_bDirty = UT_FALSE;
    return UT_TRUE;
}

// A full disk must not pass for a saved list.
UT_Boolean XAP_Dictionary::save()
{
    if (!m_bDirty)
        return UT_TRUE;
    if (!_openFile("w"))
        return UT_FALSE;
    for (int k = 0; k < m_hashWords.getIndexCount(); k++)
    {
        const UT_UCS2Char* word = static_cast<const UT_UCS2Char*>(m_hashWords.getNthEntryAlpha(k)->pData);
        _outputUTF8(word, static_cast<unsigned int>(UT_UCS_strlen(word)));
    }
    _closeFile();
    if (m_bWriteFailed)
        return UT_FALSE;
    m_bDirty = UT_FALSE;
    return UT_TRUE;
}

// A refused word keeps nothing but the plain table's entry of its key, so
// that isWord still finds it; a word whose key is already held, refused
// or not, adds nothing at all.  A file repeating one word on every line
// then costs no more than the word.
UT_Boolean XAP_Dictionary::addWord(const UT_UCS2Char* word, unsigned int len)
{
    const std::string key = makeKey(word, len, true);
    if (m_hashWords.findEntry(key.c_str()))
        return UT_FALSE;
    UT_UCS2Char* copy = new UT_UCS2Char[len + 1];
    for (unsigned int k = 0; k < len; k++)
        copy[k] = word[k] == UCS_RIGHT_SINGLE_QUOTE ? '\'' : word[k];
    copy[len] = 0;
    if (m_hashWords.addEntry(key.c_str(), nullptr, copy) != 0)
    {
        if (UT_HashEntry* kept = m_hashWords.findEntry(key.c_str()))
            m_hashWords.setEntry(kept, nullptr, nullptr);
        delete[] copy;
        return UT_FALSE;
    }
    m_bDirty = UT_TRUE;
    return UT_TRUE;
}

UT_Boolean XAP_Dictionary::isWord(const UT_UCS2Char* word, unsigned int len) const
{
    const std::string key = makeKey(word, len, false);
    return m_hashWords.findEntry(key.c_str()) != nullptr;
}

// Lines end with LF, CR or CR LF; empty lines are skipped and the last line
// may lack its end.  A word refused as a case variant of an earlier one is
// skipped and reading goes on, so that a later save keeps the words after it.
UT_Boolean XAP_Dictionary::_parseUTF8()
{
    UT_GrowBuf buf(1024);
    bool multiByte = false;
    bool crSeen = false;
    auto finishWord = [&]() {
        if (multiByte)
            UT_decodeUTF8bytes(&buf);
        addWord(buf.getPointer(0), buf.getLength());
        buf.truncate(0);
        multiByte = false;
    };
    for (int b = std::fgetc(m_fp); b != EOF; b = std::fgetc(m_fp))
    {
        if (b != '\n' && b != '\r')
        {
            const UT_UCS2Char c = static_cast<UT_UCS2Char>(b);
            if (!buf.append(&c, 1))
                return UT_FALSE;
            multiByte = multiByte || b >= 0x80;
            crSeen = false;
            continue;
        }
        if (b == '\n' && crSeen)
        {
            crSeen = false;
            continue;
        }
        crSeen = b == '\r';
        if (buf.getLength() > 0)
            finishWord();
    }
    if (buf.getLength() > 0)
        finishWord();
    return UT_TRUE;
}

void XAP_Dictionary::_outputUTF8(const UT_UCS2Char* word, unsigned int len)
{
    std::string bytes;
    UT_appendUTF8(bytes, word, len);
    bytes += '\n';
    _writeBytes(reinterpret_cast<const UT_Byte*>(bytes.data()), static_cast<unsigned int>(bytes.size()));
}
