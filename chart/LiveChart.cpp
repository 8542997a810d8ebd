// Live monitoring on the monitor chart: a few dots per reading, and once per block of readings
// transparent anchors that widen the automatic ranges, so no reading needs a range computation.
// What differs between the models (slots, axes, anchors) is the model's row.

#include <cstdint>

#include "chart/Chart.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "model/Models.h"
#include "platform/Chart.h"
#include "platform/Ui.h"
#include "state/AppState.h"

namespace {

using model::Anchor;
using model::SlotPoint;
using model::When;

constexpr int control = layout::MONITOR_CHART;

bool holds(When when, int32_t mask) {
    switch (when) {
        case When::Always:
            return true;
        case When::Channel2:
            return mask & 0x02;
        case When::Channel3:
            return mask & 0x04;
        case When::Channel2Only:
            return (mask & 0x02) && !(mask & 0x04);
        case When::Channel2Or3:
            return mask & 0x06;
    }
    return false;
}

void plotPoint(double x, double y, int colour) {
    ui::PlotPoint(app.monitorPanel, control, x, y, colour);
}

void setAxis(ui::Axis axis) {
    ui::SetActiveYAxis(app.monitorPanel, control, axis);
}

bool placeAnchor(const Anchor& anchor, double x, int32_t index, int32_t mask) {
    if (anchor.slot == 0 || !holds(anchor.when, mask)) return false;
    const double value = liveSlotValue(anchor.slot, index);
    plotPoint(x, anchor.fixedLow ? anchor.lowY : value - anchor.below, ui::COLOUR_TRANSPARENT);
    plotPoint(x, value + anchor.above, ui::COLOUR_TRANSPARENT);
    return true;
}

}  // namespace

double liveSlotValue(int slot, int32_t index) {
    const double* channel = store.channelData[displaySlot(slot) - 1];
    if (channel == nullptr) return 0.0;
    return channel[index] * model::shownScale(model::modelOf(store.recording.deviceType), displaySlot(slot));
}

void liveChartStart() {
    ui::DeleteGraphPlot(app.monitorPanel, control);
    // Readings go on from left to right: the x range grows a block at a time, so the chart is
    // drawn whole once per block and each reading adds its dots alone.
    ui::SetChartXStep(app.monitorPanel, control, liveChartBlock);
}

void liveChartAnchors(int32_t reading) {
    const model::LiveChart& row = model::modelOf(store.recording.deviceType).liveChart;
    const int32_t index = reading - 1;
    const int32_t mask = store.liveChannelMask;
    const double x = static_cast<double>((reading / liveChartBlock + 1) * liveChartBlock);
    placeAnchor(row.leftAnchor, x, index, mask);
    if (row.rightAnchors[0].slot == 0) return;
    setAxis(ui::Axis::Right);
    for (const Anchor& anchor : row.rightAnchors) {
        if (placeAnchor(anchor, x, index, mask)) break;
    }
    setAxis(ui::Axis::Left);
}

void liveChartReading(int32_t reading) {
    const model::LiveChart& row = model::modelOf(store.recording.deviceType).liveChart;
    const int32_t index = reading - 1;
    const int32_t mask = store.liveChannelMask;
    const double x = index;
    for (const SlotPoint& p : row.left) {
        if (p.slot != 0 && holds(p.when, mask))
            plotPoint(x, liveSlotValue(p.slot, index), chart.slotColours[p.slot - 1]);
    }
    bool rightActive = false;
    for (const SlotPoint& p : row.right) {
        if (p.slot == 0 || !holds(p.when, mask)) continue;
        if (!rightActive) setAxis(ui::Axis::Right);
        rightActive = true;
        plotPoint(x, liveSlotValue(p.slot, index), chart.slotColours[p.slot - 1]);
    }
    if (rightActive) setAxis(ui::Axis::Left);
}
