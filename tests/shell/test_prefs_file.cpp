#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../common/command_run.h"
#include "../common/heap_bytes.h"
#include "../common/require.h"
#include "../common/short_names.h"
#include "../common/tags_in_blocks.h"
#include "../common/temp_dir.h"
#include "../common/xml_check.h"
#include "shell_doubles.h"
#include "ut_string.h"

namespace
{

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Preferences with a built-in scheme, a current custom scheme and recent files.
void fill(TestPrefs& prefs)
{
    prefs.addBuiltin({{"Zoom", "100"}, {"Units", "in"}, {"DeBuGTrace", "1"}});
    XAP_PrefsScheme* custom = prefs.getCurrentScheme(UT_TRUE);
    custom->setValue("Zoom", "100");          // as built in: not written
    custom->setValue("Units", "cm");
    custom->setValue("DeBuGTrace", "1");      // a debug key always is
    custom->setValue("Title", "Tab\there & \"<\xD0\x96>\"");
    prefs.setAutoSavePrefs(UT_FALSE);
    prefs.addRecent("/home/u/b&c.doc");
    prefs.addRecent("/home/u/\xD0\xB0.doc");
}

const char* const s_expected =
    "<!-- =====================================================================  -->\n"
    "<!-- This file contains Vendrel Preferences.  Vendrel is a suite of Open  -->\n"
    "<!-- Source desktop applications developed by Norvane, Inc.  Information  -->\n"
    "<!-- about this application can be found at http://www.norvane.example/     -->\n"
    "<!-- You should not edit this file by hand.                                 -->\n"
    "<!-- =====================================================================  -->\n"
    "\n"
    "\n"
    "<QelPreferences app=\"Vendrel\" ver=\"1.0\">\n"
    "\n"
    "\t<Select\n"
    "\t    scheme=\"_custom_\"\n"
    "\t    autosaveprefs=\"0\"\n"
    "\t    useenvlocale=\"1\"\n"
    "\t/>\n"
    "\n"
    "\t<!-- The following scheme, _builtin_, contains the built-in application\n"
    "\t**** defaults and adjusted by the installation system defaults.  This scheme\n"
    "\t**** is only written here as a reference.  Any schemes following this one\n"
    "\t**** only list values that deviate from the built-in values.\n"
    "\t**** Items values must observe XML encoding for double quote (&quot;),\n"
    "\t**** ampersand (&amp;), and angle brackets (&lt; and &gt;).\n"
    "\t-->\n"
    "\n"
    "\t<Scheme\n"
    "\t\tname=\"_builtin_\"\n"
    "\t\tDeBuGTrace=\"1\"\n"
    "\t\tUnits=\"in\"\n"
    "\t\tZoom=\"100\"\n"
    "\t\t/>\n"
    "\n"
    "\t<Scheme\n"
    "\t\tname=\"_custom_\"\n"
    "\t\tDeBuGTrace=\"1\"\n"
    "\t\tTitle=\"Tab&#x9;here &amp; &quot;&lt;&#x416;&gt;&quot;\"\n"
    "\t\tUnits=\"cm\"\n"
    "\t\t/>\n"
    "\n"
    "\t<Recent\n"
    "\t\tmax=\"4\"\n"
    "\t\tname1=\"/home/u/\xD0\xB0.doc\"\n"
    "\t\tname2=\"/home/u/b&amp;c.doc\"\n"
    "\t\t/>\n"
    "\n"
    "</QelPreferences>\n";

// A preferences file in a folder of its own: written by one preferences
// object, read back by a fresh one (back) of the same application.
struct PrefsRoundTrip
{
    explicit PrefsRoundTrip(const char* stem) : tmp(stem) {}
    std::string path() const { return tmp.path("prefs.xml"); }
    // Saves what fill put into preferences of their own.
    template <class Fill>
    bool save(Fill fill)
    {
        TestPrefs prefs(&app, path());
        fill(prefs);
        return prefs.savePrefsFile();
    }
    // Loads the file into back, whose built-in scheme has the given values.
    bool load(const std::vector<std::pair<const char*, const char*>>& builtin = {})
    {
        back.setPath(path());
        back.addBuiltin(builtin);
        return back.loadPrefsFile();
    }

