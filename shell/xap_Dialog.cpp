/*
 * Holds the shared code of the dialog bases. A dialog takes its application from its factory. A
 * modeless dialog leaves the application's table and goes back to its factory, finds the frame it
 * acts on and builds a window name from it. A message box keeps a text that it formats itself.
 */
#include "xap_Dialog.h"

#include <cstdlib>
#include <cstring>

#include "ut_string.h"
#include "xap_App.h"
#include "xap_DialogFactory.h"
#include "xap_Format.h"
#include "xap_Frame.h"

XAP_Dialog::XAP_Dialog(XAP_DialogFactory* pDlgFactory, XAP_Dialog_Id id)
    : m_pApp(pDlgFactory ? pDlgFactory->getApp() : nullptr), m_pDlgFactory(pDlgFactory), m_id(id)
{
}

// ---------------------------------------------------------------------------
// XAP_Dialog_Modeless

void XAP_Dialog_Modeless::modeless_cleanup()
{
    // The id leaves the application's table before the dialog is released, so the table never
    // names a dialog the factory may have deleted.
    if (m_pApp)
        m_pApp->forgetModelessId(m_id);
    if (m_pDlgFactory)
        m_pDlgFactory->releaseDialog(m_pDialog);
}

UT_Boolean XAP_Dialog_Modeless::isRunning() const
{
    return m_pApp ? m_pApp->isModelessRunning(m_id) : UT_FALSE;
}

XAP_Frame* XAP_Dialog_Modeless::getActiveFrame() const
{
    if (!m_pApp)
        return nullptr;
    XAP_Frame* frame = m_pApp->getLastFocussedFrame();
    // Falls back to the first frame; with no frames at all, getFrame returns null.
    return frame ? frame : m_pApp->getFrame(0);
}

void XAP_Dialog_Modeless::BuildWindowName(char* out, const char* dialogName, int width) const
{
    out[0] = '\0';
    if (width <= 0)
        return;
    const std::string name = dialogName ? dialogName : "";
    std::string text = name;
    if (const XAP_Frame* frame = getActiveFrame())
    {
        // The title gets what the name and the dash leave, never less than nothing.
        const long room = static_cast<long>(width) - static_cast<long>(name.size()) - 3;
        text += " - ";
        text += frame->getTitle(room < 0 ? 0 : static_cast<int>(room));
    }
    // The text is cut to width characters as well, so out needs width + 1 bytes.
    const size_t n = text.size() < static_cast<size_t>(width) ? text.size() : static_cast<size_t>(width);
    memcpy(out, text.data(), n);
    out[n] = '\0';
}

// ---------------------------------------------------------------------------
// XAP_Dialog_MessageBox

XAP_Dialog_MessageBox::XAP_Dialog_MessageBox(XAP_DialogFactory* pDlgFactory, XAP_Dialog_Id id)
    : XAP_Dialog_NonPersistent(pDlgFactory, id),
      m_szMessage(nullptr),
      m_buttons(b_O),
      m_defaultAnswer(a_OK),
      m_answer(a_OK)
{
}

XAP_Dialog_MessageBox::~XAP_Dialog_MessageBox()
{
    free(m_szMessage);
}

void XAP_Dialog_MessageBox::_storeMessage(const std::string& text)
{
    // All three setMessage forms store their text through UT_replaceString, and the destructor
    // frees it.
    UT_replaceString(m_szMessage, text.c_str());
}

void XAP_Dialog_MessageBox::setMessage(const char* text)
{
    UT_replaceString(m_szMessage, text);
}

void XAP_Dialog_MessageBox::setMessage(const char* format, const char* arg)
{
    _storeMessage(XAP_formatOutside(format, {arg}));
}

void XAP_Dialog_MessageBox::setMessage(const char* format, const char* first, const char* second,
                                       int n)
{
    _storeMessage(XAP_formatOutside(format, {first, second}, &n));
}
