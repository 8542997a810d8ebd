// Start-up values, each menu item reaching its own command, the question before unsaved records
// are thrown away, and the recent files menu.

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Vrel.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "files/KeptDownloads.h"
#include "files/RecentFiles.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "local/LocalLoad.h"
#include "output/Table.h"
#include "platform/Print.h"
#include "platform/QtAccess.h"
#include "platform/Serial.h"
#include "platform/Ui.h"
#include "settings/LoggerSettings.h"
#include "settings/PortDialog.h"
#include "tests/support/MainWindows.h"
#include "tests/support/WiringFaults.h"

namespace fs = std::filesystem;

namespace {

// The numbers are the 1-based positions of the question's buttons, Save, Discard, Cancel, which is
// also the order the exit test checks. A change to the button order must be made here too.
enum Choice { SAVE = 1, DISCARD = 2, CANCEL = 3 };

// Each test starts from a reset program whose popups are answered by the fixture instead of a
// person. A test sets `choice` and `saveTo`, triggers a menu item or control, then reads the popup
// log and the program's shared state (`app`, `store`, `linkState`, `table`). That state is global,
// so whatever a test changes has to be undone by the next reset or by TearDown.
class StartupMenu : public ::testing::Test {
  protected:
    // The reset comes first because the rest works on the windows it makes. If it fails, the
    // assertion leaves SetUp and the test body is skipped, though TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(resetProgramWithMainWindows());
        resetRecentFilesState();
        resetDataFileState();
        fs::remove(recentFilesPath());
        // The process number keeps test processes that run at the same time out of each other's
        // folder.
        folder = fs::temp_directory_path() / ("meltrix-menu-" + std::to_string(getpid()));
        fs::create_directories(folder);
        // Every port is pointed at a device path that does not exist, so a test cannot reach
        // hardware attached to the machine. attachLogger later replaces the entry for port 16
        // alone.
        for (int port = 1; port <= serial::maxPorts; ++port) {
            serial::setPortDevice(port, "/nonexistent/meltrix-menu-test-" + std::to_string(port));
            serial::CloseCom(port);
        }
        ui::ClearPopupLog();
        // The responder holds a pointer to this fixture, so TearDown has to take it out before the
        // fixture is destroyed.
        ui::SetPopupResponder([this](const ui::PopupRequest& request) { return answer(request); });
    }

    void TearDown() override {
        ui::SetPopupResponder({});
        resetLoggerSettingsState();
        // A test may end with the port dialog still open, as the one that runs each menu item
        // does. Zero means that there is none to discard.
        if (linkState.portPanel > 0) ui::DiscardPanel(linkState.portPanel);
        linkState.portPanel = 0;
        ui::HidePanel(app.tablePanel);
        // The port is closed before the two ends of the pseudo-terminal, and its device name is
        // cleared because the terminal's name means nothing once they are gone.
        serial::CloseCom(16);
        serial::setPortDevice(16, "");
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
        fs::remove_all(folder);
        // The start-up test swaps in its own list of places for the ini file; this puts the
        // program's list back for the tests that follow.
        localIniLocations = &localIniCandidates;
    }

    // Called for each popup while the program waits for the answer. It reads `choice` and `saveTo`
    // at that moment, so a test can change them between two commands without installing a new
    // responder.
    ui::PopupAnswer answer(const ui::PopupRequest& request) {
        switch (request.kind) {
            case ui::PopupRequest::Kind::Choice:
                return {choice, ""};
            case ui::PopupRequest::Kind::FileSelect:
                // Open and save dialogs arrive as the same kind, so `saveTo` answers both. With
                // its starting empty value, a menu item that asks for a file is cancelled and
                // touches no file.
                return saveTo.empty() ? ui::PopupAnswer{ui::FILE_SELECT_CANCELLED, ""}
                                      : ui::PopupAnswer{ui::FILE_SELECT_NEW, saveTo};
            case ui::PopupRequest::Kind::Print:
                return {ui::PRINT_CANCELLED, ""};
            default:
                return {ui::PROMPT_CANCELLED, ""};
        }
    }

