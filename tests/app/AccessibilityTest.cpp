// What a screen reader hears: every control a user can operate in the program's windows has a
// name in the user's language, and no two buttons of one window share one.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "analysis/ChartStatistics.h"
#include "app/Vrel.h"
#include "chart/Chart.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "local/LocalLoad.h"
#include "output/Table.h"
#include "platform/Chart.h"
#include "platform/ChartView.h"
#include "platform/Ini.h"
#include "platform/QtAccess.h"
#include "platform/Ui.h"
#include "settings/LoggerSettings.h"
#include "tests/support/MainWindows.h"

namespace {

bool operable(QAccessible::Role role) {
    switch (role) {
        case QAccessible::EditableText:
        case QAccessible::SpinBox:
        case QAccessible::ComboBox:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::PushButton:
        case QAccessible::Slider:
            return true;
        default:
            return false;
    }
}

// Every interactive control under `interface` that is shown and has no name (or is named by its
// value), and every button name used twice.
void walk(QAccessibleInterface* interface, std::vector<std::string>& faults,
          std::map<std::string, int>& buttons, int depth = 0) {
    if (interface == nullptr || depth > 40) return;
    const QAccessible::State state = interface->state();
    if (state.invisible) return;
    const QAccessible::Role role = interface->role();
    if (operable(role)) {
        const QString name = interface->text(QAccessible::Name).trimmed();
        const QString value = interface->text(QAccessible::Value);
        QObject* object = interface->object();
        const std::string id = object ? object->objectName().toStdString() : std::string("?");
        // On Linux a list's name is its value by the toolkit's design; a screen reader takes what
        // it is from the label that labels it.
        bool labelled = false;
        for (const auto& [other, relation] : interface->relations(QAccessible::Label)) {
            labelled = labelled || !other->text(QAccessible::Name).trimmed().isEmpty();
        }
        if (name.isEmpty() && !labelled) {
            faults.push_back(id + ": no name");
        } else if (role == QAccessible::ComboBox && name == value && !labelled) {
            faults.push_back(id + ": named only by its value \"" + name.toStdString() + "\"");
        }
        if (role == QAccessible::PushButton && !name.isEmpty()) ++buttons[name.toStdString()];
    }
    if (role == QAccessible::Window && depth > 0) return;  // a window of its own is checked apart
    for (int i = 0; i < interface->childCount(); ++i) walk(interface->child(i), faults, buttons, depth + 1);
}

std::vector<std::string> faultsOf(QWidget* window) {
    std::vector<std::string> faults;
    std::map<std::string, int> buttons;
    walk(QAccessible::queryAccessibleInterface(window), faults, buttons);
    for (const auto& [name, count] : buttons) {
        if (count > 1) faults.push_back("\"" + name + "\" names " + std::to_string(count) + " buttons");
    }
    return faults;
}

class Accessibility : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(resetProgramWithMainWindows());
        ui::SetPopupResponder([](const ui::PopupRequest&) { return ui::PopupAnswer{}; });
    }
    void TearDown() override {
        closeDialogWindows();
        // The windows live on for the next tests, in the words they expect.
        localMainWindowFrom(std::string(MELTRIX_SOURCE_DIR) + "/lang/english.lng", app.monitorPanel,
                            app.menuBar);
        ui::SetPopupResponder({});
    }
};

TEST_F(Accessibility, EveryOperableControlOfEveryWindowHasItsOwnName) {
    for (const char* language : {"english.lng", "deutsch.lng"}) {
        SCOPED_TRACE(language);
        localMainWindowFrom(std::string(MELTRIX_SOURCE_DIR) + "/lang/" + language, app.monitorPanel,
                            app.menuBar);
        updatePanelMonitor();  // as start-up lays it out
        ui::DisplayPanel(app.monitorPanel);
        MMenuCommPortCallBack(app.menuBar, layout::MENU_COMM_PORT, nullptr, app.monitorPanel);
        MMenuLogCallBack(app.menuBar, layout::MENU_LOGGER, nullptr, app.monitorPanel);
        MMenuDataTableCallBack(app.menuBar, layout::MENU_DATA_TABLE, nullptr, app.monitorPanel);
        ui::ProcessEventsFor(20);
        const struct {
            const char* window;
            int panel;
        } windows[] = {{"main window", app.monitorPanel},
                       {"serial settings", linkState.portPanel},
                       {"logger settings", loggerSettings.panel},
                       {"table", app.tablePanel}};
        for (const auto& w : windows) {
            SCOPED_TRACE(w.window);
            QWidget* widget = ui::qt::panelWidget(w.panel);
            ASSERT_NE(widget, nullptr);
            for (const std::string& fault : faultsOf(widget)) ADD_FAILURE() << fault;
        }
        closeDialogWindows();
    }
}

}  // namespace

