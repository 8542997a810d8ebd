// Record download: Start and Stop, progress, completion, End, the time stamps, the store's record
// limit, and one whole download from the simulated logger.

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <memory>
#include <string>

#include "../chart/ChartFixture.h"
#include "data/Download.h"
#include "files/KeptDownloads.h"
#include "platform/Serial.h"
#include "sim/Simulator.h"

namespace {

class DownloadFixture : public ChartFixture {
protected:
    void SetUp() override {
        ChartFixture::SetUp();
        setUiText("Points", "points");
        setUiText("Records", "records");
        setUiText("MSG3", "Download complete.");
        setUiText("WARN4", "Downloading.");
        setUiText("WARN5", "Download stopped.");
        setUiText("CMDStart", "Start");
        resetKeptDownloadsState();
        // A pseudo-terminal stands in for an attached logger that says nothing by itself.
        linkState.comPort = 16;
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        serial::setPortDevice(16, ttyname(slave_));
        ASSERT_GE(serial::OpenComConfig(16, "", 38400, 0, 8, 1, 512, 512), 0);
        ASSERT_TRUE(serial::ComIsOpen(16));
    }

    void TearDown() override {
        serial::CloseCom(16);
        serial::setPortDevice(16, "");
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
        ChartFixture::TearDown();
    }

    static void unplug() {
        serial::CloseCom(16);
        serial::setPortDevice(16, "/nonexistent/meltrix-download-test");
    }

    static void start() { cStartCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0); }

    // Sets up a download as the status report leaves it, then presses Start.
    static void beginDownload(int deviceType, int32_t mask, int32_t points, uint32_t startTime, int32_t interval) {
        linkState.deviceType = static_cast<uint8_t>(deviceType);
        getDeviceAttributes();
        store.logChannelMask = mask;
        linkState.loggerPointCount = points;
        linkState.logStartTime = startTime;
        linkState.sampleInterval = interval;
        start();
    }

    static void receive(std::array<int32_t, 5> fields) {
        for (int f = 0; f < 5; ++f) linkState.rawReading[f] = fields[f];
        updatePoint();
    }

    static std::string message() { return readout(layout::MONITOR_MESSAGE_LINE); }
    // The progress text as it reaches the message line: on its paint timer.
    static std::string progressShown() {
        const std::string before = message();
        ui::ProcessEventsFor(2000, [&] { return message() != before; });
        return message();
    }
    static bool done() { return (app.linkStatus & LINK_DOWNLOAD_DONE) != 0; }

    int master_ = -1;
    int slave_ = -1;
};

TEST_F(DownloadFixture, StartClearsTheStoreAndRequestsTheDownload) {
    fillStore(4, 0x07, 5, [](int32_t, int) { return 1.0; });
    app.quitPending = true;
    ui::ClearPopupLog();
    start();
    EXPECT_TRUE(app.downloadPending);
    EXPECT_FALSE(app.quitPending);
    EXPECT_EQ(store.recordCount, 0);
    EXPECT_EQ(store.valueCount, 0);
    EXPECT_EQ(message(), "Downloading.");
    EXPECT_TRUE(ui::PopupLog().empty());

    // Only the commit event acts.
    store.recordCount = 3;
    cStartCallBack(0, 0, ui::EVENT_VAL_CHANGED, nullptr, 0, 0);
    cEndCallBack(0, 0, ui::EVENT_LEFT_CLICK, nullptr, 0, 0);
    EXPECT_EQ(store.recordCount, 3);
    EXPECT_FALSE(app.quitPending);
}

// Without a logger nothing could arrive: clearing would only lose the records (and the chart kept
// showing them while the table was wiped).
TEST_F(DownloadFixture, StartWithoutALoggerClearsNothingAndSaysSo) {
    fillStore(4, 0x07, 5, [](int32_t, int) { return 1.0; });
    app.linkStatus = LINK_DOWNLOAD_DONE;
    unplug();
    ui::ClearPopupLog();
    start();
    EXPECT_FALSE(app.downloadPending);
    EXPECT_EQ(store.recordCount, 5);
    EXPECT_EQ(store.valueCount, 15);
    EXPECT_TRUE(done());
    EXPECT_NE(message().find("No logger is attached"), std::string::npos) << message();
    EXPECT_TRUE(ui::PopupLog().empty());
}

