/*
 * Builds change records for embedded objects such as images and fields: one for an object put in
 * or taken out with its set, and one for a change of an object's set. Each reverse() copies the
 * position, the object type and the block offset into a new heap record.
 */
#include "px_CR_Object.h"

PX_ChangeRecord_Object::PX_ChangeRecord_Object(_PXType type, DocPos position, APIndex indexAP,
                                               _PTObjectType objectType, UT_uint32 blockOffset)
    : PX_ChangeRecord(type, position, indexAP), m_objectType(objectType), m_blockOffset(blockOffset)
{
}

PX_ChangeRecord_Object::~PX_ChangeRecord_Object() = default;

PX_ChangeRecord* PX_ChangeRecord_Object::reverse() const
{
    // Everything but the record type is copied, so an insert and its reverse name the same object
    // with the same set.
    return new PX_ChangeRecord_Object(getRevType(), m_position, m_indexAP, m_objectType,
                                      m_blockOffset);
}

PX_ChangeRecord_ObjectChange::PX_ChangeRecord_ObjectChange(_PXType type, DocPos position,
                                                           APIndex oldIndexAP, APIndex newIndexAP,
                                                           _PTObjectType objectType,
                                                           UT_uint32 blockOffset)
    : PX_ChangeRecord(type, position, newIndexAP),
      m_oldIndexAP(oldIndexAP),
      m_objectType(objectType),
      m_blockOffset(blockOffset)
{
}

PX_ChangeRecord_ObjectChange::~PX_ChangeRecord_ObjectChange() = default;

PX_ChangeRecord* PX_ChangeRecord_ObjectChange::reverse() const
{
    // Old and new indexes swap: a change from set 3 to set 7 reverses to one from 7 back to 3.
    return new PX_ChangeRecord_ObjectChange(getRevType(), m_position, m_indexAP, m_oldIndexAP,
                                            m_objectType, m_blockOffset);
}
