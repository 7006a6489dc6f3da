/*
 * Builds and reverses the records for section and block marks. A reverse keeps the position and
 * attribute data, takes the opposite type from getRevType, and hands the new record to the caller.
 */
#include "px_CR_Strux.h"

PX_ChangeRecord_Strux::PX_ChangeRecord_Strux(_PXType type, DocPos position, APIndex indexAP,
                                             _PTStruxType struxType)
    : PX_ChangeRecord(type, position, indexAP), m_struxType(struxType)
{
}

PX_ChangeRecord_Strux::~PX_ChangeRecord_Strux() = default;

PX_ChangeRecord* PX_ChangeRecord_Strux::reverse() const
{
    return new PX_ChangeRecord_Strux(getRevType(), m_position, m_indexAP, m_struxType);
}

// As with spans, the base record holds the new attribute index and the old one is kept apart.
PX_ChangeRecord_StruxChange::PX_ChangeRecord_StruxChange(_PXType type, DocPos position,
                                                         APIndex oldIndexAP, APIndex newIndexAP)
    : PX_ChangeRecord(type, position, newIndexAP), m_oldIndexAP(oldIndexAP)
{
}

PX_ChangeRecord_StruxChange::~PX_ChangeRecord_StruxChange() = default;

PX_ChangeRecord* PX_ChangeRecord_StruxChange::reverse() const
{
    // The indices are swapped, so the reverse turns the mark back to its old formatting.
    return new PX_ChangeRecord_StruxChange(getRevType(), m_position, m_indexAP, m_oldIndexAP);
}
