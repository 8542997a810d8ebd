// Live monitoring: each "v" line becomes one record stamped with the PC clock, one row of the
// data table, one line of read-outs and a few dots on the chart. Work that scales with the run
// (axis set-up, table growth, range anchors) happens once per block of 1,000 readings.

#include "data/Live.h"

#include <cstdio>
#include <string>

#include "analysis/ChartStatistics.h"
#include "app/Vrel.h"
#include "chart/Chart.h"
#include "clock/Clock.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "model/Models.h"
#include "platform/Chart.h"
#include "platform/Table.h"
#include "platform/Ui.h"

namespace {

using namespace layout;

constexpr int32_t liveBlock = 1000;

// ---- status text ------------------------------------------------------------------------------

void appendNames(std::string& text, const model::Name (&names)[3]) {
    for (int i = 0; i < 3 && names[i].key != nullptr; ++i) {
        if (i > 0) text += ",";
        text += uiText(names[i].key) + names[i].suffix;
    }
}

std::string statusText(int32_t reading) {
    char number[16];
    std::snprintf(number, sizeof number, "%4d", static_cast<int>(reading));
    std::string text = std::string(number) + " (";
    const model::Model& row = model::modelOf(linkState.deviceType);
    if (row.bitNames.name[0] != nullptr) {
        for (int c = 0; c < 5; ++c) {
            if (store.logChannelMask & (1 << c)) text += " " + uiText(row.bitNames.name[c]);
        }
    } else {
        const model::LiveStatus& names = row.liveStatus;
        appendNames(text, store.liveChannelMask == 0x01   ? names.single
                          : store.liveChannelMask == 0x07 ? names.all
                                                          : names.other);
    }
    return text + ") " + uiText("Records") + ".";
}

// ---- read-outs ----------------------------------------------------------------------------------

constexpr int readoutControls[5] = {MONITOR_READOUT_1, MONITOR_READOUT_2, MONITOR_READOUT_3,
                                    MONITOR_READOUT_4, MONITOR_READOUT_5};

// The value a display slot shows for record `index`, in the logger's own number.
double slotValue(int slot, int32_t index) {
    const double* channel = store.channelData[displaySlot(slot) - 1];
    if (channel == nullptr) return 0.0;
    const double value = channel[index];
    return value * model::shownScale(model::modelOf(linkState.deviceType), displaySlot(slot));
}

std::string formatValue(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// ---- table row -----------------------------------------------------------------------------------

double channelValue(int channel, int32_t index) {
    const double* data = store.channelData[channel - 1];
    if (data == nullptr) return 0.0;
    return data[index] * model::shownScale(model::modelOf(linkState.deviceType), channel);
}

// ---- live chart -------------------------------------------------------------------------------------

using model::Anchor;
using model::SlotPoint;
using model::When;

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
    ui::PlotPoint(app.monitorPanel, MONITOR_CHART, x, y, colour);
}

void setAxis(ui::Axis axis) {
    ui::SetActiveYAxis(app.monitorPanel, MONITOR_CHART, axis);
}

bool placeAnchor(const Anchor& anchor, double x, int32_t index, int32_t mask) {
    if (anchor.slot == 0 || !holds(anchor.when, mask)) return false;
    const double value = slotValue(anchor.slot, index);
    plotPoint(x, anchor.fixedLow ? anchor.lowY : value - anchor.below, ui::COLOUR_TRANSPARENT);
    plotPoint(x, value + anchor.above, ui::COLOUR_TRANSPARENT);
    return true;
}

// Transparent points at the end of the coming block widen the automatic ranges once, so no
// reading of the block needs a range computation of its own.
void placeAnchors(int32_t reading) {
    const model::LiveChart& row = model::modelOf(linkState.deviceType).liveChart;
    const int32_t index = reading - 1;
    const int32_t mask = store.liveChannelMask;
    const double x = static_cast<double>((reading / liveBlock + 1) * liveBlock);
    placeAnchor(row.leftAnchor, x, index, mask);
    if (row.rightAnchors[0].slot == 0) return;
    setAxis(ui::Axis::Right);
    for (const Anchor& anchor : row.rightAnchors) {
        if (placeAnchor(anchor, x, index, mask)) break;
    }
    setAxis(ui::Axis::Left);
}

void plotReading(int32_t reading) {
    const model::LiveChart& row = model::modelOf(linkState.deviceType).liveChart;
    const int32_t index = reading - 1;
    const int32_t mask = store.liveChannelMask;
    const double x = index;
    for (const SlotPoint& p : row.left) {
        if (p.slot != 0 && holds(p.when, mask))
            plotPoint(x, slotValue(p.slot, index), chart.slotColours[p.slot - 1]);
    }
    bool rightActive = false;
    for (const SlotPoint& p : row.right) {
        if (p.slot == 0 || !holds(p.when, mask)) continue;
        if (!rightActive) setAxis(ui::Axis::Right);
        rightActive = true;
        plotPoint(x, slotValue(p.slot, index), chart.slotColours[p.slot - 1]);
    }
    if (rightActive) setAxis(ui::Axis::Left);
}

// ---- the run --------------------------------------------------------------------------------------

void endLiveMonitoring() {
    app.linkStatus &= static_cast<uint8_t>(~LINK_LIVE);
    ui::SetCtrlAttribute(app.monitorPanel, MONITOR_START_BUTTON, ui::Attr::Caption,
                         textOr("CMDStart"));
    ui::SetCtrlAttribute(app.monitorPanel, MONITOR_LIVE_INDICATOR, ui::Attr::Visible, 0);
    app.downloadPending = false;
    app.quitPending = true;
    pollSoon();
}

// The date in the configured order, as the table row beside it and the cursor read-out show it.
void showReadouts(int32_t index, const std::string& date, const std::string& time) {
    const int monitor = app.monitorPanel;
    ui::SetCtrlVal(monitor, MONITOR_READOUT_DATE, date);
    ui::SetCtrlVal(monitor, MONITOR_READOUT_TIME, time);
    const model::LiveFormats& row = model::modelOf(linkState.deviceType).live;
    for (int slot = 1; slot <= 5; ++slot) {
        // Slot k shows the channel of raw field k, so its bit is the model's channel bit k.
        if (row.format[slot - 1] == nullptr || !(store.liveChannelMask & (1 << (slot - 1)))) continue;
        ui::SetCtrlVal(monitor, readoutControls[slot - 1],
                       formatValue(row.format[slot - 1], slotValue(slot, index)));
    }
}

void writeTableRow(int32_t reading, const std::string& date, const std::string& time) {
    const int panel = app.tablePanel;
    const int32_t index = reading - 1;
    const int32_t number = reading;
    ui::SetTableCellRangeVals(panel, TABLE_DATA, 1, reading, &number, 1);  // an integer column
    ui::SetTableCellVal(panel, TABLE_DATA, reading, 2, date);
    ui::SetTableCellVal(panel, TABLE_DATA, reading, 3, time);
    const model::LiveColumns& row = model::modelOf(linkState.deviceType).liveTable;
    for (int c = 0; c < 5; ++c) {
        const model::LiveColumn& column = row.column[c];
        if (column.channel == 0 || (column.bit != 0 && !(store.logChannelMask & column.bit))) continue;
        ui::SetTableCellVal(panel, TABLE_DATA, reading, c + 4, channelValue(column.channel, index));
    }
}

}  // namespace