    TempDir tmp;
    TestApp app;
    TestPrefs back{&app};
};

TEST(PrefsFile, IsWrittenLineForLineWithTextModeLineEnds)
{
    TempDir tmp("prefs-write");
    ASSERT_TRUE(tmp.ok());
    TestApp app;
    TestPrefs prefs(&app, tmp.path("prefs.xml"));
    fill(prefs);
    ASSERT_TRUE(prefs.savePrefsFile());
    const std::string bytes = readBinary(tmp.path("prefs.xml"));
    EXPECT_EQ(crlf(s_expected), bytes);
    expectWellFormedXml(tmp.path("prefs.xml"));

    // The header's rules and its padded lines keep their own widths.
    const std::vector<std::string> lines = splitLines(bytes);
    ASSERT_GE(lines.size(), 6u);
    const size_t widths[6] = {79, 77, 77, 79, 79, 79};
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(widths[k], lines[k].size()) << lines[k];
}

TEST(PrefsFile, RoundTripKeepsValuesSettingsAndRecentFiles)
{
    PrefsRoundTrip f("prefs-roundtrip");
    ASSERT_TRUE(f.tmp.ok());
    ASSERT_TRUE(f.save([](TestPrefs& prefs) {
        fill(prefs);
        prefs.getCurrentScheme(UT_FALSE)->setValue("Cyrillic", "\xD0\x9A\xD0\xB8\xD1\x97\xD0\xB2");
        prefs.getCurrentScheme(UT_FALSE)->setValue("Smile", "a\xF0\x9F\x98\x80" "b");
        prefs.getCurrentScheme(UT_FALSE)->setValue("Broken", "a\xC0\xAF" "b\xC3(");
    }));
    expectWellFormedXml(f.path());
    ASSERT_TRUE(f.load({{"Zoom", "100"}, {"Units", "in"}}));
    TestPrefs& back = f.back;

    XAP_PrefsScheme* current = back.getCurrentScheme(UT_FALSE);
    ASSERT_NE(nullptr, current);
    EXPECT_STREQ("_custom_", current->getSchemeName());
    const char* v = nullptr;
    EXPECT_EQ("Tab\there & \"<\xD0\x96>\"", valueOf(*current, "Title"));
    EXPECT_EQ("\xD0\x9A\xD0\xB8\xD1\x97\xD0\xB2", valueOf(*current, "Cyrillic"));
    EXPECT_EQ("a\xF0\x9F\x98\x80" "b", valueOf(*current, "Smile"));
    EXPECT_EQ("a\xEF\xBF\xBD\xEF\xBF\xBD" "b\xEF\xBF\xBD(", valueOf(*current, "Broken"));
    EXPECT_EQ("1", valueOf(*current, "DeBuGTrace"));
    EXPECT_FALSE(current->getValue("Zoom", &v));   // was as built in
    EXPECT_EQ("100", valueOf(back, "Zoom"));
    EXPECT_EQ("cm", valueOf(back, "Units"));

    EXPECT_FALSE(back.getAutoSavePrefs());
    EXPECT_TRUE(back.getUseEnvLocale());
    ASSERT_EQ(2u, back.getRecentCount());
    EXPECT_STREQ("/home/u/\xD0\xB0.doc", back.getRecent(1));
    EXPECT_STREQ("/home/u/b&c.doc", back.getRecent(2));
    // The file's built-in scheme is only a reference: the program's own stays.
    EXPECT_EQ(current, back.getNthScheme(1));
    EXPECT_EQ(nullptr, back.getNthScheme(2));
}

TEST(PrefsFile, SchemeNameWithATabReadsBackAsItWas)
{
    PrefsRoundTrip f("prefs-tabname");
    ASSERT_TRUE(f.tmp.ok());
    ASSERT_TRUE(f.save([](TestPrefs& prefs) {
        prefs.addBuiltin();
        XAP_PrefsScheme* mine = new XAP_PrefsScheme(&prefs, "My\tScheme & \"Co\"");
        mine->setValue("Zoom", "75");
        prefs.addScheme(mine);
        EXPECT_TRUE(prefs.setCurrentScheme(mine->getSchemeName()));
    }));
    ASSERT_TRUE(f.load());
    EXPECT_STREQ("My\tScheme & \"Co\"", f.back.getCurrentScheme()->getSchemeName());
}

TEST(PrefsFile, RecentNamesThatAreNotUtf8StillReadBack)
{
    PrefsRoundTrip f("prefs-latin1");
    ASSERT_TRUE(f.tmp.ok());
    const char* const latin1 = "/tmp/caf\xE9.doc";
    const char* const tabbed = "/tmp/a\tb.doc";
    ASSERT_TRUE(f.save([&](TestPrefs& prefs) {
        prefs.addBuiltin();
        prefs.addRecent(latin1);
        prefs.addRecent(tabbed);
        prefs.addRecent("/tmp/bell\a.doc");   // no XML can carry it: left out
    }));
    const std::string bytes = readBinary(f.path());
    EXPECT_NE(std::string::npos, bytes.find("name1=\"/tmp/a&#x9;b.doc\""));
    EXPECT_NE(std::string::npos, bytes.find("name2=\"/tmp/caf&#xe9;.doc\""));

    ASSERT_TRUE(f.load());
    ASSERT_EQ(2u, f.back.getRecentCount());
    EXPECT_STREQ(tabbed, f.back.getRecent(1));
    EXPECT_STREQ("/tmp/caf\xC3\xA9.doc", f.back.getRecent(2));   // read as Latin-1
}

TEST(PrefsFile, AnotherReaderAcceptsTheFile)
{
    if (std::system("python3 -c 'import xml.dom.minidom' >/dev/null 2>&1") != 0)
        LEKVANO_MISSING("python3 is not available");
    TempDir tmp("prefs-python");
    ASSERT_TRUE(tmp.ok());
    TestApp app;
    TestPrefs prefs(&app, tmp.path("prefs.xml"));
    fill(prefs);
    prefs.addRecent("/tmp/caf\xE9.doc");
    ASSERT_TRUE(prefs.savePrefsFile());

    const std::string script =
        "import sys, xml.dom.minidom as m\n"
        "d = m.parse(sys.argv[1]).documentElement\n"
        "s = d.getElementsByTagName('Scheme')[1]\n"
        "r = d.getElementsByTagName('Recent')[0]\n"
        "sys.stdout.write(d.getAttribute('app') + '|' + s.getAttribute('Title') + '|' + r.getAttribute('name1'))\n";
    const std::string scriptPath = tmp.write("check.py", script);
    const std::string cmd = "python3 " + scriptPath + " " + tmp.path("prefs.xml");
    const CommandRun r = runCommand(cmd);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("Vendrel|Tab\there & \"<\xD0\x96>\"|/tmp/caf\xC3\xA9.doc", r.output);
}

TEST(PrefsFile, SaveFailsWithoutAPathOrARoom)
{
    TestApp app;
    TestPrefs noPath(&app);
    noPath.addBuiltin();
    EXPECT_FALSE(noPath.savePrefsFile());
    TestPrefs noDir(&app, "/nonexistent-dir/prefs.xml");
    EXPECT_FALSE(noDir.savePrefsFile());
    // A full disk: the file opens, but its bytes cannot be stored.
    TestPrefs full(&app, "/dev/full");
    full.addBuiltin();
    EXPECT_FALSE(full.savePrefsFile());
}

// ---------------------------------------------------------------------------
// Reading hand-made files

const std::string s_head = "<QelPreferences app=\"vendrel\">\n<Select scheme=\"Mine\" autosaveprefs=\"0\" useenvlocale=\"yes\"/>\n";

struct LoadCase
{
    const char* name;
    std::string text;
    bool result;
};

TEST(PrefsFile, LoadResults)
{
    const std::string mine = "<Scheme name=\"Mine\" Zoom=\"75\"/>\n";
    const std::vector<LoadCase> cases = {
        {"complete", s_head + mine + "</QelPreferences>\n", true},
        {"elements in any case", "<qelpreferences APP=\"Vendrel\"><SELECT SCHEME=\"mine\"/><scheme NAME=\"MINE\"/></qelpreferences>", true},
        {"other application", "<QelPreferences app=\"Other\"><Select scheme=\"Mine\"/>" + mine + "</QelPreferences>", false},
        {"no select", "<QelPreferences app=\"Vendrel\">" + mine + "</QelPreferences>", false},
        {"select without scheme", "<QelPreferences><Select autosaveprefs=\"1\"/>" + mine + "</QelPreferences>", false},
        {"select with empty scheme", "<QelPreferences><Select scheme=\"\"/>" + mine + "</QelPreferences>", false},
        {"no root", "<Other><Select scheme=\"Mine\"/>" + mine + "</Other>", false},
        {"selected scheme missing", s_head + "</QelPreferences>", false},
        {"malformed", s_head + mine + "<Recent", false},
        {"no file content", "", false},
        {"scheme named like built-in skipped", s_head + "<Scheme name=\"_BUILTIN_\" Zoom=\"1\"/>" + mine + "</QelPreferences>", true},
        {"scheme without name skipped", s_head + "<Scheme Zoom=\"1\"/>" + mine + "</QelPreferences>", true},
        {"second scheme of a name skipped", s_head + mine + "<Scheme name=\"mine\" Zoom=\"2\"/></QelPreferences>", true},
    };
    TempDir tmp("prefs-load");
    ASSERT_TRUE(tmp.ok());
    TestApp app;
    for (const LoadCase& c : cases)
    {
        TestPrefs prefs(&app, tmp.write("p.xml", c.text));
        prefs.addBuiltin({{"Zoom", "100"}});
        EXPECT_EQ(c.result, prefs.loadPrefsFile() == UT_TRUE) << c.name;
        if (!c.result)
            continue;
        // The skipped schemes left nothing behind: "Mine" is the second scheme.
        ASSERT_NE(nullptr, prefs.getNthScheme(1)) << c.name;
        EXPECT_EQ(nullptr, prefs.getNthScheme(2)) << c.name;
        const char* v = nullptr;
        ASSERT_TRUE(prefs.getPrefsValue("Zoom", &v)) << c.name;
        EXPECT_STREQ(std::string(c.text).find("Zoom=\"75\"") != std::string::npos ? "75" : "100", v) << c.name;
    }
}

// An empty value is a value: one whose key the built-in scheme lacks is
// written and read back; one the built-in scheme holds differently is
// written too, and one it holds alike is not.
TEST(PrefsFile, EmptyValuesSurviveSaveAndLoad)
{
    TempDir tmp("prefs-empty");
    ASSERT_TRUE(tmp.ok());
    TestApp app;
    const std::vector<std::pair<const char*, const char*>> builtin = {{"Zoom", "100"}, {"Blank", ""}};
    TestPrefs prefs(&app, tmp.write("p.xml", s_head +
                                                 "<Scheme name=\"Mine\" a0=\"\" a1=\"x\" Zoom=\"\" Blank=\"\"/>\n"
                                                 "</QelPreferences>\n"));
    prefs.addBuiltin(builtin);
    ASSERT_TRUE(prefs.loadPrefsFile());
    EXPECT_EQ("", valueOf(*prefs.getScheme("Mine"), "a0"));
    prefs.setPath(tmp.path("saved.xml"));
    ASSERT_TRUE(prefs.savePrefsFile());
    // Only the built-in scheme's own Blank is written.
    const std::string saved = readBinary(tmp.path("saved.xml"));
    EXPECT_EQ(saved.find("Blank="), saved.rfind("Blank="));

    TestPrefs back(&app, tmp.path("saved.xml"));
    back.addBuiltin(builtin);
    ASSERT_TRUE(back.loadPrefsFile());
    const XAP_PrefsScheme& mine = *back.getScheme("Mine");
    EXPECT_EQ("", valueOf(mine, "a0"));
    EXPECT_EQ("x", valueOf(mine, "a1"));
    EXPECT_EQ("", valueOf(mine, "Zoom"));
    EXPECT_EQ("(none)", valueOf(mine, "Blank"));
    EXPECT_EQ("", valueOf(back, "Blank"));
}

// A key the file could not hold, or that its reader would take as the
// scheme's name, is refused where it is set, in a scheme that is not the
// current one; the saves after it succeed and read back what is held.
// Unusual names the reader takes as they are (a colon, "xmlns", letters
// beyond ASCII) are held and read back.
TEST(PrefsFile, KeysTheFileCannotHoldNeverReachIt)
{
    const struct
    {
        const char* key;
        bool held;
    } cases[] = {
        {"Name", false},
        {"NAME", false},
        {"name", false},
        {"x=\"1\" y", false},
        {"a b", false},
        {"1st", false},
        {"", false},
        {"KEPT", false},   // Kept is held already
        {"a:b", true},
        {"xmlns", true},
        {"xmlns:p", true},
        {"\xC3\xA9t\xC3\xA9", true},
        {"x\xC2\xB7", true},
        {"name1", true},
    };
    TempDir tmp("prefs-keys");
    ASSERT_TRUE(tmp.ok());
    TestApp app;
    for (const auto& c : cases)
    {
        TestPrefs prefs(&app, tmp.path("prefs.xml"));
        prefs.addBuiltin({{"Zoom", "100"}});
        prefs.getCurrentScheme(UT_TRUE)->setValue("Units", "cm");
        XAP_PrefsScheme* other = new XAP_PrefsScheme(&prefs, "Other");
        ASSERT_TRUE(prefs.addScheme(other));
        EXPECT_TRUE(other->setValue("Kept", "1"));
        EXPECT_EQ(c.held, other->setValue(c.key, "Renamed") != 0) << c.key;
        ASSERT_TRUE(prefs.savePrefsFile()) << c.key;

        TestPrefs back(&app, tmp.path("prefs.xml"));
        back.addBuiltin({{"Zoom", "100"}});
        ASSERT_TRUE(back.loadPrefsFile()) << c.key;
        EXPECT_STREQ("_custom_", back.getCurrentScheme()->getSchemeName()) << c.key;
        EXPECT_EQ(nullptr, back.getScheme("Renamed")) << c.key;
        const XAP_PrefsScheme* read = back.getScheme("Other");
        ASSERT_NE(nullptr, read) << c.key;
        std::vector<std::string> keys;
        const char* key = nullptr;
        for (unsigned n = 0; read->getNthValue(n, &key, nullptr); n++)
            keys.push_back(key);
        std::vector<std::string> expected = {"Kept"};
        if (c.held)
        {
            expected.push_back(c.key);
            std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
                return UT_stricmp(a.c_str(), b.c_str()) < 0;
            });
        }
        EXPECT_EQ(expected, keys) << c.key;
        EXPECT_EQ("1", valueOf(*read, "Kept")) << c.key;
    }

    // Keys of a hand-made file that differ in letter case alone: the first
    // is held, and the file saves and reads back.
    TestPrefs prefs(&app, tmp.write("p.xml", s_head + "<Scheme name=\"Mine\" Zoom=\"75\" zoom=\"80\"/>\n</QelPreferences>\n"));
    prefs.addBuiltin({{"Zoom", "100"}});
    ASSERT_TRUE(prefs.loadPrefsFile());
    EXPECT_EQ("75", valueOf(*prefs.getScheme("Mine"), "Zoom"));
    EXPECT_EQ("(none)", valueOf(*prefs.getScheme("Mine"), "zoom"));
    EXPECT_TRUE(prefs.savePrefsFile());
}

