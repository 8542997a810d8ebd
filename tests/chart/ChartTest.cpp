// The monitor chart on the real main window: which slot goes onto which axis in which style and
// colour, where the labels sit, the anchors, the time axis, and the chart's user input.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ChartFixture.h"
#include "platform/ChartLegend.h"
#include "platform/ChartView.h"
#include "qcustomplot.h"

namespace {

// Drives the monitor chart in the real main window and reads the result back from the plotting
// library's own objects. A test fills the store through fillStore, calls updateMonitorChart, and
// then looks at graphs, text items, axes and read-outs; where sizes or ticks matter it calls
// ui::RefreshGraph first. Input is sent as real key and mouse events or raised as control events.
// The layout per device type is checked from the table layoutCases, for which Curve, Label and
// LayoutCase describe what is expected. The window is shared by all tests, so state a test leaves
// on it can reach the next.
struct Curve {
    ui::Axis axis;
    int slot;  // colour of this slot
    Qt::PenStyle style;
    // Value of the curve's first point, which tells the channel it draws: 30 means channel 3.
    double first;
};
struct Label {
    std::string text;
    // Position in axis coordinates: x is a record index, so 0 puts the label at the first of the
    // three records and 2 at the last.
    double x;
    double y;
    ui::Axis axis;
    int slot;
};
struct LayoutCase {
    const char* name;
    int deviceType;
    // Recorded channels, one bit each from channel 1 up: 0x03 is channels 1 and 2, 0x1F is
    // channels 1 to 5.
    int32_t logMask;
    // In drawing order: the test compares curve i with graph i, and label i with text i.
    std::vector<Curve> curves;
    std::vector<Label> labels;
    int rightAxisSlot;  // slot whose colour the right axis takes
};

// Three records per channel: channel k holds 10k, 10k + 1, 10k + 2.
constexpr double first(int channel) {
    return 10.0 * channel;
}
// Channel 2 ends at 22: the third record has index 2.
constexpr double last(int channel) {
    return 10.0 * channel + 2;
}

QCPAxis* axisOf(QCustomPlot* plot, ui::Axis axis) {
    return axis == ui::Axis::Right ? plot->yAxis2 : plot->yAxis;
}

// Returns the curve labels in the order they were drawn. The cast gives null for items that are no
// text, such as the cursor line, so those drop out too.
std::vector<QCPItemText*> texts(QCustomPlot* plot) {
    std::vector<QCPItemText*> out;
    for (int i = 0; i < plot->itemCount(); ++i) {
        auto* t = qobject_cast<QCPItemText*>(plot->item(i));
        // The cursor's time travels with the cursor; it names no curve.
        if (t && !t->property("cursorLabel").isValid()) out.push_back(t);
    }
    return out;
}

// Slot and channel are not the same thing: for type 5, slot 1 shows channel 3 and has no label,
// while channels 1 and 2 fall to slots 2 and 3. In the last case the right axis keeps the colour
// of slot 3 although the curve on it is that of slot 2.
const LayoutCase layoutCases[] = {
    {"type2",
     2,
     0x03,
     {{ui::Axis::Left, 1, Qt::SolidLine, first(1)}, {ui::Axis::Right, 2, Qt::DashLine, first(2)}},
     {{"Temp", 0, first(1), ui::Axis::Left, 1}, {"Hum", 0, first(2), ui::Axis::Right, 2}},
     2},
    {"type4",
     4,
     0x07,
     {{ui::Axis::Left, 1, Qt::SolidLine, first(1)},
      {ui::Axis::Left, 2, Qt::DashLine, first(2)},
      {ui::Axis::Right, 3, Qt::DashLine, first(3)}},
     {{"Temp", 0, first(1), ui::Axis::Left, 1},
      {"Hum", 0, first(2), ui::Axis::Left, 2},
      {"CO2", 0, first(3), ui::Axis::Right, 3}},
     3},
    {"type5",
     5,
     0x07,
     {{ui::Axis::Left, 1, Qt::SolidLine, first(3)},
      {ui::Axis::Right, 2, Qt::DashLine, first(1)},
      {ui::Axis::Right, 3, Qt::DashLine, first(2)}},
     {{"Temp", 0, first(1), ui::Axis::Right, 2}, {"Hum", 0, first(2), ui::Axis::Right, 3}},
     3},
    {"type7",
     7,
     0x1F,
     {{ui::Axis::Left, 1, Qt::SolidLine, first(1)},
      {ui::Axis::Right, 2, Qt::DashLine, first(2)},
      {ui::Axis::Right, 3, Qt::DashLine, first(3)},
      {ui::Axis::Right, 4, Qt::DashLine, first(4)},
      {ui::Axis::Left, 5, Qt::DashLine, first(5)}},
     {{"CO2", 0, first(1), ui::Axis::Left, 1},
      {"Dew", 2, last(2), ui::Axis::Right, 2},
      {"Temp", 2, last(3), ui::Axis::Right, 3},
      {"Hum", 2, last(4), ui::Axis::Right, 4},
      {"Press", 0, first(5), ui::Axis::Left, 5}},
     2},
    {"type8",
     8,
     0x07,
     {{ui::Axis::Left, 1, Qt::SolidLine, first(1)},
      {ui::Axis::Right, 2, Qt::DashLine, first(2)},
      {ui::Axis::Left, 3, Qt::DashLine, first(3)}},
     // The two probes are told apart on the chart as everywhere else.
     {{"Temp 1", 0, first(1), ui::Axis::Left, 1},
      {"Hum", 2, last(2), ui::Axis::Right, 2},
      {"Temp 2", 0, first(3), ui::Axis::Left, 3}},
     2},
    {"type9",
     9,
     0x03,
     {{ui::Axis::Left, 1, Qt::SolidLine, first(1)}, {ui::Axis::Right, 2, Qt::DashLine, first(2)}},
     {{"Temp 1", 0, first(1), ui::Axis::Left, 1}, {"Temp 2", 2, last(2), ui::Axis::Right, 2}},
     2},
    // A type-4 logger recording channels 1 and 2 only: channel 2 moves to the right axis.
    {"type4WithoutChannel3",
     4,
     0x03,
     {{ui::Axis::Left, 1, Qt::SolidLine, first(1)}, {ui::Axis::Right, 2, Qt::DashLine, first(2)}},
     {{"Temp", 0, first(1), ui::Axis::Left, 1}, {"Hum", 0, first(2), ui::Axis::Right, 2}},
     3},
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ChartLayout : public ChartFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ChartLayout, SlotsGoOntoTheirAxesInTheirStyleAndColour) {
    const LayoutCase& c = GetParam();
    // The same rule as first() and last(): channel 2 holds 20, 21, 22. The channels do not
    // overlap, so a value alone shows which channel a curve drew.
    fillStore(c.deviceType, c.logMask, 3, [](int32_t i, int channel) { return 10.0 * channel + i; });
    updateMonitorChart();

    QCustomPlot* p = plot();
    // Must hold before the loop, which uses the expected index on the real graphs.
    ASSERT_EQ(p->graphCount(), static_cast<int>(c.curves.size()));
    for (size_t i = 0; i < c.curves.size(); ++i) {
        SCOPED_TRACE("curve " + std::to_string(i + 1));
        QCPGraph* g = p->graph(static_cast<int>(i));
        EXPECT_EQ(g->valueAxis(), axisOf(p, c.curves[i].axis));
        EXPECT_EQ(g->pen().style(), c.curves[i].style);
        EXPECT_EQ(g->pen().widthF(), 1.0);
        // The mask drops the alpha byte that Qt puts on top of the colour.
        EXPECT_EQ(static_cast<int>(g->pen().color().rgb() & 0xFFFFFF), colourOfSlot(c.curves[i].slot));
        EXPECT_EQ(g->lineStyle(), QCPGraph::lsLine);
        // A small dot in the curve's colour at every point.
        ASSERT_EQ(g->scatterStyle().shape(), QCPScatterStyle::ssPixmap);
        const QImage dot = g->scatterStyle().pixmap().toImage();
        EXPECT_LE(dot.width(), 4);
        // Read at the middle of the dot, since its corners may be transparent.
        EXPECT_EQ(static_cast<int>(dot.pixel(dot.width() / 2, dot.height() / 2) & 0xFFFFFF),
                  colourOfSlot(c.curves[i].slot));
        ASSERT_EQ(g->data()->size(), 3);
        EXPECT_DOUBLE_EQ(g->data()->begin()->value, c.curves[i].first);
    }
    std::vector<QCPItemText*> labels = texts(p);
    ASSERT_EQ(labels.size(), c.labels.size());
    for (size_t i = 0; i < c.labels.size(); ++i) {
        SCOPED_TRACE("label " + c.labels[i].text);
        EXPECT_EQ(labels[i]->text().toStdString(), c.labels[i].text);
        EXPECT_DOUBLE_EQ(labels[i]->position->coords().x(), c.labels[i].x);
        EXPECT_DOUBLE_EQ(labels[i]->position->coords().y(), c.labels[i].y);
        EXPECT_EQ(labels[i]->position->valueAxis(), axisOf(p, c.labels[i].axis));
        EXPECT_EQ(static_cast<int>(labels[i]->color().rgb() & 0xFFFFFF), colourOfSlot(c.labels[i].slot));
        EXPECT_EQ(labels[i]->brush().style(), Qt::NoBrush);
    }
    EXPECT_EQ(static_cast<int>(p->yAxis2->basePen().color().rgb() & 0xFFFFFF), colourOfSlot(c.rightAxisSlot));
    EXPECT_EQ(static_cast<int>(p->yAxis->basePen().color().rgb() & 0xFFFFFF), colourOfSlot(1));
    // A redraw of the chart also marks the table as out of date.
    EXPECT_EQ(table.tableStale, 1);
}

// The case name becomes part of the test name, so it must be unique and made of letters and digits
// alone.
INSTANTIATE_TEST_SUITE_P(PerDeviceType, ChartLayout, ::testing::ValuesIn(layoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChartFixture, WithoutChannelOneTransparentAnchorsHoldTheXRange) {
    // Mask 0x02 records channel 2 alone, so no curve belongs to the left axis.
    fillStore(4, 0x02, 50, [](int32_t i, int) { return 40.0 + i; });
    updateMonitorChart();
    ui::RefreshGraph(app.monitorPanel, layout::MONITOR_CHART);

    QCustomPlot* p = plot();
    QCPGraph* anchors = nullptr;
    for (int i = 0; i < p->graphCount(); ++i) {
        // The anchors are recognised by their fully transparent pen, as no visible curve has one.
        if (p->graph(i)->pen().color().alpha() == 0) anchors = p->graph(i);
    }
    ASSERT_NE(anchors, nullptr);
    EXPECT_EQ(anchors->valueAxis(), p->yAxis);
    ASSERT_EQ(anchors->data()->size(), 2);
    EXPECT_DOUBLE_EQ(anchors->data()->at(0)->key, 0.0);
    // Fifty records run from index 0 to 49, and the two anchors mark those ends.
    EXPECT_DOUBLE_EQ(anchors->data()->at(1)->key, 49.0);
    EXPECT_DOUBLE_EQ(anchors->data()->at(1)->value, 2.5);
    EXPECT_EQ(anchors->lineStyle(), QCPGraph::lsNone);
    // The channel-2 curve sits on the right axis; the anchors alone set the left axis.
    EXPECT_DOUBLE_EQ(p->xAxis->range().lower, 0.0);
    EXPECT_DOUBLE_EQ(p->xAxis->range().upper, 49.0);
    EXPECT_TRUE(p->yAxis->range().contains(2.5));
}

TEST_F(ChartFixture, EmptyStoreDrawsNothingAndBlanksTheReadout) {
    fillStore(7, 0x1F, 0, [](int32_t, int) { return 0.0; });
    // Puts in a value left over from earlier data, so that the blanking can be seen.
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_READOUT_1, "12.34");
    updateMonitorChart();
    EXPECT_EQ(plot()->graphCount(), 0);
    EXPECT_TRUE(texts(plot()).empty());
    EXPECT_EQ(readout(layout::MONITOR_READOUT_1), "---");
    EXPECT_EQ(readout(layout::MONITOR_READOUT_DATE), "");
}

// An empty chart says what to do and shows no axes; anchors alone (no channel 1, no records)
// count as empty, a curve or a live point does not.
TEST_F(ChartFixture, EmptyChartSaysWhatToDoInsteadOfShowingAxes) {
    const int panel = app.monitorPanel;
    constexpr int chart = layout::MONITOR_CHART;
    const std::string hint = "Connect a logger and press Start, or open a file.";
    ui::SetChartIdleText(panel, chart, hint);
    // With channel 2 alone and no records there can be at most anchors, the case that must still
    // count as empty.
    fillStore(4, 0x02, 0, [](int32_t, int) { return 0.0; });
    updateMonitorChart();
    ui::RefreshGraph(panel, chart);
    EXPECT_EQ(ui::GetChartIdleText(panel, chart), hint);
    EXPECT_FALSE(plot()->layer(QStringLiteral("axes"))->visible());

    fillStore(2, 0x03, 5, [](int32_t i, int channel) { return channel + i; });
    updateMonitorChart();
    ui::RefreshGraph(panel, chart);
    EXPECT_EQ(ui::GetChartIdleText(panel, chart), "");
    EXPECT_TRUE(plot()->layer(QStringLiteral("axes"))->visible());

    // Clears the curves first, so that the live point by itself has to make the hint go away.
    ui::DeleteGraphPlot(panel, chart);
    ui::PlotPoint(panel, chart, 0.0, 21.5, 0x00FF00);
    ui::RefreshGraph(panel, chart);
    EXPECT_EQ(ui::GetChartIdleText(panel, chart), "");
    // The window lives on after this test, so the hint is taken back.
    ui::SetChartIdleText(panel, chart, "");
}

TEST_F(ChartFixture, RedrawReplacesEverythingButTheCursor) {
    fillStore(2, 0x03, 5, [](int32_t i, int channel) { return channel + i; });
    updateMonitorChart();
    // A live point between two redraws: the second redraw must clear it along with the old curves
    // and labels.
    ui::PlotPoint(app.monitorPanel, layout::MONITOR_CHART, 1.0, 1.0, 0x00FF00);
    updateMonitorChart();
    EXPECT_EQ(plot()->graphCount(), 2);
    EXPECT_EQ(texts(plot()).size(), 2u);
    EXPECT_EQ(plot()->itemCount(), 4);  // two labels, the cursor line and the cursor's time
}

// Curve names stand in a row of their own above the plot, in slot order with their curve's colour
// and line style, never across the curves; without names (empty chart, live points) the row goes
// and the plot has its whole height again.
TEST_F(ChartFixture, CurveNamesStandInALegendRowAboveThePlotOnlyWhileThereAreNames) {
    const int panel = app.monitorPanel;
    constexpr int chart = layout::MONITOR_CHART;
    // Shown because the test measures laid-out rows and heights; hidden again at the end for the
    // tests that follow.
    ui::DisplayPanel(panel);
    QCustomPlot* p = plot();
    ui::DeleteGraphPlot(panel, chart);
    ui::RefreshGraph(panel, chart);
    // Taken from a cleared chart, as the measure for both the added row and the return to full
    // height at the end.
    const int rowsWithoutNames = p->plotLayout()->rowCount();
    const int plotHeightWithoutNames = p->axisRect()->outerRect().height();

    fillStore(7, 0x1F, 50, [](int32_t i, int channel) { return channel * 10.0 + i % 7; });
    updateMonitorChart();
    ui::RefreshGraph(panel, chart);
    EXPECT_EQ(p->plotLayout()->rowCount(), rowsWithoutNames + 1);
    std::vector<QCPLayoutElement*> entries;
    for (QCPLayoutElement* element : p->plotLayout()->elements(true)) {
        // Legend entries carry this property, whose value is the text item they take their name
        // from. It tells them from the other elements in the layout.
        if (element && element->property(ui::curveNameSourceTag).isValid()) entries.push_back(element);
    }
    const std::vector<QCPItemText*> names = texts(p);
    ASSERT_EQ(names.size(), 5u);
    ASSERT_EQ(entries.size(), names.size());
    const QRect plotArea = p->axisRect()->rect();
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]->text().toStdString());
        // The text item stays in the plot as the source of name and colour, but is not drawn
        // itself, or the name would appear twice.
        EXPECT_FALSE(names[i]->visible());
        EXPECT_EQ(entries[i]->property(ui::curveNameSourceTag).value<QObject*>(), names[i]);
        const QRect at = entries[i]->outerRect();
        EXPECT_GT(at.height(), 8);
        EXPECT_FALSE(at.intersects(plotArea));
        EXPECT_LE(at.bottom(), plotArea.top());
        if (i > 0) {
            // Reading order: an entry stands to the right of the one before it or, if the row has
            // wrapped, in a lower line.
            EXPECT_TRUE(entries[i - 1]->outerRect().left() < at.left() ||
                        entries[i - 1]->outerRect().top() < at.top());
        }
        auto* legendItem = static_cast<QCPAbstractLegendItem*>(entries[i]);
        EXPECT_EQ(legendItem->textColor(), names[i]->color());
    }
    // Five names fit one line of a chart this wide.
    EXPECT_EQ(entries.front()->outerRect().top(), entries.back()->outerRect().top());

    ui::DeleteGraphPlot(panel, chart);
    ui::PlotPoint(panel, chart, 0.0, 21.5, 0x00FF00);
    ui::RefreshGraph(panel, chart);
    EXPECT_EQ(p->plotLayout()->rowCount(), rowsWithoutNames);
    EXPECT_EQ(p->axisRect()->outerRect().height(), plotHeightWithoutNames);
    ui::HidePanel(panel);
}

