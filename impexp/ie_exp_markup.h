// What the HTML and LaTeX writers share: the banner that opens a written
// file with the product's name, web site and build information, and how
// they read a document: only the record's own set, never its styles.
#ifndef IE_EXP_MARKUP_H
#define IE_EXP_MARKUP_H

#include <string>
#include <vector>

#include "pt_Types.h"

class IE_Exp;
class PD_Document;
class PP_AttrProp;

// Writes szPrefix + szText + blanks + szSuffix + "\n", with as many blanks as
// make the line width characters long before its line feed (none when the
// text leaves no room).
void IE_Exp_writeBannerLine(IE_Exp* pie, const char* szPrefix, const char* szText,
                            const char* szSuffix, unsigned int width);

// The five banner lines: a rule of 80 equals signs, the creator line, two
// fixed lines (the second names the web site), the rule again.
// szCreatedBy is the whole second line's text.
void IE_Exp_writeBanner(IE_Exp* pie, const char* szPrefix, const char* szCreatedBy,
                        const char* szSuffix, unsigned int width);

// One line per build-information string that is present and not empty, in
// the fixed order: szPrefix + "         Build_ID          = " + value +
// szSuffix + "\n".
void IE_Exp_writeBuildLines(IE_Exp* pie, const char* szPrefix, const char* szSuffix);

// The words of a value separated by blanks (runs of blanks are one
// separator); null gives none.
std::vector<std::string> IE_Exp_splitWords(const char* szValue);

// A property of the set itself, or null.
const char* IE_Exp_getProperty(const PP_AttrProp* pAP, const char* szName);
// Whether the set's own property equals szWanted ignoring case.
bool IE_Exp_propertyIs(const PP_AttrProp* pAP, const char* szName, const char* szWanted);

// A section of the main text: its set is found and its "type" attribute is
// absent or "doc".  Header and footer sections are not written.
bool IE_Exp_isMainTextSection(PD_Document* pDocument, APIndex api);

// Paragraph kinds by the paragraph's "style" attribute.
enum IE_Exp_BlockKind : unsigned short
{
    BLOCK_NORMAL = 1,
    BLOCK_HEADING1 = 2,
    BLOCK_HEADING2 = 3,
    BLOCK_HEADING3 = 4,
    BLOCK_TEXT = 5,  // "Block Text": a quotation
    BLOCK_PLAIN = 6  // "Plain Text": preformatted
};
// The kind the set's style names (compared ignoring case); no set, no style
// or any other style is BLOCK_NORMAL.
IE_Exp_BlockKind IE_Exp_blockKind(const PP_AttrProp* pAP);

#endif
