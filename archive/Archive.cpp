/*
 * Keeps logger recordings and the settings written into loggers in an SQL database, and lists,
 * loads, verifies and deletes them. Reads go through primary, which picks the configured server or
 * falls back to the local SQLite file; add and addProgramming make the same choice themselves.
 * When the server is out of reach or a write to it fails, the row is stored locally together with
 * a queue entry, and flushQueue replays the queue later. The content hash and the uid are unique
 * keys that turn a repeated send into a no-op. Connections are opened on demand, and openLocal and
 * openServer migrate the schema before handing a new one out.
 */
#include "archive/Archive.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QUuid>
#include <QVariant>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "clock/Clock.h"
#include "files/DataFile.h"
#include "local/Local.h"
#include "platform/Ini.h"
#include "state/AuditNote.h"

namespace archive {

// Shared by the functions below: the configuration, whether it has been settled, whether the
// server was last found out of reach, and how many queued rows were delivered. Nothing here locks
// it, and Qt ties a connection to the thread that opened it, so calls into the archive belong on
// one thread.
ArchiveState archiveState;

namespace {

// Names in Qt's process-wide connection registry. openLocal and openServer look their connection
// up by name on each call, and resetArchiveState removes both.
constexpr const char* localConnection = "meltrix-archive-local";
constexpr const char* serverConnection = "meltrix-archive-server";
// Bounds how long an attempt to reach the server's address may block. The archive is called in the
// foreground of reads and writes, so this wait is felt before the fallback to the local file.
constexpr int serverConnectSeconds = 3;

// One step per schema version, applied in order inside one transaction. {id} and {blob} are the
// two column types the databases spell differently; every other word is common to both.
const std::vector<std::vector<std::string>> migrations = {
    {
        "CREATE TABLE recording ("
        " id {id},"
        " content_hash VARCHAR(64) NOT NULL UNIQUE,"
        " device_type INTEGER NOT NULL, logger_id TEXT NOT NULL, model_code TEXT NOT NULL,"
        " version_tag TEXT NOT NULL, sample_interval INTEGER NOT NULL, start_time BIGINT NOT NULL,"
        " date_order INTEGER NOT NULL, saved_date TEXT NOT NULL, unit_code VARCHAR(1) NOT NULL,"
        " channel_mask INTEGER NOT NULL, layout_mask INTEGER NOT NULL, origin TEXT NOT NULL,"
        " port TEXT NOT NULL, download_time TEXT NOT NULL, file_path TEXT NOT NULL,"
        " file_records INTEGER NOT NULL, file_sha256 TEXT NOT NULL, record_count INTEGER NOT NULL,"
        " first_time BIGINT NOT NULL, last_time BIGINT NOT NULL, archived_at TEXT NOT NULL,"
        " times {blob}, ch1 {blob}, ch2 {blob}, ch3 {blob}, ch4 {blob}, ch5 {blob})",
        "CREATE INDEX recording_logger ON recording (logger_id, first_time)",
        "CREATE INDEX recording_first ON recording (first_time)",
        "CREATE TABLE archived_file (id {id}, recording_id BIGINT NOT NULL, path TEXT NOT NULL,"
        " sha256 VARCHAR(64) NOT NULL, noted_at TEXT NOT NULL, UNIQUE (recording_id, sha256))",
        "CREATE INDEX archived_file_sha ON archived_file (sha256)",
        // Local recordings still owed to the server.
        "CREATE TABLE send_queue (recording_id BIGINT PRIMARY KEY)",
    },
    {
        // Plans, clock settings and identifiers written into loggers. `uid` makes a resend from
        // the queue harmless.
        "CREATE TABLE logger_programming (id {id}, uid VARCHAR(36) NOT NULL UNIQUE,"
        " logger_id TEXT NOT NULL, kind TEXT NOT NULL, sent_at TEXT NOT NULL, sent_time BIGINT NOT NULL,"
        " command TEXT NOT NULL, port TEXT NOT NULL, points INTEGER NOT NULL,"
        " sample_interval INTEGER NOT NULL, unit_code VARCHAR(1) NOT NULL, start_mode INTEGER NOT NULL,"
        " start_time BIGINT NOT NULL, channel_mask INTEGER NOT NULL, alarm_mask INTEGER NOT NULL,"
        " ch1_high INTEGER NOT NULL, ch1_low INTEGER NOT NULL, ch2_high INTEGER NOT NULL,"
        " ch2_low INTEGER NOT NULL, clock_time BIGINT NOT NULL, new_logger_id TEXT NOT NULL,"
        " sleep_mode INTEGER NOT NULL)",
        "CREATE INDEX logger_programming_logger ON logger_programming (logger_id, sent_time)",
        "CREATE TABLE programming_send_queue (programming_id BIGINT PRIMARY KEY)",
    },
};

// Reads back the text that insert stored through originName, so the two must agree on the
// spelling. Unknown text becomes None instead of failing the whole row.
RecordsOrigin originOf(const QString& name) {
    if (name == "download") return RecordsOrigin::Download;
    if (name == "file") return RecordsOrigin::File;
    if (name == "live") return RecordsOrigin::Live;
    return RecordsOrigin::None;
}

QString q(const std::string& text) {
    return QString::fromStdString(text);
}
// A NULL column comes out as an empty string, the same as stored empty text, so callers cannot
// tell the two apart.
std::string s(const QVariant& value) {
    return value.toString().toStdString();
}

// Produces the byte form used both for the stored blobs and as input to contentHash. Fixing the
// byte order lets a recording written on one machine be read, and hash the same, on another. T
// must be trivially copyable, since its bytes are copied raw.
template <typename T>
QByteArray littleEndian(const std::vector<T>& values) {
    // The bytes are left uninitialized because the copy below overwrites all of them. The empty
    // case skips the copy, as data() of an empty vector may be null.
    QByteArray bytes(static_cast<qsizetype>(values.size() * sizeof(T)), Qt::Uninitialized);
    if (!values.empty()) std::memcpy(bytes.data(), values.data(), values.size() * sizeof(T));
    if constexpr (std::endian::native == std::endian::big) {
        for (qsizetype i = 0; i < bytes.size(); i += sizeof(T)) {
            std::reverse(bytes.begin() + i, bytes.begin() + i + sizeof(T));
        }
    }
    return bytes;
}

// The inverse of littleEndian. The blob must hold exactly count values: with a 4-byte T and a
// count of 3, anything but 12 bytes is refused, which is how loadFrom notices a truncated column.
// A NULL column arrives as an empty array and so passes only when count is 0. On refusal the
// output vector is left as it was.
template <typename T>
bool fromLittleEndian(const QByteArray& bytes, int32_t count, std::vector<T>* values) {
    if (count < 0 || bytes.size() != static_cast<qsizetype>(count) * static_cast<qsizetype>(sizeof(T))) {
        return false;
    }
    values->resize(static_cast<std::size_t>(count));
    if (count > 0) std::memcpy(values->data(), bytes.constData(), bytes.size());
    if constexpr (std::endian::native == std::endian::big) {
        auto* raw = reinterpret_cast<unsigned char*>(values->data());
        for (std::size_t i = 0; i < values->size() * sizeof(T); i += sizeof(T)) {
            std::reverse(raw + i, raw + i + sizeof(T));
        }
    }
    return true;
}

// Ends the field with a zero byte so that neighbouring fields cannot run together: "ab" then "c"
// hashes differently from "a" then "bc". Changing this would change the hash of recordings already
// stored.
void addField(QCryptographicHash& hash, const std::string& text) {
    hash.addData(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    hash.addData(QByteArrayView("\0", 1));
}

// UTC in ISO form with a fixed field order, so times stamped here sort correctly as plain text.
// programmingOf depends on that when it orders by sent_at.
std::string nowText() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
}

// Drivers may report a failure with no text. The substitute keeps the message from being empty,
// which matters where an empty message means that nothing failed, as in planOfRecording.
std::string errorText(const QSqlError& error) {
    std::string text = error.text().toStdString();
    return text.empty() ? std::string("database error") : text;
}

// Stores a message, if the caller wants one, and returns false in the same expression, so a bool
// function can write "return Failure{error}(...)". A null error pointer is allowed, which is what
// lets add and list call flushQueue(nullptr).
struct Failure {
    std::string* error;
    bool operator()(const std::string& text) const {
        if (error != nullptr) *error = text;
        return false;
    }
    bool operator()(const QSqlError& e) const { return (*this)(errorText(e)); }
};

// For a query that is already prepared and has its values bound; run is the counterpart for fixed
// statements without values.
bool exec(QSqlQuery& query, std::string* error) {
    if (query.exec()) return true;
    return Failure{error}(query.lastError());
}

bool run(QSqlDatabase& db, const std::string& sql, std::string* error) {
    QSqlQuery query(db);
    if (query.exec(q(sql))) return true;
    return Failure{error}(query.lastError());
}

// Works on its own copy of the statement, so the migrations table stays unchanged: for a server "
// id {id}," becomes " id BIGSERIAL PRIMARY KEY,". The search resumes at the start of the replaced
// text, so a replacement must not contain its own placeholder or the loop would not end.
std::string spelled(std::string sql, bool server) {
    const auto put = [&sql](const std::string& word, const std::string& as) {
        for (std::size_t at = sql.find(word); at != std::string::npos; at = sql.find(word, at)) {
            sql.replace(at, word.size(), as);
        }
    };
    // Both spellings number rows from 1, which leaves 0 free to mean "no such recording" in
    // idOfHash. AUTOINCREMENT also keeps SQLite from giving the id of a deleted recording to a new
    // one.
    put("{id}", server ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT");
    put("{blob}", server ? "BYTEA" : "BLOB");
    return sql;
}

// Brings the schema to the newest version; older archives are migrated forward, never back.
bool migrate(QSqlDatabase& db, bool server, std::string* error) {
    {
        // Asked first: a server would note every "already exists" of an unconditional create.
        QSqlQuery probe(db);
        if (!probe.exec("SELECT 1 FROM schema_version WHERE 1 = 0") &&
            !run(db, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", error)) {
            return false;
        }
    }
    // From here on the schema change is all or nothing. A statement that fails halfway through a
    // step rolls back the earlier ones as well, so the version table does not claim a step that is
    // incomplete.
    if (!db.transaction()) return Failure{error}(db.lastError());
    bool ok = true;
    int version = 0;
    {
        QSqlQuery query(db);
        // Two clients may meet an old schema at the same moment. The lock makes the second wait
        // for the first one's commit and then read the new version, instead of creating the same
        // tables again. It lasts until the transaction ends, so it has to be taken inside one and
        // before the version is read.
        if (server && !query.exec("LOCK TABLE schema_version IN EXCLUSIVE MODE")) {
            ok = Failure{error}(query.lastError());
        }
        // MAX over an empty table still returns one row, holding NULL, and toInt turns that into
        // 0: a new archive runs all steps.
        if (ok && query.exec("SELECT MAX(version) FROM schema_version") && query.next()) {
            version = query.value(0).toInt();
        } else if (ok) {
            ok = Failure{error}(query.lastError());
        }
        // The version is the number of steps already applied, which is also the index of the next
        // one. At version 1 the loop starts with migrations[1] and records 2. A schema newer than
        // this program knows skips the loop and is left alone. New steps therefore go at the end
        // of migrations, and existing ones must not be edited, because archives that have passed
        // them will not run them again.
        for (std::size_t step = static_cast<std::size_t>(version); ok && step < migrations.size(); ++step) {
            for (const std::string& statement : migrations[step]) {
                if (!run(db, spelled(statement, server), error)) {
                    ok = false;
                    break;
                }
            }
            // Adds a row per step rather than updating one, which is why the version is read with
            // MAX.
            QSqlQuery mark(db);
            mark.prepare("INSERT INTO schema_version (version) VALUES (?)");
            mark.addBindValue(static_cast<int>(step + 1));
            if (ok) ok = exec(mark, error);
        }
    }
    // The block above has ended by now, so its queries are destroyed and no statement of theirs is
    // still active on the connection when the transaction is committed or rolled back.
    if (ok && db.commit()) return true;
    if (ok) Failure{error}(db.lastError());
    db.rollback();
    return false;
}

// Returns the local connection, opening and migrating it on first use. An open connection is
// handed back before the configuration is looked at, so a changed localPath takes effect only
// after resetArchiveState, which useConfig calls. Failure is reported as an invalid QSqlDatabase,
// and callers test isValid and isOpen before use.
QSqlDatabase openLocal(std::string* error) {
    if (QSqlDatabase::contains(localConnection)) {
        // The false argument stops Qt from opening the connection by itself, which would bypass
        // the options and the migration below.
        QSqlDatabase db = QSqlDatabase::database(localConnection, false);
        if (db.isOpen()) return db;
    }
    const std::string path =
        archiveState.config.localPath.empty() ? defaultLocalPath() : archiveState.config.localPath;
    // SQLite creates a missing database file but not its directory.
    QDir().mkpath(QFileInfo(q(path)).absolutePath());
    QSqlDatabase db = QSqlDatabase::contains(localConnection)
                          ? QSqlDatabase::database(localConnection, false)
                          : QSqlDatabase::addDatabase("QSQLITE", localConnection);
    db.setDatabaseName(q(path));
    // Another process may hold the write lock for a moment. SQLite then retries for up to 10000 ms
    // before it reports the database as busy.
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
    if (!db.open()) {
        Failure{error}(q(path).toStdString() + ": " + errorText(db.lastError()));
        return QSqlDatabase();
    }
    // A write either is whole on the disk or was never made, also across a power cut.
    if (!run(db, "PRAGMA journal_mode=WAL", error) || !run(db, "PRAGMA synchronous=FULL", error) ||
        !migrate(db, false, error)) {
        db.close();
        return QSqlDatabase();
    }
    return db;
}

// Like openLocal, but an open connection has to answer a query before it is reused. If it does
// not, it is closed and opened again under the same name, and the migration check runs again too,
// since the server may have been changed in the meantime.
QSqlDatabase openServer(std::string* error) {
    if (QSqlDatabase::contains(serverConnection)) {
        QSqlDatabase db = QSqlDatabase::database(serverConnection, false);
        // A server restart leaves the connection "open" but dead: ask it.
        if (db.isOpen()) {
            QSqlQuery ping(db);
            if (ping.exec("SELECT 1")) return db;
            db.close();
        }
    }
    const Config& c = archiveState.config;
    QSqlDatabase db = QSqlDatabase::contains(serverConnection)
                          ? QSqlDatabase::database(serverConnection, false)
                          : QSqlDatabase::addDatabase("QPSQL", serverConnection);
    // Settings that are empty, or a port that is not positive, are not passed on, so the
    // PostgreSQL client library applies its own defaults to them.
    if (!c.host.empty()) db.setHostName(q(c.host));
    if (c.port > 0) db.setPort(c.port);
    if (!c.database.empty()) db.setDatabaseName(q(c.database));
    if (!c.user.empty()) db.setUserName(q(c.user));
    db.setConnectOptions(QString("connect_timeout=%1").arg(serverConnectSeconds));
    if (!db.open()) {
        Failure{error}(errorText(db.lastError()));
        return QSqlDatabase();
    }
    if (!migrate(db, true, error)) {
        db.close();
        return QSqlDatabase();
    }
    return db;
}

// Reads the settings once, on first need. useConfig sets the same flag, so a configuration given
// in code is not replaced by the one from the files.
void ensureConfig() {
    if (archiveState.configured) return;
    archiveState.config = configFromSettings();
    archiveState.configured = true;
}

// The database the archive's reads and writes go to: the server when one is configured and in
// reach, else the local file.
QSqlDatabase primary(std::string* error) {
    ensureConfig();
    if (archiveState.config.server()) {
        // Kept apart from the caller's error: an unreachable server is not a failure as long as
        // the local file opens, so its message is dropped and the offline flag tells what
        // happened.
        std::string serverError;
        QSqlDatabase db = openServer(&serverError);
        archiveState.offline = !db.isValid() || !db.isOpen();
        if (!archiveState.offline) return db;
    }
    return openLocal(error);
}

// entryOf reads these columns by position. A column added, removed or moved here needs the same
// change there; loadFrom and list both build their SELECT from this list.
const char* recordingColumns =
    "id, content_hash, device_type, logger_id, model_code, version_tag, sample_interval, start_time,"
    " date_order, saved_date, unit_code, channel_mask, layout_mask, origin, port, download_time,"
    " file_path, file_records, file_sha256, record_count, first_time, last_time, archived_at";

// The row must begin with recordingColumns in their order; further columns may follow, as in
// loadFrom. Times are stored as BIGINT and read through toLongLong, because a uint32_t above
// 2147483647 does not fit a signed 32-bit integer.
Entry entryOf(const QSqlQuery& query) {
    Entry e;
    int i = 0;
    e.id = query.value(i++).toLongLong();
    e.contentHash = s(query.value(i++));
    Recording& r = e.recording;
    r.deviceType = static_cast<uint8_t>(query.value(i++).toInt());
    r.loggerId = s(query.value(i++));
    r.modelCode = s(query.value(i++));
    r.versionTag = s(query.value(i++));
    r.sampleInterval = query.value(i++).toInt();
    r.startTime = static_cast<uint32_t>(query.value(i++).toLongLong());
    r.dateOrder = query.value(i++).toInt();
    r.savedDate = s(query.value(i++));
    const std::string unit = s(query.value(i++));
    e.unitCode = unit.empty() ? 'M' : unit[0];
    e.channelMask = query.value(i++).toInt();
    e.layoutMask = query.value(i++).toInt();
    r.origin = originOf(query.value(i++).toString());
    r.port = s(query.value(i++));
    r.downloadTime = s(query.value(i++));
    r.filePath = s(query.value(i++));
    r.fileRecords = query.value(i++).toInt();
    r.fileSha256 = s(query.value(i++));
    e.recordCount = query.value(i++).toInt();
    e.firstTime = static_cast<uint32_t>(query.value(i++).toLongLong());
    e.lastTime = static_cast<uint32_t>(query.value(i++).toLongLong());
    e.archivedAt = s(query.value(i++));
    return e;
}

// Has three answers: nullopt when the query itself failed, 0 when no recording has this hash, and
// otherwise its id. Callers must test for nullopt before comparing with 0.
std::optional<int64_t> idOfHash(QSqlDatabase& db, const std::string& hash, std::string* error) {
    QSqlQuery query(db);
    query.prepare("SELECT id FROM recording WHERE content_hash = ?");
    query.addBindValue(q(hash));
    if (!exec(query, error)) return std::nullopt;
    return query.next() ? query.value(0).toLongLong() : 0;
}

// Links a file to a recording by the file's hash. One recording may have several files, and a file
// already linked to it counts as success, keeping the path noted first. An empty hash means there
// is no file to note, which is also success.
bool insertFileNote(QSqlDatabase& db, int64_t id, const std::string& path, const std::string& sha256,
                    std::string* error) {
    if (sha256.empty()) return true;
    QSqlQuery known(db);
    known.prepare("SELECT 1 FROM archived_file WHERE recording_id = ? AND sha256 = ?");
    known.addBindValue(static_cast<qlonglong>(id));
    known.addBindValue(q(sha256));
    if (!exec(known, error)) return false;
    if (known.next()) return true;
    QSqlQuery insert(db);
    insert.prepare("INSERT INTO archived_file (recording_id, path, sha256, noted_at) VALUES (?, ?, ?, ?)");
    insert.addBindValue(static_cast<qlonglong>(id));
    insert.addBindValue(q(path));
    insert.addBindValue(q(sha256));
    insert.addBindValue(q(nowText()));
    return exec(insert, error);
}

// Inserts in one transaction: the recording, its file, and (when `queue`) its place in the queue.
AddResult insert(QSqlDatabase& db, const Records& records, bool queue) {
    AddResult result;
    const std::string hash = contentHash(records);
    // Looking the hash up first spares the transaction and the large blobs when the recording is
    // already there. A file not seen before is still linked to the existing recording.
    const std::optional<int64_t> known = idOfHash(db, hash, &result.error);
    if (!known) return result;
    const Recording& r = records.entry.recording;
    if (*known != 0) {
        result.id = *known;
        result.outcome = AddOutcome::AlreadyArchived;
        if (!insertFileNote(db, *known, r.filePath, r.fileSha256, &result.error)) {
            result.outcome = AddOutcome::Failed;
        }
        return result;
    }
    if (!db.transaction()) {
        result.error = errorText(db.lastError());
        return result;
    }
    const Entry& e = records.entry;
    QSqlQuery query(db);
    query.prepare(
        "INSERT INTO recording (content_hash, device_type, logger_id, model_code, version_tag,"
        " sample_interval, start_time, date_order, saved_date, unit_code, channel_mask, layout_mask,"
        " origin, port, download_time, file_path, file_records, file_sha256, record_count, first_time,"
        " last_time, archived_at, times, ch1, ch2, ch3, ch4, ch5)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
        // Another writer that stored the same records a moment ago wins; this one then finds them.
        " ON CONFLICT (content_hash) DO NOTHING");
    // The count is stored next to the blobs and is what loadFrom later checks their sizes against.
    const int32_t count = static_cast<int32_t>(records.times.size());
    query.addBindValue(q(hash));
    query.addBindValue(static_cast<int>(r.deviceType));
    query.addBindValue(q(r.loggerId));
    query.addBindValue(q(r.modelCode));
    query.addBindValue(q(r.versionTag));
    query.addBindValue(r.sampleInterval);
    query.addBindValue(static_cast<qlonglong>(r.startTime));
    query.addBindValue(r.dateOrder);
    query.addBindValue(q(r.savedDate));
    query.addBindValue(QString(QChar(e.unitCode)));
    query.addBindValue(e.channelMask);
    query.addBindValue(e.layoutMask);
    query.addBindValue(QString(originName(r.origin)));
    query.addBindValue(q(r.port));
    query.addBindValue(q(r.downloadTime));
    query.addBindValue(q(r.filePath));
    query.addBindValue(r.fileRecords);
    query.addBindValue(q(r.fileSha256));
    query.addBindValue(count);
    // The first and last element are taken as the earliest and latest time; nothing here sorts
    // them. The filters in list depend on these two columns. A recording without records stores 0
    // for both.
    query.addBindValue(static_cast<qlonglong>(count > 0 ? records.times.front() : 0));
    query.addBindValue(static_cast<qlonglong>(count > 0 ? records.times.back() : 0));
    // A recording replayed from the queue already carries the time it was archived locally,
    // because loadFrom filled it in, so the server's row keeps that time and not the time of
    // delivery.
    query.addBindValue(q(e.archivedAt.empty() ? nowText() : e.archivedAt));
    query.addBindValue(littleEndian(records.times));
    // Bit c of layoutMask says that channel c+1 is present: a mask of 5 stores ch1 and ch3 and
    // leaves the others NULL. loadFrom and contentHash apply the same test, so all three must
    // change together. The NULL is typed as a byte array to match the column.
    for (int c = 0; c < 5; ++c) {
        if (e.layoutMask & (1 << c)) {
            query.addBindValue(littleEndian(records.channels[c]));
        } else {
            query.addBindValue(QVariant(QMetaType::fromType<QByteArray>()));
        }
    }
    bool ok = exec(query, &result.error);
    // No affected row means that ON CONFLICT skipped the insert because another writer got there
    // first. The transaction has nothing to keep, so it is rolled back and the other writer's id
    // is looked up.
    if (ok && query.numRowsAffected() == 0) {
        db.rollback();
        const std::optional<int64_t> other = idOfHash(db, hash, &result.error);
        if (!other || *other == 0) return result;
        result.id = *other;
        result.outcome = insertFileNote(db, *other, r.filePath, r.fileSha256, &result.error)
                             ? AddOutcome::AlreadyArchived
                             : AddOutcome::Failed;
        return result;
    }
    // The new id is found by its hash within the same transaction, which works alike for both
    // databases.
    std::optional<int64_t> id;
    if (ok) id = idOfHash(db, hash, &result.error);
    ok = ok && id && *id != 0;
    if (ok) ok = insertFileNote(db, *id, r.filePath, r.fileSha256, &result.error);
    // The queue entry is part of the recording's own transaction, so a recording meant for the
    // server cannot end up stored locally without being owed to it.
    if (ok && queue) {
        QSqlQuery owed(db);
        owed.prepare("INSERT INTO send_queue (recording_id) VALUES (?)");
        owed.addBindValue(static_cast<qlonglong>(*id));
        ok = exec(owed, &result.error);
    }
    if (ok && db.commit()) {
        result.outcome = AddOutcome::Added;
        result.id = *id;
        return result;
    }
    // The commit's message is copied before the rollback, which may replace the connection's last
    // error.
    if (ok) result.error = errorText(db.lastError());
    db.rollback();
    // Another writer stored the same records a moment before: that is success, not a failure.
    std::string ignored;
    const std::optional<int64_t> other = idOfHash(db, hash, &ignored);
    if (other && *other != 0) {
        result.outcome = AddOutcome::AlreadyArchived;
        result.id = *other;
        result.error.clear();
    }
    return result;
}

// Fills *records from one row. The caller's object is untouched when the query fails or no row
// matches, but it is partly filled when a blob turns out to be damaged, so its content should be
// used only after true.
bool loadFrom(QSqlDatabase& db, int64_t id, Records* records, std::string* error) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QString("SELECT %1, times, ch1, ch2, ch3, ch4, ch5 FROM recording WHERE id = ?")
                      .arg(recordingColumns));
    query.addBindValue(static_cast<qlonglong>(id));
    if (!exec(query, error)) return false;
    if (!query.next()) return Failure{error}("no recording " + std::to_string(id) + " in the archive");
    *records = Records{};
    records->entry = entryOf(query);
    // The six blobs are the last columns selected, so times is found by counting from the end: 23
    // fixed columns and 6 blobs make 29, and 29 - 6 = 23 is the index of times. The channels
    // follow at 24 to 28.
    const int first = query.record().count() - 6;
    const int32_t count = records->entry.recordCount;
    if (!fromLittleEndian(query.value(first).toByteArray(), count, &records->times)) {
        return Failure{error}("recording " + std::to_string(id) + ": its record times are damaged");
    }
    for (int c = 0; c < 5; ++c) {
        if (!(records->entry.layoutMask & (1 << c))) continue;
        if (!fromLittleEndian(query.value(first + 1 + c).toByteArray(), count, &records->channels[c])) {
            return Failure{error}("recording " + std::to_string(id) + ": channel " + std::to_string(c + 1) +
                                  " is damaged");
        }
    }
    return true;
}

// Read by position in programmingOfQuery, so the two must be changed together. insertProgramming
// writes the same columns without id.
const char* programmingColumns =
    "id, uid, logger_id, kind, sent_at, sent_time, command, port, points, sample_interval, unit_code,"
    " start_mode, start_time, channel_mask, alarm_mask, ch1_high, ch1_low, ch2_high, ch2_low, clock_time,"
    " new_logger_id, sleep_mode";

// Mirrors the names that programmingKindName writes. Any other text, including "plan" itself, is
// read as a Plan.
LoggerProgramming::Kind kindOf(const QString& name) {
    if (name == "clock") return LoggerProgramming::Kind::Clock;
    if (name == "identifier") return LoggerProgramming::Kind::Identifier;
    return LoggerProgramming::Kind::Plan;
}

// The uid is returned separately because it belongs to the row and not to LoggerProgramming;
// flushProgramming needs it to send the row under its original identity.
ProgrammingEntry programmingOfQuery(const QSqlQuery& query, std::string* uid) {
    ProgrammingEntry e;
    LoggerProgramming& p = e.programming;
    int i = 0;
    e.id = query.value(i++).toLongLong();
    *uid = s(query.value(i++));
    p.loggerId = s(query.value(i++));
    p.kind = kindOf(query.value(i++).toString());
    p.sentAt = s(query.value(i++));
    p.sentTime = static_cast<uint32_t>(query.value(i++).toLongLong());
    p.command = s(query.value(i++));
    p.port = s(query.value(i++));
    p.points = query.value(i++).toInt();
    p.interval = query.value(i++).toInt();
    const std::string unit = s(query.value(i++));
    p.unit = unit.empty() ? 'M' : unit[0];
    p.startMode = query.value(i++).toInt();
    p.start = static_cast<uint32_t>(query.value(i++).toLongLong());
    p.channelMask = query.value(i++).toInt();
    p.alarmMask = query.value(i++).toInt();
    // The array order is the column order: channel 1 high and low, then channel 2 high and low.
    // insertProgramming binds it the same way.
    for (int32_t& limit : p.alarmTenths) limit = query.value(i++).toInt();
    p.clock = static_cast<uint32_t>(query.value(i++).toLongLong());
    p.newLoggerId = s(query.value(i++));
    p.sleepMode = query.value(i++).toInt();
    return e;
}

// One row, unless a row with the same `uid` is there already (a resend); with `queue`, owed to
// the server as well, in the same transaction.
bool insertProgramming(QSqlDatabase& db, const LoggerProgramming& p, const std::string& uid, bool queue,
                       std::string* error) {
    if (!db.transaction()) return Failure{error}(db.lastError());
    QSqlQuery query(db);
    query.prepare(
        "INSERT INTO logger_programming (uid, logger_id, kind, sent_at, sent_time, command, port, points,"
        " sample_interval, unit_code, start_mode, start_time, channel_mask, alarm_mask, ch1_high, ch1_low,"
        " ch2_high, ch2_low, clock_time, new_logger_id, sleep_mode)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (uid) DO NOTHING");
    query.addBindValue(q(uid));
    query.addBindValue(q(p.loggerId));
    query.addBindValue(QString(programmingKindName(p.kind)));
    query.addBindValue(q(p.sentAt.empty() ? nowText() : p.sentAt));
    query.addBindValue(static_cast<qlonglong>(p.sentTime));
    query.addBindValue(q(p.command));
    query.addBindValue(q(p.port));
    query.addBindValue(p.points);
    query.addBindValue(p.interval);
    query.addBindValue(QString(QChar(p.unit)));
    query.addBindValue(p.startMode);
    query.addBindValue(static_cast<qlonglong>(p.start));
    query.addBindValue(p.channelMask);
    query.addBindValue(p.alarmMask);
    for (int32_t limit : p.alarmTenths) query.addBindValue(limit);
    query.addBindValue(static_cast<qlonglong>(p.clock));
    query.addBindValue(q(p.newLoggerId));
    query.addBindValue(p.sleepMode);
    bool ok = exec(query, error);
    // A uid that was already present affects no row, and such a repeat is not queued again. The id
    // for the queue is looked up through the uid, since this database assigns its own.
    if (ok && queue && query.numRowsAffected() > 0) {
        QSqlQuery owed(db);
        owed.prepare(
            "INSERT INTO programming_send_queue (programming_id) SELECT id FROM logger_programming"
            " WHERE uid = ?");
        owed.addBindValue(q(uid));
        ok = exec(owed, error);
    }
    if (ok && db.commit()) return true;
    if (ok) Failure{error}(db.lastError());
    db.rollback();
    return false;
}

// The local rows still owed to the server, sent in order; false when the server failed.
bool flushProgramming(QSqlDatabase& server, QSqlDatabase& db, int* sent, std::string* error) {
    // The ids are collected before any is handled, so the loop does not delete from the queue
    // while a SELECT is still walking it.
    std::vector<int64_t> owed;
    {
        QSqlQuery query(db);
        if (!query.exec("SELECT programming_id FROM programming_send_queue ORDER BY programming_id")) {
            return Failure{error}(query.lastError());
        }
        while (query.next()) owed.push_back(query.value(0).toLongLong());
    }
    for (int64_t id : owed) {
        QSqlQuery row(db);
        row.prepare(QString("SELECT %1 FROM logger_programming WHERE id = ?").arg(programmingColumns));
        row.addBindValue(static_cast<qlonglong>(id));
        if (!exec(row, error)) return false;
        // An entry whose row no longer exists has nothing to send and is simply taken off the
        // queue below.
        if (row.next()) {
            std::string uid;
            const ProgrammingEntry entry = programmingOfQuery(row, &uid);
            if (!insertProgramming(server, entry.programming, uid, false, error)) return false;
        }
        // Removed only after the server has committed the row. If the program stops between the
        // two, the row is sent again next time and the server ignores it because of its uid.
        // Removing first could lose it.
        QSqlQuery done(db);
        done.prepare("DELETE FROM programming_send_queue WHERE programming_id = ?");
        done.addBindValue(static_cast<qlonglong>(id));
        if (!exec(done, error)) return false;
        ++*sent;
    }
    return true;
}

}  // namespace

std::string defaultLocalPath() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + "/.local/share";
    return (base + "/meltrix/archive.sqlite").toStdString();
}

