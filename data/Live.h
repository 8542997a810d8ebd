#pragma once
// Live monitoring: one reading per "v" line, time-stamped with the PC clock.

#include <cstdint>

constexpr int32_t liveRecordLimit = 10800;
// Work that scales with the run is done once per block of readings.
constexpr int32_t liveBlock = 1000;

// Ends a live run (Stop, or the reading limit): the records stay, the logger is told to stop.
void endLiveMonitoring();
// One "v" line has been parsed into rawReading while LINK_LIVE is set.
int updateRealTimePoint();
