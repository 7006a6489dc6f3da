// The application object: its services, clone groups and their titles,
// focus, the modeless dialog table and the custom word list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell_doubles.h"
#include "xap_Dictionary.h"

#include "../common/file_bytes.h"
#include "../common/temp_dir.h"

namespace
{

// Widens each byte into one 16-bit unit without decoding; the tests pass only ASCII words, where
// this gives the same characters.
std::u16string w(const char* s)
{
    const std::string narrow(s);
    return std::u16string(narrow.begin(), narrow.end());
}

// The pointer is valid only while the string lives, so callers keep each u16string in a named
// variable.
const UT_UCS2Char* ucs(const std::u16string& s)
{
    return reinterpret_cast<const UT_UCS2Char*>(s.data());
}

unsigned int len(const std::u16string& s)
{
    return static_cast<unsigned int>(s.size());
}

// Copies the application's clone list into a standard vector; when given, ok receives getClones'
// result, which is false for a frame that is in no group.
std::vector<XAP_Frame*> clonesOf(XAP_App& app, XAP_Frame* frame, bool* ok = nullptr)
{
    UT_Vector v;
    const bool found = app.getClones(&v, frame);
    if (ok)
        *ok = found;
    std::vector<XAP_Frame*> out;
    for (unsigned int k = 0; k < v.getItemCount(); k++)
        out.push_back(static_cast<XAP_Frame*>(v.getNthItem(k)));
    return out;
}

// Three frames of one untitled document (number 7), made as clones.
struct CloneGroup
{
    // The application owns the frame once it is made, and the frame takes over the document's
    // reference. Setting number 7 before updateTitle is what makes the title Untitled7.
    CloneGroup()
    {
        first = new TestFrame(&app, doc);
        first->setUntitledNumber(7);
        first->updateTitle();
    }
    TestApp app;
    // Members initialise in declaration order, so app and doc exist before the constructor body
    // makes the frame over them.
    NamedDocument* doc = new NamedDocument();
    TestFrame* first;
};

}

TEST(App, GetAppFollowsTheObjectsLife)
{
    {
        TestApp app;
        // getApp returns the most recently constructed live application; destroying that one
        // leaves null rather than going back to the older object still alive.
        EXPECT_EQ(&app, XAP_App::getApp());
        {
            TestApp newer;
            EXPECT_EQ(&newer, XAP_App::getApp());
        }
        EXPECT_EQ(nullptr, XAP_App::getApp());
    }
    {
        TestApp* older = new TestApp();
        TestApp* newer = new TestApp();
        // Ending an older object leaves the newer one reachable.
        delete older;
        EXPECT_EQ(newer, XAP_App::getApp());
        delete newer;
    }
    EXPECT_EQ(nullptr, XAP_App::getApp());
}

TEST(App, TitleBarNamesTheApplicationAndTheWebHost)
{
    TestApp app("Vendrel");
    EXPECT_STREQ("Vendrel (www.scrivox.org)", app.getApplicationTitleForTitleBar());
    EXPECT_STREQ("Vendrel", app.getApplicationName());

    // A 700-character name gives a title cut to 511 characters, so the title is a prefix of the
    // name and the host suffix is lost entirely.
    const std::string longName(700, 'n');
    TestApp wide(longName.c_str());
    const std::string title = wide.getApplicationTitleForTitleBar();
    EXPECT_EQ(511u, title.size());
    EXPECT_EQ(longName.substr(0, 511), title);
}

