// meltrix-cli as a script runs it: the built program against the simulated logger over a
// pseudo-terminal, with no display and no platform plugin. What it writes is compared with what
// the window program writes for the same records.

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Vrel.h"
#include "clock/Clock.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "files/SpreadsheetExport.h"
#include "link/Link.h"
#include "local/Local.h"
#include "local/LocalLoad.h"
#include "model/Models.h"
#include "platform/Hash.h"
#include "platform/PdfDocument.h"
#include "platform/Serial.h"
#include "platform/Ui.h"
#include "sim/Simulator.h"
#include "tests/support/MainWindows.h"
#include "tests/support/SimulatedLogger.h"

namespace {

namespace fs = std::filesystem;
namespace sim = meltrix::sim;
using namespace std::chrono_literals;

// What one run of the tool left behind. exitCode stays -1 when the process did not start or had to
// be killed after the timeout, and is -2 when a signal ended it, so neither can be taken for a
// real exit status of 0 to 255.
struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Fixture that runs the built tool as a separate process and can also drive the window program's
// code inside the test process. The two share nothing but files: the tool is pointed at a scratch
// folder through environment variables, and tests compare what both sides write or read what the
// simulated logger received.
class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here makes googletest skip the test body but still call TearDown, so
        // TearDown must cope with a scratch folder that was not made.
        ASSERT_TRUE(resetProgramWithMainWindows());
        // The process id keeps test programs running side by side apart, and the counter keeps the
        // tests of one process apart, so no test sees settings or output left by another.
        dir_ = fs::temp_directory_path() /
               ("meltrix-cli-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(dir_ / "config");
        fs::create_directories(dir_ / "data");
        // The tool may run as another user in the permission case.
        fs::permissions(dir_, fs::perms::all);
        fs::permissions(dir_ / "config", fs::perms::all);
        fs::permissions(dir_ / "data", fs::perms::all);
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not turn a passed test into a failed one.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
        // Drops a responder that a test installed, because its lambda may refer to locals of a
        // test body that has already returned.
        ui::SetPopupResponder({});
    }

    // Runs the tool with no display and no platform plugin chosen, settings in the scratch folder.
    Result cli(const std::vector<std::string>& args, const std::vector<std::string>& wrapper = {},
               int timeoutMs = 60000) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The test runner's own session may have a display or a chosen plugin. Without this
        // removal a tool that wrongly needs one would still pass on a desktop machine.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert("MELTRIX_CONFIG_DIR", QString::fromStdString((dir_ / "config").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((dir_ / "data").string()));
        // Applied last, so a test can put back a name that was removed above or override one of
        // the two folders.
        for (const auto& [name, value] : extraEnv_)
            env.insert(QString::fromStdString(name), QString::fromStdString(value));
        process.setProcessEnvironment(env);
        // The command line is built as wrapper, tool, arguments, and its first word becomes the
        // program to start. With the wrapper env -u XDG_RUNTIME_DIR the program is env, and the
        // tool's path is one of its arguments; with no wrapper the tool itself is the program.
        QStringList list;
        for (const std::string& w : wrapper) list << QString::fromStdString(w);
        list << QString::fromLatin1(MELTRIX_BINARY_DIR "/meltrix-cli");
        for (const std::string& a : args) list << QString::fromStdString(a);
        const QString program = list.takeFirst();
        process.start(program, list);
        Result r;
        // No failure is recorded here. The caller sees exit code -1 and its own check on the exit
        // code fails.
        if (!process.waitForStarted(10000)) return r;
        // While it waits, QProcess also collects both output pipes, so a run that prints a lot
        // does not block on a full pipe. On a timeout the process is killed and waited for, and
        // the failure is recorded without leaving the test, which then goes on with exit code -1.
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "meltrix-cli did not end";
            return r;
        }
        // exitCode() has a meaning only after a normal exit, so death by a signal gets a value of
        // its own.
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        r.out = process.readAllStandardOutput().toStdString();
        r.err = process.readAllStandardError().toStdString();
        return r;
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Reads the bytes unchanged. A file that cannot be opened gives an empty string and no
    // failure, so a test that compares two files needs another check that there was something to
    // compare.
    static std::string readFile(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
    // text is on disk before the next run of the tool starts.
    void writeUserIni(const std::string& text) const { std::ofstream(dir_ / "config" / "local.ini") << text; }

    // The texts and settings the tool reads beside itself, so both faces format alike.
    static void loadShippedSettings() {
        // These calls change the globals of the test process and not the tool, which is a process
        // of its own. A test needs them before it saves a file here that is to match the tool's
        // byte for byte.
        localInit();
        localizedFrom(MELTRIX_BINARY_DIR "/local.ini");
        localMainWindowFrom(MELTRIX_BINARY_DIR "/english.lng", 0, 0);
    }

    fs::path dir_;
    // Seen only by runs through cli(). The tests that start a QProcess themselves build their own
    // environment.
    std::vector<std::pair<std::string, std::string>> extraEnv_;
    // Static because googletest makes a new fixture object for each test; a plain member would
    // start at 0 every time.
    static int counter_;
};
int CliTest::counter_ = 0;

// A simulated logger that runs for as long as the object lives. The constructor cannot use ASSERT
// macros, so it records a failure and leaves started false; a test asserts on started before it
// uses the port.
struct Logger {
    explicit Logger(sim::Config config) : sim(std::move(config)) {
        std::string error;
        started = sim.start(&error);
        EXPECT_TRUE(started) << error;
    }
    // The terminal device the tool opens. It is passed to --port as a path or mapped to a COM
    // number in local.ini.
    std::string port() const { return sim.slavePath(); }
    sim::Simulator sim;
    bool started = false;
};

// points counts single values, not records: a type 2 logger with two channels turns 80 points into
// 40 records, and a type 4 logger with three channels turns 300 points into 100. The record counts
// expected in the tests follow from this.
sim::Config loggerConfig(int deviceType, int32_t points) {
    sim::Config config;
    config.deviceType = deviceType;
    config.points = points;
    config.interval = 300;
    config.loggerId = "COLD-ROOM-3";
    return config;
}

// The lines the logger got after identification and status: the commands the tool sent.
std::vector<std::string> commandsAfterStatus(const sim::Simulator& logger) {
    std::vector<std::string> commands;
    for (const std::string& line : logger.commandLines()) {
        if (line != "I" && line != "M") commands.push_back(line);
    }
    return commands;
}

