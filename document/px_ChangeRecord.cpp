/*
 * Gives each record type its opposite for undo. Inserts and deletes of spans, marks, objects and
 * format marks swap with each other, while change records, globs and point changes map to
 * themselves. The base reverse builds a new record of that opposite type with the same position
 * and attribute index.
 */
#include "px_ChangeRecord.h"

PX_ChangeRecord::~PX_ChangeRecord() = default;

PX_ChangeRecord* PX_ChangeRecord::reverse() const
{
    return new PX_ChangeRecord(getRevType(), m_position, m_indexAP);
}

PX_ChangeRecord::_PXType PX_ChangeRecord::getRevType() const
{
    return s_getRevType(m_type);
}

PX_ChangeRecord::_PXType PX_ChangeRecord::s_getRevType(_PXType type)
{
    switch (type)
    {
    case CR_GLOB: return CR_GLOB;
    case CR_INSERT_SPAN: return CR_DELETE_SPAN;
    case CR_DELETE_SPAN: return CR_INSERT_SPAN;
    case CR_CHANGE_SPAN: return CR_CHANGE_SPAN;
    case CR_INSERT_STRUX: return CR_DELETE_STRUX;
    case CR_DELETE_STRUX: return CR_INSERT_STRUX;
    case CR_CHANGE_STRUX: return CR_CHANGE_STRUX;
    case CR_INSERT_OBJECT: return CR_DELETE_OBJECT;
    case CR_DELETE_OBJECT: return CR_INSERT_OBJECT;
    case CR_CHANGE_OBJECT: return CR_CHANGE_OBJECT;
    case CR_INSERT_FMTMARK: return CR_DELETE_FMTMARK;
    case CR_DELETE_FMTMARK: return CR_INSERT_FMTMARK;
    case CR_CHANGE_FMTMARK: return CR_CHANGE_FMTMARK;
    case CR_CHANGE_POINT: return CR_CHANGE_POINT;
    }
    // A value outside the enumeration falls through to CR_GLOB.
    return CR_GLOB;
}
