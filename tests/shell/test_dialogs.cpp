// Dialog factories and their persistence kinds, the message box on its own
// and through a frame, and the helpers of modeless dialogs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell_doubles.h"

namespace
{

using FrameKept = TestKeptDialog<XAP_Dialog_FramePersistent>;
using AppKept = TestKeptDialog<XAP_Dialog_AppPersistent>;

// Fresh message-box records for each test.
struct BoxScript
{
    // Clears the message-box log shared through TestMessageBox, so records and a scripted answer
    // left by an earlier test do not show up here.
    BoxScript() { TestMessageBox::log() = MessageBoxLog(); }
    // Clears it again so this test's scripted answer does not reach the next test.
    ~BoxScript() { TestMessageBox::log() = MessageBoxLog(); }
    // The same log every TestMessageBox writes to, so the test reads what the frame's box
    // recorded.
    MessageBoxLog& log() { return TestMessageBox::log(); }
};

// Returns what BuildWindowName writes into a buffer of width plus one characters.
std::string windowName(const XAP_Dialog_Modeless& dlg, const char* name, int width)
{
    // Width 20 gives 21 bytes, and any width of zero or below gives one byte. Filling with 'X'
    // instead of zeros means an expected string only matches when BuildWindowName writes its own
    // terminator within the buffer.
    std::vector<char> out(static_cast<size_t>(width > 0 ? width : 0) + 1, 'X');
    dlg.BuildWindowName(out.data(), name, width);
    return out.data();
}

}

TEST(DialogFactory, FramePersistentDialogsAreKeptByTheFramesFactory)
{
    // Taken first so that the counts below hold whatever other tests left alive.
    const int before = liveTestDialogs();
    {
        TestApp app;
        // The test never deletes the frames; the check after the block shows their factories'
        // dialogs are gone once the application goes out of scope.
        TestFrame* frame = new TestFrame(&app);
        TestFrame* other = new TestFrame(&app);
        XAP_DialogFactory* f = frame->getDialogFactory();

        XAP_Dialog* d = f->requestDialog(TEST_DLG_FRAME);
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(TEST_DLG_FRAME, d->getDialogId());
        EXPECT_EQ(&app, d->getApp());
        // A kept dialog is marked in use while it is handed out.
        EXPECT_TRUE(static_cast<FrameKept*>(d)->inUse());
        f->releaseDialog(d);
        EXPECT_FALSE(static_cast<FrameKept*>(d)->inUse());
        // After release the same object is handed out again instead of a new one.
        EXPECT_EQ(d, f->requestDialog(TEST_DLG_FRAME));

        // A second frame's factory makes its own copy of a frame-persistent dialog.
        XAP_Dialog* others = other->getDialogFactory()->requestDialog(TEST_DLG_FRAME);
        EXPECT_NE(nullptr, others);
        EXPECT_NE(d, others);

        // The application's factory keeps no frame's dialogs.
        EXPECT_EQ(nullptr, app.getDialogFactory()->requestDialog(TEST_DLG_FRAME));
        // Releasing through a factory that does not keep the dialog leaves it marked in use.
        app.getDialogFactory()->releaseDialog(d);
        EXPECT_TRUE(static_cast<FrameKept*>(d)->inUse());
        // Two dialogs, one per frame: requesting d twice from the first frame's factory made it
        // only once.
        EXPECT_EQ(before + 2, liveTestDialogs());
    }
    // Each factory deleted what it kept.
    EXPECT_EQ(before, liveTestDialogs());
}

TEST(DialogFactory, ApplicationKindsGoToTheApplicationsFactory)
{
    TestApp app;
    TestFrame* frame = new TestFrame(&app);
    XAP_DialogFactory* f = frame->getDialogFactory();

    // Both application-persistent ids go through the same checks.
    for (XAP_Dialog_Id id : {TEST_DLG_APP, TEST_DLG_APP_ALSO})
    {
        // The first request goes through the application's factory, which keeps the dialog.
        XAP_Dialog* kept = app.getDialogFactory()->requestDialog(id);
        ASSERT_NE(nullptr, kept) << id;
        app.getDialogFactory()->releaseDialog(kept);
        EXPECT_FALSE(static_cast<AppKept*>(kept)->inUse());

        // The frame's factory hands out the very dialog the application's factory keeps, marks it
        // in use, and its release clears that mark.
        EXPECT_EQ(kept, f->requestDialog(id));
        EXPECT_TRUE(static_cast<AppKept*>(kept)->inUse());
        f->releaseDialog(kept);
        EXPECT_FALSE(static_cast<AppKept*>(kept)->inUse());
        EXPECT_EQ(&app, kept->getApp());
    }
    // Each application-persistent id has its own kept dialog.
    EXPECT_NE(f->requestDialog(TEST_DLG_APP), f->requestDialog(TEST_DLG_APP_ALSO));
}

