// The base of a document view in a front end: it knows its application and
// the front end's window data, keeps the window size, scroll offsets, focus
// and insert mode, and tells two kinds of observers about changes: view
// listeners through a change mask, scroll listeners through plain callbacks.
#ifndef LEKVANO_XAV_VIEW_H
#define LEKVANO_XAV_VIEW_H

#include "ut_types.h"
#include "ut_vector.h"

class XAP_App;
class AV_View;

// What changed, as a set of bits.
typedef UT_uint16 AV_ChangeMask;
enum
{
    AV_CHG_WINDOWSIZE = 0x0100,
    AV_CHG_INPUTMODE = 0x0800,
    AV_CHG_INSERTMODE = 0x2000
};

// A view starts with AV_FOCUS_NONE, the only value the base itself sets.
enum AV_Focus
{
    AV_FOCUS_HERE = 0,
    AV_FOCUS_NEARBY = 1,
    AV_FOCUS_NONE = 2
};

typedef unsigned int AV_ListenerId;
// An id that names no listener.
const AV_ListenerId AV_LISTENERID_NONE = static_cast<AV_ListenerId>(-1);

class AV_Listener
{
public:
    virtual ~AV_Listener() {}
    virtual UT_Boolean notify(AV_View* view, AV_ChangeMask mask) = 0;
};

typedef void (*AV_ScrollFn)(void* data, UT_sint32 a, UT_sint32 b);

// Supplied and kept by whoever scrolls along; the view does not own it.
struct AV_ScrollObj
{
    void* m_pData;
    AV_ScrollFn m_pfnX;   // horizontal scrolling
    AV_ScrollFn m_pfnY;   // vertical scrolling
};

class AV_View
{
public:
    AV_View(XAP_App* app, void* parentData);
    virtual ~AV_View();
    AV_View(const AV_View&) = delete;
    AV_View& operator=(const AV_View&) = delete;

    // The front end's view shows what the mask says changed; the size and
    // mode setters below and the frame's input-mode switch report here.
    virtual void notifyChange(AV_ChangeMask mask) = 0;

    XAP_App* getApp() const { return m_pApp; }
    void* getParentData() const { return m_pParentData; }
    UT_sint32 getXScrollOffset() const { return m_xScrollOffset; }
    UT_sint32 getYScrollOffset() const { return m_yScrollOffset; }
    UT_sint32 getWindowHeight() const { return m_iWindowHeight; }
    UT_sint32 getWindowWidth() const { return m_iWindowWidth; }
    AV_Focus getFocus() const { return m_focus; }
    void setFocus(AV_Focus focus) { m_focus = focus; }
    UT_Boolean getInsertMode() const { return m_bInsertMode; }

    void setWindowSize(int width, int height);
    void setInsertMode(UT_Boolean insert);

    // A new listener takes the first free id; UT_FALSE only when there was
    // no room for it (id untouched then).
    UT_Boolean addListener(AV_Listener* listener, AV_ListenerId* id);
    // UT_FALSE for AV_LISTENERID_NONE and for ids never handed out.
    UT_Boolean removeListener(AV_ListenerId id);
    // Tells every listener in id order; a mask of 0 tells nobody (UT_FALSE).
    UT_Boolean notifyListeners(AV_ChangeMask mask);

    void addScrollListener(AV_ScrollObj* obj);
    void removeScrollListener(AV_ScrollObj* obj);
    void sendVerticalScrollEvent(int a, int b);
    void sendHorizontalScrollEvent(int a, int b);

protected:
    XAP_App* m_pApp;
    void* m_pParentData;
    UT_sint32 m_xScrollOffset;
    UT_sint32 m_yScrollOffset;
    UT_sint32 m_iWindowHeight;
    UT_sint32 m_iWindowWidth;
    AV_Focus m_focus;
    UT_Boolean m_bInsertMode;
    UT_Vector m_scrollListeners;
    UT_Vector m_vecListeners;
};

#endif
