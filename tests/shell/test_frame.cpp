// Frames: titles, input modes, set-up from the preferences, toolbars, the
// view key and backups.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ev_EditEventMapper.h"
#include "shell_doubles.h"

#include "../common/file_bytes.h"
#include "../common/temp_dir.h"
#include "../common/xml_check.h"

namespace
{

// Reads each vector item as a C string.
std::vector<std::string> names(const UT_Vector& v)
{
    std::vector<std::string> out;
    for (unsigned int k = 0; k < v.getItemCount(); k++)
        out.push_back(static_cast<const char*>(v.getNthItem(k)));
    return out;
}

using Values = std::vector<std::pair<const char*, const char*>>;

// An application with the binding maps "default", "emacs" and "vi" and
// preferences holding the given built-in values.
struct FrameSetup
{
    // The binding set is handed to the application before the preferences are made. The frame gets
    // a document without a filename.
    explicit FrameSetup(const Values& values = {})
    {
        bindings->add("default");
        bindings->add("emacs");
        bindings->add("vi");
        app.setBindingSet(bindings);
        TestPrefs* prefs = new TestPrefs(&app);
        app.setPrefs(prefs);
        prefs->addBuiltin(values);
        frame = new TestFrame(&app, new NamedDocument());
    }
    // Passes each preference key with the value used when that key is missing: key bindings, menu
    // layout, menu labels, toolbar layouts and toolbar labels, in that order.
    bool init()
    {
        return frame->initialize("KeyBindings", "default", "MenuLayout", "Main", "MenuLabelSet",
                                 "EnUS", "ToolbarLayouts", "FileEdit", "ToolbarLabelSet", "EnUS");
    }

    TestApp app;
    // Built by its default initializer before the constructor body adds the map names.
    TestBindingSet* bindings = new TestBindingSet();
    TestFrame* frame;
};

}

TEST(Frame, UntitledNumbersCountUp)
{
    // The counter is shared across all frames and tests, so only a starting value of 1 or more and
    // the step of one can be checked.
    const UT_sint32 first = XAP_Frame::_getNextUntitledNumber();
    EXPECT_GE(first, 1);
    EXPECT_EQ(first + 1, XAP_Frame::_getNextUntitledNumber());
}

TEST(Frame, TitleShowsTheEndOfALongNameTheViewNumberAndTheDirtyMark)
{
    TestApp app;
    // 300 characters; the title keeps the last 244, from index 56 on.
    const std::string name = "/" + std::string(99, 'a') + std::string(100, 'b') + std::string(100, 'c');
    ASSERT_EQ(300u, name.size());
    NamedDocument* doc = new NamedDocument(name);
    TestFrame* frame = new TestFrame(&app, doc);

    ASSERT_TRUE(frame->updateTitle());
    EXPECT_EQ(name.substr(56), frame->getTitle(1000));
    // The temporary name is the same text as the title.
    EXPECT_EQ(name.substr(56), frame->getTempNameFromTitle());

    // Typing makes the document dirty, and view number 2 adds ":2" and the dirty mark " *" to the
    // title.
    ASSERT_TRUE(doc->type("x"));
    frame->setViewNumber(2);
    frame->updateTitle();
    EXPECT_EQ(name.substr(56) + ":2 *", frame->getTitle(1000));
    // The temporary name leaves out the view number and the dirty mark.
    EXPECT_EQ(name.substr(56), frame->getTempNameFromTitle());
    EXPECT_TRUE(frame->isDirty());
    // The filename is still the full 300-character name.
    EXPECT_EQ(name, frame->getFilename());
}

TEST(Frame, GetTitleKeepsTheLastCharacters)
{
    TestApp app;
    TestFrame* frame = new TestFrame(&app, new NamedDocument("abcdefghijklmnopqrst"));
    frame->updateTitle();
    // A 20-character title cut to 10 keeps its last 10 characters.
    EXPECT_STREQ("klmnopqrst", frame->getTitle(10));
    EXPECT_STREQ("abcdefghijklmnopqrst", frame->getTitle(20));
    EXPECT_STREQ("", frame->getTitle(0));
    // Zero and negative lengths give an empty string.
    EXPECT_STREQ("", frame->getTitle(-5));

    TestFrame* shortOne = new TestFrame(&app, new NamedDocument("x.doc"));
    shortOne->updateTitle();
    EXPECT_STREQ("x.doc", shortOne->getTitle(10));
}

