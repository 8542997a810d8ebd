/*
 * Gives each test a known starting state and the means to drive a save or load without a user.
 * SetUp resets the shared globals, pins texts, clock and date order, and installs a responder that
 * answers file dialogs from fileAnswer and filePath. A test then calls fillStore, picks an answer
 * with chooseFile, runs the code and compares the result with a fixture through readFile. TearDown
 * removes the hooks and the scratch folder, so the globals must not be relied on from one test to
 * the next.
 */
#pragma once
// Shared set-up for the data file tests: a pinned clock, fixed language texts, a store filled
// with the records that tests/fixtures/files/make_golden.py describes, and a scratch folder.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/Vrel.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "platform/Ui.h"

namespace filestest {

// The records of the golden files: six records 43210 s apart from 2017-02-27 22:00:00.
constexpr uint32_t firstTime = 225928800;
// Twelve hours and ten seconds, so the date, hour and second all change between records: the
// second one falls on 2017-02-28 at 10:00:10.
constexpr int32_t interval = 43210;
constexpr int32_t goldenRecords = 6;
// One row per channel and one column per record, so channels[4][0] is the first value of the fifth
// channel, 1.013.
constexpr double channels[5][goldenRecords] = {
    {20.95, 12.34, -5.19999, 0.005, 99.999, 1234.0},      {0.4, 0.25, 45.60001, 100.05, -0.04, 7.0},
    {25.3, 74.300018, 1200.00001, 2.5, -0.45, 850.00001}, {45.2, 50.0, 0.35, 12.25, -10.0, 33.33},
    {1.013, 1.01300001, 0.9995, 1013.00001, 0.0015, 2.5},
};

// A file that cannot be opened reads as an empty string. Binary mode keeps line ends as they are
// on disk.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string fixture(const std::string& name) {
    const std::string path = std::string(MELTRIX_FIXTURES_DIR) + "/files/" + name;
    // Checked here because a missing fixture would otherwise read as empty text. EXPECT is used
    // since ASSERT cannot return from a function that has a result.
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    return readFile(path);
}

// Needs loadMonitorPanel to have run, as the text is read from that panel.
inline std::string messageLine() {
    std::string text;
    ui::GetCtrlVal(app.monitorPanel, layout::MONITOR_MESSAGE_LINE, &text);
    return text;
}

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(allocateStore());
        resetStore();
        resetLinkState();
        resetAppState();
        resetDataFileState();
        clearUiTexts();
        setUiText("TXTDate", "Date");
        setUiText("TXTTime", "Time");
        setUiText("Sensor-1", "Temp");
        setUiText("Sensor-2", "Humidity");
        setUiText("Sensor-3", "CO2");
        setUiText("Sensor-5", "Dewpoint");
        setUiText("Sensor-7", "Pressure");
        setUiText("Menu11", "Open");
        setUiText("Menu12", "Save");
        setUiText("Records", "Records");
        setUiText("MSG4", "Data file opened.");
        setUiText("MSG5", "Data file saved.");
        setUiText("WARN6", "Cannot create the data file");
        savedDateFormat_ = local.dateFormat;
        local.dateFormat = 2;
        // Pins today to 2017-03-06, the date that appears in the saved files.
        ui::SetClockOverride([] { return ui::LocalDateTime{2017, 3, 6, 9, 30, 0}; });
        ui::ClearPopupLog();
        ui::SetPopupResponder([this](const ui::PopupRequest& request) {
            ui::PopupAnswer answer;
            if (request.kind == ui::PopupRequest::Kind::FileSelect) {
                answer.result = fileAnswer;
                answer.text = filePath;
            }
            return answer;
        });
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/meltrix-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }

    void TearDown() override {
        if (app.monitorPanel > 0) {
            ui::DiscardPanel(app.monitorPanel);
        }
        // The responder captures this fixture, so it must be removed before the fixture is
        // destroyed.
        ui::SetPopupResponder({});
        ui::SetClockOverride({});
        ui::ClearPopupLog();
        local.dateFormat = savedDateFormat_;
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // Lays the store out for `deviceType` and fills it with the golden records.
    void fillStore(int deviceType, int32_t count = goldenRecords) {
        linkState.deviceType = static_cast<uint8_t>(deviceType);
        // Works from linkState.deviceType, so the type is set first, and the channel mask is read
        // only afterwards.
        getDeviceAttributes();
        clearLoggedData();
        // The single channel of type 6 is kept in channel 3.
        const int32_t used = deviceType == 6 ? 0x04 : store.liveChannelMask;
        for (int32_t n = 0; n < count; ++n) {
            // Times and values repeat after six records, so record 6 equals record 0 even in a
            // store of 5000.
            store.recordTimes[n] = firstTime + static_cast<uint32_t>(n % goldenRecords) * interval;
            for (int c = 0; c < 5; ++c) {
                if (used & (1 << c)) {
                    store.channelData[c][n] = channels[c][n % goldenRecords];
                }
            }
        }
        store.recordCount = count;
        store.recording.loggerId = "ROOM12";
        store.recording.sampleInterval = interval;
        store.recording.dateOrder = -1;  // taken here: saved in the order of the setting
        store.recording.savedDate.clear();
        store.unitCode = 'M';
    }

    void loadMonitorPanel() {
        app.monitorPanel = ui::LoadPanel(0, layout::PANEL_MONITOR);
        ASSERT_GT(app.monitorPanel, 0);
    }

    // Answers the next file dialog with `path`.
    void chooseFile(const std::string& path) {
        // The answer applies to later file dialogs too, until fileAnswer or filePath is changed.
        fileAnswer = ui::FILE_SELECT_NEW;
        filePath = path;
    }

    int countPopups(ui::PopupRequest::Kind kind) const {
        int n = 0;
        for (const auto& request : ui::PopupLog()) {
            n += request.kind == kind ? 1 : 0;
        }
        return n;
    }

    std::string dir;
    int fileAnswer = ui::FILE_SELECT_CANCELLED;
    std::string filePath;

  private:
    uint8_t savedDateFormat_ = 0;
};

}  // namespace filestest
