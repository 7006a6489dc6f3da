/*
 * A stack over UT_Vector storage: push appends, viewTop reads item m_iCount - 1, and pop reads
 * that item before deleting it.
 */
#include "ut_stack.h"

UT_Boolean UT_Stack::push(void* p)
{
    return addItem(p) == 0 ? UT_TRUE : UT_FALSE;
}

UT_Boolean UT_Stack::pop(void** outItem)
{
    if (!viewTop(outItem))
        return UT_FALSE;
    deleteNthItem(m_iCount - 1);
    return UT_TRUE;
}

UT_Boolean UT_Stack::viewTop(void** outItem) const
{
    if (m_iCount == 0)
        return UT_FALSE;
    *outItem = m_pEntries[m_iCount - 1];
    return UT_TRUE;
}

uint32_t UT_Stack::getDepth() const
{
    return m_iCount;
}
