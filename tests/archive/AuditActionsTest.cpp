// Each action on a logger or its records leaves exactly one audit entry: the command-line tool
// against the simulated logger, and the window program through its own menus, buttons and dialogs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "analysis/ChartStatistics.h"
#include "app/AuditWindow.h"
#include "app/Vrel.h"
#include "archive/Archive.h"
#include "audit/Audit.h"
#include "data/Download.h"
#include "data/Live.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "platform/ListWindow.h"
#include "platform/QtAccess.h"
#include "platform/Ui.h"
#include "settings/LoggerSettings.h"
#include "sim/Simulator.h"
#include "state/AppState.h"
#include "state/AuditNote.h"
#include "tests/support/MainWindows.h"
#include "tests/support/SimulatedLogger.h"

namespace {

namespace fs = std::filesystem;
namespace sim = meltrix::sim;
using Counts = std::map<std::string, int>;

// The actions expectDelta compares. An action missing here goes unchecked, and "setting" is
// missing: entries for changed settings turn up beside an action's own and are tested separately
// by their details.
const char* const everyAction[] = {
    "identify", "download", "live-run", "program",        "set-clock",      "stop",           "open",
    "save",     "export",   "report",   "archive-import", "archive-export", "archive-delete", "sign"};

// Gives each test its own directory with settings and archive, and counts entries by reading the
// trail in the test's own process. Entries written by the child process in cli() are seen too,
// because both are pointed at the same database file.
class AuditActions : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(resetProgramWithMainWindows());
        // The process id keeps parallel test runs apart, the counter the tests within one run.
        dir_ = fs::temp_directory_path() /
               ("meltrix-audit-actions-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(dir_ / "config");
        // Must stay in step with XDG_DATA_HOME in cli(): the tool given dir_/data has to arrive at
        // this very file, or counts() would never see what it notes.
        config_.localPath = (dir_ / "data" / "meltrix" / "archive.sqlite").string();
        archive::useConfig(config_);
        // As the program connects them.
        auditHook = &audit::recordHook;
        auditReasonHook = &askReasonInWindow;
        // Copied into a string before setenv below, since the pointer getenv returns may no longer
        // be valid once the variable is changed.
        savedConfigDir_ = std::getenv("MELTRIX_CONFIG_DIR") ? std::getenv("MELTRIX_CONFIG_DIR") : "";
        ::setenv("MELTRIX_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    }
    void TearDown() override {
        // The responder of the window test captures that test's local variables by reference. They
        // are gone by now, so it has to be removed before closing windows could raise another
        // popup.
        ui::SetPopupResponder({});
        closeDialogWindows();
        // The list window is shared with the archive's: leave it as found.
        if (ui::ListWindowShown()) ui::SetListWindowFilter("");
        ui::CloseListWindow();
        auditHook = nullptr;
        auditReasonHook = nullptr;
        // The reason is a global, so one left over from this test would otherwise be there for the
        // next.
        auditReason = AuditReason{};
        ::setenv("MELTRIX_CONFIG_DIR", savedConfigDir_.c_str(), 1);
        // The archive state is reset before its directory is deleted, so that the program does not
        // go on holding a database whose file is gone.
        archive::resetArchiveState();
        // With an error code remove_all reports a failure instead of throwing, so a file that
        // cannot be deleted does not fail the test.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Tallies the whole trail, not just what is new; callers take one tally before and one after
    // an action and compare them. A trail that cannot be read fails the test but still returns a
    // tally.
    Counts counts() {
        std::vector<audit::Entry> entries;
        std::string error;
        EXPECT_TRUE(audit::list({}, &entries, &error)) << error;
        Counts c;
        for (const audit::Entry& e : entries) ++c[e.action];
        return c;
    }
    // Takes the last entry listed for the action as the newest, so it depends on the list running
    // from oldest to newest. "(none)" equals no reason used here, so a missing entry shows plainly
    // in the failure message.
    std::string lastReason(const std::string& action) {
        std::vector<audit::Entry> entries;
        std::string error;
        EXPECT_TRUE(audit::list({"", "", action}, &entries, &error)) << error;
        return entries.empty() ? std::string("(none)") : entries.back().reason;
    }
    // Every action's count went up by what `expected` says, every other one's stayed.
    static void expectDelta(const Counts& before, const Counts& after, const Counts& expected) {
        // Walks the fixed list instead of the maps' keys, so an action nobody expected is caught
        // as well. With identify going from 1 to 2 and download from none to 1, the differences
        // are 1 and 1, and every other listed action must give 0.
        for (const char* action : everyAction) {
            const auto at = [action](const Counts& c) {
                const auto it = c.find(action);
                return it == c.end() ? 0 : it->second;
            };
            EXPECT_EQ(at(after) - at(before), at(expected)) << action;
        }
    }

    // Runs the real tool as a child process and returns its exit code, or a negative number when
    // there is none: -1 if it did not end in time or could not start, -2 if it crashed.
    int cli(const std::vector<std::string>& args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MELTRIX_CONFIG_DIR", QString::fromStdString((dir_ / "config").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((dir_ / "data").string()));
        // The tool must run without the display platform that may have been chosen for the test
        // run.
        env.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(env);
        QStringList list;
        for (const std::string& a : args) list << QString::fromStdString(a);
        process.start(QString::fromLatin1(MELTRIX_BINARY_DIR "/meltrix-cli"), list);
        if (!process.waitForFinished(120000)) {
            process.kill();
            // Waits again after the kill so that the process has really ended before the QProcess
            // object is destroyed.
            process.waitForFinished();
            ADD_FAILURE() << "meltrix-cli did not end";
            return -1;
        }
        lastErr_ = process.readAllStandardError().toStdString();
        // An exit code means something only after a normal exit, so a crash gets a value of its
        // own and cannot pass for success.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
    archive::Config config_;
    std::string savedConfigDir_;
    // Standard error of the last run that ended, printed when an exit code is not the expected
    // one.
    std::string lastErr_;
    // Static because the test framework builds a new fixture object for each test; an ordinary
    // member would start at 0 every time.
    static inline int counter_ = 0;
};

TEST_F(AuditActions, EveryCommandOfTheToolLeavesOneEntryPerAction) {
    sim::Config config;
    config.deviceType = 4;
    config.points = 60;
    config.loggerId = "FREEZER9";
    sim::Simulator logger(config);
    std::string error;
    ASSERT_TRUE(logger.start(&error)) << error;
    // A second logger with the same data that falls silent part way, for the download that is cut
    // short. Its own identifier keeps the two apart.
    sim::Config silentConfig = config;
    silentConfig.loggerId = "FREEZER10";
    silentConfig.faults.silenceAfter = 5;
    sim::Simulator silent(silentConfig);
    ASSERT_TRUE(silent.start(&error)) << error;
    // The temporary stream closes at the end of the statement, so the passphrase is on disk before
    // the tool reads it.
    std::ofstream(path("pass")) << "a long passphrase\n";
    const std::string port = logger.slavePath();

    // When reasonOf is set, the reason has to be the last argument, because the loop compares the
    // noted reason with that one.
    struct Case {
        std::vector<std::string> args;
        Counts expected;
        const char* reasonOf = nullptr;  // the action whose entry holds the --reason given
    };
    // The order matters, as later commands use what earlier ones made: a.csv comes from the
    // download, b.csv from the conversion, a.pdf from the report, and the archive entries from the
    // import. The cut download expects no save, since a partial download writes no file. Importing
    // two files is one command and so one entry.
    const std::vector<Case> cases = {
        {{"--port", port, "status"}, {{"identify", 1}}},
        {{"--port", port, "download", "-o", path("a.csv")}, {{"identify", 1}, {"download", 1}, {"save", 1}}},
        {{"--timeout", "1", "--port", silent.slavePath(), "download", "-o", path("cut.csv")},
         {{"identify", 1}, {"download", 1}}},
        {{"--port", port, "set-clock", "--reason", "summer time"},
         {{"identify", 1}, {"set-clock", 1}},
         "set-clock"},
        {{"--port", port, "program", "--points", "100", "--alarm-high1", "30", "--reason", "new study"},
         {{"identify", 1}, {"program", 1}},
         "program"},
        {{"--port", port, "program", "--id", "FREEZER11"}, {{"identify", 1}, {"program", 1}}},
        {{"--port", port, "stop"}, {{"identify", 1}, {"stop", 1}}},
        {{"convert", path("a.csv"), "-o", path("b.csv")}, {{"open", 1}, {"save", 1}}},
        {{"convert", path("a.csv"), "-o", path("b-sheet.csv"), "--format", "spreadsheet"},
         {{"open", 1}, {"export", 1}}},
        {{"report", path("a.csv"), "-o", path("a.pdf")}, {{"open", 1}, {"report", 1}}},
        {{"sign", path("a.pdf"), "--meaning", "Reviewed", "--passphrase-file", path("pass"), "--reason",
          "batch 7"},
         {{"sign", 1}},
         "sign"},
        {{"archive", "import", path("b.csv"), path("a.csv")}, {{"archive-import", 1}}},
        {{"archive", "export", "1", "-o", path("exported.csv")}, {{"archive-export", 1}}},
        {{"archive", "delete", "1", "--yes", "--reason", "duplicate"},
         {{"archive-delete", 1}},
         "archive-delete"},
        // Reading the trail is no action on records.
        {{"audit", "list"}, {}},
        {{"verify", path("a.pdf"), path("a.csv")}, {}},
    };
    // The tallies enclose a single command, so entries from earlier ones cancel out. The trace
    // names the full command line in any failure.
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const Counts before = counts();
        const int rc = cli(c.args);
        // The download cut short ends in failure, as it should; the rest succeed.
        if (line.find("cut.csv") == std::string::npos) {
            EXPECT_EQ(rc, 0) << lastErr_;
        } else {
            EXPECT_NE(rc, 0);
        }
        expectDelta(before, counts(), c.expected);
        if (c.reasonOf != nullptr) {
            // For the clock command this compares the noted reason with "summer time", its last
            // argument.
            EXPECT_EQ(lastReason(c.reasonOf), c.args[c.args.size() - 1]);
        }
    }
    EXPECT_TRUE(audit::verify().ok);
    // A setting that changes what reports say, changed in local.ini: one entry with the value it
    // had, before the next action.
    std::vector<audit::Entry> settings;
    ASSERT_TRUE(audit::list({"", "", "setting"}, &settings, &error)) << error;
    const std::size_t seen = settings.size();
    EXPECT_GE(seen, 3u) << "unit, date order and activation energy, each at first sight";
    // Replaces the whole file, which is closed again at the end of the statement, before the tool
    // starts.
    std::ofstream(dir_ / "config" / "local.ini") << "[General]\nReportActivationEnergy = 90.5\n";
    EXPECT_EQ(cli({"convert", path("a.csv"), "-o", path("c.csv")}), 0) << lastErr_;
    // The second conversion runs under the same value. Only one more setting entry is expected
    // after both, which shows that a setting is noted when it changes and not at each use.
    EXPECT_EQ(cli({"convert", path("a.csv"), "-o", path("d.csv")}), 0) << lastErr_;
    ASSERT_TRUE(audit::list({"", "", "setting"}, &settings, &error)) << error;
    ASSERT_EQ(settings.size(), seen + 1);
    const std::string head = "setting=activation-energy\nvalue=90.5\nwas=";
    EXPECT_EQ(settings.back().details.substr(0, head.size()), head);
    // The former value must not simply repeat the new one.
    EXPECT_NE(settings.back().details, head + "90.5");
    // A reason local.ini requires: without one nothing is done and nothing noted.
    std::ofstream(dir_ / "config" / "local.ini") << "[Audit]\nRequireReason = set-clock, archive-delete\n";
    // Taken after local.ini was rewritten. Both commands must end with code 2 and add nothing, not
    // even an identify entry, so the refusal has to come before the logger is identified. Archive
    // entry 2 is the one left from the import after entry 1 was deleted.
    const Counts before = counts();
    EXPECT_EQ(cli({"--port", port, "set-clock"}), 2);
    EXPECT_EQ(cli({"archive", "delete", "2", "--yes"}), 2);
    expectDelta(before, counts(), {});
    logger.stop();
    silent.stop();
}

// Drives the window program inside the test process. The steps build on each other: the download
// supplies the data to save and report, the report is what gets signed, and the later logger steps
// use the connection opened at the start.
TEST_F(AuditActions, EveryActionOfTheWindowLeavesOneEntry) {
    sim::Config config;
    config.deviceType = 4;
    config.points = 60;
    config.loggerId = "FRIDGE4";
    sim::Simulator logger(config);
    std::string error;
    ASSERT_TRUE(logger.start(&error)) << error;
    std::ofstream(dir_ / "config" / "local.ini") << "[Audit]\nAskReason = program, set-clock, sign\n";
    // Points the program's settings at the file just written, so that program, set-clock and sign
    // ask for a reason. This is a global, hence the clearing at the end of the test.
    local.userIniPath = (dir_ / "config" / "local.ini").string();
    const std::string csv = path("w.csv"), sheet = path("w-sheet.csv"), pdf = path("w.pdf");
    // Stands in for the user: every popup the program raises is answered here at once, chosen by
    // its kind and then by its pattern, title or message. Without it a step would wait for input.
    ui::SetPopupResponder([&](const ui::PopupRequest& request) {
        ui::PopupAnswer answer{ui::PROMPT_OK};
        if (request.kind == ui::PopupRequest::Kind::FileSelect) {
            answer.result = request.saveDialog ? ui::FILE_SELECT_NEW : ui::FILE_SELECT_EXISTING;
            answer.text = request.pattern == "*.pdf"              ? pdf
                          : request.title == textOr("MenuExport") ? sheet
                                                                  : csv;
            // Saving as a spreadsheet goes to a file of its own, so that it does not overwrite the
            // plain one. Leaving off the first letter matches the word with a capital or a small
            // one.
            if (request.pattern.find("csv") != std::string::npos && request.saveDialog &&
                request.typeList.find("preadsheet") != std::string::npos) {
                answer.text = sheet;
            }
        } else if (request.kind == ui::PopupRequest::Kind::Prompt) {
            if (request.message == textOr("ReasonPrompt"))
                answer.text = "window reason";
            else if (request.message == textOr("SignMeaningPrompt"))
                answer.text = "Approved";
            else if (request.message == textOr("SignCommentPrompt"))
                answer.text = "fine";
            else
                answer.text = "window passphrase";
        } else if (request.kind == ui::PopupRequest::Kind::Choice) {
            answer.result = 1;
        } else if (request.kind == ui::PopupRequest::Kind::Form) {
            // Limits typed for the first channel only.
            answer.rows = request.rows;
            // The rows were copied from the request, so the other channels keep their values and
            // only channel 1 changes. That is why a single limits entry is expected later, with
            // "value=10 30".
            answer.rows[0].choice = 0;
            answer.rows[0].first = "10";
            answer.rows[0].second = "30";
        }
        return answer;
    });

    struct Step {
        const char* what;
        std::function<void()> run;
        Counts expected;
    };
    // Polls the logger n times and lets the window handle its events after each poll. Work started
    // by a button is carried on by these polls, so a step must allow enough of them before its
    // entries are counted.
    const auto ticks = [](int n) {
        for (int i = 0; i < n; ++i) {
            testsupport::pollTick();
            ui::ProcessEventsFor(200, [] { return false; });
        }
    };
    const std::vector<Step> steps = {
        {"download",
         [&] { ASSERT_NO_FATAL_FAILURE(testsupport::downloadFromSimulatedLogger(logger)); },
         {{"identify", 1}, {"download", 1}}},
        {"limits",
         [] { ASSERT_EQ(cLimitsCallBack(app.monitorPanel, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 0); },
         {}},
        {"save",
         [] { MMenuSaveCallBack(app.menuBar, layout::MENU_SAVE, nullptr, app.monitorPanel); },
         {{"save", 1}}},
        {"report",
         [] { ASSERT_EQ(ui::TriggerMenuItem(app.menuBar, layout::MENU_REPORT), 0); },
         {{"report", 1}}},
        {"sign",
         [] { ASSERT_EQ(ui::TriggerMenuItem(app.menuBar, layout::MENU_SIGN_REPORT), 0); },
         {{"sign", 1}}},
        {"open",
         [] { MMenuOpenCallBack(app.menuBar, layout::MENU_OPEN, nullptr, app.monitorPanel); },
         {{"open", 1}}},
        {"program",
         [&] {
             // Opens the settings pages first; the button looked up next belongs to one of them.
             // Clicking the real button tests its wiring as well as the action behind it.
             ASSERT_EQ(cSetLoggerCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
             auto* ok = qobject_cast<QAbstractButton*>(
                 ui::qt::widgetOf(loggerSettings.loggingPage, layout::LOGGING_OK));
             ASSERT_NE(ok, nullptr);
             ok->click();
             ticks(6);
         },
         {{"program", 1}}},
        {"set clock",
         [&] {
             // No identify entry is expected here, unlike with the tool, where each command makes
             // its own connection: the window goes on with the logger it identified at the
             // download.
             ASSERT_EQ(cSetLoggerCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
             auto* ok = qobject_cast<QAbstractButton*>(
                 ui::qt::widgetOf(loggerSettings.clockIdPage, layout::CLOCK_OK));
             ASSERT_NE(ok, nullptr);
             ok->click();
             ticks(4);
         },
         {{"set-clock", 1}}},
        {"stop",
         [&] {
             cEndCallBack(app.monitorPanel, layout::MONITOR_END_BUTTON, ui::EVENT_COMMIT, nullptr, 0, 0);
             ticks(2);
         },
         {{"stop", 1}}},
        // A plan that starts live: the plan is sent, and Start (now Stop) ends the run.
        {"live run",
         [&] {
             ASSERT_EQ(cSetLoggerCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
             ui::SetCtrlVal(loggerSettings.loggingPage, layout::LOGGING_START_MODE, 2);
             auto* ok = qobject_cast<QAbstractButton*>(
                 ui::qt::widgetOf(loggerSettings.loggingPage, layout::LOGGING_OK));
             ASSERT_NE(ok, nullptr);
             ok->click();
             ticks(4);
             // Start acts as Stop only while a live run is on. Without this check the press below
             // could begin something else and the counts would mislead.
             ASSERT_TRUE(app.linkStatus & LINK_LIVE);
             cStartCallBack(app.monitorPanel, layout::MONITOR_START_BUTTON, ui::EVENT_COMMIT, nullptr, 0, 0);
             ticks(2);
         },
         {{"program", 1}, {"live-run", 1}}},
        {"download ended",
         [&] {
             // With the live run over, Start begins a download again. One poll gets it under way
             // and End breaks it off; even so it must leave its one entry.
             cStartCallBack(app.monitorPanel, layout::MONITOR_START_BUTTON, ui::EVENT_COMMIT, nullptr, 0, 0);
             testsupport::pollTick();
             cEndCallBack(app.monitorPanel, layout::MONITOR_END_BUTTON, ui::EVENT_COMMIT, nullptr, 0, 0);
             ticks(2);
         },
         {{"download", 1}}},
        {"audit window", [] { ASSERT_EQ(ui::TriggerMenuItem(app.menuBar, layout::MENU_AUDIT), 0); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const Counts before = counts();
        // A failed assertion inside a step only leaves that step's function. The wrapper ends the
        // whole test, so later steps do not run on a state that was never reached.
        ASSERT_NO_FATAL_FAILURE(step.run());
        expectDelta(before, counts(), step.expected);
    }
    // The limits typed are a setting: one entry per channel whose limits changed.
    std::vector<audit::Entry> limits;
    ASSERT_TRUE(audit::list({"", "", "setting"}, &limits, &error)) << error;
    // Keeps only the entries whose details begin with "setting=limits"; other settings are noted
    // under the same action.
    std::erase_if(limits, [](const audit::Entry& e) { return e.details.rfind("setting=limits", 0) != 0; });
    ASSERT_EQ(limits.size(), 1u);
    // The compared text is 37 characters long: 15 for the setting line, 10 for the channel and 12
    // for the value, line ends included. What follows it is left open.
    EXPECT_EQ(limits.front().details.substr(0, 37), "setting=limits\nchannel=1\nvalue=10 30\n");
    EXPECT_EQ(lastReason("program"), "window reason");
    EXPECT_EQ(lastReason("set-clock"), "window reason");
    EXPECT_EQ(lastReason("sign"), "window reason");
    // The audit window lists every entry, read-only, and its filter narrows them.
    ASSERT_TRUE(ui::ListWindowShown());
    const int all = ui::ListWindowVisibleRows();
    // A lower bound: the steps above add up to twelve action entries, and setting entries come on
    // top.
    EXPECT_GE(all, 11);
    ui::SetListWindowFilter("set-clock");
    // The clock was set once in this test, so one row must remain, with the action in the column
    // of index 5.
    EXPECT_EQ(ui::ListWindowVisibleRows(), 1);
    EXPECT_EQ(ui::ListWindowCell(0, 5), "set-clock");
    // No passphrase in the trail or on screen.
    std::vector<audit::Entry> entries;
    ASSERT_TRUE(audit::list({}, &entries, &error)) << error;
    // Searches the complete text form of each entry, so a passphrase in any field it covers would
    // be found. The text is the one the responder gives to prompts it does not recognise.
    for (const audit::Entry& e : entries)
        EXPECT_EQ(audit::canonical(e).find("window passphrase"), std::string::npos);
    // Covers the messages of all logged popups, so a passphrase repeated in a confirmation or
    // error would show up too.
    for (const ui::PopupRequest& r : ui::PopupLog())
        EXPECT_EQ(r.message.find("window passphrase"), std::string::npos);
    testsupport::closeSimulatedLogger(&logger);
    local.userIniPath.clear();
}

}  // namespace