TEST(PrefsFile, LoadFailsWithoutAPathOrAFile)
{
    TestApp app;
    TestPrefs noPath(&app);
    EXPECT_FALSE(noPath.loadPrefsFile());
    TestPrefs missing(&app, "/nonexistent-dir/prefs.xml");
    EXPECT_FALSE(missing.loadPrefsFile());
}

TEST(PrefsFile, SettingsReadBeforeAFailureStay)
{
    TempDir tmp("prefs-partial");
    ASSERT_TRUE(tmp.ok());
    TestApp app;
    TestPrefs prefs(&app, tmp.write("p.xml", s_head + "<Recent name1=\"x.doc\"/><Broken"));
    prefs.addBuiltin();
    EXPECT_FALSE(prefs.loadPrefsFile());
    EXPECT_FALSE(prefs.getAutoSavePrefs());
    EXPECT_FALSE(prefs.getUseEnvLocale());   // only a leading '1' is true here
    EXPECT_EQ(1u, prefs.getRecentCount());
}

// The kept count read from a file is clamped as the setter clamps it, so a
// file cannot make the list keep thousands of names.
TEST(PrefsFile, RecentElementClampsTheKeptCountAsTheSetterDoes)
{
    const struct
    {
        const char* max;
        unsigned int kept;
    } cases[] = {{"3", 3}, {"12", 9}, {"99999999999999999999", 9}, {"-5", 0}};
    TempDir tmp("prefs-recent");
    ASSERT_TRUE(tmp.ok());
    for (const auto& c : cases)
    {
        std::string text = s_head + "<Scheme name=\"Mine\"/><Recent max=\"" + c.max + "\"";
        for (int k = 1; k <= 2000; k++)
            text += " name" + std::to_string(k) + "=\"f" + std::to_string(k) + "\"";
        text += " NAMEx=\"last\"/></QelPreferences>";
        TestApp app;
        TestPrefs prefs(&app, tmp.write("p.xml", text));
        prefs.addBuiltin();
        ASSERT_TRUE(prefs.loadPrefsFile()) << c.max;
        EXPECT_EQ(c.kept, prefs.getMaxRecent()) << c.max;
        ASSERT_EQ(c.kept, prefs.getRecentCount()) << c.max;
        if (c.kept > 0)
        {
            EXPECT_STREQ("f1", prefs.getRecent(1));
            EXPECT_STREQ(("f" + std::to_string(c.kept)).c_str(), prefs.getRecent(c.kept));
        }
    }
}

