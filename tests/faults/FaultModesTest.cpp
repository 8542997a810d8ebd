// The program's core against a logger that misbehaves on purpose, over a real pseudo-terminal:
// whatever the line does, the program keeps running, keeps every record that arrived, says what
// happened on the message line and finds the logger again when it comes back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/Vrel.h"
#include "data/Download.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "output/Table.h"
#include "platform/QtAccess.h"
#include "platform/Serial.h"
#include "platform/Table.h"
#include "platform/Ui.h"
#include "qcustomplot.h"
#include "sim/Simulator.h"

namespace sim = meltrix::sim;

namespace {

constexpr int waitMs = 20000;

// A callback that never returns would stop the test where it stands; end the run instead, so a
// hang fails here rather than at the test runner's time limit.
class Watchdog {
  public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                  std::fprintf(stderr, "the program hung: test still running after %lld s\n",
                               static_cast<long long>(limit.count()));
                  std::_Exit(3);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

void tick() {
    timeTickCallBack(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::EVENT_TIMER_TICK, nullptr, 0, 0);
}

std::string messageLine() {
    std::string text;
    ui::GetCtrlVal(app.monitorPanel, layout::MONITOR_MESSAGE_LINE, &text);
    return text;
}

// Waits with the event loop running: the program writes and reads only while it turns.
bool waitUntil(const std::function<bool()>& done, int ms = waitMs) {
    return ui::ProcessEventsFor(ms, done);
}

// The event loop still turns: a timer set now fires.
bool responsive() {
    bool fired = false;
    ui::CallLater(1, [&fired] { fired = true; });
    return waitUntil([&fired] { return fired; }, 3000);
}

void pointPortsNowhere() {
    for (int port = 1; port <= serial::maxPorts; ++port) {
        serial::setPortDevice(port, "/nonexistent/meltrix-fault-port-" + std::to_string(port));
        serial::CloseCom(port);
    }
}

// What the store must hold for record `index` of a two- or three-channel logger: temperatures and
// humidity in tenths, the third field whole, each plus the store's small offset.
struct ChannelRule {
    int channel;
    int field;
    double divisor;
};
std::vector<ChannelRule> rulesFor(int deviceType) {
    if (deviceType == 4) return {{1, 1, 10}, {2, 2, 10}, {3, 3, 1}};
    return {{1, 1, 10}, {2, 2, 10}};
}

class FaultModes : public ::testing::Test {
  protected:
    void SetUp() override {
        resetAppState();
        resetLinkState();
        resetDownloadState();
        ASSERT_TRUE(allocateStore());
        resetStore();
        clearLoggedData();
        clearUiTexts();
        setUiText("WARN1", "Port problem");
        setUiText("ERROR1", "No logger found on any serial port.");
        setUiText("WARN2", "No logger answers.");
        setUiText("WARN3", "Downloaded records are not saved yet.");
        setUiText("WARN4", "Downloading records.");
        setUiText("WARN5", "Download ended by the user.");
        setUiText("MSG1", "Logger identified.");
        setUiText("MSG3", "Download complete.");
        setUiText("Points", "Points");
        setUiText("Records", "Records");
        app.monitorPanel = ui::LoadPanel(0, layout::PANEL_MONITOR);
        app.tablePanel = ui::LoadPanel(0, layout::PANEL_TABLE);
        ASSERT_GT(app.monitorPanel, 0);
        ASSERT_GT(app.tablePanel, 0);
        app.storeReady = true;
        ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerEnabled, 0);
        pointPortsNowhere();
        ui::ClearPopupLog();
        ui::SetPopupResponder([](const ui::PopupRequest&) { return ui::PopupAnswer{}; });
        folder = std::filesystem::temp_directory_path() / ("meltrix-faults-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }

    void TearDown() override {
        if (HasFailure() && simulator) {
            // What the logger saw and did, to tell a program fault from a test fault.
            const std::vector<std::string> events = simulator->events();
            const std::size_t from = events.size() > 40 ? events.size() - 40 : 0;
            for (std::size_t i = from; i < events.size(); ++i)
                std::fprintf(stderr, "  logger: %s\n", events[i].c_str());
        }
        simulator.reset();
        pointPortsNowhere();
        ui::DiscardPanel(app.tablePanel);
        ui::DiscardPanel(app.monitorPanel);
        ui::SetPopupResponder({});
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    // A logger of `config` behind a fixed device path, as a USB adapter that comes and goes keeps
    // its name; port 1 is that path.
    void attach(sim::Config config) {
        config.link = (folder / "ttyLOGGER").string();
        this->config = config;
        simulator = std::make_unique<sim::Simulator>(config);
        std::string error;
        ASSERT_TRUE(simulator->start(&error)) << error;
        serial::setPortDevice(1, config.link);
        comPortInit(false);
        ASSERT_TRUE(linkState.portOpen);
    }

    // Identification and status come first, one tick each.
    void identify() {
        tick();
        ASSERT_TRUE(waitUntil([] { return (app.linkStatus & LINK_IDENTIFIED) != 0; })) << "no identification";
        EXPECT_EQ(linkState.deviceType, config.deviceType);
        EXPECT_EQ(linkState.loggerId, config.loggerId);
        tick();
        ASSERT_TRUE(waitUntil([] { return (app.linkStatus & LINK_STATUS_READ) != 0; })) << "no status";
        EXPECT_EQ(linkState.sampleInterval, config.interval);
        EXPECT_EQ(linkState.logStartTime, config.start);
    }

    void startDownload() {
        cStartCallBack(app.monitorPanel, layout::MONITOR_START_BUTTON, ui::EVENT_COMMIT, nullptr, 0, 0);
        tick();  // sends "D\r"
    }

    uint32_t heldRecords() const {
        return sim::heldRecords(config.points,
                                config.mask.value_or(sim::modelInfo(config.deviceType)->channelSet));
    }

    // Every record in the store is the one the logger sent at that position, time stamp included.
    void expectStoreHoldsTheLoggersRecords(int32_t count) {
        ASSERT_EQ(store.recordCount, count);
        const std::vector<ChannelRule> rules = rulesFor(config.deviceType);
        EXPECT_EQ(store.valueCount, count * static_cast<int32_t>(rules.size()));
        for (int32_t i = 0; i < count; ++i) {
            const sim::RawFields fields = sim::recordFields(config, static_cast<uint32_t>(i));
            ASSERT_EQ(store.recordTimes[i],
                      config.start + static_cast<uint32_t>(config.interval) * static_cast<uint32_t>(i))
                << "record " << i;
            for (const ChannelRule& rule : rules) {
                ASSERT_DOUBLE_EQ(store.channelData[rule.channel - 1][i],
                                 fields[rule.field - 1] / rule.divisor + 0.00001)
                    << "record " << i << ", channel " << rule.channel;
            }
        }
    }

    std::filesystem::path folder;
    sim::Config config;
    std::unique_ptr<sim::Simulator> simulator;
    Watchdog watchdog{std::chrono::seconds(180)};
};

// Faults on the wire that a complete download must ride out.
struct WireFault {
    const char* name;
    int deviceType;
    int32_t points;
    void (*set)(sim::Faults&);
};

TEST_F(FaultModes, DownloadCompletesWithEveryRecordWhateverTheWireDoes) {
    const WireFault cases[] = {
        // Pauses longer than the port's one-second time-out inside a line.
        {"split lines", 2, 8,
         [](sim::Faults& f) {
             f.splitPieces = 2;
             f.splitPauseMs = 1200;
         }},
        {"bursts of lines", 4, 300, [](sim::Faults& f) { f.burstLines = 16; }},
        {"line feed after carriage return", 2, 120, [](sim::Faults& f) { f.lineFeedAfterCr = true; }},
        {"apostrophe records", 2, 120, [](sim::Faults& f) { f.apostropheRecords = true; }},
        {"over-long lines", 2, 120,
         [](sim::Faults& f) {
             f.overlongLineEvery = 5;
             f.overlongLineLength = 2500;
         }},
        {"over-long tokens", 4, 120, [](sim::Faults& f) { f.overlongTokenLength = 70; }},
        {"garbage between lines", 2, 120, [](sim::Faults& f) { f.garbageEvery = 2; }},
    };
    for (const WireFault& fault : cases) {
        SCOPED_TRACE(fault.name);
        TearDown();
        SetUp();
        sim::Config c;
        c.deviceType = fault.deviceType;
        c.points = fault.points;
        c.seed = 7;
        fault.set(c.faults);
        ASSERT_NO_FATAL_FAILURE(attach(c));
        ASSERT_NO_FATAL_FAILURE(identify());

        startDownload();
        const auto all = static_cast<int32_t>(heldRecords());
        ASSERT_TRUE(waitUntil([] { return (app.linkStatus & LINK_DOWNLOAD_DONE) != 0; }))
            << store.recordCount << " of " << all << " records";
        ASSERT_TRUE(waitUntil([&] { return !simulator->state().downloading; }, 5000));
        waitUntil([] { return false; }, 200);  // nothing more may arrive
        ASSERT_NO_FATAL_FAILURE(expectStoreHoldsTheLoggersRecords(all));
        EXPECT_EQ(messageLine(), "Download complete.");
        // Garbage and broken lines draw no answer: the logger heard only the program's requests.
        EXPECT_EQ(simulator->commandLines(), (std::vector<std::string>{"I", "M", "D"}));
        EXPECT_TRUE(linkState.portOpen);
        EXPECT_TRUE(responsive());
    }
}

TEST_F(FaultModes, SilenceMidDownloadKeepsWhatArrivedUntilTheUserEndsIt) {
    sim::Config c;
    c.points = 120;
    c.faults.silenceAfter = 23;
    ASSERT_NO_FATAL_FAILURE(attach(c));
    ASSERT_NO_FATAL_FAILURE(identify());
    startDownload();
    ASSERT_TRUE(waitUntil([&] { return simulator->state().downloadStalled; }, 10000));
    ASSERT_TRUE(waitUntil([] { return store.recordCount == 23; }));

    // Well within the silence limit the poll goes on and the progress stays in view.
    for (int i = 0; i < 5; ++i) {
        tick();
        waitUntil([] { return false; }, 50);
    }
    EXPECT_EQ(messageLine(), ">>> 46/23 Points/Records.");
    EXPECT_EQ(app.linkStatus & LINK_DOWNLOAD_DONE, 0);

    // Ended by the user, the records are an incomplete download, unsaved like any other.
    cEndCallBack(app.monitorPanel, layout::MONITOR_END_BUTTON, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(
        messageLine().rfind("Download stopped: 23 of 60 records arrived. The download is incomplete.", 0), 0u)
        << messageLine();
    EXPECT_NE(app.linkStatus & LINK_DOWNLOAD_DONE, 0);
    tick();  // sends "Q\r"
    ASSERT_TRUE(waitUntil([&] { return !simulator->state().downloading; }, 5000));
    ASSERT_NO_FATAL_FAILURE(expectStoreHoldsTheLoggersRecords(23));

    // The line itself is fine: the logger still answers.
    tTitle1CallBack(app.monitorPanel, layout::MONITOR_TITLE, ui::EVENT_LEFT_CLICK, nullptr, 0, 0);
    ASSERT_NO_FATAL_FAILURE(identify());
    EXPECT_EQ(store.recordCount, 23) << "identifying again keeps the records";
}

TEST_F(FaultModes, HangUpMidDownloadKeepsTheRecordsAndTheLoggerIsFoundWhenBack) {
    sim::Config c;
    c.points = 120;
    c.faults.hangupAfter = 25;
    c.faults.comeBackAfterMs = 1500;
    ASSERT_NO_FATAL_FAILURE(attach(c));
    ASSERT_NO_FATAL_FAILURE(identify());
    startDownload();
    ASSERT_TRUE(waitUntil([] { return !linkState.portOpen; })) << "the hang-up went unnoticed";
    EXPECT_EQ(simulator->state().hangups, 1u);
    ASSERT_NO_FATAL_FAILURE(expectStoreHoldsTheLoggersRecords(25));
    const std::string told = messageLine();
    EXPECT_NE(told.find("lost"), std::string::npos) << "message line: " << told;
    // What arrived is unsaved like a complete download: the next Start asks first.
    EXPECT_NE(app.linkStatus & LINK_DOWNLOAD_DONE, 0);

    // Ticks with the logger gone do no harm, and clicking the title too early finds nothing.
    for (int i = 0; i < 3; ++i) tick();
    tTitle1CallBack(app.monitorPanel, layout::MONITOR_TITLE, ui::EVENT_LEFT_CLICK, nullptr, 0, 0);
    EXPECT_FALSE(linkState.portOpen);
    ASSERT_FALSE(ui::PopupLog().empty());
    EXPECT_EQ(ui::PopupLog().back().title, "Port problem");
    EXPECT_EQ(store.recordCount, 25) << "a failed search keeps the records";
    EXPECT_TRUE(responsive());

    ASSERT_TRUE(waitUntil([&] { return simulator->state().ptyGeneration >= 2; }, 10000));
    tTitle1CallBack(app.monitorPanel, layout::MONITOR_TITLE, ui::EVENT_LEFT_CLICK, nullptr, 0, 0);
    ASSERT_TRUE(linkState.portOpen);
    ASSERT_NO_FATAL_FAILURE(identify());
    ui::ClearPopupLog();
    ui::SetPopupResponder([](const ui::PopupRequest& request) {
        ui::PopupAnswer answer;
        if (request.kind == ui::PopupRequest::Kind::Choice) answer.result = 2;  // Discard
        return answer;
    });
    startDownload();
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    EXPECT_EQ(ui::PopupLog()[0].kind, ui::PopupRequest::Kind::Choice);
    ASSERT_TRUE(waitUntil([] { return (app.linkStatus & LINK_DOWNLOAD_DONE) != 0; }));
    ASSERT_NO_FATAL_FAILURE(expectStoreHoldsTheLoggersRecords(static_cast<int32_t>(heldRecords())));
    EXPECT_EQ(messageLine(), "Download complete.");
}

// Unplugged in mid-download: what arrived stays, and is charted, tabled and saveable. The logger
// hangs up only once the program has read what it sent, as a real line delivers its bytes; the
// pseudo-terminal itself would throw unread bytes away.
TEST_F(FaultModes, HangUpAfterFiveRecordsLeavesThemChartedTabledAndSaveable) {
    sim::Config c;
    c.points = 120;
    c.faults.hangupAfter = 5;
    ASSERT_NO_FATAL_FAILURE(attach(c));
    ASSERT_NO_FATAL_FAILURE(identify());
    startDownload();
    ASSERT_TRUE(waitUntil([] { return !linkState.portOpen; })) << "the hang-up went unnoticed";
    ASSERT_NO_FATAL_FAILURE(expectStoreHoldsTheLoggersRecords(5));
    EXPECT_NE(messageLine().find("lost"), std::string::npos) << messageLine();

    auto* plot = qobject_cast<QCustomPlot*>(ui::qt::widgetOf(app.monitorPanel, layout::MONITOR_CHART));
    ASSERT_NE(plot, nullptr);
    ASSERT_EQ(plot->graphCount(), 2) << "the records are not charted";
    EXPECT_EQ(plot->graph(0)->data()->size(), 5);
    EXPECT_EQ(plot->graph(1)->data()->size(), 5);

    table.tableOpen = 1;
    updateTable();
    int rows = 0;
    ui::GetNumTableRows(app.tablePanel, layout::TABLE_DATA, &rows);
    EXPECT_EQ(rows, 5);
    std::string number;
    ui::GetTableCellVal(app.tablePanel, layout::TABLE_DATA, 5, 1, &number);
    EXPECT_EQ(number, "5");
    table.tableOpen = 0;

    const std::string path = (folder / "partial.csv").string();
    std::string error;
    ASSERT_TRUE(saveDataFile(path, &error)) << error;
    std::ifstream file(path);
    int lines = 0;
    for (std::string line; std::getline(file, line);) ++lines;
    EXPECT_EQ(lines, 1 + 5);
}

TEST_F(FaultModes, HangUpWhileIdleIsReportedOnceAndTheProgramStaysUsable) {
    sim::Config c;
    c.faults.comeBackAfterMs = 300;
    ASSERT_NO_FATAL_FAILURE(attach(c));
    ASSERT_NO_FATAL_FAILURE(identify());
    simulator->hangUp();
    ASSERT_TRUE(waitUntil([] { return !linkState.portOpen; }));
    const std::string told = messageLine();
    EXPECT_NE(told.find("lost"), std::string::npos) << "message line: " << told;
    // No flood of reports: the message is not rewritten while the device stays away.
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_MESSAGE_LINE, "");
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(messageLine(), "");

    ASSERT_TRUE(waitUntil([&] { return simulator->state().ptyGeneration >= 2; }, 10000));
    tTitle1CallBack(app.monitorPanel, layout::MONITOR_TITLE, ui::EVENT_LEFT_CLICK, nullptr, 0, 0);
    ASSERT_TRUE(linkState.portOpen);
    ASSERT_NO_FATAL_FAILURE(identify());
}

}  // namespace
