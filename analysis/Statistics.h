#pragma once
// Statistics of one channel over the records a chart shows: lowest and highest value with the
// record where each first occurs, mean, record count, and time spent beyond optional limits.
//
// Time beyond a limit: every record whose value lies strictly above the high limit (or strictly
// below the low one) counts for one sampling interval, the time it stands for until the next
// record is taken. A value exactly on a limit is within it. A run of consecutive such records is
// one excursion; a run that is cut by the edge of the range counts from the first record shown.
// Plain C++: no program state is read here.

#include <cstdint>

struct ChannelLimits {
    bool hasLow = false;
    bool hasHigh = false;
    double low = 0.0;
    double high = 0.0;
};

struct ChannelStatistics {
    int32_t count = 0;  // records in the range; the fields below are valid when > 0
    double minimum = 0.0;
    int32_t minimumIndex = -1;  // first record holding the minimum
    double maximum = 0.0;
    int32_t maximumIndex = -1;  // first record holding the maximum
    double sum = 0.0;
    int32_t recordsAbove = 0;  // records strictly above the high limit
    int32_t recordsBelow = 0;  // records strictly below the low limit
    int32_t excursionsAbove = 0;
    int32_t excursionsBelow = 0;
    int32_t firstExcursionIndex = -1;  // first record of the earliest excursion, either side
    int32_t lastIndex = -1;            // last record added
    bool lastAbove = false;            // state of the last record added, so a run can continue
    bool lastBelow = false;

    double mean() const { return count > 0 ? sum / count : 0.0; }
    double secondsAbove(double sampleIntervalSeconds) const { return recordsAbove * sampleIntervalSeconds; }
    double secondsBelow(double sampleIntervalSeconds) const { return recordsBelow * sampleIntervalSeconds; }
};

// Adds record `index` (the next one after the last added) with `value`: constant time, so live
// readings update the statistics one at a time. A NaN value is skipped.
void addRecord(ChannelStatistics& statistics, const ChannelLimits& limits, int32_t index, double value);

// The records of a visible x range [from, to] in record indices (the chart's x coordinates):
// first = ceil(from), last = floor(to), clipped to 0 .. count - 1. False when no record lies in it.
bool recordsInRange(double from, double to, int32_t count, int32_t* first, int32_t* last);

// A value as the user sees it: rounded to `decimals` places (none when negative). Downloaded
// values carry a small offset that a data file does not keep, so figures and limits taken from
// shown values agree between a download and its file, and 8.0 on a limit of 8.0 is within it.
double shownValue(double value, int decimals);

// Statistics of values[first .. last] in one pass; `scale` multiplies every value first (a
// channel shown in other units than stored), then each is taken as shown with `decimals`. Limits
// apply to those values.
ChannelStatistics computeStatistics(const double* values, int32_t first, int32_t last,
                                    const ChannelLimits& limits, double scale = 1.0, int decimals = -1);
