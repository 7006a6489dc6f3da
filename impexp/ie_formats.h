// Every document and picture format the registries know: its suffixes, its
// dialog labels and its type number.  The importer and the exporter of one
// format take their rows' suffix, label and type functions from the same
// description here (see ie_registry.h).
#ifndef LEKVANO_IE_FORMATS_H
#define LEKVANO_IE_FORMATS_H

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

#endif
