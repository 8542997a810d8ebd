// Live readings: record and time stamp, status text, read-outs, table rows, chart points and
// block anchors per model, and the end of a run at the reading limit.

#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <sstream>
#include <tuple>

#include "LiveFixture.h"
#include "clock/Clock.h"

using namespace layout;

namespace {

// Renders points as text for the failure message below. Hex touches the integer colour alone, and
// std::dec sets the stream back before the next point.
std::string describe(const std::vector<ChartPoint>& points) {
    std::ostringstream out;
    for (const ChartPoint& p : points) {
        out << "(" << p.x << ", " << p.y << (p.right ? " right" : " left") << std::hex << " #" << p.colour
            << std::dec << ") ";
    }
    return out.str();
}

// Compares two point lists whatever the order of plotting. Both come in by value because they are
// sorted here by axis, y and colour; left sorts first, as false is less than true. x is not part
// of the key, so callers pass the points of one x. Lists of different length fail before the loop,
// which therefore never indexes past the shorter one.
void expectPoints(std::vector<ChartPoint> actual, std::vector<ChartPoint> expected) {
    auto order = [](const ChartPoint& a, const ChartPoint& b) {
        return std::tie(a.right, a.y, a.colour) < std::tie(b.right, b.y, b.colour);
    };
    std::sort(actual.begin(), actual.end(), order);
    std::sort(expected.begin(), expected.end(), order);
    bool same = actual.size() == expected.size();
    for (std::size_t i = 0; same && i < actual.size(); ++i) same = samePoint(actual[i], expected[i]);
    EXPECT_TRUE(same) << "actual:   " << describe(actual) << "\nexpected: " << describe(expected);
}

constexpr bool L = false;
constexpr bool R = true;

// slot counts from 1 while liveSlotColours counts from 0, so slot 3 takes element 2; slot 0 would
// read before the array.
ChartPoint dot(double x, double y, bool right, int slot) {
    return {x, y, right, false, liveSlotColours[slot - 1]};
}
ChartPoint anchor(double x, double y, bool right) {
    return {x, y, right, true, 0};
}

}  // namespace

TEST_F(LiveTest, ThreeChannelReadingFillsRecordReadoutsTableAndChart) {
    startLive(4);
    app.downloadPending = false;
    reading(235, 456, 1200);

    ASSERT_EQ(store.recordCount, 1);
    int32_t stamp = 0;
    rtc2CRtc("2020-05-17", "12:34:56", &stamp);
    EXPECT_EQ(store.recordTimes[0], static_cast<uint32_t>(stamp));
    EXPECT_EQ(messageLine(), "   1 (Temp,Hum,CO2) records.");
    int on = 0;
    ui::GetCtrlVal(app.monitorPanel, MONITOR_LIVE_INDICATOR, &on);
    EXPECT_EQ(on, 1);

    // The same date order as the table row and every other date on the screen.
    EXPECT_EQ(text(app.monitorPanel, MONITOR_READOUT_DATE), "2020-05-17");
    EXPECT_EQ(text(app.monitorPanel, MONITOR_READOUT_TIME), "12:34:56");
    EXPECT_EQ(readout(1), "23.5");
    EXPECT_EQ(readout(2), "45.6");
    EXPECT_EQ(readout(3), "1200");

    EXPECT_EQ(tableRows(), 1000);
    EXPECT_EQ(cell(1, 1), "1");
    EXPECT_EQ(cell(1, 2), "2020-05-17");
    EXPECT_EQ(cell(1, 3), "12:34:56");
    // Cells have five decimals and show a final 1 that the one decimal of the read-out drops:
    // 23.50001 here against 23.5 above.
    EXPECT_EQ(cell(1, 4), "23.50001");
    EXPECT_EQ(cell(1, 5), "45.60001");
    EXPECT_EQ(cell(1, 6), "1200.00001");
    // The rest of the block waits for its readings, its record numbers too.
    EXPECT_EQ(cell(2, 2), "");
    EXPECT_EQ(cell(2, 1), "");
    EXPECT_EQ(cell(1000, 1), "");

    // Channels 1 and 2 on the left axis, channel 3 alone on the right.
    expectPoints(pointsAt(0, false), {dot(0, 23.5, L, 1), dot(0, 45.6, L, 2), dot(0, 1200, R, 3)});
    // Anchors sit at the end of the block, two per axis, around the axis's first channel: 23.5
    // gives 14.5 and 34.5 (9 below, 11 above), 1200 gives 400 and 1300 (800 below, 100 above).
    // Channel 2's 45.6 shares the left axis and adds none.
    expectPoints(pointsAt(1000, true),
                 {anchor(1000, 14.5, L), anchor(1000, 34.5, L), anchor(1000, 400, R), anchor(1000, 1300, R)});
}