// x labels show the first record's time plus interval x index, as wall-clock time.
struct TimeCase {
    // Seconds since the start of 2010, the zero point of record times.
    uint32_t firstRecord;
    int32_t interval;
    const char* expectedYear;
};

TEST_F(ChartFixture, XAxisShowsRecordTimesFromTheFirstRecord) {
    const TimeCase cases[] = {
        {0, 7, "2010"},
        // After 2036 a 32-bit sum would wrap to 1900.
        {0x40000000u, 3600, "2044"},
    };
    // Setting 2 writes the year first, which the comparison of the first four characters below
    // relies on.
    local.dateFormat = 2;
    for (const TimeCase& t : cases) {
        SCOPED_TRACE(t.expectedYear);
        fillStore(2, 0x03, 100, [](int32_t i, int) { return i; });
        // fillStore spaces records 60 seconds apart; the times are overwritten to match the
        // interval under test.
        for (int i = 0; i < 100; ++i)
            store.recordTimes[i] = t.firstRecord + static_cast<uint32_t>(t.interval * i);
        store.recording.sampleInterval = t.interval;
        updateMonitorChart();
        ui::RefreshGraph(app.monitorPanel, layout::MONITOR_CHART);

        QCPAxis* x = plot()->xAxis;
        QVector<double> ticks = x->tickVector();
        QVector<QString> labels = x->tickVectorLabels();
        ASSERT_FALSE(ticks.isEmpty());
        // Kept as a double, so the large start time is added without wrapping. 0x40000000 seconds
        // are about 34 years, which leads from 2010 to 2044.
        const double origin = 1262304000.0 + t.firstRecord;  // 2010-01-01 as Unix time
        for (int i = 0; i < ticks.size(); ++i) {
            // Rounded to whole milliseconds, since a tick position is a fraction and cutting it
            // off could land just below the full second.
            QDateTime expected = QDateTime::fromMSecsSinceEpoch(
                static_cast<qint64>(std::llround((origin + t.interval * ticks[i]) * 1000.0)), Qt::UTC);
            EXPECT_EQ(labels[i].toStdString(),
                      expected.toString(QStringLiteral("yyyy-MM-dd\nhh:mm:ss")).toStdString());
            EXPECT_EQ(labels[i].left(4).toStdString(), t.expectedYear);
            // Ticks fall on round times, not on round record numbers.
            const double second = std::fmod(origin + t.interval * ticks[i], 30.0);
            EXPECT_TRUE(second < 1e-6 || second > 30.0 - 1e-6) << "tick at record " << ticks[i];
        }
    }
}

