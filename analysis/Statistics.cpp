#include "analysis/Statistics.h"

#include <cmath>
#include <utility>

void addRecord(ChannelStatistics& s, const ChannelLimits& limits, int32_t index, double value) {
    if (std::isnan(value)) {
        // A gap ends a run: the next record beyond a limit starts a new excursion.
        s.lastIndex = index;
        s.lastAbove = s.lastBelow = false;
        return;
    }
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
    if (hi < 0.0 || lo > lastRecord || lo > hi) return false;
    *first = lo < 0.0 ? 0 : static_cast<int32_t>(lo);
    *last = hi > lastRecord ? count - 1 : static_cast<int32_t>(hi);
    return true;
}

ChannelStatistics computeStatistics(const double* values, int32_t first, int32_t last,
                                    const ChannelLimits& limits, double scale) {
    ChannelStatistics s;
    if (values == nullptr || first < 0 || last < first) return s;
    for (int32_t i = first; i <= last; ++i) addRecord(s, limits, i, values[i] * scale);
    return s;
}