TEST(App, ForwardersAnswerFalseWithoutTheirServices)
{
    TestApp app;
    const std::u16string word = w("word");
    const char* value = "untouched";
    UT_Boolean b = UT_TRUE;
    EXPECT_FALSE(app.addWordToDict(ucs(word), len(word)));
    EXPECT_FALSE(app.isWordInDict(ucs(word), len(word)));
    EXPECT_FALSE(app.getPrefsValue("Zoom", &value));
    EXPECT_FALSE(app.getPrefsValueBool("Zoom", &b));
    EXPECT_EQ(nullptr, app.getBindingMap("default"));
    EXPECT_EQ(nullptr, app.getVendrelLibDir());
    EXPECT_EQ(nullptr, app.getViewSelection());

    app.setLibDir("/usr/lib/vendrel");
    EXPECT_STREQ("/usr/lib/vendrel", app.getVendrelLibDir());
    // An empty directory string reads back as null, the same as never setting one.
    app.setLibDir("");
    EXPECT_EQ(nullptr, app.getVendrelLibDir());

    TestPrefs* prefs = new TestPrefs(&app);
    // The application takes over prefs and bindings here, so the test never deletes them.
    app.setPrefs(prefs);
    prefs->addBuiltin({{"Zoom", "150"}, {"Ruler", "1"}});
    EXPECT_TRUE(app.getPrefsValue("Zoom", &value));
    EXPECT_STREQ("150", value);
    EXPECT_TRUE(app.getPrefsValueBool("Ruler", &b));
    EXPECT_EQ(UT_TRUE, b);

    TestBindingSet* bindings = new TestBindingSet();
    EV_EditBindingMap* map = bindings->add("default");
    app.setBindingSet(bindings);
    EXPECT_EQ(map, app.getBindingMap("default"));
    // Lookup is by exact name; a name with no map gives null.
    EXPECT_EQ(nullptr, app.getBindingMap("emacs"));
}

TEST(App, FirstCloneMakesAGroupOfTwo)
{
    CloneGroup g;
    EXPECT_STREQ("Untitled7", g.first->getTitle(100));
    EXPECT_EQ(0u, g.first->getViewNumber());

    // Cloning renumbers the source as view 1 and retitles it at once with the :1 suffix.
    TestFrame* second = new TestFrame(g.first);
    EXPECT_EQ(1u, g.first->getViewNumber());
    EXPECT_STREQ("Untitled7:1", g.first->getTitle(100));
    EXPECT_EQ(2u, second->getViewNumber());
    // The new frame is numbered but its title is its own to make.
    EXPECT_STREQ("", second->getTitle(100));
    second->updateTitle();
    EXPECT_STREQ("Untitled7:2", second->getTitle(100));
    const std::string key = g.first->getViewKey();
    // Both frames carry the same view key.
    EXPECT_EQ(key, second->getViewKey());

    EXPECT_EQ((std::vector<XAP_Frame*>{g.first, second}), clonesOf(g.app, second));
    EXPECT_EQ(2u, g.app.getFrameCount());
}

TEST(App, ForgettingRenumbersAndAFrameLeftAloneLosesItsNumber)
{
    CloneGroup g;
    TestFrame* second = new TestFrame(g.first);
    TestFrame* third = new TestFrame(second);
    // Cloning the clone joins the same group, so the third frame becomes view 3.
    EXPECT_EQ(3u, third->getViewNumber());
    EXPECT_STREQ("Untitled7:2", second->getTitle(100));

    // forgetFrame takes the frame out of the application without deleting it, which the test does
    // next. The rest renumber as 1 and 2, and third's title follows its new number.
    ASSERT_TRUE(g.app.forgetFrame(second));
    delete second;
    EXPECT_EQ(1u, g.first->getViewNumber());
    EXPECT_EQ(2u, third->getViewNumber());
    EXPECT_STREQ("Untitled7:2", third->getTitle(100));
    EXPECT_EQ(2u, g.app.getFrameCount());

    ASSERT_TRUE(g.app.forgetFrame(third));
    delete third;
    // With one frame left the group dissolves: the survivor returns to view 0 with an unsuffixed
    // title, and getClones finds no group.
    EXPECT_EQ(0u, g.first->getViewNumber());
    EXPECT_STREQ("Untitled7", g.first->getTitle(100));
    bool found = true;
    EXPECT_TRUE(clonesOf(g.app, g.first, &found).empty());
    EXPECT_FALSE(found);

    // The dissolved group's entry is used again by the next clone.
    TestFrame* again = new TestFrame(g.first);
    EXPECT_EQ(1u, g.first->getViewNumber());
    EXPECT_EQ(2u, again->getViewNumber());
    EXPECT_EQ((std::vector<XAP_Frame*>{g.first, again}), clonesOf(g.app, again));
}