// The clock is read once per reading: a reading taken as midnight passes is stamped with one
// instant, never with the old day's date and the new day's time.
TEST_F(LiveTest, AReadingAtMidnightTakesDateAndTimeFromOneInstant) {
    startLive(4);
    app.downloadPending = false;
    int reads = 0;
    // The first read answers one second before midnight and later reads answer the next day, so a
    // second look at the clock would show up as 2020-05-18 or 00:00:00. Installed after startLive,
    // so that reads made while starting cannot use up the first answer.
    ui::SetClockOverride([&reads] {
        return reads++ == 0 ? ui::LocalDateTime{2020, 5, 17, 23, 59, 59}
                            : ui::LocalDateTime{2020, 5, 18, 0, 0, 0};
    });
    reading(235, 456, 1200);
    // The override holds a reference to the local reads, so it has to be replaced before the test
    // returns, and ahead of the ASSERT, which may return early.
    ui::SetClockOverride([] { return ui::LocalDateTime{2020, 5, 17, 12, 34, 56}; });
    ASSERT_EQ(store.recordCount, 1);
    int32_t stamp = 0;
    rtc2CRtc("2020-05-17", "23:59:59", &stamp);
    EXPECT_EQ(store.recordTimes[0], static_cast<uint32_t>(stamp));
    EXPECT_EQ(text(app.monitorPanel, MONITOR_READOUT_TIME), "23:59:59");
}

namespace {
// Finds a read-out by its Qt object name in whichever top-level window holds it. The result is
// nullptr if none does, so callers check before use.
QLineEdit* monitorField(const char* name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* field = top->findChild<QLineEdit*>(name)) return field;
    }
    return nullptr;
}
}  // namespace

// A read-out is only set again when its text changes: one that keeps its value is not repainted,
// and what the user selected in it stays selected.
TEST_F(LiveTest, ReadoutsThatKeepTheirValueKeepTheSelection) {
    startLive(4);
    reading(235, 456, 1200);
    QLineEdit* date = monitorField("readoutDate");
    QLineEdit* first = monitorField("readoutField1");
    QLineEdit* second = monitorField("readoutField2");
    ASSERT_TRUE(date && first && second);
    // The selection serves as a probe: QLineEdit drops it when its text is set, even to the same
    // text.
    for (QLineEdit* field : {date, first, second}) field->selectAll();

    reading(235, 457, 1200);
    EXPECT_TRUE(date->hasSelectedText());
    EXPECT_TRUE(first->hasSelectedText());
    EXPECT_FALSE(second->hasSelectedText());
    EXPECT_EQ(readout(2), "45.7");
    EXPECT_EQ(messageLine(), "   2 (Temp,Hum,CO2) records.");
}

TEST_F(LiveTest, TwoChannelReadingPutsChannelTwoOnTheRightAxis) {
    startLive(2);
    // A marker in the third read-out shows that a two-channel model leaves that field alone
    // instead of blanking it.
    ui::SetCtrlVal(app.monitorPanel, MONITOR_READOUT_3, "untouched");
    reading(213, 550);
    EXPECT_EQ(messageLine(), "   1 (Temp,Hum) records.");
    EXPECT_EQ(readout(1), "21.3");
    EXPECT_EQ(readout(2), "55.0");
    EXPECT_EQ(readout(3), "untouched");
    EXPECT_EQ(cell(1, 6), "");
    expectPoints(pointsAt(0, false), {dot(0, 21.3, L, 1), dot(0, 55.0, R, 2)});
    expectPoints(pointsAt(1000, true), {anchor(1000, 12.3, L), anchor(1000, 32.3, L), anchor(1000, 44.0, R),
                                        anchor(1000, 64.0, R)});
}

