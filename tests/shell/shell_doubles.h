// Test subclasses of the shell's bases: each supplies only the front-end
// operations the base code calls.
#ifndef LEKVANO_TESTS_SHELL_SHELL_DOUBLES_H
#define LEKVANO_TESTS_SHELL_SHELL_DOUBLES_H

#include <string>
#include <utility>
#include <vector>

#include "xap_App.h"
#include "xap_Prefs.h"
#include "xav_View.h"

class TestApp : public XAP_App
{
public:
    explicit TestApp(const char* name = "Vendrel") : XAP_App(nullptr, name) {}
};

// Built-in scheme "_builtin_"; the file path is whatever the test sets.
class TestPrefs : public XAP_Prefs
{
public:
    explicit TestPrefs(XAP_App* app, std::string path = "") : XAP_Prefs(app), m_path(std::move(path)) {}

    const char* getBuiltinSchemeName() const override { return "_builtin_"; }
    const char* getPrefsPathname() const override { return m_path.empty() ? nullptr : m_path.c_str(); }

    void setPath(const std::string& path) { m_path = path; }

    // Adds the built-in scheme with the given values and makes it current.
    XAP_PrefsScheme* addBuiltin(const std::vector<std::pair<const char*, const char*>>& values = {})
    {
        XAP_PrefsScheme* scheme = new XAP_PrefsScheme(this, "_builtin_");
        for (const auto& kv : values)
            scheme->setValue(kv.first, kv.second);
        addScheme(scheme);
        setCurrentScheme("_builtin_");
        return scheme;
    }

private:
    std::string m_path;
};

// Records every change mask and passes it on to the view's listeners.
class TestView : public AV_View
{
public:
    explicit TestView(XAP_App* app = nullptr, void* parentData = nullptr) : AV_View(app, parentData) {}

    void notifyChange(AV_ChangeMask mask) override
    {
        m_masks.push_back(mask);
        notifyListeners(mask);
    }

    std::vector<AV_ChangeMask> m_masks;
};

#endif
