// Change records for section and block marks.
#ifndef LEKVANO_PX_CR_STRUX_H
#define LEKVANO_PX_CR_STRUX_H

#include "px_ChangeRecord.h"

// Insertion or deletion of a section or block mark, recorded with the mark's kind so that the
// reverse re-creates the same kind.
class PX_ChangeRecord_Strux : public PX_ChangeRecord
{
public:
    PX_ChangeRecord_Strux(_PXType type, DocPos position, APIndex indexAP, _PTStruxType struxType);
    ~PX_ChangeRecord_Strux() override;

    PX_ChangeRecord* reverse() const override;

    _PTStruxType getStruxType() const { return m_struxType; }

protected:
    _PTStruxType m_struxType;
};

// A formatting change to a mark: the base record holds the new attribute index and m_oldIndexAP
// holds the previous one.
class PX_ChangeRecord_StruxChange : public PX_ChangeRecord
{
public:
    PX_ChangeRecord_StruxChange(_PXType type, DocPos position, APIndex oldIndexAP, APIndex newIndexAP);
    ~PX_ChangeRecord_StruxChange() override;

    PX_ChangeRecord* reverse() const override;

    APIndex getOldIndexAP() const { return m_oldIndexAP; }

protected:
    APIndex m_oldIndexAP;
};

#endif