// The untitled text comes from the front end: only its "%d" is filled in.
TEST(Frame, UntitledFormatTakesOnlyTheNumber)
{
    struct Case
    {
        const char* format;
        const char* title;
    };
    // Only the first %d takes the untitled number 4; %s, %n, %x, %p, a second %d and a lone % stay
    // as written.
    const Case cases[] = {
        {"Untitled%d", "Untitled4"},
        {"%s%n%x", "%s%n%x"},
        {"%s%n%x Untitled%d %d %p", "%s%n%x Untitled4 %d %p"},
        {"100%", "100%"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        TestApp app;
        app.m_strings.m_strings[XAP_STRING_ID_UNTITLED] = c.format;
        TestFrame* frame = new TestFrame(&app, new NamedDocument());
        frame->setUntitledNumber(4);
        frame->updateTitle();
        EXPECT_STREQ(c.title, frame->getTitle(1000)) << c.format;
    }

    // No text 1 at all, and a text longer than the title holds.
    TestApp app;
    // With no untitled text at all, the title is empty.
    app.m_strings.m_strings.clear();
    TestFrame* frame = new TestFrame(&app, new NamedDocument());
    frame->updateTitle();
    EXPECT_STREQ("", frame->getTitle(1000));
    app.m_strings.m_strings[XAP_STRING_ID_UNTITLED] = std::string(2000, 'u') + "%d";
    frame->setViewNumber(3);
    frame->updateTitle();
    // The title is cut to 511 characters of the text, so neither the number nor the view number 3
    // appears.
    EXPECT_EQ(std::string(511, 'u'), frame->getTitle(1000));
}

TEST(Frame, InitializeReadsThePreferencesWithDefaultsForWhatIsMissing)
{
    // An empty MenuLayout falls back to "Main"; the doubled and trailing blanks in ToolbarLayouts
    // yield two names; the missing ToolbarLabelSet falls back to "EnUS".
    FrameSetup s({{"KeyBindings", "emacs"},
                  {"MenuLayout", ""},
                  {"MenuLabelSet", "DeDE"},
                  {"ToolbarLayouts", "FileEdit  Format "},
                  {"ToolbarAppearance", "icon"}});
    ASSERT_TRUE(s.init());
    EXPECT_STREQ("emacs", s.frame->getInputMode());
    EXPECT_NE(nullptr, s.frame->getEditEventMapper());
    EXPECT_STREQ("Main", s.frame->menuLayoutName());
    EXPECT_STREQ("DeDE", s.frame->menuLabelSetName());
    EXPECT_EQ((std::vector<std::string>{"FileEdit", "Format"}), names(s.frame->toolbarLayoutNames()));
    EXPECT_STREQ("EnUS", s.frame->toolbarLabelSetName());
    EXPECT_STREQ("icon", s.frame->toolbarAppearance());
}

TEST(Frame, InitializeFallsBackToTheDefaultBindings)
{
    // A map the application does not have.
    FrameSetup unknown(Values{{"KeyBindings", "nonesuch"}});
    ASSERT_TRUE(unknown.init());
    EXPECT_STREQ("default", unknown.frame->getInputMode());
    // The binding set was asked for the preferred map first and then for the default.
    EXPECT_EQ((std::vector<std::string>{"nonesuch", "default"}), unknown.bindings->m_asked);
    // Without a ToolbarAppearance preference, the appearance is null.
    EXPECT_EQ(nullptr, unknown.frame->toolbarAppearance());
    EXPECT_EQ((std::vector<std::string>{"FileEdit"}), names(unknown.frame->toolbarLayoutNames()));

    // No preferences at all, and no map of the default name either: no mode.
    TestApp bare;
    // This application has neither a binding set nor preferences.
    TestFrame* frame = new TestFrame(&bare);
    ASSERT_TRUE(frame->initialize("KeyBindings", "default", "MenuLayout", "Main", "MenuLabelSet",
                                  "EnUS", "ToolbarLayouts", "", "ToolbarLabelSet", "EnUS"));
    EXPECT_EQ(nullptr, frame->getInputMode());
    EXPECT_EQ(nullptr, frame->getEditEventMapper());
    EXPECT_STREQ("Main", frame->menuLayoutName());
    // An empty toolbar layout string gives no layout names.
    EXPECT_EQ(0u, frame->toolbarLayoutNames().getItemCount());
}

TEST(Frame, SetInputModeSwitchesAndTellsTheView)
{
    FrameSetup s;
    ASSERT_TRUE(s.init());
    TestView* view = new TestView(&s.app);
    s.frame->setView(view);
    EV_EditEventMapper* defaultMapper = s.frame->getEditEventMapper();

    // The current mode in other letters: nothing happens.
    EXPECT_EQ(-1, s.frame->setInputMode("DEFAULT"));
    EXPECT_TRUE(view->m_masks.empty());

    // A real switch returns 1 and sends the view one AV_CHG_INPUTMODE notice.
    EXPECT_EQ(1, s.frame->setInputMode("vi"));
    EXPECT_STREQ("vi", s.frame->getInputMode());
    EXPECT_NE(defaultMapper, s.frame->getEditEventMapper());
    EXPECT_EQ((std::vector<AV_ChangeMask>{AV_CHG_INPUTMODE}), view->m_masks);

    // A mode made before is taken again, not made anew.
    EXPECT_EQ(1, s.frame->setInputMode("Default"));
    EXPECT_EQ(defaultMapper, s.frame->getEditEventMapper());
    EXPECT_EQ(2u, view->m_masks.size());

    // A name with no binding map makes nothing and keeps the mode.
    const size_t asked = s.bindings->m_asked.size();
    // An unknown name returns 0 after asking the binding set once more, and leaves the mode, the
    // mapper and the view alone.
    EXPECT_EQ(0, s.frame->setInputMode("nonesuch"));
    EXPECT_EQ(asked + 1, s.bindings->m_asked.size());
    EXPECT_STREQ("default", s.frame->getInputMode());
    EXPECT_EQ(defaultMapper, s.frame->getEditEventMapper());
    EXPECT_EQ(2u, view->m_masks.size());
    // A null name also returns 0.
    EXPECT_EQ(0, s.frame->setInputMode(nullptr));
}

TEST(Frame, SetInputModeWithoutViewOrEarlierSetUp)
{
    FrameSetup s;
    // No initialize: the first switch makes the modes.
    EXPECT_EQ(1, s.frame->setInputMode("emacs"));
    EXPECT_STREQ("emacs", s.frame->getInputMode());
    EXPECT_EQ(-1, s.frame->setInputMode("emacs"));
}

TEST(InputModes, ModesByNameIgnoringCase)
{
    // Neither map has a container; they are only used as distinct pointers.
    EV_EditBindingMap a(nullptr), b(nullptr);
    XAP_InputModes modes;
    // With no modes, there is no current map or name, and switching fails.
    EXPECT_EQ(nullptr, modes.getCurrentMap());
    EXPECT_EQ(nullptr, modes.getCurrentMapName());
    EXPECT_FALSE(modes.setCurrentMap("one"));

    ASSERT_TRUE(modes.createInputMode("One", &a));
    ASSERT_TRUE(modes.createInputMode("two", &b));
    // A second mode whose name differs only in case is accepted. The first mode created stays
    // current.
    ASSERT_TRUE(modes.createInputMode("ONE", &b));   // duplicates are kept
    EXPECT_STREQ("One", modes.getCurrentMapName());
    // Lookup ignores case and finds the first mode of that name, "One", not "ONE".
    EV_EditEventMapper* first = modes.getMapByName("one");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, modes.getCurrentMap());

    EXPECT_TRUE(modes.setCurrentMap("TWO"));
    EXPECT_STREQ("two", modes.getCurrentMapName());
    // Switching to an unknown name fails and keeps the current mode.
    EXPECT_FALSE(modes.setCurrentMap("three"));
    EXPECT_STREQ("two", modes.getCurrentMapName());
    // "one" again selects the first mode's mapper, not the one made for "ONE".
    EXPECT_TRUE(modes.setCurrentMap("one"));
    EXPECT_EQ(first, modes.getCurrentMap());
    EXPECT_EQ(nullptr, modes.getMapByName("three"));
}

