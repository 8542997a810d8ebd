// Saving: byte-exact layouts per device type, the save command, and saves that must fail safely.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <clocale>
#include <vector>

#include "FilesTestSupport.h"
#include "files/KeptDownloads.h"
#include "files/RecentFiles.h"
#include "model/Models.h"

namespace filestest {
namespace {

using WriterTest = FilesTest;

// Lists the bare names directly inside the folder. The iterator gives them in no fixed order, so
// callers check the count, or the whole list where one name is expected.
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Saves once per type number from 1 to model::modelCount and compares bytes, so a changed space,
// tab or line end fails the test.
TEST_F(WriterTest, EachDeviceTypeSavesItsGoldenFile) {
    for (int type = 1; type <= model::modelCount; ++type) {
        SCOPED_TRACE("device type " + std::to_string(type));
        fillStore(type);
        const std::string path = dir + "/type" + std::to_string(type) + ".csv";
        chooseFile(path);
        // Three flags are set so that the check after the save can show the download flag cleared
        // and the other two kept.
        app.linkStatus = LINK_IDENTIFIED | LINK_STATUS_READ | LINK_DOWNLOAD_DONE;
        EXPECT_EQ(cSaveFileCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
        EXPECT_EQ(readFile(path), fixture("type" + std::to_string(type) + ".csv"));
        EXPECT_EQ(app.linkStatus, LINK_IDENTIFIED | LINK_STATUS_READ);
        EXPECT_EQ(dataFile.dataFilePath, path);
    }
}

// Calls saveDataFile directly, without the command or its dialog. Descriptive items such as the
// date share the lines of the records, so three records have room for three items and an empty
// store yields the header alone.
TEST_F(WriterTest, ShortStoresAndUnitVariants) {
    struct Case {
        const char* name;
        int type;
        int32_t records;
        char unit;
        const char* loggerId;
        const char* dateTitle;
        const char* timeTitle;
        const char* fixtureName;
    };
    const Case cases[] = {
        {"empty store: header only", 7, 0, 'M', "ROOM12", "Date", "Time", "type7_empty.csv"},
        {"three records carry three items", 4, 3, 'M', "ROOM12", "Date", "Time", "type4_three.csv"},
        {"unit F, empty id, long titles", 10, 6, 'F', "", "Measured date", "Clock time",
         "type10_imperial.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // fillStore sets the unit to 'M' and the logger id to ROOM12, so the values of the case
        // must be written after it.
        fillStore(c.type, c.records);
        store.unitCode = c.unit;
        store.recording.loggerId = c.loggerId;
        setUiText("TXTDate", c.dateTitle);
        setUiText("TXTTime", c.timeTitle);
        const std::string path = dir + "/" + c.fixtureName;
        std::string error;
        ASSERT_TRUE(saveDataFile(path, &error)) << error;
        EXPECT_EQ(readFile(path), fixture(c.fixtureName));
    }
}

TEST_F(WriterTest, UnitLettersPickTheUnitItem) {
    fillStore(1, 5);
    for (const char unit : {'I', 'F', 'M', 'C', 'x'}) {
        store.unitCode = unit;
        const std::string text = formatDataFile();
        // Of these letters 'I' and 'F' select imperial; the rest, including the unknown 'x', fall
        // back to metric.
        const bool imperial = unit == 'I' || unit == 'F';
        EXPECT_NE(text.find(imperial ? "\tUnit=\tImperial(oF)\n" : "\tUnit=\tMetric(oC)\n"),
                  std::string::npos)
            << unit;
    }
}

TEST_F(WriterTest, TypesOutsideTheCatalogueUseTheTwoChannelLayout) {
    fillStore(2, 1);
    // The override comes after fillStore, which lays the store out from linkState.deviceType. Type
    // 0 lies just below the first catalogue number, 1.
    store.recording.deviceType = 0;
    // The record line shows one-decimal rounding, 20.95 printed as 20.9, and the first item, the
    // date of the pinned clock, added after two tabs.
    EXPECT_EQ(formatDataFile(),
              "  #0\t      Date\t    Time\tTemp\tHumidity\n"
              "    1\t2017-02-27\t22:00:00\t 20.9\t  0.4\t\tDate:\t2017-03-06\n");
}

TEST_F(WriterTest, NumbersUseFullStopsUnderACommaLocale) {
    // The name is copied because a later setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "locale de_DE.UTF-8 missing: run scripts/install-deps.sh";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");  // the locale really is in force

    // From here until the old locale is restored, results are only collected. A fatal assertion
    // returns from the test at once and would leave the comma locale in force for the tests that
    // follow.
    fillStore(7);
    const std::string path = dir + "/de.csv";
    std::string error;
    const bool saved = saveDataFile(path, &error);
    const std::string written = readFile(path);
    const bool loaded = loadDataFile(path, &error);
    const int32_t count = store.recordCount;
    const double first = store.channelData[0][0];
    // Index 4 is the fifth channel, not the fifth record; its first golden value is 1.013.
    const double fifth = store.channelData[4][0];
    std::setlocale(LC_ALL, previous.c_str());

    ASSERT_TRUE(saved);
    EXPECT_EQ(written, fixture("type7.csv"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(count, goldenRecords);
    EXPECT_DOUBLE_EQ(first, 20.95);
    EXPECT_DOUBLE_EQ(fifth, 1.013);
}

// The callback receives the number of records done so far, at every 500 and again at the total, so
// 1200 records give 500, 1000 and 1200.
TEST_F(WriterTest, ProgressIsReportedInStepsAndAtTheEnd) {
    fillStore(1, 1200);
    std::vector<int32_t> reported;
    const std::string text = formatDataFile([&reported](int32_t n) { reported.push_back(n); });
    EXPECT_EQ(reported, (std::vector<int32_t>{500, 1000, 1200}));
    // Record numbers are right-aligned in five columns, so 1200 has one space before it.
    EXPECT_NE(text.find("\n 1200\t"), std::string::npos);
    EXPECT_EQ(fileProgressText("Save", 7), "Save:    7 Records.");
}

// Takes the command through an ignored event, a cancelled dialog and a completed save. The panel
// is loaded because messageLine reads from it, and the recent files are cleared so that the dialog
// falls back to the documents folder.
TEST_F(WriterTest, SaveCommandAsksForACsvPathAndReportsSuccess) {
    loadMonitorPanel();
    fillStore(7);
    resetRecentFilesState();
    // Only the commit event acts.
    EXPECT_EQ(cSaveFileCallBack(0, 0, ui::EVENT_VAL_CHANGED, nullptr, 0, 0), 0);
    EXPECT_TRUE(ui::PopupLog().empty());
    // A cancelled dialog changes nothing.
    app.linkStatus = LINK_DOWNLOAD_DONE;
    // No answer has been chosen yet, so fileAnswer still has its starting value, cancelled.
    cSaveFileCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    const ui::PopupRequest& request = ui::PopupLog()[0];
    EXPECT_EQ(request.kind, ui::PopupRequest::Kind::FileSelect);
    EXPECT_EQ(request.title, "Save");
    EXPECT_EQ(request.pattern, "*.csv");
    EXPECT_EQ(request.typeList, "ASCII files(*.csv)");
    EXPECT_EQ(request.defaultDirectory, ui::UserDocumentsDir());
    EXPECT_TRUE(request.saveDialog);
    EXPECT_EQ(app.linkStatus, LINK_DOWNLOAD_DONE);
    EXPECT_TRUE(folderEntries(dir).empty());

    // An existing file is replaced.
    const std::string path = dir + "/out.csv";
    writeFile(path, "old content that is longer than nothing\n");
    chooseFile(path);
    cSaveFileCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(readFile(path), fixture("type7.csv"));
    EXPECT_EQ(app.linkStatus, 0);
    EXPECT_EQ(messageLine(), "Data file saved. " + path);
    EXPECT_EQ(countPopups(ui::PopupRequest::Kind::Message), 0);
}

TEST_F(WriterTest, SaveDialogOffersANameInTheFolderLastUsed) {
    loadMonitorPanel();
    fillStore(7);
    resetRecentFilesState();
    // Record times count seconds from the start of 2010, so 31 days and one hour reach this date.
    // The first record dates the suggested name; with no records the name carries no date.
    store.recordTimes[0] = 86400u * 31u + 3600u;  // 2010-02-01 01:00
    struct Case {
        const char* id;
        int32_t records;
        const char* name;
    };
    const Case cases[] = {
        {"ROOM12", 3, "ROOM12_2010-02-01.csv"},
        {"a/b c:d", 3, "a_b_c_d_2010-02-01.csv"},  // nothing that leaves the folder or confuses a shell
        {"..", 3, "meltrix_2010-02-01.csv"},
        {"", 3, "meltrix_2010-02-01.csv"},
        {"ROOM12", 0, "ROOM12.csv"},
    };
    for (const Case& c : cases) {
        store.recording.loggerId = c.id;
        store.recordCount = c.records;
        EXPECT_EQ(suggestedDataFileName(), c.name) << c.id;
    }

    // The first save starts in the documents folder; the next one where the last file went.
    store.recording.loggerId = "ROOM12";
    store.recordCount = 3;
    fileAnswer = ui::FILE_SELECT_CANCELLED;
    cSaveFileCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    EXPECT_EQ(ui::PopupLog()[0].defaultDirectory, ui::UserDocumentsDir());
    EXPECT_EQ(ui::PopupLog()[0].defaultName, "ROOM12_2010-02-01.csv");

    std::filesystem::create_directory(dir + "/run");
    const std::string path = dir + "/run/kept.csv";
    chooseFile(path);
    cSaveFileCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(messageLine(), "Data file saved. " + path);
    ui::ClearPopupLog();
    // The answer given by chooseFile stays in force until changed, so without this line the
    // command would save kept.csv again.
    fileAnswer = ui::FILE_SELECT_CANCELLED;
    cSaveFileCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    EXPECT_EQ(ui::PopupLog()[0].defaultDirectory, dir + "/run");

    // A new run starts in the folder of the newest recent file.
    resetDataFileState();
    // The recent files are not reset here, so run/kept.csv from the save above is still the newest
    // entry.
    ui::ClearPopupLog();
    cSaveFileCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    EXPECT_EQ(ui::PopupLog()[0].defaultDirectory, dir + "/run");

    // The kept-downloads folder is never offered, whether a kept copy is the newest recent file
    // or was the last file opened: a file saved there would be trimmed with the kept copies.
    std::filesystem::create_directories(keptDownloadsFolder());
    const std::string keptCopy = keptDownloadsFolder() + "/ROOM12_2010-02-01_01-00-00.csv";
    writeFile(keptCopy, "x");
    recentFiles.paths.insert(recentFiles.paths.begin(), keptCopy);
    dataFile.lastFolder = keptDownloadsFolder();
    // In the first round the list holds the kept copy and then run/kept.csv, so the kept copy is
    // passed over and run is offered. The list is then cut to the kept copy alone, which leaves
    // the documents folder.
    for (const std::string& expected : {dir + "/run", ui::UserDocumentsDir()}) {
        ui::ClearPopupLog();
        cSaveFileCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
        ASSERT_EQ(ui::PopupLog().size(), 1u);
        EXPECT_EQ(ui::PopupLog()[0].defaultDirectory, expected);
        recentFiles.paths = {keptCopy};
    }
    std::filesystem::remove(keptCopy);
    // SetUp does not call this reset itself, so the test clears its own paths from the list before
    // the next test.
    resetRecentFilesState();
}

// Saves through a symbolic link: the link must survive, and the file it points to must get the new
// bytes while its mode stays 0640.
TEST_F(WriterTest, ReplacingKeepsModeAndLinksAndLeavesNoTemporary) {
    fillStore(1);
    const std::string target = dir + "/real.csv";
    const std::string link = dir + "/link.csv";
    writeFile(target, "old\n");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    std::filesystem::create_symlink(target, link);
    std::string error;
    ASSERT_TRUE(saveDataFile(link, &error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(target), fixture("type1.csv"));
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // real.csv and link.csv make two; a temporary file left behind would make three.
    EXPECT_EQ(folderEntries(dir).size(), 2u);
}

// Tests run as root, so permissions do not stop a write: these paths fail for root too.
TEST_F(WriterTest, FailedSaveKeepsTheOldFileAndTheReminder) {
    loadMonitorPanel();
    fillStore(7);
    const std::string plainFile = dir + "/plain";
    writeFile(plainFile, "I am a file\n");
    std::filesystem::create_directory(dir + "/folder");
    struct Case {
        const char* name;
        std::string path;
    };
    // The first path needs a folder where a file stands, the second names a folder that a file
    // cannot replace, and /dev/full can be opened but fails each write as if the disk were full.
    const Case cases[] = {
        {"parent is a regular file", plainFile + "/out.csv"},
        {"target is a folder", dir + "/folder"},
        {"target is a device", "/dev/full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ClearPopupLog();
        app.linkStatus = LINK_DOWNLOAD_DONE;
        chooseFile(c.path);
        cSaveFileCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
        EXPECT_EQ(app.linkStatus, LINK_DOWNLOAD_DONE);
        ASSERT_EQ(countPopups(ui::PopupRequest::Kind::Message), 1);
        const ui::PopupRequest& popup = ui::PopupLog().back();
        EXPECT_EQ(popup.title, "Cannot create the data file");
        // rfind from position 0 can match only at the start, so this is a prefix test. The size
        // check after it requires some reason text beyond the path, colon and space.
        EXPECT_EQ(popup.message.rfind(c.path + ": ", 0), 0u) << popup.message;
        EXPECT_GT(popup.message.size(), c.path.size() + 2);
        EXPECT_NE(messageLine(), "Data file saved.");
    }
    EXPECT_EQ(readFile(plainFile), "I am a file\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/folder"));
    struct stat info {};
    ASSERT_EQ(stat("/dev/full", &info), 0);
    // Renaming a finished file over the target could, as root, swap the device for a regular file,
    // so its type is checked afterwards.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(folderEntries(dir).size(), 2u);
}

// A file-size limit makes the write itself fail part-way, the way a full disk does.
TEST_F(WriterTest, WriteErrorMidwayLeavesThePreviousFileIntact) {
    // 5000 records need far more than the 4096 bytes allowed below, so the limit is hit before the
    // data is complete.
    fillStore(7, 5000);
    const std::string path = dir + "/saved.csv";
    writeFile(path, "previous records\n");
    chooseFile(path);
    app.linkStatus = LINK_DOWNLOAD_DONE;

    struct rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Passing the limit raises SIGXFSZ, whose default action ends the process. With the signal
    // ignored, the write returns an error instead.
    void (*previousHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    // Only the soft limit is lowered; the hard limit stays as it was, so the old value can be put
    // back.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    cSaveFileCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    // Limit and handler are restored before the checks, because a failing ASSERT would return
    // early and leave them in force for the whole process.
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(readFile(path), "previous records\n");
    EXPECT_EQ(folderEntries(dir), std::vector<std::string>{"saved.csv"});
    EXPECT_EQ(app.linkStatus, LINK_DOWNLOAD_DONE);
    ASSERT_EQ(countPopups(ui::PopupRequest::Kind::Message), 1);
    EXPECT_EQ(ui::PopupLog().back().message.rfind(path + ": ", 0), 0u);

    // The same save succeeds once the space is there.
    cSaveFileCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(readFile(path).size(), formatDataFile().size());
    EXPECT_EQ(app.linkStatus, 0);
}

}  // namespace
}  // namespace filestest
