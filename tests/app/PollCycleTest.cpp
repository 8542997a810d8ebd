// The poll cycle, the request scheduler and the serial port set-up, against the simulated logger
// over a real pseudo-terminal.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Vrel.h"
#include "data/Download.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "platform/Serial.h"
#include "platform/Ui.h"
#include "settings/PortDialog.h"
#include "sim/Simulator.h"

namespace sim = meltrix::sim;

namespace {

void tick() {
    timeTickCallBack(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::EVENT_TIMER_TICK, nullptr, 0, 0);
}

std::string messageLine() {
    std::string text;
    ui::GetCtrlVal(app.monitorPanel, layout::MONITOR_MESSAGE_LINE, &text);
    return text;
}

// Every port number points at a device that does not exist, so nothing real is ever touched.
void pointPortsNowhere() {
    for (int port = 1; port <= serial::maxPorts; ++port) {
        serial::setPortDevice(port, "/nonexistent/meltrix-test-port-" + std::to_string(port));
        serial::CloseCom(port);
    }
}

class PollCycle : public ::testing::Test {
  protected:
    void SetUp() override {
        resetAppState();
        resetLinkState();
        pendingSettings = PendingSettings{};
        ASSERT_TRUE(allocateStore());
        resetStore();
        clearUiTexts();
        setUiText("WARN1", "Port problem");
        setUiText("ERROR1", "No logger found on any serial port.");
        setUiText("WARN2", "No logger answers.");
        setUiText("WARN3", "Downloaded records are not saved yet.");
        setUiText("MSG15", "opened.");
        app.monitorPanel = ui::LoadPanel(0, layout::PANEL_MONITOR);
        ASSERT_GT(app.monitorPanel, 0);
        // The tests drive the ticks themselves.
        ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerEnabled, 0);
        pointPortsNowhere();
        ui::ClearPopupLog();
        ui::SetPopupResponder([](const ui::PopupRequest&) { return ui::PopupAnswer{}; });
        std::filesystem::remove(panelStateFile());
    }
    void TearDown() override {
        simulator.reset();
        pointPortsNowhere();
        ui::DiscardPanel(app.monitorPanel);
        ui::SetPopupResponder({});
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    // Starts a simulated logger and makes it port 1, by a link of this test's own: a port that
    // named the pseudo-terminal itself would, once an unplugged logger let its number go, reopen
    // whatever terminal another test program's logger got next.
    void attachSimulator(sim::Config config = {}) {
        std::filesystem::create_directories(folder);
        config.link = link(1);
        simulator = std::make_unique<sim::Simulator>(config);
        std::string error;
        ASSERT_TRUE(simulator->start(&error)) << error;
        serial::setPortDevice(1, config.link);
    }
    std::string link(int number) const { return (folder / ("ttyLOGGER" + std::to_string(number))).string(); }

    // Waits until the simulator has received `text`.
    bool simulatorReceived(const std::string& text, int ms = 3000) {
        return ui::ProcessEventsFor(ms, [&] { return simulator->received() == text; });
    }

    std::unique_ptr<sim::Simulator> simulator;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("meltrix-poll-" + std::to_string(::getpid()));
};

TEST_F(PollCycle, SearchWithoutAnyLoggerWarnsOnceAndKeepsRunning) {
    comPortSearch();
    EXPECT_FALSE(linkState.portOpen);
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    EXPECT_EQ(ui::PopupLog()[0].title, "Port problem");
    EXPECT_EQ(ui::PopupLog()[0].message.rfind("No logger found on any serial port.", 0), 0u);
    // The ticks go on; their writes are dropped.
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_FALSE(linkState.portOpen);
}

TEST_F(PollCycle, Warn2OnThirdTickAndEverySixteenthAfter) {
    std::vector<int> warned;
    for (int i = 1; i <= 300; ++i) {
        ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_MESSAGE_LINE, "");
        tick();
        if (messageLine() == "No logger answers.") warned.push_back(i);
    }
    std::vector<int> expected;
    // The counter wraps at 256, so the rhythm carries on: 3, 19, ..., 243, 259, 275, 291.
    for (int i = 3; i <= 300; i += 16) expected.push_back(i);
    EXPECT_EQ(warned, expected);
}

TEST_F(PollCycle, Warn3ReplacesWarn2WhileDownloadIsUnsaved) {
    app.linkStatus = LINK_DOWNLOAD_DONE;
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(messageLine(), "Downloaded records are not saved yet.");
    app.linkStatus = LINK_DOWNLOAD_DONE | LINK_IDENTIFIED | LINK_LIVE;
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_MESSAGE_LINE, "");
    for (int i = 0; i < 16; ++i) tick();
    EXPECT_EQ(messageLine(), "") << "no reminder while live monitoring runs";
}

