// Adapts the monitor panel to the attached model: chart axis names, read-out captions and which
// slots can be operated; titles the table's value columns with their units; reads the slot colours.

#include <string>

#include "analysis/ChartStatistics.h"
#include "chart/Chart.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/ChannelTexts.h"
#include "local/Local.h"
#include "model/Models.h"
#include "platform/Chart.h"
#include "platform/Table.h"
#include "platform/Ui.h"
#include "state/AppState.h"

namespace {

using Caption = const char*;
// Marks a text the model's row does not set. Only the pointer is compared, so an empty caption is
// still written.
constexpr Caption keep = nullptr;

// {k} and {nk} name channel k from the model row; any other {key} is a language text.
std::string expand(Caption caption, const model::Model& row, char unit) {
    std::string text;
    for (const char* c = caption; *c != '\0'; ++c) {
        if (*c != '{') {
            text += *c;
            continue;
        }
        std::string key;
        for (++c; *c != '\0' && *c != '}'; ++c) key += *c;
        if (key.size() == 1 && key[0] >= '1' && key[0] <= '5') {
            text += channelCaption(row, key[0] - '0', imperial(unit));
        } else if (key.size() == 2 && key[0] == 'n' && key[1] >= '1' && key[1] <= '5') {
            text += channelName(row, key[1] - '0');
        } else {
            text += uiText(key);
        }
        if (*c == '\0') break;
    }
    return text;
}

constexpr int readoutControls[5] = {layout::MONITOR_READOUT_1, layout::MONITOR_READOUT_2,
                                    layout::MONITOR_READOUT_3, layout::MONITOR_READOUT_4,
                                    layout::MONITOR_READOUT_5};
// Same slot order as readoutControls, so one index dims a slot's value and its colour control
// together.
constexpr int colourControls[5] = {layout::MONITOR_COLOUR_1, layout::MONITOR_COLOUR_2,
                                   layout::MONITOR_COLOUR_3, layout::MONITOR_COLOUR_4,
                                   layout::MONITOR_COLOUR_5};

}  // namespace

void updatePanelMonitor() {
    const int panel = app.monitorPanel;
    const char unit = store.unitCode;
    const model::Model& device = model::modelOf(store.recording.deviceType);
    const model::MonitorPanel& row = device.panel;

    // Right axis first, then the left one.
    if (row.rightVisible >= 0) {
        ui::SetAxisVisible(panel, layout::MONITOR_CHART, ui::Axis::Right, row.rightVisible);
    }
    if (row.rightName != keep) {
        ui::SetAxisName(panel, layout::MONITOR_CHART, ui::Axis::Right, expand(row.rightName, device, unit));
    }
    if (row.leftName != keep) {
        ui::SetAxisName(panel, layout::MONITOR_CHART, ui::Axis::Left, expand(row.leftName, device, unit));
    }

    for (int slot = 0; slot < 5; ++slot) {
        if (row.readouts[slot] != keep) {
            ui::SetCtrlAttribute(panel, readoutControls[slot], ui::Attr::Caption,
                                 expand(row.readouts[slot], device, unit));
        }
        // The colour box has no label: it is the colour of its read-out's curve.
        std::string caption;
        ui::GetCtrlAttribute(panel, readoutControls[slot], ui::Attr::Caption, &caption);
        std::string name = textOr("A11yColour");
        const std::size_t at = name.find("%1");
        name = at == std::string::npos ? name + " " + caption : name.replace(at, 2, caption);
        ui::SetCtrlAttribute(panel, layout::MONITOR_COLOUR_1 + slot, ui::Attr::AccessibleName, name);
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
    const model::Model& row = model::modelOf(store.recording.deviceType);
    // Types without a row keep the generic titles the table window gave them.
    if (!model::hasRow(store.recording.deviceType)) return;
    for (int c = 0; c < row.channels; ++c) {
        const int channel = row.table.column[c].channel;
        if (channel == 0) continue;
        ui::SetTableColumnLabel(app.tablePanel, layout::TABLE_DATA, 4 + c,
                                channelTitle(row, channel, imperial(unit)));
    }
}

// updateMonitorChart runs this first, because the axis colours and the curves are both drawn from
// chart.slotColours.
void getDisplayControlSetting() {
    for (int slot = 0; slot < 5; ++slot) {
        int colour = 0;
        // A control that cannot be read keeps the colour the slot already has.
        if (ui::GetCtrlVal(app.monitorPanel, colourControls[slot], &colour) >= 0) {
            chart.slotColours[slot] = colour;
        }
    }
}
