// The statistics panel on the real main window: a type 7 download from the simulated logger
// zoomed and checked against the logger's own values, limits from the settings dialog on the
// chart, curves hidden and shown, the cursor's time, live readings.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../chart/ChartFixture.h"
#include "analysis/ChartStatistics.h"
#include "data/Download.h"
#include "data/Live.h"
#include "files/DataFile.h"
#include "layout/Layout.h"
#include "platform/ChartLegend.h"
#include "platform/ChartView.h"
#include "platform/QtAccess.h"
#include "platform/Serial.h"
#include "settings/LoggerSettings.h"
#include "sim/Simulator.h"
#include "tests/support/SimulatedLogger.h"

namespace {

namespace sim = meltrix::sim;

// What the read-out shows for slot k of type 7, from the logger's raw fields (metric).
// As the read-outs show it: the logger's number in its tenths (hundredths for CO2, whole for the
// pressure), without the small offset stored values carry.
double shownValue(const sim::RawFields& f, int slot) {
    switch (slot) {
        case 1:
            return f[0] / 100.0;
        case 5:
            return f[4];  // stored in thousands, shown as the logger's number
        default:
            return f[slot - 1] / 10.0;
    }
}

std::vector<QCPItemStraightLine*> limitLines(QCustomPlot* plot) {
    std::vector<QCPItemStraightLine*> out;
    for (int i = 0; i < plot->itemCount(); ++i) {
        auto* line = qobject_cast<QCPItemStraightLine*>(plot->item(i));
        if (line && line->property("limitLine").isValid()) out.push_back(line);
    }
    return out;
}

class ChartStatisticsFixture : public ChartFixture {
  protected:
    void SetUp() override {
        ChartFixture::SetUp();
        ASSERT_TRUE(ui::InstallChartViewCallback(app.monitorPanel, layout::MONITOR_CHART, nullptr) == 0);
        installStatisticsCallbacks();
    }

    static std::string panelText() { return readout(layout::MONITOR_STATISTICS); }

    // Downloads `config` from the simulated logger through the poll cycle.
    static void download(sim::Simulator& logger) {
        ASSERT_NO_FATAL_FAILURE(testsupport::downloadFromSimulatedLogger(logger));
    }