TEST(DialogFactory, NonPersistentDialogsAreNewEachTimeAndDeletedOnRelease)
{
    TestApp app;
    TestFrame* frame = new TestFrame(&app);
    // Counted after the frame exists, so only the dialogs made in the loop change the count.
    const int before = liveTestDialogs();
    // The application's factory and the frame's factory must behave the same way.
    for (XAP_DialogFactory* f : {app.getDialogFactory(), frame->getDialogFactory()})
    {
        XAP_Dialog* a = f->requestDialog(TEST_DLG_PLAIN);
        XAP_Dialog* b = f->requestDialog(TEST_DLG_PLAIN);
        ASSERT_NE(nullptr, a);
        EXPECT_NE(a, b);
        // Two requests make two new dialogs, and releasing both brings the count back, so release
        // deletes them.
        EXPECT_EQ(before + 2, liveTestDialogs());
        f->releaseDialog(a);
        f->releaseDialog(b);
        EXPECT_EQ(before, liveTestDialogs());
    }
}

TEST(DialogFactory, UnknownIdsAreRefusedOrIgnored)
{
    TestApp app;
    TestFrame* frame = new TestFrame(&app);
    // Ids that are absent from the table, whether too large or negative, give null.
    EXPECT_EQ(nullptr, app.getDialogFactory()->requestDialog(99));
    EXPECT_EQ(nullptr, frame->getDialogFactory()->requestDialog(-1));
    // Releasing null must be accepted without effect.
    frame->getDialogFactory()->releaseDialog(nullptr);

    // A dialog whose id the table does not have is left alone.
    const int before = liveTestDialogs();
    // Built on the stack with an id the table lacks; the count stays one higher after the release,
    // so the factory did not delete it.
    TestDialog<XAP_Dialog_NonPersistent> stranger(app.getDialogFactory(), 99);
    app.getDialogFactory()->releaseDialog(&stranger);
    EXPECT_EQ(before + 1, liveTestDialogs());

    // A factory given zero entries and a null table refuses every id.
    XAP_DialogFactory empty(&app, 0, nullptr);
    EXPECT_EQ(nullptr, empty.requestDialog(TEST_DLG_MESSAGE));
}

TEST(DialogFactory, DialogKindsOfTheClasses)
{
    EXPECT_EQ(XAP_DLGT_NON_PERSISTENT, XAP_Dialog_NonPersistent::s_getPersistence());
    EXPECT_EQ(XAP_DLGT_FRAME_PERSISTENT, XAP_Dialog_FramePersistent::s_getPersistence());
    EXPECT_EQ(XAP_DLGT_APP_PERSISTENT, XAP_Dialog_AppPersistent::s_getPersistence());
    // Modeless dialogs count as application-persistent.
    EXPECT_EQ(XAP_DLGT_APP_PERSISTENT, XAP_Dialog_Modeless::s_getPersistence());
}

TEST(MessageBox, AnswerIsTheDefaultUntilTheBoxStoresAnother)
{
    TestApp app;
    TestMessageBox box(app.getDialogFactory(), TEST_DLG_MESSAGE);
    // Before any default is set, the answer is a_OK.
    EXPECT_EQ(XAP_Dialog_MessageBox::a_OK, box.getAnswer());
    // A box with no message set reads back as null.
    EXPECT_EQ(nullptr, box.message());
    box.setDefaultAnswer(XAP_Dialog_MessageBox::a_CANCEL);
    EXPECT_EQ(XAP_Dialog_MessageBox::a_CANCEL, box.getAnswer());

    box.setMessage("Plain %s text");
    EXPECT_STREQ("Plain %s text", box.message());
    // Setting an empty message reads back as null, not as an empty string.
    box.setMessage("");
    EXPECT_EQ(nullptr, box.message());
}

