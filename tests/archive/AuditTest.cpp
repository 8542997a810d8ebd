// The audit trail on both databases the archive runs on: what the database itself refuses, and
// what the hash chain finds when someone with the owner's rights changed rows anyway.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "audit/Audit.h"
#include "state/AuditNote.h"
#include "tests/archive/ArchiveDatabases.h"
#include "tests/support/MainWindows.h"

namespace {

namespace fs = std::filesystem;

using archivetest::Backend;

// Runs the audit trail and the report signatures against a real archive, once on SQLite and once
// on a PostgreSQL server, as the test parameter says. SetUp gives a test its own directory and
// archive; entries then go in through audit::record or through the command line tool. A second raw
// connection, opened by raw(), works on the same database behind the audit code, so a test can
// tamper with rows and then ask audit::verify and the tool what they notice. dropGuards() has to
// come before such tampering, and after the last read through the audit code. TearDown must run
// before SetUp is called again within a test.
class AuditTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(resetProgramWithMainWindows());
        // The process id keeps test programs running side by side apart, and counter_ keeps the
        // tests of one process apart: its first directory ends in -0, the next in -1.
        dir_ = fs::temp_directory_path() /
               ("meltrix-audit-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(dir_ / "config");
        // This is also where a tool started with XDG_DATA_HOME set to dir_/data keeps its SQLite
        // archive. The test with several writers depends on that match, since it writes no
        // settings file for SQLite.
        config_.localPath = (dir_ / "data" / "meltrix" / "archive.sqlite").string();
        // Without a server the PostgreSQL cases fail here instead of being skipped, so a run
        // cannot look complete when half of it never happened.
        if (GetParam() == Backend::PostgreSQL) {
            ASSERT_TRUE(archivetest::postgresqlAvailable())
                << "the PostgreSQL cases need a server: run them through scripts/with-postgresql.sh (ctest "
                   "does)";
            std::string error;
            ASSERT_TRUE(server_.create(&error)) << error;
            config_.driver = "QPSQL";
            config_.database = server_.name();
        }
        archive::useConfig(config_);
    }
    void TearDown() override {
        // The raw connection goes first because PostgreSQL by default refuses to drop a database
        // that still has sessions. The directory goes last, once the SQLite file in it is no
        // longer in use by this connection.
        closeRaw();
        archive::resetArchiveState();
        server_.drop();
        std::error_code ignored;
        // The overload with an error code does not throw, so a directory that cannot be removed
        // does not fail a test that has passed.
        fs::remove_all(dir_, ignored);
    }

    // Entry i names LOGGER followed by i % 2 and the file /tmp/f followed by i: four entries go to
    // LOGGER1, LOGGER0, LOGGER1, LOGGER0, two for each logger. The method returns void because
    // ASSERT_TRUE can stand only in a void function; when it fails it leaves this helper, not the
    // calling test.
    void writeEntries(int count) {
        for (int i = 1; i <= count; ++i) {
            std::string error;
            ASSERT_TRUE(audit::record(
                {"save", "LOGGER" + std::to_string(i % 2), "", "file=/tmp/f" + std::to_string(i) + ".txt"},
                &error))
                << error;
        }
    }