TEST_F(LiveTest, ModelsWithTheMeasuredChannelThirdTakeItFirst) {
    // Type 5: channel 3 (raw field 1) leads in read-outs, table and the left axis.
    startLive(5);
    reading(800, 215, 456);
    EXPECT_EQ(readout(1), "00800");
    EXPECT_EQ(readout(2), "21.5");
    EXPECT_EQ(readout(3), "45.6");
    EXPECT_EQ(cell(1, 4), "800.00001");
    EXPECT_EQ(cell(1, 5), "21.50001");
    EXPECT_EQ(cell(1, 6), "45.60001");
    expectPoints(pointsAt(0, false), {dot(0, 800, L, 1), dot(0, 21.5, R, 2), dot(0, 45.6, R, 3)});
    // Slot 1 gets 200 either way, 600 and 1000. Slots 2 and 3 share the right axis, and its pair
    // is set around slot 2: 21.5 gives 12.5 and 32.5, while 45.6 has no part in it.
    expectPoints(pointsAt(1000, true),
                 {anchor(1000, 600, L), anchor(1000, 1000, L), anchor(1000, 12.5, R), anchor(1000, 32.5, R)});
}

TEST_F(LiveTest, OneChannelModelPlotsOnlyTheLeftAxis) {
    startLive(6);
    reading(415);
    EXPECT_EQ(messageLine(), "   1 () records.");
    EXPECT_EQ(readout(1), "00415");
    EXPECT_EQ(cell(1, 4), "415.00001");
    EXPECT_EQ(cell(1, 5), "");
    expectPoints(pointsAt(0, false), {dot(0, 415, L, 1)});
    expectPoints(pointsAt(1000, true), {anchor(1000, 215, L), anchor(1000, 615, L)});
}

TEST_F(LiveTest, FiveChannelModelShowsChannelFiveInThousandths) {
    startLive(7);
    // reading is given three raw fields, so fields 4 and 5 go straight into linkState, before the
    // call that makes a record of them.
    linkState.rawReading[3] = 200;
    linkState.rawReading[4] = 1013;
    reading(2150, 123, 215);
    // Raw 1013 is stored as 1.013 plus a surplus of 0.00000001, which the cell below shows times
    // 1000 as 1013.00001. The tolerance is finer than the surplus, so a value without it fails.
    EXPECT_NEAR(store.channelData[4][0], 1.01300001, 1e-9);
    EXPECT_EQ(messageLine(), "   1 ( CO2 Wind Temp Hum Press) records.");
    EXPECT_EQ(readout(1), "21.50");
    EXPECT_EQ(readout(2), "12.3");
    EXPECT_EQ(readout(3), "21.5");
    EXPECT_EQ(readout(4), "20.0");
    EXPECT_EQ(readout(5), "1013");
    EXPECT_EQ(cell(1, 8), "1013.00001");
    EXPECT_EQ(cell(1, 4), "21.50000");
    // Slots 1 and 5 left, 2 to 4 right, and no anchors at all.
    expectPoints(pointsAt(0, false), {dot(0, 21.5, L, 1), dot(0, 1013.00001, L, 5), dot(0, 12.30001, R, 2),
                                      dot(0, 21.50001, R, 3), dot(0, 20.00001, R, 4)});
    for (const ChartPoint& p : chartPoints()) EXPECT_FALSE(p.anchor) << p.x << " " << p.y;
}