TEST_F(PollCycle, IdentifiesThenAsksStatusThenGoesQuiet) {
    sim::Config config;
    config.deviceType = 4;
    config.loggerId = "ROOM12";
    attachSimulator(config);
    comPortInit(false);
    ASSERT_TRUE(linkState.portOpen);
    EXPECT_EQ(linkState.comPort, 1);

    tick();
    ASSERT_TRUE(simulatorReceived("I\r"));
    ASSERT_TRUE(ui::ProcessEventsFor(3000, [] { return (app.linkStatus & LINK_IDENTIFIED) != 0; }));
    EXPECT_EQ(linkState.deviceType, 4);
    EXPECT_EQ(linkState.loggerId, "ROOM12");

    tick();
    ASSERT_TRUE(simulatorReceived("I\rM\r"));
    ASSERT_TRUE(ui::ProcessEventsFor(3000, [] { return (app.linkStatus & LINK_STATUS_READ) != 0; }));

    for (int i = 0; i < 3; ++i) tick();
    ui::ProcessEventsFor(200);
    EXPECT_EQ(simulator->received(), "I\rM\r") << "a ready link sends nothing unasked";
}

TEST_F(PollCycle, OnePendingCommandPerTickInPriorityOrder) {
    attachSimulator();
    comPortInit(false);
    ASSERT_TRUE(linkState.portOpen);
    app.linkStatus = LINK_IDENTIFIED | LINK_STATUS_READ;  // only pending requests go out

    pendingSettings.alarmMask = 3;
    pendingSettings.ch1HighAlarm = 300;
    pendingSettings.ch1LowAlarm = -50;
    pendingSettings.newLoggerId = "ROOM12";
    pendingSettings.sleepMode = 1;
    pendingSettings.clockDateText = "2010-01-01";
    pendingSettings.clockTimeText = "00:00:00";
    local.dateFormat = 2;
    pendingSettings.settingsInterval = 600;
    pendingSettings.settingsUnit = 'M';
    pendingSettings.settingsStart = 1;
    pendingSettings.settingsPoints = 8000;
    pendingSettings.settingsChannelMask = 3;
    app.alarmPending = app.settingsPending = app.clockPending = app.idPending = true;
    app.quitPending = app.downloadPending = true;

    const char* expected[] = {"D\r", "Q\r", "J ROOM12 1\r", "C 0\r", "S 600 M 1 8 3\r", "A 3 300 -50 0 0\r"};
    std::string wire;
    for (const char* command : expected) {
        tick();
        wire += command;
        ASSERT_TRUE(simulatorReceived(wire)) << "after " << command << " got " << simulator->received();
    }
    EXPECT_FALSE(app.downloadPending || app.quitPending || app.idPending || app.clockPending ||
                 app.settingsPending || app.alarmPending);
    tick();
    ui::ProcessEventsFor(200);
    EXPECT_EQ(simulator->received(), wire);
    local.dateFormat = 0;
}

TEST_F(PollCycle, UnpluggedLoggerClearsPortOpenAndTitleClickFindsItAgain) {
    sim::Config config;
    config.faults.hangupAfter = 0;  // hangs up at the first download
    config.faults.comeBackAfterMs = 300;
    attachSimulator(config);
    comPortInit(false);
    ASSERT_TRUE(linkState.portOpen);
    app.linkStatus = LINK_IDENTIFIED | LINK_STATUS_READ;
    app.downloadPending = true;
    tick();
    ASSERT_TRUE(ui::ProcessEventsFor(3000, [] { return !linkState.portOpen; }));
    EXPECT_NE(messageLine(), "") << "the user is told that the connection was lost";
    // A tick with the device gone drops its command without harm.
    tick();

    ASSERT_TRUE(ui::ProcessEventsFor(3000, [&] { return simulator->state().ptyGeneration >= 2; }));
    tTitle1CallBack(app.monitorPanel, layout::MONITOR_TITLE, ui::EVENT_LEFT_CLICK, nullptr, 0, 0);
    EXPECT_TRUE(linkState.portOpen);
    EXPECT_EQ(app.linkStatus & (LINK_IDENTIFIED | LINK_STATUS_READ), 0);
    std::string id;
    ui::GetCtrlVal(app.monitorPanel, layout::MONITOR_ID_DISPLAY, &id);
    EXPECT_EQ(id, "ID1=");
}

