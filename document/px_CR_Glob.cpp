/*
 * Brackets a group of change records with markers whose reverses swap the start and end flags, so
 * a reversed group still opens where the original closed.
 */
#include "px_CR_Glob.h"

PX_ChangeRecord_Glob::PX_ChangeRecord_Glob(_PXType type, GlobFlags flags)
    : PX_ChangeRecord(type, 0, 0), m_flags(flags)
{
}

PX_ChangeRecord_Glob::~PX_ChangeRecord_Glob() = default;

PX_ChangeRecord* PX_ChangeRecord_Glob::reverse() const
{
    // The reversed marker again gets position 0 and no set, through the constructor.
    return new PX_ChangeRecord_Glob(getRevType(), getRevFlags());
}

GlobFlags PX_ChangeRecord_Glob::getRevFlags() const
{
    switch (m_flags)
    {
    case GLOB_MULTISTEP_START: return GLOB_MULTISTEP_END;
    case GLOB_MULTISTEP_END: return GLOB_MULTISTEP_START;
    case GLOB_USERATOMIC_START: return GLOB_USERATOMIC_END;
    case GLOB_USERATOMIC_END: return GLOB_USERATOMIC_START;
    default: return GLOB_NONE;
    }
}