// The time axis writes its dates in the order every other date on the screen takes.
TEST_F(ChartFixture, XAxisDatesFollowTheDateFormatSetting) {
    struct OrderCase {
        uint8_t dateFormat;
        const char* record1;  // 2017-03-04 05:06:07 plus one interval of 60 s
    };
    const OrderCase cases[] = {
        {2, "2017-03-04\n05:07:07"},
        {1, "04-03-2017\n05:07:07"},
        {0, "03-04-2017\n05:07:07"},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.dateFormat));
        local.dateFormat = c.dateFormat;
        fillStore(2, 0x03, 50, [](int32_t i, int) { return i; });
        const uint32_t start = 226299967u;  // 2017-03-04 05:06:07
        // The fifty records cover 49 minutes from 05:06:07, so all of them lie on the same day and
        // the date is the same for each label.
        for (int i = 0; i < 50; ++i) store.recordTimes[i] = start + 60u * static_cast<uint32_t>(i);
        store.recording.sampleInterval = 60;
        updateMonitorChart();
        // Position 1.0 is the second record, 60 seconds after the first: 05:06:07 becomes
        // 05:07:07.
        EXPECT_EQ(ui::GetXLabel(app.monitorPanel, layout::MONITOR_CHART, 1.0), c.record1);
        ui::RefreshGraph(app.monitorPanel, layout::MONITOR_CHART);
        const QVector<QString> labels = plot()->xAxis->tickVectorLabels();
        ASSERT_FALSE(labels.isEmpty());
        for (const QString& label : labels) {
            // Day-month-year and month-day-year put the year last, year-month-day first.
            EXPECT_EQ(label.indexOf(QStringLiteral("2017")), c.dateFormat == 2 ? 0 : 6)
                << label.toStdString();
        }
        // The cursor read-out beside the axis says the same.
        EXPECT_EQ(readout(layout::MONITOR_READOUT_DATE), std::string(c.record1).substr(0, 10));
    }
}

