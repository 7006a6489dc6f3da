// Test helper: the base of listeners that only look at a walk.  Every
// structure mark is its own handle; edits and signals are acknowledged and
// ignored.
#ifndef LEKVANO_TESTS_COMMON_WALK_LISTENER_H
#define LEKVANO_TESTS_COMMON_WALK_LISTENER_H

#include "pl_Listener.h"

class WalkListener : public PL_Listener
{
public:
    UT_Boolean populateStrux(StruxHandle sdh, const PX_ChangeRecord*, FmtHandle* psfh) override
    {
        *psfh = sdh;
        return UT_TRUE;
    }
    UT_Boolean change(FmtHandle, const PX_ChangeRecord*) override { return UT_TRUE; }
    UT_Boolean insertStrux(FmtHandle, const PX_ChangeRecord*, StruxHandle, ListenerId,
                           BindHandlesCallback) override
    {
        return UT_TRUE;
    }
    UT_Boolean signal(unsigned int) override { return UT_TRUE; }
};

#endif
