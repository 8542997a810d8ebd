// A user's own ~/.config/meltrix/local.ini read over the installed one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "LocalTestSupport.h"
#include "app/Vrel.h"
#include "link/Link.h"
#include "local/Local.h"
#include "local/LocalLoad.h"
#include "platform/Serial.h"
#include "platform/Ui.h"

using localtest::PopupCapture;
using localtest::ScratchDir;

namespace {

// Points MELTRIX_CONFIG_DIR at a scratch folder, so that the user file comes from there. Under
// dir, config plays the user's folder and share the installed one.
class UserSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* old = std::getenv("MELTRIX_CONFIG_DIR")) oldConfigDir_ = old;
        // own() needs this folder to exist, because writing a file does not create its parent.
        std::filesystem::create_directories(userDir());
        // setenv() copies the value, so the temporary string may go right after the call.
        setenv("MELTRIX_CONFIG_DIR", userDir().c_str(), 1);
        local = LocalSettings{};
        localInit();
    }
    void TearDown() override {
        // An empty saved value means there was nothing to put back; writing an empty string would
        // leave the variable set instead of absent.
        if (oldConfigDir_.empty()) {
            unsetenv("MELTRIX_CONFIG_DIR");
        } else {
            setenv("MELTRIX_CONFIG_DIR", oldConfigDir_.c_str(), 1);
        }
        local = LocalSettings{};
        // Port devices are kept by the serial module, so resetting `local` does not undo what
        // applyPortOverrides() set. Port numbers start at 1 and include maxPorts.
        for (int port = 1; port <= serial::maxPorts; ++port) serial::setPortDevice(port, "");
    }
    std::string userDir() const { return (dir.path() / "config").string(); }
    std::string installed(const std::string& name, const std::string& content) const {
        // Made on first use; a folder that already exists is no error, so a test may call this
        // repeatedly.
        std::filesystem::create_directories(dir.path() / "share");
        return dir.write("share/" + name, content);
    }
    std::string own(const std::string& name, const std::string& content) const {
        return dir.write("config/" + name, content);
    }

    ScratchDir dir;
    PopupCapture popups;

  private:
    std::string oldConfigDir_;
};

// The date order reads as 2, which differs from the default 0, so a row expecting 2 proves that
// the installed value survived the user file.
const char* const kInstalled =
    "[General]\nLanguage File = english.lng\nDate Format = Y-M-D\nDefault Unit = Metric\n"
    "File Open Path = /srv/data\n[Ports]\nCOM2 = /dev/ttyInstalled2\nCOM3 = /dev/ttyInstalled3\n";

}  // namespace

TEST_F(UserSettingsTest, UserFileIsReadOverTheInstalledOneKeyByKey) {
    struct Case {
        const char* name;
        const char* userFile;  // nullptr: none
        int dateFormat;
        int defaultUnit;
        const char* language;
    };
    // A key absent from the user file keeps its installed value: "unit only" changes the unit to 1
    // and leaves 2 and english.lng alone. The last two rows also show that a user file without
    // [General], or without any section, raises no pop-up, although localizedFrom() reports both
    // for the main file.
    const Case cases[] = {
        {"no user file", nullptr, 2, 0, "english.lng"},
        {"language and date order", "[General]\nLanguage File = deutsch.lng\nDate Format = D-M-Y\n", 1, 0,
         "deutsch.lng"},
        {"unit only", "[General]\nDefault Unit = Imperial\n", 2, 1, "english.lng"},
        {"ports only", "[Ports]\nCOM1 = /dev/ttyUSB9\n", 2, 0, "english.lng"},
        {"empty file", "", 2, 0, "english.lng"},
    };
    const std::string installedIni = installed("local.ini", kInstalled);
    for (const Case& c : cases) {
        local = LocalSettings{};
        localInit();
        // The previous row's user file would otherwise still be there for the row that has none.
        std::filesystem::remove(userLocalIniPath());
        if (c.userFile) own("local.ini", c.userFile);
        localizedFrom(installedIni);
        // Must follow localizedFrom(), whose values it overlays. It is skipped without a user file
        // because a missing path given to it raises error 601.
        if (c.userFile) localizedOverFrom(userLocalIniPath());
        EXPECT_TRUE(popups.messages().empty()) << c.name;
        EXPECT_EQ(local.dateFormat, c.dateFormat) << c.name;
        EXPECT_EQ(local.defaultUnit, c.defaultUnit) << c.name;
        EXPECT_EQ(local.languageFileName, c.language) << c.name;
        EXPECT_EQ(local.fileOpenPath, "/srv/data") << c.name;
        // Reading the user file leaves this path alone; its own path goes to userIniPath.
        EXPECT_EQ(local.localIniPath, installedIni) << c.name;
        EXPECT_EQ(local.userIniPath, c.userFile ? userLocalIniPath() : "") << c.name;
    }
}

TEST_F(UserSettingsTest, StartUpReadsTheUserFileAfterTheOtherOne) {
    EXPECT_EQ(userLocalIniPath(), (std::filesystem::path(userDir()) / "local.ini").string());
    own("local.ini", "[General]\nDate Format = D-M-Y\n");
    // The test program has no local.ini of its own: that one's error shows, the user's still counts.
    localized();
    ASSERT_EQ(popups.messages().size(), 1u);
    EXPECT_NE(popups.messages()[0].find("ERROR 601"), std::string::npos);
    // The failed first file does not end the start-up: the user's D-M-Y is still read, giving 1.
    EXPECT_EQ(local.dateFormat, 1);
    EXPECT_EQ(local.userIniPath, userLocalIniPath());
}

TEST_F(UserSettingsTest, UnreadableUserFileIsNamed) {
    localizedFrom(installed("local.ini", kInstalled));
    const std::string missing = dir.file("config/gone.ini");
    localizedOverFrom(missing);
    ASSERT_EQ(popups.messages().size(), 1u);
    EXPECT_EQ(popups.messages()[0], missing + " | ERROR 601: Error reading ini file !");
    // A failed overlay leaves the installed Y-M-D in place.
    EXPECT_EQ(local.dateFormat, 2);
}

TEST_F(UserSettingsTest, LanguageFileInTheUserFolderComesFirst) {
    const std::string installedLanguage = installed("deutsch.lng", "[MainWindow]\nCMDStart = Start\n");
    localizedFrom(installed("local.ini", "[General]\nLanguage File = deutsch.lng\n"));
    // The user folder has no deutsch.lng yet, so the search falls back to the one beside the
    // installed local.ini.
    localMainWindow(app.monitorPanel, app.menuBar);
    EXPECT_EQ(local.languageFilePath, installedLanguage);

    const std::string ownLanguage = own("deutsch.lng", "[MainWindow]\nCMDStart = Los\n");
    // The search is repeated on each call, so the new file is found without reading local.ini
    // again.
    localMainWindow(app.monitorPanel, app.menuBar);
    EXPECT_EQ(local.languageFilePath, ownLanguage);
}

TEST_F(UserSettingsTest, UserPortsWinOverTheInstalledOnes) {
    localizedFrom(installed("local.ini", kInstalled));
    localizedOverFrom(own("local.ini", "[Ports]\nCOM2 = /dev/ttyOwn2\n"));
    // Called once both files are read. COM2 then has the user's device, while COM3, which the user
    // file lacks, keeps the installed one: [Ports] is merged key by key, not replaced as a
    // section.
    applyPortOverrides();
    EXPECT_EQ(serial::portDevicePath(2), "/dev/ttyOwn2");
    EXPECT_EQ(serial::portDevicePath(3), "/dev/ttyInstalled3");
}
