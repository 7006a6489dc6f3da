// Toolbar actions: for each toolbar item id, its kind, the edit method it
// invokes, the view changes after which its state must be computed again,
// and how that state is computed.  A set holds the actions of a range of ids.
#ifndef LEKVANO_EV_TOOLBAR_ACTIONS_H
#define LEKVANO_EV_TOOLBAR_ACTIONS_H

#include "ev_ActionSet.h"
#include "ut_types.h"
#include "xav_View.h"

typedef UT_sint32 XAP_Toolbar_Id;

// All values but 0 are the front end's.
enum _ev_Toolbar_ItemState : UT_uint32
{
    EV_TIS_ZERO = 0
};
enum _ev_Toolbar_ItemType : UT_uint32
{
    EV_TBIT_BOGUS = 0
};

// The function may hand a text back through its last argument.
typedef _ev_Toolbar_ItemState (*EV_GetToolbarItemState_pFn)(AV_View* view, XAP_Toolbar_Id id, const char** text);

class EV_Toolbar_Action
{
public:
    // The method name is copied (an empty one gives none).
    EV_Toolbar_Action(XAP_Toolbar_Id id, _ev_Toolbar_ItemType type, const char* methodName,
                      AV_ChangeMask changeMask, EV_GetToolbarItemState_pFn getState);
    ~EV_Toolbar_Action();
    EV_Toolbar_Action(const EV_Toolbar_Action&) = delete;
    EV_Toolbar_Action& operator=(const EV_Toolbar_Action&) = delete;

    XAP_Toolbar_Id getToolbarId() const { return m_id; }
    _ev_Toolbar_ItemType getItemType() const { return m_type; }
    const char* getMethodName() const { return m_szMethodName; }
    AV_ChangeMask getChangeMaskOfInterest() const { return m_maskOfInterest; }
    // EV_TIS_ZERO without a state function.
    _ev_Toolbar_ItemState getToolbarItemState(AV_View* view, const char** text) const;

protected:
    XAP_Toolbar_Id m_id;
    _ev_Toolbar_ItemType m_type;
    char* m_szMethodName;
    AV_ChangeMask m_maskOfInterest;
    EV_GetToolbarItemState_pFn m_pfnGetState;
};

class EV_Toolbar_ActionSet
{
public:
    // Ids first to last, inclusive, none set.
    EV_Toolbar_ActionSet(XAP_Toolbar_Id first, XAP_Toolbar_Id last) : m_slots(first, last) {}

    // UT_FALSE for an id outside the range; otherwise the id's action is
    // replaced by one made of the arguments.
    UT_Boolean setAction(XAP_Toolbar_Id id, _ev_Toolbar_ItemType type, const char* methodName,
                         AV_ChangeMask changeMask, EV_GetToolbarItemState_pFn getState);
    // Null outside the range or for an id never set.
    EV_Toolbar_Action* getAction(XAP_Toolbar_Id id) const { return m_slots.get(id); }

private:
    EV_ActionSlots<EV_Toolbar_Action> m_slots;
};

#endif
