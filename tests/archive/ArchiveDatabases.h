#pragma once
// The two databases the archive runs on, for the cases that run against both: a fresh SQLite
// file, or a fresh database of its own on the server scripts/with-postgresql.sh starts.

#include <unistd.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdlib>
#include <string>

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

}  // namespace archivetest