TEST(App, ForgetClonesForgetsTheWholeGroup)
{
    CloneGroup g;
    TestFrame* second = new TestFrame(g.first);
    TestFrame* third = new TestFrame(g.first);
    NamedDocument* otherDoc = new NamedDocument();
    TestFrame* other = new TestFrame(&g.app, otherDoc);
    // A different document gives a different view key, so this frame stays out of the group.
    EXPECT_NE(std::string(other->getViewKey()), std::string(g.first->getViewKey()));

    // Forgetting through any one member removes all three clones and leaves only the other frame
    // at index 0; the frames themselves are still the test's to delete.
    ASSERT_TRUE(g.app.forgetClones(second));
    EXPECT_EQ(1u, g.app.getFrameCount());
    EXPECT_EQ(other, g.app.getFrame(0));
    delete g.first;
    delete second;
    delete third;

    // A frame alone is simply forgotten.
    ASSERT_TRUE(g.app.forgetClones(other));
    EXPECT_EQ(0u, g.app.getFrameCount());
    delete other;
}

TEST(App, UpdateClonesRetitlesTheGroup)
{
    CloneGroup g;
    TestFrame* second = new TestFrame(g.first);
    second->updateTitle();
    // Typing dirties the shared document; updateClones retitles each clone, and the dirty mark
    // shows as a trailing " *".
    ASSERT_TRUE(g.doc->type("x"));
    EXPECT_TRUE(g.app.updateClones(second));
    EXPECT_STREQ("Untitled7:1 *", g.first->getTitle(100));
    EXPECT_STREQ("Untitled7:2 *", second->getTitle(100));

    // A frame of a document without a group: nothing happens.
    TestFrame* lone = new TestFrame(&g.app, new NamedDocument("lone.sqx"));
    // It still returns true, and the lone frame's title stays empty because updateTitle was never
    // called on it.
    EXPECT_TRUE(g.app.updateClones(lone));
    EXPECT_STREQ("", lone->getTitle(100));
}

TEST(App, FindFrameByNameIgnoresCaseAndSkipsUntitledFrames)
{
    TestApp app;
    TestFrame* untitled = new TestFrame(&app, new NamedDocument());
    TestFrame* report = new TestFrame(&app, new NamedDocument("/work/Report.doc"));
    TestFrame* noDoc = new TestFrame(&app);

    // Name lookup ignores case, compares against each frame's document filename and returns the
    // frame's index; an empty or null name finds nothing.
    EXPECT_EQ(1, app.findFrame("/WORK/report.DOC"));
    EXPECT_EQ(-1, app.findFrame("/work/other.doc"));
    EXPECT_EQ(-1, app.findFrame(""));
    EXPECT_EQ(-1, app.findFrame(static_cast<const char*>(nullptr)));

    EXPECT_EQ(0, app.findFrame(untitled));
    EXPECT_EQ(2, app.findFrame(noDoc));
    EXPECT_EQ(report, app.getFrame(1));
    EXPECT_EQ(nullptr, app.getFrame(3));
    EXPECT_EQ(untitled, app.findValidFrame());
    // A pointer that is not one of the application's frames gives -1.
    EXPECT_EQ(-1, app.findFrame(reinterpret_cast<XAP_Frame*>(&app)));
}

TEST(App, FocusKeepsOnlyTheApplicationsFramesAndTellsModelessDialogs)
{
    TestApp app;
    TestModeless* finder =
        static_cast<TestModeless*>(app.getDialogFactory()->requestDialog(TEST_DLG_MODELESS));
    ASSERT_NE(nullptr, finder);
    // Registering the dialog in the modeless table is what makes the application pass focus and
    // close notices to it.
    ASSERT_TRUE(app.rememberModelessId(TEST_DLG_MODELESS, finder));

    TestFrame* a = new TestFrame(&app);
    TestFrame* b = new TestFrame(&app);
    EXPECT_EQ(nullptr, app.getLastFocussedFrame());

    app.rememberFocussedFrame(a);
    EXPECT_EQ(a, app.getLastFocussedFrame());
    int stranger = 0;
    // A pointer that is not one of the application's frames clears the remembered focus, and the
    // dialog is told null.
    app.rememberFocussedFrame(&stranger);
    EXPECT_EQ(nullptr, app.getLastFocussedFrame());
    app.rememberFocussedFrame(b);
    EXPECT_EQ((std::vector<XAP_Frame*>{a, nullptr, b}), finder->m_active);

    // Forgetting the focused frame clears the remembered focus and passes the frame to the
    // dialog's notifyCloseFrame.
    ASSERT_TRUE(app.forgetFrame(b));
    EXPECT_EQ(nullptr, app.getLastFocussedFrame());
    EXPECT_EQ((std::vector<XAP_Frame*>{b}), finder->m_closed);
    delete b;

    app.rememberFocussedFrame(a);
    app.clearLastFocussedFrame();
    EXPECT_EQ(nullptr, app.getLastFocussedFrame());
}