TEST_F(LiveTest, ReadoutsOfTypesEightToTenKeepTheirWidths) {
    // Small readings show the zero padding of each model's format ("%04.1f" is 05.3, not 5.3).
    const struct {
        int deviceType;
        int32_t f1, f2, f3;
        std::vector<std::string> shown;
    } cases[] = {
        {8, 53, 41, 62, {"05.3", "4.1", "06.2"}},
        {9, 53, 62, 0, {"05.3", "06.2"}},
        {10, 85, 41, 62, {"00085", "4.1", "06.2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.deviceType));
        startLive(c.deviceType);
        reading(c.f1, c.f2, c.f3);
        for (size_t slot = 1; slot <= c.shown.size(); ++slot)
            EXPECT_EQ(readout(static_cast<int>(slot)), c.shown[slot - 1]) << slot;
    }
}

TEST_F(LiveTest, StatusTextNamesTheModelsChannels) {
    struct Case {
        int deviceType;
        const char* text;
    };
    const Case cases[] = {
        {1, "   1 (Temp) records."},        {3, "   1 (Temp,Hum) records."},
        {5, "   1 (,Temp,Hum) records."},   {8, "   1 (Temp1,Hum,Temp2) records."},
        {9, "   1 (Temp1,Temp2) records."}, {10, "   1 ( CO2 Wind Temp Hum Press) records."},
    };
    for (const Case& c : cases) {
        startLive(c.deviceType);
        reading(100, 200, 300);
        EXPECT_EQ(messageLine(), c.text) << "type " << c.deviceType;
    }
}

// Slots 1 and 3 share the left axis and slot 2 has the right one. The left pair follows slot 1,
// 21.0 giving 12.0 and 32.0, and not the 19.0 of slot 3.
TEST_F(LiveTest, EightChannelLayoutKeepsTemperaturesLeft) {
    startLive(8);
    reading(210, 400, 190);
    expectPoints(pointsAt(0, false), {dot(0, 21.0, L, 1), dot(0, 19.0, L, 3), dot(0, 40.0, R, 2)});
    expectPoints(pointsAt(1000, true), {anchor(1000, 12.0, L), anchor(1000, 32.0, L), anchor(1000, 29.0, R),
                                        anchor(1000, 49.0, R)});
}

TEST_F(LiveTest, FirstReadingClearsAndEachBlockGrowsTableAndAnchors) {
    // What a previous run or download left behind.
    ui::PlotPoint(app.monitorPanel, MONITOR_CHART, 50, 5, 0x123456);
    // Seven leftover rows make a missing clear visible, as the table would then hold more than the
    // 1000 rows of one block.
    ui::InsertTableRows(app.tablePanel, TABLE_DATA, -1, 7);
    ui::SetTableCellVal(app.tablePanel, TABLE_DATA, 1, 2, std::string("old"));

    startLive(2);
    reading(200, 500);
    EXPECT_TRUE(pointsAt(50, false).empty());
    EXPECT_EQ(tableRows(), 1000);
    EXPECT_EQ(cell(1, 2), "2020-05-17");

    for (int r = 2; r <= 1000; ++r) reading(200 + r % 7, 500);
    EXPECT_EQ(tableRows(), 1000);
    reading(300, 600);  // reading 1001 opens the next block
    EXPECT_EQ(store.recordCount, 1001);
    EXPECT_EQ(tableRows(), 2000);
    EXPECT_EQ(cell(1001, 1), "1001");
    EXPECT_EQ(messageLine(), "1001 (Temp,Hum) records.");
    // Reading n is plotted at x = n - 1, so reading 1001 lands on x = 1000, where the first
    // block's anchors already are; the flag passed to pointsAt keeps the two apart.
    expectPoints(pointsAt(1000, false), {dot(1000, 30.0, L, 1), dot(1000, 60.0, R, 2)});
    // The new anchors follow the reading that opened the block: 30.0 gives 21.0 and 41.0, 60.0
    // gives 49.0 and 69.0.
    expectPoints(pointsAt(2000, true), {anchor(2000, 21.0, L), anchor(2000, 41.0, L), anchor(2000, 49.0, R),
                                        anchor(2000, 69.0, R)});
    EXPECT_EQ(pointsAt(1000, true).size(), 4u) << "the first block's anchors stay";
}

TEST_F(LiveTest, RunEndsAfterTheReadingLimit) {
    startLive(2);
    // Caption and indicator start at values other than the expected end state, so the checks below
    // prove that ending the run changed them.
    ui::SetCtrlAttribute(app.monitorPanel, MONITOR_START_BUTTON, ui::Attr::Caption, "Halt");
    ui::SetCtrlAttribute(app.monitorPanel, MONITOR_LIVE_INDICATOR, ui::Attr::Visible, 1);
    for (int r = 1; r <= liveRecordLimit; ++r) reading(r % 300, 500);
    EXPECT_EQ(store.recordCount, liveRecordLimit);
    EXPECT_TRUE(app.linkStatus & LINK_LIVE) << "the 10,800th reading is still stored";
    EXPECT_EQ(tableRows(), 11000);

    app.downloadPending = true;
    // The run ends on the reading after the limit, not on the last one stored. This one is
    // dropped: its row exists in the eleventh block but stays empty.
    reading(1, 2);
    EXPECT_EQ(store.recordCount, liveRecordLimit);
    EXPECT_FALSE(app.linkStatus & LINK_LIVE);
    EXPECT_TRUE(app.quitPending);
    EXPECT_FALSE(app.downloadPending);
    std::string caption;
    ui::GetCtrlAttribute(app.monitorPanel, MONITOR_START_BUTTON, ui::Attr::Caption, &caption);
    EXPECT_EQ(caption, "Go");
    int visible = 1;
    ui::GetCtrlAttribute(app.monitorPanel, MONITOR_LIVE_INDICATOR, ui::Attr::Visible, &visible);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(cell(10800, 1), "10800");
    EXPECT_EQ(cell(10801, 2), "");
}

TEST_F(LiveTest, DotsShowOnScreenAndTheTimeAxisGrowsABlockAtATime) {
    startLive(7);
    linkState.rawReading[3] = 170;  // slot 4 alone in the middle of the right axis
    linkState.rawReading[4] = 1013;
    ui::DisplayPanel(app.monitorPanel);
    QCustomPlot* p = plot();
    // r % 5 keeps the first channel between 21.50 and 21.54, and the 20 readings after these run
    // through the same values, so they give no axis a reason to move.
    for (int r = 1; r <= 20; ++r) reading(2150 + r % 5, 123, 215);
    ui::ProcessEventsFor(300);
    EXPECT_EQ(p->xAxis->range().lower, 0.0);
    EXPECT_EQ(p->xAxis->range().upper, 1000.0) << "the axis ends at the block, not at the newest reading";
    const QCPRange left = p->yAxis->range();

    // More readings inside the ranges: they leave every range alone, and their dots are on screen.
    for (int r = 21; r <= 40; ++r) reading(2150 + r % 5, 123, 215);
    ui::ProcessEventsFor(300);
    EXPECT_EQ(p->yAxis->range(), left);
    const QImage shown = p->grab().toImage();
    for (int r : {30, 40}) {
        const double y = store.channelData[3][r - 1];
        const QPoint at(static_cast<int>(p->xAxis->coordToPixel(r - 1)),
                        static_cast<int>(p->yAxis2->coordToPixel(y)));
        // coordToPixel answers in widget pixels while the grabbed image has device pixels: at a
        // ratio of 2, the point (100, 50) is image pixel (200, 100).
        const QColor colour = shown.pixelColor(at * shown.devicePixelRatio());
        EXPECT_EQ(colour.rgb() & 0xFFFFFF, static_cast<QRgb>(liveSlotColours[3]))
            << "reading " << r << " at " << at.x() << "," << at.y();
    }

    // A reading beyond the values so far widens the axis at once.
    reading(100, 123, 215);
    ui::ProcessEventsFor(300);
    // Raw 100 is 1.00 on the left axis, far below the 21.5 so far, so the lower end must drop
    // beneath it.
    EXPECT_LT(p->yAxis->range().lower, 1.0);

    // The outlying reading was number 41, so the loop goes on at 42. Reading 1001, at x = 1000,
    // opens the second block and moves the axis end to 2000.
    for (int r = 42; r <= 1001; ++r) reading(2150, 123, 215);
    ui::ProcessEventsFor(300);
    EXPECT_EQ(p->xAxis->range().upper, 2000.0);
}