TEST_F(PollCycle, SerialDialogOpensOnSettingsInForceAndOkKeepsThePort) {
    attachSimulator();
    comPortInit(false);
    ASSERT_TRUE(linkState.portOpen);
    linkState.parity = 2;  // in force, though not the dialog's default
    cSettingCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    int dialog = linkState.portPanel;
    ASSERT_GT(dialog, 0);
    int port = 0, baud = 0, parity = 0;
    ui::GetCtrlVal(dialog, layout::PORT_NUMBER, &port);
    ui::GetCtrlVal(dialog, layout::PORT_BAUD_RATE, &baud);
    ui::GetCtrlVal(dialog, layout::PORT_PARITY, &parity);
    EXPECT_EQ(port, 1);
    EXPECT_EQ(baud, 38400);
    EXPECT_EQ(parity, 2);

    // Same port and baud rate with another parity: saved, the port is not reopened.
    ui::SetCtrlVal(dialog, layout::PORT_PARITY, 1);
    cOkCallBack(dialog, layout::PORT_OK, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_FALSE(ui::PanelExists(dialog));
    EXPECT_EQ(linkState.parity, 1);
    EXPECT_TRUE(linkState.portOpen);
    for (const auto& popup : ui::PopupLog()) EXPECT_NE(popup.title, "Port problem");

    // The saved state is what the next start-up opens first.
    resetLinkState();
    comPortInit(true);
    EXPECT_TRUE(linkState.portOpen);
    EXPECT_EQ(linkState.parity, 1);
}

TEST_F(PollCycle, SerialDialogOkOnAnotherPortSwitchesAndRestartsIdentification) {
    attachSimulator();
    comPortInit(false);
    ASSERT_TRUE(linkState.portOpen);
    // A second logger at port 3.
    sim::Config second;
    second.link = link(3);
    sim::Simulator other{second};
    ASSERT_TRUE(other.start());
    serial::setPortDevice(3, second.link);
    app.linkStatus = LINK_IDENTIFIED | LINK_STATUS_READ;
    cSettingCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    int dialog = linkState.portPanel;
    ui::SetCtrlVal(dialog, layout::PORT_NUMBER, 3);
    cOkCallBack(dialog, layout::PORT_OK, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(linkState.comPort, 3);
    EXPECT_TRUE(linkState.portOpen);
    EXPECT_FALSE(serial::ComIsOpen(1));
    EXPECT_EQ(messageLine(), "COM3 opened.");
    EXPECT_EQ(app.linkStatus & (LINK_IDENTIFIED | LINK_STATUS_READ), 0);
    tick();
    EXPECT_TRUE(ui::ProcessEventsFor(3000, [&] { return other.received() == "I\r"; }));
    EXPECT_EQ(simulator->received(), "");
}

}  // namespace

namespace {

TEST_F(PollCycle, PortsSectionOfLocalIniNamesTheDevices) {
    attachSimulator();
    std::string dir = ui::UserConfigDir();
    std::string ini = dir + "/ports-local.ini";
    {
        std::FILE* f = std::fopen(ini.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f,
                     "[General]\nDate Format=Y-M-D\n[Ports]\nCOM1=/dev/ttyOther\nCOM2 = "
                     "%s\nCOM5=/dev/ttyMeltrixNone\n",
                     link(1).c_str());
        std::fclose(f);
    }
    serial::setPortDevice(2, "");  // back to the rule, so the file decides
    serial::setPortDevice(5, "");
    local.localIniPath = ini;
    applyPortOverrides();
    EXPECT_EQ(serial::portDevicePath(2), link(1));
    EXPECT_EQ(serial::portDevicePath(5), "/dev/ttyMeltrixNone");
    EXPECT_EQ(serial::portDevicePath(1), link(1)) << "port 1 keeps what was set before";
    local.localIniPath.clear();
}

}  // namespace

// The identification step and the pending step of a tick are independent: a pending command
// goes out even before the logger has identified itself, right after the request of that state.
TEST_F(PollCycle, PendingCommandGoesOutBeforeTheLoggerIsIdentified) {
    attachSimulator();
    comPortInit(false);
    ASSERT_TRUE(linkState.portOpen);
    app.linkStatus = 0;
    app.quitPending = true;
    tick();
    EXPECT_TRUE(simulatorReceived("I\rQ\r")) << simulator->received();
    EXPECT_FALSE(app.quitPending);

    // Identified but no status yet: the status request, then the pending one.
    ASSERT_TRUE(ui::ProcessEventsFor(3000, [] { return (app.linkStatus & LINK_IDENTIFIED) != 0; }));
    app.linkStatus = LINK_IDENTIFIED;
    app.quitPending = true;
    tick();
    EXPECT_TRUE(simulatorReceived("I\rQ\rM\rQ\r")) << simulator->received();
}

// A request the user makes goes out on a tick brought forward, not on the next regular one (here
// a minute away); still one pending command per tick, in priority order, and nothing early
// while the timer is stopped.
TEST_F(PollCycle, RequestBringsTheTickForwardOneCommandPerTick) {
    attachSimulator();
    comPortInit(false);
    ASSERT_TRUE(linkState.portOpen);
    app.linkStatus = LINK_IDENTIFIED | LINK_STATUS_READ;
    ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerInterval, 60000);
    ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerEnabled, 1);

    app.quitPending = app.downloadPending = true;
    pollSoon();
    pollSoon();
    ASSERT_TRUE(simulatorReceived("D\r", 2000)) << simulator->received();
    ui::ProcessEventsFor(300);
    EXPECT_EQ(simulator->received(), "D\r") << "two requests, one early tick";
    EXPECT_TRUE(app.quitPending);
    pollSoon();
    EXPECT_TRUE(simulatorReceived("D\rQ\r", 2000)) << simulator->received();

    ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerEnabled, 0);
    app.quitPending = true;
    pollSoon();
    ui::ProcessEventsFor(300);
    EXPECT_EQ(simulator->received(), "D\rQ\r") << "ticks driven by hand stay so";
    EXPECT_TRUE(app.quitPending);
}

