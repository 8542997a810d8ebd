#pragma once
// The monitor chart, its cursor read-out and the monitor panel's layout per model.

#include <cstdint>
#include <string>

#include "model/Models.h"

struct ChartState {
    // 0xRRGGBB per display slot, read from the five colour controls.
    int slotColours[5] = {0xE8000B, 0x1A55FF, 0x00A050, 0xFF8C00, 0x8B2BE2};
    int32_t cursorIndex = 0;
};
extern ChartState chart;
void resetChartState();

void updateMonitorChart();
// The records in the store are complete (or cut short): the face's chart hook, else the monitor
// chart (nothing without windows).
void showRecordsChart();
// Plot slot 2's, and slots 3 to 5's, curves of the held records in the colours the slot controls
// show now, on the axis the model's row gives them; a slot not recorded or unused draws nothing.
// The left axis is the active one afterwards. Neither clears the chart: updateMonitorChart does.
void update2ndChart();
void updateOthersChart();
// Sets up the chart's axes, not only the x labels: axis colours per live channel, then the time
// scale from the first record and the date order.
void xLabelString();
int sChartOffsetCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int sChartGainCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int colorCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Live monitoring's part of the chart, reading r counted from 1 (record r - 1 of the store).
constexpr int32_t liveChartBlock = 1000;
// The first reading of a run: an empty chart whose x range grows a block at a time.
void liveChartStart();
// Transparent anchors at the end of the block that `reading` opens, around its values.
void liveChartAnchors(int32_t reading);
// The reading's dots, one per slot the model plots for the live mask.
void liveChartReading(int32_t reading);
// What display slot k shows for record `index`, in the logger's own number (type 7: channel 5
// in thousandths).
double liveSlotValue(int slot, int32_t index);

void updateCursorLocation();
void clrCursorLocation();
int mDataChartCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// What display slot k (1..5) is for the current model: drawn at all, on which axis, under which
// name (its channel's, so two probes of one quantity are told apart), and with how many
// decimals the read-out shows it.
bool slotCharted(int slot);
const model::SlotPlot& slotPlot(int slot);  // slot 1..5
// Slot k always carries the raw field k, so its bit in the recording mask is bit k - 1.
bool slotRecorded(int slot);
bool slotOnRightAxis(int slot);
std::string slotName(int slot);
int slotReadoutDecimals(int slot);

// The monitor panel laid out for the attached model: axis names, read-out captions, which slots
// can be operated.
void updatePanelMonitor();
// The table's temperature columns named for the unit.
void updateUnit(char unit);
// Reads the slot colours from the colour controls.
void getDisplayControlSetting();
