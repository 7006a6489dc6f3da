/*
 * Keeps, across calls, the map that the next event is looked up in, so a prefix key's map applies
 * to the event after it. Mouse and Keystroke share this state, so a mouse event that follows a
 * prefix key is looked up in the prefix map.
 */
#include "ev_EditEventMapper.h"

EV_EditEventMapper::EV_EditEventMapper(EV_EditBindingMap* map)
    : m_pebmTopLevel(map), m_pebmInProgress(nullptr), m_bInPrefix(false)
{
}

EV_EditEventMapperResult EV_EditEventMapper::Mouse(EV_EditBits eb, EV_EditMethod** method)
{
    return _lookup(eb, method);
}

EV_EditEventMapperResult EV_EditEventMapper::Keystroke(EV_EditBits eb, EV_EditMethod** method)
{
    return _lookup(eb, method);
}

EV_EditEventMapperResult EV_EditEventMapper::_lookup(EV_EditBits eb, EV_EditMethod** method)
{
    // With nothing in progress, the event starts a new sequence at the top map.
    if (!m_pebmInProgress)
    {
        m_pebmInProgress = m_pebmTopLevel;
        m_bInPrefix = false;
    }
    const EV_EditBinding* binding = m_pebmInProgress ? m_pebmInProgress->findEditBinding(eb) : nullptr;
    const bool wasInPrefix = m_bInPrefix;
    // The state is cleared before the result is decided, so any outcome but a prefix leaves the
    // next event starting at the top map.
    m_pebmInProgress = nullptr;
    m_bInPrefix = false;
    if (!binding)
        return wasInPrefix ? EV_EEMR_BOGUS_CONT : EV_EEMR_BOGUS_START;
    switch (binding->getType())
    {
    // method is written only for a complete result.
    case EV_EBT_METHOD:
        *method = binding->getMethod();
        return EV_EEMR_COMPLETE;
    case EV_EBT_PREFIX:
        // A prefix whose map is null sends the next event back to the top map as a fresh start.
        m_pebmInProgress = binding->getMap();
        m_bInPrefix = true;
        return EV_EEMR_INCOMPLETE;
    default:
        return EV_EEMR_BOGUS_START;
    }
}

const char* EV_EditEventMapper::getShortcutFor(const EV_EditMethod* method) const
{
    return m_pebmTopLevel ? m_pebmTopLevel->getShortcutFor(method) : nullptr;
}
