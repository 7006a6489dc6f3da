// File-type numbers by which the filter registries are searched.
#ifndef LEKVANO_IE_TYPES_H
#define LEKVANO_IE_TYPES_H

typedef enum _IEFileType
{
    FILETYPE_NONE = 0, // decide by suffix, then contents
    FILETYPE_NATIVE = 1,
    FILETYPE_NATIVE_GZIP = 2,
    FILETYPE_MSWORD_97 = 3,
    FILETYPE_HTML = 4,
    FILETYPE_RTF = 5,
    FILETYPE_TEXT = 6,
    FILETYPE_UTF8 = 7,
    FILETYPE_LATEX = 8,
    FILETYPE_PALMDOC = 9
} IEFileType;

typedef enum _IEGraphicFileType
{
    GRAPHICTYPE_NONE = 0, // decide by the first bytes, then the suffix
    GRAPHICTYPE_PNG = 1,
    GRAPHICTYPE_SVG = 2,
    GRAPHICTYPE_BMP = 7, // Windows bitmap file
    GRAPHICTYPE_DIB = 8  // bitmap without its file header, as Word keeps it
} IEGraphicFileType;

#endif
