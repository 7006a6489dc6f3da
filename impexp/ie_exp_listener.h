// The base of the exporters' listeners: an export only walks the document,
// so edits and signals are refused (a walk never hands them over).
#ifndef IE_EXP_LISTENER_H
#define IE_EXP_LISTENER_H

#include "pl_Listener.h"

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

#endif
