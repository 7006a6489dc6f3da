// The interface through which a document is walked and observed.
//
// During a walk every fragment reaches the listener as the change record of
// its insertion; an answer of UT_FALSE to populate or populateStrux ends the
// walk.  The answers to change, insertStrux and signal are not examined.
#ifndef LEKVANO_PL_LISTENER_H
#define LEKVANO_PL_LISTENER_H

#include "pt_Types.h"
#include "ut_types.h"

class PX_ChangeRecord;

class PL_Listener
{
public:
    // One text run, object or formatting mark, with the handle the listener
    // gave the structure mark that encloses it (null before the first).
    virtual UT_Boolean populate(FmtHandle sfh, const PX_ChangeRecord* pcr) = 0;

    // One structure mark; the listener may store its own handle for the mark
    // through psfh.
    virtual UT_Boolean populateStrux(StruxHandle sdh, const PX_ChangeRecord* pcr,
                                     FmtHandle* psfh) = 0;

    // After an edit, with the handle of the affected mark (or null).
    virtual UT_Boolean change(FmtHandle sfh, const PX_ChangeRecord* pcr) = 0;

    // After an edit inserted a structure mark: the listener stores its handle
    // for the new mark through pfnBindHandles.
    virtual UT_Boolean insertStrux(FmtHandle sfh, const PX_ChangeRecord* pcr,
                                   StruxHandle sdhNew, ListenerId lid,
                                   BindHandlesCallback pfnBindHandles) = 0;

    virtual UT_Boolean signal(unsigned int iSignal) = 0;

    virtual ~PL_Listener() {}
};

#endif
