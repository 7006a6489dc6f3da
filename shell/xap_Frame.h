// The base of a front end's document window: it ties one document to one
// view, owns the window's named key-binding modes, its toolbars and the
// names of its menu and toolbar layouts, and keeps the window title.
// Several frames may show one document (clones); the application numbers
// them, and each clone's title shows its number.
#ifndef LEKVANO_XAP_FRAME_H
#define LEKVANO_XAP_FRAME_H

#include <string>

#include "ut_types.h"
#include "ut_vector.h"
#include "xad_Document.h"
#include "xap_App.h"
#include "xap_Dialog.h"
#include "xav_View.h"

class AD_Document;
class EV_EditBindingMap;
class EV_EditEventMapper;

// A toolbar of the front end: the frame builds it right after making it.
class EV_Toolbar
{
public:
    virtual ~EV_Toolbar() {}
    virtual UT_Boolean synthesize() = 0;
};

// The front end's mouse and keyboard handlers of a frame.
class EV_Mouse
{
public:
    virtual ~EV_Mouse() {}
};

class EV_Keyboard
{
public:
    virtual ~EV_Keyboard() {}
};

// A frame's named key-binding modes, each an event mapper over a binding
// map, one of them current.
class XAP_InputModes
{
public:
    XAP_InputModes();
    ~XAP_InputModes();
    XAP_InputModes(const XAP_InputModes&) = delete;
    XAP_InputModes& operator=(const XAP_InputModes&) = delete;

    // Names are not compared with those already there.
    UT_Boolean createInputMode(const char* name, EV_EditBindingMap* map);
    // The first mode of that name ignoring case; UT_FALSE (no change) when
    // there is none.
    UT_Boolean setCurrentMap(const char* name);
    // Null while there is no mode.
    EV_EditEventMapper* getCurrentMap() const;
    const char* getCurrentMapName() const;
    EV_EditEventMapper* getMapByName(const char* name) const;

private:
    // The mode named name (ignoring case), or -1.
    int _indexOf(const char* name) const;

    UT_Vector m_vecEventMaps;   // owned EV_EditEventMapper
    UT_Vector m_vecNames;       // owned char*, parallel
    UT_uint32 m_indexCurrentEventMap;
};

class XAP_Frame
{
public:
    static const int TITLE_SIZE = 512;

    explicit XAP_Frame(XAP_App* app);
    // A clone shows the source's document under a reference of its own.
    explicit XAP_Frame(XAP_Frame* source);
    // Does not take the frame from the application (forgetFrame does).
    virtual ~XAP_Frame();
    XAP_Frame(const XAP_Frame&) = delete;
    XAP_Frame& operator=(const XAP_Frame&) = delete;

    // Reads the key-binding mode, the menu and toolbar layout and label-set
    // names and the toolbar appearance from the preferences; each key's
    // default stands in for a value that is missing or empty.
    virtual UT_Boolean initialize(const char* bindingsKey, const char* bindingsDefault,
                                  const char* menuLayoutKey, const char* menuLayoutDefault,
                                  const char* menuLabelSetKey, const char* menuLabelSetDefault,
                                  const char* toolbarLayoutsKey, const char* toolbarLayoutsDefault,
                                  const char* toolbarLabelSetKey, const char* toolbarLabelSetDefault);

    // The front end's: brings the window forward before a message box.
    virtual void raise() = 0;
    virtual UT_Boolean updateTitle();
    // -1 when the mode is already current; 1 when it became current; 0 when
    // there is no binding map of that name (nothing is made then).
    virtual UT_sint32 setInputMode(const char* name);
    // The front end's: the frame's dialog factory.
    virtual XAP_DialogFactory* getDialogFactory() = 0;

    virtual void setZoomPercentage(unsigned int zoom) {}
    virtual unsigned int getZoomPercentage() { return 100; }
    virtual void toggleRuler(UT_Boolean show) {}
    virtual void toggleBar(unsigned int bar, UT_Boolean show) {}
    virtual void toggleStatusBar(UT_Boolean show) {}
    virtual UT_Boolean getBarVisibility(unsigned int bar) { return UT_TRUE; }
    virtual void queue_resize() {}

