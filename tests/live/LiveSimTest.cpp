// A whole live run against the simulated logger over a real pseudo-terminal: identification,
// the settings dialog with start mode 2, the readings, and Stop.

#include <QAbstractButton>
#include <algorithm>
#include <string>

#include "LiveFixture.h"
#include "platform/Serial.h"
#include "sim/Simulator.h"

namespace sim = meltrix::sim;
using namespace layout;

namespace {

// Calls the poll timer's callback directly with a tick event, so the test does not wait for a
// timer interval.
void tick() {
    timeTickCallBack(app.monitorPanel, MONITOR_POLL_TIMER, ui::EVENT_TIMER_TICK, nullptr, 0, 0);
}

// The assertion leaves only this helper: if the control is no button, the test is marked failed
// but its caller goes on.
void click(int panel, int control) {
    auto* button = qobject_cast<QAbstractButton*>(ui::qt::widgetOf(panel, control));
    ASSERT_NE(button, nullptr);
    button->click();
}

class SimulatedLogger {
  public:
    explicit SimulatedLogger(const sim::Config& config) : simulator(config) {}
    // Also runs when an ASSERT ends the test early. The port is closed and detached from the
    // device before the simulator stops, so the program no longer holds the line when its other
    // end goes away.
    ~SimulatedLogger() {
        serial::CloseCom(1);
        serial::setPortDevice(1, "");
        ui::ProcessSystemEvents();
        simulator.stop();
    }
    sim::Simulator simulator;
};

}  // namespace

TEST_F(LiveTest, LiveRunAgainstTheSimulatedLogger) {
    sim::Config config;
    config.deviceType = 2;
    config.loggerId = "ROOM12";
    // At 20 ms a reading, the five readings awaited below take about a tenth of a second, although
    // the dialog asks for one a second.
    config.livePeriodMs = 20;
    SimulatedLogger logger(config);
    sim::Simulator& simulator = logger.simulator;
    std::string error;
    ASSERT_TRUE(simulator.start(&error)) << error;
    serial::setPortDevice(1, simulator.slavePath());
    linkState.comPort = 1;
    ASSERT_TRUE(openLoggerPort(1, 38400, 0, 8, 1));

    // The event loop runs after each tick until the step's flag appears, so the second tick starts
    // from a finished identification.
    tick();
    ASSERT_TRUE(ui::ProcessEventsFor(3000, [] { return (app.linkStatus & LINK_IDENTIFIED) != 0; }));
    tick();
    ASSERT_TRUE(ui::ProcessEventsFor(3000, [] { return (app.linkStatus & LINK_STATUS_READ) != 0; }));
    ASSERT_EQ(linkState.deviceType, 2);

    // The user asks for real-time monitoring at one reading a second.
    ASSERT_EQ(cSetLoggerCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    const int page = loggerSettings.loggingPage;
    ui::SetCtrlVal(page, LOGGING_START_MODE, 2);
    // Raised once the value is in place, so the handler finds mode 2 when it reads the control.
    ui::qt::raiseCtrlEvent(page, LOGGING_START_MODE, ui::EVENT_VAL_CHANGED);
    ui::SetCtrlVal(page, LOGGING_POINTS, 1000);
    ui::SetCtrlVal(page, LOGGING_HOURS, 0);
    ui::SetCtrlVal(page, LOGGING_MINUTES, 0);
    ui::SetCtrlVal(page, LOGGING_SECONDS, 1);
    click(page, LOGGING_OK);
    ASSERT_TRUE(app.linkStatus & LINK_LIVE);

    tick();
    // The port writes from the event loop, so the loop runs while we wait.
    ASSERT_TRUE(ui::ProcessEventsFor(3000, [&] { return simulator.state().live; }));
    const sim::RecordingPlan plan = simulator.state().plan;
    EXPECT_EQ(plan.interval, 1);
    EXPECT_EQ(plan.unit, 'M');
    EXPECT_EQ(plan.start, 2);
    EXPECT_EQ(plan.pointsThousands, 1);
    EXPECT_EQ(plan.mask, 3);
    const std::vector<std::string> lines = simulator.commandLines();
    // The command carries the plan checked above in the same order: interval, unit, start mode,
    // points in thousands (1000 gives 1), mask.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "S 1 M 2 1 3"), lines.end());

    ASSERT_TRUE(ui::ProcessEventsFor(5000, [] { return store.recordCount >= 5; }));
    for (int32_t i = 0; i < 5; ++i) {
        const sim::RawFields fields = sim::recordFields(config, static_cast<uint32_t>(i));
        EXPECT_NEAR(store.channelData[0][i], fields[0] / 10.0, 1e-4) << i;
        EXPECT_NEAR(store.channelData[1][i], fields[1] / 10.0, 1e-4) << i;
    }
    EXPECT_EQ(tableRows(), 1000);

    // Stop: the next tick asks the logger to end the stream, and the store keeps the run.
    click(app.monitorPanel, MONITOR_START_BUTTON);
    EXPECT_FALSE(app.linkStatus & LINK_LIVE);
    tick();
    ASSERT_TRUE(ui::ProcessEventsFor(3000, [&] { return !simulator.state().live; }));
    // Lets readings already on their way arrive before the count is taken. A stream still running
    // would add about ten more in the second 200 ms.
    ui::ProcessEventsFor(200);
    const int32_t kept = store.recordCount;
    EXPECT_GE(kept, 5);
    ui::ProcessEventsFor(200);
    EXPECT_EQ(store.recordCount, kept);
    EXPECT_EQ(simulator.commandLines().back(), "Q");
}
