// LaTeX export: a whole document as source for the article class.  Each
// section of the main text may set page margins and open a multi-column
// environment, each paragraph becomes a sectioning command, a quotation,
// typewriter text or a plain paragraph with alignment and line-spacing
// environments, each formatted run is wrapped in font commands.  Pictures
// and fields are not written; the source is UTF-8, and characters above
// U+00FF and control characters are left out.
#ifndef LEKVANO_IE_EXP_LATEX_H
#define LEKVANO_IE_EXP_LATEX_H

#include "ie_exp.h"
#include "ie_exp_markup.h"

class IE_Exp_LaTeX;
class PP_AttrProp;

class s_LaTeX_Listener : public s_Markup_Listener
{
public:
    // Writes the banner and the preamble.
    s_LaTeX_Listener(PD_Document* pDocument, IE_Exp_LaTeX* pie);
    // Closes what is open and ends the document.
    ~s_LaTeX_Listener() override;

private:
    void _openSection(APIndex api) override;
    void _closeSection() override;
    void _openParagraph(APIndex api) override;
    void _closeBlock() override;
    void _openSpan(APIndex api) override;
    void _closeSpan() override;
    void _writeSpanOpeners(const PP_AttrProp* pAP);
    void _writeSpanClosers(const PP_AttrProp* pAP);
    // The size command of a font size, or null for none.
    static const char* _convertFontSize(const char* szSize);
    void _outputData(const UT_UCS2Char* pData, unsigned int length) override;
    void _breakLongWord(IE_Exp_TextBlocks& blocks, UT_UCS2Char c);
    void _addChar(IE_Exp_TextBlocks& blocks, UT_UCS2Char c);
    void _writeBreak(IE_Exp_TextBlocks& blocks, const char* szBreak);
    void _handleDataItems();
    void _beginDocument();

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
    // A "[" written now would be read as an optional argument.
    UT_Boolean m_bBracketIsArgument;
    // Characters written since the paragraph's last break opportunity.
    unsigned int m_iUnbroken;
    // The last character written, so that no two make a ligature.
    UT_UCS2Char m_cLast;
};

class IE_Exp_LaTeX : public IE_Exp_Walker<s_LaTeX_Listener>,
                     public IE_ExpRow<IE_Exp_LaTeX, IE_Format_LaTeX>
{
public:
    using IE_Exp_Walker::IE_Exp_Walker;

protected:
    StatusCode _writeDocument() override;
};

#endif