    static UT_sint32 _getNextUntitledNumber();

    XAP_App* getApp() const { return m_pApp; }
    AV_View* getCurrentView() const { return m_pView; }
    AD_Document* getCurrentDoc() const { return m_pDoc; }
    void* getFrameData() const { return m_pData; }
    EV_Mouse* getMouse() const { return m_pMouse; }
    EV_Keyboard* getKeyboard() const { return m_pKeyboard; }
    UT_uint32 getViewNumber() const { return m_nView; }
    void setViewNumber(UT_uint32 n) { m_nView = n; }
    // Null without a document.
    const char* getFilename() const { return m_pDoc ? m_pDoc->getFilename() : nullptr; }
    UT_Boolean isDirty() const { return m_pDoc ? m_pDoc->isDirty() : UT_FALSE; }
    // Null before initialize made a mode.
    EV_EditEventMapper* getEditEventMapper() const;
    const char* getInputMode() const;

    // The document's address as text, in a buffer the next call overwrites:
    // the same for every frame of one document.
    const char* getViewKey() const;
    // The title, or its last maxLen characters when it is longer.
    const char* getTitle(int maxLen) const;
    // The title without view number and dirty mark.
    const char* getTempNameFromTitle() const { return m_szNonDecoratedTitle; }

    XAP_Dialog_MessageBox::tAnswer showMessageBox(const char* text,
                                                  XAP_Dialog_MessageBox::tButtons buttons,
                                                  XAP_Dialog_MessageBox::tAnswer defaultAnswer);
    // The front end's text of that number, its one "%s" taking param.
    XAP_Dialog_MessageBox::tAnswer showMessageBox(XAP_String_Id id,
                                                  XAP_Dialog_MessageBox::tButtons buttons,
                                                  XAP_Dialog_MessageBox::tAnswer defaultAnswer,
                                                  const char* param = nullptr);

    // Writes a copy of the document next to it as "<name>.bak" (an untitled
    // one as "<untitled title>.bak") in the format it was last saved in.
    // The document keeps its file name and its unsaved changes.
    StatusCode backup();

protected:
    virtual void _createToolbars();
    // The base has no toolbars: a front end that uses them overrides this.
    virtual EV_Toolbar* _newToolbar(XAP_App* app, XAP_Frame* frame, const char* layoutName,
                                    const char* labelSetName)
    {
        return nullptr;
    }

    XAP_App* m_pApp;
    AD_Document* m_pDoc = nullptr;       // one reference held
    AV_View* m_pView = nullptr;
    AV_Listener* m_pViewListener = nullptr;
    AV_ListenerId m_lid = AV_LISTENERID_NONE;
    AV_ScrollObj* m_pScrollObj = nullptr;
    char* m_szMenuLayoutName = nullptr;
    char* m_szMenuLabelSetName = nullptr;
    UT_Vector m_vecToolbarLayoutNames;   // owned char*
    char* m_szToolbarLabelSetName = nullptr;
    char* m_szToolbarAppearance = nullptr;
    UT_uint32 m_nView = 0;
    UT_sint32 m_iUntitled = 0;
    UT_Vector m_vecToolbars;             // owned EV_Toolbar
    EV_Mouse* m_pMouse = nullptr;
    EV_Keyboard* m_pKeyboard = nullptr;
    void* m_pData = nullptr;             // the front end's, not owned
    XAP_InputModes* m_pInputModes = nullptr;
    char m_szTitle[TITLE_SIZE] = {};
    char m_szNonDecoratedTitle[TITLE_SIZE] = {};

private:
    // The untitled title: the front end's text 1 with the untitled number.
    std::string _untitledText() const;
    // The value of a preference, or null when it is missing or empty.
    const char* _givenPref(const char* key) const;
    void _initBindings(const char* bindingsKey, const char* bindingsDefault);

    static UT_sint32 s_iUntitled;
};

#endif
