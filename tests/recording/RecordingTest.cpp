// Records keep what they are, whatever happens on the line: a logger swapped on the same adapter,
// Read ID after opening a file, a download after opening one, a file in Fahrenheit or in day-first
// dates, a file edited after it was read. The window, the saved file, the spreadsheet export and
// the report each say what the records are, against the simulated logger on a pseudo-terminal.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../chart/ChartFixture.h"
#include "analysis/ChartStatistics.h"
#include "data/Download.h"
#include "data/Recording.h"
#include "files/DataFile.h"
#include "files/KeptDownloads.h"
#include "files/SpreadsheetExport.h"
#include "platform/Hash.h"
#include "platform/Ini.h"
#include "platform/Serial.h"
#include "report/Report.h"
#include "sim/Simulator.h"

namespace {

namespace fs = std::filesystem;
namespace sim = meltrix::sim;

// Reads in binary mode so that comparisons and SHA-256 sums see the exact bytes on disk. A file
// that can't be opened gives an empty string instead of an error, so the caller's checks have to
// notice it.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the pdftotext tool through the shell and collects what it prints. Because 2>&1 merges the
// error stream, a missing tool or PDF comes back as message text, which shows up in the output of
// a failing check.
std::string pdfText(const std::string& path) {
    std::string out;
    FILE* pipe = ::popen(("pdftotext -layout '" + path + "' - 2>&1").c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    // fread may return a short block, so only the n bytes actually read are appended; a count of
    // zero, at the end of output or on error, ends the loop.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// Calls the poll timer's callback directly, so a test decides when a poll happens and need not
// wait for the timer.
void tick() {
    timeTickCallBack(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::EVENT_TIMER_TICK, nullptr, 0, 0);
}

// Both bits have to be set. Testing the masked value against zero would already succeed with one
// of them, before the logger's status has been read.
bool identifiedAndRead() {
    return (app.linkStatus & (LINK_IDENTIFIED | LINK_STATUS_READ)) == (LINK_IDENTIFIED | LINK_STATUS_READ);
}

// Each test drives the program through its own callbacks. The simulator and serial port 1 share
// one path, so stopping one simulator and starting another there looks like a different logger on
// the same adapter. Helpers that use ASSERT return only from themselves on failure; wrapping the
// call in ASSERT_NO_FATAL_FAILURE is what stops the test.
class Recording : public ChartFixture {
  protected:
    void SetUp() override {
        ChartFixture::SetUp();
        ini::IniFile file;
        ASSERT_TRUE(file.readFromFile(std::string(MELTRIX_SOURCE_DIR) + "/lang/english.lng"));
        // Texts are emptied before the English file is loaded, so the tests compare against the
        // shipped words with nothing left from earlier.
        clearUiTexts();
        for (const auto& section : file.sections()) {
            for (const auto& item : section.items) setUiText(item.name, item.value);
        }
        // Makes displayed dates year-first, for example 2026-03-05, which the day-first test
        // relies on.
        local.dateFormat = 2;
        // The process id keeps test processes running at the same time out of each other's files.
        // An id can be reused, so a leftover folder is removed first.
        folder = fs::path(MELTRIX_BINARY_DIR) / "test-data" / ("recording-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        link = (folder / "ttyUSB-adapter").string();
        // Answers popups without a user. The lambda reads csvPath and pdfPath when the popup
        // appears, so save() and report() must set them before calling the menu callback. Choices
        // are cancelled, so a question about replacing unsaved records leaves them in place.
        ui::SetPopupResponder([this](const ui::PopupRequest& request) {
            ui::PopupAnswer answer;
            if (request.kind == ui::PopupRequest::Kind::FileSelect) {
                answer.result = ui::FILE_SELECT_NEW;
                answer.text = request.pattern == "*.pdf" ? pdfPath : csvPath;
            }
            if (request.kind == ui::PopupRequest::Kind::Choice) answer.result = 3;  // Cancel
            return answer;
        });
    }

    // The logger pointer is null in tests that never plug one in. The port is closed and its
    // device cleared before the folder goes, and the error_code overload keeps a failed removal
    // from throwing during cleanup.
    void TearDown() override {
        if (logger) logger->stop();
        serial::CloseCom(1);
        serial::setPortDevice(1, "");
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        ChartFixture::TearDown();
    }

    // A logger on the adapter's path; the program reconnects to whatever answers there.
    void plugIn(int deviceType, const std::string& id, char unit = 'M') {
        sim::Config config;
        config.deviceType = deviceType;
        config.loggerId = id;
        config.unit = unit;
        // Points count readings over all channels, not records: a two-channel type 2 logger gets
        // 80 points, which download as 40 records.
        config.points = 40 * model::modelOf(deviceType).channels;
        config.interval = 60;
        config.link = link;
        // Assigning here destroys any earlier simulator, so a test that swaps loggers calls
        // unplug() first.
        logger = std::make_unique<sim::Simulator>(config);
        std::string error;
        ASSERT_TRUE(logger->start(&error)) << error;
    }

    void unplug() {
        logger->stop();
        // Gives the program up to five seconds to notice the loss and close the port. Going on
        // sooner could let waitForIdentification() return on flags still set for the previous
        // logger.
        ASSERT_TRUE(ui::ProcessEventsFor(5000, [] { return !linkState.portOpen; }));
    }

    void connect() {
        // The device path has to be mapped to port 1 before comPortInit() opens that port.
        serial::setPortDevice(1, link);
        linkState.comPort = 1;
        comPortInit(false);
        ASSERT_TRUE(linkState.portOpen);
        waitForIdentification();
    }

    // The ticks of the poll timer until the logger has told who it is and what it holds.
    static void waitForIdentification() {
        // Each round polls once, then handles events for at most a second, ending early when both
        // flags are set. Ten rounds bound the wait to about ten seconds.
        for (int i = 0; i < 10 && !identifiedAndRead(); ++i) {
            tick();
            ui::ProcessEventsFor(1000, identifiedAndRead);
        }
        ASSERT_TRUE(identifiedAndRead());
    }

    // Needs records that may be replaced: with an unsaved download in the store, the popup
    // responder cancels and the wait below times out.
    static void download() {
        // Clears the bit left by an earlier download, which would otherwise satisfy the wait at
        // once.
        app.linkStatus &= static_cast<uint8_t>(~LINK_DOWNLOAD_DONE);
        cStartCallBack(app.monitorPanel, layout::MONITOR_START_BUTTON, ui::EVENT_COMMIT, nullptr, 0, 0);
        tick();
        ASSERT_TRUE(ui::ProcessEventsFor(10000, [] { return (app.linkStatus & LINK_DOWNLOAD_DONE) != 0; }));
    }

    std::string save(const std::string& name) {
        csvPath = (folder / name).string();
        MMenuSaveCallBack(app.menuBar, layout::MENU_SAVE, nullptr, app.monitorPanel);
        return readFile(csvPath);
    }

    std::string report() {
        pdfPath = (folder / "report.pdf").string();
        // Removes the previous report, so a failed run can't be mistaken for a new one by reading
        // the old PDF.
        fs::remove(pdfPath);
        MMenuReportCallBack(app.menuBar, layout::MENU_REPORT, nullptr, app.monitorPanel);
        return pdfText(pdfPath);
    }

    static std::string status() { return readout(layout::MONITOR_STATUS_DISPLAY); }

    // A file as this program writes it, in the shipped words: a golden file read and saved again.
    std::string writtenFile(const std::string& fixture, const std::string& name) {
        std::string error;
        // EXPECT is used because ASSERT can't return from a function with a result. The fixture's
        // records stay in the store afterwards.
        EXPECT_TRUE(loadDataFile(std::string(MELTRIX_FIXTURES_DIR) + "/files/" + fixture, &error)) << error;
        const std::string path = (folder / name).string();
        EXPECT_TRUE(saveDataFile(path, &error)) << error;
        return path;
    }

    fs::path folder;
    std::string link;
    std::string csvPath;
    std::string pdfPath;
    // Null until plugIn() is called.
    std::unique_ptr<sim::Simulator> logger;
};

TEST_F(Recording, AnotherLoggerOnTheSameAdapterNeverRelabelsAnUnsavedDownload) {
    ASSERT_NO_FATAL_FAILURE(plugIn(2, "ROOM12"));
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(download());
    // Fatal on failure, since index 39, the last of 40 records, is read just below.
    ASSERT_EQ(store.recordCount, 40);
    const double firstTemperature = store.channelData[0][0];
    const uint32_t lastTime = store.recordTimes[39];

    // The imperial five-channel logger takes the type 2 logger's place: reconnected, unasked.
    ASSERT_NO_FATAL_FAILURE(unplug());
    ASSERT_NO_FATAL_FAILURE(plugIn(7, "COLD3", 'I'));
    ASSERT_NO_FATAL_FAILURE(waitForIdentification());
    // linkState describes the attached logger and must now show type 7, while store describes the
    // records and must still show type 2.
    EXPECT_EQ(linkState.deviceType, 7);
    EXPECT_EQ(linkState.unitCode, 'I');
    EXPECT_EQ(readout(layout::MONITOR_ID_DISPLAY), "ID1=COLD3");

    EXPECT_EQ(store.recording.deviceType, 2);
    EXPECT_EQ(store.recording.loggerId, "ROOM12");
    EXPECT_EQ(store.unitCode, 'M');
    // Bits 0 and 1 are the two channels of the type 2 records; the five-channel logger must not
    // widen the mask.
    EXPECT_EQ(store.logChannelMask, 0x03);
    EXPECT_EQ(store.liveChannelMask, 0x03);
    EXPECT_EQ(store.recordCount, 40);
    EXPECT_DOUBLE_EQ(store.channelData[0][0], firstTemperature);
    EXPECT_EQ(store.recordTimes[39], lastTime);
    // rfind with position 0 is a prefix test. The text after the prefix is left unchecked.
    EXPECT_EQ(status().rfind("Records: type 2 ROOM12 (unsaved download) \u2014 Attached: type 7 COLD3, ", 0),
              0u)
        << status();
    EXPECT_EQ(ui::GetPanelTitle(app.monitorPanel),
              "ROOM12 \u2014 unsaved download \u2014 Meltrix Data Logger Monitor");

    // Start on the other logger asks first, as any replacement of unsaved records does.
    ui::ClearPopupLog();
    cStartCallBack(app.monitorPanel, layout::MONITOR_START_BUTTON, ui::EVENT_COMMIT, nullptr, 0, 0);
    // Exactly one question is expected, and it is answered with Cancel, so the 40 records stay and
    // no download is left pending.
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    EXPECT_EQ(ui::PopupLog()[0].kind, ui::PopupRequest::Kind::Choice);
    EXPECT_EQ(store.recordCount, 40);
    EXPECT_FALSE(app.downloadPending);

    const std::string saved = save("room12.csv");
    // Saving changes "unsaved download" to "download"; the identity of the records stays the same.
    EXPECT_EQ(status().rfind("Records: type 2 ROOM12 (download) \u2014 Attached: type 7 COLD3, ", 0), 0u)
        << status();
    EXPECT_EQ(ui::GetPanelTitle(app.monitorPanel),
              "ROOM12 \u2014 room12.csv \u2014 Meltrix Data Logger Monitor");
    // The header line starts with the device type, here 2, so it shows which logger the records
    // came from.
    EXPECT_EQ(saved.rfind("  #2\t", 0), 0u);
    EXPECT_NE(saved.find("\tID1=\tROOM12\n"), std::string::npos);
    EXPECT_NE(saved.find("\tUnit=\tMetric(oC)\n"), std::string::npos);
    EXPECT_EQ(saved.find("COLD3"), std::string::npos);
    const std::string meta = formatSpreadsheetMeta("room12.csv");
    for (const char* expected : {"\"identifier\": \"ROOM12\"", "\"deviceType\": 2,", "\"unit\": \"metric\""})
        EXPECT_NE(meta.find(expected), std::string::npos) << expected << "\n" << meta;
    const std::string text = report();
    EXPECT_NE(text.find("ROOM12"), std::string::npos);
    EXPECT_NE(text.find("(type 2)"), std::string::npos);
    EXPECT_EQ(text.find("COLD3"), std::string::npos);
    EXPECT_EQ(text.find("°F"), std::string::npos);

    // Saved, the records may go: the next download is the new logger's, with its own identity.
    ASSERT_NO_FATAL_FAILURE(download());
    EXPECT_EQ(store.recording.deviceType, 7);
    EXPECT_EQ(store.recording.loggerId, "COLD3");
    EXPECT_EQ(store.unitCode, 'I');
    // With records and attached logger now the same, the status is the plain link summary, without
    // the "Records … Attached" prefix.
    EXPECT_EQ(status(), linkState.statusSummary);
}

TEST_F(Recording, ReadIdAndADownloadAfterOpeningAFile) {
    const std::string file = writtenFile("type1.csv", "fridge.csv");
    // Kept for two later checks: the report must show the hash of these bytes, and saving again
    // must reproduce them.
    const std::string bytes = readFile(file);
    ASSERT_NO_FATAL_FAILURE(plugIn(4, "COLD3"));
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(openDataFile(file));
    EXPECT_EQ(status(), "Records: type 1 ROOM12 (file fridge.csv) \u2014 Attached: type 4 COLD3, " +
                            linkState.statusSummary);
    EXPECT_EQ(ui::GetPanelTitle(app.monitorPanel),
              "ROOM12 \u2014 fridge.csv \u2014 Meltrix Data Logger Monitor");

    // Read ID: the logger is asked again; the file's records stay type 1, one channel, 43210 s.
    tTitle1CallBack(app.monitorPanel, layout::MONITOR_GET_ID, ui::EVENT_COMMIT, nullptr, 0, 0);
    // Checks that Read ID really dropped the identification; otherwise the next wait would return
    // immediately.
    EXPECT_FALSE(app.linkStatus & LINK_IDENTIFIED);
    ASSERT_NO_FATAL_FAILURE(waitForIdentification());
    EXPECT_EQ(store.recording.deviceType, 1);
    EXPECT_EQ(store.liveChannelMask, 0x01);
    EXPECT_EQ(store.logChannelMask, 0x01);
    EXPECT_EQ(store.recording.sampleInterval, 43210);
    EXPECT_EQ(store.recording.loggerId, "ROOM12");
    EXPECT_EQ(store.recordCount, 6);
    EXPECT_EQ(readout(layout::MONITOR_ID_DISPLAY), "ID1=COLD3");
    const std::string text = report();
    EXPECT_NE(text.find("(type 1)"), std::string::npos);
    EXPECT_EQ(text.find("Humidity"), std::string::npos) << "type 1 has no humidity channel";
    EXPECT_NE(text.find(ui::Sha256Hex(bytes)), std::string::npos);
    EXPECT_EQ(save("again.csv"), bytes);

    // Start replaces the file's records with the attached logger's, identity and all.
    ASSERT_NO_FATAL_FAILURE(download());
    EXPECT_EQ(store.recording.deviceType, 4);
    EXPECT_EQ(store.recording.loggerId, "COLD3");
    // 120 points spread over three channels make 40 records.
    EXPECT_EQ(store.recordCount, 40 * 3 / 3);
    EXPECT_EQ(status(), linkState.statusSummary) << "the status no longer names the file";
    // The download was kept in a file without a call to save(); its name and its ID1 item must
    // carry the logger's identity.
    ASSERT_FALSE(keptDownloads.lastKeptPath.empty());
    EXPECT_EQ(fs::path(keptDownloads.lastKeptPath).filename().string().rfind("COLD3_", 0), 0u);
    EXPECT_NE(readFile(keptDownloads.lastKeptPath).find("\tID1=\tCOLD3\n"), std::string::npos);
    EXPECT_NE(report().find("COLD3"), std::string::npos);
}

TEST_F(Recording, AFahrenheitFileOpensInFahrenheitBesideAMetricLogger) {
    ASSERT_NO_FATAL_FAILURE(plugIn(7, "FREEZER", 'I'));
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(download());
    ASSERT_EQ(store.unitCode, 'I');
    const std::string file = (folder / "freezer.csv").string();
    const std::string bytes = save("freezer.csv");
    ASSERT_NE(bytes.find("Unit=,Imperial(oF)"), std::string::npos);
    // Computed from the downloaded records over the full range 0 to recordCount - 1, before
    // opening the file replaces them. It is the reference for the report's figures below.
    const double mkt =
        meanKineticTemperature(store.channelData[2], 0, store.recordCount - 1, defaultActivationEnergy, true);

    ASSERT_NO_FATAL_FAILURE(unplug());
    ASSERT_NO_FATAL_FAILURE(plugIn(7, "LAB1", 'M'));
    ASSERT_NO_FATAL_FAILURE(waitForIdentification());
    store.unitCode = 'M';  // as a metric download would have left it
    ASSERT_TRUE(openDataFile(file));
    EXPECT_EQ(store.unitCode, 'I');
    std::string caption;
    ui::GetCtrlAttribute(app.monitorPanel, layout::MONITOR_READOUT_3, ui::Attr::Caption, &caption);
    EXPECT_EQ(caption, "Temperature (°F)");
    EXPECT_NE(ui::GetAxisName(app.monitorPanel, layout::MONITOR_CHART, ui::Axis::Right).find("(°F)"),
              std::string::npos);
    EXPECT_NE(formatSpreadsheetMeta("freezer.csv").find("\"unit\": \"imperial\""), std::string::npos);
    EXPECT_NE(formatSpreadsheet().find("(°F)"), std::string::npos);
    const ReportData data = collectReport(RecordsOrigin::File, file, "", ReportSettings{});
    ASSERT_FALSE(data.channels.empty());
    for (const ReportChannel& c : data.channels) {
        if (c.temperature) {
            EXPECT_NEAR(c.meanKinetic, mkt, 0.05);
        }
    }
    const std::string text = report();
    EXPECT_NE(text.find("°F"), std::string::npos);
    EXPECT_EQ(text.find("°C"), std::string::npos);
    // Opening and saving again beside a metric logger must give the same bytes, so no value or
    // unit is converted on the way.
    EXPECT_EQ(save("again.csv"), bytes);
}

TEST_F(Recording, DayFirstDatesStayInMarchUnderAYearFirstSetting) {
    std::string text = "  #1\t      Date\t    Time\tTemperature\n";
    // One item rides at the end of each of the five rows. In the Date item, 20 can only be a day,
    // whereas the rows' 05-03 could be read either way round.
    const char* items[5] = {"\t\tDate:\t20-03-2026", "\t\tID1=\tFRIDGE", "\t\tSample_Rate=\t86400 sec.",
                            "\t\tTotal_Records=\t5", "\t\tUnit=\tMetric(oC)"};
    // For d = 5 this writes record 1, dated 05-03-2026, with items[0]. The literal "0" pads the
    // day, which works because d stays below 10.
    for (int d = 5; d <= 9; ++d)
        text += "    " + std::to_string(d - 4) + "\t0" + std::to_string(d) + "-03-2026\t08:00:00\t  4.0" +
                items[d - 5] + "\n";
    const std::string file = (folder / "dayfirst.csv").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is opened.
    std::ofstream(file, std::ios::binary) << text;
    ASSERT_TRUE(openDataFile(file));
    EXPECT_EQ(store.recording.sampleInterval, 86400);
    const std::string pdf = report();
    EXPECT_NE(pdf.find("2026-03-05 08:00:00"), std::string::npos);
    EXPECT_NE(pdf.find("2026-03-09 08:00:00"), std::string::npos);
    // This is what the first row would become with day and month swapped.
    EXPECT_EQ(pdf.find("2026-05-03"), std::string::npos);
    // The year-first setting affects the report only; the saved file keeps its day-first dates
    // byte for byte.
    EXPECT_EQ(save("again.csv"), text);
}

TEST_F(Recording, TheReportTellsAFileEditedAfterItWasRead) {
    const std::string file = writtenFile("type4.csv", "edited.csv");
    const std::string original = readFile(file);
    ASSERT_TRUE(openDataFile(file));
    EXPECT_EQ(report().find("changed since"), std::string::npos);

    std::string edited = original;
    // The replacement has the same length, so the file's size doesn't change, only its content.
    // The text must be present, or replace() throws.
    edited.replace(edited.find(" 20.9"), 5, " 21.9");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << edited;
    const std::string text = report();
    EXPECT_NE(text.find(ui::Sha256Hex(original)), std::string::npos) << "the records' own hash";
    EXPECT_NE(text.find("File changed since; SHA-256 now"), std::string::npos) << text.substr(0, 2000);
    EXPECT_NE(text.find(ui::Sha256Hex(edited)), std::string::npos);
    // The report still prints the reading held in the store, not the 21.9 now in the file.
    EXPECT_NE(text.find("20.9"), std::string::npos);
}

TEST_F(Recording, AReadingOnALimitIsWithinItAndADownloadAgreesWithItsFile) {
    // 7.5, 8.0 (on the limit), 7.95, 8.1 and a second excursion: as a download stores them.
    linkState.deviceType = 1;
    adoptAttachedLogger();
    clearLoggedData();
    noteRecordsCleared(RecordsOrigin::Download);
    store.recording.sampleInterval = 60;
    const int32_t tenths[] = {75, 80, 79, 81, 80, 85, 72};
    for (int32_t i = 0; i < 7; ++i) {
        // Times are 60 s apart, matching the sample interval. Slot i gets its time before
        // updateOneRecord() takes the raw reading for that record.
        store.recordTimes[i] = 254491200u + 60u * static_cast<uint32_t>(i);
        linkState.rawReading[0] = tenths[i];
        updateOneRecord();
    }
    // The reading of 80 tenths is stored slightly above 8, so a bare comparison with the limit
    // would count it as above.
    ASSERT_DOUBLE_EQ(store.channelData[0][1], 8.00001);
    updateMonitorChart();
    ASSERT_TRUE(setTypedLimits(1, "- 8"));
    const ReportData downloaded = collectReport(RecordsOrigin::Download, "", "", ReportSettings{});
    ASSERT_EQ(downloaded.channels.size(), 1u);
    const ChannelStatistics& d = downloaded.channels[0].statistics;
    // With only an upper limit of 8, the readings above it are 8.1 and 8.5. The 8.0 between them
    // is within the limit and ends the first excursion, which makes two.
    EXPECT_EQ(d.recordsAbove, 2);
    EXPECT_EQ(d.excursionsAbove, 2);
    EXPECT_DOUBLE_EQ(d.maximum, 8.5);

    std::string error;
    const std::string file = (folder / "limits.csv").string();
    ASSERT_TRUE(saveDataFile(file, &error)) << error;
    // Loading replaces the records in the store, but d still refers to the separate report data
    // collected from the download.
    ASSERT_TRUE(loadDataFile(file, &error)) << error;
    updateMonitorChart();
    // The same limit is typed again after loading, so both sets of statistics are judged alike.
    ASSERT_TRUE(setTypedLimits(1, "- 8"));
    const ReportData read = collectReport(RecordsOrigin::File, file, "", ReportSettings{});
    ASSERT_EQ(read.channels.size(), 1u);
    const ChannelStatistics& f = read.channels[0].statistics;
    EXPECT_EQ(f.recordsAbove, d.recordsAbove);
    EXPECT_EQ(f.excursionsAbove, d.excursionsAbove);
    EXPECT_EQ(f.minimum, d.minimum);
    EXPECT_EQ(f.maximum, d.maximum);
    // Doubles are compared exactly, without a tolerance: a download and the file saved from it
    // must give identical figures.
    EXPECT_EQ(f.mean(), d.mean());
    EXPECT_EQ(read.channels[0].meanKinetic, downloaded.channels[0].meanKinetic);
    EXPECT_EQ(read.channels[0].passed(), downloaded.channels[0].passed());
}

}  // namespace