    // Finds the connection by its name and reuses it, so session settings such as SET ROLE last
    // from one sql() call to the next until closeRaw(). The false keeps Qt from opening the
    // connection on lookup; the name is set first and open() follows if it is closed. EXPECT_TRUE
    // is used since a method returning a value cannot hold an ASSERT.
    QSqlDatabase raw() {
        QSqlDatabase db =
            QSqlDatabase::contains("meltrix-audit-raw")
                ? QSqlDatabase::database("meltrix-audit-raw", false)
                : QSqlDatabase::addDatabase(config_.server() ? "QPSQL" : "QSQLITE", "meltrix-audit-raw");
        db.setDatabaseName(QString::fromStdString(config_.server() ? config_.database : config_.localPath));
        if (!db.isOpen()) {
            EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        }
        return db;
    }
    void closeRaw() {
        if (!QSqlDatabase::contains("meltrix-audit-raw")) return;
        // The handle is a temporary that dies at the end of this statement. Qt warns and breaks
        // queries if a connection is removed while handles to it live, which is also why sql()
        // keeps its handle and query local.
        QSqlDatabase::database("meltrix-audit-raw", false).close();
        QSqlDatabase::removeDatabase("meltrix-audit-raw");
    }
    // Fills error on failure alone; after a success it still holds the text of an earlier
    // statement, so look at it only when the result is false.
    bool sql(const std::string& statement, std::string* error = nullptr) {
        QSqlDatabase db = raw();
        QSqlQuery query(db);
        const bool ok = query.exec(QString::fromStdString(statement));
        if (!ok && error != nullptr) *error = query.lastError().text().toStdString();
        return ok;
    }
    // What an owner of the database can do: take the guards away.
    void dropGuards() {
        // PostgreSQL names a trigger per table, hence the ON clause, and has a second one because
        // TRUNCATE does not fire row triggers. SQLite has no TRUNCATE but takes one trigger per
        // kind of change, so update and delete are dropped separately.
        if (config_.server()) {
            ASSERT_TRUE(sql("DROP TRIGGER audit_entry_guard ON audit_entry"));
            ASSERT_TRUE(sql("DROP TRIGGER audit_entry_guard_truncate ON audit_entry"));
        } else {
            ASSERT_TRUE(sql("DROP TRIGGER audit_entry_no_update"));
            ASSERT_TRUE(sql("DROP TRIGGER audit_entry_no_delete"));
        }
    }

    using Result = archivetest::CliResult;
    // Runs the tool with this test's directory and archive settings, so it sees the same trail as
    // the audit calls made in the test itself.
    Result cli(const QStringList& args) { return archivetest::runCli(dir_, config_, args); }

    fs::path dir_;
    archive::Config config_;
    // Created for PostgreSQL alone, yet TearDown calls drop() in the SQLite cases too.
    archivetest::ServerDatabase server_;
    // Static because googletest builds a new fixture object for each test: a plain member would
    // start at 0 again and hand out the same directory twice.
    static inline int counter_ = 0;
};