    // Three downloaded records that were never saved.
    static void unsavedDownload() {
        // The device type is set before its attributes are fetched, and old data is cleared before
        // the arrays are filled, so the counts below describe just these records.
        linkState.deviceType = 7;
        getDeviceAttributes();
        // 0x1F has five bits set, one for each of the five channels filled below.
        store.logChannelMask = 0x1F;
        clearLoggedData();
        for (int32_t i = 0; i < 3; ++i) {
            // Times run 0, 60, 120. Values are 20 plus the record and channel numbers, so record 2
            // of channel 4 holds 20 + 2 + 4 = 26.
            store.recordTimes[i] = static_cast<uint32_t>(60 * i);
            for (int c = 0; c < 5; ++c) store.channelData[c][i] = 20.0 + i + c;
        }
        store.recordCount = 3;
        // Values are counted over all channels: 3 records times 5 channels is 15.
        store.valueCount = 15;
        // A plain assignment, so flags left from earlier steps, such as live monitoring, are
        // dropped. LINK_DOWNLOAD_DONE is the flag that marks the records as unsaved: a successful
        // save clears it, and without it no question is asked.
        app.linkStatus = LINK_IDENTIFIED | LINK_STATUS_READ | LINK_DOWNLOAD_DONE;
    }

    // A pseudo-terminal as port 16 stands in for an attached logger.
    void attachLogger() {
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        // The program opens the slave end by its device name, as it would a serial device, while
        // the test holds the master end. Nothing here writes replies, so a download can begin but
        // receives no data.
        serial::setPortDevice(16, ttyname(slave));
        ASSERT_GE(serial::OpenComConfig(16, "", 38400, 0, 8, 1, 512, 512), 0);
        // Opening the port is not enough: this field tells the program which port its logger is
        // on.
        linkState.comPort = 16;
    }

    // Runs `action` inside the event loop; true when it ended the loop with code 0.
    static bool endsTheProgram(const std::function<void()>& action) {
        // A fallback left over from an earlier run must not end a later one.
        static int run = 0;
        // Each call takes a number and raises the counter again when its loop has ended. The first
        // call runs as 1 and leaves the counter at 2, so its fallback, if it fires during the next
        // call (number 3), finds 1 and does nothing.
        const int thisRun = ++run;
        // The action is queued rather than called directly, so that a request to quit meets a loop
        // that is already running.
        ui::CallLater(0, [action, thisRun] {
            action();
            ui::CallLater(100, [thisRun] {
                // If the action did not quit, this ends the loop with 99 so the test does not
                // hang. The result is then false, since only code 0 counts as the program ending.
                if (thisRun == run) ui::QuitUserInterface(99);
            });
        });
        const bool ended = ui::RunUserInterface() == 0;
        ++run;
        return ended;
    }

    // Counts the requests of one kind since the log was last cleared; tests clear it first when
    // they need an exact number.
    static std::size_t count(ui::PopupRequest::Kind kind) {
        std::size_t n = 0;
        for (const auto& request : ui::PopupLog()) n += request.kind == kind ? 1 : 0;
        return n;
    }

    static std::string messageLine() {
        std::string text;
        ui::GetCtrlVal(app.monitorPanel, layout::MONITOR_MESSAGE_LINE, &text);
        return text;
    }

    // Cancel is the starting answer, so a question that a test did not expect leaves the records
    // in place.
    int choice = CANCEL;
    std::string saveTo;  // the save dialog's answer; empty cancels it
    fs::path folder;
    // -1 means not opened, so TearDown closes just the descriptors that attachLogger obtained.
    int master = -1;
    int slave = -1;
};

// ---- start-up ----------------------------------------------------------------------------------