int updateRealTimePoint() {
    const int32_t k = store.recordCount;
    if (k >= liveRecordLimit) {
        endLiveMonitoring();
        return 0;
    }
    if (store.recordTimes == nullptr || k < 0) return 0;
    ui::SetCtrlVal(app.monitorPanel, MONITOR_LIVE_INDICATOR, 1);

    const std::string date = dateStr();
    const std::string time = ui::TimeStr();
    int32_t stamp = 0;
    rtc2CRtc(date, time, &stamp);
    store.recordTimes[k] = static_cast<uint32_t>(stamp);
    const int32_t r = updateOneRecord();
    if (r != k + 1) return 0;  // the layout holds no more

    sendUserMessage(statusText(r));
    if (r == 1) {
        ui::DeleteGraphPlot(app.monitorPanel, MONITOR_CHART);
        ui::DeleteTableRows(app.tablePanel, TABLE_DATA, 1, -1);
    }
    if (r % liveBlock == 1) {
        xLabelString();
        updateUnit(store.unitCode);
        placeAnchors(r);
        ui::InsertTableRows(app.tablePanel, TABLE_DATA, -1, liveBlock);
    }
    showReadouts(k, date, time);
    plotReading(r);
    writeTableRow(r, date, time);
    statisticsRecordAdded();
    return 0;
}
