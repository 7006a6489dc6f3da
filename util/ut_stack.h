// Last-in-first-out stack of untyped pointers kept in a vector's storage:
// item 0 is the bottom, the last item the top.
#ifndef LEKVANO_UT_STACK_H
#define LEKVANO_UT_STACK_H

#include "ut_types.h"
#include "ut_vector.h"

class UT_Stack : public UT_Vector
{
public:
    UT_Boolean push(void* p);
    // On an empty stack both return UT_FALSE and leave *outItem untouched.
    UT_Boolean pop(void** outItem);
    UT_Boolean viewTop(void** outItem) const;
    uint32_t getDepth() const;
};

#endif
