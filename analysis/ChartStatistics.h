#pragma once
// Statistics of what the monitor chart shows, per display slot: kept up to date when the visible
// time range changes and as live readings arrive; limits per slot, drawn on the chart; curves the
// user hides leave the chart's automatic ranges and the statistics.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/Statistics.h"
#include "platform/Ui.h"

// What a full pass over the visible records was taken from. A redraw that changes none of it (a
// colour, an offset, the second look after a rescale) keeps the figures instead of counting again.
struct StatisticsPass {
    bool valid = false;
    uint64_t storeRevision = 0;
    int32_t first = 0;
    int32_t last = -1;
    const double* values[5] = {};  // null: the slot took no part
    double scale[5] = {};
    int decimals[5] = {};
    ChannelLimits limits[5];
};

struct AnalysisState {
    // Limits the user typed, per display slot; they win over the alarm limits of the dialog.
    ChannelLimits typedLimits[5];
    bool limitsTyped[5] = {};
    int hiddenSlots = 0;          // bit k - 1: the curve of slot k is hidden
    bool panelShown = true;       // the statistics panel is unfolded
    bool refreshPending = false;  // a zoom or pan is waiting to be counted
    // The visible x range (record indices) and the records it holds.
    double rangeFrom = 0.0;
    double rangeTo = -1.0;
    bool rangeKnown = false;
    int32_t first = 0;
    int32_t last = -1;  // last < first: no record in the range
    ChannelStatistics slotStatistics[5];
    ChannelLimits limitsUsed[5];
    StatisticsPass pass;  // what slotStatistics were counted from, unless added to since
};
extern AnalysisState analysis;
void resetAnalysisState();

// The limits of a slot: typed ones, else the alarm limits confirmed in the logger settings dialog
// during this run (for the slots of the two alarm channels), else none.
ChannelLimits slotLimits(int slot);
// A slot that takes part: its channel is recorded, the model has it, its curve is not hidden.
bool slotInStatistics(int slot);
// The factor between the stored values and what the read-out shows (channel 5 of type 7).
double slotScale(int slot);

// Recomputes for the visible x range [from, to]; extending the range at the end adds only the new
// records. Then refreshes the panel.
void updateStatisticsRange(double from, double to);
// Reads the chart's visible range and recomputes everything (after a redraw, a hide or a limit).
void refreshStatistics();
// A live reading was stored: added in constant time when the range reaches the newest record.
void statisticsRecordAdded();
// Full chart redraw done: draws the limit lines and hides the hidden curves again.
void statisticsChartRedrawn();

// Hides or shows the curve of a slot; its statistics leave or return.
void toggleSlotCurve(int slot);
// Sets the typed limits of a slot from "low high" ("-" for none); false when not understood.
bool setTypedLimits(int slot, const std::string& text);

// The panel's rows: per slot a heading, then minimum, maximum, mean and the limit figures.
std::vector<ui::GridRow> statisticsRows();

// Callbacks of the panel's toggle and limits button, and of the chart's view changes.
void installStatisticsCallbacks();
int cStatisticsCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int cLimitsCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
