// What the walks of the exporters share: they only read the document, so
// they refuse edits and signals, and a section or paragraph mark closes what
// is open (run, then paragraph, then for a section the section) before the
// walk's own handling opens the new one.
#ifndef LEKVANO_IE_EXP_LISTENER_H
#define LEKVANO_IE_EXP_LISTENER_H

#include "pl_Listener.h"

// Refuses what only an edit hands over: an export never changes the
// document.
class s_Export_Listener : public PL_Listener
{
public:
    UT_Boolean change(FmtHandle, const PX_ChangeRecord*) override { return UT_FALSE; }
    UT_Boolean insertStrux(FmtHandle, const PX_ChangeRecord*, StruxHandle, ListenerId,
                           BindHandlesCallback) override
    {
        return UT_FALSE;
    }
    UT_Boolean signal(unsigned int) override { return UT_FALSE; }
};

class IE_Exp_Listener : public s_Export_Listener
{
public:
    // A mark other than a section or paragraph is refused.
    UT_Boolean populateStrux(StruxHandle sdh, const PX_ChangeRecord* pcr,
                             FmtHandle* psfh) override;

protected:
    virtual void _openSection(APIndex api) = 0;
    virtual void _openBlock(APIndex api) = 0;
    virtual void _closeSpan() = 0;
    virtual void _closeBlock() = 0;
    virtual void _closeSection() = 0;
};

#endif
