// The real main and table windows (created once, as the program does) with a fresh state for
// every test, and a store filled directly per device type. Shared by the chart, table and
// download tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/Vrel.h"
#include "chart/Chart.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "output/Table.h"
#include "platform/Chart.h"
#include "platform/QtAccess.h"
#include "platform/Ui.h"
#include "qcustomplot.h"
#include "tests/support/MainWindows.h"

class ChartFixture : public ::testing::Test {
  protected:
    static constexpr int slotColour[5] = {0xAA0001, 0x00AA02, 0x0000A3, 0xA0A004, 0x5000A5};

    void SetUp() override {
        ASSERT_TRUE(resetProgramWithMainWindows());
        const int monitorPanel = app.monitorPanel;
        const int tablePanel = app.tablePanel;

        ui::SetPopupResponder([](const ui::PopupRequest&) { return ui::PopupAnswer{}; });  // cancel all
        ui::ClearPopupLog();
        ui::SetGraphCursor(monitorPanel, layout::MONITOR_CHART, 0.0, 0.0);
        ui::HidePanel(tablePanel);
        for (int slot = 0; slot < 5; ++slot) {
            ui::SetCtrlVal(monitorPanel, layout::MONITOR_COLOUR_1 + slot, slotColour[slot]);
        }
        setUiText("Sensor-1", "Temp");
        setUiText("Sensor-2", "Hum");
        setUiText("Sensor-3", "CO2");
        setUiText("Sensor-5", "Dew");
        setUiText("Sensor-7", "Press");
    }

    void TearDown() override { ui::SetPopupResponder({}); }

    static int colourOfSlot(int slot) { return slotColour[slot - 1]; }

    static QCustomPlot* plot() {
        return qobject_cast<QCustomPlot*>(ui::qt::widgetOf(app.monitorPanel, layout::MONITOR_CHART));
    }

    static std::string readout(int control) {
        std::string text;
        ui::GetCtrlVal(app.monitorPanel, control, &text);
        return text;
    }

    // Lays the store out for deviceType and fills n records of the channels that type has,
    // record i at device time 60 * i; `value(i, channel)` gives each value.
    static void fillStore(int deviceType, int32_t logMask, int32_t n,
                          const std::function<double(int32_t, int)>& value) {
        linkState.deviceType = static_cast<uint8_t>(deviceType);
        getDeviceAttributes();
        store.logChannelMask = logMask;
        clearLoggedData();
        const int channels = channelsOf(deviceType);
        for (int32_t i = 0; i < n; ++i) {
            store.recordTimes[i] = static_cast<uint32_t>(60 * i);
            for (int channel = 1; channel <= 5; ++channel) {
                if (channels & (1 << (channel - 1))) store.channelData[channel - 1][i] = value(i, channel);
            }
        }
        store.recordCount = n;
        store.valueCount = n * __builtin_popcount(static_cast<unsigned>(logMask));
    }

    // Channels (bit per channel number) that a device type's layout provides.
    static int channelsOf(int deviceType) {
        switch (deviceType) {
            case 1:
                return 0x01;
            case 2:
            case 3:
            case 9:
                return 0x03;
            case 6:
                return 0x04;
            case 7:
            case 10:
                return 0x1F;
            default:
                return 0x07;
        }
    }
};
