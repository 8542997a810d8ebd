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
#include "platform/Chart.h"
#include "platform/Table.h"
#include "platform/Ui.h"

namespace {

using namespace layout;

constexpr int32_t liveBlock = 1000;

// ---- status text ------------------------------------------------------------------------------

struct LiveName {
    const char* key;
    const char* suffix;  // told apart when two channels share a name
};
struct LiveNames {
    LiveName names[3];
    int count;
};
// By liveChannelMask: only channel 1, all three, anything else.
struct StatusRow {
    LiveNames single;
    LiveNames all;
    LiveNames other;
};

constexpr StatusRow statusDefault = {
    {{{"Sensor-1", ""}}, 1},
    {{{"Sensor-1", ""}, {"Sensor-2", ""}, {"Sensor-3", ""}}, 3},
    {{{"Sensor-1", ""}, {"Sensor-2", ""}}, 2},
};
constexpr StatusRow status5and6 = {
    {{{"blankSensorName", ""}}, 1},
    {{{"blankSensorName", ""}, {"Sensor-1", ""}, {"Sensor-2", ""}}, 3},
    {{{"blankSensorName", ""}, {"Sensor-1", ""}}, 2},
};
constexpr StatusRow status8 = {
    {{{"Sensor-1", ""}}, 1},
    {{{"Sensor-1", "1"}, {"Sensor-2", ""}, {"Sensor-1", "2"}}, 3},
    {{{"Sensor-1", ""}, {"Sensor-2", ""}}, 2},
};
constexpr StatusRow status9 = {
    {{{"Sensor-1", "1"}}, 1},
    {{{"Sensor-1", "1"}, {"Sensor-1", "2"}}, 2},
    {{{"Sensor-1", "1"}, {"Sensor-1", "2"}}, 2},
};
// Five-channel models list each recorded channel by its own name.
constexpr const char* fiveChannelNames[5] = {"Sensor-3", "Sensor-5", "Sensor-1", "Sensor-2", "Sensor-7"};

bool fiveChannels(int deviceType) {
    return deviceType == 7 || deviceType == 10;
}

const StatusRow& statusRow(int deviceType) {
    switch (deviceType) {
        case 5:
        case 6:
            return status5and6;
        case 8:
            return status8;
        case 9:
            return status9;
        default:
            return statusDefault;
    }
}

std::string statusText(int32_t reading) {
    char number[16];
    std::snprintf(number, sizeof number, "%4d", static_cast<int>(reading));
    std::string text = std::string(number) + " (";
    const int deviceType = linkState.deviceType;
    if (fiveChannels(deviceType)) {
        for (int c = 0; c < 5; ++c) {
            if (store.logChannelMask & (1 << c)) text += " " + uiText(fiveChannelNames[c]);
        }
    } else {
        const StatusRow& row = statusRow(deviceType);
        const LiveNames& names = store.liveChannelMask == 0x01   ? row.single
                                 : store.liveChannelMask == 0x07 ? row.all
                                                                 : row.other;
        for (int i = 0; i < names.count; ++i) {
            if (i > 0) text += ",";
            text += uiText(names.names[i].key) + names.names[i].suffix;
        }
    }
    return text + ") " + uiText("Records") + ".";
}

// ---- read-outs ----------------------------------------------------------------------------------

// Number format per display slot; nullptr where the model has no such slot.
struct ReadoutRow {
    const char* formats[5];
};
constexpr ReadoutRow readoutRows[11] = {
    {{"%04.1f", "%03.1f", "%04.0f", nullptr, nullptr}},    // any other value
    {{"%04.1f", "%03.1f", "%04.0f", nullptr, nullptr}},    // 1
    {{"%04.1f", "%03.1f", "%04.0f", nullptr, nullptr}},    // 2
    {{"%04.1f", "%03.1f", "%04.0f", nullptr, nullptr}},    // 3
    {{"%04.1f", "%03.1f", "%04.0f", nullptr, nullptr}},    // 4
    {{"%05.0f", "%04.1f", "%03.1f", nullptr, nullptr}},    // 5
    {{"%05.0f", "%04.1f", "%03.1f", nullptr, nullptr}},    // 6
    {{"%03.2f", "%03.1f", "%04.1f", "%03.1f", "%04.0f"}},  // 7
    {{"%04.1f", "%03.1f", "%04.1f", nullptr, nullptr}},    // 8
    {{"%04.1f", "%04.1f", nullptr, nullptr, nullptr}},     // 9
    {{"%05.0f", "%03.1f", "%04.1f", "%03.1f", "%04.0f"}},  // 10
};

constexpr int readoutControls[5] = {MONITOR_READOUT_1, MONITOR_READOUT_2, MONITOR_READOUT_3,
                                    MONITOR_READOUT_4, MONITOR_READOUT_5};

int rowIndex(int deviceType) {
    return deviceType >= 1 && deviceType <= 10 ? deviceType : 0;
}

// The value a display slot shows for record `index`: type 7 shows its fifth channel in
// thousandths of the stored unit.
double slotValue(int slot, int32_t index) {
    const double* channel = store.channelData[displaySlot(slot) - 1];
    if (channel == nullptr) return 0.0;
    const double value = channel[index];
    return linkState.deviceType == 7 && slot == 5 ? value * 1000 : value;
}

std::string formatValue(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// ---- table row -----------------------------------------------------------------------------------

// A value column: the channel it shows and the logChannelMask bit it needs (0: always shown).
struct ValueColumn {
    int channel;  // 0: none
    int32_t bit;
};
struct TableRow {
    ValueColumn columns[5];  // table columns 4 to 8
};
constexpr TableRow tableRows[11] = {
    {{{1, 0}, {2, 0x02}, {0, 0}, {0, 0}, {0, 0}}},              // any other value
    {{{1, 0}, {2, 0x02}, {0, 0}, {0, 0}, {0, 0}}},              // 1
    {{{1, 0}, {2, 0x02}, {0, 0}, {0, 0}, {0, 0}}},              // 2
    {{{1, 0}, {2, 0x02}, {0, 0}, {0, 0}, {0, 0}}},              // 3
    {{{1, 0}, {2, 0x02}, {3, 0x04}, {0, 0}, {0, 0}}},           // 4
    {{{3, 0}, {1, 0x02}, {2, 0x04}, {0, 0}, {0, 0}}},           // 5
    {{{3, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},                 // 6
    {{{1, 0x01}, {2, 0x02}, {3, 0x04}, {4, 0x08}, {5, 0x10}}},  // 7
    {{{1, 0}, {2, 0x02}, {3, 0x04}, {0, 0}, {0, 0}}},           // 8
    {{{1, 0}, {2, 0x02}, {0, 0}, {0, 0}, {0, 0}}},              // 9
    {{{1, 0x01}, {2, 0x02}, {3, 0x04}, {4, 0x08}, {5, 0x10}}},  // 10
};

double channelValue(int channel, int32_t index) {
    const double* data = store.channelData[channel - 1];
    if (data == nullptr) return 0.0;
    return linkState.deviceType == 7 && channel == 5 ? data[index] * 1000 : data[index];
}

// ---- live chart -------------------------------------------------------------------------------------

// When a slot is plotted or anchored, judged by liveChannelMask.
enum class When { Always, Channel2, Channel3, Channel2Only, Channel2Or3 };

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

struct SlotPoint {
    int slot;  // 0 ends the list
    When when;
};
// Two transparent points at the block's end: value - below and value + above, or a fixed low y.
struct Anchor {
    int slot;  // 0: none
    When when;
    double below;
    double above;
    bool fixedLow;
    double lowY;
};
struct LiveChartRow {
    SlotPoint left[2];
    SlotPoint right[3];
    Anchor leftAnchor;
    Anchor rightAnchors[2];  // the first that holds is placed
};

constexpr LiveChartRow chartDefault = {
    // types 1 to 4 and any other value
    {{1, When::Always}, {2, When::Channel3}},
    {{3, When::Channel3}, {2, When::Channel2Only}, {0, When::Always}},
    {1, When::Always, 9, 11, false, 0},
    {{3, When::Channel3, 0, 100, true, 400}, {2, When::Channel2Only, 11, 9, false, 0}},
};
constexpr LiveChartRow chart5and6 = {
    {{1, When::Always}, {0, When::Always}},
    {{2, When::Channel2Or3}, {3, When::Channel2Or3}, {0, When::Always}},
    {1, When::Always, 200, 200, false, 0},
    {{2, When::Channel2Or3, 9, 11, false, 0}, {0, When::Always, 0, 0, false, 0}},
};
constexpr LiveChartRow chartFiveChannels = {
    {{1, When::Always}, {5, When::Always}},
    {{2, When::Always}, {3, When::Always}, {4, When::Always}},
    {0, When::Always, 0, 0, false, 0},
    {{0, When::Always, 0, 0, false, 0}, {0, When::Always, 0, 0, false, 0}},
};
constexpr LiveChartRow chart8 = {
    {{1, When::Always}, {3, When::Always}},
    {{2, When::Channel2}, {0, When::Always}, {0, When::Always}},
    {1, When::Always, 9, 11, false, 0},
    {{2, When::Channel2, 11, 9, false, 0}, {0, When::Always, 0, 0, false, 0}},
};
constexpr LiveChartRow chart9 = {
    {{1, When::Always}, {0, When::Always}},
    {{2, When::Channel2}, {0, When::Always}, {0, When::Always}},
    {1, When::Always, 9, 11, false, 0},
    {{2, When::Channel2, 11, 9, false, 0}, {0, When::Always, 0, 0, false, 0}},
};

const LiveChartRow& liveChartRow(int deviceType) {
    switch (deviceType) {
        case 5:
        case 6:
            return chart5and6;
        case 7:
        case 10:
            return chartFiveChannels;
        case 8:
            return chart8;
        case 9:
            return chart9;
        default:
            return chartDefault;
    }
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
    const LiveChartRow& row = liveChartRow(linkState.deviceType);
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
    const LiveChartRow& row = liveChartRow(linkState.deviceType);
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
    const ReadoutRow& row = readoutRows[rowIndex(linkState.deviceType)];
    for (int slot = 1; slot <= 5; ++slot) {
        // Slot k shows the channel of raw field k, so its bit is the model's channel bit k.
        if (row.formats[slot - 1] == nullptr || !(store.liveChannelMask & (1 << (slot - 1)))) continue;
        ui::SetCtrlVal(monitor, readoutControls[slot - 1],
                       formatValue(row.formats[slot - 1], slotValue(slot, index)));
    }
}

void writeTableRow(int32_t reading, const std::string& date, const std::string& time) {
    const int panel = app.tablePanel;
    const int32_t index = reading - 1;
    const int32_t number = reading;
    ui::SetTableCellRangeVals(panel, TABLE_DATA, 1, reading, &number, 1);  // an integer column
    ui::SetTableCellVal(panel, TABLE_DATA, reading, 2, date);
    ui::SetTableCellVal(panel, TABLE_DATA, reading, 3, time);
    const TableRow& row = tableRows[rowIndex(linkState.deviceType)];
    for (int c = 0; c < 5; ++c) {
        const ValueColumn& column = row.columns[c];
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