TEST(PrefsFile, ReadingTellsListenersOfTheSchemesValues)
{
    TempDir tmp("prefs-listen");
    ASSERT_TRUE(tmp.ok());
    TestApp app;
    TestPrefs prefs(&app, tmp.write("p.xml", s_head + "<Scheme name=\"Mine\" a=\"1\" b=\"2\"/></QelPreferences>"));
    prefs.addBuiltin();
    int told = 0;
    prefs.addListener([](XAP_App*, XAP_Prefs*, UT_AlphaHashTable*, void* d) { ++*static_cast<int*>(d); }, &told);
    ASSERT_TRUE(prefs.loadPrefsFile());
    EXPECT_EQ(2, told);
}

// A valid file of exactly size bytes: a comment pads it.
std::string fileOfSize(size_t size)
{
    const std::string body = s_head + "<Scheme name=\"Mine\" Zoom=\"75\"/>\n<!--";
    const std::string tail = "-->\n</QelPreferences>\n";
    return body + std::string(size - body.size() - tail.size(), 'x') + tail;
}

TEST(PrefsFile, FileOfExactlyOneBlock)
{
    TempDir tmp("prefs-block");
    ASSERT_TRUE(tmp.ok());
    TestApp app;
    const std::string whole = fileOfSize(4096);
    ASSERT_EQ(4096u, whole.size());
    TestPrefs prefs(&app, tmp.write("p.xml", whole));
    prefs.addBuiltin();
    EXPECT_TRUE(prefs.loadPrefsFile());

    // The empty last block still tells the reader the document has ended.
    std::string cut = fileOfSize(4100).substr(0, 4096 - 8) + "<Recent ";
    ASSERT_EQ(4096u, cut.size());
    TestPrefs cutPrefs(&app, tmp.write("cut.xml", cut));
    cutPrefs.addBuiltin();
    EXPECT_FALSE(cutPrefs.loadPrefsFile());

    TestPrefs longer(&app, tmp.write("long.xml", fileOfSize(3 * 4096 + 17)));
    longer.addBuiltin();
    EXPECT_TRUE(longer.loadPrefsFile());
}

// The cost of reading as the preferences saw it.
struct CountingPrefs : TestPrefs
{
    using TestPrefs::TestPrefs;
    using XAP_Prefs::_lastReadCost;
    using XAP_Prefs::_lastReadCounts;
    using XAP_Prefs::_schemeNamesCompared;
    using XAP_Prefs::_setReadBudget;
    using XAP_Prefs::_schemeIndexChanges;
};

