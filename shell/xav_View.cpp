/*
 * Keeps a view's size and insert mode, reporting each change to the front end, and runs two
 * observer lists. Each setter stores its value before calling notifyChange with a single change
 * bit, so the front end reads the new value when it is told. View listeners sit in a vector whose
 * slots are never shifted: removal nulls a slot and a later add reuses it, so an id stays the
 * index of its listener, and notification skips null slots. Scroll listeners are erased on removal
 * instead.
 */
#include "xav_View.h"

AV_View::AV_View(XAP_App* app, void* parentData)
    : m_pApp(app),
      m_pParentData(parentData),
      m_xScrollOffset(0),
      m_yScrollOffset(0),
      m_iWindowHeight(0),
      m_iWindowWidth(0),
      m_focus(AV_FOCUS_NONE),
      m_bInsertMode(UT_FALSE)
{
}

AV_View::~AV_View()
{
}

void AV_View::setWindowSize(int width, int height)
{
    m_iWindowWidth = width;
    m_iWindowHeight = height;
    notifyChange(AV_CHG_WINDOWSIZE);
}

void AV_View::setInsertMode(UT_Boolean insert)
{
    m_bInsertMode = insert;
    notifyChange(AV_CHG_INSERTMODE);
}

UT_Boolean AV_View::addListener(AV_Listener* listener, AV_ListenerId* id)
{
    // The lowest null slot is reused before the vector grows: with listeners at ids 0 and 2 and
    // slot 1 emptied, the next add gets id 1.
    const uint32_t count = m_vecListeners.getItemCount();
    for (uint32_t k = 0; k < count; k++)
    {
        if (!m_vecListeners.getNthItem(k))
        {
            m_vecListeners.setNthItem(k, listener, nullptr);
            *id = k;
            return UT_TRUE;
        }
    }
    // With no free slot the listener is appended, so its id is the old count; a nonzero result
    // from addItem is a failure.
    if (m_vecListeners.addItem(listener) != 0)
        return UT_FALSE;
    *id = count;
    return UT_TRUE;
}

UT_Boolean AV_View::removeListener(AV_ListenerId id)
{
    // Storing into a slot beyond the end would grow the list to reach it.
    if (id == AV_LISTENERID_NONE || id >= m_vecListeners.getItemCount())
        return UT_FALSE;
    return m_vecListeners.setNthItem(id, nullptr, nullptr) == 0;
}

UT_Boolean AV_View::notifyListeners(AV_ChangeMask mask)
{
    if (mask == 0)
        return UT_FALSE;
    for (uint32_t k = 0; k < m_vecListeners.getItemCount(); k++)
    {
        AV_Listener* listener = static_cast<AV_Listener*>(m_vecListeners.getNthItem(k));
        if (listener)
            listener->notify(this, mask);
    }
    return UT_TRUE;
}

void AV_View::addScrollListener(AV_ScrollObj* obj)
{
    m_scrollListeners.addItem(obj);
}

void AV_View::removeScrollListener(AV_ScrollObj* obj)
{
    const int32_t k = m_scrollListeners.findItem(obj);
    if (k >= 0)
        m_scrollListeners.deleteNthItem(static_cast<unsigned int>(k));
}

void AV_View::sendVerticalScrollEvent(int a, int b)
{
    for (uint32_t k = 0; k < m_scrollListeners.getItemCount(); k++)
    {
        AV_ScrollObj* obj = static_cast<AV_ScrollObj*>(m_scrollListeners.getNthItem(k));
        // Either callback of an object may be null and is then skipped.
        if (obj->m_pfnY)
            obj->m_pfnY(obj->m_pData, a, b);
    }
}

void AV_View::sendHorizontalScrollEvent(int a, int b)
{
    for (uint32_t k = 0; k < m_scrollListeners.getItemCount(); k++)
    {
        AV_ScrollObj* obj = static_cast<AV_ScrollObj*>(m_scrollListeners.getNthItem(k));
        if (obj->m_pfnX)
            obj->m_pfnX(obj->m_pData, a, b);
    }
}
