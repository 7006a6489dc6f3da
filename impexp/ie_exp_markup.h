// What the HTML and LaTeX writers share: the banner that opens a written
// file with the product's name, web site and build information, and the
// words of a text-decoration value.
#ifndef IE_EXP_MARKUP_H
#define IE_EXP_MARKUP_H

#include <string>
#include <vector>

class IE_Exp;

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

#endif