// Each scheme's name is checked against the earlier ones by one comparison,
// not one per earlier scheme; a name met again in other letter case is
// still skipped.
TEST(PrefsFile, ManySchemesAreFoundByName)
{
    TempDir tmp("prefs-schemes");
    ASSERT_TRUE(tmp.ok());
    TestApp app;
    const int count = 64000;
    std::string text = s_head + "<Scheme name=\"Mine\"/>\n";
    for (int k = 0; k < count; k++)
        text += "<Scheme name=\"s" + std::to_string(k) + "\" Zoom=\"" + std::to_string(k) + "\"/>\n";
    text += "<Scheme name=\"S17\" Zoom=\"again\"/>\n</QelPreferences>\n";
    CountingPrefs prefs(&app, tmp.write("p.xml", text));
    prefs.addBuiltin();
    ASSERT_TRUE(prefs.loadPrefsFile());
    // The built-in scheme, "Mine" and the numbered ones.
    EXPECT_NE(nullptr, prefs.getNthScheme(count + 1));
    EXPECT_EQ(nullptr, prefs.getNthScheme(count + 2));
    EXPECT_EQ("17", valueOf(*prefs.getScheme("s17"), "Zoom"));
    EXPECT_LE(prefs._schemeNamesCompared(), 2u * count);
}

// Lookups ignore case, find the first of a name, and follow renames.
TEST(PrefsFile, SchemesByNameFollowRenames)
{
    TestApp app;
    TestPrefs prefs(&app);
    XAP_PrefsScheme* first = new XAP_PrefsScheme(&prefs, "Mine");
    XAP_PrefsScheme* second = new XAP_PrefsScheme(&prefs, "MINE");
    XAP_PrefsScheme* unnamed = new XAP_PrefsScheme(&prefs, nullptr);
    ASSERT_TRUE(prefs.addScheme(first));
    ASSERT_TRUE(prefs.addScheme(second));
    ASSERT_TRUE(prefs.addScheme(unnamed));
    EXPECT_EQ(first, prefs.getScheme("mIne"));
    EXPECT_EQ(nullptr, prefs.getScheme(""));
    EXPECT_EQ(nullptr, prefs.getScheme(nullptr));

    first->setSchemeName("Old");
    EXPECT_EQ(second, prefs.getScheme("mine"));
    EXPECT_EQ(first, prefs.getScheme("OLD"));
    unnamed->setSchemeName("mine");
    EXPECT_EQ(second, prefs.getScheme("Mine"));
    second->setSchemeName(nullptr);
    EXPECT_EQ(unnamed, prefs.getScheme("Mine"));
    EXPECT_TRUE(prefs.setCurrentScheme("old"));
    EXPECT_EQ(first, prefs.getCurrentScheme());
    // Back to a name a later scheme holds: the earlier one is found again.
    first->setSchemeName("mINE");
    EXPECT_EQ(first, prefs.getScheme("mine"));
    EXPECT_EQ(nullptr, prefs.getScheme("old"));
}

// A rename moves that one scheme in the index: among many schemes a rename
// and a lookup cost a few steps each, not one per scheme.
TEST(PrefsFile, RenameAndLookupCostTheSameAmongManySchemes)
{
    TestApp app;
    CountingPrefs prefs(&app);
    const int count = 30000;
    std::vector<XAP_PrefsScheme*> schemes;
    for (int k = 0; k < count; k++)
    {
        schemes.push_back(new XAP_PrefsScheme(&prefs, ("s" + std::to_string(k)).c_str()));
        ASSERT_TRUE(prefs.addScheme(schemes.back()));
    }
    const uint64_t indexedBefore = prefs._schemeIndexChanges();
    const uint64_t comparedBefore = prefs._schemeNamesCompared();
    const int renames = 1000;
    for (int k = 0; k < renames; k++)
    {
        // Every other one takes the name of a later scheme, which it hides.
        const std::string name =
            k % 2 == 0 ? "S" + std::to_string(count - 1 - k) : "r" + std::to_string(k);
        schemes[k]->setSchemeName(name.c_str());
        ASSERT_EQ(schemes[k], prefs.getScheme(name.c_str())) << name;
    }
    EXPECT_LE(prefs._schemeIndexChanges() - indexedBefore, 2u * renames);
    EXPECT_LE(prefs._schemeNamesCompared() - comparedBefore, 1u * renames);
}

// The first scheme of a name in the order added is the one found, whatever
// renames came before: renames among a few names, back and forth, in other
// letter case and to no name, checked against a plain search.
TEST(PrefsFile, LookupsAfterRandomRenamesFindTheFirstOfTheName)
{
    const char* const names[] = {"a", "A", "b", "B", "c", "d", "", nullptr};
    const int nameCount = static_cast<int>(sizeof(names) / sizeof(names[0]));
    TestApp app;
    TestPrefs prefs(&app);
    std::mt19937 random(42);
    std::vector<XAP_PrefsScheme*> schemes;
    const auto firstNamed = [&schemes](const char* name) -> XAP_PrefsScheme* {
        for (XAP_PrefsScheme* scheme : schemes)
            if (name && scheme->getSchemeName() && UT_stricmp(scheme->getSchemeName(), name) == 0)
                return scheme;
        return nullptr;
    };
    for (int step = 0; step < 4000; step++)
    {
        const char* name = names[random() % nameCount];
        if (schemes.size() < 12 && random() % 4 == 0)
        {
            schemes.push_back(new XAP_PrefsScheme(&prefs, name));
            ASSERT_TRUE(prefs.addScheme(schemes.back()));
        }
        else if (!schemes.empty())
            schemes[random() % schemes.size()]->setSchemeName(name);
        for (const char* looked : names)
            ASSERT_EQ(firstNamed(looked), prefs.getScheme(looked))
                << "step " << step << ", looking for " << (looked ? looked : "(null)");
    }
}

