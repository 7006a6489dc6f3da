/*
 * Tests preference schemes and the preferences object that holds them, using the TestApp and
 * TestPrefs doubles. A scheme built with a preferences pointer reports each accepted change to the
 * listeners registered on that object. recordSignal stores those reports in a SignalLog, so tests
 * can count them and read the changed keys. The tests check how schemes store names, keys, values
 * and a tick counter. They also check how lookups fall back from the current scheme to the
 * built-in one, how the recent-file list is ordered and pruned, and how blocked changes and
 * removed listeners affect what is reported.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../common/temp_dir.h"
#include "shell_doubles.h"

namespace
{

// ---------------------------------------------------------------------------
// Schemes

TEST(PrefsScheme, NameIsCopiedAndEmptyMeansNone)
{
    XAP_PrefsScheme named(nullptr, "Mine");
    // An empty name reads back as null, just as no name does; setSchemeName still succeeds on a
    // scheme that has no name.
    XAP_PrefsScheme empty(nullptr, "");
    XAP_PrefsScheme none(nullptr, nullptr);
    EXPECT_STREQ("Mine", named.getSchemeName());
    EXPECT_EQ(nullptr, empty.getSchemeName());
    EXPECT_EQ(nullptr, none.getSchemeName());
    EXPECT_TRUE(none.setSchemeName("Other"));
    EXPECT_STREQ("Other", none.getSchemeName());
}

// Holds the keys of one report, in the order the changed table lists them.
struct Signal
{
    std::vector<std::string> keys;
};
// Has one entry per report; signals and apps line up by index.
struct SignalLog
{
    std::vector<Signal> signals;
    std::vector<XAP_App*> apps;
};

// Listener callback whose data must point to a SignalLog. It copies each changed key name into a
// std::string.
void recordSignal(XAP_App* app, XAP_Prefs*, UT_AlphaHashTable* changed, void* data)
{
    SignalLog* log = static_cast<SignalLog*>(data);
    Signal s;
    for (int k = 0; k < changed->getIndexCount(); k++)
        s.keys.push_back(changed->getNthEntryAlpha(k)->pszName);
    log->signals.push_back(s);
    log->apps.push_back(app);
}

TEST(PrefsScheme, CaseOnlyChangeKeepsTheOldTextRaisesTheTickAndTellsNobody)
{
    TestApp app;
    TestPrefs prefs(&app);
    SignalLog log;
    prefs.addListener(recordSignal, &log);
    // The scheme is tied to prefs, so its changes reach recordSignal with &app as the application.
    XAP_PrefsScheme scheme(&prefs, "s");

    EXPECT_TRUE(scheme.setValue("Colour", "Red"));
    EXPECT_EQ(1u, scheme.getTick());
    // RED differs from Red only in letter case. The test expects the stored text to stay "Red" and
    // no second report, yet the tick still rises to 2.
    EXPECT_TRUE(scheme.setValue("Colour", "RED"));
    EXPECT_EQ(2u, scheme.getTick());
    EXPECT_EQ("Red", valueOf(scheme, "Colour"));
    ASSERT_EQ(1u, log.signals.size());
    EXPECT_EQ(std::vector<std::string>{"Colour"}, log.signals[0].keys);
    EXPECT_EQ(&app, log.apps[0]);

    // A real change of text produces a second report and tick 3.
    EXPECT_TRUE(scheme.setValue("Colour", "Blue"));
    EXPECT_EQ("Blue", valueOf(scheme, "Colour"));
    EXPECT_EQ(2u, log.signals.size());
    EXPECT_EQ(3u, scheme.getTick());
}

// The file would carry only one of two keys that differ in letter case
// alone: the second is refused, and the first keeps its value.
TEST(PrefsScheme, KeyDifferingOnlyInCaseFromAHeldOneIsRefused)
{
    // This scheme has no preferences object, so no listener hears of its changes.
    XAP_PrefsScheme scheme(nullptr, "s");
    EXPECT_TRUE(scheme.setValue("zoom", "100"));
    // Refused because "zoom" is already held; only the exact original spelling can be set again.
    EXPECT_FALSE(scheme.setValue("Zoom", "200"));
    EXPECT_TRUE(scheme.setValue("alpha", "1"));
    EXPECT_TRUE(scheme.setValue("zoom", "150"));
    const char* v = nullptr;
    EXPECT_EQ("150", valueOf(scheme, "zoom"));
    EXPECT_FALSE(scheme.getValue("Zoom", &v));
    EXPECT_FALSE(scheme.getValue("ZOOM", &v));

    std::vector<std::string> keys;
    const char* key = nullptr;
    // Keys come back in sorted order, so "alpha", added later, comes first; the call returns false
    // past the last key, which ends the loop.
    for (unsigned n = 0; scheme.getNthValue(n, &key, nullptr); n++)
        keys.push_back(key);
    EXPECT_EQ((std::vector<std::string>{"alpha", "zoom"}), keys);
    EXPECT_FALSE(scheme.getNthValue(2, nullptr, nullptr));
}

// A key the file cannot hold as an attribute name, or that its reader
// takes as the scheme's name, is refused: nothing is stored, the tick
// stays and no listener hears of it.  Any XML name expat takes is kept.
TEST(PrefsScheme, KeysTheFileCannotHoldAreRefused)
{
    // Each case pairs a key with whether a scheme should accept it.
    const struct
    {
        const char* key;
        bool held;
    } cases[] = {
        {nullptr, false},
        {"", false},
        {"a b", false},
        {"x=\"1\" y", false},
        {"1st", false},
        {"-x", false},
        {".x", false},
        {"a\"b", false},
        {"a'b", false},
        {"a>b", false},
        {"a\tb", false},
        {"name", false},
        {"Name", false},
        {"NAME", false},
        {"nAmE", false},
        {"\xC2\xB7x", false},           // a middle dot may not begin a name
        {"\xF0\x90\x80\x80", false},    // beyond U+FFFF: no name character to expat
        {"ab\xC3", false},                // not UTF-8
        {"\xC3\xA9t\xC3\xA9", true},
        {"x\xC2\xB7", true},
        {"a:b", true},
        {":a", true},
        {"xmlns", true},
        {"xmlns:p", true},
        {"_x-1.2", true},
        {"name1", true},
        {"names", true},
        {"app", true},
    };
    TestApp app;
    TestPrefs prefs(&app);
    SignalLog log;
    prefs.addListener(recordSignal, &log);
    for (const auto& c : cases)
    {
        const std::string shown = c.key ? c.key : "(null)";
        // A fresh scheme for each case, so the tick, the key listing and the log start empty.
        XAP_PrefsScheme scheme(&prefs, "s");
        log.signals.clear();
        EXPECT_EQ(c.held, scheme.setValue(c.key, "v") != 0) << shown;
        EXPECT_EQ(c.held ? 1u : 0u, scheme.getTick()) << shown;
        EXPECT_EQ(c.held ? 1u : 0u, log.signals.size()) << shown;
        // Entry 0 exists only if the key was stored.
        EXPECT_EQ(c.held, scheme.getNthValue(0, nullptr, nullptr) != 0) << shown;
        if (c.key)
        {
            // The expectation takes "(none)" as valueOf's text for a key that is absent.
            EXPECT_EQ(c.held ? "v" : "(none)", valueOf(scheme, c.key)) << shown;
        }
        // setValueBool applies the same key rule as setValue.
        EXPECT_EQ(c.held, scheme.setValueBool(c.key, UT_TRUE) != 0) << shown;
    }
}

TEST(PrefsScheme, TruthValues)
{
    struct Case
    {
        const char* text;
        UT_Boolean found;
        UT_Boolean value;
    };
    // " 1" is found but reads false, so leading spaces are not skipped; an empty value counts as
    // not found at all.
    const Case cases[] = {
        {"1", UT_TRUE, UT_TRUE},  {"T", UT_TRUE, UT_TRUE},      {"true", UT_TRUE, UT_TRUE},
        {"Yes", UT_TRUE, UT_TRUE}, {"y", UT_TRUE, UT_TRUE},     {"0", UT_TRUE, UT_FALSE},
        {"no", UT_TRUE, UT_FALSE}, {"False", UT_TRUE, UT_FALSE}, {" 1", UT_TRUE, UT_FALSE},
        {"", UT_FALSE, UT_FALSE},
    };
    for (const Case& c : cases)
    {
        XAP_PrefsScheme scheme(nullptr, "s");
        scheme.setValue("k", c.text);
        // v starts as true so that a false result proves the call wrote to it.
        UT_Boolean v = UT_TRUE;
        EXPECT_EQ(c.found, scheme.getValueBool("k", &v)) << '"' << c.text << '"';
        EXPECT_EQ(c.value, v) << '"' << c.text << '"';
    }
    XAP_PrefsScheme scheme(nullptr, "s");
    UT_Boolean v = UT_TRUE;
    // For a missing key the call returns false and still sets v to false.
    EXPECT_FALSE(scheme.getValueBool("absent", &v));
    EXPECT_FALSE(v);
    // Booleans are stored as the text "1" or "0".
    scheme.setValueBool("on", UT_TRUE);
    scheme.setValueBool("off", UT_FALSE);
    const char* text = nullptr;
    scheme.getValue("on", &text);
    EXPECT_STREQ("1", text);
    scheme.getValue("off", &text);
    EXPECT_STREQ("0", text);
}

// ---------------------------------------------------------------------------
// Lookups and schemes of the preferences

TEST(Prefs, LookupsNeedBothACurrentAndABuiltinScheme)
{
    TestApp app;
    TestPrefs prefs(&app);
    const char* v = "untouched";
    UT_Boolean b = UT_TRUE;
    // With no built-in scheme, even a key that starts with debug is not found.
    EXPECT_FALSE(prefs.getPrefsValue("DeBuGFoo", &v));
    EXPECT_FALSE(prefs.getPrefsValueBool("DeBuGFoo", &b));

    // A current scheme that is not the built-in one is not enough.
    XAP_PrefsScheme* other = new XAP_PrefsScheme(&prefs, "Other");
    other->setValue("k", "v");
    prefs.addScheme(other);
    // The scheme name matches "Other" regardless of letter case.
    ASSERT_TRUE(prefs.setCurrentScheme("other"));
    EXPECT_FALSE(prefs.getPrefsValue("k", &v));
    EXPECT_STREQ("untouched", v);
}

TEST(Prefs, LookupsFallBackFromCurrentToBuiltinToDebugKeys)
{
    TestApp app;
    TestPrefs prefs(&app);
    prefs.addBuiltin({{"ZoomType", "Page"}, {"AutoSpell", "1"}, {"Flag", "1"}});
    // Passing UT_TRUE creates a custom scheme because only the built-in one exists.
    XAP_PrefsScheme* custom = prefs.getCurrentScheme(UT_TRUE);
    ASSERT_NE(nullptr, custom);
    custom->setValue("ZoomType", "Width");
    custom->setValue("Flag", "");

    const char* v = nullptr;
    EXPECT_EQ("Width", valueOf(prefs, "ZoomType"));
    EXPECT_EQ("1", valueOf(prefs, "AutoSpell"));
    // "debugThing" is held nowhere, yet it yields "", because keys that start with debug in any
    // letter case fall back to empty text.
    EXPECT_EQ("", valueOf(prefs, "debugThing"));
    v = "untouched";
    EXPECT_FALSE(prefs.getPrefsValue("Missing", &v));
    EXPECT_STREQ("untouched", v);
    EXPECT_FALSE(prefs.getPrefsValue("zoomtype", &v));   // keys are exact

    UT_Boolean b = UT_FALSE;
    // Present but empty in the current scheme: the built-in value counts.
    ASSERT_TRUE(prefs.getPrefsValueBool("Flag", &b));
    EXPECT_TRUE(b);
    b = UT_TRUE;
    // DEBUGX is found through the same fallback and reads false.
    ASSERT_TRUE(prefs.getPrefsValueBool("DEBUGX", &b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(prefs.getPrefsValueBool("Missing", &b));
}

TEST(Prefs, CreatingSwitchesFromBuiltinToOneCustomScheme)
{
    TestApp app;
    TestPrefs prefs(&app);
    // With only the built-in scheme, that scheme is the current one.
    XAP_PrefsScheme* builtin = prefs.addBuiltin();
    EXPECT_EQ(builtin, prefs.getCurrentScheme(UT_FALSE));
    XAP_PrefsScheme* custom = prefs.getCurrentScheme(UT_TRUE);
    ASSERT_NE(builtin, custom);
    EXPECT_STREQ("_custom_", custom->getSchemeName());
    EXPECT_EQ(custom, prefs.getCurrentScheme(UT_TRUE));

    // Back on the built-in scheme, the existing custom scheme is reused.
    ASSERT_TRUE(prefs.setCurrentScheme("_BUILTIN_"));
    EXPECT_EQ(custom, prefs.getCurrentScheme(UT_TRUE));
    // Indexes start at 0, so with two schemes index 2 is past the end.
    EXPECT_EQ(nullptr, prefs.getNthScheme(2));
    EXPECT_FALSE(prefs.setCurrentScheme("nothing"));
    // A failed switch leaves the current scheme unchanged.
    EXPECT_EQ(custom, prefs.getCurrentScheme(UT_FALSE));
}

TEST(Prefs, RecentFilesMoveToTheFrontAndArePruned)
{
    TestApp app;
    TestPrefs prefs(&app);
    // The list keeps at most 4 names by default.
    EXPECT_EQ(4u, prefs.getMaxRecent());
    prefs.addRecent("a.doc");
    prefs.addRecent("b.doc");
    prefs.addRecent("c.doc");
    std::string again = "a.doc";
    // A separate copy of the text is passed, so the match is by content. "a.doc" moves to position
    // 1 and the count stays at 3.
    prefs.addRecent(again.c_str());
    ASSERT_EQ(3u, prefs.getRecentCount());
    EXPECT_STREQ("a.doc", prefs.getRecent(1));
    EXPECT_STREQ("c.doc", prefs.getRecent(2));
    EXPECT_STREQ("b.doc", prefs.getRecent(3));
    // Positions start at 1; position 0 and any position past the count give null.
    EXPECT_EQ(nullptr, prefs.getRecent(0));
    EXPECT_EQ(nullptr, prefs.getRecent(4));

    prefs.addRecent("A.DOC");   // names are case-sensitive
    EXPECT_EQ(4u, prefs.getRecentCount());
    // The lower limit takes effect on the next add, which prunes the list from 4 names to 2.
    prefs.setMaxRecent(2);
    prefs.addRecent("d.doc");
    ASSERT_EQ(2u, prefs.getRecentCount());
    EXPECT_STREQ("d.doc", prefs.getRecent(1));
    EXPECT_STREQ("A.DOC", prefs.getRecent(2));

    prefs.removeRecent(1);
    EXPECT_STREQ("A.DOC", prefs.getRecent(1));
    // A position past the count is ignored.
    prefs.removeRecent(5);
    EXPECT_EQ(1u, prefs.getRecentCount());

    prefs.setMaxRecent(12);
    // Values above 9 are clamped to 9.
    EXPECT_EQ(9u, prefs.getMaxRecent());
    prefs.setMaxRecent(0);
    prefs.addRecent("e.doc");   // nothing is kept
    EXPECT_EQ(1u, prefs.getRecentCount());
}

// ---------------------------------------------------------------------------
// Listeners

void otherListener(XAP_App*, XAP_Prefs*, UT_AlphaHashTable*, void* data)
{
    // Counts its calls through the int that data points to.
    ++*static_cast<int*>(data);
}

TEST(Prefs, BlockedChangesAreToldOnceAtTheEnd)
{
    TestApp app;
    TestPrefs prefs(&app);
    XAP_PrefsScheme* builtin = prefs.addBuiltin();
    SignalLog log;
    prefs.addListener(recordSignal, &log);

    // From here until endBlockChange, changes are collected instead of reported.
    prefs.startBlockChange();
    builtin->setValue("b", "1");
    builtin->setValue("a", "1");
    builtin->setValue("b", "2");
    EXPECT_TRUE(log.signals.empty());
    prefs.endBlockChange();
    ASSERT_EQ(1u, log.signals.size());
    // Keys changed in the block are reported once, with the repeated "b" merged and the keys in
    // sorted order.
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), log.signals[0].keys);

    prefs.endBlockChange();   // not in a block: nothing
    EXPECT_EQ(1u, log.signals.size());

    // After the block ends, each change is reported immediately again.
    builtin->setValue("c", "1");
    ASSERT_EQ(2u, log.signals.size());
    EXPECT_EQ(std::vector<std::string>{"c"}, log.signals[1].keys);
}

TEST(Prefs, RemovingAListenerRemovesEveryRecordOfIt)
{
    TestApp app;
    TestPrefs prefs(&app);
    XAP_PrefsScheme* builtin = prefs.addBuiltin();
    int first = 0, second = 0;
    prefs.addListener(otherListener, &first);
    // Registering the same function and data twice makes it run twice per change.
    prefs.addListener(otherListener, &first);
    prefs.addListener(otherListener, &second);
    builtin->setValue("k", "1");
    EXPECT_EQ(2, first);
    EXPECT_EQ(1, second);

    // Removes both registrations that use &first, while the one using &second stays.
    prefs.removeListener(otherListener, &first);
    builtin->setValue("k", "2");
    EXPECT_EQ(2, first);
    EXPECT_EQ(2, second);

    prefs.addListener(otherListener, &first);
    prefs.removeListener(otherListener, nullptr);   // any data
    builtin->setValue("k", "3");
    EXPECT_EQ(2, first);
    EXPECT_EQ(2, second);
}

} // namespace
