/*
 * Call data either refers to the caller's characters or owns a widened copy of them, and
 * m_bAllocatedData tells the destructor which. The container numbers its methods with the array's
 * first and the added ones after them. Every lookup, by number or by name, goes through that
 * numbering.
 */
#include "ev_EditMethod.h"

#include <cstring>

EV_EditMethodCallData::EV_EditMethodCallData()
    : m_pData(nullptr), m_dataLength(0), m_bAllocatedData(UT_FALSE), m_xPos(0), m_yPos(0)
{
}

EV_EditMethodCallData::EV_EditMethodCallData(UT_UCS2Char* data, unsigned int len)
    : m_pData(data), m_dataLength(len), m_bAllocatedData(UT_FALSE), m_xPos(0), m_yPos(0)
{
}

EV_EditMethodCallData::EV_EditMethodCallData(const char* text, unsigned int len)
    : m_pData(new UT_UCS2Char[len]), m_dataLength(len), m_bAllocatedData(UT_TRUE), m_xPos(0), m_yPos(0)
{
    // Bytes are widened without their sign: plain char may be signed.
    for (unsigned int k = 0; k < len; k++)
        m_pData[k] = static_cast<unsigned char>(text[k]);
}

EV_EditMethodCallData::~EV_EditMethodCallData()
{
    // Characters handed in by pointer are not freed here.
    if (m_bAllocatedData)
        delete[] m_pData;
}

EV_EditMethodContainer::EV_EditMethodContainer(unsigned int count, EV_EditMethod* array)
    : m_countStatic(count), m_arrayStaticEditMethods(array)
{
}

EV_EditMethodContainer::~EV_EditMethodContainer()
{
    // Added methods are owned and deleted, the last added first; the array's methods are not
    // deleted.
    for (uint32_t k = m_vecDynamicEditMethods.getItemCount(); k > 0; k--)
        delete static_cast<EV_EditMethod*>(m_vecDynamicEditMethods.getNthItem(k - 1));
}

UT_Boolean EV_EditMethodContainer::addEditMethod(EV_EditMethod* method)
{
    // A zero result from addItem counts as success.
    return m_vecDynamicEditMethods.addItem(method) == 0;
}

UT_uint32 EV_EditMethodContainer::countEditMethods() const
{
    return m_countStatic + m_vecDynamicEditMethods.getItemCount();
}

EV_EditMethod* EV_EditMethodContainer::getNthEditMethod(UT_uint32 n) const
{
    if (n < m_countStatic)
        return &m_arrayStaticEditMethods[n];
    // This point is reached only with n at least the array's count, so the subtraction does not
    // wrap.
    if (n - m_countStatic >= m_vecDynamicEditMethods.getItemCount())
        return nullptr;
    return static_cast<EV_EditMethod*>(m_vecDynamicEditMethods.getNthItem(n - m_countStatic));
}

EV_EditMethod* EV_EditMethodContainer::findEditMethodByName(const char* name) const
{
    if (!name)
        return nullptr;
    // The first match wins, so an added method that shares a name with an array method is never
    // found by name.
    for (UT_uint32 k = 0; k < countEditMethods(); k++)
    {
        EV_EditMethod* method = getNthEditMethod(k);
        // Methods without a name are skipped.
        if (method->getName() && std::strcmp(method->getName(), name) == 0)
            return method;
    }
    return nullptr;
}
