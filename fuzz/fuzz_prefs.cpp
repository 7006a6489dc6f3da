// The preferences reader on arbitrary bytes, as the preferences file and as
// a system defaults file.  A file that loads must save, and what was saved
// must load again with the same selection, settings and recent files.  The
// first line of the bytes is also set as a key: one that setValue takes
// must save and read back, and one it refuses must leave nothing behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_tmp.h"
#include "xap_App.h"
#include "xap_Prefs.h"

namespace
{

class FuzzApp : public XAP_App
{
public:
    FuzzApp() : XAP_App(nullptr, "Vendrel") {}
    XAP_DialogFactory* getDialogFactory() override { return nullptr; }
    const XAP_StringSet* getStringSet() const override { return nullptr; }
    const char* getUserPrivateDirectory() override { return nullptr; }
};

class FuzzPrefs : public XAP_Prefs
{
public:
    FuzzPrefs(XAP_App* app, const std::string& path) : XAP_Prefs(app), m_path(path)
    {
        XAP_PrefsScheme* builtin = new XAP_PrefsScheme(this, "_builtin_");
        builtin->setValue("Zoom", "100");
        addScheme(builtin);
    }
    const char* getBuiltinSchemeName() const override { return "_builtin_"; }
    const char* getPrefsPathname() const override { return m_path.c_str(); }
    void setPath(const std::string& path) { m_path = path; }

private:
    std::string m_path;
};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkSameState(FuzzPrefs& a, FuzzPrefs& b)
{
    check(a.getAutoSavePrefs() == b.getAutoSavePrefs());
    check(a.getUseEnvLocale() == b.getUseEnvLocale());
    check(a.getMaxRecent() == b.getMaxRecent());
    check(a.getRecentCount() == b.getRecentCount());
    for (UT_uint32 k = 1; k <= a.getRecentCount(); k++)
        check(std::strcmp(a.getRecent(k), b.getRecent(k)) == 0);
    check(std::strcmp(a.getCurrentScheme()->getSchemeName(), b.getCurrentScheme()->getSchemeName()) == 0);
}

// The bytes up to the first line end or zero byte.
std::string firstLine(const uint8_t* data, size_t size)
{
    const char* p = reinterpret_cast<const char*>(data);
    const void* eol = std::memchr(p, '\n', size);
    return std::string(p, eol ? static_cast<const char*>(eol) : p + size).c_str();
}

void checkKeySaves(FuzzApp& app, const std::string& path, const std::string& key)
{
    FuzzPrefs prefs(&app, path);
    prefs.setCurrentScheme("_builtin_");
    XAP_PrefsScheme* custom = prefs.getCurrentScheme(UT_TRUE);
    const bool held = custom->setValue(key.c_str(), "v");
    const char* stored = nullptr;
    check(held == (custom->getValue(key.c_str(), &stored) != 0));
    check(prefs.savePrefsFile());
    FuzzPrefs again(&app, path);
    check(again.loadPrefsFile());
    checkSameState(prefs, again);
    const XAP_PrefsScheme* read = again.getCurrentScheme();
    check(held == (read->getValue(key.c_str(), &stored) != 0));
    fuzz::removeFile(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_in = fuzz::scratchPath("prefs.xml");
    static const std::string s_out = fuzz::scratchPath("saved.xml");

    if (!fuzz::writeFile(s_in, data, size))
        return 0;
    FuzzApp app;
    FuzzPrefs defaults(&app, s_in);
    defaults.loadSystemDefaultPrefsFile(s_in.c_str());

    FuzzPrefs prefs(&app, s_in);
    if (prefs.loadPrefsFile())
    {
        const char* value = nullptr;
        check(prefs.getPrefsValue("DeBuGAny", &value));
        prefs.getPrefsValue("Zoom", &value);
        prefs.setPath(s_out);
        check(prefs.savePrefsFile());
        FuzzPrefs again(&app, s_out);
        check(again.loadPrefsFile());
        checkSameState(prefs, again);
        fuzz::removeFile(s_out);
    }
    fuzz::removeFile(s_in);
    checkKeySaves(app, s_out, firstLine(data, size));
    return 0;
}