TEST(App, ModelessTableHoldsFortyRows)
{
    TestApp app;
    TestModeless* dlg =
        static_cast<TestModeless*>(app.getDialogFactory()->requestDialog(TEST_DLG_MODELESS));
    ASSERT_NE(nullptr, dlg);

    for (int k = 0; k < XAP_App::NUM_MODELESSID; k++)
        ASSERT_TRUE(app.rememberModelessId(100 + k, dlg)) << k;
    // Full: refused, and no row changes.
    EXPECT_FALSE(app.rememberModelessId(500, dlg));
    EXPECT_FALSE(app.isModelessRunning(500));
    for (int k = 0; k < XAP_App::NUM_MODELESSID; k++)
        EXPECT_EQ(dlg, app.getModelessDialog(k));
    // Row indexes outside 0 to NUM_MODELESSID - 1 give null.
    EXPECT_EQ(nullptr, app.getModelessDialog(-1));
    EXPECT_EQ(nullptr, app.getModelessDialog(XAP_App::NUM_MODELESSID));

    // An id not in the table changes nothing.
    EXPECT_FALSE(app.forgetModelessId(77));
    for (int k = 0; k < XAP_App::NUM_MODELESSID; k++)
        EXPECT_TRUE(app.isModelessRunning(100 + k));

    // A freed row is the next one taken.
    EXPECT_TRUE(app.forgetModelessId(105));
    EXPECT_EQ(nullptr, app.getModelessDialog(5));
    EXPECT_FALSE(app.isModelessRunning(105));
    // Id 105 was in row 5, so the next id, 600, lands there.
    EXPECT_TRUE(app.rememberModelessId(600, dlg));
    EXPECT_EQ(dlg, app.getModelessDialog(5));

    app.clearIdTable();
    for (int k = 0; k < XAP_App::NUM_MODELESSID; k++)
        EXPECT_EQ(nullptr, app.getModelessDialog(k));
    EXPECT_FALSE(app.isModelessRunning(600));
}

TEST(App, InitializeLoadsTheWordListAndTheEndSavesIt)
{
    TempDir tmp("app-dict");
    ASSERT_TRUE(tmp.ok());
    // The word list is custom.dic in the private directory, one word per line, ending in CR LF.
    tmp.write("custom.dic", "hello\r\n");
    const std::u16string hello = w("hello"), zebra = w("zebra");
    {
        TestApp app;
        app.m_privateDir = tmp.dir();
        ASSERT_TRUE(app.initialize());
        EXPECT_TRUE(app.isWordInDict(ucs(hello), len(hello)));
        EXPECT_FALSE(app.isWordInDict(ucs(zebra), len(zebra)));
        EXPECT_TRUE(app.addWordToDict(ucs(zebra), len(zebra)));
        // Adding a word leaves the file as it was; the new word is written only when the
        // application is destroyed at the end of the scope.
        EXPECT_EQ("hello\r\n", readBinary(tmp.path("custom.dic")));
    }
    const std::string saved = readBinary(tmp.path("custom.dic"));
    EXPECT_NE(std::string::npos, saved.find("hello\r\n")) << saved;
    EXPECT_NE(std::string::npos, saved.find("zebra\r\n")) << saved;
}

TEST(App, InitializeWithoutAListOrADirectory)
{
    TempDir tmp("app-nodict");
    ASSERT_TRUE(tmp.ok());
    const std::u16string word = w("word");
    {
        // A missing file gives an empty list, written once it has a word.
        TestApp app;
        // A trailing slash on the directory still reaches the same file.
        app.m_privateDir = tmp.dir() + "/";
        ASSERT_TRUE(app.initialize());
        EXPECT_FALSE(app.isWordInDict(ucs(word), len(word)));
        EXPECT_TRUE(app.addWordToDict(ucs(word), len(word)));
    }
    EXPECT_EQ("word\r\n", readBinary(tmp.path("custom.dic")));

    TestApp homeless;
    // With no private directory, initialize still succeeds, but adding a word fails.
    EXPECT_TRUE(homeless.initialize());
    EXPECT_FALSE(homeless.addWordToDict(ucs(word), len(word)));
}