TEST_F(StartupMenu, StartUpValuesThenLinkDefaults) {
    // The two spellings differ in case on purpose: the stored code must be a capital 'I' or 'M'
    // either way.
    for (const char* unit : {"Imperial", "metric"}) {
        SCOPED_TRACE(unit);
        const fs::path ini = folder / "local.ini";
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before lpInit reads it. The second pass overwrites the first.
        std::ofstream(ini) << "[General]\nDefault Unit = " << unit << "\n";
        // Static so that the lambda below can use it without a capture, and so that it is still
        // there whenever the program asks for the locations.
        static std::string iniPath;
        iniPath = ini.string();
        localIniLocations = [] { return std::vector<std::string>{iniPath}; };
        // From here to the call, fields get values other than the expected ones, so a check passes
        // only if lpInit really writes the field. For example, settingsPoints goes from 9 to 3 and
        // deviceType from 2 to 7.
        pendingSettings.startMode = 9;
        pendingSettings.settingsPoints = 9;
        pendingSettings.settingsInterval = 9;
        app.downloadPending = app.quitPending = true;
        store.recordCount = store.valueCount = 7;
        table.tableOpen = 1;
        linkState.deviceType = 2;

        lpInit();
        const char expected = unit[0] == 'I' ? 'I' : 'M';
        EXPECT_EQ(local.localIniPath, iniPath);
        EXPECT_EQ(pendingSettings.startMode, 0);
        EXPECT_EQ(pendingSettings.settingsPoints, 3);
        EXPECT_EQ(pendingSettings.settingsInterval, 2);
        EXPECT_EQ(store.unitCode, expected);
        EXPECT_EQ(pendingSettings.settingsUnit, expected);
        EXPECT_FALSE(app.downloadPending);
        EXPECT_FALSE(app.quitPending);
        EXPECT_EQ(store.recordCount, 0);
        EXPECT_EQ(store.valueCount, 0);
        EXPECT_EQ(table.tableOpen, 0);
        EXPECT_EQ(linkState.deviceType, 7);
        EXPECT_EQ(store.logChannelMask, 0x1F);
        EXPECT_EQ(store.liveChannelMask, 0x1F);
        EXPECT_TRUE(app.storeReady);

        // linkInit overrides the unit and the recorded channels, not the settings unit.
        linkInit();
        // The Imperial pass is the telling one: the unit code changes from 'I' to 'M' while the
        // settings unit stays 'I'. In the metric pass both are 'M' already.
        EXPECT_EQ(store.unitCode, 'M');
        // The mask narrows from 0x1F to 3, the two lowest bits, which leaves the first two
        // channels recorded.
        EXPECT_EQ(store.logChannelMask, 3);
        EXPECT_EQ(pendingSettings.settingsUnit, expected);
    }
}

// ---- menu handlers -----------------------------------------------------------------------------

