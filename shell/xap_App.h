// The application object of a front end.  The build-information strings are
// class-static: they exist, and the exporters read them, whether or not an
// application object is ever made.  So far an object holds what the
// preferences need: the application's name, which their file carries and
// checks.
#ifndef LEKVANO_XAP_APP_H
#define LEKVANO_XAP_APP_H

class XAP_Args;
class XAP_Prefs;

class XAP_App
{
public:
    // Both pointers are kept as given, not copied.
    XAP_App(XAP_Args* args, const char* appName)
        : m_pArgs(args), m_szAppName(appName), m_pPrefs(nullptr)
    {
    }
    virtual ~XAP_App() {}
    XAP_App(const XAP_App&) = delete;
    XAP_App& operator=(const XAP_App&) = delete;

    const char* getApplicationName() const { return m_szAppName; }
    // Null until a front end has made its preferences.
    XAP_Prefs* getPrefs() const { return m_pPrefs; }

    // Fixed when the program is built (qel_ver.cpp); never changed or freed
    // by their readers.  A reader takes a null pointer as an empty string.
    static const char* s_szBuild_ID;
    static const char* s_szBuild_Version;
    static const char* s_szBuild_Options;
    static const char* s_szBuild_Target;
    static const char* s_szBuild_CompileTime;
    static const char* s_szBuild_CompileDate;

protected:
    XAP_Args* m_pArgs;
    const char* m_szAppName;
    XAP_Prefs* m_pPrefs;
};

// The product's web site, named in the banners of the native, HTML and LaTeX
// files.  Kept short (at most 21 characters) so that every banner line keeps
// its fixed width.
extern const char* const XAP_BUILD_WEBSITE;

#endif
