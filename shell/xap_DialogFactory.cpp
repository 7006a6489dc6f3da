/*
 * Makes dialogs from a table of (id, persistence type, constructor) rows. An application factory
 * keeps app-persistent dialogs. A frame factory keeps frame-persistent ones and passes
 * app-persistent requests and releases on to the application's factory. Kept dialogs live in two
 * parallel vectors, keys in m_vecDialogIds and dialogs in m_vecDialogs, and stay until the factory
 * is deleted. A non-persistent dialog is built for each request and deleted when it is released.
 */
#include "xap_DialogFactory.h"

#include <cstdint>

#include "xap_App.h"

XAP_DialogFactory::XAP_DialogFactory(XAP_App* pApp, int nrElem, const _dlg_table* pDlgTable)
    : m_pApp(pApp),
      m_pFrame(nullptr),
      m_dialogType(XAP_DLGT_APP_PERSISTENT),
      m_nrElementsDlgTable(nrElem),
      m_dlg_table(pDlgTable)
{
}

XAP_DialogFactory::XAP_DialogFactory(XAP_Frame* pFrame, XAP_App* pApp, int nrElem,
                                     const _dlg_table* pDlgTable)
    : m_pApp(pApp),
      m_pFrame(pFrame),
      m_dialogType(XAP_DLGT_FRAME_PERSISTENT),
      m_nrElementsDlgTable(nrElem),
      m_dlg_table(pDlgTable)
{
}

XAP_DialogFactory::~XAP_DialogFactory()
{
    // Only kept dialogs are in this vector, and they are deleted last to first.
    for (unsigned int k = m_vecDialogs.getItemCount(); k > 0; k--)
        delete static_cast<XAP_Dialog*>(m_vecDialogs.getNthItem(k - 1));
}

UT_Boolean XAP_DialogFactory::_findDialogInTable(XAP_Dialog_Id id, UT_uint32* pIndex) const
{
    // A null table finds nothing.
    for (int k = 0; m_dlg_table && k < m_nrElementsDlgTable; k++)
    {
        if (m_dlg_table[k].m_id == id)
        {
            *pIndex = static_cast<UT_uint32>(k);
            return UT_TRUE;
        }
    }
    return UT_FALSE;
}

XAP_DialogFactory* XAP_DialogFactory::_appFactory() const
{
    return m_pApp ? m_pApp->getDialogFactory() : nullptr;
}

// A kept dialog is known by its row index plus 1.
XAP_Dialog* XAP_DialogFactory::_keptDialog(UT_uint32 row)
{
    // Adding 1 keeps the key of row 0 from being a null pointer; row 0 gets key 1.
    void* key = reinterpret_cast<void*>(static_cast<uintptr_t>(row) + 1);
    XAP_Dialog* dialog = nullptr;
    const int32_t at = m_vecDialogIds.findItem(key);
    if (at >= 0)
        dialog = static_cast<XAP_Dialog*>(m_vecDialogs.getNthItem(static_cast<unsigned int>(at)));
    else
    {
        dialog = m_dlg_table[row].m_pfnStaticConstructor(this, m_dlg_table[row].m_id);
        // When the constructor fails, nothing is recorded and a later request tries again.
        if (!dialog)
            return nullptr;
        m_vecDialogIds.addItem(key);
        m_vecDialogs.addItem(dialog);
    }
    // The in-use mark is set on every hand-out; a modeless dialog's useStart does nothing.
    if (XAP_Dialog_Persistent* persistent = dynamic_cast<XAP_Dialog_Persistent*>(dialog))
        persistent->useStart();
    return dialog;
}

XAP_Dialog* XAP_DialogFactory::requestDialog(XAP_Dialog_Id id)
{
    UT_uint32 row = 0;
    if (!_findDialogInTable(id, &row))
        return nullptr;

    switch (m_dlg_table[row].m_type)
    {
    case XAP_DLGT_NON_PERSISTENT:
        return m_dlg_table[row].m_pfnStaticConstructor(this, id);
    case XAP_DLGT_FRAME_PERSISTENT:
        // A frame-persistent dialog is handed out only by a frame factory; an application factory
        // returns null.
        return m_dialogType == XAP_DLGT_FRAME_PERSISTENT ? _keptDialog(row) : nullptr;
    case XAP_DLGT_APP_PERSISTENT:
    case XAP_DLGT_APP_PERSISTENT_ALSO:
        if (m_dialogType == XAP_DLGT_APP_PERSISTENT)
            return _keptDialog(row);
        // The app != this check stops a factory from passing a request to itself.
        if (XAP_DialogFactory* app = _appFactory())
            return app != this ? app->requestDialog(id) : nullptr;
        return nullptr;
    }
    return nullptr;
}

void XAP_DialogFactory::releaseDialog(XAP_Dialog* pDialog)
{
    UT_uint32 row = 0;
    // The row is found by the dialog's id in this factory's table, so a null dialog or an unknown
    // id is ignored.
    if (!pDialog || !_findDialogInTable(pDialog->getDialogId(), &row))
        return;

    XAP_Dialog_Persistent* persistent = dynamic_cast<XAP_Dialog_Persistent*>(pDialog);
    switch (m_dlg_table[row].m_type)
    {
    case XAP_DLGT_NON_PERSISTENT:
        delete pDialog;
        return;
    case XAP_DLGT_FRAME_PERSISTENT:
        // A kept dialog is never deleted here; its in-use mark is only cleared.
        if (m_dialogType == XAP_DLGT_FRAME_PERSISTENT && persistent)
            persistent->useEnd();
        return;
    case XAP_DLGT_APP_PERSISTENT:
    case XAP_DLGT_APP_PERSISTENT_ALSO:
        if (m_dialogType == XAP_DLGT_APP_PERSISTENT)
        {
            if (persistent)
                persistent->useEnd();
        }
        else if (XAP_DialogFactory* app = _appFactory())
        {
            if (app != this)
                app->releaseDialog(pDialog);
        }
        return;
    }
}