// A huge attribute name is scanned a few times over, not once for every
// 4 KB of it.
TEST(PrefsFile, HugeNameIsReadInGrowingBlocks)
{
    TempDir tmp("prefs-huge");
    ASSERT_TRUE(tmp.ok());
    TestApp app;
    const std::string key(2u << 20, 'k');
    const std::string text = s_head + "<Scheme name=\"Mine\" " + key + "=\"1\"/>\n</QelPreferences>\n";
    CountingPrefs prefs(&app, tmp.write("p.xml", text));
    prefs.addBuiltin();
    ASSERT_TRUE(prefs.loadPrefsFile());
    EXPECT_EQ("1", valueOf(*prefs.getScheme("Mine"), key.c_str()));
    EXPECT_LE(prefs._lastReadCounts().blocks, 12u);
    EXPECT_LE(prefs._lastReadCounts().bytesScanned, 3 * text.size());
}

// A DOCTYPE is refused where it starts, before expat keeps any of its
// declarations or expands an entity: nothing after it is read, the file
// fails to load, and the read asked for no block past the first.
TEST(PrefsFile, DoctypeIsRefusedBeforeItsDeclarations)
{
    TempDir tmp("prefs-doctype");
    ASSERT_TRUE(tmp.ok());
    TestApp app;
    std::string attlists;
    for (int k = 0; k < 20000; k++)
        attlists += "<!ATTLIST x" + std::to_string(k) + " a CDATA \"v\">\n";
    std::string references;
    for (int k = 0; k < 1000; k++)
        references += "&e;";
    const std::string scheme = "<Scheme name=\"Mine\" Zoom=\"1\"/>\n</QelPreferences>\n";
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"declarations", "<!DOCTYPE QelPreferences [\n" + attlists + "]>\n" + s_head + scheme},
        {"an entity expanded in a value",
         "<!DOCTYPE QelPreferences [<!ENTITY e \"" + std::string(10000, 'e') + "\">]>\n" +
             std::string(200000, ' ') + s_head + "<Scheme name=\"Mine\" Zoom=\"" + references + "\"/>\n" +
             "</QelPreferences>\n"},
        {"no internal subset", "<!DOCTYPE QelPreferences SYSTEM \"prefs.dtd\">\n" + s_head + scheme},
    };
    for (const auto& c : cases)
    {
        CountingPrefs prefs(&app, tmp.write("p.xml", c.text));
        prefs.addBuiltin();
        EXPECT_FALSE(prefs.loadPrefsFile()) << c.name;
        EXPECT_EQ(nullptr, prefs.getScheme("Mine")) << c.name;
        EXPECT_EQ(1u, prefs._lastReadCounts().blocks) << c.name;
        EXPECT_EQ(0u, prefs._lastReadCost()) << c.name;
    }
}

// The read counts what it adds and the names expat keeps for the whole
// parse, and fails once past its budget: a file of many distinct element
// or attribute names fails as a file of as many schemes does, and the
// same elements under one name load.  The count follows what the schemes
// hold by the allocator within a factor of two.
TEST(PrefsFile, ReadIsBoundedByWhatItKeeps)
{
    TempDir tmp("prefs-budget");
    ASSERT_TRUE(tmp.ok());
    TestApp app;
    const uint64_t budget = 4u << 20;
    auto numbered = [](const char* format, int n) {
        std::string text = s_head + "<Scheme name=\"Mine\"/>\n";
        char buf[128];
        for (int k = 0; k < n; k++)
        {
            std::snprintf(buf, sizeof buf, format, k);
            text += buf;
        }
        return text + "</QelPreferences>\n";
    };
    const struct
    {
        const char* name;
        std::string text;
        bool loads;
    } cases[] = {
        {"element names", numbered("<x%d/>", 40000), false},
        {"attribute names", numbered("<x a%d=\"\"/>", 40000), false},
        {"one name", numbered("<x a=\"%d\"/>", 40000), true},
        {"schemes", numbered("<Scheme name=\"s%d\" Zoom=\"100\"/>", 10000), false},
    };
    for (const auto& c : cases)
    {
        CountingPrefs prefs(&app, tmp.write("p.xml", c.text));
        prefs.addBuiltin();
        prefs._setReadBudget(budget);
        EXPECT_EQ(c.loads, prefs.loadPrefsFile() != 0) << c.name;
        // Refused near the budget (before the next block, whose bytes
        // expat would hold, would pass it), not for another reason.
        EXPECT_EQ(c.loads, prefs._lastReadCost() < budget - (64u << 10)) << c.name << " " << prefs._lastReadCost();
    }

    CountingPrefs prefs(&app, tmp.write("p.xml", numbered("<Scheme name=\"s%d\" Zoom=\"100\"/>", 5000)));
    prefs.addBuiltin();
    const int64_t before = static_cast<int64_t>(lekvano_test::heapBytesInUse());
    ASSERT_TRUE(prefs.loadPrefsFile());
    const uint64_t held = static_cast<uint64_t>(static_cast<int64_t>(lekvano_test::heapBytesInUse()) - before);
    EXPECT_LE(prefs._lastReadCost(), 2 * held);
    EXPECT_LE(held, 2 * prefs._lastReadCost());
}

