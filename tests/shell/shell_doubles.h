// Test subclasses of the shell's bases: each supplies only the front-end
// operations the base code calls.
#ifndef LEKVANO_TESTS_SHELL_SHELL_DOUBLES_H
#define LEKVANO_TESTS_SHELL_SHELL_DOUBLES_H

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ev_EditBinding.h"
#include "pd_Document.h"
#include "xap_App.h"
#include "xap_DialogFactory.h"
#include "xap_Frame.h"
#include "xap_Prefs.h"
#include "xav_View.h"

// A fresh empty document; a name makes it look as if loaded from that file.
class NamedDocument : public PD_Document
{
public:
    explicit NamedDocument(const std::string& name = "")
    {
        newDocument();
        if (!name.empty())
            m_szFilename = strdup(name.c_str());
    }
    // Types the text at the end of the document, which makes it dirty.
    bool type(const std::string& text)
    {
        DocPos end = 0;
        if (!getBounds(UT_TRUE, end))
            return false;
        const std::u16string wide(text.begin(), text.end());
        return insertSpan(end, reinterpret_cast<const UT_UCS2Char*>(wide.data()),
                          static_cast<unsigned int>(wide.size()));
    }
};

// Text 1 is the untitled format, as a front end has it.
class TestStringSet : public XAP_StringSet
{
public:
    TestStringSet() { m_strings[XAP_STRING_ID_UNTITLED] = "Untitled%d"; }
    const char* getValue(XAP_String_Id id) const override
    {
        auto it = m_strings.find(id);
        return it == m_strings.end() ? nullptr : it->second.c_str();
    }
    std::map<XAP_String_Id, std::string> m_strings;
};

// Binding maps by exact name, each made on the first add.
class TestBindingSet : public XAP_BindingSet
{
public:
    EV_EditBindingMap* getMap(const char* name) override
    {
        m_asked.push_back(name ? name : "(null)");
        auto it = m_maps.find(name ? name : "");
        return it == m_maps.end() ? nullptr : it->second.get();
    }
    EV_EditBindingMap* add(const std::string& name)
    {
        m_maps[name].reset(new EV_EditBindingMap(nullptr));
        return m_maps[name].get();
    }
    std::map<std::string, std::unique_ptr<EV_EditBindingMap>> m_maps;
    std::vector<std::string> m_asked;
};

// The dialog table of the tests: one row of each persistence kind, the
// message box as id 1.
enum TestDialogId
{
    TEST_DLG_MESSAGE = XAP_DIALOG_ID_MESSAGE,
    TEST_DLG_PLAIN = 2,       // non-persistent
    TEST_DLG_FRAME = 3,       // frame-persistent
    TEST_DLG_APP = 4,         // application-persistent
    TEST_DLG_APP_ALSO = 5,    // kind 4
    TEST_DLG_MODELESS = 6
};

// What the message boxes of a test saw; runModal stores `answer` when set.
struct MessageBoxLog
{
    std::vector<std::string> messages;
    std::vector<XAP_Dialog_MessageBox::tButtons> buttons;
    std::vector<XAP_Frame*> frames;
    bool scripted = false;
    XAP_Dialog_MessageBox::tAnswer answer = XAP_Dialog_MessageBox::a_OK;
};

// Dialogs made and not yet deleted, of every test class below.
inline int& liveTestDialogs()
{
    static int count = 0;
    return count;
}

template <class Base>
class TestDialog : public Base
{
public:
    TestDialog(XAP_DialogFactory* f, XAP_Dialog_Id id) : Base(f, id) { liveTestDialogs()++; }
    ~TestDialog() override { liveTestDialogs()--; }
    void runModal(XAP_Frame*) override {}
    static XAP_Dialog* make(XAP_DialogFactory* f, XAP_Dialog_Id id) { return new TestDialog(f, id); }
};

template <class Base>
class TestKeptDialog : public TestDialog<Base>
{
public:
    using TestDialog<Base>::TestDialog;
    bool inUse() const { return this->m_bInUse; }
    static XAP_Dialog* make(XAP_DialogFactory* f, XAP_Dialog_Id id) { return new TestKeptDialog(f, id); }
};

class TestMessageBox : public TestDialog<XAP_Dialog_MessageBox>
{
public:
    using TestDialog::TestDialog;
    static MessageBoxLog& log()
    {
        static MessageBoxLog s_log;
        return s_log;
    }
    void runModal(XAP_Frame* frame) override
    {
        log().messages.push_back(m_szMessage ? m_szMessage : "(none)");
        log().buttons.push_back(m_buttons);
        log().frames.push_back(frame);
        if (log().scripted)
            m_answer = log().answer;
    }
    const char* message() const { return m_szMessage; }
    static XAP_Dialog* make(XAP_DialogFactory* f, XAP_Dialog_Id id) { return new TestMessageBox(f, id); }
};

// Records what the application tells it; closing takes it from the
// application's table.
class TestModeless : public TestDialog<XAP_Dialog_Modeless>
{
public:
    using TestDialog::TestDialog;
    void notifyActiveFrame(XAP_Frame* frame) override { m_active.push_back(frame); }
    void notifyCloseFrame(XAP_Frame* frame) override { m_closed.push_back(frame); }
    void destroy() override
    {
        m_destroyed++;
        modeless_cleanup();
    }
    static XAP_Dialog* make(XAP_DialogFactory* f, XAP_Dialog_Id id) { return new TestModeless(f, id); }