TEST_P(AuditTest, EntriesChainAndTheDatabaseRefusesToChangeThem) {
    writeEntries(4);
    std::vector<audit::Entry> entries;
    std::string error;
    ASSERT_TRUE(audit::list({}, &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 4u);
    // The first entry has no predecessor to link to, so its link is a fixed text of 64 zeros.
    EXPECT_EQ(entries[0].previousHash, std::string(64, '0'));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const audit::Entry& e = entries[i];
        EXPECT_EQ(e.seq, static_cast<int64_t>(i + 1));
        // Two checks hold the chain together: the stored hash must match the one worked out anew
        // from the entry's fields, and the link must equal the hash of the entry before. A changed
        // field breaks the first, a recomputed hash breaks the second at the next entry.
        EXPECT_EQ(e.hash, audit::entryHash(e));
        if (i > 0) {
            EXPECT_EQ(e.previousHash, entries[i - 1].hash);
        }
        EXPECT_FALSE(e.osUser.empty());
        EXPECT_FALSE(e.host.empty());
        EXPECT_FALSE(e.utcOffset.empty());
        EXPECT_NE(e.programVersion.find("Meltrix"), std::string::npos);
        EXPECT_EQ(e.atUtc.back(), 'Z');
    }
    // The filter: one logger's entries only, and none before a date to come.
    ASSERT_TRUE(audit::list({"LOGGER1", "", ""}, &entries, &error)) << error;
    // Of the entries 1 to 4, the odd ones belong to LOGGER1.
    EXPECT_EQ(entries.size(), 2u);
    ASSERT_TRUE(audit::list({"", "2999-01-01T00:00:00", ""}, &entries, &error)) << error;
    EXPECT_TRUE(entries.empty());

    EXPECT_FALSE(sql("UPDATE audit_entry SET details = 'x' WHERE seq = 2", &error));
    EXPECT_NE(error.find("never changed"), std::string::npos) << error;
    EXPECT_FALSE(sql("DELETE FROM audit_entry WHERE seq = 2"));
    // SQLite knows no TRUNCATE statement, so a failure there would prove nothing about the guards.
    if (config_.server()) {
        EXPECT_FALSE(sql("TRUNCATE audit_entry"));
    }
    if (config_.server()) {
        // A role the owner once gave every right loses those that change or empty the trail the
        // next time the owner's program opens it, and the database then refuses them to it.
        const std::string role = "meltrix_audit_app_" + std::to_string(::getpid());
        ASSERT_TRUE(sql("CREATE ROLE " + role + " NOLOGIN", &error)) << error;
        ASSERT_TRUE(sql("GRANT ALL ON audit_entry TO " + role, &error)) << error;
        // Writing this entry is what opens the trail again after the GRANT and so takes the rights
        // back. It is also the fifth entry that the counts below expect on PostgreSQL.
        ASSERT_TRUE(audit::record({"save", "LOGGER0", "", "file=/tmp/f5.txt"}, &error)) << error;
        // With the trigger gone, the refusal of the UPDATE below can come from the missing right
        // alone, which is why the text looked for is the server's own permission denied.
        ASSERT_TRUE(sql("DROP TRIGGER audit_entry_guard ON audit_entry", &error)) << error;
        ASSERT_TRUE(sql("SET ROLE " + role, &error)) << error;
        EXPECT_FALSE(sql("UPDATE audit_entry SET details = 'x' WHERE seq = 2", &error));
        EXPECT_NE(error.find("permission denied"), std::string::npos) << error;
        // Reading stays allowed: what the role loses is the right to change, not to look.
        EXPECT_TRUE(sql("SELECT COUNT(*) FROM audit_entry", &error)) << error;
        // The session must be the owner again before the clean-up.
        ASSERT_TRUE(sql("RESET ROLE", &error)) << error;
        closeRaw();
        // PostgreSQL will not drop a role that still holds rights on a table, so those go first.
        // The results are not checked, as this is clean-up and not part of the test.
        sql("DROP OWNED BY " + role);
        sql("DROP ROLE " + role);
    }
    // The refused statements must have left no trace: the chain is whole and has its full length.
    const audit::VerifyResult result = audit::verify();
    EXPECT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.checked, config_.server() ? 5 : 4);
    const Result run = cli({"audit", "verify"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(config_.server() ? "5 entries checked" : "4 entries checked"), std::string::npos)
        << run.out;
}