TEST_F(DownloadFixture, ProgressPerRecordThenCompletionDrawsTheChart) {
    beginDownload(4, 0x07, 9, 1000, 60);
    receive({235, 456, 1200, 0, 0});
    EXPECT_EQ(message(), "Downloading.") << "not written line by line";
    EXPECT_EQ(progressShown(), ">>> 3/1 points/records.");
    EXPECT_FALSE(done());
    receive({236, 457, 1201, 0, 0});
    EXPECT_EQ(progressShown(), ">>> 6/2 points/records.");
    receive({237, 458, 1202, 0, 0});

    EXPECT_TRUE(done());
    EXPECT_EQ(message(), "Download complete.");
    ui::ProcessEventsFor(3 * progressPaintMs);
    EXPECT_EQ(message(), "Download complete.") << "the last progress text must not come back over it";
    EXPECT_EQ(store.recordCount, 3);
    EXPECT_EQ(store.recordTimes[0], 1000u);
    EXPECT_EQ(store.recordTimes[1], 1060u);
    EXPECT_EQ(store.recordTimes[2], 1120u);
    ASSERT_EQ(plot()->graphCount(), 3);
    EXPECT_EQ(plot()->graph(2)->data()->size(), 3);
    EXPECT_EQ(table.tableStale, 1);

    // A record beyond the announced count is still kept, and completes again.
    app.linkStatus = 0;
    receive({238, 459, 1203, 0, 0});
    EXPECT_EQ(store.recordCount, 4);
    EXPECT_TRUE(done());
    EXPECT_EQ(plot()->graph(0)->data()->size(), 4);
}

TEST_F(DownloadFixture, TimeStampsWrapLikeTheLoggersClock) {
    beginDownload(1, 0x01, 100, 0xFFFFFF88u, 60);
    for (int i = 0; i < 4; ++i) receive({200 + i, 0, 0, 0, 0});
    EXPECT_EQ(store.recordTimes[1], 0xFFFFFFC4u);
    EXPECT_EQ(store.recordTimes[2], 0u);
    EXPECT_EQ(store.recordTimes[3], 60u);
}

TEST_F(DownloadFixture, NoAnnouncedCountCompletesOnTheFirstRecord) {
    beginDownload(2, 0x03, 0, 0, 60);
    receive({200, 500, 0, 0, 0});
    EXPECT_TRUE(done());
}

TEST_F(DownloadFixture, EndChartsWhatArrivedAndAsksTheLoggerToStop) {
    beginDownload(2, 0x03, 200, 0, 60);
    receive({200, 500, 0, 0, 0});
    receive({201, 501, 0, 0, 0});
    app.downloadPending = true;  // End leaves a request still waiting alone
    cEndCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);

    EXPECT_TRUE(app.quitPending);
    EXPECT_TRUE(app.downloadPending);
    EXPECT_FALSE(done());
    EXPECT_EQ(message(), "Download stopped.");
    ASSERT_EQ(plot()->graphCount(), 2);
    EXPECT_EQ(plot()->graph(0)->data()->size(), 2);
    // Lines still on their way are appended.
    receive({202, 502, 0, 0, 0});
    EXPECT_EQ(store.recordCount, 3);
}

TEST_F(DownloadFixture, StartDuringLiveMonitoringStopsItAndKeepsTheReadings) {
    fillStore(2, 0x03, 5, [](int32_t i, int) { return i; });
    app.linkStatus = LINK_IDENTIFIED | LINK_STATUS_READ | LINK_LIVE;
    app.downloadPending = true;
    ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_START_BUTTON, ui::Attr::Caption, "Stop");
    ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_LIVE_INDICATOR, ui::Attr::Visible, 1);

    start();
    EXPECT_EQ(app.linkStatus, LINK_IDENTIFIED | LINK_STATUS_READ);
    EXPECT_TRUE(app.quitPending);
    EXPECT_FALSE(app.downloadPending);
    EXPECT_EQ(store.recordCount, 5);
    std::string caption;
    ui::GetCtrlAttribute(app.monitorPanel, layout::MONITOR_START_BUTTON, ui::Attr::Caption, &caption);
    EXPECT_EQ(caption, "Start");
    int visible = 1;
    ui::GetCtrlAttribute(app.monitorPanel, layout::MONITOR_LIVE_INDICATOR, ui::Attr::Visible, &visible);
    EXPECT_EQ(visible, 0);

    // The next press is a download again.
    start();
    EXPECT_TRUE(app.downloadPending);
    EXPECT_EQ(store.recordCount, 0);
}

TEST_F(DownloadFixture, SecondStartBeginsAfreshAfterACompleteDownload) {
    beginDownload(2, 0x03, 4, 0, 60);
    receive({200, 500, 0, 0, 0});
    receive({201, 501, 0, 0, 0});
    ASSERT_TRUE(done());
    // The records were never saved: Start asks first, and Discard lets it go on.
    ui::ClearPopupLog();
    ui::SetPopupResponder([](const ui::PopupRequest& request) {
        return ui::PopupAnswer{request.kind == ui::PopupRequest::Kind::Choice ? 2 : 0, ""};
    });
    beginDownload(2, 0x03, 4, 5000, 60);
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    EXPECT_EQ(ui::PopupLog()[0].kind, ui::PopupRequest::Kind::Choice);
    EXPECT_FALSE(done());
    EXPECT_EQ(store.recordCount, 0);
    EXPECT_EQ(store.valueCount, 0);
    receive({300, 600, 0, 0, 0});
    EXPECT_EQ(store.recordTimes[0], 5000u);
    EXPECT_EQ(progressShown(), ">>> 2/1 points/records.");
}

