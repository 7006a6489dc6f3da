/*
 * Reads UTF-8 files through the shared text line reader, decoding high lines.
 */
#include "ie_imp_UTF8.h"

#include "ie_imp_Text.h"
#include "ut_string.h"

StatusCode IE_Imp_UTF8::importFile(const char* szFilename)
{
    return IE_Imp_Text_importLines(m_pDocument, szFilename, UT_decodeUTF8bytes);
}
