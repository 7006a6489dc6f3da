#include "ie_exp_Listener.h"

#include "px_CR_Strux.h"
#include "px_ChangeRecord.h"

UT_Boolean IE_Exp_Listener::populateStrux(StruxHandle, const PX_ChangeRecord* pcr, FmtHandle* psfh)
{
    if (psfh)
        *psfh = nullptr;
    const auto* pcrx = static_cast<const PX_ChangeRecord_Strux*>(pcr);
    switch (pcrx->getStruxType())
    {
    case STRUX_SECTION:
        _closeAll();
        _openSection(pcr->getIndexAP());
        return UT_TRUE;
    case STRUX_BLOCK:
        _closeSpan();
        _closeBlock();
        _openBlock(pcr->getIndexAP());
        return UT_TRUE;
    default:
        return UT_FALSE;
    }
}

IE_Exp_TextBlocks::IE_Exp_TextBlocks(IE_Exp* pie, unsigned int flushAt)
    : m_pie(pie), m_flushAt(flushAt)
{
    m_bytes.reserve(flushAt + 64);
}

IE_Exp_TextBlocks::~IE_Exp_TextBlocks()
{
    _flush();
}

void IE_Exp_TextBlocks::_flush()
{
    if (m_bytes.empty())
        return;
    m_pie->write(m_bytes.data(), static_cast<unsigned int>(m_bytes.size()));
    m_bytes.clear();
}

void IE_Exp_Listener::_closeAll()
{
    _closeSpan();
    _closeBlock();
    _closeSection();
}
