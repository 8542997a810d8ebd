// The data table window: the store as rows of record number, date, time and channel values,
// rebuilt in whole columns only after the chart has been redrawn.

#include "output/Table.h"

#include <string>
#include <vector>

#include "clock/Clock.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "local/WindowPlaces.h"
#include "model/Models.h"
#include "output/PngExport.h"
#include "platform/Table.h"
#include "platform/Ui.h"
#include "state/AppState.h"

TableState table;

void resetTableState() {
    table = TableState{};
}

namespace {

// An empty store is shown as this many rows of cleared entries.
constexpr int32_t blankRows = 10;
constexpr int firstValueColumn = 4;

using ValueColumn = model::TableColumn;

bool columnFilled(const ValueColumn& column) {
    return column.channel != 0 && (column.bit == 0 || (store.logChannelMask & column.bit) != 0);
}

void hideTable() {
    table.tableOpen = 0;
    ui::HidePanel(app.tablePanel);
}

void rebuildTable() {
    const int panel = app.tablePanel;
    constexpr int control = layout::TABLE_DATA;
    int32_t rows = store.recordCount < maxStoreRecords ? store.recordCount : maxStoreRecords;
    // An empty store shows blank rows and keeps its count, so nothing can be saved from them.
    // Their cells beyond the row number stay empty: clearing leaves old values in some channels.
    const bool blank = rows <= 0;
    if (blank) rows = blankRows;
    const size_t n = static_cast<size_t>(rows);

    ui::DeleteTableRows(panel, control, 1, -1);
    ui::InsertTableRows(panel, control, -1, rows);

    std::vector<int32_t> numbers(n);
    std::vector<std::string> dates(n);
    std::vector<std::string> times(n);
    const model::Model& row = model::modelOf(store.recording.deviceType);
    const model::TableColumns& group = row.table;
    std::vector<float> values[5];
    float scale[5];
    for (int c = 0; c < 5; ++c) {
        scale[c] = static_cast<float>(model::shownScale(row, group.column[c].channel));
        if (!blank && columnFilled(group.column[c]) &&
            store.channelData[group.column[c].channel - 1] != nullptr) {
            values[c].resize(n);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        table.tableLastRow = static_cast<int32_t>(i);
        numbers[i] = static_cast<int32_t>(i) + 1;
        // Blank rows hold no record: no date, no time, whatever the cleared store holds there.
        if (blank) continue;
        cRtc2Rtc(store.recordTimes != nullptr ? store.recordTimes[i] : 0u, &dates[i], &times[i]);
        for (int c = 0; c < 5; ++c) {
            if (values[c].empty()) continue;
            const ValueColumn& column = group.column[c];
            values[c][i] = static_cast<float>(store.channelData[column.channel - 1][i]) * scale[c];
        }
    }

    ui::SetTableCellRangeVals(panel, control, 1, 1, numbers.data(), rows);
    ui::SetTableCellRangeVals(panel, control, 2, 1, dates);
    ui::SetTableCellRangeVals(panel, control, 3, 1, times);
    for (int c = 0; c < 5; ++c) {
        if (!values[c].empty()) {
            ui::SetTableCellRangeVals(panel, control, firstValueColumn + c, 1, values[c].data(), rows);
        }
    }
}

// A table that has never had a row, as after start-up, shows the same blank rows as an empty store
// does on every other path.
bool neverFilled() {
    int rows = 0;
    return ui::GetNumTableRows(app.tablePanel, layout::TABLE_DATA, &rows) >= 0 && rows == 0;
}

}  // namespace

void updatePanelTable() {
    const model::TableColumns& group = model::modelOf(store.recording.deviceType).table;
    if (group.visibleColumns == 0) return;
    const int panel = app.tablePanel;
    constexpr int control = layout::TABLE_DATA;
    ui::SetTableVisibleColumns(panel, control, group.visibleColumns);
    for (int c = 0; c < 5; ++c) {
        if (group.column[c].decimals >= 0) {
            ui::SetTableColumnPrecision(panel, control, firstValueColumn + c, group.column[c].decimals);
        }
    }
}

namespace {

// Titles, visible columns and decimals for the records' model. A window left open while records
// of another model arrive is laid out again: else it keeps the earlier model's columns and
// decimals over the new values.
void layOutTableWindow() {
    localTableWindow(app.tablePanel, store.recording.deviceType, imperial(store.unitCode));
    updatePanelTable();
    table.laidOutType = store.recording.deviceType;
}

}  // namespace

void updateTable() {
    if (table.tableOpen == 0) return;
    if (table.laidOutType != store.recording.deviceType) {
        layOutTableWindow();
        table.tableStale = 1;
    }
    if (table.tableStale != 0) {
        table.tableStale = 0;
    } else if (table.tableLastRow >= 0 && table.tableLastRow <= maxStoreRecords && !neverFilled()) {
        return;
    }
    rebuildTable();
}

int cDataTableCallBack(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT) return 0;
    table.tableOpen = 1;
    restoreWindowPlace(app.tablePanel, "Table");
    ui::DisplayPanel(app.tablePanel);
    layOutTableWindow();
    updateTable();
    return 0;
}

