// One step of change to a document. The same records feed the undo history,
// tell listeners about edits, and describe every fragment during a walk.
#ifndef LEKVANO_PX_CHANGERECORD_H
#define LEKVANO_PX_CHANGERECORD_H

#include "ut_types.h"
#include "pt_Types.h"

class PX_ChangeRecord
{
public:
    enum _PXType
    {
        CR_GLOB = -1,
        CR_INSERT_SPAN = 0,
        CR_DELETE_SPAN = 1,
        CR_CHANGE_SPAN = 2,
        CR_INSERT_STRUX = 3,
        CR_DELETE_STRUX = 4,
        CR_CHANGE_STRUX = 5,
        CR_INSERT_OBJECT = 6,
        CR_DELETE_OBJECT = 7,
        CR_CHANGE_OBJECT = 8,
        CR_INSERT_FMTMARK = 9,
        CR_DELETE_FMTMARK = 10,
        CR_CHANGE_FMTMARK = 11,
        CR_CHANGE_POINT = 12
    };

    // Inline: a walk makes a record for every fragment it passes.
    PX_ChangeRecord(_PXType type, DocPos position, APIndex indexAP)
        : m_type(type), m_position(position), m_indexAP(indexAP), m_persistant(UT_TRUE)
    {
    }
    virtual ~PX_ChangeRecord();

    // A new record that undoes this one; the caller owns it.
    virtual PX_ChangeRecord* reverse() const;

    _PXType getType() const { return m_type; }
    DocPos getPosition() const { return m_position; }
    APIndex getIndexAP() const { return m_indexAP; }
    UT_Boolean getPersistance() const { return m_persistant; }
    void setPersistance(UT_Boolean persistant) { m_persistant = persistant; }

    _PXType getRevType() const;
    static _PXType s_getRevType(_PXType type);

protected:
    _PXType m_type;
    DocPos m_position;
    APIndex m_indexAP;
    UT_Boolean m_persistant;
};

#endif
