// Change records for inline objects.
#ifndef LEKVANO_PX_CR_OBJECT_H
#define LEKVANO_PX_CR_OBJECT_H

#include "px_ChangeRecord.h"

// A record for inserting or deleting an inline object. Besides the base position and attribute
// index, it carries the object's kind and its offset within its block, so a reverse has what it
// needs to re-create or remove the object.
class PX_ChangeRecord_Object : public PX_ChangeRecord
{
public:
    PX_ChangeRecord_Object(_PXType type, DocPos position, APIndex indexAP, _PTObjectType objectType,
                           UT_uint32 blockOffset);
    ~PX_ChangeRecord_Object() override;

    PX_ChangeRecord* reverse() const override;

    _PTObjectType getObjectType() const { return m_objectType; }
    UT_uint32 getBlockOffset() const { return m_blockOffset; }

protected:
    _PTObjectType m_objectType;
    UT_uint32 m_blockOffset;
};

// A formatting change to an inline object, which keeps an old attribute index beside the base
// record's index along with the object's kind and block offset.
class PX_ChangeRecord_ObjectChange : public PX_ChangeRecord
{
public:
    PX_ChangeRecord_ObjectChange(_PXType type, DocPos position, APIndex oldIndexAP, APIndex newIndexAP,
                                 _PTObjectType objectType, UT_uint32 blockOffset);
    ~PX_ChangeRecord_ObjectChange() override;

    PX_ChangeRecord* reverse() const override;

    APIndex getOldIndexAP() const { return m_oldIndexAP; }
    _PTObjectType getObjectType() const { return m_objectType; }
    UT_uint32 getBlockOffset() const { return m_blockOffset; }

protected:
    APIndex m_oldIndexAP;
    _PTObjectType m_objectType;
    UT_uint32 m_blockOffset;
};

#endif