TEST_F(ChartFixture, ColourChangeRedrawsWithTheNewColour) {
    fillStore(4, 0x07, 3, [](int32_t i, int channel) { return channel + i; });
    updateMonitorChart();
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_COLOUR_3, 0x123456);
    // Raised by hand so that the control's callback runs as it does when a user picks a colour.
    ui::qt::raiseCtrlEvent(app.monitorPanel, layout::MONITOR_COLOUR_3, ui::EVENT_VAL_CHANGED);

    QCustomPlot* p = plot();
    EXPECT_EQ(chart.slotColours[2], 0x123456);
    // Graph 2 is slot 3. On a type-4 logger that curve sits on the right axis, so curve, name and
    // axis must all take the new colour.
    EXPECT_EQ(static_cast<int>(p->graph(2)->pen().color().rgb() & 0xFFFFFF), 0x123456);
    EXPECT_EQ(static_cast<int>(texts(p)[2]->color().rgb() & 0xFFFFFF), 0x123456);
    EXPECT_EQ(static_cast<int>(p->yAxis2->basePen().color().rgb() & 0xFFFFFF), 0x123456);
}

TEST_F(ChartFixture, ArrowKeysStepTheCursorOneRecordAndUpdateTheReadout) {
    fillStore(2, 0x03, 5, [](int32_t i, int channel) { return 10.0 * channel + i; });
    updateMonitorChart();
    // The fixture puts the cursor at 0, so the read-out starts with the first record of channel 1.
    EXPECT_EQ(readout(layout::MONITOR_READOUT_1), "10.0");

    auto press = [this](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        // sendEvent returns after the plot has handled the key, so the event may live on the stack
        // and the result can be checked at once.
        QApplication::sendEvent(plot(), &event);
    };
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    EXPECT_EQ(chart.cursorIndex, 2);
    EXPECT_EQ(readout(layout::MONITOR_READOUT_1), "12.0");
    press(Qt::Key_Left);
    EXPECT_EQ(chart.cursorIndex, 1);
    EXPECT_EQ(readout(layout::MONITOR_READOUT_2), "21.0");

    // The cursor stops at the first and at the last record.
    for (int i = 0; i < 3; ++i) press(Qt::Key_Left);
    EXPECT_EQ(chart.cursorIndex, 0);
    EXPECT_EQ(readout(layout::MONITOR_READOUT_1), "10.0");
    // Eight presses on five records: the cursor has to stay at index 4.
    for (int i = 0; i < 8; ++i) press(Qt::Key_Right);
    EXPECT_EQ(chart.cursorIndex, 4);
    EXPECT_EQ(readout(layout::MONITOR_READOUT_1), "14.0");
    double x = -1;
    double unused = 0;
    ui::GetGraphCursor(app.monitorPanel, layout::MONITOR_CHART, &x, &unused);
    EXPECT_DOUBLE_EQ(x, 4.0);

    // From outside the records (a click there) the next key press brings it back to the nearest end.
    ui::SetGraphCursor(app.monitorPanel, layout::MONITOR_CHART, 40.0, 0.0);
    // From 40 a step right must give 4 and not 41: the position is first brought back into the
    // records.
    press(Qt::Key_Right);
    EXPECT_EQ(chart.cursorIndex, 4);
}

