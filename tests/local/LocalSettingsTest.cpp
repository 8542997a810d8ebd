/*
 * Checks how the text of a local.ini becomes fields of the global `local`, which error pop-up an
 * unusable file gives, and in which two places the file is looked for. Tests write an ini file
 * into a scratch folder, pass its path to localizedFrom(), then compare the fields and the
 * captured pop-ups. The last test calls localized() instead, which picks the path itself. The
 * loaders all write to the one global object, so the fixture resets it around each test, and the
 * table-driven tests reset it again for each row.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "LocalTestSupport.h"
#include "local/Local.h"
#include "local/LocalLoad.h"
#include "platform/Ui.h"

using localtest::PopupCapture;
using localtest::ScratchDir;

namespace {

class LocalSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Fields left by an earlier test in the same process would otherwise pass for values read
        // by this one. The popups member already exists here, so a pop-up raised from now on is
        // answered and logged.
        local = LocalSettings{};
        localInit();
    }
    void TearDown() override { local = LocalSettings{}; }

    ScratchDir dir;
    PopupCapture popups;
};

// The items may open further sections themselves, as the last row of the spelling table does.
std::string general(const std::string& items) {
    return "[General]\n" + items;
}

}  // namespace

TEST_F(LocalSettingsTest, ReadsEveryKey) {
    const std::string path = dir.write("local.ini",
                                       "; written by hand\n"
                                       "[General]\n"
                                       "File Open Path = /home/lab/data\n"
                                       "File Save Path = /home/lab/images\n"
                                       "Date Format = D-M-Y\n"
                                       "Default Unit = Imperial\n"
                                       "Language File = deutsch.lng\n");
    localizedFrom(path);
    EXPECT_TRUE(popups.messages().empty());
    EXPECT_EQ(local.localIniPath, path);
    EXPECT_EQ(local.fileOpenPath, "/home/lab/data");
    EXPECT_EQ(local.fileSavePath, "/home/lab/images");
    // D-M-Y is stored as 1 and Y-M-D as 2; 0 is both the default and the result for an unknown
    // spelling.
    EXPECT_EQ(local.dateFormat, 1);
    EXPECT_EQ(local.defaultUnit, 1);
    EXPECT_EQ(local.languageFileName, "deutsch.lng");
}

TEST_F(LocalSettingsTest, DateFormatAndUnitSpellings) {
    struct Case {
        const char* items;
        int dateFormat;
        int defaultUnit;
    };
    // Date orders match whole and without regard to case, so y-m-d gives 2 but Y-M-D- gives 0. For
    // the unit just the word metric, in any case, gives 0. Other text gives 1, and so does a key
    // with nothing after the equals sign, whereas a missing key keeps the default 0.
    const Case cases[] = {
        {"Date Format = Y-M-D\nDefault Unit = Metric\n", 2, 0},
        {"Date Format = y-m-d\nDefault Unit = METRIC\n", 2, 0},
        {"Date Format = D-M-Y\nDefault Unit = metric\n", 1, 0},
        {"Date Format = d-m-y\nDefault Unit = IMPERIAL\n", 1, 1},
        {"Date Format = YYYY-MM-DD\nDefault Unit = SI\n", 0, 1},
        {"Date Format = M-D-Y\nDefault Unit =\n", 0, 1},
        {"Date Format = Y-M-D-\nDefault Unit = Metrics\n", 0, 1},
        // Keys in another order, with other sections around them.
        {"Default Unit = Imperial\n[Ports]\nCOM1 = /dev/ttyUSB0\n[General]\nDate Format = Y-M-D\n", 2, 1},
    };
    for (const Case& c : cases) {
        local = LocalSettings{};
        localInit();
        // The decoy in [Other] would give 1 if the reader took the first Date Format it met
        // regardless of section; the rows that expect 0 or 2 would then fail.
        localizedFrom(dir.write("local.ini", "[Other]\nDate Format = D-M-Y\n" + general(c.items)));
        EXPECT_EQ(local.dateFormat, c.dateFormat) << c.items;
        EXPECT_EQ(local.defaultUnit, c.defaultUnit) << c.items;
    }
    // The log is not cleared between rows, so one check covers them all: an unknown spelling is
    // accepted without a pop-up.
    EXPECT_TRUE(popups.messages().empty());
}

TEST_F(LocalSettingsTest, MissingKeysKeepDefaultsAndLongValuesAreCut) {
    // 301 characters with the slash, of which 259 are kept: the slash and 258 letters.
    const std::string longPath = "/" + std::string(300, 'p');
    localizedFrom(dir.write("local.ini", general("File Open Path = " + longPath +
                                                 "\nLanguage File = a-very-long-language-file.lng\n")));
    EXPECT_EQ(local.fileOpenPath, longPath.substr(0, 259));
    // The first 19 of 29 characters; the cut takes no account of the extension, which is lost.
    EXPECT_EQ(local.languageFileName, "a-very-long-languag");
    EXPECT_EQ(local.fileSavePath, "");
    EXPECT_EQ(local.dateFormat, 0);
    EXPECT_EQ(local.defaultUnit, 0);
}

TEST_F(LocalSettingsTest, FailuresShowTheirPopupAndKeepDefaults) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file at all
        const char* message;
    };
    // The three errors follow the stages of reading: 601 when the file cannot be read, 603 when it
    // holds no section at all, 602 when [General] is absent or holds nothing but comments. A key
    // outside any section does not count, so the second row keeps date format 0.
    const Case cases[] = {
        {"missing file", nullptr, "ERROR 601: Error reading ini file !"},
        {"no sections", "; only a comment\nDate Format = Y-M-D\n", "ERROR 603: Error reading ini sections !"},
        {"empty file", "", "ERROR 603: Error reading ini sections !"},
        {"no General section", "[Other]\nDate Format = Y-M-D\n",
         "ERROR 602: Error reading [General] items !"},
        {"empty General section", "[General]\n; Date Format = Y-M-D\n[Other]\na = 1\n",
         "ERROR 602: Error reading [General] items !"},
    };
    for (const Case& c : cases) {
        local = LocalSettings{};
        localInit();
        // messages() returns the whole log, so without this the count of one would fail from the
        // second row on.
        ui::ClearPopupLog();
        const std::string path = dir.file("local.ini");
        // Rows share one path; a file left by an earlier row would defeat a row that wants none.
        // Removing a file that does not exist is no error.
        std::filesystem::remove(path);
        if (c.content) {
            dir.write("local.ini", c.content);
        }
        localizedFrom(path);
        ASSERT_EQ(popups.messages().size(), 1u) << c.name;
        EXPECT_EQ(popups.messages()[0], path + " | " + c.message) << c.name;
        EXPECT_EQ(local.dateFormat, 0) << c.name;
        EXPECT_EQ(local.defaultUnit, 0) << c.name;
        EXPECT_EQ(local.languageFileName, "") << c.name;
    }
}

TEST_F(LocalSettingsTest, LooksNextToTheProgramThenInTheInstalledDataFolder) {
    const std::vector<std::string> candidates = localIniCandidates();
    ASSERT_EQ(candidates.size(), 2u);
    const std::filesystem::path programDir = ui::GetProjectDir();
    EXPECT_EQ(candidates[0], (programDir / "local.ini").string());
    // For a program in /opt/x/bin this is /opt/x/share/meltrix/local.ini.
    EXPECT_EQ(candidates[1],
              (programDir.parent_path() / "share" / "meltrix" / "local.ini").lexically_normal().string());

    // The test program's folder has no local.ini of its own.
    ASSERT_FALSE(std::filesystem::exists(candidates[0]));
    // The test creates and later deletes this very path, so it must stop here if a real file is
    // already there.
    ASSERT_FALSE(std::filesystem::exists(candidates[1]));
    localized();
    // With both places empty there is one pop-up, not one per candidate, and it names the first.
    ASSERT_EQ(popups.messages().size(), 1u);
    EXPECT_EQ(popups.messages()[0], candidates[0] + " | ERROR 601: Error reading ini file !");

    // Only the installed one exists: it is read and names the error pop-ups.
    std::filesystem::create_directories(std::filesystem::path(candidates[1]).parent_path());
    { std::ofstream(candidates[1]) << "[General]\nDate Format = Y-M-D\n"; }
    ui::ClearPopupLog();
    localized();
    std::error_code error;  // folders are removed only when nothing else is in them
    // Deleted ahead of the checks, file first and then its folders from the inside out, as
    // remove() takes only empty folders.
    std::filesystem::remove(candidates[1], error);
    std::filesystem::remove(programDir.parent_path() / "share" / "meltrix", error);
    std::filesystem::remove(programDir.parent_path() / "share", error);
    EXPECT_TRUE(popups.messages().empty());
    EXPECT_EQ(local.localIniPath, candidates[1]);
    EXPECT_EQ(local.dateFormat, 2);
}
