// HTML export: a whole document as one XHTML 1.0 Strict page.  Each section
// of the main text becomes a div, each paragraph a p, heading, block
// quotation or preformatted block by its style, each formatted run a span
// with an inline style built from the run's own properties.  Pictures and
// fields are not written; styles are not followed.
#ifndef IE_EXP_HTML_H
#define IE_EXP_HTML_H

#include "ie_exp.h"
#include "pl_Listener.h"

class IE_Exp_HTML;
class PP_AttrProp;

class s_HTML_Listener : public PL_Listener
{
public:
    // Writes everything up to "<body>\n".
    s_HTML_Listener(PD_Document* pDocument, IE_Exp_HTML* pie);
    // Closes what is open and ends the page.
    ~s_HTML_Listener() override;

    UT_Boolean populate(FmtHandle sfh, const PX_ChangeRecord* pcr) override;
    UT_Boolean populateStrux(StruxHandle sdh, const PX_ChangeRecord* pcr,
                             FmtHandle* psfh) override;
    UT_Boolean change(FmtHandle sfh, const PX_ChangeRecord* pcr) override;
    UT_Boolean insertStrux(FmtHandle sfh, const PX_ChangeRecord* pcr, StruxHandle sdhNew,
                           ListenerId lid, BindHandlesCallback pfnBindHandles) override;
    UT_Boolean signal(unsigned int iSignal) override;

    // After a refused walk: the page stays unfinished, so the destructor
    // writes nothing.
    void abandon();

    s_HTML_Listener(const s_HTML_Listener&) = delete;
    s_HTML_Listener& operator=(const s_HTML_Listener&) = delete;

private:
    void _openSection(APIndex api);
    void _closeSection();
    void _openParagraph(APIndex api);
    void _closeBlock();
    void _openSpan(APIndex api);
    void _closeSpan();
    void _outputData(const UT_UCS2Char* pData, unsigned int length);
    void _handleDataItems();
    // Writes a value from the document inside an attribute's quotes.
    void _writeAttributeValue(const char* szValue);

    PD_Document* m_pDocument;
    IE_Exp_HTML* m_pie;
    UT_Boolean m_bInSection;
    UT_Boolean m_bInBlock;
    UT_Boolean m_bInSpan;
    const PP_AttrProp* m_pAP_Span; // owned by the document
    unsigned short m_iBlockType;
    UT_Boolean m_bAbandoned;
};

class IE_Exp_HTML : public IE_Exp
{
public:
    explicit IE_Exp_HTML(PD_Document* pDocument);
    ~IE_Exp_HTML() override;

    static UT_Boolean RecognizeSuffix(const char* szSuffix);
    static StatusCode StaticConstructor(PD_Document* pDocument, IE_Exp** ppie);
    static UT_Boolean GetDlgLabels(const char** pszDesc, const char** pszSuffixList,
                                   _IEFileType* ft);
    static UT_Boolean SupportsFileType(_IEFileType ft);

protected:
    StatusCode _writeDocument() override;

private:
    s_HTML_Listener* m_pListener; // only while the walk runs
};

#endif