int copyTableRows() {
    const int panel = app.tablePanel;
    constexpr int control = layout::TABLE_DATA;
    const std::vector<int> rows = ui::GetTableSelectedRows(panel, control);
    if (rows.empty()) return 0;
    const std::vector<int> columns = ui::GetTableShownColumns(panel, control);
    // A tab or line break inside a title would shift every column after it.
    const auto field = [](std::string text) {
        for (char& c : text) {
            if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        }
        return text;
    };
    std::string text;
    text.reserve((rows.size() + 1) * columns.size() * 10);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c > 0) text += '\t';
        text += field(ui::GetTableColumnLabel(panel, control, columns[c]));
    }
    text += '\n';
    std::string cell;
    for (const int row : rows) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) text += '\t';
            cell.clear();
            ui::GetTableCellVal(panel, control, row, columns[c], &cell);
            text += cell;
        }
        text += '\n';
    }
    ui::SetClipboardText(text);
    return static_cast<int>(rows.size());
}

int pTableCallBack(int panel, int event, void*, int eventData1, int) {
    if (event == ui::EVENT_KEYPRESS && eventData1 == ui::KEY_COPY) {
        copyTableRows();
    } else if (event == ui::EVENT_KEYPRESS && eventData1 == ui::KEY_ESCAPE) {
        hideTable();
    } else if (event == ui::EVENT_KEYPRESS && eventData1 == ui::KEY_F1) {
        pngSaveFile(panel);
    } else if (event == ui::EVENT_CLOSE) {
        hideTable();
    }
    return 0;
}

int cTableExitCallBack(int, int, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT) hideTable();
    return 0;
}

// F1 pressed while the table has the focus reaches the table, not the window: save it all the same.
int cTableProcessCallBack(int panel, int, int event, void*, int eventData1, int) {
    if (event == ui::EVENT_KEYPRESS && eventData1 == ui::KEY_F1) pngSaveFile(panel);
    if (event == ui::EVENT_KEYPRESS && eventData1 == ui::KEY_COPY) copyTableRows();
    return 0;
}

void liveTableStart() {
    ui::DeleteTableRows(app.tablePanel, layout::TABLE_DATA, 1, -1);
}

void liveTableGrow() {
    ui::InsertTableRows(app.tablePanel, layout::TABLE_DATA, -1, liveTableBlock);
}

void liveTableRow(int32_t reading, const std::string& date, const std::string& time) {
    const int panel = app.tablePanel;
    constexpr int control = layout::TABLE_DATA;
    const int32_t index = reading - 1;
    const int32_t number = reading;
    ui::SetTableCellRangeVals(panel, control, 1, reading, &number, 1);  // an integer column
    ui::SetTableCellVal(panel, control, reading, 2, date);
    ui::SetTableCellVal(panel, control, reading, 3, time);
    const model::Model& model = model::modelOf(store.recording.deviceType);
    for (int c = 0; c < 5; ++c) {
        const model::LiveColumn& column = model.liveTable.column[c];
        if (column.channel == 0 || (column.bit != 0 && !(store.logChannelMask & column.bit))) continue;
        const double* data = store.channelData[column.channel - 1];
        const double value = data == nullptr ? 0.0 : data[index] * model::shownScale(model, column.channel);
        ui::SetTableCellVal(panel, control, reading, firstValueColumn + c, value);
    }
}
