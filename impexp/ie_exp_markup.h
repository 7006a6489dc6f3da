// What the HTML and LaTeX writers share: the banner that opens a written
// file with the product's name, web site and build information, and how
// they read a document: only the record's own set, never its styles.
#ifndef LEKVANO_IE_EXP_MARKUP_H
#define LEKVANO_IE_EXP_MARKUP_H

#include <string>
#include <vector>

#include "ie_exp_Listener.h"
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

// One line per build-information string, in the fixed order: szPrefix +
// "         Build_ID          = " + value + szSuffix + "\n".  A string that
// is absent or empty gets no line, or, when szNone is given, a line with
// szNone as its value.  (The native writer uses these lines too.)
void IE_Exp_writeBuildLines(IE_Exp* pie, const char* szPrefix, const char* szSuffix,
                            const char* szNone = nullptr);

// The words of a value separated by blanks (runs of blanks are one
// separator); null gives none.
std::vector<std::string> IE_Exp_splitWords(const char* szValue);

// The formatting set api names, or null when the document has none.
const PP_AttrProp* IE_Exp_attrProp(PD_Document* pDocument, APIndex api);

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

// The walk shared by the HTML and LaTeX listeners: a section mark closes
// the open run, paragraph and section and opens the next section; a
// paragraph mark closes the open run and paragraph and opens the next; a
// text run with formatting is wrapped on its own; pictures, fields and
// formatting marks write nothing.
class s_Markup_Listener : public IE_Exp_Listener
{
public:
    explicit s_Markup_Listener(PD_Document* pDocument);

    UT_Boolean populate(FmtHandle sfh, const PX_ChangeRecord* pcr) override;

    s_Markup_Listener(const s_Markup_Listener&) = delete;
    s_Markup_Listener& operator=(const s_Markup_Listener&) = delete;

protected:
    // A paragraph mark opens a paragraph.
    void _openBlock(APIndex api) override { _openParagraph(api); }
    virtual void _openParagraph(APIndex api) = 0;
    virtual void _openSpan(APIndex api) = 0;
    virtual void _outputData(const UT_UCS2Char* pData, unsigned int length) = 0;

    PD_Document* m_pDocument;
};

#endif