TEST(Frame, ToolbarsAreMadeAndBuiltInLayoutOrder)
{
    FrameSetup s(Values{{"ToolbarLayouts", "FileEdit Format Table"}});
    ASSERT_TRUE(s.init());
    s.frame->createToolbars();
    // Toolbars come back in layout order, each built with the toolbar label set and synthesized
    // once.
    const std::vector<TestToolbar*> bars = s.frame->toolbars();
    ASSERT_EQ(3u, bars.size());
    const char* expected[] = {"FileEdit", "Format", "Table"};
    for (size_t k = 0; k < bars.size(); k++)
    {
        EXPECT_EQ(expected[k], bars[k]->m_layout);
        EXPECT_EQ("EnUS", bars[k]->m_labels);
        EXPECT_EQ(1, bars[k]->m_synthesized);
    }

    // A front end without toolbars gets none.
    FrameSetup none(Values{{"ToolbarLayouts", "FileEdit Format"}});
    ASSERT_TRUE(none.init());
    // This frame makes no toolbars, so createToolbars leaves the list empty.
    none.frame->m_makeToolbars = false;
    none.frame->createToolbars();
    EXPECT_TRUE(none.frame->toolbars().empty());
}

TEST(Frame, ViewKeyNamesTheDocument)
{
    TestApp app;
    NamedDocument* doc = new NamedDocument();
    TestFrame* frame = new TestFrame(&app, doc);
    TestFrame* clone = new TestFrame(frame);
    TestFrame* other = new TestFrame(&app, new NamedDocument());

    char expected[64];
    // The key is the document's address printed with %p. The cast to AD_Document* prints the
    // base-class pointer, which the frame holds.
    snprintf(expected, sizeof(expected), "%p", static_cast<void*>(static_cast<AD_Document*>(doc)));
    const std::string key = frame->getViewKey();
    EXPECT_EQ(expected, key);
    // A clone shares the document, so it has the same key; a frame with another document has a
    // different one.
    EXPECT_EQ(key, clone->getViewKey());
    EXPECT_NE(key, other->getViewKey());
    EXPECT_EQ(doc, clone->getCurrentDoc());
}

