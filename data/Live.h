#pragma once
// Live monitoring: one reading per "v" line, time-stamped with the PC clock.

#include <cstdint>

constexpr int32_t liveRecordLimit = 10800;

// One "v" line has been parsed into rawReading while LINK_LIVE is set.
int updateRealTimePoint();
