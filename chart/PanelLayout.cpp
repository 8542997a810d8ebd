// Adapts the monitor panel to the attached model: chart axis names, read-out captions and which
// slots can be operated; relabels the table's temperature columns; reads the slot colours.

#include <string>

#include "analysis/ChartStatistics.h"
#include "chart/Chart.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "model/Models.h"
#include "platform/Chart.h"
#include "platform/Table.h"
#include "platform/Ui.h"
#include "state/AppState.h"

namespace {

using Caption = const char*;
constexpr Caption keep = nullptr;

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
    const model::MonitorPanel& row = model::modelOf(store.recording.deviceType).panel;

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
    const char* key = imperial(unit)                 ? "Sensor-1-I"
                      : (unit == 'M' || unit == 'C') ? "Sensor-1-M"
                                                     : "Sensor-1";
    const std::string& caption = uiText(key);
    for (int column : model::modelOf(store.recording.deviceType).panel.temperatureColumns) {
        if (column == 0) break;
        ui::SetTableColumnLabel(app.tablePanel, layout::TABLE_DATA, column, caption);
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
