// Markers that bracket a group of change records which undo and redo treat
// as one step.
#ifndef LEKVANO_PX_CR_GLOB_H
#define LEKVANO_PX_CR_GLOB_H

#include "px_ChangeRecord.h"

typedef UT_Byte GlobFlags;

enum : GlobFlags
{
    GLOB_NONE = 0,
    GLOB_MULTISTEP_START = 1,
    GLOB_MULTISTEP_END = 2,
    GLOB_USERATOMIC_START = 4,
    GLOB_USERATOMIC_END = 8
};

class PX_ChangeRecord_Glob : public PX_ChangeRecord
{
public:
    // Also reachable through the class, as PX_ChangeRecord_Glob::GLOB_...
    static constexpr GlobFlags GLOB_NONE = ::GLOB_NONE;
    static constexpr GlobFlags GLOB_MULTISTEP_START = ::GLOB_MULTISTEP_START;
    static constexpr GlobFlags GLOB_MULTISTEP_END = ::GLOB_MULTISTEP_END;
    static constexpr GlobFlags GLOB_USERATOMIC_START = ::GLOB_USERATOMIC_START;
    static constexpr GlobFlags GLOB_USERATOMIC_END = ::GLOB_USERATOMIC_END;

    // Markers always sit at position 0 with no formatting.
    PX_ChangeRecord_Glob(_PXType type, GlobFlags flags);
    ~PX_ChangeRecord_Glob() override;

    PX_ChangeRecord* reverse() const override;

    GlobFlags getFlags() const { return m_flags; }
    // The flags of the marker that closes what this one opens, and the other
    // way round; anything that is not a single start or end flag gives 0.
    GlobFlags getRevFlags() const;

protected:
    GlobFlags m_flags;
};

#endif