TEST(Frame, DestructionReleasesTheViewAndTheDocumentReference)
{
    TestApp app;
    NamedDocument* doc = new NamedDocument("kept.sqx");
    // This extra reference keeps the document alive after both frames have dropped theirs.
    doc->ref();   // the test's own reference
    TestFrame* frame = new TestFrame(&app, doc);
    TestFrame* clone = new TestFrame(frame);
    frame->setView(new TestView(&app));

    // Each frame is taken out of the application's list before it is deleted.
    ASSERT_TRUE(app.forgetFrame(frame));
    delete frame;
    ASSERT_TRUE(app.forgetFrame(clone));
    delete clone;
    // Still alive through the test's reference; the leak checker sees the rest.
    EXPECT_STREQ("kept.sqx", doc->getFilename());
    doc->unref();
}

TEST(Frame, BackupOfATitledDocumentLeavesItsNameAndChanges)
{
    TempDir tmp("frame-backup");
    ASSERT_TRUE(tmp.ok());
    TestApp app;
    const std::string name = tmp.path("x.doc");
    NamedDocument* doc = new NamedDocument(name);
    TestFrame* frame = new TestFrame(&app, doc);
    ASSERT_TRUE(doc->type("Unsaved words"));
    ASSERT_TRUE(doc->isDirty());

    // The backup is written under the document's name with ".bak" appended.
    ASSERT_EQ(STATUS_OK, frame->backup());
    const std::string written = readBinary(tmp.path("x.doc.bak"));
    EXPECT_NE(std::string::npos, written.find("Unsaved words")) << written;
    expectWellFormedXml(tmp.path("x.doc.bak"));
    // The document's own file still holds nothing.
    EXPECT_TRUE(readBinary(name).empty());   // the document itself is not written

    // The backup leaves the filename and the dirty flag as they were, and the last type is native.
    EXPECT_EQ(name, doc->getFilename());
    EXPECT_TRUE(doc->isDirty());
    EXPECT_EQ(FILETYPE_NATIVE, doc->getLastType());
}

TEST(Frame, BackupOfAnUntitledDocumentTakesTheUntitledTitle)
{
    TempDir tmp("frame-backup-untitled");
    ASSERT_TRUE(tmp.ok());
    TestApp app;
    // The untitled text points into the temporary directory, so with number 5 the backup goes to
    // Untitled5.bak there.
    app.m_strings.m_strings[XAP_STRING_ID_UNTITLED] = tmp.dir() + "/Untitled%d";
    NamedDocument* doc = new NamedDocument();
    TestFrame* frame = new TestFrame(&app, doc);
    frame->setUntitledNumber(5);
    ASSERT_TRUE(doc->type("draft"));

    ASSERT_EQ(STATUS_OK, frame->backup());
    EXPECT_NE(std::string::npos, readBinary(tmp.path("Untitled5.bak")).find("draft"));
    // The untitled document still has no filename after the backup.
    EXPECT_EQ(nullptr, doc->getFilename());
    EXPECT_TRUE(doc->isDirty());
}

TEST(Frame, BackupFailures)
{
    TestApp app;
    TestFrame* noDoc = new TestFrame(&app);
    // Without a document there is nothing to export.
    EXPECT_EQ(STATUS_NO_EXPORTER, noDoc->backup());

    TestFrame* unwritable = new TestFrame(&app, new NamedDocument("/nonexistent-dir/x.doc"));
    // A missing directory makes the write fail, and the filename is kept.
    EXPECT_EQ(STATUS_WRITE_FAILED, unwritable->backup());
    EXPECT_STREQ("/nonexistent-dir/x.doc", unwritable->getFilename());
}
