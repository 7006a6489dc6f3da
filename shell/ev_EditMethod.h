// Edit methods: every user command of a front end is a named function that
// acts on a view with optional call data.  The container holds the
// application's methods, a constant array first and methods added at run
// time after it, and finds them by name.
#ifndef LEKVANO_EV_EDITMETHOD_H
#define LEKVANO_EV_EDITMETHOD_H

#include "ut_types.h"
#include "ut_vector.h"

class AV_View;

// What an edit method is handed besides its view.
class EV_EditMethodCallData
{
public:
    EV_EditMethodCallData();
    // Refers to the caller's characters.
    EV_EditMethodCallData(UT_UCS2Char* data, unsigned int len);
    // A copy of the bytes, each widened to the character of the same value
    // (0xE9 gives U+00E9).
    EV_EditMethodCallData(const char* text, unsigned int len);
    ~EV_EditMethodCallData();
    EV_EditMethodCallData(const EV_EditMethodCallData&) = delete;
    EV_EditMethodCallData& operator=(const EV_EditMethodCallData&) = delete;

    UT_UCS2Char* m_pData;
    UT_uint32 m_dataLength;
    UT_Boolean m_bAllocatedData;
    // Free for the front end's methods; the shell only sets them to 0.
    UT_sint32 m_xPos;
    UT_sint32 m_yPos;
};

typedef UT_Boolean (*EV_EditMethod_pFn)(AV_View* view, EV_EditMethodCallData* callData);
// Flags saying what a method needs from its caller; their values are the
// front end's.
typedef UT_uint32 EV_EditMethodType;

class EV_EditMethod
{
public:
    // Name and description are kept as given, not copied.
    EV_EditMethod(const char* name, EV_EditMethod_pFn fn, EV_EditMethodType type, const char* description)
        : m_szName(name), m_fn(fn), m_emt(type), m_szDescription(description)
    {
    }

    const char* getName() const { return m_szName; }
    EV_EditMethod_pFn getFn() const { return m_fn; }
    EV_EditMethodType getType() const { return m_emt; }
    const char* getDescription() const { return m_szDescription; }

private:
    const char* m_szName;
    EV_EditMethod_pFn m_fn;
    EV_EditMethodType m_emt;
    const char* m_szDescription;
};

class EV_EditMethodContainer
{
public:
    // The array is the caller's and must outlive the container.
    EV_EditMethodContainer(unsigned int count, EV_EditMethod* array);
    ~EV_EditMethodContainer();
    EV_EditMethodContainer(const EV_EditMethodContainer&) = delete;
    EV_EditMethodContainer& operator=(const EV_EditMethodContainer&) = delete;

    // Takes the method over; UT_FALSE when there was no room for it.
    UT_Boolean addEditMethod(EV_EditMethod* method);
    UT_uint32 countEditMethods() const;
    // Numbered from 0, the array's methods first; null past the end.
    EV_EditMethod* getNthEditMethod(UT_uint32 n) const;
    // Names match byte for byte; the array is searched first.
    EV_EditMethod* findEditMethodByName(const char* name) const;

private:
    UT_uint32 m_countStatic;
    EV_EditMethod* m_arrayStaticEditMethods;
    UT_Vector m_vecDynamicEditMethods;
};

#endif