// Reads up to two settings files and merges them item by item, with the second winning: a Host
// from the first and a Port from the second both apply. Missing or unreadable files are skipped,
// and an empty value does not override an earlier one.
Config configFromSettings() {
    Config config;
    config.localPath = defaultLocalPath();
    for (const std::string& path : {local.localIniPath, local.userIniPath}) {
        if (path.empty()) continue;
        ini::IniFile file;
        if (!file.readFromFile(path)) continue;
        const auto value = [&file](const char* item) -> std::string {
            const std::string* v = file.rawValue("Archive", item);
            return v != nullptr ? *v : std::string();
        };
        if (const std::string driver = value("Driver"); !driver.empty()) config.driver = driver;
        if (const std::string host = value("Host"); !host.empty()) config.host = host;
        // Text that is not a number gives 0, which openServer treats as "no port set".
        if (const std::string port = value("Port"); !port.empty()) config.port = std::atoi(port.c_str());
        if (const std::string db = value("Database"); !db.empty()) config.database = db;
        if (const std::string user = value("User"); !user.empty()) config.user = user;
    }
    // Any driver name other than exactly "QPSQL" selects the local file, so a misspelled name
    // means local storage and not an error.
    if (config.driver != "QPSQL") config.driver = "QSQLITE";
    return config;
}

