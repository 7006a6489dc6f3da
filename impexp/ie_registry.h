// What the three filter registries (document importers, exporters, picture
// importers) share.  Each registry is a constant table of rows, one row per
// format, each row the static functions of one filter class; a table is
// searched in row order and nothing registers at start-up.
//
// A format is described once, by a constant IE_FileFormat in ie_formats.h.
// A filter class inherits its row's suffix, label, type and constructor
// functions from the row base of its kind (IE_ImpRow in ie_imp.h, IE_ExpRow
// in ie_exp.h, IE_ImpGraphicRow in ie_impGraphic.h) and writes only what is
// its own: RecognizeContents for importers, and any function that answers
// differently from its format's description.  The registries answer every
// question through the walks below.
#ifndef LEKVANO_IE_REGISTRY_H
#define LEKVANO_IE_REGISTRY_H

#include <cstddef>
#include <string>

#include "ut_types.h"

class PD_Document;

// How much of a file is read to recognise its format by its contents.
const unsigned int IE_kSniffLength = 4096;

// The first IE_kSniffLength bytes of the file (all of a shorter one), read
// in binary mode, since signatures hold bytes such as 0x1A at exact offsets.
// False, with bytes empty, when the file cannot be opened.
bool IE_readFirstBytes(const char* szFilename, std::string& bytes);

// ---------------------------------------------------------------------------
// A row's functions

// Whether szSuffix (with its dot) is szWanted, or szAlso when that is given,
// ignoring case; a null szSuffix is no suffix.
UT_Boolean IE_suffixIs(const char* szSuffix, const char* szWanted, const char* szAlso = nullptr);

// A format told by its suffixes, dialog labels and type.
template <class FileType>
struct IE_FileFormat
{
    const char* suffix;
    const char* suffix2; // a second recognised suffix, or null
    const char* desc;
    const char* pattern;
    FileType type;
};

// The suffix, label and type functions of a row, from a constant
// IE_FileFormat.
template <const auto& Format>
struct IE_FormatRow
{
    using FileType = decltype(Format.type);

    static UT_Boolean RecognizeSuffix(const char* szSuffix)
    {
        return IE_suffixIs(szSuffix, Format.suffix, Format.suffix2);
    }
    static UT_Boolean GetDlgLabels(const char** pszDesc, const char** pszSuffixList, FileType* ft)
    {
        *pszDesc = Format.desc;
        *pszSuffixList = Format.pattern;
        *ft = Format.type;
        return UT_TRUE;
    }
    static UT_Boolean SupportsFileType(FileType ft)
    {
        return ft == Format.type ? UT_TRUE : UT_FALSE;
    }
};

// The whole row of a document filter class Self, derived from Base (IE_Imp
// or IE_Exp): the format's functions and the constructor.
template <class Self, class Base, const auto& Format>
struct IE_DocumentRow : IE_FormatRow<Format>
{
    // The filter stored through pp belongs to the caller.
    static StatusCode StaticConstructor(PD_Document* pDocument, Base** pp)
    {
        *pp = new Self(pDocument);
        return STATUS_OK;
    }
};

// ---------------------------------------------------------------------------
// The walks.  Rows name their functions fpRecognizeContents (importers
// only), fpRecognizeSuffix, fpGetDlgLabels, fpSupportsFileType and
// fpStaticConstructor.

// The first row that recognises the suffix; null for none or a null suffix.
template <class Row, size_t N>
const Row* IE_rowForSuffix(const Row (&table)[N], const char* szSuffix)
{
    if (szSuffix)
        for (const Row& row : table)
            if (row.fpRecognizeSuffix(szSuffix))
                return &row;
    return nullptr;
}

// The first row that recognises the first bytes of a file; null for none or
// null bytes.
template <class Row, size_t N>
const Row* IE_rowForContents(const Row (&table)[N], const char* szBuf, unsigned int iNumbytes)
{
    if (szBuf)
        for (const Row& row : table)
            if (row.fpRecognizeContents(szBuf, iNumbytes))
                return &row;
    return nullptr;
}

// The first row that supports the type; null for none.
template <class Row, size_t N, class FileType>
const Row* IE_rowForType(const Row (&table)[N], FileType ft)
{
    for (const Row& row : table)
        if (row.fpSupportsFileType(ft))
            return &row;
    return nullptr;
}

// The labels of row ndx; UT_FALSE, with the outputs untouched, past the last.
template <class Row, size_t N, class FileType>
UT_Boolean IE_dlgLabelsOf(const Row (&table)[N], unsigned int ndx, const char** pszDesc,
                          const char** pszSuffixList, FileType* ft)
{
    if (ndx >= N)
        return UT_FALSE;
    return table[ndx].fpGetDlgLabels(pszDesc, pszSuffixList, ft);
}

#endif
