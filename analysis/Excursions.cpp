/*
 * Splits a channel's records into runs beyond a limit and sums up the list; both steps need the
 * same limits, because the summary measures each peak from them.
 */
#include "analysis/Excursions.h"

#include <cmath>

std::vector<Excursion> findExcursions(const double* values, int32_t first, int32_t last,
                                      const ChannelLimits& limits, double scale, int decimals) {
    std::vector<Excursion> out;
    if (values == nullptr || first < 0 || last < first) return out;
    bool open = false;
    for (int32_t i = first; i <= last; ++i) {
        const double value = shownValue(values[i] * scale, decimals);
        const bool above = !std::isnan(value) && limits.hasHigh && value > limits.high;
        const bool below = !std::isnan(value) && limits.hasLow && value < limits.low;
        if (!above && !below) {
            open = false;
            continue;
        }
        // A jump from one side to the other starts a new run: with limits 2 and 8, the values 9
        // and 1 are two excursions. back() is reached only while a run is open, so the list is not
        // empty then.
        if (!open || out.back().above != above) {
            out.push_back(Excursion{above, i, i, value, i});
            open = true;
            continue;
        }
        Excursion& e = out.back();
        e.last = i;
        if (above ? value > e.peak : value < e.peak) {
            e.peak = value;
            e.peakIndex = i;
        }
    }
    return out;
}

ExcursionSummary summarizeExcursions(const std::vector<Excursion>& excursions, const ChannelLimits& limits) {
    ExcursionSummary s;
    double worstDistance = -1.0;
    for (int k = 0; k < static_cast<int>(excursions.size()); ++k) {
        const Excursion& e = excursions[static_cast<size_t>(k)];
        if (s.first < 0) s.first = k;
        if (s.longest < 0 || e.records() > excursions[static_cast<size_t>(s.longest)].records())
            s.longest = k;
        const double distance = e.above ? e.peak - limits.high : limits.low - e.peak;
        // On a tie the earlier run stays. With limits 2 and 8, a peak of 9.5 (1.5 beyond) is worse
        // than one of 1 (1 beyond).
        if (distance > worstDistance) {
            worstDistance = distance;
            s.worst = k;
        }
    }
    return s;
}
