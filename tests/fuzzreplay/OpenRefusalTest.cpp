// Every file the program opens or saves, pointed at what is no regular file or cannot be read: it
// must refuse at once, never hang and never change what is there.

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../support/TimeLimit.h"
#include "app/Vrel.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "fuzz/FuzzEntries.h"
#include "link/Link.h"
#include "local/LocalLoad.h"
#include "output/ReadSavePng.h"
#include "platform/Ini.h"
#include "platform/Ui.h"

namespace {

namespace fs = std::filesystem;

// Root reads any file whatever its mode; without these two capabilities the calling thread (and
// only it) is held to the mode like everyone else.
bool heldToFileModes() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    return ::syscall(SYS_capset, &header, data) == 0;
}

struct Target {
    const char* what;
    std::string path;
    bool unreadable;
};

struct Opener {
    const char* what;
    bool reads;  // a save may replace an unreadable file; every opener must refuse the others
    std::function<bool(const std::string&)> refused;
};

class OpenRefusal : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fuzz::setUpOnce());
        folder = fs::temp_directory_path() / ("meltrix-refusal-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "folder.csv");
        fifo = (folder / "pipe.csv").string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        locked = (folder / "locked.csv").string();
        std::ofstream(locked) << "  #7,Date,Time,\n    1,2017-03-05,10:20:30,20.95,0.4,25.3,45.2,1013,\n";
        fs::permissions(locked, fs::perms::none);
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder, error);
    }

    fs::path folder;
    std::string fifo;
    std::string locked;
};

TEST_F(OpenRefusal, EveryOpenerRefusesAtOnceWhatItCannotUse) {
    linkState.deviceType = 7;
    getDeviceAttributes();
    clearLoggedData();
    linkState.rawReading[0] = 2095;
    updateOneRecord();
    const std::vector<uint8_t> pixels(4 * 4 * 4, 0x80);
    const int panel = app.monitorPanel;

    const Target targets[] = {
        {"a FIFO", fifo, false},
        {"/dev/zero", "/dev/zero", false},
        {"a folder", (folder / "folder.csv").string(), false},
        {"an unreadable file", locked, true},
    };
    const Opener openers[] = {
        {"data file open", true,
         [](const std::string& path) {
             std::string error;
             return !loadDataFile(path, &error) && !error.empty();
         }},
        {"ini and language file", true,
         [](const std::string& path) { return !ini::IniFile().readFromFile(path); }},
        {"local settings", true,
         [](const std::string& path) {
             localizedFrom(path);
             return true;  // no answer to give: finishing is what counts
         }},
        {"panel state recall", true,
         [panel](const std::string& path) { return ui::RecallPanelState(panel, path, 1) < 0; }},
        {"data file save", false, [](const std::string& path) { return !saveDataFile(path, nullptr); }},
        {"PNG save", false,
         [&pixels](const std::string& path) {
             return Png_SaveBitmapToFile(pixels.data(), 16, 32, 4, 4, path) != 0;
         }},
        {"panel state save", false,
         [panel](const std::string& path) { return ui::SavePanelState(panel, path, 1) != 0; }},
    };
    for (const Target& target : targets) {
        for (const Opener& opener : openers) {
            SCOPED_TRACE(std::string(opener.what) + " on " + target.what);
            bool refused = false;
            bool held = true;
            EXPECT_TRUE(testsupport::finishesInTime(
                [&] {
                    if (target.unreadable) held = heldToFileModes();
                    refused = opener.refused(target.path);
                },
                fifo, std::chrono::seconds(3)))
                << "hangs";
            ASSERT_TRUE(held) << "cannot give up reading files whatever their mode";
            if (opener.reads || !target.unreadable) {
                EXPECT_TRUE(refused);
            }
        }
    }
    // What was there is still there, and the record in memory is untouched.
    struct stat info {};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(fs::is_directory(folder / "folder.csv"));
    EXPECT_EQ(linkState.deviceType, 7);
    EXPECT_EQ(store.recordCount, 1);
    EXPECT_DOUBLE_EQ(store.channelData[0][0], 2095.0 / 100);
}

}  // namespace
