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

void IE_Exp_Listener::_closeAll()
{
    _closeSpan();
    _closeBlock();
    _closeSection();
}
