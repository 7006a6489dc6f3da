// Every document and picture format the registries know: its suffixes, its
// dialog labels and its type number.  The importer and the exporter of one
// format take their rows' suffix, label and type functions from the same
// description here (see ie_registry.h).
#ifndef LEKVANO_IE_FORMATS_H
#define LEKVANO_IE_FORMATS_H

#include <cstddef>

#include "ie_registry.h"
#include "ie_types.h"

// Documents.
inline constexpr IE_FileFormat<_IEFileType> IE_Format_Scrivox{
    ".sqx", nullptr, "Scrivox (.sqx)", "*.sqx", FILETYPE_NATIVE};
inline constexpr IE_FileFormat<_IEFileType> IE_Format_GZipScrivox{
    ".zsqx", nullptr, "GZipped Scrivox (.zsqx)", "*.zsqx", FILETYPE_NATIVE_GZIP};
inline constexpr IE_FileFormat<_IEFileType> IE_Format_MsWord_97{
    ".doc", nullptr, "Microsoft Word (.doc)", "*.doc", FILETYPE_MSWORD_97};
inline constexpr IE_FileFormat<_IEFileType> IE_Format_RTF{
    ".rtf", nullptr, "Rich Text Format (.rtf)", "*.rtf", FILETYPE_RTF};
inline constexpr IE_FileFormat<_IEFileType> IE_Format_Text{
    ".txt", nullptr, "Text (.txt)", "*.txt", FILETYPE_TEXT};
inline constexpr IE_FileFormat<_IEFileType> IE_Format_UTF8{
    ".utf8", nullptr, "UTF8 (.utf8)", "*.utf8", FILETYPE_UTF8};
inline constexpr IE_FileFormat<_IEFileType> IE_Format_HTML{
    ".html", ".htm", "HTML (.html)", "*.html", FILETYPE_HTML};
inline constexpr IE_FileFormat<_IEFileType> IE_Format_LaTeX{
    ".latex", nullptr, "LaTeX (.latex)", "*.latex", FILETYPE_LATEX};
inline constexpr IE_FileFormat<_IEFileType> IE_Format_PalmDoc{
    ".pdb", nullptr, "Palm Document (.pdb)", "*.pdb", FILETYPE_PALMDOC};

// Pictures.
inline constexpr IE_FileFormat<_IEGraphicFileType> IE_Format_PNG{
    ".png", nullptr, "Portable Network Graphics (.png)", "*.png", GRAPHICTYPE_PNG};
inline constexpr IE_FileFormat<_IEGraphicFileType> IE_Format_SVG{
    ".svg", nullptr, "Scalable Vector Graphics (.svg)", "*.svg", GRAPHICTYPE_SVG};
inline constexpr IE_FileFormat<_IEGraphicFileType> IE_Format_BMP{
    ".bmp", nullptr, "Windows Bitmap (.bmp)", "*.bmp", GRAPHICTYPE_BMP};

// Every format above of one kind, in ascending type number.  A format joins
// its list when it is described, or no registry finds its type.
inline constexpr const IE_FileFormat<_IEFileType>* IE_kDocumentFormats[] = {
    &IE_Format_Scrivox, &IE_Format_GZipScrivox, &IE_Format_MsWord_97,
    &IE_Format_HTML,    &IE_Format_RTF,         &IE_Format_Text,
    &IE_Format_UTF8,    &IE_Format_LaTeX,       &IE_Format_PalmDoc};
inline constexpr const IE_FileFormat<_IEGraphicFileType>* IE_kPictureFormats[] = {
    &IE_Format_PNG, &IE_Format_SVG, &IE_Format_BMP};

inline constexpr const auto& IE_formatsOfKind(_IEFileType) { return IE_kDocumentFormats; }
inline constexpr const auto& IE_formatsOfKind(_IEGraphicFileType) { return IE_kPictureFormats; }

// Types in ascending order, each once and none of them the kind's "none".
template <class FileType, size_t N>
constexpr bool IE_typesAscend(const IE_FileFormat<FileType>* const (&formats)[N])
{
    for (size_t k = 0; k < N; k++)
        if (formats[k]->type == FileType(0) || (k > 0 && formats[k - 1]->type >= formats[k]->type))
            return false;
    return true;
}
static_assert(IE_typesAscend(IE_kDocumentFormats), "document formats out of type order");
static_assert(IE_typesAscend(IE_kPictureFormats), "picture formats out of type order");

// The smallest type among the formats of its kind that the row supports;
// none for a null row or one that supports none of them.
template <class Row, class FileType>
FileType IE_firstTypeOf(const Row* row, FileType none)
{
    if (row)
        for (const auto* format : IE_formatsOfKind(none))
            if (row->fpSupportsFileType(format->type))
                return format->type;
    return none;
}

#endif
