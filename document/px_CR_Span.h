// Change records for text: insertion and deletion of a run, and a change of
// its formatting.
#ifndef LEKVANO_PX_CR_SPAN_H
#define LEKVANO_PX_CR_SPAN_H

#include "px_ChangeRecord.h"

class PX_ChangeRecord_Span : public PX_ChangeRecord
{
public:
    PX_ChangeRecord_Span(_PXType type, DocPos position, APIndex indexAP, BufIndex bufIndex,
                         UT_uint32 length, UT_uint32 blockOffset)
        : PX_ChangeRecord(type, position, indexAP),
          m_bufIndex(bufIndex),
          m_length(length),
          m_blockOffset(blockOffset)
    {
    }
    ~PX_ChangeRecord_Span() override;

    PX_ChangeRecord* reverse() const override;

    BufIndex getBufIndex() const { return m_bufIndex; }
    UT_uint32 getLength() const { return m_length; }
    UT_uint32 getBlockOffset() const { return m_blockOffset; }

    // Absorbs a record that continues this one's step; the caller has made
    // sure that it does.
    void coalesce(const PX_ChangeRecord_Span* other);

protected:
    BufIndex m_bufIndex;
    UT_uint32 m_length;
    UT_uint32 m_blockOffset;
};

class PX_ChangeRecord_SpanChange : public PX_ChangeRecord
{
public:
    PX_ChangeRecord_SpanChange(_PXType type, DocPos position, APIndex oldIndexAP, APIndex newIndexAP,
                               BufIndex bufIndex, UT_uint32 length, UT_uint32 blockOffset);
    ~PX_ChangeRecord_SpanChange() override;

    PX_ChangeRecord* reverse() const override;

    BufIndex getBufIndex() const { return m_bufIndex; }
    UT_uint32 getLength() const { return m_length; }
    APIndex getOldIndexAP() const { return m_oldIndexAP; }
    UT_uint32 getBlockOffset() const { return m_blockOffset; }

protected:
    BufIndex m_bufIndex;
    UT_uint32 m_length;
    APIndex m_oldIndexAP;
    UT_uint32 m_blockOffset;
};

#endif