TEST_F(StartupMenu, EachMenuItemRunsItsOwnCommand) {
    // Texts unlike any default show that the dialog title is taken from the language table.
    setUiText("Menu11", "Open it");
    setUiText("Menu12", "Save it");
    const int bar = app.menuBar;
    using K = ui::PopupRequest::Kind;

    // Zero means that the item's command ran. The file dialog is cancelled because `saveTo` is
    // empty, so the program's data stays as it was for the next steps.
    ASSERT_EQ(ui::TriggerMenuItem(bar, layout::MENU_OPEN), 0);
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    EXPECT_EQ(ui::PopupLog()[0].kind, K::FileSelect);
    EXPECT_EQ(ui::PopupLog()[0].title, "Open it");
    EXPECT_FALSE(ui::PopupLog()[0].saveDialog);

    ui::ClearPopupLog();
    ui::TriggerMenuItem(bar, layout::MENU_SAVE);
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    EXPECT_TRUE(ui::PopupLog()[0].saveDialog);
    EXPECT_EQ(ui::PopupLog()[0].pattern, "*.csv");

    ui::ClearPopupLog();
    ui::TriggerMenuItem(bar, layout::MENU_PRINT_PNG);
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    EXPECT_TRUE(ui::PopupLog()[0].saveDialog);
    EXPECT_EQ(ui::PopupLog()[0].pattern, "*.png");

    // Download while live monitoring runs is the Stop action.
    app.linkStatus = LINK_LIVE;
    ui::TriggerMenuItem(bar, layout::MENU_DOWNLOAD);
    EXPECT_EQ(app.linkStatus & LINK_LIVE, 0);
    EXPECT_TRUE(app.quitPending);

    ui::TriggerMenuItem(bar, layout::MENU_DATA_TABLE);
    EXPECT_EQ(table.tableOpen, 1);
    EXPECT_TRUE(ui::PanelVisible(app.tablePanel));

    ui::TriggerMenuItem(bar, layout::MENU_COMM_PORT);
    EXPECT_TRUE(ui::PanelExists(linkState.portPanel));

    ui::TriggerMenuItem(bar, layout::MENU_LOGGER);
    EXPECT_TRUE(ui::PanelExists(loggerSettings.panel));

    // The two window prints differ in option 1327: only the graph print sets it.
    ui::SetPrintAttributeEx(ui::PRINT_OPTION_1327, 0);
    ui::ClearPopupLog();
    ui::TriggerMenuItem(bar, layout::MENU_PRINT_WINDOW);
    EXPECT_EQ(count(K::Print), 1u);
    int option = -1;
    ui::GetPrintAttribute(ui::PRINT_OPTION_1327, &option);
    EXPECT_EQ(option, 0);
    ui::TriggerMenuItem(bar, layout::MENU_PRINT_GRAPH);
    // The log is not cleared between the two prints, so the count goes from 1 to 2. Both are
    // cancelled, yet the option is still set by then.
    EXPECT_EQ(count(K::Print), 2u);
    ui::GetPrintAttribute(ui::PRINT_OPTION_1327, &option);
    EXPECT_EQ(option, 1);

    // The table print first asks for the range of rows (with nothing to print it says so instead).
    ui::ClearPopupLog();
    // A bare count is enough to get as far as the range question, which the responder cancels. It
    // returns to 0 before the assertion, which could leave the test early.
    store.recordCount = 3;
    ui::TriggerMenuItem(bar, layout::MENU_PRINT_TABLE);
    store.recordCount = 0;
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    EXPECT_EQ(ui::PopupLog()[0].kind, K::Prompt);

    ui::ClearPopupLog();
    ui::TriggerMenuItem(bar, layout::MENU_ABOUT);
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    EXPECT_EQ(ui::PopupLog()[0].title, "About Meltrix");
    const std::string about = ui::PopupLog()[0].message;
    // Searching backwards from position 0 can match only at the start, so this tests how the text
    // begins.
    EXPECT_EQ(about.rfind(" Meltrix V1.5\n", 0), 0u) << about;
    EXPECT_NE(about.find("All rights reserved."), std::string::npos) << about;
    const std::size_t readme = about.find("Read me: ");
    ASSERT_NE(readme, std::string::npos) << about;
    // "Read me: " is nine characters long. The path must run to the very end of the message, so
    // text added after it breaks this check.
    EXPECT_EQ(about.substr(readme + 9), readmePath());
    EXPECT_EQ(std::filesystem::path(readmePath()).filename(), "README.md");

    // Exit goes last because it ends the event loop. No download is marked unsaved, so no question
    // stands in the way.
    EXPECT_TRUE(endsTheProgram([bar] { ui::TriggerMenuItem(bar, layout::MENU_EXIT); }));
}