// A save whose file the reader, with the same budget, would refuse, or
// would read as something other than what is held, fails and leaves the
// file that was there as it was; a save that succeeds loads.  The budget
// is small so that small files show it: at the full one 100,000 schemes of
// 20 short values, a value of 45 MB that escapes to three times that, or
// 1,000,000 keys in one scheme are what pass it.  The reader skips a
// scheme without a name and the second of a name in any case, and then
// may select another scheme than the current one.
TEST(PrefsFile, SaveTheReaderWouldRefuseFailsAndKeepsTheOldFile)
{
    const uint64_t budget = 1u << 20;
    const auto schemes = [](int count) {
        return [count](TestPrefs& prefs) {
            for (int k = 0; k < count; k++)
            {
                XAP_PrefsScheme* scheme = new XAP_PrefsScheme(&prefs, ("s" + std::to_string(k)).c_str());
                for (int v = 0; v < 20; v++)
                    scheme->setValue(("key" + std::to_string(v)).c_str(), "value");
                prefs.addScheme(scheme);
            }
        };
    };
    const auto value = [](size_t count, const std::string& unit) {
        return [count, unit](TestPrefs& prefs) {
            std::string text;
            for (size_t k = 0; k < count; k++)
                text += unit;
            prefs.getCurrentScheme(UT_TRUE)->setValue("Long", text.c_str());
        };
    };
    const auto keys = [](int count) {
        return [count](TestPrefs& prefs) {
            XAP_PrefsScheme* scheme = prefs.getCurrentScheme(UT_TRUE);
            for (int k = 0; k < count; k++)
                scheme->setValue(("key" + std::to_string(k)).c_str(), "1");
        };
    };
    const auto mineAnd = [](const char* name) {
        return [name](TestPrefs& prefs) {
            for (const char* added : {"Mine", name})
                prefs.addScheme(new XAP_PrefsScheme(&prefs, added));
            prefs.setCurrentScheme("Mine");
        };
    };
    const struct
    {
        const char* name;
        std::function<void(TestPrefs&)> fill;
        bool saves;
    } cases[] = {
        {"a second scheme of a name in other case", mineAnd("MINE"), false},
        {"a second scheme of the same name", mineAnd("Mine"), false},
        {"a scheme without a name", mineAnd(nullptr), false},
        {"the current scheme hidden by an earlier one of its name",
         [mineAnd](TestPrefs& prefs) {
             mineAnd("Other")(prefs);
             prefs.setCurrentScheme("Other");
             prefs.getNthScheme(2)->setSchemeName("mine");
         },
         false},
        {"another scheme", mineAnd("Yours"), true},
        {"more recent names than are kept",
         [](TestPrefs& prefs) {
             for (const char* name : {"a.doc", "b.doc", "c.doc"})
                 prefs.addRecent(name);
             prefs.setMaxRecent(2);
         },
         true},
        {"a few schemes", schemes(10), true},
        {"many schemes", schemes(2000), false},
        {"a value that fits", value(50000, "x"), true},
        {"a value escaped past the budget", value(200000, "\xD0\x96"), false},
        {"a few keys", keys(100), true},
        {"many keys in one scheme", keys(40000), false},
    };
    TempDir tmp("prefs-refused");
    ASSERT_TRUE(tmp.ok());
    TestApp app;
    for (const auto& c : cases)
    {
        const std::string old = "the file saved before\n";
        const std::string path = tmp.write("p.xml", old);
        CountingPrefs prefs(&app, path);
        prefs.addBuiltin({{"Zoom", "100"}});
        prefs._setReadBudget(budget);
        c.fill(prefs);
        EXPECT_EQ(c.saves, prefs.savePrefsFile() != 0) << c.name;
        if (!c.saves)
        {
            EXPECT_TRUE(readBinary(path) == old) << c.name;   // not printed: it may be megabytes
            continue;
        }
        CountingPrefs back(&app, path);
        back.addBuiltin({{"Zoom", "100"}});
        back._setReadBudget(budget);
        ASSERT_TRUE(back.loadPrefsFile()) << c.name;
        EXPECT_STREQ(prefs.getCurrentScheme()->getSchemeName(), back.getCurrentScheme()->getSchemeName()) << c.name;
        EXPECT_EQ(std::min(prefs.getRecentCount(), prefs.getMaxRecent()), back.getRecentCount()) << c.name;
    }

    // Without a current scheme the file would select none, and fail to load.
    const std::string path = tmp.write("p.xml", "old");
    TestPrefs unselected(&app, path);
    unselected.addScheme(new XAP_PrefsScheme(&unselected, "_builtin_"));
    EXPECT_FALSE(unselected.savePrefsFile());
    EXPECT_EQ("old", readBinary(path));
}

// A scheme of more keys than the budget pays for fails while its tag is
// read, at the same point whether expat would refuse the tag at its end (a
// key given twice) or accept it: expat enters every name of a tag in its
// tables before it checks the tag.  Expat has looked at the keys the budget
// pays for (over 200 bytes each, for under 8 bytes of input) twice at
// most, never at the whole tag.  A value or key longer than about a
// quarter of the budget fails before its tag ends too, expat having looked
// at that quarter twice at most; a value of an eighth loads.
TEST(PrefsFile, TagIsCountedBeforeItEnds)
{
    TempDir tmp("prefs-tag");
    ASSERT_TRUE(tmp.ok());
    TestApp app;
    const uint64_t budget = 8u << 20;
    auto scheme = [](const std::string& attributes) {
        return s_head + "<Scheme name=\"Mine\"" + attributes + "/>\n</QelPreferences>\n";
    };
    const std::string names = lekvano_test::attributesOfNames(200000);
    const uint64_t keysPaid = 8 * (budget / 200);
    const struct
    {
        const char* name;
        std::string text;
        uint64_t scanned; // at most, when refused
    } cases[] = {
        {"keys", scheme(names), 2 * keysPaid},
        {"keys, one again", scheme(names + " a=\"\""), 2 * keysPaid},
        {"a long value", scheme(" Zoom=\"" + std::string(budget * 3 / 8, 'v') + "\""), 2 * (budget / 4) + 8192},
        {"a long key", scheme(" " + std::string(budget * 3 / 8, 'k') + "=\"1\""), 2 * (budget / 4) + 8192},
        {"a value of an eighth", scheme(" Zoom=\"" + std::string(budget / 8, 'v') + "\""), 0},
    };
    std::vector<uint64_t> scanned;
    for (const auto& c : cases)
    {
        CountingPrefs prefs(&app, tmp.write("p.xml", c.text));
        prefs.addBuiltin();
        prefs._setReadBudget(budget);
        const bool loads = c.scanned == 0;
        EXPECT_EQ(loads, prefs.loadPrefsFile() != 0) << c.name;
        EXPECT_EQ(loads, prefs.getScheme("Mine") != nullptr) << c.name;
        scanned.push_back(prefs._lastReadCounts().bytesScanned);
        if (!loads)
        {
            EXPECT_LE(scanned.back(), c.scanned) << c.name;
        }
    }
    EXPECT_EQ(scanned[0], scanned[1]);
}

