// The data table window on the real panel: columns, titles and values per device type, when it
// rebuilds, the empty store, closing, and the view behind it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <array>
#include <cstdio>
#include <functional>
#include <string>

#include "TableFixture.h"
#include "data/Download.h"
#include "files/DataFile.h"
#include "platform/Serial.h"
#include "platform/Table.h"
#include "tests/support/MainWindows.h"

namespace {

// Every record holds the same values: channel 1 21.5, 2 45.6, 3 1200, 4 55, 5 1.013.
constexpr std::array<double, 5> channelValues = {21.5, 45.6, 1200.0, 55.0, 1.013};

// The visible count is the number, date and time columns plus one for each channel of the model,
// recorded or not: type 4 shows 3 + 3 = 6 even if only channel 1 was logged.
struct ColumnCase {
    const char* name;
    int deviceType;
    int32_t logMask;
    int visible;
    std::array<const char*, 5> titles;  // columns 4..8; nullptr: not checked
    std::array<const char*, 5> shown;   // row 1, columns 4..8; "" empty cell
};

// Types 5 and 6 show channel 3 first, so 1200 comes before 21.5 and 45.6. Type 7 shows channel 5
// times 1000, 1.013 as 1013, while type 10 shows the stored value without decimals, hence 1. Both
// give channel 1 two decimals.
const ColumnCase columnCases[] = {
    {"type1", 1, 0x01, 4, {"Temp (°C)", nullptr, nullptr, nullptr, nullptr}, {"21.5", "", "", "", ""}},
    {"type2",
     2,
     0x03,
     5,
     {"Temp (°C)", "Hum (%RH)", nullptr, nullptr, nullptr},
     {"21.5", "45.6", "", "", ""}},
    {"type4",
     4,
     0x07,
     6,
     {"Temp (°C)", "Hum (%RH)", "CO2 (ppm)", nullptr, nullptr},
     {"21.5", "45.6", "1200", "", ""}},
    {"type4Channel1Only",
     4,
     0x01,
     6,
     {"Temp (°C)", "Hum (%RH)", "CO2 (ppm)", nullptr, nullptr},
     {"21.5", "", "", "", ""}},
    {"type5", 5, 0x07, 6, {"", "Temp (°C)", "Hum (%RH)", nullptr, nullptr}, {"1200", "21.5", "45.6", "", ""}},
    {"type6", 6, 0x01, 4, {"", nullptr, nullptr, nullptr, nullptr}, {"1200", "", "", "", ""}},
    {"type7",
     7,
     0x1F,
     8,
     {"CO2 (ppm)", "Dew (m/s)", "Temp (°C)", "Hum (%RH)", "Press (hPa)"},
     {"21.50", "45.6", "1200.0", "55.0", "1013"}},
    // A channel off in the recording: its zeros in the store are no readings.
    {"type7Channel3Off",
     7,
     0x1B,
     8,
     {"CO2 (ppm)", "Dew (m/s)", "Temp (°C)", "Hum (%RH)", "Press (hPa)"},
     {"21.50", "45.6", "", "55.0", "1013"}},
    {"type10",
     10,
     0x1F,
     8,
     {"CO2 (ppm)", "Dew (m/s)", "Temp (°C)", "Hum (%RH)", "Press (hPa)"},
     {"21.50", "45.6", "1200.0", "55.0", "1"}},
    {"type8",
     8,
     0x07,
     6,
     {"Temp 1 (°C)", "Hum (%RH)", "Temp 2 (°C)", nullptr, nullptr},
     {"21.5", "45.6", "1200.0", "", ""}},
    {"type9",
     9,
     0x03,
     5,
     {"Temp 1 (°C)", "Temp 2 (°C)", nullptr, nullptr, nullptr},
     {"21.5", "45.6", "", "", ""}},
};

class TableColumns : public TableFixture, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(TableColumns, ShowTheModelsChannelsUnderTheirNames) {
    const ColumnCase& c = GetParam();
    // The filler receives channel numbers from 1, the array counts from 0.
    fillStore(c.deviceType, c.logMask, 3, [](int32_t, int channel) { return channelValues[channel - 1]; });
    // The redraw has to come first: it marks the table stale, and opening rebuilds only a stale
    // table.
    updateMonitorChart();
    openTable();

