// The application object of a front end: it owns the application-wide
// services (preferences, custom word list, edit methods, key bindings, menu
// and toolbar action sets), keeps the open frames with their clone groups,
// remembers the last focussed frame and keeps the table of running modeless
// dialogs.  There is one such object; getApp() finds it.
//
// The build-information strings are class-static: they exist, and the
// exporters read them, whether or not an application object is ever made.
#ifndef LEKVANO_XAP_APP_H
#define LEKVANO_XAP_APP_H

#include <array>

#include "ut_hash.h"
#include "ut_types.h"
#include "ut_vector.h"

class AV_View;
class EV_EditBindingMap;
class EV_EditMethodContainer;
class EV_Menu_ActionSet;
class EV_Toolbar_ActionSet;
class XAP_Args;
class XAP_DialogFactory;
class XAP_Dialog_Modeless;
class XAP_Dictionary;
class XAP_Frame;
class XAP_Prefs;

// The front end's key bindings: a binding map by name.
class XAP_BindingSet
{
public:
    virtual ~XAP_BindingSet() {}
    // Null when there is no map of that name.
    virtual EV_EditBindingMap* getMap(const char* name) = 0;
};

typedef UT_uint32 XAP_String_Id;

// The front end's texts by number.  Number 1 is the title of a document
// without a file name: a format whose one "%d" takes the untitled number.
const XAP_String_Id XAP_STRING_ID_UNTITLED = 1;

class XAP_StringSet
{
public:
    virtual ~XAP_StringSet() {}
    // Null when there is no text of that number.
    virtual const char* getValue(XAP_String_Id id) const = 0;
};

class XAP_App
{
public:
    // Both pointers are kept as given, not copied.  The new object is the
    // one getApp() returns.
    XAP_App(XAP_Args* args, const char* appName);
    // Saves the custom word list before anything is deleted.
    virtual ~XAP_App();
    XAP_App(const XAP_App&) = delete;
    XAP_App& operator=(const XAP_App&) = delete;

    static XAP_App* getApp() { return m_pApp; }

    // Loads the custom word list from the private directory.
    virtual UT_Boolean initialize();

    // Frames: the application owns them.  A frame made as a clone of
    // another joins (or starts) the group of frames of that document.
    virtual UT_Boolean rememberFrame(XAP_Frame* pFrame, XAP_Frame* pCloneOf = nullptr);
    // Leaves the frame to its caller; the rest of its group is renumbered.
    virtual UT_Boolean forgetFrame(XAP_Frame* pFrame);
    virtual UT_Boolean forgetClones(XAP_Frame* pFrame);
    // The frame's group, in order; UT_FALSE (and an empty vector) when the
    // frame's document has no group or memory ran out.
    virtual UT_Boolean getClones(UT_Vector* pvClonesCopy, XAP_Frame* pFrame);

    // The front end's: its dialog factory, its texts and the user's private
    // directory (where the custom word list lives).
    virtual XAP_DialogFactory* getDialogFactory() = 0;
    virtual const XAP_StringSet* getStringSet() const = 0;
    virtual const char* getUserPrivateDirectory() = 0;

    virtual const char* getVendrelLibDir() const { return m_szVendrelLibDir; }
    virtual void setViewSelection(AV_View* pView) {}
    virtual AV_View* getViewSelection() { return nullptr; }

    // "<name> (<web host>)" in a buffer shared by every call.
    const char* getApplicationTitleForTitleBar();
    const char* getApplicationName() const { return m_szAppName; }
    EV_EditMethodContainer* getEditMethodContainer() const { return m_pEMC; }
    EV_Menu_ActionSet* getMenuActionSet() const { return m_pMenuActionSet; }
    EV_Toolbar_ActionSet* getToolbarActionSet() const { return m_pToolbarActionSet; }
    // Null until a front end has made its preferences.
    XAP_Prefs* getPrefs() const { return m_pPrefs; }
    // Null without a binding set or a map of that name.
    EV_EditBindingMap* getBindingMap(const char* name);

