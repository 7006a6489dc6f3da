// Turns input events into edit methods through a binding map, following
// prefix keys into their maps across several events.
#ifndef LEKVANO_EV_EDITEVENTMAPPER_H
#define LEKVANO_EV_EDITEVENTMAPPER_H

#include "ev_EditBinding.h"
#include "ut_types.h"

class EV_EditMethod;

// What one event came to.
enum EV_EditEventMapperResult
{
    EV_EEMR_BOGUS_START = 1,   // bound to nothing in the top map
    EV_EEMR_BOGUS_CONT = 2,    // bound to nothing after a prefix key; the sequence is dropped
    EV_EEMR_INCOMPLETE = 3,    // a prefix key: the next event is looked up in its map
    EV_EEMR_COMPLETE = 4       // the bound method is handed out
};

class EV_EditEventMapper
{
public:
    // The map is not owned.
    explicit EV_EditEventMapper(EV_EditBindingMap* map);

    EV_EditEventMapperResult Mouse(EV_EditBits eb, EV_EditMethod** method);
    EV_EditEventMapperResult Keystroke(EV_EditBits eb, EV_EditMethod** method);
    // The top map's shortcut text of the method, or null.
    const char* getShortcutFor(const EV_EditMethod* method) const;

private:
    EV_EditEventMapperResult _lookup(EV_EditBits eb, EV_EditMethod** method);

    EV_EditBindingMap* m_pebmTopLevel;
    EV_EditBindingMap* m_pebmInProgress;
    // Whether the map in progress came from a prefix key: a prefix may lead
    // back to the top map, so the maps themselves cannot tell.
    bool m_bInPrefix;
};

#endif
