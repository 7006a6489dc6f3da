// First walk of the RTF exporter: collects the colours and fonts that the
// header's tables must hold, in the order the text meets them.
#ifndef LEKVANO_IE_EXP_RTF_LISTENERGETPROPS_H
#define LEKVANO_IE_EXP_RTF_LISTENERGETPROPS_H

#include <array>
#include <unordered_set>

#include "ie_exp_RTF.h"
#include "pt_Types.h"

class PD_Document;
class PP_AttrProp;
class PX_ChangeRecord;

class s_RTF_ListenerGetProps : public IE_Exp_Listener
{
public:
    s_RTF_ListenerGetProps(PD_Document* pDocument, IE_Exp_RTF* pie);
    ~s_RTF_ListenerGetProps() override;

    UT_Boolean populate(FmtHandle sfh, const PX_ChangeRecord* pcr) override;

protected:
    void _openSection(APIndex api) override;
    void _openBlock(APIndex api) override;
    void _closeSpan() override;
    void _closeBlock() override;
    void _closeSection() override;

private:
    void _openSpan(APIndex apiSpan);
    // Whether the combination's font entry is in the table afterwards.
    UT_Boolean _compute_span_properties(const PP_AttrProp* pSpanAP, const PP_AttrProp* pBlockAP,
                                        const PP_AttrProp* pSectionAP);

    PD_Document* m_pDocument;
    IE_Exp_RTF* m_pie;
    UT_Boolean m_bInSection;
    UT_Boolean m_bInBlock;
    UT_Boolean m_bInSpan;
    APIndex m_apiLastSpan;
    APIndex m_apiThisSection;
    APIndex m_apiThisBlock;
    // Section, paragraph and run sets whose entries are in the tables: a
    // run met again needs neither its sets nor the font table's search.
    std::unordered_set<std::array<APIndex, 3>, _rtf_api_hash> m_done;
};

#endif