TEST_F(ChartFixture, DraggingTheCursorLineMovesItToTheRecordUnderTheMouse) {
    fillStore(2, 0x03, 11, [](int32_t i, int channel) { return 10.0 * channel + i; });
    QCustomPlot* p = plot();
    // A fixed size gives the records enough pixels between them for the mouse to aim at one. The
    // refresh below settles the axes before positions are turned into pixels.
    p->resize(800, 500);
    updateMonitorChart();
    ui::RefreshGraph(app.monitorPanel, layout::MONITOR_CHART);

    const double y = p->axisRect()->center().y();
    auto mouse = [p, y](QEvent::Type type, double x, Qt::MouseButtons buttons) {
        QPointF at(x, y);
        // Qt separates the button that caused the event from those still held down: on release the
        // first is the left button and the second is none.
        QMouseEvent event(type, at, p->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(p, &event);
    };
    // The press must hit the cursor line, which stands at 0, or it would not take hold of the
    // cursor.
    mouse(QEvent::MouseButtonPress, p->xAxis->coordToPixel(0.0), Qt::LeftButton);
    // Let go between two records: 6.8 is nearest to record 7, where the cursor must snap.
    mouse(QEvent::MouseMove, p->xAxis->coordToPixel(6.8), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, p->xAxis->coordToPixel(6.8), Qt::NoButton);

    double x = -1;
    double unused = 0;
    ui::GetGraphCursor(app.monitorPanel, layout::MONITOR_CHART, &x, &unused);
    EXPECT_DOUBLE_EQ(x, 7.0);
    EXPECT_EQ(chart.cursorIndex, 7);
    EXPECT_EQ(readout(layout::MONITOR_READOUT_1), "17.0");
    // The view was not panned by the drag.
    EXPECT_DOUBLE_EQ(p->xAxis->range().lower, 0.0);

    // The line moves on a buffered layer of its own, so a move does not redraw the curves.
    QCPItemStraightLine* line = nullptr;
    for (int i = 0; i < p->itemCount(); ++i) {
        if (auto* l = qobject_cast<QCPItemStraightLine*>(p->item(i))) line = l;
    }
    ASSERT_NE(line, nullptr);
    // A buffered layer has a paint buffer of its own in QCustomPlot and can be replotted by
    // itself.
    EXPECT_EQ(line->layer()->mode(), QCPLayer::lmBuffered);
    // The line and its time; the library's selection rectangle waits there too, never drawn here.
    int drawn = 0;
    // Counts the layer's children that are no selection rectangle; a comparison that holds adds 1.
    for (QCPLayerable* child : line->layer()->children())
        drawn += qobject_cast<QCPSelectionRect*>(child) == nullptr;
    EXPECT_EQ(drawn, 2);
}

TEST_F(ChartFixture, DoubleClickReturnsToTheFullView) {
    fillStore(2, 0x03, 40, [](int32_t i, int channel) { return channel * 10.0 + i; });
    QCustomPlot* p = plot();
    p->resize(800, 500);
    updateMonitorChart();
    ui::RefreshGraph(app.monitorPanel, layout::MONITOR_CHART);
    p->xAxis->setRange(10, 20);  // as after zooming in
    p->yAxis->setRange(0, 1);

    QPointF at = p->axisRect()->center();
    QMouseEvent click(QEvent::MouseButtonDblClick, at, p->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(p, &click);
    EXPECT_DOUBLE_EQ(p->xAxis->range().lower, 0.0);
    // Forty records end at index 39.
    EXPECT_DOUBLE_EQ(p->xAxis->range().upper, 39.0);
    // Channel 1 runs from 10 to 49 on this axis, so the value range set by hand above must be
    // undone as well.
    EXPECT_TRUE(p->yAxis->range().contains(10.0) && p->yAxis->range().contains(49.0));

    p->xAxis->setRange(10, 20);
    // The same return to the full view by a direct call, without the mouse.
    ui::ResetChartView(app.monitorPanel, layout::MONITOR_CHART);
    EXPECT_DOUBLE_EQ(p->xAxis->range().upper, 39.0);
}

TEST_F(ChartFixture, ChartKeysAndFocusReachTheCallback) {
    setUiText("MSG6", "Move the cursor with the arrow keys.");
    // Gaining focus puts the help text into the message line, and losing it has to clear the line
    // again.
    ui::qt::raiseCtrlEvent(app.monitorPanel, layout::MONITOR_CHART, ui::EVENT_GOT_FOCUS);
    EXPECT_EQ(readout(layout::MONITOR_MESSAGE_LINE), "Move the cursor with the arrow keys.");
    ui::qt::raiseCtrlEvent(app.monitorPanel, layout::MONITOR_CHART, ui::EVENT_LOST_FOCUS);
    EXPECT_EQ(readout(layout::MONITOR_MESSAGE_LINE), "");

    ui::ClearPopupLog();
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(plot(), &other);
    // A key the chart does not use must open nothing, so the one pop-up logged below is due to F1.
    EXPECT_TRUE(ui::PopupLog().empty());
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(plot(), &f1);
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    // F1 asks where to save a picture. The fixture's responder cancels the question.
    EXPECT_EQ(ui::PopupLog()[0].kind, ui::PopupRequest::Kind::FileSelect);
    EXPECT_EQ(ui::PopupLog()[0].pattern, "*.png");
}

TEST_F(ChartFixture, OffsetControlHighlightsWhileFocused) {
    setUiText("MSG7", "Chart offset");
    const int panel = app.monitorPanel;
    ui::qt::raiseCtrlEvent(panel, layout::MONITOR_CHART_OFFSET, ui::EVENT_GOT_FOCUS);
    int colour = 0;
    ui::GetCtrlAttribute(panel, layout::MONITOR_CHART_OFFSET, ui::Attr::HighlightColour, &colour);
    // Yellow while the control has the focus, black again once it has lost it: the callback has to
    // undo its own highlight.
    EXPECT_EQ(colour, ui::COLOUR_YELLOW);
    EXPECT_EQ(readout(layout::MONITOR_MESSAGE_LINE), "Chart offset");
    ui::qt::raiseCtrlEvent(panel, layout::MONITOR_CHART_OFFSET, ui::EVENT_LOST_FOCUS);
    ui::GetCtrlAttribute(panel, layout::MONITOR_CHART_OFFSET, ui::Attr::HighlightColour, &colour);
    EXPECT_EQ(colour, ui::COLOUR_BLACK);
}

}  // namespace

namespace {

// Dots that fall many to a pixel column are left out of the drawing, and come back on zooming in.
TEST_F(ChartFixture, DotsOfADenseCurveComeBackWhenZoomedIn) {
    // Far more points than the chart has pixel columns, so many share one column and their dots
    // would only cover each other.
    std::vector<double> values(32400);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i % 100);
    QCustomPlot* p = plot();
    ui::DeleteGraphPlot(app.monitorPanel, layout::MONITOR_CHART);
    ui::PlotY(app.monitorPanel, layout::MONITOR_CHART, values.data(), static_cast<int>(values.size()),
              0xAA0001, ui::LineStyle::Solid);
    // Draws at once instead of queueing, because the choice between dots and none is made for the
    // visible range and is checked right after.
    p->replot(QCustomPlot::rpImmediateRefresh);
    ASSERT_EQ(p->graphCount(), 1);
    EXPECT_EQ(p->graph(0)->scatterStyle().shape(), QCPScatterStyle::ssNone);

    // Ten records wide, leaving ample room for a dot at each point.
    p->xAxis->setRange(100, 110);
    p->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(p->graph(0)->scatterStyle().shape(), QCPScatterStyle::ssPixmap);
}

}  // namespace

