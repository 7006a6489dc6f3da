/*
 * Ensures that every combination of section, paragraph and run formatting sets met in the walk has
 * its colour and font entry in the exporter's tables. Section and paragraph openings only record
 * the current set index, and closings reset it to 0. Each run is then keyed on the three indices.
 * Runs met before are skipped through m_done, so opening sections and paragraphs before their runs
 * keeps the keys right.
 */
#include "ie_exp_RTF_listenerGetProps.h"

#include "ie_exp_RTF.h"
#include "pd_Document.h"
#include "pp_AttrProp.h"
#include "pp_Property.h"
#include "px_CR_Span.h"
#include "px_ChangeRecord.h"

s_RTF_ListenerGetProps::s_RTF_ListenerGetProps(PD_Document* pDocument, IE_Exp_RTF* pie)
    : m_pDocument(pDocument), m_pie(pie), m_bInSection(UT_FALSE), m_bInBlock(UT_FALSE),
      m_bInSpan(UT_FALSE), m_apiLastSpan(0), m_apiThisSection(0), m_apiThisBlock(0)
{
}

s_RTF_ListenerGetProps::~s_RTF_ListenerGetProps()
{
    _closeAll();
}

UT_Boolean s_RTF_ListenerGetProps::populate(FmtHandle, const PX_ChangeRecord* pcr)
{
    // Only span records reach this listener's handler; the run's set index comes from the record
    // itself.
    return IE_Exp_populate(pcr, [this, pcr](const PX_ChangeRecord_Span*) {
        _openSpan(pcr->getIndexAP());
    });
}

void s_RTF_ListenerGetProps::_openSection(APIndex api)
{
    m_bInSection = UT_TRUE;
    m_apiThisSection = api;
}

void s_RTF_ListenerGetProps::_openBlock(APIndex api)
{
    m_bInBlock = UT_TRUE;
    m_apiThisBlock = api;
}

void s_RTF_ListenerGetProps::_openSpan(APIndex apiSpan)
{
    // Consecutive pieces of the same run do no work, not even a lookup in m_done.
    if (m_bInSpan && m_apiLastSpan == apiSpan)
        return;
    _closeSpan();
    m_bInSpan = UT_TRUE;
    m_apiLastSpan = apiSpan;

    // After a close, the section or paragraph part of the key is 0, so such runs form keys of
    // their own.
    const std::array<APIndex, 3> key{m_apiThisSection, m_apiThisBlock, apiSpan};
    if (m_done.count(key))
        return;
    const PP_AttrProp* pSpanAP = nullptr;
    const PP_AttrProp* pBlockAP = nullptr;
    const PP_AttrProp* pSectionAP = nullptr;
    m_pDocument->getAttrProp(m_apiThisSection, &pSectionAP);
    m_pDocument->getAttrProp(m_apiThisBlock, &pBlockAP);
    m_pDocument->getAttrProp(apiSpan, &pSpanAP);
    // An entry the table could not take is tried again the next time.
    if (_compute_span_properties(pSpanAP, pBlockAP, pSectionAP))
        m_done.insert(key);
}

void s_RTF_ListenerGetProps::_closeSpan()
{
    m_bInSpan = UT_FALSE;
}

void s_RTF_ListenerGetProps::_closeBlock()
{
    if (!m_bInBlock)
        return;
    m_bInBlock = UT_FALSE;
    m_apiThisBlock = 0;
}

void s_RTF_ListenerGetProps::_closeSection()
{
    if (!m_bInSection)
        return;
    m_bInSection = UT_FALSE;
    m_apiThisSection = 0;
}

UT_Boolean s_RTF_ListenerGetProps::_compute_span_properties(const PP_AttrProp* pSpanAP,
                                                            const PP_AttrProp* pBlockAP,
                                                            const PP_AttrProp* pSectionAP)
{
    // A combination met before has put its colour into the table then.
    _rtf_font_info fi = {pSpanAP, pBlockAP, pSectionAP};
    if (m_pie->_findFont(&fi) != -1)
        return UT_TRUE;

    const char* szColor =
        PP_evalProperty("color", pSpanAP, pBlockAP, pSectionAP, m_pDocument, UT_TRUE);
    // The colour is added at most once, and before the font entry that uses the same sets.
    if (m_pie->_findColor(szColor) == -1)
        m_pie->_addColor(szColor);
    m_pie->_addFont(&fi);
    // The second search decides whether _openSpan records the key as done.
    return m_pie->_findFont(&fi) != -1 ? UT_TRUE : UT_FALSE;
}
