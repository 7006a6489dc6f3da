/*
 * Google Test cases that check a view's change listeners and scroll listeners through test
 * doubles. RecordingListener appends every notification it gets to a shared log, tagged with an
 * integer, so tests can see which listeners ran and in what order. ListenedView builds a view that
 * already has one such listener registered. The scroll callbacks cast their data pointer back to a
 * ScrollLog and record the axis and both arguments as text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell_doubles.h"

namespace
{

struct Call
{
    AV_View* view;
    AV_ChangeMask mask;
    int who;
};

class RecordingListener : public AV_Listener
{
public:
    // The listener keeps a reference to the log, so the log must outlive it.
    RecordingListener(std::vector<Call>& log, int who) : m_log(log), m_who(who) {}
    UT_Boolean notify(AV_View* view, AV_ChangeMask mask) override
    {
        m_log.push_back({view, mask, m_who});
        return UT_TRUE;
    }

private:
    std::vector<Call>& m_log;
    int m_who;
};

// A view with one recording listener added.
struct ListenedView
{
    // The constructor body runs after every member is initialized, so addListener gets a built
    // listener and its id write replaces the 99.
    ListenedView() { EXPECT_TRUE(view.addListener(&listener, &id)); }
    TestView view;
    std::vector<Call> log;
    // log is declared before listener so the vector exists when the listener binds its reference;
    // swapping the two would bind to an unconstructed vector.
    RecordingListener listener{log, 0};
    AV_ListenerId id = 99;
};

TEST(View, StartsEmptyWithTheGivenAppAndData)
{
    TestApp app;
    int parent = 0;
    TestView view(&app, &parent);
    EXPECT_EQ(&app, view.getApp());
    EXPECT_EQ(&parent, view.getParentData());
    EXPECT_EQ(0, view.getXScrollOffset());
    EXPECT_EQ(0, view.getYScrollOffset());
    EXPECT_EQ(0, view.getWindowWidth());
    EXPECT_EQ(0, view.getWindowHeight());
    EXPECT_EQ(AV_FOCUS_NONE, view.getFocus());
    EXPECT_EQ(UT_FALSE, view.getInsertMode());
    view.setFocus(AV_FOCUS_HERE);
    EXPECT_EQ(AV_FOCUS_HERE, view.getFocus());
}

TEST(View, SizeAndInsertModeReportTheirMasks)
{
    ListenedView lv;
    TestView& view = lv.view;
    const std::vector<Call>& log = lv.log;

    view.setWindowSize(640, 480);
    EXPECT_EQ(640, view.getWindowWidth());
    EXPECT_EQ(480, view.getWindowHeight());
    view.setInsertMode(UT_TRUE);
    EXPECT_EQ(UT_TRUE, view.getInsertMode());

    // m_masks is checked to record each change in call order.
    EXPECT_EQ((std::vector<AV_ChangeMask>{AV_CHG_WINDOWSIZE, AV_CHG_INSERTMODE}), view.m_masks);
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(&view, log[0].view);
    // The first logged mask comes from the size change and the second from insert mode, checked
    // here as literal values.
    EXPECT_EQ(0x0100, log[0].mask);
    EXPECT_EQ(0x2000, log[1].mask);
}

TEST(View, RemovedListenerLeavesASlotTheNextOneTakes)
{
    TestView view;
    std::vector<Call> log;
    RecordingListener a(log, 0), b(log, 1), c(log, 2), d(log, 3);
    AV_ListenerId ids[4] = {};
    ASSERT_TRUE(view.addListener(&a, &ids[0]));
    ASSERT_TRUE(view.addListener(&b, &ids[1]));
    ASSERT_TRUE(view.addListener(&c, &ids[2]));
    // Ids follow registration slots: a, b, c get 0, 1, 2.
    EXPECT_EQ(0u, ids[0]);
    EXPECT_EQ(2u, ids[2]);

    EXPECT_TRUE(view.removeListener(ids[1]));
    ASSERT_TRUE(view.notifyListeners(0x0004));
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(0, log[0].who);
    EXPECT_EQ(2, log[1].who);

    ASSERT_TRUE(view.addListener(&d, &ids[3]));
    // d reuses the freed slot 1 rather than taking 3.
    EXPECT_EQ(1u, ids[3]);
    log.clear();
    view.notifyListeners(0x0004);
    ASSERT_EQ(3u, log.size());
    // Notification follows slot order, not order of addition, so d in slot 1 is called between a
    // and c.
    EXPECT_EQ(3, log[1].who);
}

TEST(View, RefusedRemovalsAndEmptyMask)
{
    ListenedView lv;
    TestView& view = lv.view;
    const std::vector<Call>& log = lv.log;

    EXPECT_FALSE(view.removeListener(AV_LISTENERID_NONE));
    EXPECT_FALSE(view.removeListener(static_cast<AV_ListenerId>(-1)));
    EXPECT_FALSE(view.removeListener(5));   // never handed out
    // An empty mask is refused and reaches no listener.
    EXPECT_FALSE(view.notifyListeners(0));
    EXPECT_TRUE(log.empty());

    ASSERT_TRUE(view.notifyListeners(AV_CHG_INPUTMODE));
    EXPECT_EQ(1u, log.size());
}

struct ScrollLog
{
    std::vector<std::string> calls;
};

void scrollX(void* data, UT_sint32 a, UT_sint32 b)
{
    // "x 3 -4" means horizontal, first argument 3, second -4.
    static_cast<ScrollLog*>(data)->calls.push_back("x " + std::to_string(a) + " " + std::to_string(b));
}

void scrollY(void* data, UT_sint32 a, UT_sint32 b)
{
    static_cast<ScrollLog*>(data)->calls.push_back("y " + std::to_string(a) + " " + std::to_string(b));
}

TEST(View, ScrollEventsReachEveryScrollListenerInOrder)
{
    TestView view;
    ScrollLog first, second;
    AV_ScrollObj one{&first, scrollX, scrollY};
    AV_ScrollObj two{&second, scrollX, scrollY};
    view.addScrollListener(&one);
    view.addScrollListener(&two);
    // Registration order is one, two, one, so each event reaches first twice and second once.
    view.addScrollListener(&one);   // twice: told twice

    view.sendVerticalScrollEvent(-7, 123456);
    view.sendHorizontalScrollEvent(3, -4);
    // Negative and large values pass through unchanged.
    EXPECT_EQ((std::vector<std::string>{"y -7 123456", "y -7 123456", "x 3 -4", "x 3 -4"}), first.calls);
    EXPECT_EQ((std::vector<std::string>{"y -7 123456", "x 3 -4"}), second.calls);

    // Only the first of the two entries goes; an unknown record changes nothing.
    AV_ScrollObj stranger{&second, scrollX, scrollY};
    // stranger has the same contents as two, yet removing it leaves two registered, so matching is
    // by address.
    view.removeScrollListener(&stranger);
    view.removeScrollListener(&one);
    first.calls.clear();
    second.calls.clear();
    view.sendVerticalScrollEvent(1, 2);
    EXPECT_EQ((std::vector<std::string>{"y 1 2"}), first.calls);
    EXPECT_EQ((std::vector<std::string>{"y 1 2"}), second.calls);
}

} // namespace
