// The abstract document shared with the application shell: a reference
// count, the file name and a list of words to ignore.
#ifndef LEKVANO_XAD_DOCUMENT_H
#define LEKVANO_XAD_DOCUMENT_H

#include "ie_types.h"
#include "ut_types.h"

class UT_AlphaHashTable;

class AD_Document
{
public:
    AD_Document();
    AD_Document(const AD_Document&) = delete;
    AD_Document& operator=(const AD_Document&) = delete;

    void ref();
    // Destroys the document when the count reaches 0.
    void unref();

    const char* getFilename() const { return m_szFilename; }

    virtual _IEFileType getLastType() const = 0;
    virtual StatusCode readFromFile(const char* szFilename, int ieft) = 0;
    virtual StatusCode newDocument() = 0;
    virtual UT_Boolean isDirty() const = 0;
    virtual UT_Boolean canDo(UT_Boolean bUndo) const = 0;
    virtual UT_Boolean undoCmd(unsigned int repeatCount) = 0;
    virtual UT_Boolean redoCmd(unsigned int repeatCount) = 0;
    virtual StatusCode saveAs(const char* szFilename, int ieft) = 0;
    virtual StatusCode save() = 0;
    virtual ~AD_Document();

    // Words are narrowed to 8 bits per character for the key, with U+2019
    // taken as the apostrophe.
    UT_Boolean appendIgnore(const UT_UCS2Char* pWord, unsigned int length);
    UT_Boolean isIgnore(const UT_UCS2Char* pWord, unsigned int length) const;
    // The n-th word in insertion order; UT_FALSE and null past the end.
    UT_Boolean enumIgnores(unsigned int n, const UT_UCS2Char** ppWord) const;
    UT_Boolean clearIgnores();

protected:
    void _destroyIgnoreWords();

    int32_t m_iRefCount;
    char* m_szFilename; // released by the subclass
    UT_AlphaHashTable* m_pIgnoreList;
};

#endif