// Every item that runs a command has one, checked at start-up; one without is a wiring fault,
// never an item that silently does nothing.
TEST_F(StartupMenu, EveryMenuItemHasItsCommand) {
    EXPECT_EQ(ui::CheckMenuCallbacks(app.menuBar), 0);
    {
        ExpectWiringFaults faults;
        // A null callback takes the command off the item. The check then reports one item, and
        // triggering it returns -1.
        ui::InstallMenuCallback(app.menuBar, layout::MENU_EXPORT, nullptr, nullptr);
        EXPECT_EQ(ui::CheckMenuCallbacks(app.menuBar), 1);
        EXPECT_EQ(ui::TriggerMenuItem(app.menuBar, layout::MENU_EXPORT), -1);
        // One fault comes from the check and one from the trigger. The submenu title below also
        // returns -1 but must leave the count at 2.
        EXPECT_EQ(faults.count, 2);
        // A submenu's title runs nothing and needs no callback.
        EXPECT_EQ(ui::TriggerMenuItem(app.menuBar, layout::MENU_RECENT), -1);
        EXPECT_EQ(faults.count, 2);
    }
    // Puts the command removed above back, so the closing check finds a complete menu again.
    installMainWindowCallbacks();
    EXPECT_EQ(ui::CheckMenuCallbacks(app.menuBar), 0);
}

// ---- unsaved records ---------------------------------------------------------------------------

// Escape as the user presses it, in a field or on a button of each window: Cancel or Close.
TEST_F(StartupMenu, EscapeClosesTheDialogsAndTheTable) {
    // The key goes straight to the given widget, so no real keyboard focus is needed. Pending
    // events then run, so that closing work put off by the key handler is finished before the
    // checks.
    const auto escapeIn = [](QWidget* focused) {
        ASSERT_NE(focused, nullptr);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(focused, &press);
        ui::ProcessSystemEvents();
    };

    cSetLoggerCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_TRUE(ui::PanelExists(loggerSettings.panel));
    // The flag is on while the logger window is open. Escape has to clear it along with the panel
    // number, just as closing the window properly does.
    ASSERT_NE(app.linkStatus & LINK_CLOCK_FOLLOW, 0);
    escapeIn(ui::qt::widgetOf(loggerSettings.clockIdPage, layout::ID_FIELD));
    EXPECT_EQ(loggerSettings.panel, 0);
    EXPECT_EQ(app.linkStatus & LINK_CLOCK_FOLLOW, 0);

    cSettingCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    // The number is copied because the program sets its own field to 0 on closing, and the old
    // panel must still be looked up afterwards.
    const int port = linkState.portPanel;
    ASSERT_TRUE(ui::PanelExists(port));
    const int comPort = linkState.comPort;
    // The key is sent to the OK button on purpose: even there Escape must cancel, so the port
    // chosen before stays.
    escapeIn(ui::qt::widgetOf(port, layout::PORT_OK));
    EXPECT_FALSE(ui::PanelExists(port));
    EXPECT_EQ(linkState.portPanel, 0);
    EXPECT_EQ(linkState.comPort, comPort);

    cDataTableCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_TRUE(ui::PanelVisible(app.tablePanel));
    escapeIn(ui::qt::widgetOf(app.tablePanel, layout::TABLE_DATA));
    // The table is only hidden, unlike the two dialogs, whose panels are gone after Escape.
    EXPECT_FALSE(ui::PanelVisible(app.tablePanel));
    EXPECT_EQ(table.tableOpen, 0);

    // The main window stays.
    escapeIn(ui::qt::widgetOf(app.monitorPanel, layout::MONITOR_START_BUTTON));
    EXPECT_TRUE(ui::PanelExists(app.monitorPanel));
}