// The names a start tag adds stay for the whole read, so each tag counts
// against what the budget leaves after the earlier ones, however the tags
// fall into blocks: three tags of 6,000 new names (some 1.3 MB each as
// expat reads one, 1.1 MB kept) under a budget of 3 MiB that pays for two.
// expat never reads the third, whether the three come in one block or
// each in a block of its own; under four times the budget the file loads.
TEST(PrefsFile, TagsOfOneBlockCountAgainstOneBudget)
{
    TempDir tmp("prefs-block");
    ASSERT_TRUE(tmp.ok());
    TestApp app;
    const uint64_t budget = 3u << 20;
    for (bool oneBlock : {true, false})
    {
        const lekvano_test::TagLayout tags = lekvano_test::tagsOfNewNames(
            s_head, "\n<Scheme name=\"Mine\"/>\n</QelPreferences>\n", 3, 6000, oneBlock);
        if (oneBlock)
        {
            ASSERT_LT(tags.tagsEnd, 512u << 10);
        }
        const std::string path = tmp.write("p.xml", tags.text);
        CountingPrefs prefs(&app, path);
        prefs.addBuiltin();
        prefs._setReadBudget(budget);
        EXPECT_FALSE(prefs.loadPrefsFile()) << oneBlock;
        EXPECT_LE(prefs._lastReadCounts().parsed, tags.lastTag) << oneBlock;

        CountingPrefs roomy(&app, path);
        roomy.addBuiltin();
        roomy._setReadBudget(4 * budget);
        EXPECT_TRUE(roomy.loadPrefsFile()) << oneBlock;
    }
}

// Text in UTF-16, little- or big-endian, with a byte-order mark or
// without; ASCII as it is.
std::string utf16(const std::u16string& text, bool little, bool mark)
{
    std::string out;
    if (mark)
        out += little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t c : text)
    {
        const char low = static_cast<char>(c & 0xFF);
        const char high = static_cast<char>(c >> 8);
        out += little ? low : high;
        out += little ? high : low;
    }
    return out;
}

std::u16string wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// expat takes a text whose first or second byte is zero as UTF-16, mark or
// none, and the read counts it as expat reads it, whatever it starts with:
// a scheme of 2,000 keys (some 600 KB of a budget of 1 MiB) loads, and a
// tag of 27,000 new names (6 MB as expat would read it) under a budget of
// 4 MiB is refused before expat has it whole.  Each name is three CJK
// letters, the first U+4E3E, whose bytes hold '>' and none '<'.
TEST(PrefsFile, Utf16IsCountedAsExpatReadsIt)
{
    TempDir tmp("prefs-utf16");
    ASSERT_TRUE(tmp.ok());
    TestApp app;
    std::string keys;
    for (int k = 0; k < 2000; k++)
        keys += " Key" + std::to_string(k) + "=\"value " + std::to_string(k) + "\"";
    const std::u16string sound = wide(s_head + "<Scheme name=\"Mine\"" + keys + "/>\n</QelPreferences>\n");
    std::u16string names;
    for (char16_t k = 0; k < 27000; k++)
        names += u" \u4E3E" + std::u16string{char16_t(0x4E40 + k / 192), char16_t(0x4E40 + k % 192)} + u"=\"\"";
    const std::u16string hostile =
        wide(s_head + "<Scheme name=\"Mine\"") + names + wide("/>\n</QelPreferences>\n");
    for (const char* lead : {"\n", " ", ""})
        for (bool little : {true, false})
            for (bool mark : {false, true})
            {
                const std::string what = std::string(little ? "LE" : "BE") + (mark ? " mark" : "") +
                                         " lead " + std::to_string(std::string(lead).size());
                CountingPrefs prefs(&app, tmp.write("p.xml", utf16(wide(lead) + sound, little, mark)));
                prefs.addBuiltin();
                prefs._setReadBudget(1u << 20);
                EXPECT_TRUE(prefs.loadPrefsFile()) << what;
                XAP_PrefsScheme* mine = prefs.getScheme("Mine");
                EXPECT_EQ("value 1999", mine ? valueOf(*mine, "Key1999") : "") << what;

                const std::string text = utf16(wide(lead) + hostile, little, mark);
                CountingPrefs bomb(&app, tmp.write("p.xml", text));
                bomb.addBuiltin();
                bomb._setReadBudget(4u << 20);
                EXPECT_FALSE(bomb.loadPrefsFile()) << what;
                EXPECT_LE(bomb._lastReadCounts().parsed, text.find(utf16(u"<Scheme", little, false))) << what;
                EXPECT_LT(bomb._lastReadCounts().bytesScanned, text.size()) << what;
            }
    // Under a budget that pays for the names, they load.
    CountingPrefs roomy(&app, tmp.write("p.xml", utf16(u"\n" + hostile, true, false)));
    roomy.addBuiltin();
    roomy._setReadBudget(16u << 20);
    EXPECT_TRUE(roomy.loadPrefsFile());
}

// ---------------------------------------------------------------------------
// System defaults

TEST(PrefsFile, SystemDefaultsGoIntoTheBuiltinScheme)
{
    TempDir tmp("prefs-sysdefaults");
    ASSERT_TRUE(tmp.ok());
    const std::string path = tmp.write("sys.xml",
        "<Defaults>\n"
        "  <SystemDefaults name=\"ignored\" Zoom=\"150\" Units=\"cm\"/>\n"
        "  <Other Zoom=\"1\"/>\n"
        "  <systemdefaults Lang=\"uk-UA\"/>\n"
        "</Defaults>\n");
    TestApp app;
    TestPrefs prefs(&app);
    EXPECT_FALSE(prefs.loadSystemDefaultPrefsFile(path.c_str()));   // no built-in scheme yet
    XAP_PrefsScheme* builtin = prefs.addBuiltin({{"Zoom", "100"}});
    ASSERT_TRUE(prefs.loadSystemDefaultPrefsFile(path.c_str()));
    const char* v = nullptr;
    EXPECT_EQ("150", valueOf(*builtin, "Zoom"));
    EXPECT_EQ("cm", valueOf(*builtin, "Units"));
    EXPECT_EQ("uk-UA", valueOf(*builtin, "Lang"));
    EXPECT_FALSE(builtin->getValue("name", &v));

    EXPECT_FALSE(prefs.loadSystemDefaultPrefsFile(tmp.path("missing.xml").c_str()));
    EXPECT_FALSE(prefs.loadSystemDefaultPrefsFile(tmp.write("bad.xml", "<SystemDefaults a=\"1\"").c_str()));
}

} // namespace