// The identity of a recording: loads that give the same hash are the same recording. It covers the
// device type, logger, interval, unit, layout, times and channel values, but not the port, file
// path or download time, so the same data fetched by another route is recognised. Changing what
// goes in, or its order, would make verify reject recordings already stored and let duplicates in.
std::string contentHash(const Records& records) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const Entry& e = records.entry;
    const Recording& r = e.recording;
    addField(hash, "meltrix-recording-1");
    addField(hash, std::to_string(r.deviceType));
    addField(hash, r.loggerId);
    addField(hash, std::to_string(r.sampleInterval));
    addField(hash, std::string(1, e.unitCode));
    addField(hash, std::to_string(e.layoutMask));
    addField(hash, std::to_string(records.times.size()));
    hash.addData(littleEndian(records.times));
    for (int c = 0; c < 5; ++c) {
        if (!(e.layoutMask & (1 << c))) continue;
        // A saved file keeps four decimals at most: the same records read back hash alike.
        std::vector<int64_t> rounded;
        rounded.reserve(records.channels[c].size());
        for (double v : records.channels[c]) {
            // Values are hashed as whole ten-thousandths: 21.5 and 21.50004 both give 215000. A
            // value that is not finite, such as a NaN, counts as 0, because llround has no defined
            // result for it.
            rounded.push_back(std::isfinite(v) ? static_cast<int64_t>(std::llround(v * 10000.0)) : 0);
        }
        hash.addData(littleEndian(rounded));
    }
    return hash.result().toHex().toStdString();
}

