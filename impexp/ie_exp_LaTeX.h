// LaTeX export: a whole document as source for the article class.  Each
// section of the main text may set page margins and open a multi-column
// environment, each paragraph becomes a sectioning command, a quotation,
// typewriter text or a plain paragraph with alignment and line-spacing
// environments, each formatted run is wrapped in font commands.  Pictures
// and fields are not written; characters above U+00FF are dropped.
#ifndef IE_EXP_LATEX_H
#define IE_EXP_LATEX_H

#include "ie_exp.h"
#include "pl_Listener.h"

class IE_Exp_LaTeX;
class PP_AttrProp;

class s_LaTeX_Listener : public PL_Listener
{
public:
    // Writes the banner and the preamble.
    s_LaTeX_Listener(PD_Document* pDocument, IE_Exp_LaTeX* pie);
    // Closes what is open and ends the document.
    ~s_LaTeX_Listener() override;

    UT_Boolean populate(FmtHandle sfh, const PX_ChangeRecord* pcr) override;
    UT_Boolean populateStrux(StruxHandle sdh, const PX_ChangeRecord* pcr,
                             FmtHandle* psfh) override;
    UT_Boolean change(FmtHandle sfh, const PX_ChangeRecord* pcr) override;
    UT_Boolean insertStrux(FmtHandle sfh, const PX_ChangeRecord* pcr, StruxHandle sdhNew,
                           ListenerId lid, BindHandlesCallback pfnBindHandles) override;
    UT_Boolean signal(unsigned int iSignal) override;

    // After a refused walk: the source stays unfinished, so the destructor
    // writes nothing.
    void abandon();

    s_LaTeX_Listener(const s_LaTeX_Listener&) = delete;
    s_LaTeX_Listener& operator=(const s_LaTeX_Listener&) = delete;

private:
    void _openSection(APIndex api);
    void _closeSection();
    void _openParagraph(APIndex api);
    void _closeBlock();
    void _openSpan(APIndex api);
    void _closeSpan();
    // The size command of a font size, or null for none.
    static const char* _convertFontSize(const char* szSize);
    void _outputData(const UT_UCS2Char* pData, unsigned int length);
    void _handleDataItems();
    void _beginDocument();

    PD_Document* m_pDocument;
    IE_Exp_LaTeX* m_pie;
    UT_Boolean m_bInSection;
    UT_Boolean m_bInBlock;
    UT_Boolean m_bInSpan;
    const PP_AttrProp* m_pAP_Span; // owned by the document
    UT_Boolean m_bMultiCols;
    int m_eJustification; // 0 none, 1 center, 2 right, 3 left
    UT_Boolean m_bLineHeight;
    unsigned short m_iBlockType;
    // The begin-document line is written once per export.
    UT_Boolean m_bBeganDocument;
    UT_Boolean m_bAbandoned;
};

class IE_Exp_LaTeX : public IE_Exp
{
public:
    explicit IE_Exp_LaTeX(PD_Document* pDocument);
    ~IE_Exp_LaTeX() override;

    static UT_Boolean RecognizeSuffix(const char* szSuffix);
    static StatusCode StaticConstructor(PD_Document* pDocument, IE_Exp** ppie);
    static UT_Boolean GetDlgLabels(const char** pszDesc, const char** pszSuffixList,
                                   _IEFileType* ft);
    static UT_Boolean SupportsFileType(_IEFileType ft);

protected:
    StatusCode _writeDocument() override;

private:
    s_LaTeX_Listener* m_pListener; // only while the walk runs
};

#endif