TEST_P(AuditTest, VerifyNamesTheFirstEntryChangedRemovedOrMovedBehindTheProgramsBack) {
    struct Case {
        const char* what;
        std::vector<std::string> statements;
        // The sequence number verify must report as the first bad entry, or 0 where the chain
        // still passes. It is not always the row that was touched: deleting entry 5 shows at entry
        // 6, the first one after the gap.
        int64_t firstBad;
        const char* reason;
    };
    // The statements run in order on a trail of six entries. The reordering swaps 2 and 4 by way
    // of -1, so that no two rows share a number in between; afterwards old entry 4 follows entry
    // 1, while its link names the hash of entry 3, so 2 is the first bad one. A case without
    // statements gets its own in the loop, since the hash it needs is not known before the entries
    // exist.
    const std::vector<Case> cases = {
        {"edited", {"UPDATE audit_entry SET details = 'file=/tmp/other.txt' WHERE seq = 3"}, 3, "changed"},
        // Its own hash made to fit (filled in below): the next entry's link still tells.
        {"edited and rehashed", {}, 4, "does not follow"},
        {"deleted", {"DELETE FROM audit_entry WHERE seq = 5"}, 6, "missing"},
        {"newest deleted", {"DELETE FROM audit_entry WHERE seq = 6"}, 0, ""},
        {"reordered",
         {"UPDATE audit_entry SET seq = -1 WHERE seq = 2", "UPDATE audit_entry SET seq = 2 WHERE seq = 4",
          "UPDATE audit_entry SET seq = 4 WHERE seq = -1"},
         2,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an untouched trail, so the fixture is taken down and set up again by
        // hand. This pairs with googletest's own calls: its SetUp came before the first round, and
        // its TearDown follows the last.
        TearDown();
        SetUp();
        writeEntries(6);
        // The trail must pass before it is tampered with, or a later failure would say nothing
        // about the case.
        ASSERT_TRUE(audit::verify().ok);
        std::vector<std::string> statements = c.statements;
        if (statements.empty()) {
            std::vector<audit::Entry> entries;
            std::string error;
            ASSERT_TRUE(audit::list({}, &entries, &error)) << error;
            // Index 2 is entry 3. Its reason is changed and its hash worked out to match, so entry
            // 3 passes on its own; entry 4 still carries the old hash as its link and is the one
            // reported.
            audit::Entry e = entries[2];
            e.reason = "x";
            statements.push_back("UPDATE audit_entry SET reason = 'x', entry_hash = '" + audit::entryHash(e) +
                                 "' WHERE seq = 3");
        }
        // (Reading the entries puts the guards back, as the program does.)
        dropGuards();
        for (const std::string& statement : statements) {
            std::string error;
            ASSERT_TRUE(sql(statement, &error)) << statement << ": " << error;
        }
        closeRaw();
        const audit::VerifyResult result = audit::verify();
        if (c.firstBad == 0) {
            // Cutting off the newest entry leaves a whole chain: the head hash shows it.
            EXPECT_TRUE(result.ok);
            // Six entries were written and one cut off. The case ends here because the checks
            // below expect a failure.
            EXPECT_EQ(result.checked, 5);
            continue;
        }
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.firstBad, c.firstBad) << result.reason;
        EXPECT_NE(result.reason.find("entry " + std::to_string(c.firstBad)), std::string::npos)
            << result.reason;
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        // The tool must tell the same story: exit code 1, with the entry named on the error
        // output.
        const Result run = cli({"audit", "verify"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("entry " + std::to_string(c.firstBad) + ":"), std::string::npos) << run.err;
    }
}

// Four processes append to one trail at the same time. If two of them read the same newest entry
// before writing, both would link to it and the chain would fork, which verify would report.
TEST_P(AuditTest, TheChainHasOneEndWhenTwoProgramsWriteAtOnce) {
    // Gives the trail a first entry before the writers start, so they compete for the end of an
    // existing chain.
    writeEntries(1);
    // Written once before any writer starts: a writer reading it while it is rewritten would take
    // the default archive instead.
    if (config_.server()) {
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before the first writer reads it.
        std::ofstream(dir_ / "config" / "local.ini")
            << "[Archive]\nDriver = QPSQL\nDatabase = " << config_.database << "\n";
    }
    // All are started in one loop and waited for in another: waiting inside the first loop would
    // run them one after the other. They are held by pointer because a QProcess cannot be copied,
    // and deleted after the wait, since destroying a running one kills it.
    std::vector<QProcess*> writers;
    for (int i = 0; i < 4; ++i) {
        auto* process = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The two variables lead the writers to this test's archive: on PostgreSQL through
        // local.ini in the configuration directory, on SQLite through the data directory.
        env.insert("MELTRIX_CONFIG_DIR", QString::fromStdString((dir_ / "config").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((dir_ / "data").string()));
        process->setProcessEnvironment(env);
        // An archive import of nothing is one entry each.
        process->start(QString::fromLatin1(MELTRIX_BINARY_DIR "/meltrix-cli"),
                       {"archive", "import", QString::fromStdString((dir_ / "none").string())});
        writers.push_back(process);
    }
    for (QProcess* process : writers) {
        process->waitForFinished(120000);
        // Nothing to import is a read error, and still the action is recorded.
        EXPECT_EQ(process->exitCode(), 9) << process->readAllStandardError().toStdString();
        delete process;
    }
    const audit::VerifyResult result = audit::verify();
    EXPECT_TRUE(result.ok) << result.reason;
    std::vector<audit::Entry> imports;
    std::string error;
    ASSERT_TRUE(audit::list({"", "", "archive-import"}, &imports, &error)) << error;
    // The chain could be whole and still have lost a writer's entry, so the imports are counted as
    // well.
    EXPECT_EQ(imports.size(), 4u);
}

// A file that cannot be opened reads as an empty string.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Replaces what the file held. The temporary stream closes it before the call returns, so a tool
// started next sees all the bytes.
void writeAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Takes one report from unsigned through two signatures, keeping its bytes at each stage, and then
// builds damaged copies out of those stages. Later steps need the earlier ones: the refused
// signings are compared with the report signed once, the tampering starts from the report signed
// twice.
TEST_P(AuditTest, AReportSignedTwiceVerifiesAndEveryChangeOrRemovalIsFound) {
    const fs::path data = dir_ / "night.csv", report = dir_ / "night.pdf", pass = dir_ / "pass",
                   wrong = dir_ / "wrong";
    fs::copy_file(MELTRIX_FIXTURES_DIR "/files/type4.csv", data);
    writeAll(pass, "correct horse battery\n");
    // The wrong passphrase is the right one with one more character, so it must fail although its
    // beginning matches.
    writeAll(wrong, "correct horse battery!\n");
    const QString r = QString::fromStdString(report.string()), d = QString::fromStdString(data.string());
    ASSERT_EQ(cli({"report", d, "-o", r}).exitCode, 0);
    const std::string unsignedReport = readAll(report);

    // No key yet: the first signing makes one with this passphrase.
    Result first = cli({"sign", r, "--meaning", "Reviewed", "--comment", "Curves checked",
                        "--passphrase-file", QString::fromStdString(pass.string())});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_TRUE(fs::exists(dir_ / "config" / "signing-key.pem"));
    // The mask leaves the group's read, write and execute bits, and none of them may be set on the
    // key file.
    EXPECT_EQ(fs::status(dir_ / "config" / "signing-key.pem").permissions() & fs::perms::group_all,
              fs::perms::none);
    EXPECT_EQ(readAll(dir_ / "config" / "signing-key.pem").find("ENCRYPTED PRIVATE KEY") != std::string::npos,
              true);
    const std::string once = readAll(report);
    // The second signature must not move or alter the bytes an earlier one covers, so the old file
    // has to remain as an exact prefix.
    EXPECT_EQ(once.substr(0, unsignedReport.size()), unsignedReport) << "a signature only appends";

    // A wrong passphrase signs nothing, in the file or in the archive.
    const Result refused = cli(
        {"sign", r, "--meaning", "Approved", "--passphrase-file", QString::fromStdString(wrong.string())});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("Wrong passphrase"), std::string::npos) << refused.err;
    // Both passphrases begin with these words, so one search shows that the message repeats
    // neither of them.
    EXPECT_EQ(refused.err.find("correct horse"), std::string::npos);
    EXPECT_EQ(readAll(report), once);
    // Nor a meaning that is not in the list.
    EXPECT_EQ(
        cli({"sign", r, "--meaning", "Liked", "--passphrase-file", QString::fromStdString(pass.string())})
            .exitCode,
        1);

    Result second =
        cli({"sign", r, "--meaning", "Approved", "--passphrase-file", QString::fromStdString(pass.string())});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const std::string twice = readAll(report);
    Result ok = cli({"verify", r, d});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_NE(ok.out.find("signature 1: Reviewed"), std::string::npos) << ok.out;
    EXPECT_NE(ok.out.find("signature 2: Approved"), std::string::npos) << ok.out;
    std::vector<audit::Entry> signs;
    std::string error;
    ASSERT_TRUE(audit::list({"", "", "sign"}, &signs, &error)) << error;
    // Four signings were tried up to here and two were refused; only the two that succeeded may
    // stand in the trail.
    EXPECT_EQ(signs.size(), 2u);

    // The PDF stays one that readers take: six pages, the two blocks as text.
    QProcess info;
    info.start("pdfinfo", {r});
    ASSERT_TRUE(info.waitForFinished(60000));
    EXPECT_EQ(info.exitCode(), 0) << info.readAllStandardError().toStdString();
    const std::string infoText = info.readAllStandardOutput().toStdString();
    // The 6 is the length of the label itself, and atoi skips the blanks between it and the
    // number.
    const int pages = std::atoi(infoText.c_str() + infoText.find("Pages:") + 6);
    QProcess text;
    text.start("pdftotext", {r, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const std::string shown = text.readAllStandardOutput().toStdString();
    EXPECT_NE(shown.find("Signature 1: Reviewed"), std::string::npos);
    EXPECT_NE(shown.find("Signature 2: Approved"), std::string::npos);
    EXPECT_NE(shown.find("Curves checked"), std::string::npos);
    EXPECT_GE(pages, 3);

    struct Case {
        const char* what;
        std::function<std::string()> pdf;
        const char* reason;
    };
    // Where the second signature's block begins: used to aim a change into that block, and as the
    // length at which to cut it off.
    const std::size_t secondStart = twice.rfind("\n%Meltrix signature 2");
    const std::vector<Case> cases = {
        {"a byte of the report itself",
         [&] {
             std::string b = twice;
             // Flipping the lowest bit is sure to give a different byte. The middle of the
             // unsigned report lies in front of both signatures.
             b[unsignedReport.size() / 2] ^= 0x01;
             return b;
         },
         "changed before"},
        {"a byte of the second signature block",
         [&] {
             std::string b = twice;
             // The search starts at the second block so that it hits the meaning written there.
             // One letter is replaced by one letter, so no offset in the file moves.
             const std::size_t at = b.find("Approved", secondStart);
             b[at] = 'X';
             return b;
         },
         "changed after"},
        {"bytes appended", [&] { return twice + "1 0 obj\n<< >>\nendobj\n"; }, "changed after"},
        {"the second signature removed", [&] { return twice.substr(0, secondStart); }, "removed"},
        {"both removed", [&] { return unsignedReport; }, "removed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path changed = dir_ / "changed.pdf";
        // With both signatures cut off, the copy is byte for byte the report before signing.
        // Nothing within it can tell that it was ever signed, so the verdict "removed" has to rest
        // on something recorded outside the PDF.
        writeAll(changed, c.pdf());
        const Result bad = cli({"verify", QString::fromStdString(changed.string()), d});
        EXPECT_EQ(bad.exitCode, 1) << bad.out;
        EXPECT_NE(bad.err.find(c.reason), std::string::npos) << bad.err;
    }
    // A report cut back to before its signatures is not signed again as if it had none.
    const fs::path cut = dir_ / "cut.pdf";
    writeAll(cut, unsignedReport);
    const Result resign = cli({"sign", QString::fromStdString(cut.string()), "--meaning", "Approved",
                               "--passphrase-file", QString::fromStdString(pass.string())});
    EXPECT_EQ(resign.exitCode, 1);
    EXPECT_NE(resign.err.find("removed"), std::string::npos) << resign.err;
    // A refused signing must leave the file as it was.
    EXPECT_EQ(readAll(cut), unsignedReport);
    // One byte of a record in the data file: it no longer holds what was reported.
    std::string records = readAll(data);
    // Finds the last digit other than 0 and swaps it for another: a 1 becomes 2, and the rest
    // become 1. The value is sure to change while the file keeps its length and form.
    const std::size_t digit = records.find_last_of("123456789");
    records[digit] = records[digit] == '1' ? '2' : '1';
    const fs::path otherData = dir_ / "other.csv";
    writeAll(otherData, records);
    const Result badData = cli({"verify", r, QString::fromStdString(otherData.string())});
    EXPECT_EQ(badData.exitCode, 1);
    EXPECT_NE(badData.err.find("does not hold the records"), std::string::npos) << badData.err;
}

// Two separate suites, so the test names begin with the database and one of the two can be picked
// by filter.
INSTANTIATE_TEST_SUITE_P(SQLite, AuditTest, ::testing::Values(Backend::SQLite));
INSTANTIATE_TEST_SUITE_P(PostgreSQL, AuditTest, ::testing::Values(Backend::PostgreSQL));

}  // namespace
