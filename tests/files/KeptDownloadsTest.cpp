// Every completed download kept in the user's data folder: the file name, the content, the limit
// of 200, the local.ini switch, and the download that keeps one by itself.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "FilesTestSupport.h"
#include "data/Download.h"
#include "files/KeptDownloads.h"
#include "files/RecentFiles.h"
#include "local/LocalLoad.h"

using namespace filestest;
namespace fs = std::filesystem;

namespace {

class KeptDownloadsTest : public FilesTest {
  protected:
    void SetUp() override {
        // Must come first: dir, used below, is created there.
        FilesTest::SetUp();
        resetKeptDownloadsState();
        local.keepDownloads = true;
        const char* old = std::getenv("XDG_DATA_HOME");
        // Copied at once, since the setenv below may invalidate the pointer that getenv returned.
        savedDataHome_ = old != nullptr ? old : "";
        setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
        folder = dir + "/data/meltrix/downloads";
    }
    void TearDown() override {
        setenv("XDG_DATA_HOME", savedDataHome_.c_str(), 1);
        local.keepDownloads = true;
        FilesTest::TearDown();
    }

    // The data files, not the index and its lock.
    std::size_t filesInFolder() const {
        std::size_t n = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            n += entry.is_regular_file() && entry.path().filename().string()[0] != '.' ? 1 : 0;
        }
        return n;
    }

    // The path expected, not a folder made here: it stays absent until a download is kept or a
    // test creates it.
    std::string folder;
    std::string savedDataHome_;
};

TEST_F(KeptDownloadsTest, FolderFollowsXdgDataHomeElseTheHomeFolder) {
    EXPECT_EQ(keptDownloadsFolder(), folder);
    // The XDG rules tell programs to ignore a relative path here, so the home folder is used.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(keptDownloadsFolder(), std::string(std::getenv("HOME")) + "/.local/share/meltrix/downloads");
}

// The identifier comes from the logger: it must not steer where the file goes.
TEST_F(KeptDownloadsTest, FileNameFromASafeIdentifierAndTheTime) {
    // Letters, digits and inner dots stay, while a leading dot, slashes, blanks and bytes above
    // ASCII each become an underscore. The two bytes \xC3\xA4 therefore give two, and the third
    // one in that name is the separator before the date. An empty identifier becomes "logger", and
    // 60 characters are cut to 40.
    const std::pair<std::string, std::string> cases[] = {
        {"ROOM12", "ROOM12_2024-02-29_08-05-09.csv"},
        {"../../etc/x", "_._.._etc_x_2024-02-29_08-05-09.csv"},
        {".hidden", "_hidden_2024-02-29_08-05-09.csv"},
        {"A B\tC\xC3\xA4", "A_B_C___2024-02-29_08-05-09.csv"},
        {"", "logger_2024-02-29_08-05-09.csv"},
        {std::string(60, 'x'), std::string(40, 'x') + "_2024-02-29_08-05-09.csv"},
    };
    for (const auto& [id, name] : cases) {
        EXPECT_EQ(keptDownloadFileName(id, 2024, 2, 29, 8, 5, 9), name) << id;
    }
}

TEST_F(KeptDownloadsTest, KeepsTheDataFileAtOnceWithoutClearingTheUnsavedMark) {
    fillStore(7);
    store.recording.loggerId = "ROOM/12";
    app.linkStatus = LINK_DOWNLOAD_DONE;
    std::string path;
    std::string error;
    ASSERT_TRUE(keepDownload(&path, &error)) << error;
    EXPECT_EQ(path, folder + "/ROOM_12_2017-03-06_09-30-00.csv");
    EXPECT_EQ(readFile(path), formatDataFile());
    EXPECT_TRUE(app.linkStatus & LINK_DOWNLOAD_DONE);

    // A second download in the same second gets a name of its own.
    std::string second;
    ASSERT_TRUE(keepDownload(&second, &error)) << error;
    EXPECT_EQ(second, folder + "/ROOM_12_2017-03-06_09-30-00-2.csv");
    EXPECT_EQ(filesInFolder(), 2u);
}