// A logger that sends more records than the layout holds: the store stops at its limit, the
// logger is asked to stop, and what arrived is charted once.
TEST_F(DownloadFixture, FullStoreStopsAppendingAndAsksTheLoggerToStop) {
    beginDownload(2, 0x01, 32400, 0, 10);  // one channel recorded: 16,560 records fit
    const int32_t limit = store.recordLimit;
    ASSERT_EQ(limit, 16560);
    for (int32_t i = 0; i < limit - 1; ++i) receive({200, 0, 0, 0, 0});
    EXPECT_FALSE(app.quitPending);
    EXPECT_FALSE(done());

    receive({201, 0, 0, 0, 0});
    EXPECT_EQ(store.recordCount, limit);
    EXPECT_TRUE(app.quitPending);
    EXPECT_TRUE(done()) << "the records that fit are complete and can be saved";
    EXPECT_EQ(plot()->graph(0)->data()->size(), limit);
    const std::string warning = message();
    EXPECT_FALSE(warning.empty());
    EXPECT_EQ(warning.rfind(">>>", 0), std::string::npos);

    // Further lines are dropped without a second completion.
    app.quitPending = false;
    app.linkStatus = 0;
    sendUserMessage("");
    receive({202, 0, 0, 0, 0});
    EXPECT_EQ(store.recordCount, limit);
    EXPECT_EQ(store.recordTimes[limit], 0u);
    EXPECT_TRUE(app.quitPending);
    EXPECT_FALSE(done());
    EXPECT_EQ(message(), warning);
}

TEST_F(DownloadFixture, DownloadThatExactlyFillsTheStoreCompletesNormally) {
    beginDownload(1, 0x01, 32400, 0, 10);
    for (int32_t i = 0; i < maxStoreRecords; ++i) receive({200, 0, 0, 0, 0});
    EXPECT_TRUE(done());
    EXPECT_FALSE(app.quitPending);
    EXPECT_EQ(message(), "Download complete.");

    receive({201, 0, 0, 0, 0});
    EXPECT_EQ(store.recordCount, maxStoreRecords);
    EXPECT_TRUE(app.quitPending);
    EXPECT_NE(message(), "Download complete.");
}

// The whole road: identification, status, Start, "D\r" on the next tick, the records, the chart.
TEST_F(DownloadFixture, DownloadsEveryRecordFromTheSimulatedLogger) {
    namespace sim = meltrix::sim;
    sim::Config config;
    config.deviceType = 4;
    config.points = 300;  // 100 records of three channels
    config.interval = 120;
    sim::Simulator logger(config);
    std::string error;
    ASSERT_TRUE(logger.start(&error)) << error;
    serial::setPortDevice(1, logger.slavePath());
    auto tick = [] {
        timeTickCallBack(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::EVENT_TIMER_TICK, nullptr, 0, 0);
    };

    linkState.comPort = 1;
    comPortInit(false);
    ASSERT_TRUE(linkState.portOpen);
    tick();
    ASSERT_TRUE(ui::ProcessEventsFor(3000, [] { return (app.linkStatus & LINK_IDENTIFIED) != 0; }));
    tick();
    ASSERT_TRUE(ui::ProcessEventsFor(3000, [] { return (app.linkStatus & LINK_STATUS_READ) != 0; }));
    ASSERT_EQ(linkState.loggerPointCount, 300);

    cStartCallBack(app.monitorPanel, layout::MONITOR_START_BUTTON, ui::EVENT_COMMIT, nullptr, 0, 0);
    tick();
    ASSERT_TRUE(ui::ProcessEventsFor(10000, [] { return (app.linkStatus & LINK_DOWNLOAD_DONE) != 0; }));
    EXPECT_EQ(logger.received(), "I\rM\rD\r");
    EXPECT_EQ(store.recordCount, 100);
    EXPECT_EQ(store.valueCount, 300);
    EXPECT_EQ(store.recordTimes[0], config.start);
    EXPECT_EQ(store.recordTimes[99], config.start + 99u * 120u);
    const sim::RawFields last = sim::recordFields(config, 99);
    EXPECT_NEAR(store.channelData[2][99], last[2] + 0.00001, 1e-9);
    EXPECT_EQ(plot()->graphCount(), 3);
    EXPECT_EQ(message(), "Download complete.");

    // A copy is in the downloads folder at once: the header and every record.
    const std::string kept = keptDownloads.lastKeptPath;
    ASSERT_EQ(kept.rfind(keptDownloadsFolder() + "/", 0), 0u) << kept;
    std::ifstream in(kept);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) ++lines;
    EXPECT_EQ(lines, 101);

    logger.stop();
    serial::CloseCom(1);
    serial::setPortDevice(1, "");
}

}  // namespace
