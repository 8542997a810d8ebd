// Record download: Start and Stop, progress, completion, End, the time stamps, the store's record
// limit, a logger without records, and whole downloads from the simulated logger.

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "../chart/ChartFixture.h"
#include "clock/Clock.h"
#include "data/Download.h"
#include "data/Recording.h"
#include "files/DataFile.h"
#include "files/KeptDownloads.h"
#include "platform/Serial.h"
#include "sim/Simulator.h"
#include "tests/support/SimulatedLogger.h"

namespace {

using testsupport::pollTick;
const auto tick = pollTick;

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
    static void beginDownload(int deviceType, int32_t mask, int32_t points, uint32_t startTime,
                              int32_t interval) {
        linkState.deviceType = static_cast<uint8_t>(deviceType);
        getDeviceAttributes();
        // The logger's status report, which the download takes its records' channels from.
        linkState.logChannelMask = mask;
        app.linkStatus |= LINK_STATUS_READ;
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

// Record lines nobody asked for: at start-up (a logger still sending what an interrupted download
// began), after a file was opened, and during live monitoring. None becomes a record.
TEST_F(DownloadFixture, RecordLinesNoDownloadAskedForAreIgnored) {
    linkState.deviceType = 2;
    getDeviceAttributes();
    store.logChannelMask = 0x03;
    linkState.loggerPointCount = 10;
    parseLine("d 200 300");
    parseLine("d 201 301");
    EXPECT_EQ(store.recordCount, 0);
    EXPECT_EQ(store.valueCount, 0);
    EXPECT_EQ(download.strayRecords, 2);
    EXPECT_FALSE(app.linkStatus & LINK_DOWNLOAD_DONE);
    EXPECT_NE(message().find(">>>"), 0u) << "no phantom download's progress";

    fillStore(7, 0x1F, 5, [](int32_t i, int c) { return i + c; });
    noteRecordsFile("/tmp/opened.csv", true, "");
    parseLine("d 1 2 3 4 5");
    EXPECT_EQ(store.recordCount, 5);

    store.recording.origin = RecordsOrigin::Live;
    app.linkStatus |= LINK_LIVE;
    const uint32_t last = store.recordTimes[4];
    parseLine("d 1 2 3 4 5");
    EXPECT_EQ(store.recordCount, 5);
    EXPECT_EQ(store.recordTimes[4], last);
    app.linkStatus &= static_cast<uint8_t>(~LINK_LIVE);
}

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

    // A record beyond the announced count is still kept, completes again and is charted soon.
    app.linkStatus = 0;
    receive({238, 459, 1203, 0, 0});
    EXPECT_EQ(store.recordCount, 4);
    EXPECT_TRUE(done());
    EXPECT_TRUE(ui::ProcessEventsFor(2000, [] { return plot()->graph(0)->data()->size() == 4; }));
}

// Each record beyond the announced count used to redraw the whole chart, so a long tail froze the
// window for a time that grew with the square of its length. They now share one redraw per
// interval.
TEST_F(DownloadFixture, RecordsBeyondTheAnnouncedCountShareOneChartRedraw) {
    beginDownload(2, 0x03, 4, 0, 60);
    receive({200, 500, 0, 0, 0});
    receive({201, 501, 0, 0, 0});
    ASSERT_TRUE(done());
    int redraws = 0;
    auto countRedraw = [&redraws] {  // every full redraw marks the table stale
        if (table.tableStale) ++redraws;
        table.tableStale = 0;
    };
    countRedraw();
    redraws = 0;
    for (int i = 0; i < 2000; ++i) {
        receive({300, 600, 0, 0, 0});
        countRedraw();
    }
    EXPECT_EQ(redraws, 0) << "a redraw per extra record";
    EXPECT_EQ(message(), "Download complete.");
    ASSERT_TRUE(ui::ProcessEventsFor(2000, [] { return table.tableStale != 0; }));
    ui::ProcessEventsFor(2 * downloadRedrawIntervalMs);
    countRedraw();
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(plot()->graph(0)->data()->size(), 2002);

    // End charts at once; the redraw still queued then has nothing left to do.
    receive({301, 601, 0, 0, 0});
    cEndCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    countRedraw();
    ui::ProcessEventsFor(3 * downloadRedrawIntervalMs);
    countRedraw();
    EXPECT_EQ(redraws, 2);
    EXPECT_EQ(plot()->graph(0)->data()->size(), 2003);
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
    // Two records that arrived are unsaved records like those of a complete download.
    EXPECT_TRUE(done());
    EXPECT_EQ(message().rfind("Download stopped: 2 of 100 records arrived. The download is incomplete.", 0),
              0u)
        << message();
    ASSERT_EQ(plot()->graphCount(), 2);
    EXPECT_EQ(plot()->graph(0)->data()->size(), 2);
    // Lines still on their way are appended.
    receive({202, 502, 0, 0, 0});
    EXPECT_EQ(store.recordCount, 3);
}

// A logger that seemed silent but sends the rest after all: the download is whole, and a whole
// copy is kept beside the partial one.
TEST_F(DownloadFixture, RecordsAfterAnEarlyEndCompleteTheDownloadAfterAll) {
    beginDownload(2, 0x03, 8, 0, 60);
    receive({200, 500, 0, 0, 0});
    receive({201, 501, 0, 0, 0});
    endDownloadEarly(DownloadEnd::Silent);
    ASSERT_TRUE(done());
    const std::string partial = keptDownloads.lastKeptPath;
    EXPECT_NE(partial.find("_partial"), std::string::npos) << partial;
    EXPECT_NE(incompleteDownloadNote().find("2 of 4"), std::string::npos) << incompleteDownloadNote();
    receive({202, 502, 0, 0, 0});
    receive({203, 503, 0, 0, 0});
    EXPECT_EQ(incompleteDownloadNote(), "");
    EXPECT_EQ(message(), "Download complete.");
    EXPECT_NE(keptDownloads.lastKeptPath, partial);
    EXPECT_EQ(keptDownloads.lastKeptPath.find("_partial"), std::string::npos) << keptDownloads.lastKeptPath;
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

// Whatever channels a logger records, all of its 32,400 records fit.
TEST_F(DownloadFixture, EveryRecordingMaskKeepsAWholeDownload) {
    struct Case {
        int deviceType;
        int32_t mask;
        int field;       // the raw field recorded
        int channel;     // where the store keeps it
        double divisor;  // of its conversion
    };
    const Case cases[] = {
        {2, 0x01, 1, 1, 10}, {3, 0x02, 2, 2, 10}, {4, 0x01, 1, 1, 10}, {4, 0x04, 3, 3, 1},
        {5, 0x02, 2, 1, 10}, {8, 0x02, 2, 2, 10}, {9, 0x02, 2, 2, 10}, {7, 0x10, 5, 5, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.deviceType << ", mask " << c.mask);
        app.linkStatus &= static_cast<uint8_t>(~LINK_DOWNLOAD_DONE);  // the previous round's, as if saved
        beginDownload(c.deviceType, c.mask, 32400, 0, 10);
        std::array<int32_t, 5> fields{};
        for (int32_t i = 0; i < maxStoreRecords; ++i) {
            fields[c.field - 1] = i % 1000;
            receive(fields);
        }
        EXPECT_TRUE(done());
        EXPECT_FALSE(app.quitPending);
        EXPECT_EQ(message(), "Download complete.");
        EXPECT_EQ(store.recordCount, maxStoreRecords);
        EXPECT_EQ(store.recordTimes[maxStoreRecords - 1], 10u * (maxStoreRecords - 1));
        EXPECT_NEAR(store.channelData[c.channel - 1][maxStoreRecords - 1], 399 / c.divisor, 1e-3);
        EXPECT_NEAR(store.channelData[c.channel - 1][0], 0.0, 1e-3);
    }
    ui::ProcessEventsFor(10);
    EXPECT_TRUE(ui::PopupLog().empty());
}

// A logger that holds more than the store can keep: the store stops at its limit, the logger is
// asked to stop, and a pop-up says how many records were kept and how many were not.
TEST_F(DownloadFixture, FullStoreStopsAppendingAndSaysHowManyRecordsWereNotKept) {
    struct Case {
        const char* what;
        int32_t mask;
        int32_t reported;  // values by the status report
        int32_t extra;     // lines that arrive after the store is full
        int32_t notKept;
    };
    const Case cases[] = {
        {"reported more records than fit", 0x01, 40000, 3, 7600},
        {"sends more records than it reported", 0x03, 32400, 5, 5},
        // They keep coming for a while after the stop went out: every one of them is counted.
        {"sends 100,000 more while the stop is on its way", 0x03, 32400, 100000, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::ClearPopupLog();
        linkState.reportedPointCount = c.reported;
        app.linkStatus &= static_cast<uint8_t>(~LINK_DOWNLOAD_DONE);  // the previous round's, as if saved
        beginDownload(2, c.mask, std::min(c.reported, maxStoreRecords), 0, 10);
        for (int32_t i = 0; i < maxStoreRecords; ++i) receive({200, 300, 0, 0, 0});
        EXPECT_FALSE(app.quitPending);
        EXPECT_TRUE(done()) << "the records that fit are complete and can be saved";

        for (int32_t i = 0; i < c.extra; ++i) {
            receive({201, 301, 0, 0, 0});
            if (i % 10000 == 9999) ui::ProcessEventsFor(5);  // lines arrive between paints
        }
        EXPECT_EQ(store.recordCount, maxStoreRecords);
        EXPECT_TRUE(app.quitPending);
        EXPECT_EQ(message(), "Record store full: download stopped, later records are not kept.");
        ASSERT_TRUE(ui::ProcessEventsFor(2000, [] { return !ui::PopupLog().empty(); }));
        ui::ProcessEventsFor(3 * downloadRedrawIntervalMs);
        EXPECT_EQ(plot()->graph(0)->data()->size(), maxStoreRecords);

        // Further lines are dropped; the pop-up came once.
        app.quitPending = false;
        receive({202, 302, 0, 0, 0});
        EXPECT_TRUE(app.quitPending);
        ui::ProcessEventsFor(10);
        ASSERT_EQ(ui::PopupLog().size(), 1u);
        const ui::PopupRequest& popup = ui::PopupLog()[0];
        EXPECT_EQ(popup.kind, ui::PopupRequest::Kind::Message);
        EXPECT_EQ(popup.title, "Record store full");
        EXPECT_NE(popup.message.find("Records kept: 32400\n"), std::string::npos) << popup.message;
        EXPECT_NE(popup.message.find("Records not kept: " + std::to_string(c.notKept)), std::string::npos)
            << popup.message;
    }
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

// A logger that holds no records sends none: the download ends at once instead of showing itself
// running for ever, whether the status was read before Start or arrives after it.
TEST_F(DownloadFixture, LoggerWithoutRecordsEndsTheDownloadAtOnce) {
    fillStore(2, 0x03, 5, [](int32_t i, int) { return i; });
    updateMonitorChart();
    ASSERT_GT(plot()->graphCount(), 0);
    app.linkStatus = LINK_IDENTIFIED | LINK_STATUS_READ;
    beginDownload(2, 0x03, 0, 0, 60);
    EXPECT_EQ(message(), "The logger holds no records.");
    EXPECT_EQ(plot()->graphCount(), 0) << "the old curves stay on the chart";
    EXPECT_TRUE(app.downloadPending) << "the logger is still asked";
    EXPECT_FALSE(done());
    // Should it have taken records since its report, they still arrive and complete.
    receive({200, 500, 0, 0, 0});
    EXPECT_TRUE(done());

    app.linkStatus = LINK_IDENTIFIED;
    for (int32_t points : {10, 0}) {
        SCOPED_TRACE(points);
        beginDownload(2, 0x03, 7, 0, 60);
        EXPECT_EQ(message(), "Downloading.");
        linkState.loggerPointCount = points;
        updateSchedule();
        EXPECT_EQ(message() == "The logger holds no records.", points == 0) << message();
    }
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
    ASSERT_NO_FATAL_FAILURE(testsupport::identifySimulatedLogger(logger));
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

    testsupport::closeSimulatedLogger(&logger);
}

// An imperial five-channel logger read by a day-month-year program: every label around the
// numbers says what they are.
TEST_F(DownloadFixture, ImperialFiveChannelDownloadIsLabelledInFahrenheitAndTheDateOrder) {
    namespace sim = meltrix::sim;
    setUiText("Sensor-1", "Temp");
    setUiText("Sensor-2", "Hum");
    setUiText("Sensor-5", "Wind");
    local.dateFormat = 1;
    sim::Config config;
    config.deviceType = 10;
    config.unit = 'F';
    config.points = 50;  // 10 records of five channels
    config.interval = 60;
    sim::Simulator logger(config);
    std::string error;
    ASSERT_TRUE(logger.start(&error)) << error;
    ASSERT_NO_FATAL_FAILURE(testsupport::downloadFromSimulatedLogger(logger));
    ASSERT_EQ(store.recordCount, 10);
    EXPECT_EQ(store.unitCode, 'F');

    std::string caption;
    ui::GetCtrlAttribute(app.monitorPanel, layout::MONITOR_READOUT_3, ui::Attr::Caption, &caption);
    EXPECT_EQ(caption, "Temp (°F)");
    EXPECT_EQ(ui::GetAxisName(app.monitorPanel, layout::MONITOR_CHART, ui::Axis::Right),
              "Wind (m/s)/Temp (°F)/Hum (%RH)");
    std::string date;
    std::string time;
    local.dateFormat = 1;
    cRtc2Rtc(config.start, &date, &time);
    EXPECT_EQ(ui::GetXLabel(app.monitorPanel, layout::MONITOR_CHART, 0.0), date + "\n" + time);
    EXPECT_EQ(readout(layout::MONITOR_READOUT_DATE), date);
    testsupport::closeSimulatedLogger(&logger);
}

TEST_F(DownloadFixture, SimulatedLoggerWithoutRecordsEndsTheDownloadAtOnce) {
    namespace sim = meltrix::sim;
    sim::Config config;
    config.points = 0;
    sim::Simulator logger(config);
    std::string error;
    ASSERT_TRUE(logger.start(&error)) << error;
    ASSERT_NO_FATAL_FAILURE(testsupport::identifySimulatedLogger(logger));
    ASSERT_EQ(linkState.loggerPointCount, 0);
    // A logger with nothing to send is not one that stopped answering.
    const int savedLimit = std::exchange(downloadTuning.silenceLimitMs, 50);

    cStartCallBack(app.monitorPanel, layout::MONITOR_START_BUTTON, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(message(), "The logger holds no records.");
    tick();
    ASSERT_TRUE(ui::ProcessEventsFor(3000, [&logger] { return logger.received() == "I\rM\rD\r"; }));
    ui::ProcessEventsFor(200);
    downloadTuning.silenceLimitMs = savedLimit;
    EXPECT_EQ(store.recordCount, 0);
    EXPECT_EQ(message(), "The logger holds no records.");
    testsupport::closeSimulatedLogger(&logger);
}

// A two- and a three-channel logger recording one channel hold 32,400 records; every one of them
// arrives through the pseudo-terminal and is in the saved file.
TEST_F(DownloadFixture, OneChannelOfAMultiChannelLoggerDownloadsAndSavesInFull) {
    namespace sim = meltrix::sim;
    char folder[] = "/tmp/meltrix-download-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    for (int deviceType : {2, 4}) {
        SCOPED_TRACE(deviceType);
        sim::Config config;
        config.deviceType = deviceType;
        config.mask = 0x01;
        config.points = 32400;
        config.interval = 10;
        sim::Simulator logger(config);
        std::string error;
        ASSERT_TRUE(logger.start(&error)) << error;
        ASSERT_NO_FATAL_FAILURE(testsupport::identifySimulatedLogger(logger));
        ASSERT_EQ(store.logChannelMask, 0x01);
        ASSERT_EQ(linkState.loggerPointCount, 32400);
        app.linkStatus &= static_cast<uint8_t>(~LINK_DOWNLOAD_DONE);  // the previous round's

        cStartCallBack(app.monitorPanel, layout::MONITOR_START_BUTTON, ui::EVENT_COMMIT, nullptr, 0, 0);
        tick();
        ASSERT_TRUE(ui::ProcessEventsFor(120000, [] { return (app.linkStatus & LINK_DOWNLOAD_DONE) != 0; }));
        ui::ProcessEventsFor(200);  // anything the logger sent beyond its records
        EXPECT_EQ(store.recordCount, maxStoreRecords);
        EXPECT_EQ(message(), "Download complete.");
        EXPECT_FALSE(app.quitPending);
        const sim::RawFields last = sim::recordFields(config, maxStoreRecords - 1);
        EXPECT_NEAR(store.channelData[0][maxStoreRecords - 1], last[0] / 10.0 + 0.00001, 1e-9);
        EXPECT_EQ(plot()->graph(0)->data()->size(), maxStoreRecords);
        testsupport::closeSimulatedLogger(&logger);

        const std::string path = std::string(folder) + "/type" + std::to_string(deviceType) + ".csv";
        ASSERT_TRUE(saveDataFile(path, &error)) << error;
        std::ifstream file(path);
        std::string line;
        std::string lastLine;
        int lines = 0;
        while (std::getline(file, line)) {
            ++lines;
            lastLine = line;
        }
        EXPECT_EQ(lines, 1 + maxStoreRecords);
        EXPECT_EQ(lastLine.rfind("32400\t", 0), 0u) << lastLine;
        std::remove(path.c_str());
    }
    ::rmdir(folder);
}

}  // namespace

namespace {

// A download cut short three ways: the records that arrived are unsaved records like any other
// (Exit asks), a copy named partial is kept, the message line says how many of how many came,
// and a logger that can still hear is told to stop.
TEST_F(DownloadFixture, ADownloadEndedEarlyIsGuardedKeptAndTold) {
    namespace sim = meltrix::sim;
    enum class Way { End, Exit, HangUp, Silent };
    const struct {
        const char* name;
        Way way;
        const char* told;  // in the message line
        bool stopSent;
    } cases[] = {
        {"End", Way::End, "Download stopped: ", true},
        // Exit in the middle of a download (answered Cancel here); the program's end sends the
        // stop command at once, with no poll tick to come.
        {"Exit", Way::Exit, "Download stopped: ", true},
        {"hang-up", Way::HangUp, "The line to the logger was lost: 5 of 40 records", false},
        {"silent logger", Way::Silent, "The logger stopped answering: 5 of 40 records", true},
    };
    const int savedLimit = downloadTuning.silenceLimitMs;
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!std::exchange(first, false)) {
            TearDown();
            SetUp();
        }
        downloadTuning.silenceLimitMs = 400;
        sim::Config config;
        config.deviceType = 2;
        config.points = 80;  // 40 records of two channels
        if (c.way == Way::End || c.way == Way::Exit) config.baud = 2400;
        if (c.way == Way::HangUp) config.faults.hangupAfter = 5;
        if (c.way == Way::Silent) config.faults.silenceAfter = 5;
        sim::Simulator logger(config);
        std::string error;
        ASSERT_TRUE(logger.start(&error)) << error;
        ASSERT_NO_FATAL_FAILURE(testsupport::identifySimulatedLogger(logger));
        cStartCallBack(app.monitorPanel, layout::MONITOR_START_BUTTON, ui::EVENT_COMMIT, nullptr, 0, 0);
        tick();
        if (c.way == Way::End || c.way == Way::Exit) {
            ASSERT_TRUE(ui::ProcessEventsFor(20000, [] { return store.recordCount >= 3; }));
            if (c.way == Way::End) cEndCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
            if (c.way == Way::Exit) requestExit();
        }
        ASSERT_TRUE(ui::ProcessEventsFor(20000, [] {
            return done() && message().find("incomplete") != std::string::npos;
        })) << message();
        const int32_t arrived = store.recordCount;
        const std::string told = message();
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
        EXPECT_NE(told.find("incomplete"), std::string::npos) << told;
        ASSERT_GT(arrived, 0);
        EXPECT_LT(arrived, 40);

        const std::string kept = keptDownloads.lastKeptPath;
        EXPECT_NE(kept.find("_partial"), std::string::npos) << kept;
        EXPECT_NE(told.find(kept), std::string::npos) << told;
        // The report's download line says so too.
        EXPECT_NE(
            store.recording.downloadTime.find("(incomplete download: " + std::to_string(arrived) + " of 40"),
            std::string::npos)
            << store.recording.downloadTime;
        std::ifstream in(kept);
        int lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        EXPECT_EQ(lines, arrived + 1);

        if (c.stopSent) {
            if (c.way == Way::Exit) {
                stopLoggerAtOnce();
            } else {
                tick();
            }
            ASSERT_TRUE(ui::ProcessEventsFor(10000, [&] {
                const auto lines = logger.commandLines();
                return std::find(lines.begin(), lines.end(), "Q") != lines.end();
            }));
        }

        // Exit asks first; Cancel keeps the program and the records.
        ui::ClearPopupLog();
        ui::SetPopupResponder([](const ui::PopupRequest& request) {
            ui::PopupAnswer answer;
            answer.result = request.kind == ui::PopupRequest::Kind::Choice ? 3 : 0;
            return answer;
        });
        const int32_t records = store.recordCount;
        requestExit();
        ui::SetPopupResponder([](const ui::PopupRequest&) { return ui::PopupAnswer{}; });
        ASSERT_EQ(ui::PopupLog().size(), 1u);
        EXPECT_EQ(ui::PopupLog()[0].kind, ui::PopupRequest::Kind::Choice);
        EXPECT_EQ(ui::PopupLog()[0].buttons.size(), 3u);
        EXPECT_EQ(store.recordCount, records);
        EXPECT_TRUE(done());
        // Records still on their way do not overwrite what the message line says.
        EXPECT_EQ(message(), told);

        // Saved, the file's message says it holds an incomplete download.
        const std::string saved = keptDownloadsFolder() + "/../saved-partial.csv";
        ui::SetPopupResponder([&saved](const ui::PopupRequest& request) {
            ui::PopupAnswer answer;
            if (request.kind == ui::PopupRequest::Kind::FileSelect) {
                answer.result = ui::FILE_SELECT_NEW;
                answer.text = saved;
            }
            return answer;
        });
        cSaveFileCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
        ui::SetPopupResponder([](const ui::PopupRequest&) { return ui::PopupAnswer{}; });
        EXPECT_NE(
            message().find("(incomplete download: " + std::to_string(store.recordCount) + " of 40 records)"),
            std::string::npos)
            << message();
        EXPECT_FALSE(done());
        testsupport::closeSimulatedLogger(&logger);
    }
    downloadTuning.silenceLimitMs = savedLimit;
}

}  // namespace