TEST_F(PollCycle, StartSendsTheDownloadCommandWithoutWaitingForTheTick) {
    attachSimulator();
    comPortInit(false);
    ASSERT_TRUE(linkState.portOpen);
    app.linkStatus = LINK_IDENTIFIED | LINK_STATUS_READ;
    ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerInterval, 60000);
    ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerEnabled, 1);
    cStartCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_TRUE(ui::ProcessEventsFor(2000, [&] { return simulator->received().rfind("D\r", 0) == 0; }))
        << simulator->received();
    ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerEnabled, 0);
}

// Without a panel timer (the command-line tool): a tick at once, the regular ones from the event
// loop, requests brought forward as with the timer, and nothing more once stopped.
TEST_F(PollCycle, TicksWithoutAPanelTimerRunTheSameScheduler) {
    attachSimulator();
    ui::DiscardPanel(app.monitorPanel);
    app.monitorPanel = 0;
    comPortInit(false);
    ASSERT_TRUE(linkState.portOpen);
    startPollWithoutPanel(60000);
    ASSERT_TRUE(simulatorReceived("I\r", 2000)) << simulator->received();
    ASSERT_TRUE(ui::ProcessEventsFor(3000, [] { return (app.linkStatus & LINK_IDENTIFIED) != 0; }));
    pollNow();
    EXPECT_TRUE(simulatorReceived("I\rM\r", 2000)) << simulator->received();

    app.linkStatus |= LINK_STATUS_READ;
    app.quitPending = app.idPending = true;
    pendingSettings.newLoggerId = "NEW";
    pollSoon();
    ASSERT_TRUE(simulatorReceived("I\rM\rQ\r", 2000)) << simulator->received();
    // The early tick has run (it sent Q): the other request waits, and no second one is queued.
    EXPECT_TRUE(app.idPending) << "two requests, one early tick";
    EXPECT_FALSE(app.tickBroughtForward);
    pollSoon();
    EXPECT_TRUE(simulatorReceived("I\rM\rQ\rJ NEW 0\r", 2000)) << simulator->received();

    // A short interval ticks by itself until stopped.
    startPollWithoutPanel(50);
    app.clockPending = true;
    pendingSettings.clockDateText = "03-04-2021";
    pendingSettings.clockTimeText = "05:06:07";
    EXPECT_TRUE(ui::ProcessEventsFor(2000, [] { return !app.clockPending; }));
    stopPollWithoutPanel();
    // The whole clock command, not just its start: the rest of it would pass for a stray send.
    EXPECT_TRUE(ui::ProcessEventsFor(2000, [&] {
        const std::string received = simulator->received();
        const size_t at = received.find("\rC ");
        return at != std::string::npos && received.find('\r', at + 1) != std::string::npos;
    }));
    const std::string sent = simulator->received();
    app.quitPending = true;
    pollSoon();
    EXPECT_FALSE(app.tickBroughtForward) << "a stopped poll brings nothing forward";
    // A callback due after the chain's next tick: once it has run, that tick had its chance.
    bool later = false;
    ui::CallLater(4 * 50, [&later] { later = true; });
    ASSERT_TRUE(ui::ProcessEventsFor(5000, [&later] { return later; }));
    EXPECT_TRUE(app.quitPending) << "a stopped poll ticked";
    EXPECT_EQ(simulator->received(), sent);
}
