/*
 * Each action keeps its own copy of the method name and frees it when destroyed. For its state and
 * its computed label it calls its optional callbacks, passing its own id. The set builds an action
 * from setAction's arguments and stores it in the slot for its id.
 */
#include "ev_Menu_Actions.h"

#include <cstdlib>

#include "ut_string.h"

EV_Menu_Action::EV_Menu_Action(XAP_Menu_Id id, UT_Boolean firstFlag, UT_Boolean raisesDialog,
                               UT_Boolean checkable, const char* methodName, EV_GetMenuItemState_pFn getState,
                               EV_GetMenuItemComputedLabel_pFn getLabel)
    : m_id(id),
      m_uFirstFlag(firstFlag),
      m_bRaisesDialog(raisesDialog),
      m_bCheckable(checkable),
      m_szMethodName(nullptr),
      m_pfnGetState(getState),
      m_pfnGetLabel(getLabel)
{
    UT_cloneString(m_szMethodName, methodName);
}

EV_Menu_Action::~EV_Menu_Action()
{
    // free does nothing when the name is null.
    std::free(m_szMethodName);
}

_ev_Menu_ItemState EV_Menu_Action::getMenuItemState(AV_View* view) const
{
    return m_pfnGetState ? m_pfnGetState(view, m_id) : EV_MIS_ZERO;
}

const char* EV_Menu_Action::getDynamicLabel(XAP_Frame* frame, const EV_Menu_Label* label) const
{
    return m_pfnGetLabel ? m_pfnGetLabel(frame, label, m_id) : nullptr;
}

UT_Boolean EV_Menu_ActionSet::setAction(XAP_Menu_Id id, UT_Boolean firstFlag, UT_Boolean raisesDialog,
                                        UT_Boolean checkable, const char* methodName,
                                        EV_GetMenuItemState_pFn getState, EV_GetMenuItemComputedLabel_pFn getLabel)
{
    // An empty range holds no id, so every setAction on it fails.
    if (!m_slots.holds(id))
        return UT_FALSE;
    // Storing deletes the action the slot held, so a pointer that getAction returned earlier for
    // this id no longer points at a live action.
    m_slots.store(id, new EV_Menu_Action(id, firstFlag, raisesDialog, checkable, methodName, getState, getLabel));
    return UT_TRUE;
}
