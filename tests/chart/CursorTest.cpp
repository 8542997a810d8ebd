// The cursor read-out: formats per device type, which slots are filled, and what happens when the
// cursor does not name a stored record.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ChartFixture.h"

namespace {

// Checks the text fields that show the record under the cursor. Each test fills the store, draws
// the chart, moves the graph cursor and then either calls updateCursorLocation or raises the
// chart's commit event, after which the fields and chart.cursorIndex are compared. The
// parametrised test covers number formats and empty slots by device type; the others cover clock
// zero, positions off the records and live monitoring.
struct ReadoutCase {
    const char* name;
    int deviceType;
    int32_t logMask;
    int32_t liveMask;
    std::array<double, 5> channels;  // values of channels 1..5 in every record
    std::array<const char*, 5> shown;
};

const ReadoutCase readoutCases[] = {
    {"type2", 2, 0x03, 0x03, {21.30001, 55.00001, 0, 0, 0}, {"21.3", "55.0", "---", "---", "---"}},
    {"type2Negative", 2, 0x03, 0x03, {-5.19999, 5.00001, 0, 0, 0}, {"-5.2", "5.0", "---", "---", "---"}},
    // Slot 1 of type 5 is channel 3, five digits, no decimals.
    {"type5", 5, 0x07, 0x07, {23.50001, 45.60001, 850.00001, 0, 0}, {"00850", "23.5", "45.6", "---", "---"}},
    // Channel 5 of type 7 is stored in thousands and read out in units.
    {"type7",
     7,
     0x1F,
     0x1F,
     {12.34, 8.10001, -5.19999, 55.00001, 1.01300001},
     {"12.34", "8.1", "-5.2", "55.0", "1013"}},
    {"type10",
     10,
     0x1F,
     0x1F,
     {1234.0, 8.10001, 21.00001, 55.00001, 1013.00001},
     {"01234", "8.1", "21.0", "55.0", "1013"}},
    // The zeros that fill the width go after the minus sign.
    {"type10Negative",
     10,
     0x1F,
     0x1F,
     {-12.0, -8.10001, -0.5, 55.00001, 1013.00001},
     {"-0012", "-8.1", "-0.5", "55.0", "1013"}},
    // Slots follow the channels the model has, not those the download recorded.
    {"type4RecordedChannel1Only",
     4,
     0x01,
     0x07,
     {23.50001, 45.60001, 1200.00001, 0, 0},
     {"23.5", "45.6", "01200", "---", "---"}},
    {"type7WithoutChannel5",
     7,
     0x0F,
     0x0F,
     {12.34, 8.10001, 21.00001, 55.00001, 1.013},
     {"12.34", "8.1", "21.0", "55.0", "---"}},
};

class CursorReadout : public ChartFixture, public ::testing::WithParamInterface<ReadoutCase> {};

TEST_P(CursorReadout, ShowsTheRecordUnderTheCursorInTheModelsFormats) {
    const ReadoutCase& c = GetParam();
    fillStore(c.deviceType, c.logMask, 4, [&c](int32_t, int channel) { return c.channels[channel - 1]; });
    store.liveChannelMask = c.liveMask;
    // Other records keep their 60 s spacing, so this time can appear only if record 2 itself is
    // read.
    store.recordTimes[2] = 3 * 86400 + 13 * 3600 + 5 * 60 + 9;  // 2010-01-04 13:05:09
    updateMonitorChart();
    ui::SetGraphCursor(app.monitorPanel, layout::MONITOR_CHART, 2.0, 0.0);
    updateCursorLocation();

    EXPECT_EQ(chart.cursorIndex, 2);
    EXPECT_EQ(readout(layout::MONITOR_READOUT_DATE), "2010-01-04");
    EXPECT_EQ(readout(layout::MONITOR_READOUT_TIME), "13:05:09");
    for (int slot = 0; slot < 5; ++slot) {
        // Relies on the five read-out controls having consecutive numbers.
        EXPECT_EQ(readout(layout::MONITOR_READOUT_1 + slot), c.shown[slot]) << "slot " << slot + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(PerDeviceType, CursorReadout, ::testing::ValuesIn(readoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A record time of 0 is a valid time, the start of the device clock, and must not be shown as
// blank.
TEST_F(ChartFixture, FirstRecordAtClockZeroReadsNewYear2010InTheConfiguredOrder) {
    fillStore(2, 0x03, 3, [](int32_t, int) { return 1.0; });
    local.dateFormat = 1;
    updateMonitorChart();
    EXPECT_EQ(readout(layout::MONITOR_READOUT_DATE), "01-01-2010");
    EXPECT_EQ(readout(layout::MONITOR_READOUT_TIME), "00:00:00");
}

TEST_F(ChartFixture, CursorOffTheRecordsShowsTheBlankReadout) {
    fillStore(7, 0x1F, 5, [](int32_t i, int channel) { return channel + i; });
    updateMonitorChart();
    ASSERT_NE(readout(layout::MONITOR_READOUT_1), "---");
    // Left of the first record, just past the last, and far beyond any index.
    for (double x : {-1.0, 5.0, 1e12, -1e12}) {
        SCOPED_TRACE(x);
        // Returns to a valid record first, so the blanks found afterwards come from this position
        // and not from the previous one.
        ui::SetGraphCursor(app.monitorPanel, layout::MONITOR_CHART, 0.0, 0.0);
        updateCursorLocation();
        ASSERT_NE(readout(layout::MONITOR_READOUT_5), "---");
        ui::SetGraphCursor(app.monitorPanel, layout::MONITOR_CHART, x, 0.0);
        updateCursorLocation();
        for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(readout(layout::MONITOR_READOUT_1 + slot), "---");
        EXPECT_EQ(readout(layout::MONITOR_READOUT_DATE), "");
        EXPECT_EQ(readout(layout::MONITOR_READOUT_TIME), "");
    }
}

TEST_F(ChartFixture, DuringLiveMonitoringTheCursorChangesNothing) {
    fillStore(2, 0x03, 5, [](int32_t i, int) { return 10.0 + i; });
    updateMonitorChart();
    // Set after the chart is drawn, so the cursor index starts at 0 and the commit event at
    // position 3 is what must be ignored.
    app.linkStatus |= LINK_LIVE;
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_READOUT_1, "live");
    ui::SetGraphCursor(app.monitorPanel, layout::MONITOR_CHART, 3.0, 0.0);
    ui::qt::raiseCtrlEvent(app.monitorPanel, layout::MONITOR_CHART, ui::EVENT_COMMIT);
    EXPECT_EQ(chart.cursorIndex, 0);
    EXPECT_EQ(readout(layout::MONITOR_READOUT_1), "live");
}

}  // namespace