    std::vector<XAP_Frame*> m_active;
    std::vector<XAP_Frame*> m_closed;
    int m_destroyed = 0;
};

inline const XAP_DialogFactory::_dlg_table* testDialogTable(int* rows)
{
    static const XAP_DialogFactory::_dlg_table table[] = {
        {TEST_DLG_MESSAGE, XAP_DLGT_NON_PERSISTENT, TestMessageBox::make},
        {TEST_DLG_PLAIN, XAP_DLGT_NON_PERSISTENT, TestDialog<XAP_Dialog_NonPersistent>::make},
        {TEST_DLG_FRAME, XAP_DLGT_FRAME_PERSISTENT, TestKeptDialog<XAP_Dialog_FramePersistent>::make},
        {TEST_DLG_APP, XAP_DLGT_APP_PERSISTENT, TestKeptDialog<XAP_Dialog_AppPersistent>::make},
        {TEST_DLG_APP_ALSO, XAP_DLGT_APP_PERSISTENT_ALSO, TestKeptDialog<XAP_Dialog_AppPersistent>::make},
        {TEST_DLG_MODELESS, XAP_DLGT_APP_PERSISTENT, TestModeless::make},
    };
    if (rows)
        *rows = static_cast<int>(sizeof(table) / sizeof(table[0]));
    return table;
}

inline int testDialogRows()
{
    int rows = 0;
    testDialogTable(&rows);
    return rows;
}

class TestApp : public XAP_App
{
public:
    explicit TestApp(const char* name = "Vendrel")
        : XAP_App(nullptr, name), m_pFactory(new XAP_DialogFactory(this, testDialogRows(), testDialogTable(nullptr)))
    {
    }

    XAP_DialogFactory* getDialogFactory() override { return m_pFactory.get(); }
    const XAP_StringSet* getStringSet() const override { return &m_strings; }
    const char* getUserPrivateDirectory() override { return m_privateDir.empty() ? nullptr : m_privateDir.c_str(); }

    // Each of these hands the service over to the application.
    void setPrefs(XAP_Prefs* p) { m_pPrefs = p; }
    void setBindingSet(XAP_BindingSet* b) { m_pBindingSet = b; }
    void setLibDir(const char* dir) { _setVendrelLibDir(dir); }

    TestStringSet m_strings;
    std::string m_privateDir;

private:
    std::unique_ptr<XAP_DialogFactory> m_pFactory;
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

// What a lookup finds for the key: its text, "(null)" for a null one, or
// "(none)" when the lookup fails.
inline std::string foundText(bool found, const char* value)
{
    return !found ? "(none)" : value ? value : "(null)";
}
inline std::string valueOf(const XAP_PrefsScheme& scheme, const char* key)
{
    const char* v = nullptr;
    const bool found = scheme.getValue(key, &v);
    return foundText(found, v);
}
inline std::string valueOf(const XAP_Prefs& prefs, const char* key)
{
    const char* v = nullptr;
    const bool found = prefs.getPrefsValue(key, &v);
    return foundText(found, v);
}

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

// Records the layouts it was made for and whether it was built.
class TestToolbar : public EV_Toolbar
{
public:
    TestToolbar(std::string layout, std::string labels) : m_layout(std::move(layout)), m_labels(std::move(labels)) {}
    UT_Boolean synthesize() override
    {
        m_synthesized++;
        return UT_TRUE;
    }
    std::string m_layout;
    std::string m_labels;
    int m_synthesized = 0;
};

// A frame over a document (whose reference it takes over) or none.  The
// application owns it once made.
class TestFrame : public XAP_Frame
{
public:
    explicit TestFrame(XAP_App* app, AD_Document* doc = nullptr) : XAP_Frame(app), m_factory(this, app, testDialogRows(), testDialogTable(nullptr))
    {
        m_pDoc = doc;
    }
    explicit TestFrame(TestFrame* source) : XAP_Frame(source), m_factory(this, source->getApp(), testDialogRows(), testDialogTable(nullptr)) {}

    void raise() override { m_raised++; }
    XAP_DialogFactory* getDialogFactory() override { return &m_factory; }

    // The frame owns the view.
    void setView(AV_View* view) { m_pView = view; }
    void setUntitledNumber(UT_sint32 n) { m_iUntitled = n; }
    void createToolbars() { _createToolbars(); }
    const UT_Vector& toolbarLayoutNames() const { return m_vecToolbarLayoutNames; }
    const char* menuLayoutName() const { return m_szMenuLayoutName; }
    const char* menuLabelSetName() const { return m_szMenuLabelSetName; }
    const char* toolbarLabelSetName() const { return m_szToolbarLabelSetName; }
    const char* toolbarAppearance() const { return m_szToolbarAppearance; }
    std::vector<TestToolbar*> toolbars() const
    {
        std::vector<TestToolbar*> out;
        for (unsigned int k = 0; k < m_vecToolbars.getItemCount(); k++)
            out.push_back(static_cast<TestToolbar*>(m_vecToolbars.getNthItem(k)));
        return out;
    }

    int m_raised = 0;
    bool m_makeToolbars = true;

protected:
    EV_Toolbar* _newToolbar(XAP_App*, XAP_Frame*, const char* layout, const char* labels) override
    {
        if (!m_makeToolbars)
            return nullptr;
        return new TestToolbar(layout ? layout : "", labels ? labels : "");
    }

private:
    XAP_DialogFactory m_factory;
};

#endif