TEST_F(StartupMenu, EveryWayOutAsksAboutUnsavedRecords) {
    const int monitor = app.monitorPanel;
    // The three ways out are kept as functions because each is run twice, once answered with
    // Cancel and once with Discard.
    const std::pair<const char*, std::function<void()>> exits[] = {
        {"menu and Ctrl+Q", [] { ui::TriggerMenuItem(app.menuBar, layout::MENU_EXIT); }},
        {"Exit button",
         [monitor] { ui::qt::raiseCtrlEvent(monitor, layout::MONITOR_EXIT_BUTTON, ui::EVENT_COMMIT); }},
        {"close box", [monitor] { ui::qt::panelWidget(monitor)->close(); }},
    };
    for (const auto& [name, exit] : exits) {
        SCOPED_TRACE(name);
        // Each pass builds its records anew, since the Discard at the end of the previous pass
        // gave them up.
        unsavedDownload();
        ui::ClearPopupLog();
        choice = CANCEL;
        // After Cancel the program must still be running, so it is the fallback that ends the loop
        // and the result is false.
        EXPECT_FALSE(endsTheProgram(exit));
        ASSERT_EQ(count(ui::PopupRequest::Kind::Choice), 1u);
        // This refers to an entry inside the log, so it must be read before the log is cleared or
        // grows again.
        const ui::PopupRequest& question = ui::PopupLog().front();
        EXPECT_EQ(question.buttons, (std::vector<std::string>{"Save", "Discard", "Cancel"}));
        EXPECT_NE(question.message.find("not saved"), std::string::npos);
        EXPECT_EQ(store.recordCount, 3);

        choice = DISCARD;
        EXPECT_TRUE(endsTheProgram(exit));
    }
    // Nothing unsaved: no question.
    app.linkStatus = 0;
    ui::ClearPopupLog();
    EXPECT_TRUE(endsTheProgram(exits[0].second));
    EXPECT_TRUE(ui::PopupLog().empty());
}

TEST_F(StartupMenu, SaveAnswerSavesFirstAndAFailedSaveCancels) {
    // The answer stays Save for all three attempts; only `saveTo` changes what comes of it.
    choice = SAVE;
    const auto exit = [] { ui::TriggerMenuItem(app.menuBar, layout::MENU_EXIT); };

    // The save dialog cancelled: the records stay, the program goes on.
    unsavedDownload();
    saveTo.clear();
    EXPECT_FALSE(endsTheProgram(exit));
    EXPECT_TRUE(app.linkStatus & LINK_DOWNLOAD_DONE);

    // A save that fails: the same.
    saveTo = (folder / "no-such-folder" / "records.csv").string();
    EXPECT_FALSE(endsTheProgram(exit));
    EXPECT_TRUE(app.linkStatus & LINK_DOWNLOAD_DONE);
    EXPECT_EQ(store.recordCount, 3);

    // Saved: then the program ends, and the file holds the records.
    saveTo = (folder / "records.csv").string();
    EXPECT_TRUE(endsTheProgram(exit));
    EXPECT_FALSE(app.linkStatus & LINK_DOWNLOAD_DONE);
    std::ifstream in(saveTo);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) ++lines;
    // Three records and one heading line.
    EXPECT_EQ(lines, 4);
}

TEST_F(StartupMenu, OpenAndStartAskBeforeReplacingUnsavedRecords) {
    unsavedDownload();
    choice = CANCEL;
    ui::TriggerMenuItem(app.menuBar, layout::MENU_OPEN);
    EXPECT_EQ(count(ui::PopupRequest::Kind::Choice), 1u);
    // No file dialog appeared, so the question comes before the user is asked to pick a file.
    EXPECT_EQ(count(ui::PopupRequest::Kind::FileSelect), 0u);

    // The download needs a port that opens; with the nonexistent devices from SetUp it could stop
    // for that reason instead of at the question.
    attachLogger();
    ui::ClearPopupLog();
    ui::TriggerMenuItem(app.menuBar, layout::MENU_DOWNLOAD);
    EXPECT_EQ(count(ui::PopupRequest::Kind::Choice), 1u);
    EXPECT_FALSE(app.downloadPending);
    EXPECT_EQ(store.recordCount, 3);

    choice = DISCARD;
    ui::qt::raiseCtrlEvent(app.monitorPanel, layout::MONITOR_START_BUTTON, ui::EVENT_COMMIT);
    EXPECT_TRUE(app.downloadPending);
    // The old records go as soon as the download begins, before any new data arrives. That is why
    // the question has to come first.
    EXPECT_EQ(store.recordCount, 0);
}

