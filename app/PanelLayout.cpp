// Adapts the monitor panel to the attached model: chart axis names, read-out captions and which
// slots can be operated; relabels the table's temperature columns; reads the slot colours.

#include <string>

#include "analysis/ChartStatistics.h"
#include "app/Vrel.h"
#include "chart/Chart.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "platform/Chart.h"
#include "platform/Table.h"
#include "platform/Ui.h"

namespace {

// A caption template: literal text with {key} for a language text. A key ending in "-U" takes the
// imperial ("-I") or metric ("-M") caption by the store's unit. nullptr leaves the item unchanged.
using Caption = const char*;
constexpr Caption keep = nullptr;

struct PanelLayoutRow {
    int rightVisible;      // -1: unchanged
    Caption rightName;
    Caption leftName;
    Caption readouts[5];
    int operableSlots;     // bit k-1 for slot k; 0: leave the dimming as it is
};

constexpr int slots1 = 0x01, slots12 = 0x03, slots123 = 0x07, slotsAll = 0x1F;

// Index: device type 1..10; 0 is any other value. Temperatures follow the unit in force on every
// model, the five-channel ones included, so no caption says °C next to °F values.
constexpr PanelLayoutRow panelLayouts[11] = {
    {1, "{Sensor-2-M}", "{Sensor-1-U}", {keep, keep, keep, keep, keep}, 0},
    {0, "", "{Sensor-1-U}", {"{Sensor-1}", keep, keep, keep, keep}, slots1},
    {1, "{Sensor-2-M}", "{Sensor-1-U}", {"{Sensor-1}", "{Sensor-2}", keep, keep, keep}, slots12},
    {1, "{Sensor-2-M}", "{Sensor-1-U}", {"{Sensor-1}", "{Sensor-2}", keep, keep, keep}, slots12},
    {1, "{Sensor-3}", "{Sensor-1-U}/{Sensor-2-U}",
     {"{Sensor-1}", "{Sensor-2}", "{Sensor-3}", keep, keep}, slots123},
    {1, "{Sensor-1-U}/{Sensor-2-U}", "{blankSensorName}",
     {"{blankSensorName}", "{Sensor-1}", "{Sensor-2}", keep, keep}, slots123},
    {0, "{blankSensorName}", "{blankSensorName}", {"{blankSensorName}", keep, keep, keep, keep}, slots1},
    {1, "{Sensor-5-M}/{Sensor-1-U}/{Sensor-2-M}", "{Sensor-3-M}/{Sensor-7}KhPa",
     {"{Sensor-3-M}", "{Sensor-5-M}", "{Sensor-1-U}", "{Sensor-2-M}", "{Sensor-7-M}"}, slotsAll},
    {1, "{Sensor-2-M}", "{Sensor-1-U}", {"{Sensor-1}", "{Sensor-2}", "{Sensor-1}", keep, keep}, slots123},
    // Both axes carry a temperature; the left one must not keep another model's title.
    {1, "{Sensor-1-U}", "{Sensor-1-U}", {"{Sensor-1}1", "{Sensor-1}2", keep, keep, keep}, slots12},
    {1, "{Sensor-5-M}/{Sensor-1-U}/{Sensor-2-M}", "{Sensor-3-M}/{Sensor-7-M}",
     {"{Sensor-3-M}", "{Sensor-5-M}", "{Sensor-1-U}", "{Sensor-2-M}", "{Sensor-7-M}"}, slotsAll},
};

// Data table columns (slot k is column k + 3) that hold the sensor-1 temperature, per device type.
struct TemperatureColumns {
    int columns[2];
    int count;
};
constexpr TemperatureColumns temperatureColumns[11] = {
    {{0, 0}, 0},            // any other value
    {{4, 0}, 1}, {{4, 0}, 1}, {{4, 0}, 1}, {{4, 0}, 1},
    {{5, 0}, 1},            // 5
    {{0, 0}, 0},            // 6
    {{6, 0}, 1},            // 7
    {{4, 6}, 2},            // 8
    {{4, 5}, 2},            // 9
    {{6, 0}, 1},            // 10
};

int rowIndex(int deviceType) { return deviceType >= 1 && deviceType <= 10 ? deviceType : 0; }

std::string expand(Caption caption, char unit) {
    std::string text;
    for (const char* c = caption; *c != '\0'; ++c) {
        if (*c != '{') {
            text += *c;
            continue;
        }
        std::string key;
        for (++c; *c != '\0' && *c != '}'; ++c) key += *c;
        if (key.size() > 2 && key.compare(key.size() - 2, 2, "-U") == 0) {
            key.replace(key.size() - 2, 2, imperial(unit) ? "-I" : "-M");
        }
        text += uiText(key);
        if (*c == '\0') break;
    }
    return text;
}

constexpr int readoutControls[5] = {layout::MONITOR_READOUT_1, layout::MONITOR_READOUT_2,
                                    layout::MONITOR_READOUT_3, layout::MONITOR_READOUT_4,
                                    layout::MONITOR_READOUT_5};
constexpr int colourControls[5] = {layout::MONITOR_COLOUR_1, layout::MONITOR_COLOUR_2,
                                   layout::MONITOR_COLOUR_3, layout::MONITOR_COLOUR_4,
                                   layout::MONITOR_COLOUR_5};

}  // namespace