TEST_F(CliTest, HelpVersionAndUsageErrorsNeedNothingButTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* expectOut;
        const char* expectErr;
    };
    // Exit code 2 stands for what can be judged without a logger, and no logger is started here. A
    // value that is well formed but out of range belongs to a later test: "1:2:3:4" is no interval
    // at all and gives 2, while "1:60:00" is read and then refused with 6.
    const Case cases[] = {
        {{"--help"}, 0, "usage: meltrix-cli", ""},
        {{"-h"}, 0, "Exit codes:", ""},
        {{"--version"}, 0, "meltrix-cli 1.", ""},
        {{}, 2, "", "no command given"},
        {{"frobnicate"}, 2, "", "unknown command frobnicate"},
        {{"status", "--bogus"}, 2, "", "unknown option --bogus"},
        {{"download"}, 2, "", "download needs -o FILE"},
        {{"convert", "-o", "x.csv"}, 2, "", "convert needs an input file"},
        {{"program"}, 2, "", "program needs something"},
        {{"program", "--start", "at"}, 2, "", "--start at needs --start-date"},
        {{"program", "--interval", "1:2:3:4"}, 2, "", "--interval"},
        // An hour and a half, or a minute and a half? Neither is guessed.
        {{"program", "--interval", "1:30"}, 2, "", "for 1:30 write 1:30:00 or 0:01:30"},
        {{"status", "--timeout", "soon"}, 2, "", "--timeout"},
        {{"status", "--port", "17"}, 2, "", "--port is a number from 1 to 16"},
        {{"download", "-o", "x.csv", "--format", "xls"}, 2, "", "--format"},
    };
    for (const Case& c : cases) {
        // The row without arguments has no first word to show, so it gets a label of its own.
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0] + " ...");
        const Result r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.out.find(c.expectOut), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.expectErr), std::string::npos) << r.err;
    }
}

