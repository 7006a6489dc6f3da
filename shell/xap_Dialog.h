// The bases of a front end's dialogs.  Each dialog class tells how long its
// dialogs live (its persistence kind); a dialog factory makes them from a
// table and keeps the ones that are handed out again.  Modeless dialogs stay
// open beside the frames and are listed in the application's table of
// running modeless dialogs.
#ifndef LEKVANO_XAP_DIALOG_H
#define LEKVANO_XAP_DIALOG_H

#include <string>

#include "ut_types.h"

class XAP_App;
class XAP_DialogFactory;
class XAP_Frame;

typedef UT_sint32 XAP_Dialog_Id;

// The message box that XAP_Frame::showMessageBox asks for.
const XAP_Dialog_Id XAP_DIALOG_ID_MESSAGE = 1;

// How long a dialog lives and who keeps it.
enum XAP_Dialog_Type
{
    XAP_DLGT_NON_PERSISTENT = 1,     // made for each request, deleted on release
    XAP_DLGT_FRAME_PERSISTENT = 2,   // one per frame, kept by the frame's factory
    XAP_DLGT_APP_PERSISTENT = 3,     // one per application, kept by its factory
    XAP_DLGT_APP_PERSISTENT_ALSO = 4 // handled exactly like 3
};

class XAP_Dialog
{
public:
    // The application is the factory's.
    XAP_Dialog(XAP_DialogFactory* pDlgFactory, XAP_Dialog_Id id);
    virtual ~XAP_Dialog() {}
    XAP_Dialog(const XAP_Dialog&) = delete;
    XAP_Dialog& operator=(const XAP_Dialog&) = delete;

    virtual void runModal(XAP_Frame* pFrame) = 0;

    XAP_Dialog_Id getDialogId() const { return m_id; }
    XAP_App* getApp() const { return m_pApp; }

protected:
    XAP_App* m_pApp;
    XAP_DialogFactory* m_pDlgFactory;
    XAP_Dialog_Id m_id;
};

class XAP_Dialog_NonPersistent : public XAP_Dialog
{
public:
    using XAP_Dialog::XAP_Dialog;
    static XAP_Dialog_Type s_getPersistence() { return XAP_DLGT_NON_PERSISTENT; }
};

// A dialog handed out again: in use between useStart and useEnd.
class XAP_Dialog_Persistent : public XAP_Dialog
{
public:
    using XAP_Dialog::XAP_Dialog;
    virtual void useStart() { m_bInUse = UT_TRUE; }
    virtual void useEnd() { m_bInUse = UT_FALSE; }

protected:
    UT_Boolean m_bInUse = UT_FALSE;
};

class XAP_Dialog_FramePersistent : public XAP_Dialog_Persistent
{
public:
    using XAP_Dialog_Persistent::XAP_Dialog_Persistent;
    static XAP_Dialog_Type s_getPersistence() { return XAP_DLGT_FRAME_PERSISTENT; }
};

class XAP_Dialog_AppPersistent : public XAP_Dialog_Persistent
{
public:
    using XAP_Dialog_Persistent::XAP_Dialog_Persistent;
    static XAP_Dialog_Type s_getPersistence() { return XAP_DLGT_APP_PERSISTENT; }
};

// Stays open beside the frames; keeps no in-use mark.
class XAP_Dialog_Modeless : public XAP_Dialog_AppPersistent
{
public:
    using XAP_Dialog_AppPersistent::XAP_Dialog_AppPersistent;

    void runModal(XAP_Frame* pFrame) override {}
    void useStart() override {}
    void useEnd() override {}

    virtual void setActiveFrame(XAP_Frame* pFrame) { notifyActiveFrame(pFrame); }
    virtual void notifyActiveFrame(XAP_Frame* pFrame) {}
    virtual void notifyCloseFrame(XAP_Frame* pFrame) {}
    // The front end's: closes the dialog (the application closes them all
    // when it ends).
    virtual void destroy() = 0;
    virtual void* pGetWindowHandle() { return nullptr; }

    // Takes the dialog from the application's table and releases it to its
    // factory.
    void modeless_cleanup();
    UT_Boolean isRunning() const;
    // The last focussed frame, else the application's first; may be null.
    XAP_Frame* getActiveFrame() const;
    // "<dialogName> - <title of the active frame>" in at most width
    // characters (out holds width + 1), the title cut to its last characters
    // to fit.  Without an active frame, the dialog name alone.
    void BuildWindowName(char* out, const char* dialogName, int width) const;

protected:
    XAP_Dialog* m_pDialog = this;   // what modeless_cleanup releases
};

class XAP_Dialog_MessageBox : public XAP_Dialog_NonPersistent
{
public:
    enum tButtons
    {
        b_O = 0,   // OK
        b_OC,      // OK, Cancel
        b_YN,      // Yes, No
        b_YNC      // Yes, No, Cancel
    };
    enum tAnswer
    {
        a_OK = 0,
        a_CANCEL,
        a_YES,
        a_NO
    };

    XAP_Dialog_MessageBox(XAP_DialogFactory* pDlgFactory, XAP_Dialog_Id id);
    ~XAP_Dialog_MessageBox() override;

    // An empty text leaves no message.
    void setMessage(const char* text);
    // Formats that come from outside the code: only the first "%s" takes
    // the text (in the second form the first two "%s" take the texts and
    // the first "%d" the number); every other '%' is written as it is.
    void setMessage(const char* format, const char* arg);
    void setMessage(const char* format, const char* first, const char* second, int n);
    void setButtons(tButtons buttons) { m_buttons = buttons; }
    // Sets the answer too: it stands until the box stores another.
    void setDefaultAnswer(tAnswer answer) { m_defaultAnswer = m_answer = answer; }
    tAnswer getAnswer() const { return m_answer; }

protected:
    void _storeMessage(const std::string& text);

    char* m_szMessage;
    tButtons m_buttons;
    tAnswer m_defaultAnswer;
    tAnswer m_answer;
};

#endif