// Formats from outside the code take only the arguments they were meant for.
TEST(MessageBox, FormattedMessagesSubstituteOnlyTheMeantConversions)
{
    TestApp app;
    TestMessageBox box(app.getDialogFactory(), TEST_DLG_MESSAGE);

    struct Case
    {
        const char* format;
        const char* expected;
    };
    // With one text argument, only the first %s is filled; %n, %x, a second %s, %d, %%, a
    // precision and a trailing lone % all stay exactly as written.
    const Case oneText[] = {
        {"Cannot open %s.", "Cannot open report.doc."},
        {"%s%n%x", "report.doc%n%x"},
        {"%s and %s", "report.doc and %s"},
        {"%d%% %.9999s %", "%d%% %.9999s %"},
    };
    for (const Case& c : oneText)
    {
        box.setMessage(c.format, "report.doc");
        EXPECT_STREQ(c.expected, box.message()) << c.format;
    }

    // Arguments are taken in order, each by a conversion of its own kind: two %s for the texts and
    // one %d for 12; in the second case the third %s, the second %d and %n have no argument left
    // and stay as written.
    const Case twoTexts[] = {
        {"%s copied to %s: %d pages", "a.doc copied to b.doc: 12 pages"},
        {"%d: %s %s %s %d %n", "12: a.doc b.doc %s %d %n"},
    };
    for (const Case& c : twoTexts)
    {
        box.setMessage(c.format, "a.doc", "b.doc", 12);
        EXPECT_STREQ(c.expected, box.message()) << c.format;
    }

    // A 5000-character argument is copied whole, not cut to a fixed buffer.
    const std::string longArg(5000, 'z');
    box.setMessage("[%s]", longArg.c_str());
    EXPECT_EQ("[" + longArg + "]", box.message());
}

TEST(MessageBox, FrameShowsTheBoxAndReturnsItsAnswer)
{
    BoxScript script;
    const int before = liveTestDialogs();
    TestApp app;
    TestFrame* frame = new TestFrame(&app);

    // An unscripted box answers with the default passed to showMessageBox.
    EXPECT_EQ(XAP_Dialog_MessageBox::a_YES,
              frame->showMessageBox("Save changes?", XAP_Dialog_MessageBox::b_YNC,
                                    XAP_Dialog_MessageBox::a_YES));
    // A scripted box answers a_NO instead of the a_YES default.
    script.log().scripted = true;
    script.log().answer = XAP_Dialog_MessageBox::a_NO;
    EXPECT_EQ(XAP_Dialog_MessageBox::a_NO,
              frame->showMessageBox("Again?", XAP_Dialog_MessageBox::b_YN,
                                    XAP_Dialog_MessageBox::a_YES));

    // The frame is raised once for each box.
    EXPECT_EQ(2, frame->m_raised);
    EXPECT_EQ((std::vector<std::string>{"Save changes?", "Again?"}), script.log().messages);
    EXPECT_EQ((std::vector<XAP_Dialog_MessageBox::tButtons>{XAP_Dialog_MessageBox::b_YNC,
                                                            XAP_Dialog_MessageBox::b_YN}),
              script.log().buttons);
    // Both boxes were shown for this frame.
    EXPECT_EQ((std::vector<XAP_Frame*>{frame, frame}), script.log().frames);
    // Each box was made for its question and deleted after it.
    EXPECT_EQ(before, liveTestDialogs());
}

TEST(MessageBox, FrameTakesTheTextFromTheStringSet)
{
    BoxScript script;
    TestApp app;
    // The stored text for id 7 has one %s and two conversions that must stay as written.
    app.m_strings.m_strings[7] = "Cannot open %s%n%x";
    TestFrame* frame = new TestFrame(&app);

    // The argument fills %s; without it, the next call leaves %s as written.
    frame->showMessageBox(7, XAP_Dialog_MessageBox::b_O, XAP_Dialog_MessageBox::a_OK, "report.doc");
    frame->showMessageBox(7, XAP_Dialog_MessageBox::b_O, XAP_Dialog_MessageBox::a_OK);
    // A number without a text shows no message.
    frame->showMessageBox(8, XAP_Dialog_MessageBox::b_O, XAP_Dialog_MessageBox::a_OK, "x");
    // The box shown for id 8, which has no text, is logged as "(none)".
    EXPECT_EQ((std::vector<std::string>{"Cannot open report.doc%n%x", "Cannot open %s%n%x", "(none)"}),
              script.log().messages);
}

