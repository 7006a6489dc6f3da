// Menu actions: for each menu item id, the edit method the item invokes, how
// its state is computed, whether it raises a dialog, is checkable, or has a
// label computed at run time.  A set holds the actions of a range of ids.
#ifndef LEKVANO_EV_MENU_ACTIONS_H
#define LEKVANO_EV_MENU_ACTIONS_H

#include "ev_ActionSet.h"
#include "ut_types.h"

class AV_View;
class XAP_Frame;
class EV_Menu_Label;   // the front end's

typedef UT_sint32 XAP_Menu_Id;

// The state bits of a menu item; all values but 0 are the front end's.
enum _ev_Menu_ItemState : UT_uint32
{
    EV_MIS_ZERO = 0
};

typedef _ev_Menu_ItemState (*EV_GetMenuItemState_pFn)(AV_View* view, XAP_Menu_Id id);
typedef const char* (*EV_GetMenuItemComputedLabel_pFn)(XAP_Frame* frame, const EV_Menu_Label* label, XAP_Menu_Id id);

class EV_Menu_Action
{
public:
    // The method name is copied (an empty one gives none).
    EV_Menu_Action(XAP_Menu_Id id, UT_Boolean firstFlag, UT_Boolean raisesDialog, UT_Boolean checkable,
                   const char* methodName, EV_GetMenuItemState_pFn getState,
                   EV_GetMenuItemComputedLabel_pFn getLabel);
    ~EV_Menu_Action();
    EV_Menu_Action(const EV_Menu_Action&) = delete;
    EV_Menu_Action& operator=(const EV_Menu_Action&) = delete;

    XAP_Menu_Id getMenuId() const { return m_id; }
    const char* getMethodName() const { return m_szMethodName; }
    UT_Boolean raisesDialog() const { return m_bRaisesDialog; }
    UT_Boolean isCheckable() const { return m_bCheckable; }
    UT_Boolean hasGetStateFunction() const { return m_pfnGetState != nullptr; }
    // EV_MIS_ZERO without a state function.
    _ev_Menu_ItemState getMenuItemState(AV_View* view) const;
    UT_Boolean hasDynamicLabel() const { return m_pfnGetLabel != nullptr; }
    // Null without a label function.
    const char* getDynamicLabel(XAP_Frame* frame, const EV_Menu_Label* label) const;

protected:
    XAP_Menu_Id m_id;
    UT_Byte m_uFirstFlag;   // its meaning is the front end's
    UT_Boolean m_bRaisesDialog;
    UT_Boolean m_bCheckable;
    char* m_szMethodName;
    EV_GetMenuItemState_pFn m_pfnGetState;
    EV_GetMenuItemComputedLabel_pFn m_pfnGetLabel;
};

class EV_Menu_ActionSet
{
public:
    // Ids first to last, inclusive, none set.
    EV_Menu_ActionSet(XAP_Menu_Id first, XAP_Menu_Id last) : m_slots(first, last) {}

    // UT_FALSE for an id outside the range; otherwise the id's action is
    // replaced by one made of the arguments.
    UT_Boolean setAction(XAP_Menu_Id id, UT_Boolean firstFlag, UT_Boolean raisesDialog, UT_Boolean checkable,
                         const char* methodName, EV_GetMenuItemState_pFn getState,
                         EV_GetMenuItemComputedLabel_pFn getLabel);
    // Null outside the range or for an id never set.
    EV_Menu_Action* getAction(XAP_Menu_Id id) const { return m_slots.get(id); }

private:
    EV_ActionSlots<EV_Menu_Action> m_slots;
};

#endif
