// HTML export: a whole document as one XHTML 1.0 Strict page.  Each section
// of the main text becomes a div, each paragraph a p, heading, block
// quotation or preformatted block by its style, each formatted run a span
// with an inline style built from the run's own properties.  Pictures and
// fields are not written; styles are not followed.
#ifndef LEKVANO_IE_EXP_HTML_H
#define LEKVANO_IE_EXP_HTML_H

#include "ie_exp.h"
#include "ie_exp_markup.h"

class IE_Exp_HTML;
class PP_AttrProp;

class s_HTML_Listener : public s_Markup_Listener
{
public:
    // Writes everything up to "<body>\n".
    s_HTML_Listener(PD_Document* pDocument, IE_Exp_HTML* pie);
    // Closes what is open and ends the page.
    ~s_HTML_Listener() override;

private:
    void _openSection(APIndex api) override;
    void _closeSection() override;
    void _openParagraph(APIndex api) override;
    void _closeBlock() override;
    void _openSpan(APIndex api) override;
    void _closeSpan() override;
    void _outputData(const UT_UCS2Char* pData, unsigned int length) override;
    void _handleDataItems();
    // Writes a value from the document inside an attribute's quotes.
    void _writeAttributeValue(const char* szValue);
    // A surrogate half that ended the last run, once no partner can follow.
    void _flushPendingHalf();

    IE_Exp_HTML* m_pie;
    UT_Boolean m_bInSection;
    UT_Boolean m_bInBlock;
    UT_Boolean m_bInSpan;
    const PP_AttrProp* m_pAP_Span; // owned by the document
    unsigned short m_iBlockType;
    IE_Exp_Utf16Joiner m_joiner;
};

class IE_Exp_HTML : public IE_Exp_Walker<s_HTML_Listener>,
                    public IE_ExpRow<IE_Exp_HTML, IE_Format_HTML>
{
public:
    using IE_Exp_Walker::IE_Exp_Walker;

protected:
    StatusCode _writeDocument() override;
};

#endif