TEST_F(StartupMenu, AFileDroppedOnTheWindowOpensAsOpenWouldAfterAskingAboutUnsavedRecords) {
    const std::string path = (folder / "dropped.csv").string();
    // One tab-separated record under a heading line. The ID1= field after the values carries the
    // logger's name, checked below as FRIDGE.
    std::ofstream(path) << "  #1\tDate\tTime\tTemp\n    1\t2026-03-05\t08:00:00\t  4.0\t\tID1=\tFRIDGE\n";
    QWidget* window = ui::qt::panelWidget(app.monitorPanel);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->acceptDrops());
    // Plays both halves of a drag, entering and dropping, and returns whether the window accepted
    // the first. The events hold only a pointer to `data`, so it has to live until both are sent.
    // Events then run for a while so that the opening, and its question, can finish.
    const auto drop = [window](const QString& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        const bool accepted = enter.isAccepted();
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &dropped);
        ui::ProcessEventsFor(50);
        return accepted;
    };

    unsavedDownload();
    choice = CANCEL;
    // The drag is accepted even with unsaved records; the question waits for the drop itself.
    EXPECT_TRUE(drop(QString::fromStdString(path)));
    EXPECT_EQ(count(ui::PopupRequest::Kind::Choice), 1u);
    EXPECT_EQ(store.recordCount, 3) << "cancelled: the download stays";

    choice = DISCARD;
    ui::ClearPopupLog();
    drop(QString::fromStdString(path));
    EXPECT_EQ(store.recordCount, 1);
    EXPECT_EQ(store.recording.loggerId, "FRIDGE");
    EXPECT_EQ(dataFile.dataFilePath, path);

    // Anything but a local file is not taken.
    QMimeData words;
    // Text without a file address: the window must refuse it on entering, so no drop is sent.
    words.setText("not a file");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// ---- recent files ------------------------------------------------------------------------------

TEST_F(StartupMenu, RecentFilesKeepTheLastEightAndOpenThem) {
    const int bar = app.menuBar;
    updateRecentFilesMenu();
    // With an empty list the submenu is greyed out, but its title stays.
    EXPECT_TRUE(ui::GetMenuItemDimmed(bar, layout::MENU_RECENT));
    EXPECT_EQ(ui::GetMenuItemName(bar, layout::MENU_RECENT), "&Recent files");

    // Saved files join the list.
    unsavedDownload();
    std::vector<std::string> paths;
    // Nine saves go into a list of eight, newest first: file 8 ends up in front, file 1 at the
    // back, and file 0 falls out.
    for (int i = 0; i < 9; ++i) {
        saveTo = (folder / ("r&d-" + std::to_string(i) + ".csv")).string();
        paths.push_back(saveTo);
        ui::TriggerMenuItem(bar, layout::MENU_SAVE);
    }
    ASSERT_EQ(recentFiles.paths.size(), 8u);
    EXPECT_EQ(recentFiles.paths.front(), paths[8]);
    EXPECT_EQ(recentFiles.paths.back(), paths[1]);
    EXPECT_FALSE(ui::GetMenuItemDimmed(bar, layout::MENU_RECENT));
    EXPECT_TRUE(ui::GetMenuItemVisible(bar, layout::MENU_RECENT_8));
    // In a menu a single & marks the shortcut key, here the digit 1, so the & in the file name
    // must be doubled to be shown as itself.
    EXPECT_EQ(ui::GetMenuItemName(bar, layout::MENU_RECENT_1),
              "&1  " + fs::path(paths[8]).parent_path().string() + "/r&&d-8.csv");

    // They survive a restart.
    resetRecentFilesState();
    // The list in memory was just emptied, so what comes back can only be from disk. SetUp removed
    // that file, so it holds nothing from earlier tests.
    loadRecentFiles();
    EXPECT_EQ(recentFiles.paths.size(), 8u);
    EXPECT_EQ(recentFiles.paths.front(), paths[8]);

    // Unsaved records are asked about first; Cancel opens nothing.
    app.linkStatus |= LINK_DOWNLOAD_DONE;
    choice = CANCEL;
    ui::ClearPopupLog();
    // The third entry: the list runs 8, 7, 6, so this is file 6. The entries' numbers must be
    // consecutive for the sum to work. After Cancel the current file is still file 8, the last one
    // saved.
    ui::TriggerMenuItem(bar, layout::MENU_RECENT_1 + 2);
    EXPECT_EQ(count(ui::PopupRequest::Kind::Choice), 1u);
    EXPECT_EQ(dataFile.dataFilePath, paths[8]);

    // Choosing one opens it (nothing unsaved now) and puts it first.
    app.linkStatus &= static_cast<uint8_t>(~LINK_DOWNLOAD_DONE);
    ui::ClearPopupLog();
    ui::TriggerMenuItem(bar, layout::MENU_RECENT_1 + 2);
    EXPECT_EQ(dataFile.dataFilePath, paths[6]);
    EXPECT_EQ(recentFiles.paths.front(), paths[6]);
    EXPECT_EQ(count(ui::PopupRequest::Kind::FileSelect), 0u);
    EXPECT_EQ(store.recordCount, 3);
}

}  // namespace

