// What the figures of a slot are taken with: its limits and its scale. Plain data of the model
// table, the store and the settings, for the statistics panel and for the report alike.

#include "analysis/ChartStatistics.h"
#include "data/Store.h"
#include "link/Link.h"
#include "model/Models.h"
#include "state/AppState.h"

AnalysisState analysis;

void resetAnalysisState() {
    analysis = AnalysisState{};
}

ChannelLimits slotLimits(int slot) {
    if (slot < 1 || slot > 5) return {};
    if (analysis.limitsTyped[slot - 1]) return analysis.typedLimits[slot - 1];
    const PendingSettings& p = pendingSettings;
    if (p.alarmMask == 0) return {};
    // The alarm channels of the settings dialog, captioned Sensor-1 and Sensor-2 there.
    const int8_t* alarmSlots = model::modelOf(store.recording.deviceType).settings.alarmSlots;
    ChannelLimits limits;
    for (int group = 0; group < 2; ++group) {
        if (alarmSlots[group] != slot) continue;
        const int bits = p.alarmMask >> (2 * group);
        limits.hasHigh = limits.hasHigh || (bits & 1) != 0;
        limits.hasLow = limits.hasLow || (bits & 2) != 0;
        if (bits & 1) limits.high = (group == 0 ? p.ch1HighAlarm : p.ch2HighAlarm) / 10.0;
        if (bits & 2) limits.low = (group == 0 ? p.ch1LowAlarm : p.ch2LowAlarm) / 10.0;
    }
    return limits;
}

double slotScale(int slot) {
    return model::shownScale(model::modelOf(store.recording.deviceType), displaySlot(slot));
}