// A widget application would abort here: no display, and a platform plugin that needs one.
TEST_F(CliTest, RunsWithoutDisplayEvenWhenAPlatformPluginThatNeedsOneIsNamed) {
    Logger logger(loggerConfig(4, 300));
    ASSERT_TRUE(logger.started);
    // cli() removes this variable first and then applies extraEnv_, so the tool does see it.
    extraEnv_ = {{"QT_QPA_PLATFORM", "xcb"}};
    const Result r = cli({"--port", logger.port(), "status"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("COLD-ROOM-3"), std::string::npos) << r.out;
    // Qt names the platform plugin in its message when it cannot load one. Finding those words
    // would mean that the tool had tried to start a graphical application.
    EXPECT_EQ(r.err.find("platform plugin"), std::string::npos) << r.err;
}

TEST_F(CliTest, PortsListsEveryNumberWithItsDeviceAndTheMapping) {
    Logger logger(loggerConfig(2, 100));
    ASSERT_TRUE(logger.started);
    // Port 5 is tied to the simulator's terminal, so that one line of the list has a device whose
    // path the test knows.
    writeUserIni("[Ports]\nCOM5=" + logger.port() + "\n");
    const Result r = cli({"ports"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    int number = 0;
    bool mapped = false;
    while (std::getline(lines, line)) {
        // rfind with position 0 tests for a prefix. Indented lines belong to the port above them
        // and must not be counted as ports.
        if (line.rfind("    ", 0) == 0) continue;  // details of a present device
        ++number;
        // The two blanks after the number are part of the prefix, so that COM1 does not also
        // accept a line for COM10. Counting along also proves that the numbers come in order
        // without a gap.
        EXPECT_EQ(line.rfind("COM" + std::to_string(number) + "  ", 0), 0u) << line;
        if (number == 5)
            mapped = line == "COM5  " + logger.port() || line.rfind("COM5  " + logger.port() + "  ", 0) == 0;
    }
    // Sixteen is the same range that --port accepts as a number, so a port missing from the list
    // or listed twice shows up here.
    EXPECT_EQ(number, 16);
    EXPECT_TRUE(mapped) << r.out;
    EXPECT_NE(r.out.find("Device: " + logger.port()), std::string::npos) << r.out;

    // The same list for scripts: one object per number, the mapped device present.
    const Result json = cli({"ports", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    QJsonParseError error;
    const QJsonArray ports = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
    ASSERT_EQ(ports.size(), 16);
    // The array starts at 0, so port 5 is element 4.
    EXPECT_EQ(ports[4].toObject()["port"].toInt(), 5);
    EXPECT_EQ(ports[4].toObject()["device"].toString().toStdString(), logger.port());
    EXPECT_TRUE(ports[4].toObject()["present"].toBool());
}

TEST_F(CliTest, StatusShowsIdentityAndSummaryAsTextAndJson) {
    Logger logger(loggerConfig(4, 300));
    ASSERT_TRUE(logger.started);
    const Result text = cli({"--port", logger.port(), "status"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("Identifier:  COLD-ROOM-3\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("(type 4)"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Firmware:    V2.1\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Status:      300 points"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Interval:    300 s\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Start:       2018-01-24 12:00:00\n"), std::string::npos) << text.out;

    const Result json = cli({"--port", logger.port(), "status", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
    EXPECT_EQ(o["identifier"].toString().toStdString(), "COLD-ROOM-3");
    EXPECT_EQ(o["model"].toString().toStdString(), sim::modelInfo(4)->modelCode);
    EXPECT_EQ(o["deviceType"].toInt(), 4);
    EXPECT_EQ(o["firmware"].toString().toStdString(), "V2.1");
    EXPECT_EQ(o["points"].toInt(), 300);
    EXPECT_EQ(o["intervalSeconds"].toInt(), 300);
    EXPECT_EQ(o["unit"].toString().toStdString(), "metric");
    // The expected text is built at run time, because the offset depends on the time zone of the
    // machine. The tool inherits the same environment, so both sides arrive at the same offset.
    EXPECT_EQ(o["start"].toString().toStdString(), "2018-01-24T12:00:00" + ui::UtcOffsetText());
    EXPECT_EQ(o["timeZone"].toString().toStdString(), ui::UtcOffsetText());
    EXPECT_EQ(o["device"].toString().toStdString(), logger.port());
}

// Each channel of the attached logger as an object, for scripts: type 8's probes apart, units in
// the logger's unit system, and whether the recording takes the channel. The words are the same
// in every language: the output is byte for byte the same under the English and German files.
TEST_F(CliTest, StatusJsonListsEachChannelInWordsNoLanguageChanges) {
    sim::Config config = loggerConfig(8, 300);
    config.unit = 'F';
    // Bit 0 stands for channel 1. 0x05 is binary 101, so channels 1 and 3 are recorded and channel
    // 2 is not. The list must still hold all three, with recorded false for the second.
    config.mask = 0x05;
    Logger logger(config);
    ASSERT_TRUE(logger.started);
    const Result json = cli({"--port", logger.port(), "status", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
    const QJsonArray list = o["channels"].toArray();
    ASSERT_EQ(list.size(), 3) << json.out;
    struct Expected {
        int channel;
        const char* quantity;
        int probe;  // 0: none
        const char* unit;
        bool recorded;
    };
    const Expected expected[] = {{1, "temperature", 1, "°F", true},
                                 {2, "humidity", 0, "%RH", false},
                                 {3, "temperature", 2, "°F", true}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const QJsonObject c = list[k].toObject();
        EXPECT_EQ(c["channel"].toInt(), expected[k].channel);
        EXPECT_EQ(c["quantity"].toString().toStdString(), expected[k].quantity);
        // A channel without a probe number must carry the key with a null value. A key left out
        // would read as undefined, for which isNull() is false, so the check would fail.
        EXPECT_EQ(expected[k].probe == 0 ? c["probe"].isNull() : c["probe"].toInt() == expected[k].probe,
                  true);
        EXPECT_EQ(c["unit"].toString().toStdString(), expected[k].unit);
        EXPECT_EQ(c["recorded"].toBool(), expected[k].recorded);
    }
    // These two bytes are the no-break space in UTF-8. The degree sign starts with the same first
    // byte, so both bytes have to be searched for together.
    EXPECT_EQ(json.out.find("\xC2\xA0"), std::string::npos) << "a no-break space";

    // Taken before the language is changed below, as the reference for the last comparison. The
    // settings file affects the runs that start after it is written.
    const Result text = cli({"--port", logger.port(), "status"});
    writeUserIni("[General]\nLanguage File = deutsch.lng\n");
    const Result german = cli({"--port", logger.port(), "status", "--json"});
    ASSERT_EQ(german.exitCode, 0) << german.err;
    EXPECT_EQ(german.out, json.out);
    // The words of the text output do follow the language.
    const Result germanText = cli({"--port", logger.port(), "status"});
    EXPECT_NE(germanText.out, text.out);
}

// Without --port: the port saved by the serial settings dialog first, then the search, with the
// [Ports] mapping in both.
TEST_F(CliTest, WithoutAPortTheSavedPortComesFirstThenTheSearch) {
    sim::Config first = loggerConfig(2, 100);
    first.loggerId = "FIRST";
    sim::Config saved = loggerConfig(2, 100);
    saved.loggerId = "SAVED";
    Logger a(first);
    Logger b(saved);
    ASSERT_TRUE(a.started && b.started);
    // Both loggers are reachable through the mapping, so their identifiers tell which port the
    // tool chose.
    writeUserIni("[Ports]\nCOM2=" + a.port() + "\nCOM12=" + b.port() + "\n");
    // The config folder is new and holds no Vrel.ini yet, so there is no saved port and the search
    // has to find a logger. FIRST on port 2 is expected ahead of SAVED on port 12.
    Result r = cli({"status", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"identifier\": \"FIRST\""), std::string::npos) << r.out;
    // The dialog keeps list positions: port 12 is the twelfth entry, 38400 baud the sixth.
    std::ofstream(dir_ / "config" / "Vrel.ini") << "[State1]\nportNoRing=11\nbaudRateRing=5\n";
    // The mapping has not changed since the first run, so the saved port alone accounts for the
    // different answer.
    r = cli({"status", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"identifier\": \"SAVED\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"port\": 12"), std::string::npos) << r.out;
}

// The tool's file and the window's Save of the same records are the same bytes.
TEST_F(CliTest, DownloadWritesTheFileTheWindowProgramSaves) {
    for (int deviceType : {7, 2, 10}) {
        SCOPED_TRACE(deviceType);
        // SetUp resets the program before the first device type only. Each further round starts
        // over as well, so that records and settings of the round before cannot reach the window's
        // file, and then loads the shipped settings again.
        ASSERT_TRUE(resetProgramWithMainWindows());
        loadShippedSettings();
        const sim::Config config = loggerConfig(deviceType, deviceType == 10 ? 1500 : 1200);
        const std::string windowFile = path("window-" + std::to_string(deviceType) + ".csv");
        {
            // The inner scope ends this simulator before a second one starts from the same
            // configuration. Each side thus downloads from a fresh logger, and neither finds the
            // state the other left.
            Logger logger(config);
            ASSERT_TRUE(logger.started);
            // An ASSERT inside the helper returns from the helper alone. The macro passes such a
            // failure on and ends this test too, instead of saving records that never arrived.
            ASSERT_NO_FATAL_FAILURE(testsupport::downloadFromSimulatedLogger(logger.sim));
            // Save asks for a file name in a dialog. The responder answers that request with a new
            // file at windowFile and gives any other popup a default answer, so that nothing waits
            // for a user.
            ui::SetPopupResponder([&](const ui::PopupRequest& request) {
                ui::PopupAnswer answer;
                if (request.kind == ui::PopupRequest::Kind::FileSelect) {
                    answer.result = ui::FILE_SELECT_NEW;
                    answer.text = windowFile;
                }
                return answer;
            });
            MMenuSaveCallBack(app.menuBar, 0, nullptr, app.monitorPanel);
            ui::SetPopupResponder({});
            testsupport::closeSimulatedLogger(&logger.sim);
        }
        Logger logger(config);
        ASSERT_TRUE(logger.started);
        const std::string cliFile = path("cli-" + std::to_string(deviceType) + ".csv");
        const Result r = cli({"--port", logger.port(), "download", "-o", cliFile});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Standard error is no terminal here: no progress bar in a log.
        EXPECT_EQ(r.err.find('['), std::string::npos) << r.err;
        const std::string expected = readFile(windowFile);
        // Two missing files would both read as empty and compare equal. The size check makes sure
        // that the window did write a file before the comparison counts.
        ASSERT_GT(expected.size(), 1000u);
        // Compared inside EXPECT_TRUE so that a difference does not print both files in full.
        EXPECT_TRUE(readFile(cliFile) == expected) << "the files differ";
        // Equal files do not show how much travelled over the line. The simulator's own count must
        // match the number of records its configuration holds.
        EXPECT_EQ(logger.sim.state().recordsSent,
                  sim::heldRecords(config.points, sim::modelInfo(deviceType)->channelSet));
    }
}

// A cron job's download and an open window share the recent list: the tool adds to it as it
// stands in the file, it does not replace it.
TEST_F(CliTest, DownloadAddsToTheWindowsRecentFilesInsteadOfReplacingThem) {
    std::vector<std::string> earlier;
    std::string list;
    // Six earlier entries, one path on each line with the newest at the top, as the check on the
    // front entry below shows.
    for (int i = 1; i <= 6; ++i) {
        earlier.push_back(path("run" + std::to_string(i) + ".csv"));
        list += earlier.back() + "\n";
    }
    std::ofstream(dir_ / "config" / "RecentFiles.txt") << list;
    Logger logger(loggerConfig(2, 100));
    ASSERT_TRUE(logger.started);
    const Result r = cli({"--port", logger.port(), "download", "-o", path("night.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(readFile((dir_ / "config" / "RecentFiles.txt").string()));
    std::vector<std::string> now;
    for (std::string line; std::getline(lines, line);) now.push_back(line);
    // Six earlier entries and the new file. An eighth line would mean that the kept copy had been
    // listed too, and fewer would mean that entries were lost.
    ASSERT_EQ(now.size(), 7u) << readFile((dir_ / "config" / "RecentFiles.txt").string());
    // The file it wrote is the user's; its kept copy has a menu of its own.
    EXPECT_EQ(now.front(), path("night.csv"));
    // The earlier entries must follow the new one in their old order.
    EXPECT_EQ(std::vector<std::string>(now.begin() + 1, now.end()), earlier);
    int kept = 0;
    // If the folder does not exist the iterator throws, which googletest reports as a failure of
    // this test. Other kinds of file in it are not counted.
    for (const auto& entry : fs::directory_iterator(dir_ / "data" / "meltrix" / "downloads")) {
        if (entry.path().extension() == ".csv") ++kept;
    }
    EXPECT_EQ(kept, 1) << "the download's kept copy, as the window program keeps one";
}

TEST_F(CliTest, DownloadAsSpreadsheetWritesTheExportAndItsSideFile) {
    Logger logger(loggerConfig(4, 300));
    ASSERT_TRUE(logger.started);
    const std::string file = path("export.csv");
    const Result r = cli({"--port", logger.port(), "download", "-o", file, "--format", "spreadsheet"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string csv = readFile(file);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 101);  // titles and 100 records
    // The first time stamp must start right after the first line break, that is, at the head of
    // the first record's line. If the stamp is absent, find gives npos, which cannot equal the
    // other side, so the check fails then too.
    EXPECT_EQ(csv.find("2018-01-24T12:00:00"), csv.find('\n') + 1) << csv.substr(0, 200);
    EXPECT_NE(readFile(spreadsheetMetaPath(file)).find("COLD-ROOM-3"), std::string::npos);
}

TEST_F(CliTest, SetClockSendsThePcClock) {
    Logger logger(loggerConfig(2, 100));
    ASSERT_TRUE(logger.started);
    const Result r = cli({"--port", logger.port(), "set-clock"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The tool may end while its last bytes are still on their way through the pseudo-terminal, so
    // the test waits for the simulator to have taken the command before it reads the value.
    ASSERT_TRUE(
        logger.sim.waitFor([](const sim::SimulatorState& s) { return s.clockSetCount == 1; }, 3000ms));
    // The shipped local.ini orders dates year first; the device value does not depend on it.
    local.dateFormat = 2;
    const std::string today = ui::DateStr();  // MM-DD-YYYY
    int32_t now = 0;
    // The parts are put in the order that date format 2 reads: "01-04-2027" gives "2027" from
    // position 6 and "01-04" from position 0, joined as "2027-01-04".
    rtc2CRtc(today.substr(6, 4) + "-" + today.substr(0, 5), ui::TimeStr(), &now);
    // The tool and the test read the clock at different moments. The margin allows for the time
    // between them.
    EXPECT_NEAR(static_cast<double>(logger.sim.state().clockValue), static_cast<double>(now), 10.0);
    EXPECT_EQ(commandsAfterStatus(logger.sim).size(), 1u);
}

TEST_F(CliTest, ProgramSendsTheDialogsEncodings) {
    struct Case {
        const char* name;
        int deviceType;
        std::vector<std::string> args;
        std::vector<std::string> commands;  // as the logger receives them, in order
    };
    int32_t at = 0;
    local.dateFormat = 2;  // the shipped local.ini: Y-M-D
    // This has to run before the table below is built, because the row with the timed start puts
    // the result into its expected command while the array is initialised.
    rtc2CRtc("2027-01-04", "08:30:00", &at);
    // Each row pairs options with the exact lines the logger must get. 1:30:15 becomes 3600 + 1800
    // + 15 = 5415 seconds, and 60 is sent when no interval is given. The last number of an S line
    // is the channel mask: 1 for channel 1 alone, 3 for two channels, 7 for three. Alarm limits
    // lose their fraction before they are turned into tenths, so 25.7 gives 250 and -3.5 gives
    // -30. The row with only an identifier and sleep sends no S line.
    const Case cases[] = {
        {"plan", 2, {"--points", "8000", "--interval", "1:30:15"}, {"S 5415 M 1 8 3"}},
        {"seconds and key start",
         2,
         {"--points", "2500", "--interval", "90", "--start", "key"},
         {"S 90 M 3 2 3"}},
        {"timed start, imperial, one channel",
         4,
         {"--start", "at", "--start-date", "2027-01-04", "--start-time", "08:30", "--unit", "imperial",
          "--channels", "1"},
         {"S 60 I " + std::to_string(at) + " 2 1"}},
        {"alarms in tenths, whole part",
         2,
         {"--alarm-high1", "25.7", "--alarm-low2", "-3.5"},
         {"S 60 M 1 2 3", "A 9 250 0 800 -30"}},
        {"identifier and sleep", 2, {"--id", "FREEZER-2", "--sleep", "on"}, {"J FREEZER-2 1"}},
        {"alarm start where the firmware has it", 4, {"--start", "alarm"}, {"S 60 M 5 2 7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Logger logger(loggerConfig(c.deviceType, 300));
        ASSERT_TRUE(logger.started);
        std::vector<std::string> args = {"--port", logger.port(), "program"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = cli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The tool has ended once its bytes left; the logger may still be reading them.
        for (int i = 0; i < 150 && commandsAfterStatus(logger.sim).size() < c.commands.size(); ++i) {
            // Polls for up to 150 times 20 ms, or 3 seconds, and stops once enough lines are in.
            // The comparison after the loop then checks their text and order, and it also fails on
            // a surplus line that has arrived by then.
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(commandsAfterStatus(logger.sim), c.commands);
    }
}

// Whatever the dialog would refuse is refused before anything is sent.
TEST_F(CliTest, ProgramRefusesWhatTheDialogRefusesAndSendsNothing) {
    struct Case {
        int deviceType;
        std::string version;
        std::vector<std::string> args;
        const char* reason;
    };
    // Limits are tried at and just past their edges: 32401 points, 360000 seconds where 99:59:59
    // is 359999, and an identifier of 21 letters. Some rows depend on the logger attached, such as
    // channel 2 on type 1, or the start on alarm, which firmware V1.5 is refused and V2.1 accepted
    // above. The last row joins a valid --points with a bad identifier: the whole command must be
    // refused, not half of it sent.
    const Case cases[] = {
        {2, "V2.1", {"--points", "0"}, "--points must be 1 to 32400"},
        {2, "V2.1", {"--points", "32401"}, "--points must be 1 to 32400"},
        {2, "V2.1", {"--interval", "100:00:00"}, "--interval must be 0:00:01 to 99:59:59"},
        {2, "V2.1", {"--interval", "1:60:00"}, "--interval must be 0:00:01 to 99:59:59"},
        {2, "V2.1", {"--interval", "0:00:60"}, "--interval must be 0:00:01 to 99:59:59"},
        {2, "V2.1", {"--interval", "0"}, "--interval must be 0:00:01 to 99:59:59"},
        {2, "V2.1", {"--interval", "0:00:00"}, "--interval must be 0:00:01 to 99:59:59"},
        {2, "V2.1", {"--interval", "360000"}, "--interval must be 0:00:01 to 99:59:59"},
        {2, "V2.1", {"--channels", "3"}, "has no channel 3; it has channels 1,2"},
        {2, "V2.1", {"--channels", "1,3"}, "has no channel 3"},
        {1, "V2.1", {"--channels", "1,2"}, "has no channel 2; it has channel 1"},
        {2, "V2.1", {"--channels", ""}, "--channels must name at least one channel"},
        {2, "V2.1", {"--alarm-high1", "10000.5"}, "alarm limits"},
        {2,
         "V2.1",
         {"--start", "at", "--start-date", "2009-12-31", "--start-time", "10:00"},
         "years from 2010"},
        {2, "V2.1", {"--start", "at", "--start-date", "2023-02-30", "--start-time", "10:00"}, "day"},
        {2, "V2.1", {"--start", "at", "--start-date", "2027-01-04", "--start-time", "24:00"}, "hour"},
        {4, "V1.5", {"--start", "alarm"}, "no start on alarm"},
        {2, "V2.1", {"--id", "TWO WORDS"}, "blank"},
        {2, "V2.1", {"--id", "ABCDEFGHIJKLMNOPQRSTU"}, "more than 20"},
        {2, "V2.1", {"--points", "3000", "--id", "caf\xc3\xa9"}, "ASCII"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        sim::Config config = loggerConfig(c.deviceType, 300);
        config.version = c.version;
        Logger logger(config);
        ASSERT_TRUE(logger.started);
        std::vector<std::string> args = {"--port", logger.port(), "program"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = cli(args);
        // The tool has reached the logger and knows its model by now, so a refusal has its own
        // code, 6, apart from the 2 for a malformed command line.
        EXPECT_EQ(r.exitCode, 6) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // There is no event to wait for when nothing should happen. The pause gives a command sent
        // by mistake time to reach the simulator before the list is checked.
        std::this_thread::sleep_for(100ms);
        EXPECT_TRUE(commandsAfterStatus(logger.sim).empty());
    }
}

TEST_F(CliTest, StopEndsLiveStreaming) {
    Logger logger(loggerConfig(2, 300));
    ASSERT_TRUE(logger.started);
    const Result live = cli({"--port", logger.port(), "program", "--start", "live"});
    ASSERT_EQ(live.exitCode, 0) << live.err;
    // The logger must be seen streaming first. Otherwise the wait for the end of streaming below
    // would succeed even if stop did nothing.
    ASSERT_TRUE(logger.sim.waitFor([](const sim::SimulatorState& s) { return s.live; }, 3000ms));
    const Result r = cli({"--port", logger.port(), "stop"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(logger.sim.waitFor([](const sim::SimulatorState& s) { return !s.live; }, 3000ms));
    // The simulator has kept the lines of both runs, so the list also holds what started the
    // streaming. The last entry is the one that came from stop.
    EXPECT_EQ(commandsAfterStatus(logger.sim).back(), "Q");
}

TEST_F(CliTest, ConvertWritesWhatTheWindowProgramWritesForTheFile) {
    loadShippedSettings();
    for (const char* name : {"type4.csv", "type10.csv", "type2.csv"}) {
        SCOPED_TRACE(name);
        const std::string in = std::string(MELTRIX_FIXTURES_DIR "/files/") + name;
        std::string error;
        // Loads the file into the records of the test process. Both the saved file and the
        // spreadsheet bytes further down are made from them, so nothing else may be loaded in
        // between.
        ASSERT_TRUE(loadDataFile(in, &error)) << error;
        const std::string expected = path(std::string("window-") + name);
        ASSERT_TRUE(saveDataFile(expected, &error)) << error;
        const std::string out = path(name);
        const Result r = cli({"convert", in, "-o", out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(readFile(out) == readFile(expected)) << "the files differ";

        const std::string sheet = path(std::string("sheet-") + name);
        ASSERT_EQ(cli({"convert", in, "-o", sheet, "--format", "spreadsheet"}).exitCode, 0);
        // The spreadsheet side needs no second file: the expected bytes are built in memory from
        // the records loaded above.
        EXPECT_EQ(readFile(sheet), spreadsheetFileBytes());
    }
}

// "-o -" writes the bytes a file would get to standard output, so that a pipe gets the file:
// its hash through sha256sum is the saved file's.
TEST_F(CliTest, DashWritesEachFormatToStandardOutput) {
    loadShippedSettings();
    const std::string in = std::string(MELTRIX_FIXTURES_DIR "/files/") + "type4.csv";
    for (const char* format : {"data", "spreadsheet", "xlsx"}) {
        SCOPED_TRACE(format);
        // Of the three format names only xlsx starts with x, so the first letter is enough to pick
        // the extension here and the kind of comparison below.
        const std::string file = path(std::string("out.") + (format[0] == 'x' ? "xlsx" : "csv"));
        ASSERT_EQ(cli({"convert", in, "-o", file, "--format", format}).exitCode, 0);
        const Result piped = cli({"convert", in, "-o", "-", "--format", format});
        ASSERT_EQ(piped.exitCode, 0) << piped.err;
        EXPECT_TRUE(piped.err.empty()) << piped.err;
        if (format[0] == 'x') {
            // A workbook holds the time it was made: the same kind of file, not the same bytes.
            EXPECT_EQ(piped.out.substr(0, 4), std::string("PK\x03\x04"));
        } else {
            EXPECT_TRUE(piped.out == readFile(file)) << "standard output differs from the file";
        }
    }
    // A dash taken for a file name would leave a file in the scratch folder or in the working
    // folder, perhaps with the spreadsheet's side file next to it. None of these may exist.
    EXPECT_FALSE(fs::exists(path("-")) || fs::exists(path("-.meta.json")) || fs::exists("-"));

    std::string sha256;
    ASSERT_EQ(cli({"convert", in, "-o", path("out.csv")}).exitCode, 0);
    ASSERT_TRUE(ui::FileSha256(path("out.csv"), &sha256, nullptr));
    // cli() puts the tool's path and arguments after the script. The shell takes the first of them
    // as $0 and the others as $@, so the script runs the tool with its arguments intact and pipes
    // the result on. The exit code is that of sha256sum, the last command of the pipe, so it is
    // the hash that proves the tool's output.
    const Result hashed = cli({"convert", in, "-o", "-"}, {"sh", "-c", "\"$0\" \"$@\" | sha256sum"});
    ASSERT_EQ(hashed.exitCode, 0) << hashed.err;
    // sha256sum prints a dash in place of the name when it reads standard input.
    EXPECT_EQ(hashed.out, sha256 + "  -\n");
}

TEST_F(CliTest, ConvertOfAFileMeltrixWroteChangesNoByteForAnyTypeOrUnit) {
    loadShippedSettings();  // the words the tool writes its headers in
    for (int type = 1; type <= model::modelCount; ++type) {
        const std::string metric =
            readFile(MELTRIX_FIXTURES_DIR "/files/type" + std::to_string(type) + ".csv");
        ASSERT_NE(metric.find("Metric(oC)"), std::string::npos);
        std::string imperial = metric;
        // "Metric(oC)" is 10 characters long. Only the unit in the header changes; the numbers
        // stay as they are, since the test is about bytes kept and not about conversion.
        imperial.replace(imperial.find("Metric(oC)"), 10, "Imperial(oF)");
        for (const std::string& text : {metric, imperial}) {
            SCOPED_TRACE("type " + std::to_string(type) + (&text == &metric ? " metric" : " imperial"));
            // The fixture is first loaded and saved here, and the result is what the tool gets.
            // The tool's output is therefore compared with a file in the program's own current
            // form, not with the fixture, which may differ from it in wording.
            const std::string golden = path("golden.csv");
            std::ofstream(golden, std::ios::binary) << text;
            std::string error;
            ASSERT_TRUE(loadDataFile(golden, &error)) << error;
            const std::string in = path("in.csv");
            ASSERT_TRUE(saveDataFile(in, &error)) << error;
            // Makes sure that this text has come through loading and saving, so that the
            // comparison below covers a file that still has it.
            ASSERT_NE(readFile(in).find("ROOM12"), std::string::npos);
            const std::string out = path("out.csv");
            const Result r = cli({"convert", in, "-o", out});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_TRUE(readFile(out) == readFile(in)) << readFile(out);
        }
    }
}

// More records than one recording holds: refused whole with its own exit code, never a file of the
// first part with exit 0. An output that existed stays as it was.
TEST_F(CliTest, RecordsBeyondWhatOneRecordingHoldsAreRefusedWhole) {
    const std::string big = path("big.csv");
    {
        std::ofstream out(big);
        out << "  #2\t      Date\t    Time\tTemp\tHumidity\n";
        char line[80];
        // 64800 lines are twice the 32400 that fit, which is why the message speaks of 32400
        // records beyond the limit.
        for (int i = 1; i <= 64800; ++i) {
            std::snprintf(line, sizeof line, "%5d\t2017-02-27\t22:00:00\t 20.9\t  0.4\t\n", i);
            out << line;
        }
    }
    for (const char* command : {"convert", "report"}) {
        SCOPED_TRACE(command);
        const std::string out = path(std::string("out-") + command);
        // Known content put there beforehand shows both that the old file is still present and
        // that it was not touched.
        std::ofstream(out) << "old";
        const Result r = cli({command, big, "-o", out});
        EXPECT_EQ(r.exitCode, 10) << r.err;
        EXPECT_NE(
            r.err.find(
                "holds 32400 records beyond the 32400 that one recording can hold. Nothing was written."),
            std::string::npos)
            << r.err;
        // The first and the last place of the prefix are the same only if it does not occur twice,
        // so the refusal is reported once.
        EXPECT_EQ(r.err.find("meltrix-cli:"), r.err.rfind("meltrix-cli:")) << r.err;
        EXPECT_TRUE(readFile(out) == "old") << "the old file was replaced";
    }

    // A logger holding more than that: refused, and told to stop sending the rest.
    Logger logger(loggerConfig(1, 64800));
    ASSERT_TRUE(logger.started);
    const std::string file = path("huge.csv");
    // Type 1 has a single channel, so 64800 points are 64800 records. Here the refusal comes while
    // a device is attached, and besides leaving no file the tool must end the transfer.
    const Result r = cli({"--port", logger.port(), "download", "-o", file});
    EXPECT_EQ(r.exitCode, 10) << r.err;
    EXPECT_NE(r.err.find("The logger holds 64800 records, more than the 32400"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(file));
    // Without a stop the simulator would go on sending to a port nobody reads. The last command
    // has to be Q, the same one that the stop command sends.
    EXPECT_TRUE(logger.sim.waitFor([](const sim::SimulatorState& s) { return !s.downloading; }, 10000ms));
    EXPECT_EQ(commandsAfterStatus(logger.sim).back(), "Q");
}

// Also as cron runs it, with no XDG_RUNTIME_DIR: nothing on standard error for cron to mail.
TEST_F(CliTest, ReportWritesThePdfWithoutADisplay) {
    const std::string in = MELTRIX_FIXTURES_DIR "/files/type4.csv";
    const std::string pdf = path("report.pdf");
    const Result r = cli({"report", in, "-o", pdf}, {"env", "-u", "XDG_RUNTIME_DIR"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string bytes = readFile(pdf);
    // The report's own hash, as sha256sum prints it, so that paper and PDF can be matched.
    EXPECT_EQ(r.out, ui::Sha256Hex(bytes) + "  " + pdf + "\n");
    // A PDF starts with these characters, so the match must be at position 0 and not merely
    // somewhere in the file.
    ASSERT_EQ(bytes.rfind("%PDF", 0), 0u);
    QProcess text;
    // Needs pdftotext on the machine running the test; if it cannot be started, the wait below
    // returns false and the test fails. The dash makes it print the text instead of writing a
    // file.
    text.start("pdftotext", {QString::fromStdString(pdf), "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const std::string words = text.readAllStandardOutput().toStdString();
    EXPECT_NE(words.find("type4.csv"), std::string::npos) << words.substr(0, 400);
}

// Ctrl+C or SIGTERM in the middle of a download: the port's lock goes, no file is written.
TEST_F(CliTest, AStopSignalEndsTheDownloadAndFreesThePort) {
    sim::Config config = loggerConfig(2, 3000);
    config.baud = 2400;  // minutes for the whole download
    Logger logger(config);
    ASSERT_TRUE(logger.started);
    const std::string file = path("stopped.csv");
    // cli() returns only after the tool has ended, so a test that sends a signal in the middle has
    // to start the process itself and set the two scratch folders again.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MELTRIX_CONFIG_DIR", QString::fromStdString((dir_ / "config").string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((dir_ / "data").string()));
    process.setProcessEnvironment(env);
    process.start(MELTRIX_BINARY_DIR "/meltrix-cli", {"--port", QString::fromStdString(logger.port()),
                                                      "download", "-o", QString::fromStdString(file)});
    // Waits for the simulator's word that the transfer is running. A fixed delay could send the
    // signal before the port was open or after the download was over.
    ASSERT_TRUE(logger.sim.waitFor([](const sim::SimulatorState& s) { return s.downloading; }, 10000ms));
    const std::string lock = serial::lockFilePath(logger.port());
    // Seen while the tool holds the port. Without this check, the lock being absent at the end
    // would prove nothing.
    EXPECT_TRUE(fs::exists(lock)) << lock;
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10000));
    // 128 plus the signal number is the shell's convention: SIGTERM is 15, so the code is 143. The
    // tool has to catch the signal and exit by itself to give this code and clean up first.
    EXPECT_EQ(process.exitCode(), 128 + SIGTERM);
    EXPECT_EQ(process.readAllStandardError().toStdString(), "meltrix-cli: stopped by signal 15\n");
    EXPECT_FALSE(fs::exists(lock));
    EXPECT_FALSE(fs::exists(file));
    // The logger was told to stop, so the next call does not find it still sending.
    EXPECT_TRUE(logger.sim.waitFor([](const sim::SimulatorState& s) { return !s.downloading; }, 5000ms));
    EXPECT_EQ(commandsAfterStatus(logger.sim).back(), "Q");
}

// Ctrl+C in a download tells the logger to stop, so a second download at once finds it ready
// instead of reading the rest of the first as records.
TEST_F(CliTest, ASecondDownloadRightAfterCtrlCSucceeds) {
    sim::Config config = loggerConfig(2, 600);
    // Slows the line so that 300 records take long enough for the signal to arrive in the middle
    // of them.
    config.baud = 4800;
    Logger logger(config);
    ASSERT_TRUE(logger.started);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MELTRIX_CONFIG_DIR", QString::fromStdString((dir_ / "config").string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((dir_ / "data").string()));
    process.setProcessEnvironment(env);
    process.start(MELTRIX_BINARY_DIR "/meltrix-cli",
                  {"--port", QString::fromStdString(logger.port()), "download", "-o",
                   QString::fromStdString(path("first.csv"))});
    // More than 20 records sent means that data is flowing and that some of it may still be on the
    // line when the tool stops.
    ASSERT_TRUE(logger.sim.waitFor([](const sim::SimulatorState& s) { return s.recordsSent > 20; }, 10000ms));
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(10000));
    // SIGINT is 2, so 128 + 2. The second download follows without a pause, because a delay would
    // hide a logger that is still sending.
    EXPECT_EQ(process.exitCode(), 130);
    const Result r = cli({"--port", logger.port(), "download", "-o", path("second.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(readFile(path("second.csv")));
    int count = 0;
    for (std::string line; std::getline(lines, line);) ++count;
    // 600 points over two channels are 300 records. Leftovers of the first download would add to
    // the count or push records out.
    EXPECT_EQ(count, 301);  // the header and every record
    EXPECT_FALSE(fs::exists(path("first.csv")));
}

// A logger whose status announces fewer values than it sends, or a negative count: every record
// that comes is taken, as the window takes them, and the file is the one a truthful logger gives.
TEST_F(CliTest, ALoggerAnnouncingFewerValuesThanItSendsGivesTheWholeFile) {
    const std::string truthful = path("truthful.csv");
    {
        // The reference comes from a logger with the same 80 points and no fault. It has ended
        // before the loop starts the others.
        Logger logger(loggerConfig(2, 80));
        ASSERT_TRUE(logger.started);
        ASSERT_EQ(cli({"--port", logger.port(), "download", "-o", truthful}).exitCode, 0);
    }
    for (int32_t announced : {4, 20, 0, -6}) {
        SCOPED_TRACE(announced);
        sim::Config config = loggerConfig(2, 80);
        // Changes the number in the status answer and not the 80 points the logger holds. With 4
        // announced, a tool that believed the count would stop after 2 of the 40 records.
        config.faults.announcedPoints = announced;
        Logger logger(config);
        ASSERT_TRUE(logger.started);
        const std::string file = path("announced" + std::to_string(announced) + ".csv");
        const Result r = cli({"--port", logger.port(), "download", "-o", file});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(readFile(file) == readFile(truthful)) << readFile(file).substr(0, 400);
    }
}

// Ctrl+C at any moment of convert or report: either the old file stays and the tool says it was
// stopped, or the new file is in place and the tool says it is done; never the new file with
// "stopped by signal".
TEST_F(CliTest, CtrlCDuringConvertOrReportNeverReplacesTheFileAndReportsAStop) {
    for (const char* command : {"convert", "report"}) {
        // The delays are spread so that the signal can land while the program is starting, while
        // it works, while it puts the output in place, or after it has ended. Which moment is hit
        // depends on the machine, so the checks below accept either outcome and reject a mixture
        // of the two.
        for (int delayMs : {0, 20, 60, 150, 400, 1000}) {
            SCOPED_TRACE(std::string(command) + " " + std::to_string(delayMs) + " ms");
            const std::string out = path(std::string("out-") + command);
            // Written again for each round, since a round that ran to its end has replaced it.
            std::ofstream(out) << "old";
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("MELTRIX_CONFIG_DIR", QString::fromStdString((dir_ / "config").string()));
            env.insert("XDG_DATA_HOME", QString::fromStdString((dir_ / "data").string()));
            process.setProcessEnvironment(env);
            process.start(
                MELTRIX_BINARY_DIR "/meltrix-cli",
                {command, MELTRIX_FIXTURES_DIR "/files/type4.csv", "-o", QString::fromStdString(out)});
            // The process id is needed for the signal and is valid only once the process has
            // started.
            ASSERT_TRUE(process.waitForStarted(10000));
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            ::kill(static_cast<pid_t>(process.processId()), SIGINT);
            ASSERT_TRUE(process.waitForFinished(30000));
            const std::string err = process.readAllStandardError().toStdString();
            // Read after the process has ended, so the file can no longer change between this look
            // and the check of the exit code.
            const bool old = readFile(out) == "old";
            // Killed before its handler was in place, the tool ended as Ctrl+C ends any program.
            const int code = process.exitStatus() == QProcess::CrashExit ? 130 : process.exitCode();
            if (code == 130) {
                EXPECT_TRUE(old) << "stopped, yet the file was replaced";
            } else {
                EXPECT_EQ(code, 0) << err;
                EXPECT_FALSE(old) << "done, yet the file is the old one";
                EXPECT_EQ(err.find("stopped by signal"), std::string::npos) << err;
            }
        }
    }
}

// The window's words that are not true of the tool never reach its terminal, even with -v.
TEST_F(CliTest, MessagesSayWhatTheToolDidNotWhatTheWindowWould) {
    // One run that completes and one whose line drops after 5 records, so the wording is checked
    // for success and for failure. Exit code 8 marks the broken transfer, and 80 points over two
    // channels give the 40 records in the message.
    for (int hangupAfter : {-1, 5}) {
        SCOPED_TRACE(hangupAfter);
        sim::Config config = loggerConfig(2, 80);
        config.faults.hangupAfter = hangupAfter;
        Logger logger(config);
        ASSERT_TRUE(logger.started);
        const Result r = cli({"-v", "--port", logger.port(), "download", "-o", path("words.csv")});
        EXPECT_EQ(r.exitCode, hangupAfter < 0 ? 0 : 8) << r.err;
        if (hangupAfter >= 0) {
            EXPECT_NE(r.err.find("meltrix-cli: The line to the logger was lost: 5 of 40 records arrived."),
                      std::string::npos)
                << r.err;
        }
        for (const char* untrue : {"click the title", "reconnects", "Save the records to keep them"}) {
            EXPECT_EQ(r.err.find(untrue), std::string::npos) << r.err;
        }
    }
}

// Every failure has its own exit code and one line on standard error.
TEST_F(CliTest, EachFailureHasItsExitCode) {
    // Answers at first and falls silent after 20 records. 3000 points over two channels are the
    // 1500 records named in its case below.
    sim::Config stall = loggerConfig(2, 3000);
    stall.faults.silenceAfter = 20;
    Logger silent(stall);
    ASSERT_TRUE(silent.started);
    Logger busy(loggerConfig(2, 100));
    ASSERT_TRUE(busy.started);
    Logger good(loggerConfig(2, 100));
    ASSERT_TRUE(good.started);
    Logger empty(loggerConfig(2, 0));
    ASSERT_TRUE(empty.started);
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);  // nothing answers on it
    // ttyname returns a buffer that a later call may overwrite, so the name is copied at once.
    // Both ends stay open until the end of the test, which keeps the path valid and leaves the
    // tool waiting for an answer.
    const std::string mute = ttyname(slave);
    // Another opener holds this one, as the window program would.
    serial::setPortDevice(15, busy.port());
    // The test process keeps the port open while the cases run, so the tool meets a port in use.
    // It is closed after the loop.
    ASSERT_GE(serial::OpenComConfig(15, "", 38400, 0, 8, 1, 512, 512), 0);
    // A device node nobody but its owner may open; root is made an ordinary user for the run.
    const std::string locked = path("ttyLOCKED");
    std::ofstream(locked).put('x');
    ::chmod(locked.c_str(), 0);
    // Root may open a file whatever its mode, so the permission cases would not fail under root.
    // setpriv then runs the tool as user 65534 without extra groups; an ordinary user needs no
    // wrapper.
    const std::vector<std::string> asUser =
        ::geteuid() == 0
            ? std::vector<std::string>{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}
            : std::vector<std::string>{};
    // A link that names itself. Following it never reaches a file, and the system gives up with
    // the error text that the case expects.
    fs::create_symlink(path("loop.csv"), path("loop.csv"));
    fs::create_directories(dir_ / "readonly");
    // Others may enter and list the folder but not create files in it. The failure therefore
    // concerns writing the output and not finding the folder.
    fs::permissions(dir_ / "readonly", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> wrapper;
        int exitCode;
        std::string message;
    };
    // The exit codes group failures by what the user can do about them: 3 for no usable logger on
    // the port, 4 for a port in use, 5 for missing rights, 7 for an output that cannot be written,
    // 8 for a transfer that broke off, 9 for an input that cannot be read. /dev/full can be
    // opened, but writing to it fails as on a full disk, so that row tests an error that appears
    // only after the open.
    const Case cases[] = {
        {"no such device", {"--port", "/dev/ttyNOSUCH9", "status"}, {}, 3, "not present"},
        {"nothing answers", {"--port", mute, "status"}, {}, 3, "No logger answers"},
        {"port busy", {"--port", busy.port(), "status"}, {}, 4, "in use by another program"},
        {"not a serial device", {"--port", "/dev/null", "status"}, {}, 3, "This is not a serial port."},
        {"permission", {"--port", locked, "status"}, asUser, 5, "dialout"},
        {"no records", {"--port", empty.port(), "download", "-o", path("e.csv")}, {}, 1, "holds no records"},
        {"write to a device", {"--port", good.port(), "download", "-o", "/dev/full"}, {}, 7, "/dev/full"},
        {"no such folder",
         {"convert", MELTRIX_FIXTURES_DIR "/files/type2.csv", "-o", path("missing/out.csv")},
         {},
         7,
         "missing/out.csv"},
        // Another user cannot write root's archive either; that warning is not this case's.
        {"unwritable folder",
         {"--no-archive", "convert", MELTRIX_FIXTURES_DIR "/files/type2.csv", "-o", path("readonly/out.csv")},
         asUser,
         7,
         "readonly/out.csv"},
        {"unreadable input", {"convert", path("nothing.csv"), "-o", path("out.csv")}, {}, 9, "nothing.csv"},
        {"spreadsheet into no such folder",
         {"convert", MELTRIX_FIXTURES_DIR "/files/type2.csv", "--format", "spreadsheet", "-o",
          path("missing/sheet.csv")},
         {},
         7,
         "missing/sheet.csv"},
        {"link loop",
         {"convert", path("loop.csv"), "-o", path("out.csv")},
         {},
         9,
         "Too many levels of symbolic links"},
        {"logger falls silent",
         {"--port", silent.port(), "--timeout", "1", "download", "-o", path("s.csv")},
         {},
         8,
         "The logger stopped answering: 20 of 1500 records arrived. The download is incomplete."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = cli(c.args, c.wrapper);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // One line break means one message. A script's log gets a single line for each failure,
        // without a second report from a deeper layer.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // A path is named once, whichever of the files the export could not write.
        if (std::string(c.message).find('/') != std::string::npos) {
            EXPECT_EQ(r.err.find(c.message), r.err.rfind(c.message)) << "said twice: " << r.err;
        }
    }
    // A download that broke off or found nothing must not leave a partial or empty file that could
    // pass for a result.
    EXPECT_FALSE(fs::exists(path("s.csv")));
    EXPECT_FALSE(fs::exists(path("e.csv")));
    // The port table belongs to the whole test process, so the port is closed and its mapping
    // reset for the tests that follow.
    serial::CloseCom(15);
    serial::setPortDevice(15, "");
    ::close(slave);
    ::close(master);
}

}  // namespace