    // UT_FALSE without a word list.
    UT_Boolean addWordToDict(const UT_UCS2Char* word, unsigned int len);
    UT_Boolean isWordInDict(const UT_UCS2Char* word, unsigned int len) const;
    // UT_FALSE without preferences.
    UT_Boolean getPrefsValue(const char* key, const char** value) const;
    UT_Boolean getPrefsValueBool(const char* key, UT_Boolean* value) const;

    UT_Boolean updateClones(XAP_Frame* pFrame);
    unsigned int getFrameCount() const { return m_vecFrames.getItemCount(); }
    // Null when index is not below the count.
    XAP_Frame* getFrame(unsigned int index) const;
    UT_sint32 findFrame(XAP_Frame* pFrame) const;
    // The first frame whose file name equals fileName ignoring case; frames
    // without a file name never match, nor does an empty name.
    UT_sint32 findFrame(const char* fileName) const;
    XAP_Frame* findValidFrame() const { return getFrame(0); }

    // Keeps the frame only while it is one of the application's, and tells
    // the modeless dialogs which frame is active.
    void rememberFocussedFrame(void* pFrame);
    UT_sint32 safefindFrame(XAP_Frame* pFrame) const;
    void clearLastFocussedFrame() { m_lastFocussedFrame = nullptr; }
    // Null once the frame was forgotten.
    XAP_Frame* getLastFocussedFrame() const;

    // Running modeless dialogs: a table of a fixed number of rows.
    static const int NUM_MODELESSID = 40;
    void clearIdTable();
    // UT_FALSE, and nothing written, when every row is taken.
    UT_Boolean rememberModelessId(UT_sint32 id, XAP_Dialog_Modeless* pDialog);
    UT_Boolean forgetModelessId(UT_sint32 id);
    UT_Boolean isModelessRunning(UT_sint32 id) const;
    // The dialog of a row, row 0 to NUM_MODELESSID - 1; null otherwise.
    XAP_Dialog_Modeless* getModelessDialog(int row) const;
    void closeModelessDlgs();
    void notifyModelessDlgsOfActiveFrame(XAP_Frame* pFrame);
    void notifyModelessDlgsCloseFrame(XAP_Frame* pFrame);

    // Fixed when the program is built (qel_ver.cpp); never changed or freed
    // by their readers.  A reader takes a null pointer as an empty string.
    static const char* s_szBuild_ID;
    static const char* s_szBuild_Version;
    static const char* s_szBuild_Options;
    static const char* s_szBuild_Target;
    static const char* s_szBuild_CompileTime;
    static const char* s_szBuild_CompileDate;

protected:
    // Stores a copy; a null or empty directory leaves none.
    void _setVendrelLibDir(const char* dir);

    static XAP_App* m_pApp;

    XAP_Args* m_pArgs;
    const char* m_szAppName;
    char* m_szVendrelLibDir;
    EV_EditMethodContainer* m_pEMC;
    XAP_BindingSet* m_pBindingSet;
    EV_Menu_ActionSet* m_pMenuActionSet;
    EV_Toolbar_ActionSet* m_pToolbarActionSet;
    XAP_Dictionary* m_pDict;
    XAP_Prefs* m_pPrefs;
    UT_Vector m_vecFrames;
    // View key of a document -> UT_Vector of its frames, or null once the
    // group has dissolved.  Entries are never removed.
    UT_HashTable m_hashClones;
    XAP_Frame* m_lastFocussedFrame;

private:
    struct ModelessRow
    {
        UT_sint32 id;   // -1 for a free row
        XAP_Dialog_Modeless* pDialog;
    };

    // The group of the document the frame shows, or null.
    UT_Vector* _findGroup(XAP_Frame* pFrame) const;
    static void _renumber(UT_Vector* pGroup, XAP_Frame* pSkip);

    std::array<ModelessRow, NUM_MODELESSID> m_IdTable;
};

// The product's web site, named in the banners of the native, HTML and LaTeX
// files and in the title bar.  Kept short (at most 21 characters) so that
// every banner line keeps its fixed width.
extern const char* const XAP_BUILD_WEBSITE;

#endif