    static void closePort() {
        serial::CloseCom(1);
        serial::setPortDevice(1, "");
    }
};

TEST_F(ChartStatisticsFixture, ZoomingADownloadedType7ChartUpdatesEveryShownChannel) {
    sim::Config config;
    config.deviceType = 7;
    config.points = 5 * 400;
    config.interval = 300;
    sim::Simulator logger(config);
    std::string error;
    ASSERT_TRUE(logger.start(&error)) << error;
    download(logger);
    ASSERT_EQ(store.recordCount, 400);
    // A high limit in the middle of each channel's values, typed by the user.
    for (int slot = 1; slot <= 5; ++slot) {
        double lo = 1e300, hi = -1e300;
        for (uint32_t i = 0; i < 400; ++i) {
            lo = std::min(lo, shownValue(sim::recordFields(config, i), slot));
            hi = std::max(hi, shownValue(sim::recordFields(config, i), slot));
        }
        ASSERT_TRUE(setTypedLimits(slot, "- " + std::to_string((lo + hi) / 2)));
    }

    struct Zoom {
        double from, to;
        int32_t first, last;
    };
    const Zoom zooms[] = {
        {-10.0, 500.0, 0, 399}, {20.5, 150.2, 21, 150}, {-0.2, 0.3, 0, 0}, {398.5, 420.0, 399, 399}};
    for (const Zoom& z : zooms) {
        plot()->xAxis->setRange(z.from, z.to);  // as a wheel notch or a drag does
        ASSERT_TRUE(analysis.refreshPending);   // counted once the chart is painted
        ASSERT_TRUE(ui::ProcessEventsFor(2000, [] { return !analysis.refreshPending; }));
        for (int slot = 1; slot <= 5; ++slot) {
            const ChannelLimits limits = slotLimits(slot);
            ASSERT_TRUE(limits.hasHigh);
            double lo = 1e300, hi = -1e300, sum = 0;
            int32_t above = 0;
            for (int32_t i = z.first; i <= z.last; ++i) {
                const double v = shownValue(sim::recordFields(config, static_cast<uint32_t>(i)), slot);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
                sum += v;
                above += v > limits.high;
            }
            const int32_t count = z.last - z.first + 1;
            const ChannelStatistics& s = analysis.slotStatistics[slot - 1];
            SCOPED_TRACE("slot " + std::to_string(slot) + " from " + std::to_string(z.from));
            EXPECT_EQ(s.count, count);
            EXPECT_NEAR(s.minimum, lo, 1e-6);
            EXPECT_NEAR(s.maximum, hi, 1e-6);
            EXPECT_NEAR(s.mean(), sum / count, 1e-6);
            EXPECT_DOUBLE_EQ(s.secondsAbove(store.recording.sampleInterval), above * 300.0);
        }
    }
    EXPECT_NE(panelText().find("Dew"), std::string::npos);
    logger.stop();
    closePort();
}

// Type 8's two probes head figures of their own, each under its own name.
TEST_F(ChartStatisticsFixture, TwoProbesOfOneQuantityHaveFiguresUnderTheirOwnNames) {
    setUiText("Sensor-1", "Temperature");
    fillStore(8, 0x07, 3, [](int32_t i, int channel) { return channel * 10.0 + i; });
    analysis.panelShown = true;
    updateMonitorChart();
    refreshStatistics();
    const std::string text = panelText();
    const std::size_t first = text.find("Temperature 1");
    const std::size_t second = text.find("Temperature 2");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    // Each name heads its own channel's figures: the first probe's maximum, then the second's.
    EXPECT_LT(first, text.find("12.0"));
    EXPECT_LT(second, text.find("32.0"));
    EXPECT_LT(text.find("12.0"), second);
}

TEST_F(ChartStatisticsFixture, OneFormSetsTheLimitsOfEveryChannelOfTheRecords) {
    // Type 2 recording only channel 1: one row, named with its unit.
    fillStore(2, 0x01, 10, [](int32_t i, int) { return 5.0 + i; });
    updateMonitorChart();
    std::vector<ui::PopupRequest> asked;
    std::vector<ui::FormRow> answer;
    ui::SetPopupResponder([&](const ui::PopupRequest& request) {
        asked.push_back(request);
        ui::PopupAnswer a;
        a.result = request.kind == ui::PopupRequest::Kind::Form ? ui::PROMPT_OK : 0;
        a.rows = answer;
        return a;
    });
    answer = {{"", "7", "", 0}};
    cLimitsCallBack(app.monitorPanel, layout::MONITOR_LIMITS_BUTTON, ui::EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_EQ(asked[0].rows.size(), 1u);
    EXPECT_EQ(asked[0].rows[0].label, "Temp (°C)");
    EXPECT_EQ(asked[0].rows[0].choice, 1) << "at first the alarm limits count";
    EXPECT_EQ(asked[0].buttons.size(), 3u);
    ChannelLimits limits = slotLimits(1);
    EXPECT_TRUE(limits.hasLow);
    EXPECT_FALSE(limits.hasHigh);
    EXPECT_DOUBLE_EQ(limits.low, 7.0);
    EXPECT_EQ(analysis.slotStatistics[0].recordsBelow, 2);

    // Offered again as typed; then none, and a refused row that changes nothing.
    asked.clear();
    answer = {{"", "", "", 2}};
    cLimitsCallBack(app.monitorPanel, layout::MONITOR_LIMITS_BUTTON, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(asked[0].rows[0].first, "7");
    EXPECT_EQ(asked[0].rows[0].choice, 0);
    limits = slotLimits(1);
    EXPECT_FALSE(limits.hasLow || limits.hasHigh);
    EXPECT_TRUE(analysis.limitsTyped[0]);

    ui::ClearPopupLog();
    answer = {{"", "9", "3", 0}};  // low above high
    cLimitsCallBack(app.monitorPanel, layout::MONITOR_LIMITS_BUTTON, ui::EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_EQ(ui::PopupLog().size(), 2u);
    EXPECT_EQ(ui::PopupLog()[1].kind, ui::PopupRequest::Kind::Message);
    EXPECT_NE(ui::PopupLog()[1].message.find("Temp (°C)"), std::string::npos);
    limits = slotLimits(1);
    EXPECT_FALSE(limits.hasLow || limits.hasHigh);

    // From the alarm limits again.
    answer = {{"", "", "", 1}};
    cLimitsCallBack(app.monitorPanel, layout::MONITOR_LIMITS_BUTTON, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_FALSE(analysis.limitsTyped[0]);
}

TEST_F(ChartStatisticsFixture, AlarmLimitsConfirmedInTheSettingsDialogAppearOnTheChart) {
    fillStore(7, 0x1F, 10, [](int32_t i, int channel) { return channel * 10.0 + i; });
    store.recording.sampleInterval = 60;
    updateMonitorChart();
    EXPECT_TRUE(limitLines(plot()).empty());  // none set in this run yet

    cSetLoggerCallBack(app.monitorPanel, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_GT(loggerSettings.panel, 0);
    const int alarm = loggerSettings.alarmPage;
    ui::SetCtrlVal(loggerSettings.loggingPage, layout::LOGGING_START_MODE, 1);
    ui::SetCtrlVal(alarm, layout::ALARM_SWITCH_1A, 1);
    ui::SetCtrlVal(alarm, layout::ALARM_HIGH_1, 35.0);
    ui::SetCtrlVal(alarm, layout::ALARM_SWITCH_1B, 1);
    ui::SetCtrlVal(alarm, layout::ALARM_LOW_1, 31.0);
    cOkLogCallBack(loggerSettings.panel, layout::LOGGING_OK, ui::EVENT_COMMIT, nullptr, 0, 0);
    updateMonitorChart();

    // Alarm channel 1 is the temperature: slot 3 of type 7, on the right axis.
    std::vector<QCPItemStraightLine*> lines = limitLines(plot());
    ASSERT_EQ(lines.size(), 2u);
    std::vector<double> at;
    for (QCPItemStraightLine* line : lines) {
        EXPECT_EQ(line->point1->valueAxis(), plot()->yAxis2);
        EXPECT_EQ(line->pen().color().rgb() & 0xFFFFFF, static_cast<unsigned>(colourOfSlot(3)));
        at.push_back(line->point1->coords().y());
    }
    std::sort(at.begin(), at.end());
    // Their captions end at the right edge, beside the right axis, also after a rescale.
    ui::ResetChartView(app.monitorPanel, layout::MONITOR_CHART);
    ui::RefreshGraph(app.monitorPanel, layout::MONITOR_CHART);
    int captions = 0;
    for (int i = 0; i < plot()->itemCount(); ++i) {
        auto* t = qobject_cast<QCPItemText*>(plot()->item(i));
        if (!t || !t->property("limitLine").isValid()) continue;
        ++captions;
        EXPECT_TRUE(t->positionAlignment() & Qt::AlignRight) << t->text().toStdString();
    }
    EXPECT_EQ(captions, 2);
    EXPECT_DOUBLE_EQ(at[0], 31.0);
    EXPECT_DOUBLE_EQ(at[1], 35.0);
    // Channel 3 holds 30 .. 39: record 0 lies below 31, records 6 to 9 above 35.
    const ChannelStatistics& s = analysis.slotStatistics[2];
    EXPECT_EQ(s.recordsAbove, 4);
    EXPECT_EQ(s.excursionsAbove, 1);
    EXPECT_EQ(s.recordsBelow, 1);
    EXPECT_EQ(s.excursionsBelow, 1);
    EXPECT_EQ(s.firstExcursionIndex, 0);
    EXPECT_EQ(slotLimits(1).hasHigh, false);
}

TEST_F(ChartStatisticsFixture, AClickOnACurvesNameHidesItAndItsStatistics) {
    ui::DisplayPanel(app.monitorPanel);  // a chart of a real size, with room for its names
    fillStore(7, 0x1F, 10,
              [](int32_t i, int channel) { return channel == 2 ? 1000.0 + i : channel * 10.0 + i; });
    updateMonitorChart();
    ui::RefreshGraph(app.monitorPanel, layout::MONITOR_CHART);
    ASSERT_NE(panelText().find("Dew"), std::string::npos);
    ASSERT_GT(plot()->yAxis2->range().upper, 1000.0);

    // A redraw makes the names anew: look the name up for every click.
    auto findDew = [this]() -> QCPItemText* {
        for (int i = 0; i < plot()->itemCount(); ++i) {
            auto* t = qobject_cast<QCPItemText*>(plot()->item(i));
            if (t && t->text() == "Dew") return t;
        }
        return nullptr;
    };
    ASSERT_NE(findDew(), nullptr);
    auto click = [&] {
        QCPItemText* dew = findDew();
        ASSERT_NE(dew, nullptr);
        // The name stands in the legend row above the plot, not across the curves.
        ui::RefreshGraph(app.monitorPanel, layout::MONITOR_CHART);
        EXPECT_FALSE(dew->visible());
        QPointF at(-1, -1);
        for (QCPLayoutElement* element : plot()->plotLayout()->elements(true)) {
            if (element && element->property(ui::curveNameSourceTag).value<QObject*>() == dew) {
                at = element->outerRect().center();
            }
        }
        ASSERT_GE(at.x(), 0.0);
        EXPECT_LT(at.y(), plot()->axisRect()->top());
        QMouseEvent press(QEvent::MouseButtonPress, at, plot()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(plot(), &press);
    };
    click();
    EXPECT_EQ(analysis.hiddenSlots, 0x02);
    EXPECT_EQ(panelText().find("Dew"), std::string::npos);
    EXPECT_EQ(analysis.slotStatistics[1].count, 0);
    EXPECT_EQ(analysis.slotStatistics[2].count, 10);
    for (int i = 0; i < plot()->graphCount(); ++i) {
        QCPGraph* g = plot()->graph(i);
        EXPECT_EQ(g->visible(),
                  (g->pen().color().rgb() & 0xFFFFFF) != static_cast<unsigned>(colourOfSlot(2)));
    }
    // The right axis follows the curves still shown (channels 3 and 4: 30 .. 49).
    EXPECT_LT(plot()->yAxis2->range().upper, 100.0);
    double cursorX = -1.0;
    ui::GetGraphCursor(app.monitorPanel, layout::MONITOR_CHART, &cursorX, nullptr);
    EXPECT_EQ(cursorX, 0.0);  // the click named a curve; the cursor did not move

    // A redraw keeps it hidden; a second click brings it back.
    updateMonitorChart();
    EXPECT_EQ(panelText().find("Dew"), std::string::npos);
    click();
    EXPECT_EQ(analysis.hiddenSlots, 0);
    EXPECT_NE(panelText().find("Dew"), std::string::npos);
    EXPECT_GT(plot()->yAxis2->range().upper, 1000.0);
    ui::HidePanel(app.monitorPanel);
}

TEST_F(ChartStatisticsFixture, TheCursorsTimeStandsBesideTheCursorLine) {
    fillStore(2, 0x03, 5, [](int32_t i, int channel) { return channel + i; });
    ui::SetGraphCursor(app.monitorPanel, layout::MONITOR_CHART, 3.0, 0.0);
    updateMonitorChart();
    QCPItemText* label = nullptr;
    for (int i = 0; i < plot()->itemCount(); ++i) {
        auto* t = qobject_cast<QCPItemText*>(plot()->item(i));
        if (t && t->property("cursorLabel").isValid()) label = t;
    }
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->visible());
    EXPECT_EQ(label->text().toStdString(),
              readout(layout::MONITOR_READOUT_DATE) + " " + readout(layout::MONITOR_READOUT_TIME));
    EXPECT_DOUBLE_EQ(label->position->coords().x(), 3.0);
    // Hanging from the top of the plot, once the chart is drawn, not above it (out of sight).
    ui::RefreshGraph(app.monitorPanel, layout::MONITOR_CHART);
    EXPECT_TRUE(label->positionAlignment() & Qt::AlignTop);

    ui::SetGraphCursor(app.monitorPanel, layout::MONITOR_CHART, 40.0, 0.0);  // beyond the records
    updateCursorLocation();
    EXPECT_FALSE(label->visible());
}

TEST_F(ChartStatisticsFixture, LiveReadingsUpdateTheStatisticsOneByOne) {
    linkState.deviceType = 7;
    getDeviceAttributes();
    store.logChannelMask = store.liveChannelMask;
    store.recording.sampleInterval = 10;
    app.linkStatus |= LINK_LIVE;
    clearLoggedData();
    ASSERT_TRUE(setTypedLimits(1, "- 12.5"));
    const int32_t field1[] = {1000, 1300, 1400, 1100, 1600};  // 10.00 .. 16.00
    for (int32_t k = 0; k < 5; ++k) {
        linkState.rawReading[0] = field1[k];
        for (int f = 1; f < 5; ++f) linkState.rawReading[f] = 100 + k;
        updateRealTimePoint();
        const ChannelStatistics& s = analysis.slotStatistics[0];
        ASSERT_EQ(s.count, k + 1);
    }
    const ChannelStatistics& s = analysis.slotStatistics[0];
    EXPECT_DOUBLE_EQ(s.minimum, 10.0);
    EXPECT_DOUBLE_EQ(s.maximum, 16.0);
    EXPECT_EQ(s.maximumIndex, 4);
    EXPECT_EQ(s.recordsAbove, 3);
    EXPECT_EQ(s.excursionsAbove, 2);
    EXPECT_DOUBLE_EQ(s.secondsAbove(store.recording.sampleInterval), 30.0);
    // The panel copies as rows of tab-separated cells, ready for a spreadsheet.
    QWidget* panel = ui::qt::widgetOf(app.monitorPanel, layout::MONITOR_STATISTICS);
    ASSERT_NE(panel, nullptr);
    QGuiApplication::clipboard()->clear();
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(panel, &copy);
    const std::string copied = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_NE(copied.find(textOr("StatMaximum") + "\t16.0"), std::string::npos) << copied;
    EXPECT_NE(copied.find("> 12.5"), std::string::npos) << copied;
    EXPECT_NE(copied.find("\t0min 30s\t2 × "), std::string::npos) << copied;
    EXPECT_EQ(copied, panelText());
    app.linkStatus = 0;
}

// A redraw over the same range keeps its figures only while the records stand: every way new
// records of the same count come in shows their own figures.
TEST_F(ChartStatisticsFixture, NewRecordsOfTheSameCountShowTheirOwnFigures) {
    const std::string folder = ::testing::TempDir() + "statistics-same-count";
    std::filesystem::create_directories(folder);
    store.recording.sampleInterval = 60;
    std::string error;
    const double offsets[] = {10.0, 20.0};
    for (double offset : offsets) {
        fillStore(7, 0x1F, 50, [offset](int32_t i, int) { return offset + i % 7; });
        ASSERT_TRUE(saveDataFile(folder + "/" + std::to_string(int(offset)) + ".csv", &error)) << error;
    }
    auto shownMinimum = [] { return analysis.slotStatistics[0].minimum; };
    struct Step {
        const char* how;
        std::function<void()> bring;
        double minimum;
    };
    const Step steps[] = {
        {"filled", [] { fillStore(7, 0x1F, 50, [](int32_t i, int) { return 30.0 + i % 7; }); }, 30.0},
        {"read", [&] { ASSERT_TRUE(loadDataFile(folder + "/10.csv", &error)) << error; }, 10.0},
        {"read again", [&] { ASSERT_TRUE(loadDataFile(folder + "/20.csv", &error)) << error; }, 20.0},
        {"refilled", [] { fillStore(7, 0x1F, 50, [](int32_t i, int) { return 40.0 + i % 7; }); }, 40.0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.how);
        step.bring();
        updateMonitorChart();
        ASSERT_TRUE(ui::ProcessEventsFor(2000, [] { return !analysis.refreshPending; }));
        EXPECT_EQ(analysis.slotStatistics[0].count, 50);
        EXPECT_NEAR(shownMinimum(), step.minimum, 1e-3);
        EXPECT_NE(panelText().find(std::to_string(int(step.minimum)) + ".0"), std::string::npos)
            << panelText();
    }
}

TEST(TypedLimits, WhatIsUnderstood) {
    resetAnalysisState();
    struct Case {
        const char* text;
        bool ok, hasLow, hasHigh;
        double low, high;
    };
    const Case cases[] = {
        {"2 8", true, true, true, 2, 8},      {"- 8", true, false, true, 0, 8},
        {"2,5 -", true, true, false, 2.5, 0}, {"8 2", false, false, false, 0, 0},
        {"x 8", false, false, false, 0, 0},   {"1 2 3", false, false, false, 0, 0},
        {"5", false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        analysis.limitsTyped[0] = false;
        EXPECT_EQ(setTypedLimits(1, c.text), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(analysis.limitsTyped[0]) << c.text;
            continue;
        }
        const ChannelLimits l = slotLimits(1);
        EXPECT_EQ(l.hasLow, c.hasLow) << c.text;
        EXPECT_EQ(l.hasHigh, c.hasHigh) << c.text;
        if (c.hasLow) {
            EXPECT_DOUBLE_EQ(l.low, c.low) << c.text;
        }
        if (c.hasHigh) {
            EXPECT_DOUBLE_EQ(l.high, c.high) << c.text;
        }
    }
    // Nothing typed: back to the dialog's alarm limits (none here).
    EXPECT_TRUE(setTypedLimits(1, ""));
    EXPECT_FALSE(slotLimits(1).hasHigh);
}

}  // namespace
