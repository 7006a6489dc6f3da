// UTF-8 text import: the text importer's lines, each line that holds a byte
// from 0x80 upwards decoded from UTF-8.  Only well-formed shortest forms
// decode, four-byte ones into surrogate pairs; every other byte becomes
// U+FFFD; a byte-order mark at the start of the file is not text.
#ifndef LEKVANO_IE_IMP_UTF8_H
#define LEKVANO_IE_IMP_UTF8_H

#include "ie_imp_Text.h"

// The text importer with its lines decoded; pasted bytes are not decoded
// (each is the character of its code), and UTF-8 is never recognised by its
// contents either.
class IE_Imp_UTF8 : public IE_Imp_Text, public IE_ImpRow<IE_Imp_UTF8, IE_Format_UTF8>
{
    using Row = IE_ImpRow<IE_Imp_UTF8, IE_Format_UTF8>;

public:
    using IE_Imp_Text::IE_Imp_Text;

    StatusCode importFile(const char* szFilename) override;

    // Its own row's functions, not the text format's.
    using Row::GetDlgLabels;
    using Row::RecognizeSuffix;
    using Row::StaticConstructor;
    using Row::SupportsFileType;
};

#endif