TEST(Modeless, CleanupTakesTheDialogFromTheTable)
{
    TestApp app;
    TestModeless* dlg =
        static_cast<TestModeless*>(app.getDialogFactory()->requestDialog(TEST_DLG_MODELESS));
    ASSERT_NE(nullptr, dlg);
    EXPECT_FALSE(dlg->isRunning());
    // Remembering the dialog under its id is what makes isRunning true.
    ASSERT_TRUE(app.rememberModelessId(TEST_DLG_MODELESS, dlg));
    EXPECT_TRUE(dlg->isRunning());
    // This dialog has no window handle.
    EXPECT_EQ(nullptr, dlg->pGetWindowHandle());

    // Cleanup takes the dialog out of the running table, but the factory still keeps it.
    dlg->modeless_cleanup();
    EXPECT_FALSE(dlg->isRunning());
    // Still kept by the factory, which hands it out again.
    EXPECT_EQ(dlg, app.getDialogFactory()->requestDialog(TEST_DLG_MODELESS));
}

TEST(Modeless, CloseModelessDlgsClosesEveryRunningDialog)
{
    TestApp app;
    TestFrame* frame = new TestFrame(&app);
    XAP_DialogFactory* f = frame->getDialogFactory();
    TestModeless* dlg = static_cast<TestModeless*>(f->requestDialog(TEST_DLG_MODELESS));
    ASSERT_NE(nullptr, dlg);
    // The same dialog is remembered under two ids, so closing walks two rows that point at one
    // object.
    ASSERT_TRUE(app.rememberModelessId(TEST_DLG_MODELESS, dlg));
    ASSERT_TRUE(app.rememberModelessId(TEST_DLG_MODELESS + 100, dlg));

    app.closeModelessDlgs();
    // Closing the first row took one id out; the second row went on.
    EXPECT_EQ(2, dlg->m_destroyed);
    EXPECT_FALSE(app.isModelessRunning(TEST_DLG_MODELESS));
    EXPECT_TRUE(app.isModelessRunning(TEST_DLG_MODELESS + 100));
}

TEST(Modeless, ActiveFrameIsTheFocussedOneElseTheFirst)
{
    TestApp app;
    TestModeless* dlg =
        static_cast<TestModeless*>(app.getDialogFactory()->requestDialog(TEST_DLG_MODELESS));
    // With no frames at all, there is no active frame.
    EXPECT_EQ(nullptr, dlg->getActiveFrame());
    TestFrame* first = new TestFrame(&app);
    TestFrame* second = new TestFrame(&app);
    // With no focussed frame, the first frame made is the active one.
    EXPECT_EQ(first, dlg->getActiveFrame());
    app.rememberFocussedFrame(second);
    EXPECT_EQ(second, dlg->getActiveFrame());
    dlg->setActiveFrame(first);
    // setActiveFrame is recorded by the dialog, one entry per call.
    EXPECT_EQ((std::vector<XAP_Frame*>{first}), dlg->m_active);
}

TEST(Modeless, WindowNameFitsTheWidth)
{
    TestApp app;
    TestModeless* dlg =
        static_cast<TestModeless*>(app.getDialogFactory()->requestDialog(TEST_DLG_MODELESS));
    EXPECT_EQ("Find", windowName(*dlg, "Find", 20));   // no frame to name

    TestFrame* frame = new TestFrame(&app, new NamedDocument("report.doc"));
    frame->updateTitle();
    // "Find - report.doc" is 17 characters, which fits in 20.
    EXPECT_EQ("Find - report.doc", windowName(*dlg, "Find", 20));

    const std::string thirty = "abcdefghijklmnopqrstuvwxyz.doc";
    TestFrame* wide = new TestFrame(&app, new NamedDocument(thirty));
    wide->updateTitle();
    app.rememberFocussedFrame(wide);
    // The focussed wide frame is named in place of the first. Width 20 minus the 7 characters of
    // "Find - " leaves 13, and 30 minus 13 is 17, so only the end of the name is kept.
    EXPECT_EQ("Find - " + thirty.substr(17), windowName(*dlg, "Find", 20));

    // Too narrow for the name and the dash: no title, and no more than width.
    EXPECT_EQ("Find - ", windowName(*dlg, "Find", 7));
    // Width 5 cuts "Find - " itself to "Find ".
    EXPECT_EQ("Find ", windowName(*dlg, "Find", 5));
    // Even the dialog name is cut to the width.
    EXPECT_EQ("Fi", windowName(*dlg, "Find", 2));
    // Zero and negative widths both give an empty name.
    EXPECT_EQ("", windowName(*dlg, "Find", 0));
    EXPECT_EQ("", windowName(*dlg, "Find", -4));
}
