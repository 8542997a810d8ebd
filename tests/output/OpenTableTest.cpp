// The table window while it stays open and the records change under it: a new recording of
// another model, or the same model with another channel off, must relabel and refill it, never
// show the earlier recording's columns or values.

#include <gtest/gtest.h>

#include <QTableView>
#include <array>
#include <string>

#include "../table/TableFixture.h"
#include "platform/Table.h"

namespace {

class OpenTable : public TableFixture {
  protected:
    static void fill(int deviceType, int32_t mask, int32_t n) {
        constexpr std::array<double, 5> values = {21.5, 45.6, 1200.0, 55.0, 1.013};
        fillStore(deviceType, mask, n, [&](int32_t, int channel) { return values[channel - 1]; });
        updateMonitorChart();  // the redraw that marks the table stale, as every path does
        updateTable();
    }
};

TEST_F(OpenTable, ANewRecordingOfAnotherModelRelabelsAndRefillsIt) {
    fill(7, 0x1F, 5);
    openTable();
    ASSERT_EQ(visibleColumns(), 8);
    ASSERT_EQ(title(4), "CO2 (ppm)");

    fill(1, 0x01, 3);
    EXPECT_TRUE(ui::PanelVisible(app.tablePanel));
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(visibleColumns(), 4);
    EXPECT_EQ(title(4), "Temp (°C)");
    EXPECT_EQ(cell(1, 4), "21.5");
    for (int column = 5; column <= 8; ++column) EXPECT_EQ(cell(1, column), "") << "column " << column;

    fill(7, 0x1F, 2);
    EXPECT_EQ(visibleColumns(), 8);
    EXPECT_EQ(title(4), "CO2 (ppm)");
    EXPECT_EQ(cell(1, 4), "21.50");
    EXPECT_EQ(cell(1, 8), "1013");
}

TEST_F(OpenTable, AChannelSwitchedOffEmptiesItsColumnOnTheNextRecording) {
    fill(7, 0x1F, 4);
    openTable();
    ASSERT_EQ(cell(1, 6), "1200.0");
    fill(7, 0x1B, 4);
    EXPECT_EQ(cell(1, 6), "");
    EXPECT_EQ(cell(1, 5), "45.6");
    EXPECT_EQ(cell(4, 8), "1013");
}

}  // namespace
