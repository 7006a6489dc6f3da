// Change records for formatting marks.
#ifndef LEKVANO_PX_CR_FMTMARK_H
#define LEKVANO_PX_CR_FMTMARK_H

#include "px_ChangeRecord.h"

// A formatting mark put in or taken out, with its set and its offset within its block.
class PX_ChangeRecord_FmtMark : public PX_ChangeRecord
{
public:
    PX_ChangeRecord_FmtMark(_PXType type, DocPos position, APIndex indexAP, UT_uint32 blockOffset);
    ~PX_ChangeRecord_FmtMark() override;

    PX_ChangeRecord* reverse() const override;

    UT_uint32 getBlockOffset() const { return m_blockOffset; }

protected:
    // Copied unchanged by reverse(), so the reversed record names the same place in the block.
    UT_uint32 m_blockOffset;
};

// A formatting mark whose set changed; the base record's index holds the new set and this record
// keeps the old one.
class PX_ChangeRecord_FmtMarkChange : public PX_ChangeRecord
{
public:
    PX_ChangeRecord_FmtMarkChange(_PXType type, DocPos position, APIndex oldIndexAP, APIndex newIndexAP,
                                  UT_uint32 blockOffset);
    ~PX_ChangeRecord_FmtMarkChange() override;

    PX_ChangeRecord* reverse() const override;

    APIndex getOldIndexAP() const { return m_oldIndexAP; }
    UT_uint32 getBlockOffset() const { return m_blockOffset; }

protected:
    APIndex m_oldIndexAP;
    UT_uint32 m_blockOffset;
};

#endif
