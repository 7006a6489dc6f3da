/*
 * Toolbar actions work as menu actions do: each keeps a copy of its method name, frees it when
 * destroyed, and passes its own id to its optional state callback, which can also hand back text.
 * The set stores a new action in the slot for its id.
 */
#include "ev_Toolbar_Actions.h"

#include <cstdlib>

#include "ut_string.h"

EV_Toolbar_Action::EV_Toolbar_Action(XAP_Toolbar_Id id, _ev_Toolbar_ItemType type, const char* methodName,
                                     AV_ChangeMask changeMask, EV_GetToolbarItemState_pFn getState)
    : m_id(id), m_type(type), m_szMethodName(nullptr), m_maskOfInterest(changeMask), m_pfnGetState(getState)
{
    UT_cloneString(m_szMethodName, methodName);
}

EV_Toolbar_Action::~EV_Toolbar_Action()
{
    // free does nothing when the name is null.
    std::free(m_szMethodName);
}

_ev_Toolbar_ItemState EV_Toolbar_Action::getToolbarItemState(AV_View* view, const char** text) const
{
    // Without a state function, text is left untouched and EV_TIS_ZERO is returned.
    return m_pfnGetState ? m_pfnGetState(view, m_id, text) : EV_TIS_ZERO;
}

UT_Boolean EV_Toolbar_ActionSet::setAction(XAP_Toolbar_Id id, _ev_Toolbar_ItemType type, const char* methodName,
                                           AV_ChangeMask changeMask, EV_GetToolbarItemState_pFn getState)
{
    if (!m_slots.holds(id))
        return UT_FALSE;
    // Storing the new action deletes the one the slot held before.
    m_slots.store(id, new EV_Toolbar_Action(id, type, methodName, changeMask, getState));
    return UT_TRUE;
}
