// Makes a front end's dialogs from a constant table of rows {id, kind,
// constructor}.  The application has one factory, which keeps the
// application-persistent dialogs; each frame has one, which keeps the
// frame-persistent ones and hands the application's kinds on.
#ifndef LEKVANO_XAP_DIALOGFACTORY_H
#define LEKVANO_XAP_DIALOGFACTORY_H

#include "ut_types.h"
#include "ut_vector.h"
#include "xap_Dialog.h"

class XAP_App;
class XAP_Frame;

class XAP_DialogFactory
{
public:
    struct _dlg_table
    {
        XAP_Dialog_Id m_id;
        XAP_Dialog_Type m_type;
        XAP_Dialog* (*m_pfnStaticConstructor)(XAP_DialogFactory* pFactory, XAP_Dialog_Id id);
    };

    // The application's factory.  The table is the caller's and must
    // outlive the factory.
    XAP_DialogFactory(XAP_App* pApp, int nrElem, const _dlg_table* pDlgTable);
    // A frame's factory.
    XAP_DialogFactory(XAP_Frame* pFrame, XAP_App* pApp, int nrElem, const _dlg_table* pDlgTable);
    // Deletes the dialogs it kept.
    virtual ~XAP_DialogFactory();
    XAP_DialogFactory(const XAP_DialogFactory&) = delete;
    XAP_DialogFactory& operator=(const XAP_DialogFactory&) = delete;

    XAP_App* getApp() const { return m_pApp; }

    // Null for an id not in the table, and from the application's factory
    // for a frame-persistent one.  A kept dialog is in use until released.
    XAP_Dialog* requestDialog(XAP_Dialog_Id id);
    // Deletes a non-persistent dialog; ends the use of a kept one.
    void releaseDialog(XAP_Dialog* pDialog);

protected:
    UT_Boolean _findDialogInTable(XAP_Dialog_Id id, UT_uint32* pIndex) const;

    XAP_App* m_pApp;
    XAP_Frame* m_pFrame;            // null for the application's factory
    XAP_Dialog_Type m_dialogType;   // the kind it keeps
    UT_Vector m_vecDialogs;         // owned
    UT_Vector m_vecDialogIds;       // row index + 1 of each kept dialog
    int m_nrElementsDlgTable;
    const _dlg_table* m_dlg_table;

private:
    XAP_Dialog* _keptDialog(UT_uint32 row);
    // The application's factory, for the kinds a frame's factory hands on;
    // null when the application has none.
    XAP_DialogFactory* _appFactory() const;
};

#endif
