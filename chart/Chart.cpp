// The monitor chart: a full redraw of the store, one curve per recorded channel on two y axes.
// What differs between the ten models (which channel a slot shows, its axis, its label) is one
// const table; the drawing code is the same for all of them.

#include "chart/Chart.h"

#include <string>

#include "analysis/ChartStatistics.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/ChannelTexts.h"
#include "local/Local.h"
#include "model/Models.h"
#include "output/Table.h"
#include "platform/Chart.h"
#include "platform/ChartView.h"
#include "platform/Ui.h"
#include "state/AppState.h"

void showRecordsChart() {
    if (app.face.chart) {
        app.face.chart();
        return;
    }
    updateMonitorChart();
}

namespace {

// Seconds from 1900-01-01 (the chart's time origin) to 2010-01-01 (the logger clock's origin).
constexpr double secondsFrom1900To2010 = 3471292800.0;
// Transparent points that hold the x range when the first channel is not recorded.
constexpr double anchorY = 2.5;

using model::SlotAxis;
using model::SlotPlot;

int monitorPanel() {
    return app.monitorPanel;
}

// Re-reads one colour control; a control that cannot be read keeps the colour the slot has.
void readSlotColour(int slot) {
    int colour = 0;
    if (ui::GetCtrlVal(monitorPanel(), layout::MONITOR_COLOUR_1 + slot - 1, &colour) >= 0) {
        chart.slotColours[slot - 1] = colour;
    }
}

// Slot k always carries the raw field k, so its bit in the recording mask is bit k - 1.

void drawSlot(int slot) {
    const SlotPlot& plot = slotPlot(slot);
    const int32_t n = store.recordCount;
    if (plot.channel == 0 || !slotRecorded(slot) || n <= 0) return;
    const double* values = store.channelData[plot.channel - 1];
    if (values == nullptr) return;
    const int32_t count = n < maxStoreRecords ? n : maxStoreRecords;

    ui::Axis axis = ui::Axis::Left;
    if (plot.axis == SlotAxis::Right ||
        (plot.axis == SlotAxis::RightUnlessChannel3 && (store.logChannelMask & 0x06) == 0x02)) {
        axis = ui::Axis::Right;
    }
    const int panel = monitorPanel();
    constexpr int control = layout::MONITOR_CHART;
    ui::SetActiveYAxis(panel, control, axis);
    if (axis == ui::Axis::Right) ui::SetAxisLabelsVisible(panel, control, ui::Axis::Right, 1);

    const int colour = chart.slotColours[slot - 1];
    ui::PlotY(panel, control, values, count, colour,
              slot == 1 ? ui::LineStyle::Solid : ui::LineStyle::Dashed);

    const std::string name = slotName(slot);
    if (!name.empty()) {
        const int32_t at = plot.labelAtLast ? count - 1 : 0;
        ui::PlotText(panel, control, at, values[at], name, colour);
    }
}

}  // namespace

void xLabelString() {
    const int panel = monitorPanel();
    constexpr int control = layout::MONITOR_CHART;
    const int32_t live = store.liveChannelMask;
    if (model::modelOf(store.recording.deviceType).chart.rightAxisIsSlot2) {
        if (live & 0x02) ui::SetAxisColour(panel, control, ui::Axis::Right, chart.slotColours[1]);
    } else if (live & 0x06) {
        ui::SetAxisColour(panel, control, ui::Axis::Right,
                          (live & 0x04) ? chart.slotColours[2] : chart.slotColours[1]);
    }
    ui::SetActiveYAxis(panel, control, ui::Axis::Left);
    ui::SetAxisColour(panel, control, ui::Axis::Left, chart.slotColours[0]);
    ui::SetAxisLabelsVisible(panel, control, ui::Axis::Left, 1);

    // Added in 64 bits: a 32-bit sum would wrap in February 2036 and show dates in 1900.
    const double firstTime = store.recordTimes != nullptr ? static_cast<double>(store.recordTimes[0]) : 0.0;
    ui::SetXTimeScale(panel, control, firstTime + secondsFrom1900To2010,
                      static_cast<double>(store.recording.sampleInterval));
    ui::SetXDateOrder(panel, control, local.dateFormat);
}

void updateMonitorChart() {
    const int panel = monitorPanel();
    constexpr int control = layout::MONITOR_CHART;
    getDisplayControlSetting();
    xLabelString();
    updateUnit(store.unitCode);

    ui::DeleteGraphPlot(panel, control);
    // Views of the records drawn before are no place to go back to.
    ui::ForgetChartZoom(panel, control);
    // Otherwise the cursor's read-out below sets every field (blanking them first would lay
    // out each field's text twice).
    if (app.linkStatus & LINK_LIVE) clrCursorLocation();

    const int32_t n = store.recordCount;
    ui::SetActiveYAxis(panel, control, ui::Axis::Left);
    if (!slotRecorded(1)) {
        ui::PlotPoint(panel, control, 0.0, anchorY, ui::COLOUR_TRANSPARENT);
        ui::PlotPoint(panel, control, static_cast<double>(n) - 1.0, anchorY, ui::COLOUR_TRANSPARENT);
    }
    drawSlot(1);
    if (slotRecorded(2)) update2ndChart();
    if (store.logChannelMask & 0x1C) updateOthersChart();

    table.tableStale = 1;
    updateCursorLocation();
    statisticsChartRedrawn();
}

void update2ndChart() {
    readSlotColour(2);
    drawSlot(2);
    ui::SetActiveYAxis(monitorPanel(), layout::MONITOR_CHART, ui::Axis::Left);
}

void updateOthersChart() {
    for (int slot = 3; slot <= 5; ++slot) readSlotColour(slot);
    for (int slot = 3; slot <= 5; ++slot) drawSlot(slot);
    ui::SetActiveYAxis(monitorPanel(), layout::MONITOR_CHART, ui::Axis::Left);
}

int colorCallBack(int panel, int control, int event, void*, int, int) {
    if (event != ui::EVENT_VAL_CHANGED) return 0;
    const int slot = control - layout::MONITOR_COLOUR_1;
    if (slot < 0 || slot >= 5) return 0;
    int colour = 0;
    if (ui::GetCtrlVal(panel, control, &colour) >= 0) chart.slotColours[slot] = colour;
    updateMonitorChart();
    return 0;
}

int sChartOffsetCallBack(int panel, int control, int event, void*, int, int) {
    switch (event) {
        case ui::EVENT_GOT_FOCUS:
            sendUserMessage(uiText("MSG7"));
            ui::SetCtrlAttribute(panel, control, ui::Attr::HighlightColour, ui::rgb(255, 255, 0));
            break;
        case ui::EVENT_LOST_FOCUS:
            sendUserMessage("");
            ui::SetCtrlAttribute(panel, control, ui::Attr::HighlightColour, ui::COLOUR_BLACK);
            break;
        case ui::EVENT_VAL_CHANGED:
            updateMonitorChart();
            break;
        default:
            break;
    }
    return 0;
}

int sChartGainCallBack(int, int, int event, void*, int, int) {
    switch (event) {
        case ui::EVENT_GOT_FOCUS:
            sendUserMessage(uiText("MSG8"));
            break;
        case ui::EVENT_LOST_FOCUS:
            sendUserMessage("");
            break;
        case ui::EVENT_VAL_CHANGED:
            updateMonitorChart();
            break;
        default:
            break;
    }
    return 0;
}
