// The archive against both databases it runs on: a fresh SQLite file, and a fresh database on a
// real PostgreSQL server (the throw-away cluster scripts/with-postgresql.sh starts). Every case
// runs against both; the server's own faults (stopped in mid-run) have their own cases.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Vrel.h"
#include "archive/Archive.h"
#include "archive/ArchiveWindow.h"
#include "archive/Recordings.h"
#include "clock/Clock.h"
#include "data/Download.h"
#include "data/Hooks.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "local/LocalLoad.h"
#include "model/Models.h"
#include "platform/ListWindow.h"
#include "platform/PdfDocument.h"
#include "platform/QtAccess.h"
#include "platform/Serial.h"
#include "platform/Ui.h"
#include "settings/LoggerSettings.h"
#include "sim/Simulator.h"
#include "state/AppState.h"
#include "tests/archive/ArchiveDatabases.h"
#include "tests/support/MainWindows.h"
#include "tests/support/SimulatedLogger.h"

namespace {

namespace fs = std::filesystem;

using archivetest::Backend;
using archivetest::postgresqlAvailable;
using archivetest::ServerDatabase;

constexpr int loggerType = 4;  // three channels: temperature, humidity and one more

// The same time gives the same values in every download of a logger, as a real logger's memory.
double valueAt(uint32_t time, int channel) {
    // Whole minutes repeating after 173, with 10 added per channel. Time 600 on channel 1 gives 20
    // + 1.0 + 10 = 31.0, and neighbouring minutes differ by 0.1 except where the count wraps, so a
    // record out of place shows up in its value.
    return 20.0 + 0.1 * static_cast<double>((time / 60) % 173) + 10.0 * channel;
}

// Builds a download of evenly spaced records. It leaves firstTime, lastTime and contentHash unset,
// since the first test checks what the archive gives for them. Two calls with the same arguments
// give equal records, which the tests for duplicates rely on.
archive::Records makeRecords(const std::string& logger, uint32_t start, int count, int interval = 60) {
    archive::Records r;
    archive::Entry& e = r.entry;
    e.recording.deviceType = loggerType;
    e.recording.loggerId = logger;
    e.recording.modelCode = "M4";
    e.recording.sampleInterval = interval;
    e.recording.startTime = start;
    e.recording.origin = RecordsOrigin::Download;
    e.unitCode = 'M';
    e.layoutMask = model::modelOf(loggerType).mask;
    e.channelMask = e.layoutMask;
    e.recordCount = count;
    // The last record stands at start + (count - 1) * interval: three records from 0 at 300
    // seconds are 0, 300 and 600.
    for (int i = 0; i < count; ++i) r.times.push_back(start + static_cast<uint32_t>(i * interval));
    for (int c = 0; c < 5; ++c) {
        // Bit c of the mask stands for channel c; the vectors of channels the model does not have
        // stay empty.
        if (!(e.layoutMask & (1 << c))) continue;
        for (uint32_t t : r.times) r.channels[c].push_back(valueAt(t, c));
    }
    return r;
}

uint32_t dayStart(int year, int month, int day) {
    // The day number is taken as counting from 1, so day 1 begins at second 0 and day 2 at 86400.
    return static_cast<uint32_t>(bRtc2Days(year, month, day) - 1) * 86400u;
}

// The cluster pg_virtualenv made: stopped and started again by its own tool.
bool clusterCommand(const char* action) {
    // pg_virtualenv sets PGVERSION and names its cluster "regress". Without the variable there is
    // no such cluster to act on, and the caller's ASSERT fails.
    const char* version = std::getenv("PGVERSION");
    if (version == nullptr) return false;
    QProcess process;
    // Fast mode disconnects the clients instead of waiting for them to leave; the archive under
    // test still holds a connection when the server is stopped.
    process.start("pg_ctlcluster",
                  {QString::fromLatin1(version), "regress", QString::fromLatin1(action), "-m", "fast"});
    // The order matters: the exit status and code mean something only after the process has ended.
    // A tool that cannot be started or takes over 60 seconds also gives false.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Each case gets its own folder and, on PostgreSQL, its own database, so counts can be compared
// with exact numbers. The archive is reached in three ways: through the archive functions in this
// process, through meltrix-cli as a second process, and through raw SQL that goes round both.
class ArchiveTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(resetProgramWithMainWindows());
        // The process id keeps test processes running side by side apart, the counter the cases
        // within one process.
        dir_ = fs::temp_directory_path() /
               ("meltrix-archive-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(dir_ / "config");
        // This has to be the path meltrix-cli arrives at from XDG_DATA_HOME, which runCli sets to
        // the data folder in dir_. With another path the tool and the test would look at two
        // different archives.
        config_.localPath = (dir_ / "data" / "meltrix" / "archive.sqlite").string();
        if (GetParam() == Backend::PostgreSQL) {
            // Without a server these cases fail instead of being skipped, so a run cannot pass
            // with half its cases left out. A fatal failure here skips the test body, but TearDown
            // still runs.
            ASSERT_TRUE(postgresqlAvailable())
                << "the PostgreSQL cases need a server: run them through scripts/with-postgresql.sh "
                   "(ctest does)";
            std::string error;
            ASSERT_TRUE(server_.create(&error)) << error;
            config_.driver = "QPSQL";
            config_.database = server_.name();
        }
        archive::useConfig(config_);
        dataHooks.archiveRecords = &archive::archiveStoreRecords;  // as the program connects it
    }
    void TearDown() override {
        // One case sets this hook to null while it reads a file back, so it is connected again for
        // the tests after it.
        dataHooks.archiveRecords = &archive::archiveStoreRecords;
        // The archive lets go of its connection before the database is dropped and the folder
        // removed.
        archive::resetArchiveState();
        // Does nothing when create was never reached, as with SQLite or after a SetUp that stopped
        // early.
        server_.drop();
        // With an error code remove_all does not throw, so a folder that cannot be removed does
        // not turn a passed case into a failed one.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Another connection to the same database, as a second program would have.
    QSqlDatabase raw() {
        // The connection is registered under a fixed name and taken up again if it is still there;
        // the false keeps Qt from opening it before the database name is set. Callers must let
        // their QSqlDatabase and QSqlQuery go out of scope before closeRaw, because Qt cannot
        // cleanly remove a connection that is in use.
        QSqlDatabase db =
            QSqlDatabase::contains("meltrix-test-raw")
                ? QSqlDatabase::database("meltrix-test-raw", false)
                : QSqlDatabase::addDatabase(config_.server() ? "QPSQL" : "QSQLITE", "meltrix-test-raw");
        db.setDatabaseName(QString::fromStdString(config_.server() ? config_.database : config_.localPath));
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        return db;
    }
    void closeRaw() {
        if (!QSqlDatabase::contains("meltrix-test-raw")) return;
        // The handle is a temporary that is gone at the end of this statement, so none of this
        // function's own is left when the connection is removed.
        QSqlDatabase::database("meltrix-test-raw", false).close();
        QSqlDatabase::removeDatabase("meltrix-test-raw");
    }
    // Runs one counting query on a connection of its own, so it sees what the archive has
    // committed and not what is still open in a transaction.
    int64_t count(const std::string& sql) {
        // Stays -1 when the query fails, for instance because the table does not exist, so a
        // failure cannot pass for a count of 0.
        int64_t n = -1;
        {
            // The inner block ends the query and the handle before closeRaw removes the
            // connection.
            QSqlDatabase db = raw();
            QSqlQuery query(db);
            if (query.exec(QString::fromStdString(sql)) && query.next()) n = query.value(0).toLongLong();
        }
        closeRaw();
        return n;
    }

    // meltrix-cli with this case's archive: the local file under its data folder, the server in
    // [Archive] of its own local.ini.
    using Result = archivetest::CliResult;
    // iniGeneral_ is read anew at each call, so a case can change the tool's settings between two
    // runs.
    Result cli(const QStringList& args) { return archivetest::runCli(dir_, config_, args, iniGeneral_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
    std::string iniGeneral_;  // lines of [General] for the tool's local.ini
    archive::Config config_;
    ServerDatabase server_;
    static inline int counter_ = 0;
};

// Follows one recording through add, a second add, load and two reopenings, the second of them on
// a schema taken back to its first version.
TEST_P(ArchiveTest, StoresARecordingOnceAndReadsItBackExactly) {
    const archive::Records full = makeRecords("COLD3", dayStart(2026, 3, 1), maxStoreRecords);
    const archive::AddResult first = archive::add(full);
    ASSERT_EQ(first.outcome, archive::AddOutcome::Added) << first.error;
    EXPECT_FALSE(first.queued);
    // The same content must be recognised and answered with the id of the recording already there,
    // so a caller can use the id whichever outcome it gets.
    const archive::AddResult again = archive::add(full);
    EXPECT_EQ(again.outcome, archive::AddOutcome::AlreadyArchived) << again.error;
    EXPECT_EQ(again.id, first.id);

    archive::Records back;
    std::string error;
    ASSERT_TRUE(archive::load(first.id, &back, &error)) << error;
    // Times and values are compared without a tolerance: the doubles have to come back exactly as
    // they went in.
    EXPECT_EQ(back.times, full.times);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(back.channels[c], full.channels[c]) << "channel " << c + 1;
    EXPECT_EQ(back.entry.recording.loggerId, "COLD3");
    EXPECT_EQ(back.entry.recording.modelCode, "M4");
    EXPECT_EQ(back.entry.recording.origin, RecordsOrigin::Download);
    EXPECT_EQ(back.entry.firstTime, full.times.front());
    EXPECT_EQ(back.entry.lastTime, full.times.back());
    EXPECT_EQ(back.entry.contentHash, archive::contentHash(full));

    // Reopening a current archive migrates nothing; one version row, one recording.
    archive::useConfig(config_);
    // The archive is opened again by this call, so the counts below also show that opening a
    // finished schema changes nothing.
    ASSERT_EQ(archive::add(makeRecords("COLD4", dayStart(2026, 3, 1), 10)).outcome,
              archive::AddOutcome::Added);
    // There are two rows because each of the two schema versions leaves its own; a step run a
    // second time would make it three.
    EXPECT_EQ(count("SELECT COUNT(*) FROM schema_version"), 2);
    EXPECT_EQ(count("SELECT MAX(version) FROM schema_version"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM recording"), 2);

    // An archive of the first version gains the table of what loggers were sent, recordings kept.
    archive::resetArchiveState();
    {
        // Undoes the second schema version by hand: its two tables and its version row go, which
        // leaves what an archive of version 1 looks like. The archive's own connection was given
        // up just before.
        QSqlDatabase db = raw();
        QSqlQuery query(db);
        for (const char* sql : {"DROP TABLE programming_send_queue", "DROP TABLE logger_programming",
                                "DELETE FROM schema_version WHERE version = 2"}) {
            ASSERT_TRUE(query.exec(sql)) << sql << ": " << query.lastError().text().toStdString();
        }
    }
    closeRaw();
    archive::useConfig(config_);
    // The insert needs a table that was just dropped, so it can succeed only if opening the
    // archive brought the schema forward first. A programming with default values is enough for
    // that.
    ASSERT_TRUE(archive::addProgramming(LoggerProgramming{}, &error)) << error;
    EXPECT_EQ(count("SELECT MAX(version) FROM schema_version"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM recording"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM logger_programming"), 1);
}

// Makes a plan whose points serve the tests as its mark: each plan gets its own number, so the
// points of a plan that was found tell which one it is.
LoggerProgramming planSent(const std::string& logger, uint32_t sent, int points, int startMode = 1,
                           uint32_t start = 0) {
    LoggerProgramming p;
    p.kind = LoggerProgramming::Kind::Plan;
    p.loggerId = logger;
    p.sentTime = sent;
    p.points = points;
    p.interval = 300;
    p.startMode = startMode;
    p.start = start;
    p.channelMask = 3;
    p.alarmMask = 1;
    // Alarm limits are held in tenths, so 80 is 8.0 degrees; alarmMask 1 switches on the first
    // limit only.
    p.alarmTenths[0] = 80;
    // For a start mode above 20 the command carries the start time in place of the mode. Mode 1
    // gives "S 300 M 1 3 3"; mode 21 with start 86400 gives "S 300 M 86400 3 3".
    p.command = "S 300 M " + std::to_string(startMode > 20 ? start : startMode) + " 3 3";
    return p;
}

// What went into each logger, and which plan a recording that started at a given time came from.
TEST_P(ArchiveTest, PlansClocksAndIdentifiersAreKeptAndNameTheirRecordings) {
    const uint32_t day = dayStart(2026, 9, 1);
    LoggerProgramming clock;
    clock.kind = LoggerProgramming::Kind::Clock;
    clock.loggerId = "FRIDGE7";
    clock.sentTime = day;
    clock.clock = day;
    LoggerProgramming rename;
    rename.kind = LoggerProgramming::Kind::Identifier;
    // The entry is filed with both names, which is what lets a recording made as FRIDGE9 be traced
    // back to a plan sent to OLD1.
    rename.loggerId = "OLD1";
    rename.newLoggerId = "FRIDGE9";
    rename.sentTime = day + 7200;
    const std::vector<LoggerProgramming> sent = {
        clock,
        planSent("FRIDGE7", day + 60, 1000),                          // starts at once
        planSent("FRIDGE7", day + 86400, 2000, 21, day + 3 * 86400),  // starts on the 4th
        planSent("FREEZER2", day + 100, 3000),
        planSent("OLD1", day + 7000, 4000),  // then renamed FRIDGE9
        rename,
        planSent("x' OR '1'='1", day, 5000),
    };
    std::string error;
    for (const LoggerProgramming& p : sent) ASSERT_TRUE(archive::addProgramming(p, &error)) << error;

    struct Case {
        const char* name;
        std::string logger;
        uint32_t start;
        int points;  // 0: no plan known
    };
    // A start 30 seconds before the plan was sent still matches, since the two clocks may differ.
    // A plan with a set start matches that start: an hour after it the answer is no plan, and not
    // the older plan of 1000 points. The FRIDGE9 case starts at day + 7000, before the rename at
    // day + 7200, and has to be followed back to OLD1.
    const Case cases[] = {
        {"started as the plan arrived", "FRIDGE7", day + 60, 1000},
        {"logger clock a little ahead of the PC", "FRIDGE7", day + 30, 1000},
        {"started by key a day later", "FRIDGE7", day + 40000, 1000},
        {"the set start of the later plan", "FRIDGE7", day + 3 * 86400, 2000},
        {"not the set start: another plan", "FRIDGE7", day + 3 * 86400 + 3600, 0},
        {"before any plan", "FRIDGE7", day - 86400, 0},
        {"the other logger's own", "FREEZER2", day + 100, 3000},
        {"sent under the name it had", "FRIDGE9", day + 7000, 4000},
        {"never programmed here", "ROOM12", day + 100, 0},
        {"quote in the identifier", "x' OR '1'='1", day, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggerProgramming plan;
        // False stands both for no plan found and for a failed query, so the error text is checked
        // separately to tell them apart.
        const bool known = archive::planOfRecording(c.logger, c.start, &plan, &error);
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_EQ(known ? plan.points : 0, c.points);
    }
    std::vector<archive::ProgrammingEntry> entries;
    ASSERT_TRUE(archive::programmingOf("FRIDGE7", &entries, &error)) << error;
    // The clock and the two plans of FRIDGE7, in the order they were sent; nothing of the other
    // loggers is mixed in.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].programming.kind, LoggerProgramming::Kind::Clock);
    EXPECT_EQ(entries[2].programming.start, day + 3 * 86400);
    EXPECT_EQ(entries[2].programming.alarmTenths[0], 80);
    // This plan has start mode 21, so its command holds the start time where mode 1 would stand.
    EXPECT_EQ(entries[2].programming.command, "S 300 M " + std::to_string(day + 3 * 86400) + " 3 3");
    // The test never fills sentAt, so this text comes from the archive.
    EXPECT_FALSE(entries[2].programming.sentAt.empty());
    ASSERT_TRUE(archive::programmingOf("FRIDGE9", &entries, &error)) << error;  // the rename to it
    // Only the rename is listed under the new name. The plan sent to OLD1 stays under OLD1 here,
    // although planOfRecording finds it for a FRIDGE9 recording.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].programming.newLoggerId, "FRIDGE9");
}

// The tool programs a logger, downloads it later and reports it: the report names the plan, and
// archive plans lists what was sent. With --no-archive nothing is kept.
TEST_P(ArchiveTest, ReportOfALaterDownloadNamesThePlanProgrammed) {
    meltrix::sim::Config config;
    config.deviceType = loggerType;
    config.loggerId = "FRIDGE7";
    config.points = 600;
    meltrix::sim::Simulator logger(config);
    std::string error;
    ASSERT_TRUE(logger.start(&error)) << error;
    const QString port = QString::fromStdString(logger.slavePath());
    // This plan of 1000 points is the one that must leave no trace: the report below has to name
    // 3000 points and the list must not count it.
    Result r = cli({"--no-archive", "--port", port, "program", "--points", "1000"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = cli({"--port", port, "program", "--points", "3000", "--interval", "0:05:00", "--alarm-high1", "8",
             "--alarm-low1", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = cli({"--port", port, "set-clock"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = cli({"--port", port, "download", "-o", QString::fromStdString(path("fridge.csv"))});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The logger is gone before the report is made, so what the report says of the plan can only
    // come from the file and the archive.
    logger.stop();
    r = cli(
        {"report", QString::fromStdString(path("fridge.csv")), "-o", QString::fromStdString(path("r.pdf"))});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QProcess text;
    // The "-" makes pdftotext write to its standard output, which is read below.
    text.start("pdftotext", {QString::fromStdString(path("r.pdf")), "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const std::string pdf = text.readAllStandardOutput().toStdString();
    const std::size_t plan = pdf.find(textOr("RptPlan"));
    ASSERT_NE(plan, std::string::npos) << pdf;
    // The search is kept to the 600 bytes after the plan's heading, so that a matching number
    // elsewhere in the report does not count.
    const std::string section = pdf.substr(plan, 600);
    // The command is given without its last number, so the check covers interval, unit, start mode
    // and channels and leaves the alarm part open.
    for (const char* expected : {"3000", "300 s", "8.0 °C", "2.0 °C", "S 300 M 1 3 "}) {
        EXPECT_NE(section.find(expected), std::string::npos) << expected << " in\n" << section;
    }
    EXPECT_EQ(section.find(textOr("RptPlanUnknown")), std::string::npos);

    r = cli({"archive", "plans", "FRIDGE7", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonArray list = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
    ASSERT_EQ(list.size(), 2) << r.out;  // the plan and the clock; not the one with --no-archive
    EXPECT_EQ(list[0].toObject()["kind"].toString(), "plan");
    EXPECT_EQ(list[0].toObject()["points"].toInt(), 3000);
    // The JSON gives degrees, while the archive holds tenths: 80 comes out as 8.0.
    EXPECT_DOUBLE_EQ(list[0].toObject()["alarms"].toArray()[0].toDouble(), 8.0);
    EXPECT_EQ(list[1].toObject()["kind"].toString(), "clock");
    r = cli({"archive", "plans"});
    // plans without a logger is a usage error with exit code 2 and does not list every logger.
    EXPECT_EQ(r.exitCode, 2) << r.err;
}

// convert and report keep what they read, --no-archive keeps nothing, and an import of what is
// there already adds nothing.
TEST_P(ArchiveTest, ConvertAndReportArchiveUnlessToldNotAndAnImportAgainAddsNothing) {
    const QString type2 = MELTRIX_FIXTURES_DIR "/files/type2.csv",
                  type3 = MELTRIX_FIXTURES_DIR "/files/type3.csv";
    const QString out = QString::fromStdString(path("out.csv")),
                  pdf = QString::fromStdString(path("out.pdf"));
    struct Case {
        QStringList args;
        int64_t recordings;
    };
    {
        // Listing creates the tables. Without them the count after the first two runs, which
        // archive nothing, would be -1 and not 0.
        std::vector<archive::Entry> none;  // the schema, so that an empty archive counts 0
        std::string error;
        ASSERT_TRUE(archive::list({}, &none, &error)) << error;
        archive::resetArchiveState();
    }
    // The runs share one archive, so the counts add up and the order of the cases matters. The
    // last one reads type2 again for another output format and leaves the count at 2.
    const Case cases[] = {
        {{"--no-archive", "convert", type2, "-o", out}, 0},
        {{"--no-archive", "report", type3, "-o", pdf}, 0},
        {{"convert", type2, "-o", out}, 1},
        {{"report", type3, "-o", pdf}, 2},
        {{"convert", type2, "-o", QString::fromStdString(path("sheet.csv")), "--format", "spreadsheet"},
         2},  // the same records again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = cli(c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(count("SELECT COUNT(*) FROM recording"), c.recordings);
    }
    fs::create_directories(dir_ / "in");
    // a.csv is type2 under a new name and is already archived through convert; b.csv is type4 and
    // new. That makes one of each in the summary.
    fs::copy_file(type2.toStdString(), dir_ / "in" / "a.csv");
    fs::copy_file(MELTRIX_FIXTURES_DIR "/files/type4.csv", dir_ / "in" / "b.csv");
    Result r = cli({"archive", "import", QString::fromStdString(path("in"))});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "1 added, 1 already archived, 0 not read\n");
    r = cli(
        {"archive", "import", QString::fromStdString(path("in")), QString::fromStdString(path("out.csv"))});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The third file is out.csv, which convert wrote from type2. Its records are recognised
    // although the file is a different one.
    EXPECT_EQ(r.out, "0 added, 3 already archived, 0 not read\n");
    EXPECT_EQ(count("SELECT COUNT(*) FROM recording"), 3);
}

// archive show speaks the user's language; its JSON keeps the same keys in every language.
TEST_P(ArchiveTest, ShowLabelsComeFromTheLanguageFileAndTheJsonKeysDoNot) {
    const int64_t id = archive::add(makeRecords("COLD3", dayStart(2026, 4, 1), 10)).id;
    // The plan goes out ten minutes before the recording starts and starts at once, so it counts
    // as the plan behind it and show has 2500 points to print.
    ASSERT_TRUE(archive::addProgramming(planSent("COLD3", dayStart(2026, 4, 1) - 600, 2500), nullptr));
    archive::resetArchiveState();
    struct Case {
        const char* language;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"english.lng", {"Identifier:", "Records:", "Unit:", "Plan:"}},
        {"deutsch.lng", {"Kennung:", "Werte:", "Einheit:", "Messplan:"}},
        {"francais.lng", {"Identifiant :", "Mesures :", "Unité :", "Programme :"}},
    };
    std::string englishJson;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // runCli writes this line into local.ini before each run, so the next call of the tool
        // already speaks the new language.
        iniGeneral_ = std::string("Language File=") + c.language;
        Result r = cli({"archive", "show", QString::number(id)});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (const std::string& label : c.labels) {
            // Cuts trailing blanks and colons from the label, so that the tool's output is
            // searched for the word with the colon directly behind it: "Mesures :" becomes
            // "Mesures" and is looked up as "Mesures:".
            const std::string bare = label.substr(0, label.find_last_not_of(" :") + 1);
            EXPECT_NE(r.out.find(bare + ":"), std::string::npos) << label << " in\n" << r.out;
        }
        EXPECT_NE(r.out.find("2500"), std::string::npos) << r.out;  // the plan behind it
        r = cli({"archive", "show", QString::number(id), "--json"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
        EXPECT_EQ(o["logger"].toString(), "COLD3");
        EXPECT_EQ(o["unit"].toString(), "metric");
        EXPECT_EQ(o["plan"].toObject()["points"].toInt(), 2500);
        // The first round supplies the text that the other languages are compared with byte for
        // byte, values and layout included; its own comparison is with itself.
        if (englishJson.empty()) englishJson = r.out;
        EXPECT_EQ(r.out, englishJson);
    }
}

// Delete names what it removes, asks for --yes where no one can answer, and removes all or none.
TEST_P(ArchiveTest, DeleteRemovesTheNamedRecordingsOnlyWithYes) {
    const int64_t a = archive::add(makeRecords("DEL1", dayStart(2026, 2, 1), 100)).id;
    const int64_t b = archive::add(makeRecords("DEL2", dayStart(2026, 2, 2), 100)).id;
    const int64_t c = archive::add(makeRecords("DEL3", dayStart(2026, 2, 3), 100)).id;
    // Closes this process's connection before the tool deletes from the same archive.
    archive::resetArchiveState();
    const QString ia = QString::number(a), ib = QString::number(b);
    Result r = cli({"archive", "delete", ia, ib});
    EXPECT_EQ(r.exitCode, 2) << r.err;  // stdin is no terminal
    // One number exists and one does not. The whole request is refused, and the count of 3 below
    // shows that the existing recording was not deleted on the way to the error.
    r = cli({"archive", "delete", ia, "999999", "--yes"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("999999"), std::string::npos) << r.err;
    EXPECT_EQ(count("SELECT COUNT(*) FROM recording"), 3);  // nothing went for the wrong number
    r = cli({"archive", "delete", ia, ib, "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    archive::useConfig(config_);
    std::vector<archive::Entry> entries;
    std::string error;
    // An empty filter sets no condition, so this lists whatever is left.
    ASSERT_TRUE(archive::list({}, &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, c);
}

// Puts down three full days and a short fourth recording, then checks each filter against the ids
// it must give.
TEST_P(ArchiveTest, ListFiltersByLoggerAndTime) {
    // 1440 records a minute apart fill the day from 00:00 to 23:59, so the last record of one day
    // lies a minute before the next recording begins.
    const int64_t a1 = archive::add(makeRecords("A", dayStart(2026, 1, 1), 1440)).id;  // Jan 1
    const int64_t b = archive::add(makeRecords("B", dayStart(2026, 1, 2), 1440)).id;   // Jan 2
    const int64_t a3 = archive::add(makeRecords("A", dayStart(2026, 1, 3), 1440)).id;  // Jan 3
    // An identifier that would change a statement were it put into one.
    const int64_t q = archive::add(makeRecords("x' OR '1'='1", dayStart(2026, 1, 4), 10)).id;
    struct Case {
        const char* name;
        archive::Filter filter;
        std::vector<int64_t> ids;
    };
    // The filter holds logger, from and to; an empty name or {} leaves that condition out. A
    // recording is listed when its period touches the range, ends included. From January 2 leaves
    // out a1, whose last record is at 23:59 the day before, while until January 2 at 00:00 still
    // takes in b, which starts in that very second.
    const Case cases[] = {
        {"everything", {}, {a1, b, a3, q}},
        {"one logger", {"A", {}, {}}, {a1, a3}},
        {"since a day", {"", dayStart(2026, 1, 2), {}}, {b, a3, q}},
        {"until a day", {"", {}, dayStart(2026, 1, 2)}, {a1, b}},  // its first second touches B
        {"logger and both ends", {"A", dayStart(2026, 1, 1) + 3600, dayStart(2026, 1, 2) + 3600}, {a1}},
        {"quote in the identifier", {"x' OR '1'='1", {}, {}}, {q}},
        {"no such logger", {"Z", {}, {}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<archive::Entry> entries;
        std::string error;
        ASSERT_TRUE(archive::list(c.filter, &entries, &error)) << error;
        std::vector<int64_t> ids;
        for (const archive::Entry& e : entries) ids.push_back(e.id);
        // The ids are compared as lists, so the order, oldest recording first, is checked as well.
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_P(ArchiveTest, HistoryOfThreeOverlappingDownloadsGivesEachRecordOnceInOrder) {
    // Three downloads of one logger that never cleared its memory between them, and a neighbour.
    const uint32_t start = dayStart(2026, 5, 1);
    // In minutes from start the three downloads cover 0 to 2999, 2000 to 4999 and 4500 to 6999.
    // Together that is 7000 different minutes out of 8500 stored records.
    ASSERT_NE(archive::add(makeRecords("COLD3", start, 3000)).outcome, archive::AddOutcome::Failed);
    ASSERT_NE(archive::add(makeRecords("COLD3", start + 2000 * 60, 3000)).outcome,
              archive::AddOutcome::Failed);
    ASSERT_NE(archive::add(makeRecords("COLD3", start + 4500 * 60, 2500)).outcome,
              archive::AddOutcome::Failed);
    // The neighbour covers the same time and more, so a history that did not go by logger would
    // come out too long.
    ASSERT_NE(archive::add(makeRecords("WARM1", start, 9000)).outcome, archive::AddOutcome::Failed);
    archive::resetArchiveState();  // the tool opens the archive itself

    // The period is wider than the data, which ends in the fifth day, so it cuts nothing off.
    const Result r = cli({"archive", "history", "COLD3", "--from", "2026-05-01", "--to", "2026-05-31", "-o",
                          QString::fromStdString(path("history.csv"))});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string error;
    archive::useConfig(config_);
    // With the hook connected, loading the file would archive the history as one more recording.
    // TearDown connects it again.
    dataHooks.archiveRecords = nullptr;  // reading it back is not the case here
    ASSERT_TRUE(loadDataFile(path("history.csv"), &error)) << error;
    ASSERT_EQ(store.recordCount, 7000);  // 0..6999 minutes, overlaps once
    EXPECT_EQ(store.recording.loggerId, "COLD3");
    for (int32_t i = 0; i < store.recordCount; ++i) {
        ASSERT_EQ(store.recordTimes[i], start + static_cast<uint32_t>(i) * 60u) << "record " << i;
        // The tolerance allows for rounding in the written text, yet is smaller than the 0.1
        // between neighbouring minutes, so a value from the wrong minute is still found.
        ASSERT_NEAR(store.channelData[0][i], valueAt(store.recordTimes[i], 0), 0.05) << "record " << i;
    }

    // A range inside the second download only, and one with nothing in it.
    archive::Records part;
    ASSERT_TRUE(archive::stitchHistory("COLD3", start + 2500 * 60, start + 2600 * 60, &part, &error))
        << error;
    // Minutes 2500 to 2600 lie in both the first and the second download. Both ends count and each
    // minute comes once, so the result is 101 records and not 202.
    EXPECT_EQ(part.times.size(), 101u);
    // A range with no records gives false, not an empty history reported as a success.
    EXPECT_FALSE(archive::stitchHistory("COLD3", dayStart(2027, 1, 1), dayStart(2027, 2, 1), &part, &error));
}

// Imports a small folder tree twice, then checks that an exported recording equals what convert
// makes of its source file.
TEST_P(ArchiveTest, ImportSkipsWhatIsArchivedAndExportWritesTheSameRecords) {
    fs::create_directories(dir_ / "old" / "2019");
    int copied = 0;
    for (const char* name : {"type1.csv", "type2.csv", "type4.csv", "type10_imperial.csv"}) {
        // The counter switches the target: type1 and type4 land in the folder itself, type2 and
        // type10_imperial in its subfolder 2019. The import finds four files only if it goes into
        // subfolders.
        fs::copy_file(fs::path(MELTRIX_FIXTURES_DIR) / "files" / name,
                      dir_ / "old" / (copied++ % 2 ? "2019" : "") / name);
    }
    std::ofstream(dir_ / "old" / "notes.txt") << "not a data file\n";
    const QString folder = QString::fromStdString((dir_ / "old").string());

    Result r = cli({"archive", "import", folder});
    // A file that cannot be read gives exit code 9 even though the other files were imported, so a
    // script can tell this from a full success.
    EXPECT_EQ(r.exitCode, 9) << r.err;  // notes.txt is named and the rest imported
    EXPECT_NE(r.err.find("notes.txt"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("4 added, 0 already archived, 1 not read"), std::string::npos) << r.out;
    // type2.csv is found in the folder and named once more by itself, so five files are looked at
    // for four recordings.
    r = cli({"archive", "import", folder, QString::fromStdString(path("old/2019/type2.csv"))});
    EXPECT_NE(r.out.find("0 added, 5 already archived"), std::string::npos) << r.out;

    r = cli({"archive", "list", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::size_t listed = 0;
    // Counts the entries in the raw text, which ties the check to the exact spacing of the JSON.
    // Starting one character after each hit moves the search on to the next one.
    for (std::size_t at = r.out.find("\"origin\": \"file\""); at != std::string::npos;
         at = r.out.find("\"origin\": \"file\"", at + 1)) {
        ++listed;
    }
    EXPECT_EQ(listed, 4u) << r.out;

    // Export writes what the writer writes for those records: the same as convert does.
    std::vector<archive::Entry> entries;
    std::string error;
    archive::resetArchiveState();
    archive::useConfig(config_);
    ASSERT_TRUE(archive::list({}, &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 4u);
    // This refers into entries, so entries must not be filled again while it is in use.
    const archive::Entry& one = entries.front();
    r = cli({"archive", "export", QString::number(one.id), "-o", QString::fromStdString(path("export.csv"))});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The import kept the path of each source file, which allows the same records to be converted
    // straight from it. With --no-archive the comparison leaves the archive alone.
    r = cli({"--no-archive", "convert", QString::fromStdString(one.recording.filePath), "-o",
             QString::fromStdString(path("convert.csv"))});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream a(path("export.csv")), b(path("convert.csv"));
    std::stringstream ta, tb;
    ta << a.rdbuf();
    tb << b.rdbuf();
    // Two files that could not be opened would both read as empty and compare equal, so emptiness
    // is ruled out first.
    EXPECT_FALSE(ta.str().empty());
    EXPECT_EQ(ta.str(), tb.str());

    r = cli({"archive", "show", "999"});
    // An unknown number is a failed request with exit code 1; a date that cannot be read is wrong
    // usage with exit code 2.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no recording 999"), std::string::npos) << r.err;
    r = cli({"archive", "list", "--since", "yesterday"});
    EXPECT_EQ(r.exitCode, 2);
}

// Damages two of three recordings in different ways through raw SQL and checks that the function
// and the tool point to the same one.
TEST_P(ArchiveTest, VerifyNamesTheFirstDamagedRecording) {
    std::vector<int64_t> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(archive::add(makeRecords("V" + std::to_string(i), dayStart(2026, 2, 1), 500)).id);
    EXPECT_TRUE(archive::verify().ok);
    Result r = cli({"archive", "verify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("3 recordings checked"), std::string::npos) << r.out;

    // One value changed behind the archive's back in the second, the third cut short.
    archive::Records second = makeRecords("V1", dayStart(2026, 2, 1), 500);
    // One value in 500 changes by 0.5. The number of values stays right, so the damage shows only
    // when the content itself is checked.
    second.channels[0][250] += 0.5;
    const std::vector<double>& changed = second.channels[0];
    {
        QSqlDatabase db = raw();
        QSqlQuery query(db);
        query.prepare("UPDATE recording SET ch1 = ? WHERE id = ?");
        // A channel is stored as the raw bytes of its doubles, 500 values making 4000 bytes, so
        // the replacement has the length the archive expects.
        query.addBindValue(QByteArray(reinterpret_cast<const char*>(changed.data()),
                                      static_cast<qsizetype>(changed.size() * sizeof(double))));
        query.addBindValue(static_cast<qlonglong>(ids[1]));
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
        query.prepare("UPDATE recording SET times = ? WHERE id = ?");
        // Sixteen bytes cannot hold 500 times, so this recording is damaged in its length and not
        // only in its content.
        query.addBindValue(QByteArray(16, '\0'));
        query.addBindValue(static_cast<qlonglong>(ids[2]));
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }
    closeRaw();
    const archive::VerifyResult result = archive::verify();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.firstBad, ids[1]);
    // verify stops at the first damaged recording: only V0 was counted as checked, and the damage
    // to the third is not reported yet.
    EXPECT_EQ(result.checked, 1);
    r = cli({"archive", "verify"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("recording " + std::to_string(ids[1])), std::string::npos) << r.err;

    // Delete is the one way out, and only when asked for.
    r = cli({"archive", "delete", QString::number(ids[1])});
    EXPECT_EQ(r.exitCode, 2) << r.err;  // no terminal to confirm on, no --yes
    r = cli({"archive", "delete", QString::number(ids[1]), "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // V0 and the shortened third remain; delete takes the number it was given and not whatever
    // else is damaged.
    EXPECT_EQ(count("SELECT COUNT(*) FROM recording"), 2);
}

// Opening and saving each pass their records to the archive through the hook, so this checks that
// three such passes of equal records end in one recording.
TEST_P(ArchiveTest, OpenedAndSavedFileIsOneRecordingWithBothFilesKnown) {
    std::string error;
    ASSERT_TRUE(loadDataFile(MELTRIX_FIXTURES_DIR "/files/type4.csv", &error)) << error;
    ASSERT_TRUE(saveDataFile(path("saved.csv"), &error)) << error;
    std::vector<archive::Entry> entries;
    ASSERT_TRUE(archive::list({}, &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].recording.origin, RecordsOrigin::File);
    EXPECT_EQ(entries[0].recordCount, store.recordCount);
    std::string savedHash;
    // fileArchived looks a file up by the hash of its bytes. The saved file has to be known by its
    // hash although its records were already there from opening type4.csv.
    ASSERT_TRUE(ui::FileSha256(path("saved.csv"), &savedHash, &error));
    bool known = false;
    ASSERT_TRUE(archive::fileArchived(savedHash, &known, &error)) << error;
    EXPECT_TRUE(known);
    // The saved file read back holds the same records: still one recording.
    ASSERT_TRUE(loadDataFile(path("saved.csv"), &error)) << error;
    // The recordings are counted again after the third pass, the reading of saved.csv.
    ASSERT_TRUE(archive::list({}, &entries, &error)) << error;
    EXPECT_EQ(entries.size(), 1u);
}

// Writers killed at random moments of their writes: each write is there whole or not at all, and
// every write a writer finished is there.
TEST_P(ArchiveTest, KilledWritersLeaveASoundArchiveWithEveryFinishedWrite) {
    // The fixed seed repeats the waiting times from run to run; where in a write the kill lands
    // still depends on the machine.
    std::mt19937 random(12345);
    std::set<std::string> finished;
    int started = 0;
    constexpr int rounds = 8;
    archive::resetArchiveState();  // no connection may cross the fork
    for (int round = 0; round < rounds; ++round) {
        int pipeEnds[2];
        // The writer reports each finished recording through this pipe. What it has written stays
        // readable after it is killed.
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeEnds[0]);
            // The child opens its own connection. It leaves only through _exit or the kill, so it
            // never runs on into the rest of the test or the parent's clean-up.
            archive::useConfig(config_);
            for (int i = 0;; ++i) {
                // Round and number make the name unique over all writers, for example W2-17, so no
                // add can be answered with AlreadyArchived.
                const std::string id = "W" + std::to_string(round) + "-" + std::to_string(i);
                if (archive::add(makeRecords(id, dayStart(2026, 4, 1), 4000)).outcome !=
                    archive::AddOutcome::Added) {
                    ::_exit(3);
                }
                // The name is sent only after add has returned. Sent earlier, it would claim a
                // write that the kill may still undo.
                const std::string line = id + "\n";
                if (::write(pipeEnds[1], line.data(), line.size()) < 0) ::_exit(4);
            }
        }
        ::close(pipeEnds[1]);
        // The writer gets 200 to 800 milliseconds, time for a number of writes, and the kill then
        // lands at no particular point of one.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(200, 800)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // An add that fails ends the child with code 3 and a failed report with code 4, both
        // normal exits, so either one is caught here.
        EXPECT_TRUE(WIFSIGNALED(status)) << "writer ended by itself: " << status;
        std::string text;
        char buffer[4096];
        // Reading ends at 0, which comes once no write end is open. The parent closed its own
        // before, and the child's went with the process; otherwise this loop would wait forever.
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        ::close(pipeEnds[0]);
        std::istringstream lines(text);
        for (std::string id; std::getline(lines, id);) {
            finished.insert(id);
            ++started;
        }
    }
    EXPECT_GE(started, 100) << "too few writes to mean anything";
    archive::useConfig(config_);
    const archive::VerifyResult verified = archive::verify();
    EXPECT_TRUE(verified.ok) << verified.reason;
    std::vector<archive::Entry> entries;
    std::string error;
    ASSERT_TRUE(archive::list({}, &entries, &error)) << error;
    std::set<std::string> present;
    for (const archive::Entry& e : entries) {
        present.insert(e.recording.loggerId);
        // A recording that went in only in part would show a smaller number of records here.
        EXPECT_EQ(e.recordCount, 4000) << e.recording.loggerId;
    }
    for (const std::string& id : finished) EXPECT_TRUE(present.count(id)) << id << " was written but is gone";
    // At most the one write in flight at each kill went in without being reported.
    EXPECT_LE(present.size(), finished.size() + rounds);
    const Result r = cli({"archive", "verify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// What the tool downloads, what the window downloads and a live run each go in as they are;
// --no-archive keeps nothing.
TEST_P(ArchiveTest, DownloadsOfToolAndWindowAndALiveRunAreArchived) {
    namespace sim = meltrix::sim;
    // The tool and the window get loggers of the same kind that differ in name and number of
    // points, so the list at the end tells their recordings apart.
    const auto logger = [](const std::string& id, int points) {
        sim::Config config;
        config.deviceType = 2;
        config.points = points;
        config.interval = 300;
        config.loggerId = id;
        config.livePeriodMs = 20;
        return config;
    };
    {
        sim::Simulator tool(logger("TOOL1", 600));
        std::string error;
        ASSERT_TRUE(tool.start(&error)) << error;
        Result r = cli({"--port", QString::fromStdString(tool.slavePath()), "download", "-o",
                        QString::fromStdString(path("tool.csv"))});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The same logger is downloaded again without archiving. Since equal records would be
        // stored only once anyway, the check at the end sees one TOOL1 entry in either case.
        r = cli({"--no-archive", "--port", QString::fromStdString(tool.slavePath()), "download", "-o",
                 QString::fromStdString(path("again.csv"))});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        tool.stop();
    }
    {
        sim::Simulator window(logger("WINDOW1", 400));
        std::string error;
        ASSERT_TRUE(window.start(&error)) << error;
        // A fatal failure inside the helper only returns from the helper, so this macro is needed
        // to stop the test as well.
        ASSERT_NO_FATAL_FAILURE(testsupport::downloadFromSimulatedLogger(window));
        // Live: the settings dialog with start mode 2, a few readings, then Stop.
        localInit();
        localizedFrom(MELTRIX_BINARY_DIR "/local.ini");
        localMainWindowFrom(MELTRIX_BINARY_DIR "/english.lng", 0, 0);
        // An unexpected pop-up becomes a test failure with its text and gets an empty answer, so
        // that the run does not wait for a user.
        ui::SetPopupResponder([](const ui::PopupRequest& request) {
            ADD_FAILURE() << "pop-up: " << request.message;
            return ui::PopupAnswer{};
        });
        ASSERT_EQ(cSetLoggerCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
        const int page = loggerSettings.loggingPage;
        ui::SetCtrlVal(page, layout::LOGGING_START_MODE, 2);
        // The value is set by code, so the event a user's change would bring is raised by hand,
        // before the interval is filled in and OK is clicked.
        ui::qt::raiseCtrlEvent(page, layout::LOGGING_START_MODE, ui::EVENT_VAL_CHANGED);
        // Hours, minutes and seconds together make an interval of one second, which the archived
        // plan must show at the end.
        ui::SetCtrlVal(page, layout::LOGGING_HOURS, 0);
        ui::SetCtrlVal(page, layout::LOGGING_MINUTES, 0);
        ui::SetCtrlVal(page, layout::LOGGING_SECONDS, 1);
        auto* ok = qobject_cast<QAbstractButton*>(ui::qt::widgetOf(page, layout::LOGGING_OK));
        ASSERT_NE(ok, nullptr);
        ok->click();
        ASSERT_TRUE(app.linkStatus & LINK_LIVE);
        testsupport::pollTick();
        // Pumps events until four readings are in and gives up after eight seconds. Stopping
        // earlier could leave a live recording with nothing in it.
        ASSERT_TRUE(ui::ProcessEventsFor(8000, [] { return store.recordCount >= 4; }));
        cStartCallBack(app.monitorPanel, layout::MONITOR_START_BUTTON, ui::EVENT_COMMIT, nullptr, 0, 0);
        testsupport::closeSimulatedLogger(&window);
        ui::SetPopupResponder({});
    }
    archive::resetArchiveState();
    const Result r = cli({"archive", "list", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonArray list = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
    // A multiset keeps repeats, so a recording archived twice would show up as a second equal
    // line.
    std::multiset<std::string> found;
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        found.insert(o["logger"].toString().toStdString() + " " + o["origin"].toString().toStdString() + " " +
                     std::to_string(o["records"].toInt() > 0));
        if (o["logger"].toString() == "TOOL1") {
            // The points are shared among the channels: 600 points on two channels are 300
            // records.
            EXPECT_EQ(o["records"].toInt(), 300);  // 600 points, 2 channels
        }
    }
    // Once each; the download with --no-archive is not among them.
    EXPECT_EQ(found, (std::multiset<std::string>{"TOOL1 download 1", "WINDOW1 download 1", "WINDOW1 live 1"}))
        << r.out;
    // The settings dialog's plan that started the live run is kept as well.
    archive::useConfig(config_);
    std::vector<archive::ProgrammingEntry> sent;
    std::string error;
    ASSERT_TRUE(archive::programmingOf("WINDOW1", &sent, &error)) << error;
    // Only the plan from the dialog is listed: a download sends the logger nothing that is kept as
    // programming.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].programming.kind, LoggerProgramming::Kind::Plan);
    EXPECT_EQ(sent[0].programming.startMode, 2);
    EXPECT_EQ(sent[0].programming.interval, 1);
}

// A download cut short (the cable, or End) is kept as far as it came.
TEST_P(ArchiveTest, DownloadCutShortIsArchivedAsFarAsItCame) {
    meltrix::sim::Config config;
    config.deviceType = 2;
    // 240 points on two channels would be 120 records, so the 25 that arrive before the hang-up
    // are clearly a part.
    config.points = 240;
    config.loggerId = "CUT1";
    config.faults.hangupAfter = 25;
    meltrix::sim::Simulator logger(config);
    std::string error;
    ASSERT_TRUE(logger.start(&error)) << error;
    ASSERT_NO_FATAL_FAILURE(testsupport::identifySimulatedLogger(logger));
    cStartCallBack(app.monitorPanel, layout::MONITOR_START_BUTTON, ui::EVENT_COMMIT, nullptr, 0, 0);
    testsupport::pollTick();
    // The closed port is the sign that the program has noticed the hang-up. Only after that are
    // the records in the store and the archive final.
    ASSERT_TRUE(ui::ProcessEventsFor(10000, [] { return !linkState.portOpen; })) << "no hang-up";
    testsupport::closeSimulatedLogger(&logger);
    ASSERT_EQ(store.recordCount, 25);
    std::vector<archive::Entry> entries;
    ASSERT_TRUE(archive::list({}, &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].recording.loggerId, "CUT1");
    EXPECT_EQ(entries[0].recording.origin, RecordsOrigin::Download);
    // The entry has the 25 records that arrived, not the number the logger had announced.
    EXPECT_EQ(entries[0].recordCount, 25);
}

// Two PCs archiving the same downloads at the same moment: every recording once, and neither
// writer sees a failure.
TEST_P(ArchiveTest, TwoWritersAtOnceStoreEachRecordingOnce) {
    // The schema is made first, then no connection may cross the fork.
    ASSERT_EQ(archive::add(makeRecords("SEED", dayStart(2026, 8, 1), 10)).outcome,
              archive::AddOutcome::Added);
    archive::resetArchiveState();
    constexpr int shared = 40;
    pid_t writers[2];
    for (pid_t& writer : writers) {
        // Both children are forked before either is waited for, so their writes overlap. Each ends
        // in _exit and so never reaches the loop's next fork.
        writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            archive::useConfig(config_);
            for (int i = 0; i < shared; ++i) {
                // Both writers store the same forty recordings, so the slower one is answered with
                // AlreadyArchived. That is the expected result; only Failed counts against a
                // writer.
                if (archive::add(makeRecords("PC" + std::to_string(i), dayStart(2026, 8, 2), 2000)).outcome ==
                    archive::AddOutcome::Failed) {
                    ::_exit(3);
                }
            }
            ::_exit(0);
        }
    }
    for (pid_t writer : writers) {
        int status = 0;
        ::waitpid(writer, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed: " << status;
    }
    archive::useConfig(config_);
    // The forty shared recordings and SEED make 41.
    EXPECT_EQ(count("SELECT COUNT(*) FROM recording"), shared + 1);
    // The second count rules out that one recording stored twice makes up for another that was
    // lost.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT logger_id) FROM recording"), shared + 1);
    EXPECT_TRUE(archive::verify().ok);
}

// File > Archive: every recording listed, searched and sorted; Open puts one in the main window
// with its own identity.
TEST_P(ArchiveTest, ArchiveWindowListsSearchesSortsAndOpens) {
    // This recording differs from the others in origin, interval and length, so the search, the
    // sorting and the opening can each be checked on it.
    archive::Records small = makeRecords("FREEZER2", dayStart(2026, 7, 1), 120, 300);
    small.entry.recording.origin = RecordsOrigin::Live;
    ASSERT_EQ(archive::add(makeRecords("COLD3", dayStart(2026, 7, 2), 5000)).outcome,
              archive::AddOutcome::Added);
    ASSERT_EQ(archive::add(small).outcome, archive::AddOutcome::Added);
    ASSERT_EQ(archive::add(makeRecords("COLD4", dayStart(2026, 7, 3), 900)).outcome,
              archive::AddOutcome::Added);
    std::vector<std::string> messages;
    // The replacement refers to a local list, so the original is kept and put back before the test
    // returns.
    const auto before = app.face.message;
    app.face.message = [&messages](const std::string& text) { messages.push_back(text); };

    ASSERT_EQ(ui::TriggerMenuItem(app.menuBar, layout::MENU_ARCHIVE), 0);
    ASSERT_TRUE(ui::ListWindowShown());
    EXPECT_EQ(ui::ListWindowVisibleRows(), 3);
    // COLD3 was added first but starts a day after FREEZER2. The window therefore opens in the
    // order of the recording numbers, not of the start times.
    EXPECT_EQ(ui::ListWindowCell(0, 1), "COLD3");  // oldest first
    // Column 5 holds the number of records. Sorted as text, "900" would come before "5000".
    ui::SortListWindow(5, false);                  // by records, most first: as numbers, not text
    EXPECT_EQ(ui::ListWindowCell(0, 5), "5000");
    EXPECT_EQ(ui::ListWindowCell(1, 5), "900");
    // The search ignores case and matches part of a name, so it finds COLD3 and COLD4.
    ui::SetListWindowFilter("cold");
    EXPECT_EQ(ui::ListWindowVisibleRows(), 2);
    // The search also covers the origin as the window words it, which only FREEZER2 has as a live
    // run.
    ui::SetListWindowFilter("live run");
    ASSERT_EQ(ui::ListWindowVisibleRows(), 1);
    EXPECT_EQ(ui::ListWindowCell(0, 1), "FREEZER2");

    // A picture of the window to look at (tests/../build/test-output/archive-window.png).
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowTitle().toStdString() == textOr("ArchiveTitle")) {
            fs::create_directories(MELTRIX_BINARY_DIR "/test-output");
            EXPECT_TRUE(top->grab().save(MELTRIX_BINARY_DIR "/test-output/archive-window.png"));
        }
    }
    // Row 0 counts among the rows now visible, after sorting and filtering, so it is FREEZER2.
    ASSERT_TRUE(ui::OpenListWindowRow(0));
    EXPECT_EQ(store.recordCount, 120);
    EXPECT_EQ(store.recording.loggerId, "FREEZER2");
    EXPECT_EQ(store.recording.deviceType, loggerType);
    EXPECT_EQ(store.recording.sampleInterval, 300);
    // The recording keeps its own origin and does not become one read from a file because it was
    // opened here.
    EXPECT_EQ(store.recording.origin, RecordsOrigin::Live);
    EXPECT_EQ(store.recordTimes[119], small.times[119]);
    EXPECT_DOUBLE_EQ(store.channelData[1][60], small.channels[1][60]);
    // An opened recording must not pass for a download that has just finished, so the flag stays
    // clear.
    EXPECT_EQ(app.linkStatus & LINK_DOWNLOAD_DONE, 0);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find(textOr("MSGArchiveOpened")), std::string::npos) << messages.back();
    // Opening keeps the archive as it was.
    std::vector<archive::Entry> entries;
    std::string error;
    ASSERT_TRUE(archive::list({}, &entries, &error)) << error;
    EXPECT_EQ(entries.size(), 3u);
    ui::CloseListWindow();
    EXPECT_FALSE(ui::ListWindowShown());
    app.face.message = before;
}

// The window's own commands: the stitched history of one logger opened as a recording, the rows
// chosen exported (into a folder, or as one spreadsheet) and deleted after a question that names
// them; the records in memory stay through an export.
TEST_P(ArchiveTest, ArchiveWindowStitchesExportsAndDeletes) {
    const uint32_t start = dayStart(2026, 5, 1);
    std::vector<int64_t> cold;
    // The third download runs to minute 7499, beyond the period asked for below, so the stitching
    // also has to cut it off.
    for (uint32_t offset : {0u, 2000u * 60u, 4500u * 60u}) {
        const archive::AddResult added = archive::add(makeRecords("COLD3", start + offset, 3000));
        ASSERT_EQ(added.outcome, archive::AddOutcome::Added) << added.error;
        cold.push_back(added.id);
    }
    const int64_t warm = archive::add(makeRecords("WARM1", start + 60, 500)).id;
    // The rows are chosen below by position in number order, so this makes sure that WARM1 really
    // is the last row.
    ASSERT_GT(warm, cold.back());
    std::vector<ui::PopupRequest> asked;
    std::vector<ui::PopupAnswer> answers;
    // Each pop-up is recorded and takes the next prepared answer; one that comes when none is left
    // fails the test. The lambda refers to local lists, so the responder is removed before the
    // test ends.
    ui::SetPopupResponder([&](const ui::PopupRequest& request) {
        asked.push_back(request);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected pop-up: " << request.title << ": " << request.message;
            return ui::PopupAnswer{};
        }
        ui::PopupAnswer answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });

    // Stitched: the first and second COLD3 rows chosen offer COLD3 over their time; a longer period
    // is taken, into the third.
    ASSERT_EQ(ui::TriggerMenuItem(app.menuBar, layout::MENU_ARCHIVE), 0);
    ui::SetListWindowFilter("");
    const std::string status = ui::ListWindowStatus();
    // The status line names the archive in use: the database on a server, otherwise the path of
    // the local file.
    EXPECT_NE(status.find(config_.server() ? config_.database : config_.localPath), std::string::npos)
        << status;
    ASSERT_TRUE(ui::SelectListWindowRows({0, 1}));  // by number: COLD3, COLD3, COLD3, WARM1
    ui::PopupAnswer period(ui::PROMPT_OK);
    // Answers the question with choice 0, which is COLD3 in the list of loggers, and the period
    // from minute 0 to minute 6999.
    period.rows = {{"", archive::timeText(start), archive::timeText(start + 6999 * 60), 0}};
    answers = {period};
    // The window's commands go by position: 0 stitches a history, 1 exports and 2 deletes.
    ASSERT_TRUE(ui::TriggerListWindowAction(0));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"COLD3", "WARM1"}));
    ASSERT_EQ(asked[0].rows.size(), 1u);
    EXPECT_EQ(asked[0].rows[0].choice, 0);
    EXPECT_EQ(asked[0].rows[0].first, archive::timeText(start));
    // The period offered spans the chosen rows only: the second download starts at minute 2000 and
    // its last record is 2999 minutes later, at minute 4999.
    EXPECT_EQ(asked[0].rows[0].second, archive::timeText(start + (2000 + 2999) * 60));
    EXPECT_FALSE(ui::ListWindowShown());
    // Minutes 0 to 6999 make 7000 records; minutes 7000 to 7499 of the third download fall outside
    // the period.
    ASSERT_EQ(store.recordCount, 7000);  // overlaps once each
    EXPECT_EQ(store.recording.loggerId, "COLD3");
    for (int32_t i = 0; i < store.recordCount; ++i) {
        ASSERT_EQ(store.recordTimes[i], start + static_cast<uint32_t>(i) * 60u) << "record " << i;
    }
    EXPECT_EQ(app.linkStatus & LINK_DOWNLOAD_DONE, 0);
    std::vector<archive::Entry> entries;
    std::string error;
    ASSERT_TRUE(archive::list({}, &entries, &error)) << error;
    EXPECT_EQ(entries.size(), 4u);  // the stitched view is no new recording

    // Export of two rows into a folder, then as one spreadsheet; the history stays in memory.
    ASSERT_EQ(ui::TriggerMenuItem(app.menuBar, layout::MENU_ARCHIVE), 0);
    ASSERT_TRUE(ui::SelectListWindowRows({1, 3}));  // the second COLD3 and WARM1
    // Two pop-ups follow each other: answer 1 picks the export into a folder, the next one names
    // the folder. Below, answer 2 picks the single spreadsheet.
    answers = {ui::PopupAnswer(1), ui::PopupAnswer(ui::FILE_SELECT_NEW, path("out"))};
    ASSERT_TRUE(ui::TriggerListWindowAction(1));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(path("out"))) files += entry.is_regular_file();
    EXPECT_EQ(files, 2);
    answers = {ui::PopupAnswer(2), ui::PopupAnswer(ui::FILE_SELECT_NEW, path("sheet.csv"))};
    ASSERT_TRUE(ui::TriggerListWindowAction(1));
    std::ifstream sheet(path("sheet.csv"));
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(sheet, line)) lines.push_back(line);
    // One heading, 500 records of WARM1 and 3000 of the second COLD3 download.
    ASSERT_EQ(lines.size(), 1u + 500u + 3000u);
    EXPECT_EQ(lines[0].rfind("Recording,Logger,", 0), 0u) << lines[0];
    // rfind with position 0 tests the beginning of the line only. The rows are written in the
    // order of the window, COLD3 first and WARM1 last.
    EXPECT_EQ(lines[1].rfind(std::to_string(cold[1]) + ",COLD3,", 0), 0u) << lines[1];
    EXPECT_EQ(lines.back().rfind(std::to_string(warm) + ",WARM1,", 0), 0u) << lines.back();
    // The export has to read two recordings, yet the stitched history in memory must be the same
    // afterwards.
    EXPECT_EQ(store.recordCount, 7000);
    EXPECT_EQ(store.recording.loggerId, "COLD3");

    // Delete: Cancel keeps everything; Delete removes exactly the rows named.
    ASSERT_TRUE(ui::SelectListWindowRows({0, 2}));
    // In this question 2 is Cancel and 1 is Delete.
    answers = {ui::PopupAnswer(2)};
    ASSERT_TRUE(ui::TriggerListWindowAction(2));
    const std::string question = asked.back().message;
    for (const std::string& named :
         {std::to_string(cold[0]) + "  COLD3", std::to_string(cold[2]) + "  COLD3"}) {
        EXPECT_NE(question.find(named), std::string::npos) << question;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM recording"), 4);
    // The same two rows are chosen again, so the only difference from the cancelled round is the
    // answer.
    ASSERT_TRUE(ui::SelectListWindowRows({0, 2}));
    answers = {ui::PopupAnswer(1)};
    ASSERT_TRUE(ui::TriggerListWindowAction(2));
    EXPECT_EQ(ui::ListWindowVisibleRows(), 2);
    ASSERT_TRUE(archive::list({}, &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    // archive::list goes by start time, and WARM1 starts one minute after the base while the COLD3
    // download left starts 2000 minutes after it. In the window, which goes by number, the order
    // would be the other way round.
    EXPECT_EQ(entries[0].recording.loggerId, "WARM1");
    EXPECT_EQ(entries[1].id, cold[1]);
    // Nothing chosen: the window says so and deletes nothing.
    ASSERT_TRUE(ui::SelectListWindowRows({}));
    answers = {ui::PopupAnswer(1)};
    ASSERT_TRUE(ui::TriggerListWindowAction(2));
    EXPECT_EQ(count("SELECT COUNT(*) FROM recording"), 2);
    // The prepared answer was used up, so exactly one pop-up came, the one saying that nothing was
    // chosen.
    EXPECT_TRUE(answers.empty());
    ui::CloseListWindow();
    ui::SetPopupResponder({});
}

// The same cases are registered once per database, and the prefix allows one of them to be run
// alone, for example with the filter SQLite/ArchiveTest.*.
INSTANTIATE_TEST_SUITE_P(SQLite, ArchiveTest, ::testing::Values(Backend::SQLite));
INSTANTIATE_TEST_SUITE_P(PostgreSQL, ArchiveTest, ::testing::Values(Backend::PostgreSQL));

// A failure to archive is a warning on the message line; the records and the save stand.
TEST(ArchiveFailure, SaveSucceedsAndTheMessageLineSaysSo) {
    ASSERT_TRUE(resetProgramWithMainWindows());
    const fs::path dir = fs::temp_directory_path() / ("meltrix-archive-fail-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A plain file takes the place where the archive's folder would have to be, so the archive
    // cannot be created whatever rights the user has.
    std::ofstream(dir / "file") << "x";
    archive::Config config;
    config.localPath = (dir / "file" / "archive.sqlite").string();  // under a file: cannot be made
    archive::useConfig(config);
    std::vector<std::string> messages;
    const auto before = app.face.message;
    app.face.message = [&messages](const std::string& text) { messages.push_back(text); };
    std::string error;
    // The hook reports to the message line instead of failing the load, so loading and saving both
    // have to return true here.
    EXPECT_TRUE(loadDataFile(MELTRIX_FIXTURES_DIR "/files/type2.csv", &error)) << error;
    EXPECT_GT(store.recordCount, 0);
    EXPECT_TRUE(saveDataFile((dir / "saved.csv").string(), &error)) << error;
    EXPECT_TRUE(fs::exists(dir / "saved.csv"));
    app.face.message = before;
    int warnings = 0;
    // Each message that contains the warning adds 1; other messages are passed over.
    for (const std::string& m : messages) warnings += m.find(textOr("WARNNotArchived")) != std::string::npos;
    EXPECT_EQ(warnings, 2);  // the open and the save
    archive::resetArchiveState();
    fs::remove_all(dir);
}

// The server stopped in mid-run: what is archived meanwhile waits in the local file and reaches
// the server once it is back, each recording once.
TEST(PostgreSQLServer, StoppedServerQueuesLocallyAndDeliversEverythingOnceWhenBack) {
    ASSERT_TRUE(resetProgramWithMainWindows());
    ASSERT_TRUE(postgresqlAvailable()) << "needs the server of scripts/with-postgresql.sh";
    ServerDatabase server;
    std::string error;
    ASSERT_TRUE(server.create(&error)) << error;
    const fs::path dir =
        fs::temp_directory_path() / ("meltrix-archive-offline-" + std::to_string(::getpid()));
    archive::Config config;
    config.driver = "QPSQL";
    config.database = server.name();
    // With a server configured, the local file is where recordings wait while the server cannot be
    // reached.
    config.localPath = (dir / "archive.sqlite").string();
    archive::useConfig(config);

    const uint32_t start = dayStart(2026, 6, 1);
    archive::AddResult r = archive::add(makeRecords("LAB1", start, 1000));
    ASSERT_EQ(r.outcome, archive::AddOutcome::Added) << r.error;
    // The server is up, so this recording goes straight to it and is not owed.
    EXPECT_FALSE(r.queued);

    ASSERT_TRUE(clusterCommand("stop"));
    // Stores LAB2 to LAB4 while the server is down. To the caller they count as added; only the
    // queued flag tells that the server does not have them yet.
    for (int i = 1; i <= 3; ++i) {
        r = archive::add(makeRecords("LAB" + std::to_string(i + 1), start, 1000));
        EXPECT_EQ(r.outcome, archive::AddOutcome::Added) << r.error;
        EXPECT_TRUE(r.queued);
    }
    // The same records again while offline: still owed once.
    r = archive::add(makeRecords("LAB2", start, 1000));
    EXPECT_EQ(r.outcome, archive::AddOutcome::AlreadyArchived) << r.error;
    EXPECT_TRUE(archive::archiveState.offline);
    // The repeated LAB2 was recognised in the local file and did not join the queue a second time.
    EXPECT_EQ(archive::queuedCount(), 3);
    std::vector<archive::Entry> entries;
    ASSERT_TRUE(archive::list({}, &entries, &error)) << error;  // the local file meanwhile
    // LAB1 is on the server only, so the local file has three recordings to show.
    EXPECT_EQ(entries.size(), 3u);
    // A plan sent meanwhile waits as well.
    ASSERT_TRUE(archive::addProgramming(planSent("LAB2", start, 1500), &error)) << error;
    // Three recordings and one plan: the queue count takes in both kinds.
    EXPECT_EQ(archive::queuedCount(), 4);
    // -1 says that the server could not be reached, which 0 for nothing to send would hide.
    EXPECT_EQ(archive::flushQueue(&error), -1);
    // Puts the number into the language text, so the checks hold for whatever wording is loaded.
    // The text must contain %1: replace throws when find has no position to give.
    const auto withCount = [](const char* key, int n) {
        std::string text = textOr(key);
        return text.replace(text.find("%1"), 2, std::to_string(n));
    };
    EXPECT_NE(archive::archiveStatusText().find(withCount("ArchiveStatusOffline", 4)), std::string::npos)
        << archive::archiveStatusText();

    // The window's watch: nothing while the server is away, everything once it answers, said once.
    std::vector<std::string> messages;
    const auto before = app.face.message;
    app.face.message = [&messages](const std::string& text) { messages.push_back(text); };
    // The answer comes through a callback while events are processed, so this waits until outcome
    // is no longer -1. It then holds 1 when something was delivered and 0 when not.
    const auto look = [] {
        int outcome = -1;
        archive::lookForArchiveServer([&outcome](bool delivered) { outcome = delivered ? 1 : 0; });
        EXPECT_TRUE(ui::ProcessEventsFor(20000, [&outcome] { return outcome >= 0; }));
        return outcome;
    };
    EXPECT_EQ(look(), 0);
    // A look that finds no server leaves the queue as it was.
    EXPECT_EQ(archive::queuedCount(), 4);
    ASSERT_TRUE(clusterCommand("start"));
    EXPECT_EQ(look(), 1);
    EXPECT_EQ(archive::queuedCount(), 0);
    EXPECT_FALSE(archive::archiveState.offline);
    EXPECT_EQ(look(), 0);  // nothing left to send
    app.face.message = before;
    // The whole list is compared: the looks that delivered nothing stay silent, and the delivery
    // gives a single message for the three recordings and the plan.
    EXPECT_EQ(messages, std::vector<std::string>{withCount("MSGArchiveDelivered", 4)});
    r = archive::add(makeRecords("LAB5", start, 1000));
    EXPECT_EQ(r.outcome, archive::AddOutcome::Added) << r.error;
    // After the delivery new recordings go directly to the server again.
    EXPECT_FALSE(r.queued);
    ASSERT_TRUE(archive::list({}, &entries, &error)) << error;
    std::vector<std::string> loggers;
    for (const archive::Entry& e : entries) loggers.push_back(e.recording.loggerId);
    // The recordings share one start time, so the names are sorted before they are compared.
    std::sort(loggers.begin(), loggers.end());
    // LAB1 was stored before the stop, LAB2 to LAB4 came through the queue and LAB5 after it. LAB2
    // is there once although it was added twice.
    EXPECT_EQ(loggers, (std::vector<std::string>{"LAB1", "LAB2", "LAB3", "LAB4", "LAB5"}));
    std::vector<archive::ProgrammingEntry> sent;
    ASSERT_TRUE(archive::programmingOf("LAB2", &sent, &error)) << error;
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].programming.points, 1500);

    // An answer lost after a send: the recording is owed again, sent again, stored once.
    {
        QSqlDatabase local = QSqlDatabase::addDatabase("QSQLITE", "meltrix-test-local");
        local.setDatabaseName(QString::fromStdString(config.localPath));
        ASSERT_TRUE(local.open());
        QSqlQuery query(local);
        // Puts a recording already delivered back in the queue, as if the server's answer had not
        // arrived. This works because the local file still holds its records after the delivery.
        ASSERT_TRUE(query.exec("INSERT INTO send_queue (recording_id) SELECT MIN(id) FROM recording"));
        local.close();
    }
    // The handle and the query went out of scope with the block above, so the connection can be
    // removed.
    QSqlDatabase::removeDatabase("meltrix-test-local");
    // The result is the number of entries sent. The server recognises the records, so one is sent
    // and the list still has five.
    EXPECT_EQ(archive::flushQueue(&error), 1) << error;
    ASSERT_TRUE(archive::list({}, &entries, &error)) << error;
    EXPECT_EQ(entries.size(), 5u);
    EXPECT_TRUE(archive::verify().ok);

    // The archive's connection is given up before the database it belongs to is dropped.
    archive::resetArchiveState();
    server.drop();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