// Only copies this program kept and named in its index are trimmed: a user's own file in the
// folder stays, however old, and so does anything else the index does not name.
TEST_F(KeptDownloadsTest, OnlyTheNewestTwoHundredKeptCopiesStayAndNothingElseIsDeleted) {
    fs::create_directories(folder);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1000);
    std::string index;
    for (int i = 0; i < 205; ++i) {
        const std::string name = "old" + std::to_string(1000 + i) + ".csv";
        writeFile(folder + "/" + name, "x");
        fs::last_write_time(folder + "/" + name, old + std::chrono::minutes(i));
        index += name + "\n";
    }
    // A name that leaves the folder must not steer a deletion.
    writeFile(dir + "/outside.csv", "not ours");
    index += "../../outside.csv\n";
    writeFile(keptDownloadsIndexPath(), index);
    writeFile(folder + "/mine.csv", "a user's file");
    fs::last_write_time(folder + "/mine.csv", old - std::chrono::hours(1));
    writeFile(folder + "/notes.txt", "not ours");
    fillStore(2);
    std::string path;
    std::string error;
    ASSERT_TRUE(keepDownload(&path, &error)) << error;
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(fs::exists(folder + "/mine.csv"));
    EXPECT_TRUE(fs::exists(folder + "/notes.txt"));
    EXPECT_TRUE(fs::exists(dir + "/outside.csv"));
    EXPECT_FALSE(fs::exists(folder + "/old1005.csv"));
    EXPECT_TRUE(fs::exists(folder + "/old1006.csv"));
    const std::vector<std::string> kept = keptDownloadPaths();
    ASSERT_EQ(kept.size(), keptDownloadsLimit);
    EXPECT_EQ(kept.front(), path);  // newest first
    EXPECT_EQ(kept.back(), folder + "/old1006.csv");
}

TEST_F(KeptDownloadsTest, LocalIniSwitchesKeepingOff) {
    const std::pair<const char*, bool> values[] = {
        {"0", false}, {"off", false}, {"No", false}, {"1", true}, {"yes", true}};
    for (const auto& [value, keep] : values) {
        writeFile(dir + "/local.ini", std::string("[General]\nKeepDownloads = ") + value + "\n");
        localInit();
        localizedFrom(dir + "/local.ini");
        EXPECT_EQ(local.keepDownloads, keep) << value;
    }
    local.keepDownloads = false;
    fillStore(7);
    std::string path;
    // Starts non-empty to prove that it gets cleared: false with an empty error means switched
    // off, false with a text means failed.
    std::string error = "x";
    EXPECT_FALSE(keepDownload(&path, &error));
    EXPECT_EQ(path, "");
    EXPECT_EQ(error, "");
    // With keeping switched off, not even the folder is created.
    EXPECT_FALSE(fs::exists(folder));
}

// A download keeps its copy when it completes, once, and a stray record after it adds none.
TEST_F(KeptDownloadsTest, CompletedDownloadIsKeptOnce) {
    resetRecentFilesState();
    linkState.deviceType = 2;
    getDeviceAttributes();
    clearLoggedData();
    noteRecordsCleared(RecordsOrigin::Download);  // as Start does
    store.logChannelMask = 3;
    linkState.loggerPointCount = 4;
    linkState.logStartTime = 1000;
    store.recording.sampleInterval = 60;
    for (int i = 0; i < 3; ++i) {
        linkState.rawReading[0] = 200 + i;
        linkState.rawReading[1] = 500 + i;
        updatePoint();
    }
    ASSERT_TRUE(app.linkStatus & LINK_DOWNLOAD_DONE);
    EXPECT_EQ(filesInFolder(), 1u);
    ASSERT_FALSE(keptDownloads.lastKeptPath.empty());
    EXPECT_EQ(store.recordCount, 3);  // the third record is the stray one
    EXPECT_NE(readFile(keptDownloads.lastKeptPath).find("ID1="), std::string::npos);
    // Offered in a menu of its own, not among the user's recent files.
    EXPECT_TRUE(recentFiles.paths.empty());
    ASSERT_EQ(keptDownloads.menuPaths.size(), 1u);
    EXPECT_EQ(keptDownloads.menuPaths.front(), keptDownloads.lastKeptPath);
}

TEST_F(KeptDownloadsTest, MenuLabelsNameTheLoggerAndTheTime) {
    const std::pair<std::string, std::string> cases[] = {
        {"ROOM12_2024-02-29_08-05-09.csv", "ROOM12  2024-02-29 08:05:09"},
        {"ROOM12_2024-02-29_08-05-09-2.csv", "ROOM12  2024-02-29 08:05:09"},
        {"ROOM_12_2024-02-29_08-05-09_partial.csv", "ROOM_12  2024-02-29 08:05:09 (incomplete)"},
        {"ROOM12_2024-02-29_08-05-09_partial-3.csv", "ROOM12  2024-02-29 08:05:09 (incomplete)"},
        {"old1000.csv", "old1000.csv"},
        {"_2024-02-29_08-05-09.csv", "_2024-02-29_08-05-09.csv"},
    };
    for (const auto& [name, label] : cases) EXPECT_EQ(keptDownloadLabel(name), label) << name;
}

}  // namespace