    EXPECT_TRUE(ui::PanelVisible(app.tablePanel));
    EXPECT_EQ(table.tableOpen, 1);
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(visibleColumns(), c.visible);
    EXPECT_EQ(title(1), "No.");
    EXPECT_EQ(title(2), "Date");
    EXPECT_EQ(title(3), "Time");
    EXPECT_EQ(cell(3, 1), "3");
    EXPECT_EQ(cell(3, 2), "2010-01-01");
    // Row 3 is the record with index 2; records are 60 seconds apart, so it falls two minutes
    // after midnight.
    EXPECT_EQ(cell(3, 3), "00:02:00");
    for (int k = 0; k < 5; ++k) {
        if (c.titles[k]) {
            EXPECT_EQ(title(4 + k), c.titles[k]) << "title of column " << 4 + k;
        }
        EXPECT_EQ(cell(1, 4 + k), c.shown[k]) << "column " << 4 + k;
    }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(PerDeviceType, TableColumns, ::testing::ValuesIn(columnCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableFixture, RebuildsOnlyAfterAChartRedraw) {
    fillStore(2, 0x03, 3, [](int32_t i, int) { return 10.0 + i; });
    updateMonitorChart();
    openTable();
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(table.tableStale, 0);
    // Holds the index of the last record shown, one less than the row count.
    EXPECT_EQ(table.tableLastRow, 2);

    // New records without a redraw: neither opening again nor a cursor move rebuilds.
    store.channelData[0][0] = 99.0;
    // Continues the 60-second spacing after 0, 60 and 120, so the fourth record is complete and
    // only the missing redraw keeps it out of the table.
    store.recordTimes[3] = 180;
    store.recordCount = 4;
    openTable();
    updateCursorLocation();
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(cell(1, 4), "10.0");

    // The table is open, so the redraw rebuilds it at once, without another openTable.
    updateMonitorChart();
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(cell(1, 4), "99.0");
    EXPECT_EQ(table.tableLastRow, 3);
}

TEST_F(TableFixture, ClosedTableWaitsUntilItIsOpened) {
    fillStore(2, 0x03, 3, [](int32_t i, int) { return 10.0 + i; });
    updateMonitorChart();
    openTable();
    // The window's own close event and, further down, the Close button must both hide the panel
    // and clear tableOpen.
    ui::qt::raisePanelEvent(app.tablePanel, ui::EVENT_CLOSE);
    EXPECT_EQ(table.tableOpen, 0);
    EXPECT_FALSE(ui::PanelVisible(app.tablePanel));

    fillStore(2, 0x03, 5, [](int32_t i, int) { return 20.0 + i; });
    updateMonitorChart();
    EXPECT_EQ(rows(), 3) << "a hidden table is not rebuilt";
    // The flag outlives the hidden phase; it is what makes the next opening rebuild the table with
    // five rows.
    EXPECT_EQ(table.tableStale, 1);
    openTable();
    EXPECT_EQ(rows(), 5);

    ui::qt::raiseCtrlEvent(app.tablePanel, layout::TABLE_CLOSE, ui::EVENT_COMMIT);
    EXPECT_EQ(table.tableOpen, 0);
    EXPECT_FALSE(ui::PanelVisible(app.tablePanel));
}

// Ten numbered rows and nothing else: no date, no time, no value.
void expectBlankRows(int rows, const std::function<std::string(int, int)>& cell) {
    // A fatal failure returns from this helper only, and the calling test goes on. It also keeps
    // the loop from reading rows that don't exist.
    ASSERT_EQ(rows, 10);
    for (int row = 1; row <= 10; ++row) {
        EXPECT_EQ(cell(row, 1), std::to_string(row));
        for (int column = 2; column <= 8; ++column) {
            EXPECT_EQ(cell(row, column), "") << "row " << row << ", column " << column;
        }
    }
}

TEST_F(TableFixture, EmptyStoreShowsTenBlankRowsAndStaysEmpty) {
    // Old values left behind in channels that clearing does not touch must not show.
    fillStore(7, 0x1F, 20, [](int32_t, int channel) { return 100.0 * channel; });
    // Zero records, after 20 were written to all five channels. The old readings may still be in
    // memory, so the table must go by the record count.
    fillStore(7, 0x1F, 0, [](int32_t, int) { return 0.0; });
    // A leftover time in the fourth slot, one day in seconds; row 4 must still show no date.
    store.recordTimes[3] = 86400;
    updateMonitorChart();
    openTable();

    expectBlankRows(rows(), cell);
    // The ten rows are display only and must not be counted as records.
    EXPECT_EQ(store.recordCount, 0);
    EXPECT_EQ(store.valueCount, 0);
}

// The empty table looks the same whichever way it came about.
TEST_F(TableFixture, EmptyTableLooksTheSameOnEveryPath) {
    const std::string unreadable = std::string(MELTRIX_BINARY_DIR) + "/table-test-unreadable.csv";
    {
        std::FILE* file = std::fopen(unreadable.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("no records here\n", file);
        std::fclose(file);
    }
    // Each path brings about an empty store in its own way; the checks after it are the same for
    // all.
    struct Path {
        const char* name;
        std::function<void()> go;
    };
    const Path paths[] = {
        {"new start", [] {}},
        {"download of nothing",
         [] {
             // Start is pressed as if a logger had been identified and its status read, with a
             // point count of zero, so there is nothing to fetch.
             app.linkStatus = LINK_IDENTIFIED | LINK_STATUS_READ;
             linkState.loggerPointCount = 0;
             cStartCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
         }},
        {"unreadable file",
         [&unreadable] {
             std::string error;
             // The result is not checked here; what matters is the table after the attempt.
             loadDataFile(unreadable, &error);
         }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        // Each path starts from reset state, so a result can't be owed to the path before it.
        ASSERT_TRUE(resetProgramWithMainWindows());
        linkState.comPort = 16;  // no logger
        // Points the port at a device path that doesn't exist, so the test never reaches real
        // hardware.
        serial::setPortDevice(16, "/nonexistent/meltrix-table-test");
        // The table window as a new start finds it: never filled.
        ui::DeleteTableRows(app.tablePanel, layout::TABLE_DATA, 1, -1);
        path.go();
        openTable();
        expectBlankRows(rows(), cell);
        EXPECT_EQ(store.recordCount, 0);
    }
    std::remove(unreadable.c_str());
}

TEST_F(TableFixture, F1SavesTheTableWindowAsAnImage) {
    // An ordinary key must open nothing; only F1 leads to the file dialog, which appears as a
    // single entry in the popup log.
    ui::qt::raisePanelEvent(app.tablePanel, ui::EVENT_KEYPRESS, 'A');
    EXPECT_TRUE(ui::PopupLog().empty());
    ui::qt::raisePanelEvent(app.tablePanel, ui::EVENT_KEYPRESS, ui::KEY_F1);
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    EXPECT_EQ(ui::PopupLog()[0].kind, ui::PopupRequest::Kind::FileSelect);
}

// F1 as the user presses it: a real key event to whatever has the focus in the table window.
TEST_F(TableFixture, F1KeyInTheFocusedTableWindowSavesItAsAnImage) {
    openTable();
    QWidget* window = ui::qt::panelWidget(app.tablePanel);
    ASSERT_NE(window, nullptr);
    // Qt gives keyboard focus only within the active window, so the window is activated before the
    // table takes the focus, and pending events are processed before the focus is read.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    view()->setFocus(Qt::OtherFocusReason);
    ui::ProcessSystemEvents();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    ASSERT_EQ(focused->window(), window);
    ui::ClearPopupLog();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the log can be checked straight away.
    QApplication::sendEvent(focused, &press);
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    EXPECT_EQ(ui::PopupLog()[0].kind, ui::PopupRequest::Kind::FileSelect);
    EXPECT_EQ(ui::PopupLog()[0].pattern, "*.png");
    ui::HidePanel(app.tablePanel);
}

// Ctrl+C as the user presses it, with the table or a button of the window in focus.
TEST_F(TableFixture, CtrlCCopiesTheSelectedRowsUnderTheirTitles) {
    // Channel 1 of record i is 10 + i and channel 2 is 20 + i, so row 2, which is record 1, reads
    // 11.0 and 21.0.
    fillStore(2, 0x03, 5, [](int32_t i, int channel) { return channel * 10.0 + i; });
    updateMonitorChart();
    openTable();
    QWidget* window = ui::qt::panelWidget(app.tablePanel);
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QItemSelectionModel* selection = view()->selectionModel();
    const auto press = [](QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &event);
    };
    // Tabs between cells and a line end after each row, titles first. Only the five visible
    // columns of a type 2 recording appear.
    const std::string copied =
        "No.\tDate\tTime\tTemp (°C)\tHum (%RH)\n"
        "2\t2010-01-01\t00:01:00\t11.0\t21.0\n"
        "4\t2010-01-01\t00:03:00\t13.0\t23.0\n";

    // A marker text: if it is still there after a key press, nothing was copied.
    ui::SetClipboardText("before");
    press(view(), Qt::Key_C, Qt::ControlModifier);  // nothing selected
    EXPECT_EQ(ui::GetClipboardText(), "before");

    // Selected out of order, with a cell of one row only: whole rows, in table order.
    selection->select(view()->model()->index(3, 4), QItemSelectionModel::Select);
    selection->select(view()->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    press(view(), Qt::Key_C, Qt::NoModifier);
    EXPECT_EQ(ui::GetClipboardText(), "before");
    press(view(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ui::GetClipboardText(), copied);

    // Puts the marker back, or the next check would pass on the text from the first copy.
    ui::SetClipboardText("before");
    auto* close = qobject_cast<QWidget*>(ui::qt::widgetOf(app.tablePanel, layout::TABLE_CLOSE));
    ASSERT_NE(close, nullptr);
    // The key goes to the button, not the table; the selection in the table must still be what is
    // copied.
    press(close, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ui::GetClipboardText(), copied);
    ui::HidePanel(app.tablePanel);
}

TEST_F(TableFixture, RebuildWritesWholeColumnsInOneChangeEach) {
    fillStore(7, 0x1F, 500, [](int32_t i, int channel) { return channel + i; });
    updateMonitorChart();
    openTable();  // the model exists from here on
    int changed = 0;
    int inserted = 0;
    // Declared after the counters, so it is destroyed before them and no signal can reach a
    // counter that is gone.
    QObject scope;  // the connections end with the test
    QObject::connect(view()->model(), &QAbstractItemModel::dataChanged, &scope, [&changed] { ++changed; });
    QObject::connect(view()->model(), &QAbstractItemModel::rowsInserted, &scope, [&inserted] { ++inserted; });
    // Forces a rebuild of unchanged data without a redraw, so the signals counted come from this
    // one updateTable call.
    table.tableStale = 1;
    updateTable();
    // One signal per column for all 500 rows. Writing cell by cell would raise 500 x 8 = 4000 and
    // make large tables slow.
    EXPECT_EQ(changed, 8);  // number, date, time and five value columns
    EXPECT_EQ(inserted, 1);
    // The last record has index 499, so channel 5 holds 5 + 499 = 504 and is shown times 1000.
    EXPECT_EQ(cell(500, 8), "504000");  // channel 5 x 1000
}

TEST_F(TableFixture, VisibleRowsSetTheHeightOfTheView) {
    fillStore(2, 0x03, 200, [](int32_t i, int) { return i; });
    updateMonitorChart();
    openTable();
    QTableView* v = view();
    // Grows and then shrinks again, so a height kept from the larger setting would show up in the
    // last round.
    for (int shown : {25, 70, 25}) {
        SCOPED_TRACE(shown);
        ASSERT_EQ(ui::SetTableVisibleRows(app.tablePanel, layout::TABLE_DATA, shown), 0);
        // Qt applies size changes while it processes events, so the geometry is only read after
        // that.
        ui::ProcessEventsFor(50);
        const int rowHeight = v->rowHeight(0);
        EXPECT_EQ(v->rowAt(0), 0);
        // The row under the last pixel of the viewport. Rows count from 0 here: with 25 shown it
        // must be row 24.
        EXPECT_EQ(v->rowAt(v->viewport()->height() - 1), shown - 1);
        EXPECT_LT(v->viewport()->height() - shown * rowHeight, rowHeight) << "no further row peeks in";
        EXPECT_EQ(v->maximumHeight(), QWIDGETSIZE_MAX) << "the user can still resize the window";
    }
    // The toolkit counts rows from 1 and Qt from 0, so top row 71 is row 70 in the view.
    ASSERT_EQ(ui::SetTableTopRow(app.tablePanel, layout::TABLE_DATA, 71), 0);
    EXPECT_EQ(v->rowAt(0), 70);
}

// A wider window gives its width to the columns; a narrow one keeps them readable and scrolls.
TEST_F(TableFixture, ColumnsUseTheWidthOfTheWindow) {
    fillStore(2, 0x03, 200, [](int32_t i, int) { return i; });
    updateMonitorChart();
    openTable();
    QTableView* v = view();
    QWidget* window = ui::qt::panelWidget(app.tablePanel);
    // Hidden columns are left out, since they take no room in the window.
    auto shownWidth = [v] {
        int sum = 0;
        for (int c = 0; c < v->model()->columnCount(); ++c)
            sum += v->isColumnHidden(c) ? 0 : v->columnWidth(c);
        return sum;
    };
    window->resize(1100, window->height());
    ui::ProcessEventsFor(50);
    EXPECT_EQ(shownWidth(), v->viewport()->width());
    // The record number stays the narrowest column.
    EXPECT_LT(v->columnWidth(0), v->columnWidth(1));
    // Kept for comparison: five columns share the width now, eight will below, so the date column
    // has to become narrower.
    const int wideDate = v->columnWidth(1);

    // Type 7 shows eight columns in the same width.
    fillStore(7, 0x1F, 200, [](int32_t i, int) { return i; });
    updateMonitorChart();
    openTable();
    ui::ProcessEventsFor(50);
    EXPECT_EQ(shownWidth(), v->viewport()->width());
    EXPECT_LT(v->columnWidth(1), wideDate);

    window->resize(200, window->height());
    ui::ProcessEventsFor(50);
    // The columns stop shrinking at a readable width, so together they exceed the viewport and the
    // view has to scroll.
    EXPECT_GT(shownWidth(), v->viewport()->width());
    EXPECT_GE(v->columnWidth(1), v->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")));

    // A long channel name is not cut: its column widens, at the others' cost in a narrow window.
    setUiText("Sensor-5", "Luftgeschwindigkeit (m/s)");
    openTable();
    window->resize(860, window->height());
    ui::ProcessEventsFor(50);
    const QFontMetrics header(v->horizontalHeader()->font());
    // No check for hidden columns is needed because type 7 shows all eight; a hidden one would
    // report width 0 and fail.
    for (int c = 0; c < v->model()->columnCount(); ++c) {
        const QString name = v->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_GT(v->columnWidth(c), header.horizontalAdvance(name)) << name.toStdString();
    }
    EXPECT_EQ(shownWidth(), v->viewport()->width());
}

TEST_F(TableFixture, RangeWritesOutsideTheRowsAreRefused) {
    const int panel = app.tablePanel;
    constexpr int control = layout::TABLE_DATA;
    ASSERT_EQ(ui::DeleteTableRows(panel, control, 1, -1), 0);
    // A position of -1 appends, giving three empty rows to write into.
    ASSERT_EQ(ui::InsertTableRows(panel, control, -1, 3), 0);
    const float values[4] = {1, 2, 3, 4};
    // Four values from row 1 of column 4 would need a fourth row. The call must be refused as a
    // whole: the first cell is still empty afterwards, so not even the values that fit were
    // written.
    EXPECT_LT(ui::SetTableCellRangeVals(panel, control, 4, 1, values, 4), 0);  // one row too many
    // Rows and columns count from 1, so row 0 here and column 0 in the next call are both out of
    // range.
    EXPECT_LT(ui::SetTableCellRangeVals(panel, control, 4, 0, values, 1), 0);
    EXPECT_LT(ui::SetTableCellRangeVals(panel, control, 0, 1, values, 1), 0);
    EXPECT_LT(ui::InsertTableRows(panel, control, 9, 1), 0);
    EXPECT_EQ(cell(1, 4), "");
    // Fits exactly: the values 1 and 2 go to rows 2 and 3, and row 1 stays empty.
    ASSERT_EQ(ui::SetTableCellRangeVals(panel, control, 4, 2, values, 2), 0);
    EXPECT_EQ(cell(1, 4), "");
    // Only the first character is compared, so the number of decimals in the cell's format doesn't
    // matter.
    EXPECT_EQ(cell(3, 4).substr(0, 1), "2");
}

}  // namespace