void updatePanelMonitor() {
    const int panel = app.monitorPanel;
    const char unit = store.unitCode;
    const PanelLayoutRow& row = panelLayouts[rowIndex(linkState.deviceType)];

    // Right axis first, then the left one.
    if (row.rightVisible >= 0) {
        ui::SetAxisVisible(panel, layout::MONITOR_CHART, ui::Axis::Right, row.rightVisible);
    }
    if (row.rightName != keep) {
        ui::SetAxisName(panel, layout::MONITOR_CHART, ui::Axis::Right, expand(row.rightName, unit));
    }
    if (row.leftName != keep) {
        ui::SetAxisName(panel, layout::MONITOR_CHART, ui::Axis::Left, expand(row.leftName, unit));
    }

    for (int slot = 0; slot < 5; ++slot) {
        if (row.readouts[slot] != keep) {
            ui::SetCtrlAttribute(panel, readoutControls[slot], ui::Attr::Caption,
                                 expand(row.readouts[slot], unit));
        }
    }
    if (row.operableSlots != 0) {
        for (int slot = 0; slot < 5; ++slot) {
            const int dimmed = (row.operableSlots & (1 << slot)) ? 0 : 1;
            ui::SetCtrlAttribute(panel, readoutControls[slot], ui::Attr::Dimmed, dimmed);
            ui::SetCtrlAttribute(panel, colourControls[slot], ui::Attr::Dimmed, dimmed);
        }
    }
    // The slots that exist changed: so do the statistics' rows.
    refreshStatistics();
}

void updateUnit(char unit) {
    const char* key = imperial(unit)                ? "Sensor-1-I"
                      : (unit == 'M' || unit == 'C') ? "Sensor-1-M"
                                                     : "Sensor-1";
    const std::string& caption = uiText(key);
    const TemperatureColumns& columns = temperatureColumns[rowIndex(linkState.deviceType)];
    for (int i = 0; i < columns.count; ++i) {
        ui::SetTableColumnLabel(app.tablePanel, layout::TABLE_DATA, columns.columns[i], caption);
    }
}

void getDisplayControlSetting() {
    for (int slot = 0; slot < 5; ++slot) {
        int colour = 0;
        // A control that cannot be read keeps the colour the slot already has.
        if (ui::GetCtrlVal(app.monitorPanel, colourControls[slot], &colour) >= 0) {
            chart.slotColours[slot] = colour;
        }
    }
}
