#pragma once
// Excursions as events: each run of consecutive records beyond a limit, with where it starts and
// ends, its peak and the time it lasted. The same rule as the statistics: values as shown, a value
// on a limit is within it, and every record beyond stands for one sampling interval.
// Plain C++: no program state is read here.

#include <cstdint>
#include <vector>

#include "analysis/Statistics.h"

struct Excursion {
    bool above = false;     // beyond the high limit; else below the low one
    int32_t first = 0;      // first record beyond
    int32_t last = 0;       // last record beyond
    double peak = 0.0;      // the furthest value from the limit
    int32_t peakIndex = 0;  // first record holding it
    int32_t records() const { return last - first + 1; }
    double seconds(double sampleIntervalSeconds) const { return records() * sampleIntervalSeconds; }
};

// The excursions of values[first .. last], in the order they begin. A NaN value ends a run.
std::vector<Excursion> findExcursions(const double* values, int32_t first, int32_t last,
                                      const ChannelLimits& limits, double scale = 1.0, int decimals = -1);

// What a long list is summed up by: the earliest, the longest and the worst (furthest beyond its
// limit) excursion, as indices into the list; -1 when the list is empty.
struct ExcursionSummary {
    int first = -1;
    int longest = -1;
    int worst = -1;
};
ExcursionSummary summarizeExcursions(const std::vector<Excursion>& excursions, const ChannelLimits& limits);
