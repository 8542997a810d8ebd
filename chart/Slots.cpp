// What each display slot shows for the current model: plain data of the model table and the
// store, for the chart and for what is written without one (the report, the tool).

#include <string>

#include "chart/Chart.h"
#include "data/Store.h"
#include "local/ChannelTexts.h"
#include "model/Models.h"

using model::SlotAxis;
using model::SlotPlot;

ChartState chart;

void resetChartState() {
    chart = ChartState{};
}

const model::SlotPlot& slotPlot(int slot) {
    return model::modelOf(store.recording.deviceType).chart.slot[slot - 1];
}

bool slotRecorded(int slot) {
    return (store.logChannelMask & (1 << (slot - 1))) != 0;
}

bool slotCharted(int slot) {
    return slot >= 1 && slot <= 5 && slotPlot(slot).channel != 0;
}

bool slotOnRightAxis(int slot) {
    if (!slotCharted(slot)) return false;
    const SlotPlot& plot = slotPlot(slot);
    return plot.axis == SlotAxis::Right ||
           (plot.axis == SlotAxis::RightUnlessChannel3 && (store.logChannelMask & 0x06) == 0x02);
}

std::string slotName(int slot) {
    if (!slotCharted(slot)) return {};
    return channelName(model::modelOf(store.recording.deviceType), slotPlot(slot).channel);
}

int slotReadoutDecimals(int slot) {
    if (slot < 1 || slot > 5) return 1;
    return model::modelOf(store.recording.deviceType).cursor.slot[slot - 1].decimals;
}
