/*
 * Counts the figures of a channel in one pass or record by record. computeStatistics leaves the
 * same end state as addRecord, so a counted range can be extended from there; a change to the
 * counting rule has to be made in both. addRecord takes its value as given, so the caller must
 * scale and round it first, while the full pass does so itself.
 */
#include "analysis/Statistics.h"

#include <cmath>
#include <utility>

// With a high limit of 8, the values 9, 9, 7, 9 give three records above and two excursions, as
// only a record whose predecessor was not above opens one.
void addRecord(ChannelStatistics& s, const ChannelLimits& limits, int32_t index, double value) {
    if (std::isnan(value)) {
        // A gap ends a run: the next record beyond a limit starts a new excursion.
        s.lastIndex = index;
        s.lastAbove = s.lastBelow = false;
        return;
    }
    // The first value is taken whatever it is, since the zero defaults are not readings.
    if (s.count == 0 || value < s.minimum) {
        s.minimum = value;
        s.minimumIndex = index;
    }
    if (s.count == 0 || value > s.maximum) {
        s.maximum = value;
        s.maximumIndex = index;
    }
    s.sum += value;
    ++s.count;

    const bool above = limits.hasHigh && value > limits.high;
    const bool below = limits.hasLow && value < limits.low;
    if (above) {
        ++s.recordsAbove;
        if (!s.lastAbove) ++s.excursionsAbove;
    }
    if (below) {
        ++s.recordsBelow;
        if (!s.lastBelow) ++s.excursionsBelow;
    }
    if ((above || below) && s.firstExcursionIndex < 0) s.firstExcursionIndex = index;
    s.lastAbove = above;
    s.lastBelow = below;
    s.lastIndex = index;
}

bool recordsInRange(double from, double to, int32_t count, int32_t* first, int32_t* last) {
    if (count <= 0 || std::isnan(from) || std::isnan(to)) return false;
    if (from > to) std::swap(from, to);
    const double lastRecord = static_cast<double>(count - 1);
    const double lo = std::ceil(from);
    const double hi = std::floor(to);
    // With 10 records, -1.5 to 4.7 gives 0 to 4, while 2.3 to 2.8 falls between two records (3 >
    // 2) and holds none. The test also comes before the casts, which together with the clipping
    // keeps huge or infinite ends out of int32_t.
    if (hi < 0.0 || lo > lastRecord || lo > hi) return false;
    *first = lo < 0.0 ? 0 : static_cast<int32_t>(lo);
    *last = hi > lastRecord ? count - 1 : static_cast<int32_t>(hi);
    return true;
}

// With one decimal, 8.04 becomes 80.4, then 80, then 8.0.
double shownValue(double value, int decimals) {
    if (decimals < 0 || !std::isfinite(value)) return value;
    const double factor = std::pow(10.0, decimals);
    return std::nearbyint(value * factor) / factor;
}

ChannelStatistics computeStatistics(const double* values, int32_t first, int32_t last,
                                    const ChannelLimits& limits, double scale, int decimals) {
    // The power is taken once for the whole pass; 0 stands for no rounding.
    const double factor = decimals >= 0 ? std::pow(10.0, decimals) : 0.0;
    ChannelStatistics s;
    if (values == nullptr || first < 0 || last < first) return s;
    // addRecord for every record, with the running figures held in locals: a full chart's
    // statistics are taken again on every redraw.
    double minimum = 0.0, maximum = 0.0, sum = 0.0;
    int32_t minimumIndex = -1, maximumIndex = -1, count = 0;
    int32_t recordsAbove = 0, recordsBelow = 0, excursionsAbove = 0, excursionsBelow = 0;
    int32_t firstExcursion = -1;
    bool lastAbove = false, lastBelow = false;
    for (int32_t i = first; i <= last; ++i) {
        double value = values[i] * scale;
        if (factor > 0.0) value = std::nearbyint(value * factor) / factor;
        if (std::isnan(value)) {
            lastAbove = lastBelow = false;
            continue;
        }
        if (count == 0 || value < minimum) {
            minimum = value;
            minimumIndex = i;
        }
        if (count == 0 || value > maximum) {
            maximum = value;
            maximumIndex = i;
        }
        sum += value;
        ++count;
        // Bitwise, not short-circuit: a curve crossing a limit often would mispredict every branch.
        const bool above = limits.hasHigh & (value > limits.high);
        const bool below = limits.hasLow & (value < limits.low);
        recordsAbove += above;
        recordsBelow += below;
        excursionsAbove += above & !lastAbove;
        excursionsBelow += below & !lastBelow;
        if (firstExcursion < 0 && (above | below)) firstExcursion = i;
        lastAbove = above;
        lastBelow = below;
    }
    s.count = count;
    s.minimum = minimum;
    s.minimumIndex = minimumIndex;
    s.maximum = maximum;
    s.maximumIndex = maximumIndex;
    s.sum = sum;
    s.recordsAbove = recordsAbove;
    s.recordsBelow = recordsBelow;
    s.excursionsAbove = excursionsAbove;
    s.excursionsBelow = excursionsBelow;
    s.firstExcursionIndex = firstExcursion;
    // Set even when the last record was NaN, just as addRecord does.
    s.lastIndex = last;
    s.lastAbove = lastAbove;
    s.lastBelow = lastBelow;
    return s;
}
