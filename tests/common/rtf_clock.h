// Test helper: the RTF exporter's clock (the time in its picture tags),
// fixed while the object lives and the system clock again after it, so that
// no later test inherits a test's clock.
#ifndef LEKVANO_TESTS_COMMON_RTF_CLOCK_H
#define LEKVANO_TESTS_COMMON_RTF_CLOCK_H

#include "ie_exp_RTF.h"

class FixedRtfClock
{
public:
    explicit FixedRtfClock(IE_Exp_RTF::TimeSource source) { IE_Exp_RTF::setTimeSource(source); }
    ~FixedRtfClock() { IE_Exp_RTF::setTimeSource(nullptr); }
    FixedRtfClock(const FixedRtfClock&) = delete;
    FixedRtfClock& operator=(const FixedRtfClock&) = delete;
};

#endif
