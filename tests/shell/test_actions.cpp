/*
 * Checks the menu and toolbar action sets. Each set is built over an inclusive id range: setAction
 * returns false for ids outside it, and getAction returns null for those ids and for ids never
 * set. Small callbacks stand in for the state and label functions, so the tests can see that a
 * stored action calls them with the view and id it holds. Setting the same id twice keeps only the
 * later action.
 */
#include <gtest/gtest.h>

#include <string>

#include "ev_Menu_Actions.h"
#include "ev_Toolbar_Actions.h"
#include "shell_doubles.h"

namespace
{

// Odd ids report bit 0x01 and even ids report zero, so id 20 yields EV_MIS_ZERO and id -3 yields
// 0x01, because -3 % 2 is -1, which is nonzero.
_ev_Menu_ItemState grayIfOdd(AV_View*, XAP_Menu_Id id)
{
    return static_cast<_ev_Menu_ItemState>(id % 2 ? 0x01 : 0);
}

const char* labelOf(XAP_Frame*, const EV_Menu_Label*, XAP_Menu_Id id)
{
    // The label lives in a static string so the returned pointer stays valid after the call; each
    // call overwrites it, so a caller must copy the text before calling again.
    static std::string s_text;
    s_text = "Item " + std::to_string(id);
    return s_text.c_str();
}

// Writes a text chosen by whether a view was passed and returns the id itself as the state, so id
// 100 with a view gives state 100 and "with view".
_ev_Toolbar_ItemState toolbarState(AV_View* view, XAP_Toolbar_Id id, const char** text)
{
    *text = view ? "with view" : "no view";
    return static_cast<_ev_Toolbar_ItemState>(id);
}

TEST(MenuActionSet, AcceptsIdsOfItsRangeOnly)
{
    // Both ends of the range are accepted (10 and 20), and the ids just outside them (9 and 21)
    // are refused.
    EV_Menu_ActionSet set(10, 20);
    EXPECT_TRUE(set.setAction(10, UT_FALSE, UT_TRUE, UT_FALSE, "fileOpen", nullptr, nullptr));
    EXPECT_TRUE(set.setAction(20, UT_FALSE, UT_FALSE, UT_TRUE, "viewRuler", grayIfOdd, labelOf));
    EXPECT_FALSE(set.setAction(9, UT_FALSE, UT_FALSE, UT_FALSE, "x", nullptr, nullptr));
    EXPECT_FALSE(set.setAction(21, UT_FALSE, UT_FALSE, UT_FALSE, "x", nullptr, nullptr));
    EXPECT_EQ(nullptr, set.getAction(9));
    EXPECT_EQ(nullptr, set.getAction(21));
    EXPECT_EQ(nullptr, set.getAction(15));   // in range, never set

    const EV_Menu_Action* open = set.getAction(10);
    ASSERT_NE(nullptr, open);
    EXPECT_EQ(10, open->getMenuId());
    EXPECT_STREQ("fileOpen", open->getMethodName());
    EXPECT_TRUE(open->raisesDialog());
    EXPECT_FALSE(open->isCheckable());
    EXPECT_FALSE(open->hasGetStateFunction());
    EXPECT_EQ(EV_MIS_ZERO, open->getMenuItemState(nullptr));
    EXPECT_FALSE(open->hasDynamicLabel());
    EXPECT_EQ(nullptr, open->getDynamicLabel(nullptr, nullptr));

    const EV_Menu_Action* ruler = set.getAction(20);
    ASSERT_NE(nullptr, ruler);
    EXPECT_TRUE(ruler->isCheckable());
    // Id 20 is even, so grayIfOdd reports zero, while labelOf builds the text from the same id.
    EXPECT_EQ(EV_MIS_ZERO, ruler->getMenuItemState(nullptr));
    EXPECT_STREQ("Item 20", ruler->getDynamicLabel(nullptr, nullptr));
}

TEST(MenuActionSet, SettingAgainReplacesTheAction)
{
    EV_Menu_ActionSet set(-3, 3);
    ASSERT_TRUE(set.setAction(-3, UT_FALSE, UT_FALSE, UT_FALSE, "first", nullptr, nullptr));
    ASSERT_TRUE(set.setAction(-3, UT_TRUE, UT_FALSE, UT_FALSE, "second", grayIfOdd, nullptr));
    const EV_Menu_Action* action = set.getAction(-3);
    ASSERT_NE(nullptr, action);
    EXPECT_STREQ("second", action->getMethodName());
    // The replacing action carries grayIfOdd, and id -3 is odd, so the state is 0x01 rather than
    // the first action's zero.
    EXPECT_EQ(0x01u, static_cast<UT_uint32>(action->getMenuItemState(nullptr)));

    ASSERT_TRUE(set.setAction(0, UT_FALSE, UT_FALSE, UT_FALSE, "", nullptr, nullptr));
    EXPECT_EQ(nullptr, set.getAction(0)->getMethodName());   // an empty name is none
}

TEST(MenuActionSet, BackwardRangeHoldsNothing)
{
    // With the low bound above the high bound no id lies in the range, so even the two bounds
    // themselves are refused.
    EV_Menu_ActionSet set(5, 4);
    EXPECT_FALSE(set.setAction(5, UT_FALSE, UT_FALSE, UT_FALSE, "x", nullptr, nullptr));
    EXPECT_FALSE(set.setAction(4, UT_FALSE, UT_FALSE, UT_FALSE, "x", nullptr, nullptr));
    EXPECT_EQ(nullptr, set.getAction(5));
}

TEST(ToolbarActionSet, KeepsActionsByIdWithTheirStateText)
{
    EV_Toolbar_ActionSet set(100, 102);
    // A raw item type value; getItemType is expected to hand it back unchanged.
    const auto type = static_cast<_ev_Toolbar_ItemType>(2);
    EXPECT_FALSE(set.setAction(99, type, "bold", AV_CHG_INSERTMODE, toolbarState));
    EXPECT_FALSE(set.setAction(103, type, "bold", AV_CHG_INSERTMODE, toolbarState));
    ASSERT_TRUE(set.setAction(100, type, "bold", AV_CHG_INSERTMODE, toolbarState));
    ASSERT_TRUE(set.setAction(102, EV_TBIT_BOGUS, "italic", 0, nullptr));
    // The second setAction on 102 replaces the first, so the stored method name is underline.
    ASSERT_TRUE(set.setAction(102, EV_TBIT_BOGUS, "underline", 0, nullptr));
    EXPECT_EQ(nullptr, set.getAction(101));

    const EV_Toolbar_Action* bold = set.getAction(100);
    ASSERT_NE(nullptr, bold);
    EXPECT_EQ(100, bold->getToolbarId());
    EXPECT_EQ(type, bold->getItemType());
    EXPECT_STREQ("bold", bold->getMethodName());
    EXPECT_EQ(AV_CHG_INSERTMODE, bold->getChangeMaskOfInterest());
    TestView view;
    const char* text = nullptr;
    EXPECT_EQ(100u, static_cast<UT_uint32>(bold->getToolbarItemState(&view, &text)));
    EXPECT_STREQ("with view", text);

    const EV_Toolbar_Action* last = set.getAction(102);
    EXPECT_STREQ("underline", last->getMethodName());
    text = nullptr;
    // Without a state function the state is EV_TIS_ZERO and the text comes back null.
    EXPECT_EQ(EV_TIS_ZERO, last->getToolbarItemState(&view, &text));
    EXPECT_EQ(nullptr, text);
}

} // namespace
