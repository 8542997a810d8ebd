#pragma once
// The two databases the archive runs on, for the cases that run against both: a fresh SQLite
// file, or a fresh database of its own on the server scripts/with-postgresql.sh starts.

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
#include <string>

#include "archive/Archive.h"

namespace archivetest {

enum class Backend { SQLite, PostgreSQL };

inline bool postgresqlAvailable() {
    return std::getenv("MELTRIX_TEST_POSTGRESQL") != nullptr;
}

// A database of its own for each case on the server, dropped afterwards.
class ServerDatabase {
  public:
    bool create(std::string* error) {
        static int counter = 0;
        name_ = "meltrix_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", "meltrix-test-admin");
        if (!admin.open()) {
            *error = admin.lastError().text().toStdString();
            return false;
        }
        QSqlQuery query(admin);
        // A name this test made up: no outside input goes into it.
        if (!query.exec(QString::fromStdString("CREATE DATABASE " + name_))) {
            *error = query.lastError().text().toStdString();
            return false;
        }
        return true;
    }
    void drop() {
        if (!QSqlDatabase::contains("meltrix-test-admin")) return;
        {
            QSqlDatabase admin = QSqlDatabase::database("meltrix-test-admin");
            QSqlQuery query(admin);
            if (!name_.empty())
                query.exec(QString::fromStdString("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)"));
            admin.close();
        }
        QSqlDatabase::removeDatabase("meltrix-test-admin");
    }
    const std::string& name() const { return name_; }

  private:
    std::string name_;
};

struct CliResult {
    int exitCode = -1;
    std::string out, err;
};

// meltrix-cli with a case's archive: the local file under the data folder in `dir`, the server in
// [Archive] of its own local.ini, with `general` as the lines of its [General] section.
inline CliResult runCli(const std::filesystem::path& dir, const archive::Config& config,
                        const QStringList& args, const std::string& general = {}) {
    if (config.server() || !general.empty()) {
        std::ofstream ini(dir / "config" / "local.ini");
        if (!general.empty()) ini << "[General]\n" << general << "\n";
        if (config.server()) ini << "[Archive]\nDriver = QPSQL\nDatabase = " << config.database << "\n";
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MELTRIX_CONFIG_DIR", QString::fromStdString((dir / "config").string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((dir / "data").string()));
    process.setProcessEnvironment(env);
    process.start(QString::fromLatin1(MELTRIX_BINARY_DIR "/meltrix-cli"), args);
    CliResult r;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "meltrix-cli did not end";
        return r;
    }
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    r.out = process.readAllStandardOutput().toStdString();
    r.err = process.readAllStandardError().toStdString();
    return r;
}

}  // namespace archivetest