// Closes both connections and forgets the configuration, the offline flag and the counters, so the
// next call that needs the settings reads them again.
void resetArchiveState() {
    for (const char* name : {localConnection, serverConnection}) {
        if (!QSqlDatabase::contains(name)) continue;
        {
            // This handle must be gone before removeDatabase is called, hence the inner block; Qt
            // warns about a connection that is still in use and leaves such handles unusable.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    archiveState = ArchiveState{};
}

// The reset has to come first, both because it clears archiveState and because connections still
// open would keep pointing at the old database.
void useConfig(const Config& config) {
    resetArchiveState();
    archiveState.config = config;
    archiveState.configured = true;
}

// Stores a recording on the server if possible, otherwise locally with a queue entry. The returned
// id belongs to the database that took the recording: a queued one gets a different id on the
// server once it is delivered.
AddResult add(const Records& records) {
    AddResult result;
    ensureConfig();
    if (archiveState.config.server()) {
        std::string error;
        QSqlDatabase server = openServer(&error);
        archiveState.offline = !server.isValid() || !server.isOpen();
        if (!archiveState.offline) {
            // Older queued rows go first. The result is ignored because the insert that follows
            // finds out for itself whether the server still works.
            flushQueue(nullptr);
            result = insert(server, records, false);
            if (result.outcome != AddOutcome::Failed) return result;
            archiveState.offline = true;
        }
        // Out of reach, or the connection broke in mid-write: the local file keeps it for later.
        QSqlDatabase db = openLocal(&result.error);
        if (!db.isValid() || !db.isOpen()) return result;
        result = insert(db, records, true);
        if (result.outcome == AddOutcome::AlreadyArchived) {
            // Already local; make sure it is owed to the server once.
            QSqlQuery owed(db);
            // recording_id is the primary key of the queue, so a plain insert would fail if the
            // recording were already waiting. The NOT EXISTS test turns that case into a no-op.
            owed.prepare(
                "INSERT INTO send_queue (recording_id) SELECT ? WHERE NOT EXISTS"
                " (SELECT 1 FROM send_queue WHERE recording_id = ?)");
            owed.addBindValue(static_cast<qlonglong>(result.id));
            owed.addBindValue(static_cast<qlonglong>(result.id));
            if (!exec(owed, &result.error)) result.outcome = AddOutcome::Failed;
        }
        result.queued = result.outcome != AddOutcome::Failed;
        return result;
    }
    QSqlDatabase db = openLocal(&result.error);
    if (!db.isValid() || !db.isOpen()) return result;
    return insert(db, records, false);
}

// Sends what is queued, recordings first and then logger settings. Returns the number sent, 0 also
// when no server is configured, and -1 on failure; rows not yet sent stay queued for the next
// call. It uses insert directly, because add would call back into this function.
int flushQueue(std::string* error) {
    ensureConfig();
    if (!archiveState.config.server()) return 0;
    QSqlDatabase server = openServer(error);
    archiveState.offline = !server.isValid() || !server.isOpen();
    if (archiveState.offline) return -1;
    QSqlDatabase db = openLocal(error);
    if (!db.isValid() || !db.isOpen()) return -1;
    std::vector<int64_t> owed;
    {
        QSqlQuery query(db);
        if (!query.exec("SELECT recording_id FROM send_queue ORDER BY recording_id")) {
            Failure{error}(query.lastError());
            return -1;
        }
        while (query.next()) owed.push_back(query.value(0).toLongLong());
    }
    int sent = 0;
    for (int64_t id : owed) {
        Records records;
        if (!loadFrom(db, id, &records, error)) return -1;
        // The content hash makes a resend after a lost answer harmless: it is found, not doubled.
        const AddResult result = insert(server, records, false);
        if (result.outcome == AddOutcome::Failed) {
            Failure{error}(result.error);
            archiveState.offline = true;
            archiveState.delivered += sent;
            return -1;
        }
        // As with the logger settings, the entry is dropped only once the server has the
        // recording.
        QSqlQuery done(db);
        done.prepare("DELETE FROM send_queue WHERE recording_id = ?");
        done.addBindValue(static_cast<qlonglong>(id));
        if (!exec(done, error)) return -1;
        ++sent;
    }
    const bool programmingSent = flushProgramming(server, db, &sent, error);
    archiveState.delivered += sent;
    if (!programmingSent) {
        archiveState.offline = true;
        return -1;
    }
    return sent;
}

// Counts both queues in the local file without contacting the server. It also returns 0 when the
// local file cannot be opened, so 0 is not proof that nothing is waiting.
int queuedCount() {
    std::string error;
    QSqlDatabase db = openLocal(&error);
    if (!db.isValid() || !db.isOpen()) return 0;
    QSqlQuery query(db);
    int owed = query.exec("SELECT COUNT(*) FROM send_queue") && query.next() ? query.value(0).toInt() : 0;
    QSqlQuery programming(db);
    if (programming.exec("SELECT COUNT(*) FROM programming_send_queue") && programming.next()) {
        owed += programming.value(0).toInt();
    }
    return owed;
}

bool addProgramming(const LoggerProgramming& programming, std::string* error) {
    ensureConfig();
    // Made once, before the first attempt. If the server stored the row but its answer was lost,
    // the local copy carries the same uid and its later resend is recognised. The sending time is
    // fixed here for the same reason: both copies then agree.
    const std::string uid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    LoggerProgramming p = programming;
    if (p.sentAt.empty()) p.sentAt = nowText();
    if (archiveState.config.server()) {
        std::string serverError;
        QSqlDatabase server = openServer(&serverError);
        archiveState.offline = !server.isValid() || !server.isOpen();
        if (!archiveState.offline) {
            flushQueue(nullptr);
            if (insertProgramming(server, p, uid, false, &serverError)) return true;
            archiveState.offline = true;
        }
        QSqlDatabase db = openLocal(error);
        if (!db.isValid() || !db.isOpen()) return false;
        return insertProgramming(db, p, uid, true, error);
    }
    QSqlDatabase db = openLocal(error);
    if (!db.isValid() || !db.isOpen()) return false;
    return insertProgramming(db, p, uid, false, error);
}

// Also matches rows whose new identifier is this one, so the history includes the command that
// gave the logger its present name. The caller's vector is replaced only once the query has
// succeeded.
bool programmingOf(const std::string& loggerId, std::vector<ProgrammingEntry>* entries, std::string* error) {
    QSqlDatabase db = primary(error);
    if (!db.isValid() || !db.isOpen()) return false;
    // Rows still waiting locally are delivered first, since the query below sees the server's
    // tables alone.
    if (archiveState.config.server() && !archiveState.offline) flushQueue(nullptr);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QString("SELECT %1 FROM logger_programming WHERE logger_id = ? OR new_logger_id = ?"
                          " ORDER BY sent_at, id")
                      .arg(programmingColumns));
    query.addBindValue(q(loggerId));
    query.addBindValue(q(loggerId));
    if (!exec(query, error)) return false;
    entries->clear();
    std::string uid;
    while (query.next()) entries->push_back(programmingOfQuery(query, &uid));
    return true;
}

// Finds the latest plan that could have produced a recording starting at the given time. False
// with an empty error means that no plan fits; false with a text means the lookup failed. That is
// why the error is cleared at the start.
bool planOfRecording(const std::string& loggerId, uint32_t start, LoggerProgramming* plan,
                     std::string* error) {
    if (error != nullptr) error->clear();
    if (loggerId.empty()) return false;
    QSqlDatabase db = primary(error);
    if (!db.isValid() || !db.isOpen()) return false;
    // A logger that starts at once starts as the plan arrives, on a clock that may run a little
    // ahead of the PC's.
    constexpr uint32_t clockSlack = 300;
    // A worked case for the rename: a plan is sent to "A" at 100, "A" is renamed to "B" at 150,
    // and a recording of "B" starts at 400. The plan's logger_id is "A", but the identifier row
    // from 150 is not older than the plan, so it is found. One rename is followed, not a chain of
    // them.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Also a plan sent under the name the logger had before a later identifier gave it this one.
    query.prepare(
        QString("SELECT %1 FROM logger_programming p WHERE kind = 'plan' AND sent_time <= ?"
                " AND (logger_id = ? OR logger_id IN (SELECT r.logger_id FROM logger_programming r"
                " WHERE r.kind = 'identifier' AND r.new_logger_id = ? AND r.sent_time >= p.sent_time))"
                " ORDER BY sent_time DESC, id DESC LIMIT 1")
            .arg(programmingColumns));
    // A recording that starts at 1000 accepts plans sent up to 1300. The start is widened to 64
    // bits before the addition, so a value near the top of uint32_t does not wrap around.
    query.addBindValue(static_cast<qlonglong>(start) + clockSlack);
    query.addBindValue(q(loggerId));
    query.addBindValue(q(loggerId));
    if (!exec(query, error)) return false;
    if (!query.next()) return false;
    std::string uid;
    const ProgrammingEntry found = programmingOfQuery(query, &uid);
    // A plan for another set start was replaced before it began, or is not this recording's.
    if (found.programming.startMode > 20 && found.programming.start != start) return false;
    *plan = found.programming;
    return true;
}

// Lists recordings, without their blobs, whose time span touches the wanted period. With since 100
// and until 200, one running from 50 to 120 is kept and one from 10 to 90 is not.
bool list(const Filter& filter, std::vector<Entry>* entries, std::string* error) {
    QSqlDatabase db = primary(error);
    if (!db.isValid() || !db.isOpen()) return false;
    // Out of reach a moment ago: a second try would only wait for its timeout again.
    if (archiveState.config.server() && !archiveState.offline) flushQueue(nullptr);
    // Only fixed fragments are put together; every value the user gave is bound.
    QString sql = QString("SELECT %1 FROM recording WHERE 1 = 1").arg(recordingColumns);
    if (!filter.loggerId.empty()) sql += " AND logger_id = ?";
    if (filter.since) sql += " AND last_time >= ?";
    if (filter.until) sql += " AND first_time <= ?";
    sql += " ORDER BY first_time, id";
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(sql);
    // The placeholders are positional, so these conditions must be tested in the same order as the
    // fragments were added above.
    if (!filter.loggerId.empty()) query.addBindValue(q(filter.loggerId));
    if (filter.since) query.addBindValue(static_cast<qlonglong>(*filter.since));
    if (filter.until) query.addBindValue(static_cast<qlonglong>(*filter.until));
    if (!exec(query, error)) return false;
    entries->clear();
    while (query.next()) entries->push_back(entryOf(query));
    return true;
}

bool load(int64_t id, Records* records, std::string* error) {
    QSqlDatabase db = primary(error);
    if (!db.isValid() || !db.isOpen()) return false;
    return loadFrom(db, id, records, error);
}

// The answer goes into *known and the return value tells whether the question could be asked. On
// false, *known has not been set.
bool fileArchived(const std::string& sha256, bool* known, std::string* error) {
    QSqlDatabase db = primary(error);
    if (!db.isValid() || !db.isOpen()) return false;
    QSqlQuery query(db);
    query.prepare("SELECT 1 FROM archived_file WHERE sha256 = ?");
    query.addBindValue(q(sha256));
    if (!exec(query, error)) return false;
    *known = query.next();
    return true;
}

bool noteFile(int64_t id, const std::string& path, const std::string& sha256, std::string* error) {
    QSqlDatabase db = primary(error);
    if (!db.isValid() || !db.isOpen()) return false;
    return insertFileNote(db, id, path, sha256, error);
}

// Deletes a recording and what refers to it from the current primary database, in one transaction,
// and writes an audit note once that is committed.
bool remove(int64_t id, std::string* error) {
    QSqlDatabase db = primary(error);
    if (!db.isValid() || !db.isOpen()) return false;
    // Read before the delete, because the audit note needs both values and the row is gone
    // afterwards.
    std::string logger, hash;
    {
        QSqlQuery what(db);
        what.prepare("SELECT logger_id, content_hash FROM recording WHERE id = ?");
        what.addBindValue(static_cast<qlonglong>(id));
        if (exec(what, error) && what.next()) {
            logger = s(what.value(0));
            hash = s(what.value(1));
        }
    }
    if (!db.transaction()) return Failure{error}(db.lastError());
    bool ok = true;
    // The schema declares no foreign keys, so the dependent rows have to be deleted explicitly.
    for (const char* sql :
         {"DELETE FROM archived_file WHERE recording_id = ?", "DELETE FROM send_queue WHERE recording_id = ?",
          "DELETE FROM recording WHERE id = ?"}) {
        QSqlQuery query(db);
        query.prepare(sql);
        query.addBindValue(static_cast<qlonglong>(id));
        if (!(ok = exec(query, error))) break;
        // Finding no file note or queue entry is normal, so only the delete from recording has to
        // hit a row. The 21 characters compared are exactly "DELETE FROM recording", which the
        // other two statements do not begin with.
        if (std::strncmp(sql, "DELETE FROM recording", 21) == 0 && query.numRowsAffected() == 0) {
            ok = Failure{error}("no recording " + std::to_string(id) + " in the archive");
        }
    }
    if (ok && db.commit()) {
        noteAudit({"archive-delete", logger, hash, "recording=" + std::to_string(id)});
        return true;
    }
    db.rollback();
    return false;
}

// Reloads the recordings one at a time and recomputes their hashes, stopping at the first that
// fails. checked then holds the number that passed before it, and firstBad is 0 when the trouble
// was with the database and not a recording. Fields outside contentHash, such as the port or file
// path, are not covered.
VerifyResult verify() {
    VerifyResult result;
    std::string error;
    QSqlDatabase db = primary(&error);
    const auto bad = [&result](int64_t id, const std::string& reason) {
        result.ok = false;
        result.firstBad = id;
        result.reason = reason;
        return result;
    };
    if (!db.isValid() || !db.isOpen()) return bad(0, error);
    std::vector<int64_t> ids;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec("SELECT id FROM recording ORDER BY id")) return bad(0, errorText(query.lastError()));
        while (query.next()) ids.push_back(query.value(0).toLongLong());
    }
    for (int64_t id : ids) {
        Records records;
        if (!loadFrom(db, id, &records, &error)) return bad(id, error);
        if (contentHash(records) != records.entry.contentHash) {
            return bad(id, "recording " + std::to_string(id) + ": its records do not match their hash");
        }
        ++result.checked;
    }
    return result;
}

// Hands out the shared connection itself, not a private one. Callers should not keep it across
// resetArchiveState or useConfig, which remove the connection behind it.
QSqlDatabase database(std::string* error) {
    return primary(error);
}

std::string timeText(uint32_t time) {
    std::string date, clock;
    cRtc2Rtc(time, &date, &clock, dateOrderYearFirst);
    return date + " " + clock;
}

}  // namespace archive