namespace {

// A curve's value span, taken while its points are handed over, skips gaps wherever the extremes
// stand: within the first points or among the last few.
TEST_F(ChartFixture, ValueAxisSpansTheCurveWithoutItsGaps) {
    const double gap = std::numeric_limits<double>::quiet_NaN();
    // The curve of seven values leaves three after one group of four, and both extremes, 9 and -4,
    // stand among those three. In the curve of nine they are the first two values.
    const std::vector<std::vector<double>> curves = {
        {gap, 5.0, 2.0, gap, 1.0, 9.0, -4.0},            // extremes after the last group of four
        {-4.0, 9.0, gap, 2.0, 1.0, gap, 5.0, 3.0, 2.5},  // extremes in the first group
    };
    QCustomPlot* p = plot();
    for (const std::vector<double>& values : curves) {
        SCOPED_TRACE(values.size());
        ui::DeleteGraphPlot(app.monitorPanel, layout::MONITOR_CHART);
        // The plot call draws on whichever axis is active, so the left one is chosen here rather
        // than left to an earlier test.
        ui::SetActiveYAxis(app.monitorPanel, layout::MONITOR_CHART, ui::Axis::Left);
        ui::PlotY(app.monitorPanel, layout::MONITOR_CHART, values.data(), static_cast<int>(values.size()),
                  0xAA0001, ui::LineStyle::Solid);
        ui::RefreshGraph(app.monitorPanel, layout::MONITOR_CHART);
        ASSERT_EQ(p->graphCount(), 1);
        const QCPGraph* g = p->graph(0);
        ASSERT_EQ(g->dataCount(), static_cast<int>(values.size()));
        for (int i = 0; i < g->dataCount(); ++i) {
            EXPECT_EQ(g->data()->at(i)->key, i);
            const double v = g->data()->at(i)->value;
            // NaN compares unequal even to itself, so a gap needs its own test. Gaps stay in the
            // curve as points at their own index and are not dropped.
            EXPECT_TRUE(std::isnan(values[static_cast<size_t>(i)]) ? std::isnan(v)
                                                                   : v == values[static_cast<size_t>(i)]);
        }
        const QCPRange shown = p->yAxis->range();
        EXPECT_TRUE(std::isfinite(shown.lower) && std::isfinite(shown.upper));
        EXPECT_LE(shown.lower, -4.0);
        EXPECT_GE(shown.upper, 9.0);
        // The values span 13, from -4 to 9. The axis may add some margin, but staying below three
        // times that shows that a gap did not stretch it.
        EXPECT_LT(shown.size(), 3 * 13.0);
    }
}

}  // namespace