namespace {

TEST(Mnemonics, EveryButtonOfAQuestionHasALetterOfItsOwn) {
    const struct {
        std::vector<std::string> labels;
        std::vector<std::string> expected;
    } cases[] = {
        {{"Save", "Discard", "Cancel"}, {"&Save", "&Discard", "&Cancel"}},
        {{"Speichern", "Verwerfen", "Abbrechen"}, {"&Speichern", "&Verwerfen", "&Abbrechen"}},
        {{"Save", "Store", "Cancel"}, {"&Save", "S&tore", "&Cancel"}},  // S taken: the next letter
        {{"E&xit", "Exit"}, {"E&xit", "&Exit"}},                        // a given one stays and counts
    };
    for (const auto& c : cases) EXPECT_EQ(ui::withMnemonics(c.labels), c.expected);
}

// The statistics panel is painted text: a screen reader reads it cell by cell, and each cell says
// the channel, the figure and its value with the unit, in the user's language.
TEST_F(Accessibility, EveryCellOfTheStatisticsSaysTheChannelTheFigureAndItsValue) {
    const struct {
        const char* language;
        std::vector<std::string> said;
    } cases[] = {
        {"english.lng",
         {"Temperature: 3 records", "Temperature, Minimum: 2.0 °C at 2010-01-01 00:01:00",
          "Temperature, Maximum: 9.0 °C at 2010-01-01 00:02:00", "Temperature, Mean: 5.33 °C",
          "Temperature, Time above the high limit (8.0 °C): 1min, 1 excursions"}},
        {"deutsch.lng",
         {"Temperatur: 3 Datensätze", "Temperatur, Minimum: 2.0 °C am 2010-01-01 00:01:00",
          "Temperatur, Mittelwert: 5.33 °C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        localMainWindowFrom(std::string(MELTRIX_SOURCE_DIR) + "/lang/" + c.language, app.monitorPanel,
                            app.menuBar);
        ui::DisplayPanel(app.monitorPanel);
        // Type 1: one temperature, three records a minute apart, one above its high limit.
        linkState.deviceType = 1;
        getDeviceAttributes();
        store.logChannelMask = 1;
        clearLoggedData();
        const double values[] = {5.0, 2.0, 9.0};
        for (int32_t i = 0; i < 3; ++i) {
            store.recordTimes[i] = static_cast<uint32_t>(60 * i);
            store.channelData[0][i] = values[i];
        }
        store.recordCount = 3;
        store.valueCount = 3;
        store.recording.sampleInterval = 60;
        ASSERT_TRUE(setTypedLimits(1, "- 8"));
        updateMonitorChart();
        analysis.panelShown = true;
        refreshStatistics();
        ui::ProcessEventsFor(20);

        QWidget* grid = ui::qt::widgetOf(app.monitorPanel, layout::MONITOR_STATISTICS);
        ASSERT_NE(grid, nullptr);
        QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(grid);
        ASSERT_NE(panel, nullptr);
        std::vector<std::string> said;
        for (int i = 0; i < panel->childCount(); ++i) {
            QAccessibleInterface* cell = panel->child(i);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->parent(), panel);
            EXPECT_EQ(panel->indexOfChild(cell), i);
            said.push_back(cell->text(QAccessible::Name).toStdString());
        }
        for (const std::string& expected : c.said) {
            EXPECT_NE(std::find(said.begin(), said.end(), expected), said.end()) << expected;
        }
        // No cell is only a bare number.
        for (const std::string& text : said)
            EXPECT_NE(text.find_first_not_of("0123456789.- "), std::string::npos) << text;
        ASSERT_TRUE(setTypedLimits(1, ""));
    }
    // The next tests begin with no records.
    clearLoggedData();
    store.recordCount = 0;
    store.valueCount = 0;
    analysis.panelShown = false;
    ui::DeleteHorizontalLines(app.monitorPanel, layout::MONITOR_CHART);
    ui::DeleteGraphPlot(app.monitorPanel, layout::MONITOR_CHART);
    ui::ProcessEventsFor(300);  // the chart's replots are spaced: let the last one run
}

TEST_F(Accessibility, TheEmptyChartSaysWhatToDoWithOrWithoutALogger) {
    localMainWindowFrom(std::string(MELTRIX_SOURCE_DIR) + "/lang/english.lng", app.monitorPanel, app.menuBar);
    showLoggerAttached(true);
    ui::ProcessEventsFor(20);  // the chart takes the text when it is next drawn
    EXPECT_EQ(ui::GetChartIdleText(app.monitorPanel, layout::MONITOR_CHART),
              "Press Start to download the logger's records, or open a file.");
    showLoggerAttached(false);
    ui::ProcessEventsFor(20);
    EXPECT_EQ(ui::GetChartIdleText(app.monitorPanel, layout::MONITOR_CHART),
              "Connect a logger and press Start, or open a file.");
}

}  // namespace