namespace {

// Kept copies have their own menu, newest first, labelled with the logger and the time; they
// leave the user's recent files alone, and opening one asks about unsaved records first.
TEST_F(StartupMenu, KeptDownloadsHaveAMenuOfTheirOwn) {
    // The value is copied into a string before setenv, which may invalidate the pointer. A null
    // result needs its own case because a string cannot be built from it.
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string savedDataHome = old != nullptr ? old : "";
    // Kept copies now go into the test's own folder, so the menu starts empty, the user's copies
    // are untouched, and TearDown removes the new ones.
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    const int bar = app.menuBar;
    updateKeptDownloadsMenu();
    EXPECT_TRUE(ui::GetMenuItemDimmed(bar, layout::MENU_KEPT));
    EXPECT_EQ(ui::GetMenuItemName(bar, layout::MENU_KEPT), "&Kept downloads");

    unsavedDownload();
    // The & shows how special characters are treated: in the kept file's name, and so in the
    // label, it becomes an underscore, COLD_1.
    store.recording.loggerId = "COLD&1";
    std::vector<std::string> kept;
    // Two more copies than the menu has places, so every place is filled and the two oldest are
    // left out.
    for (int i = 0; i < keptMenuItems + 2; ++i) {
        std::string path, error;
        ASSERT_TRUE(keepDownload(&path, &error)) << error;
        kept.push_back(path);
    }
    updateKeptDownloadsMenu();
    EXPECT_TRUE(recentFiles.paths.empty());
    EXPECT_FALSE(ui::GetMenuItemDimmed(bar, layout::MENU_KEPT));
    EXPECT_TRUE(ui::GetMenuItemVisible(bar, layout::MENU_KEPT_10));
    const std::string label = keptDownloadLabel(fs::path(kept.back()).filename().string());
    ASSERT_EQ(label.rfind("COLD_1  ", 0), 0u) << label;
    EXPECT_EQ(ui::GetMenuItemName(bar, layout::MENU_KEPT_1), "&1  " + label);
    // The tenth entry has 0 as its shortcut key, since 10 is not a single digit.
    EXPECT_EQ(ui::GetMenuItemName(bar, layout::MENU_KEPT_10).rfind("&0  COLD_1  ", 0), 0u);

    choice = CANCEL;
    ui::ClearPopupLog();
    ui::TriggerMenuItem(bar, layout::MENU_KEPT_1);
    // The question still comes although the records were kept: a kept copy does not count as the
    // user's own save.
    EXPECT_EQ(count(ui::PopupRequest::Kind::Choice), 1u);
    EXPECT_EQ(dataFile.dataFilePath, "");

    app.linkStatus &= static_cast<uint8_t>(~LINK_DOWNLOAD_DONE);
    ui::TriggerMenuItem(bar, layout::MENU_KEPT_1 + 1);
    // The second entry is the second newest, and copies were added oldest first, so it is the last
    // but one in `kept`.
    EXPECT_EQ(dataFile.dataFilePath, kept[kept.size() - 2]);
    EXPECT_EQ(store.recordCount, 3);
    setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
}

}  // namespace