TEST_F(ChartFixture, ZoomInOutTheWholeRecordingAndBackThroughTheViewMenu) {
    fillStore(2, 0x03, 101, [](int32_t i, int channel) { return channel * 10.0 + i % 7; });
    updateMonitorChart();
    ui::ProcessEventsFor(20);
    // A copy of the range, so it keeps the full view while the axis changes below.
    QCPRange whole = plot()->xAxis->range();
    ASSERT_GT(whole.size(), 50.0);
    // The result 1 means there is no earlier view to return to.
    ASSERT_EQ(ui::ZoomChartBack(app.monitorPanel, layout::MONITOR_CHART), 1) << "nothing to go back to yet";

    ASSERT_EQ(ui::TriggerMenuItem(app.menuBar, layout::MENU_ZOOM_IN), 0);
    EXPECT_NEAR(plot()->xAxis->range().size(), whole.size() / 2, 1e-9);
    EXPECT_NEAR(plot()->xAxis->range().center(), whole.center(), 1e-9);
    ASSERT_EQ(ui::TriggerMenuItem(app.menuBar, layout::MENU_ZOOM_IN), 0);
    // The pan is not a view of its own in the history: three steps back are enough to reach the
    // whole again.
    plot()->xAxis->moveRange(10.0);  // a pan by hand, after a wheel notch or a drag began
    ASSERT_EQ(ui::TriggerMenuItem(app.menuBar, layout::MENU_ZOOM_OUT), 0);
    // Taking the whole as 100 wide, the two zooms gave 50 and 25, and zooming out doubles 25 to
    // 50.
    EXPECT_NEAR(plot()->xAxis->range().size(), whole.size() / 2, 1e-9);

    // Back walks the views in turn: before the zoom out, before the second zoom in, the whole.
    ASSERT_EQ(ui::TriggerMenuItem(app.menuBar, layout::MENU_ZOOM_BACK), 0);
    // Widths going back, with the whole as 100: 25, then 50, then 100. The first step undoes the
    // zoom out and not the second zoom in.
    EXPECT_NEAR(plot()->xAxis->range().size(), whole.size() / 4, 1e-9);
    ASSERT_EQ(ui::TriggerMenuItem(app.menuBar, layout::MENU_ZOOM_BACK), 0);
    EXPECT_NEAR(plot()->xAxis->range().size(), whole.size() / 2, 1e-9);
    ASSERT_EQ(ui::TriggerMenuItem(app.menuBar, layout::MENU_ZOOM_BACK), 0);
    EXPECT_NEAR(plot()->xAxis->range().lower, whole.lower, 1e-9);

    // Sets the axis directly, so that the menu item has something to undo.
    plot()->xAxis->setRange(20, 30);
    ASSERT_EQ(ui::TriggerMenuItem(app.menuBar, layout::MENU_ZOOM_ALL), 0);
    EXPECT_LE(plot()->xAxis->range().lower, 0.0);
    EXPECT_GE(plot()->xAxis->range().upper, 100.0);

    // New records forget the views of the old ones.
    updateMonitorChart();
    // The steps above left views behind, yet after the redraw the result is 1 again, as at the
    // start.
    EXPECT_EQ(ui::ZoomChartBack(app.monitorPanel, layout::MONITOR_CHART), 1);
    // The shortcuts come from the menus themselves.
    const std::string shortcuts = keyboardShortcutsText(app.menuBar);
    // A line of the text is the menu item's name, a tab and its keys; the other two searches start
    // at the tab and so do not depend on the item's name.
    EXPECT_NE(shortcuts.find("Open\tCtrl+O\n"), std::string::npos) << shortcuts;
    EXPECT_NE(shortcuts.find("\tCtrl++\n"), std::string::npos) << shortcuts;
    EXPECT_NE(shortcuts.find("\tBackspace\n"), std::string::npos) << shortcuts;
}
