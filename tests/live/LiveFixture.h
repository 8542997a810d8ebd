// The real main and table windows (created once, as the program does), a pinned PC clock and a
// store laid out for the model under test; readings are fed as the parser hands them over.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/Vrel.h"
#include "chart/Chart.h"
#include "data/Live.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "output/Table.h"
#include "platform/Chart.h"
#include "platform/QtAccess.h"
#include "platform/Table.h"
#include "platform/Ui.h"
#include "qcustomplot.h"
#include "settings/LoggerSettings.h"
#include "tests/support/MainWindows.h"

struct ChartPoint {
    double x;
    double y;
    bool right;   // on the right y axis
    bool anchor;  // transparent
    int colour;   // 0xRRGGBB of a visible point
};

constexpr int liveSlotColours[5] = {0xAA0001, 0x00AA02, 0x0000A3, 0xA0A004, 0x5000A5};

class LiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(resetProgramWithMainWindows());
        const std::pair<const char*, const char*> texts[] = {
            {"Sensor-1", "Temp"},  {"Sensor-2", "Hum"},    {"Sensor-3", "CO2"}, {"Sensor-5", "Wind"},
            {"Sensor-7", "Press"}, {"Records", "records"}, {"CMDStart", "Go"},  {"cmdStop", "Halt"},
        };
        for (const auto& [key, text] : texts) setUiText(key, text);
        // The chart takes the slot colours from the colour controls.
        for (int slot = 0; slot < 5; ++slot) {
            ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_COLOUR_1 + slot, liveSlotColours[slot]);
            chart.slotColours[slot] = liveSlotColours[slot];
        }
        ui::SetClockOverride([] { return ui::LocalDateTime{2020, 5, 17, 12, 34, 56}; });
        ui::SetPopupResponder([](const ui::PopupRequest&) { return ui::PopupAnswer{}; });
        ui::DeleteGraphPlot(app.monitorPanel, layout::MONITOR_CHART);
        ui::DeleteTableRows(app.tablePanel, layout::TABLE_DATA, 1, -1);
        // Enough decimals to see the stored values as they are.
        for (int column = 4; column <= 8; ++column) {
            ui::SetTableColumnPrecision(app.tablePanel, layout::TABLE_DATA, column, 5);
        }
    }

    void TearDown() override {
        ui::SetClockOverride({});
        ui::SetPopupResponder({});
    }

    // Live monitoring as the settings dialog leaves it for this model.
    static void startLive(int deviceType, char unit = 'M') {
        linkState.deviceType = static_cast<uint8_t>(deviceType);
        getDeviceAttributes();
        store.unitCode = unit;
        linkState.sampleInterval = 1;
        clearLoggedData();
        app.linkStatus |= LINK_LIVE;
    }

    // One "v" line as the parser hands it over: fields 1 to 3 (field 4 and 5 as they are).
    static void reading(int32_t f1, int32_t f2 = 0, int32_t f3 = 0) {
        linkState.rawReading[0] = f1;
        linkState.rawReading[1] = f2;
        linkState.rawReading[2] = f3;
        updateRealTimePoint();
    }

    static std::string text(int panel, int control) {
        std::string value;
        ui::GetCtrlVal(panel, control, &value);
        return value;
    }
    static std::string readout(int slot) {
        return text(app.monitorPanel, layout::MONITOR_READOUT_1 + slot - 1);
    }
    static std::string messageLine() { return text(app.monitorPanel, layout::MONITOR_MESSAGE_LINE); }

    static int tableRows() {
        int rows = -1;
        ui::GetNumTableRows(app.tablePanel, layout::TABLE_DATA, &rows);
        return rows;
    }
    static std::string cell(int row, int column) {
        std::string shown;
        ui::GetTableCellVal(app.tablePanel, layout::TABLE_DATA, row, column, &shown);
        return shown;
    }

    static QCustomPlot* plot() {
        return qobject_cast<QCustomPlot*>(ui::qt::widgetOf(app.monitorPanel, layout::MONITOR_CHART));
    }

    static std::vector<ChartPoint> chartPoints() {
        std::vector<ChartPoint> points;
        QCustomPlot* p = plot();
        for (int i = 0; i < p->graphCount(); ++i) {
            QCPGraph* g = p->graph(i);
            const QColor c = g->pen().color();
            const bool anchor = c.alpha() == 0;
            for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
                points.push_back({it->key, it->value, g->valueAxis() == p->yAxis2, anchor,
                                  anchor ? 0 : static_cast<int>(c.rgb() & 0xFFFFFF)});
            }
        }
        return points;
    }

    // Points at x, visible ones as (y, axis, colour) or the anchors as (y, axis).
    static std::vector<ChartPoint> pointsAt(double x, bool anchors) {
        std::vector<ChartPoint> found;
        for (const ChartPoint& p : chartPoints()) {
            if (p.x == x && p.anchor == anchors) found.push_back(p);
        }
        return found;
    }
};

// Compares a point found on the chart with an expected one, values to a tolerance.
inline bool samePoint(const ChartPoint& a, const ChartPoint& b) {
    return std::abs(a.x - b.x) < 1e-6 && std::abs(a.y - b.y) < 1e-3 && a.right == b.right &&
           a.anchor == b.anchor && a.colour == b.colour;
}
