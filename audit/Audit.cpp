/*
 * Keeps an audit log in the archive's database in which each entry carries a hash of its own
 * fields and of the entry before it, so that an altered or missing row shows as a break in the
 * chain. An action comes in through recordHook, which first logs changed settings and then calls
 * record; record gathers who, where and what, takes the chain lock, reads the last entry, and adds
 * the next one in the same transaction. The functions that read or write the log open the shared
 * database and run ensureSchema first, which makes the tables or renews their guards. list reads
 * entries back with filters, and verify walks the whole chain, recomputing each hash. The
 * remaining functions decide from the ini files when a reason is wanted and turn a typed date into
 * a filter bound.
 */
#include "audit/Audit.h"

#include <pwd.h>
#include <unistd.h>

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>

#include "archive/Archive.h"
#include "archive/Recordings.h"
#include "data/Store.h"
#include "link/Link.h"
#include "local/Local.h"
#include "platform/Hash.h"
#include "platform/Ini.h"
#include "platform/Ui.h"
#include "state/AppState.h"
#include "state/Version.h"

namespace audit {

namespace {

// Stands in previous_hash for entry 1, which has no predecessor. record writes it and verify
// starts from it, so a different value here would make every existing log fail at its first entry.
const std::string noHash(64, '0');

QString q(const std::string& text) {
    return QString::fromStdString(text);
}
std::string s(const QVariant& value) {
    return value.toString().toStdString();
}

// Always returns false, so a caller can report and leave in one statement. A null `error` is
// allowed, and an empty text becomes "database error" so that a failure is never told as an empty
// message.
bool fail(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text.empty() ? std::string("database error") : text;
    return false;
}
bool fail(std::string* error, const QSqlError& e) {
    return fail(error, e.text().toStdString());
}

// For statements without values from outside: the text is executed as it stands, with nothing
// bound. Transactions are also driven through here as plain BEGIN, COMMIT and ROLLBACK.
bool run(QSqlDatabase& db, const std::string& sql, std::string* error) {
    QSqlQuery query(db);
    if (query.exec(q(sql))) return true;
    return fail(error, query.lastError());
}

bool onServer(const QSqlDatabase& db) {
    return db.driverName() == "QPSQL";
}

// The tables are append-only: these are the only statements that make them, and every row is
// guarded against UPDATE and DELETE (and on a server TRUNCATE).
const char* const tables[] = {"audit_entry", "audit_signer", "audit_signature"};

// The CREATE statements carry no IF NOT EXISTS, so a program that loses a race to make the tables
// gets an error, which ensureSchema settles by looking again. audit_entry.seq has no automatic
// numbering, unlike the ids of the other two tables: record works it out under the chain lock, and
// the primary key refuses a duplicate.
std::vector<std::string> tableStatements(bool server) {
    const std::string id = server ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
    return {
        "CREATE TABLE audit_entry (seq BIGINT PRIMARY KEY, at_utc TEXT NOT NULL, utc_offset TEXT NOT NULL,"
        " os_user TEXT NOT NULL, host TEXT NOT NULL, program_version TEXT NOT NULL, action TEXT NOT NULL,"
        " logger_id TEXT NOT NULL, recording_sha256 TEXT NOT NULL, details TEXT NOT NULL,"
        " reason TEXT NOT NULL, previous_hash VARCHAR(64) NOT NULL, entry_hash VARCHAR(64) NOT NULL)",
        "CREATE INDEX audit_entry_logger ON audit_entry (logger_id, seq)",
        // A signer's public key, registered on the first signing.
        "CREATE TABLE audit_signer (id " + id +
            ", fingerprint VARCHAR(64) NOT NULL UNIQUE, os_user TEXT NOT NULL, full_name TEXT NOT NULL,"
            " public_key TEXT NOT NULL, registered_at TEXT NOT NULL)",
        // Every signature made, so that a report cut back to before one is noticed.
        "CREATE TABLE audit_signature (id " + id +
            ", report_sha256 VARCHAR(64) NOT NULL, signed_sha256 VARCHAR(64) NOT NULL,"
            " signature_number INTEGER NOT NULL, fingerprint VARCHAR(64) NOT NULL, os_user TEXT NOT NULL,"
            " full_name TEXT NOT NULL, meaning TEXT NOT NULL, at_utc TEXT NOT NULL, comment TEXT NOT NULL,"
            " data_sha256 TEXT NOT NULL, signature TEXT NOT NULL)",
        "CREATE INDEX audit_signature_signed ON audit_signature (signed_sha256)",
    };
}

// Three tables times two operations give six triggers. IF NOT EXISTS lets ensureSchema run this at
// each opening, putting back only what is gone. RAISE(ABORT) makes SQLite undo the statement that
// tried the change.
bool guardSqlite(QSqlDatabase& db, std::string* error) {
    for (const char* table : tables) {
        for (const char* what : {"UPDATE", "DELETE"}) {
            // Gives names such as audit_entry_no_update and audit_signer_no_delete. The name is
            // what IF NOT EXISTS goes by, so renaming would add a second set beside the old one in
            // existing databases.
            const std::string name = std::string(table) + "_no_" + (what[0] == 'U' ? "update" : "delete");
            if (!run(db,
                     "CREATE TRIGGER IF NOT EXISTS " + name + " BEFORE " + what + " ON " + table +
                         " BEGIN SELECT RAISE(ABORT, 'audit records are never changed or removed'); END",
                     error)) {
                return false;
            }
        }
    }
    return true;
}

// `created` means that this connection has just made the tables within the open transaction: it is
// then their owner, and the questions about ownership and granted rights are skipped.
bool guardServer(QSqlDatabase& db, bool created, std::string* error) {
    if (!created) {
        // Only the owner can guard the tables; any other role finds them as the owner left them.
        QSqlQuery owner(db);
        if (!owner.exec("SELECT pg_get_userbyid(relowner) = current_user FROM pg_class WHERE relname = "
                        "'audit_entry' AND relkind = 'r'") ||
            !owner.next()) {
            return fail(error, owner.lastError());
        }
        // Not being the owner is no failure: such a role can neither add triggers nor revoke
        // rights here, so it goes on with the tables as they are.
        if (!owner.value(0).toBool()) return true;
    }
    // A trigger dropped behind the program's back is put back by the next owner that opens it.
    QSqlQuery count(db);
    if (!count.exec("SELECT COUNT(*) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid"
                    " WHERE c.relname IN ('audit_entry', 'audit_signer', 'audit_signature')"
                    " AND t.tgname LIKE 'audit%guard%'") ||
        !count.next()) {
        return fail(error, count.lastError());
    }
    // Three tables with two triggers each, one for rows and one for TRUNCATE, make 6. A table
    // added to `tables` must change this number and the lists of names in the queries too. When
    // all are present nothing is replaced, which spares the tables' locks at each opening.
    if (count.value(0).toInt() != 6) {
        if (!run(db,
                 "CREATE OR REPLACE FUNCTION audit_refuse_change() RETURNS trigger LANGUAGE plpgsql AS $$"
                 " BEGIN RAISE EXCEPTION 'audit records are never changed or removed'; END $$",
                 error)) {
            return false;
        }
        for (const char* table : tables) {
            const std::string t(table);
            // TRUNCATE fires no row triggers in PostgreSQL, so it needs a statement trigger of its
            // own beside the one for UPDATE and DELETE.
            if (!run(db,
                     "CREATE OR REPLACE TRIGGER " + t + "_guard BEFORE UPDATE OR DELETE ON " + t +
                         " FOR EACH ROW EXECUTE FUNCTION audit_refuse_change()",
                     error) ||
                !run(db,
                     "CREATE OR REPLACE TRIGGER " + t + "_guard_truncate BEFORE TRUNCATE ON " + t +
                         " FOR EACH STATEMENT EXECUTE FUNCTION audit_refuse_change()",
                     error)) {
                return false;
            }
        }
    }
    // No role but the owner may change or empty them: PUBLIC, and every role given such a right
    // (the app's role among them, where it is not the owner). Role names come from the catalogue
    // and are quoted by format(%I). Asked first: two programs revoking at once would collide.
    if (!created) {
        QSqlQuery granted(db);
        if (!granted.exec(
                "SELECT COUNT(*) FROM information_schema.role_table_grants"
                " WHERE table_name IN ('audit_entry', 'audit_signer', 'audit_signature')"
                " AND privilege_type IN ('UPDATE', 'DELETE', 'TRUNCATE') AND grantee <> current_user") ||
            !granted.next()) {
            return fail(error, granted.lastError());
        }
        if (granted.value(0).toInt() == 0) return true;
    }
    return run(
        db,
        "DO $$ DECLARE g record; BEGIN"
        " REVOKE UPDATE, DELETE, TRUNCATE ON audit_entry, audit_signer, audit_signature FROM PUBLIC;"
        " FOR g IN SELECT DISTINCT grantee FROM information_schema.role_table_grants"
        " WHERE table_name IN ('audit_entry', 'audit_signer', 'audit_signature')"
        " AND privilege_type IN ('UPDATE', 'DELETE', 'TRUNCATE') AND grantee <> current_user"
        " AND grantee <> 'PUBLIC' LOOP"
        " EXECUTE format('REVOKE UPDATE, DELETE, TRUNCATE ON audit_entry, audit_signer, audit_signature"
        " FROM %I', g.grantee); END LOOP; END $$",
        error);
}

// Fixed width with the largest unit first, so comparing these texts is comparing times; the
// `since` filter of list relies on it.
std::string nowUtc() {
    return QDateTime::currentDateTimeUtc().toString("yyyy-MM-ddTHH:mm:ss.zzzZ").toStdString();
}

// Reads by position, so the order here must stay that of entryColumns. The query must already
// stand on a row.
Entry entryOf(const QSqlQuery& query) {
    Entry e;
    int i = 0;
    e.seq = query.value(i++).toLongLong();
    e.atUtc = s(query.value(i++));
    e.utcOffset = s(query.value(i++));
    e.osUser = s(query.value(i++));
    e.host = s(query.value(i++));
    e.programVersion = s(query.value(i++));
    e.action = s(query.value(i++));
    e.loggerId = s(query.value(i++));
    e.recordingSha256 = s(query.value(i++));
    e.details = s(query.value(i++));
    e.reason = s(query.value(i++));
    e.previousHash = s(query.value(i++));
    e.hash = s(query.value(i++));
    return e;
}

// One order shared by the SELECTs, the INSERT in record and entryOf. A new column has to be added
// in each of them, with one more placeholder in the INSERT, which has 13 now.
constexpr const char* entryColumns =
    "seq, at_utc, utc_offset, os_user, host, program_version, action, logger_id, recording_sha256,"
    " details, reason, previous_hash, entry_hash";

// Serialises the appends of every program on this database: the chain has one end.
bool lockChain(QSqlDatabase& db, std::string* error) {
    // On success a transaction is left open, and the caller must end it. The server lock belongs
    // to that transaction, so COMMIT or ROLLBACK releases it and there is no unlock call.
    if (onServer(db)) {
        // An advisory lock needs no right to change the table, which the app's role may lack.
        return run(db, "BEGIN", error) && run(db, "SELECT pg_advisory_xact_lock(7400120)", error);
    }
    // IMMEDIATE takes SQLite's write lock at once. A plain BEGIN would wait until the first write,
    // and two programs could both read the same last entry before either added its own.
    return run(db, "BEGIN IMMEDIATE", error);
}

}  // namespace

// Takes off spaces, tabs and carriage returns at both ends; a newline is not counted as blank and
// stays.
std::string trimmed(std::string text) {
    const auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.erase(text.begin());
    while (!text.empty() && blank(text.back())) text.pop_back();
    return text;
}

// Writes name=length:value and a newline, the length in bytes: a reason "late" becomes
// "reason=4:late". Because the length comes first, a value that itself holds newlines or text like
// "reason=" cannot be read as a further field, and two different entries cannot give the same
// text.
void appendCanonicalField(std::string& out, const char* name, const std::string& value) {
    out += name;
    out += '=';
    out += std::to_string(value.size());
    out += ':';
    out += value;
    out += '\n';
}

// The exact bytes that are hashed. The first line, the field names, their order and the length
// form are all part of the hash, so changing any of them makes verify reject entries already
// written. The entry's own hash is left out, being the result, while previous_hash is in, which
// ties each entry to the one before.
std::string canonical(const Entry& e) {
    std::string out = "meltrix-audit-1\n";
    const auto field = [&out](const char* name, const std::string& value) {
        appendCanonicalField(out, name, value);
    };
    field("seq", std::to_string(e.seq));
    field("at_utc", e.atUtc);
    field("utc_offset", e.utcOffset);
    field("os_user", e.osUser);
    field("host", e.host);
    field("program_version", e.programVersion);
    field("action", e.action);
    field("logger_id", e.loggerId);
    field("recording_sha256", e.recordingSha256);
    field("details", e.details);
    field("reason", e.reason);
    field("previous_hash", e.previousHash);
    return out;
}

std::string entryHash(const Entry& entry) {
    return ui::Sha256Hex(canonical(entry));
}

// Goes by the effective user of the process. The user name falls back to "uid" and the number when
// the system has no entry, and the full name falls back to the user name, so neither is empty; the
// host can stay empty.
Identity whoAmI() {
    Identity who;
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* found = nullptr;
    // getpwuid_r can return 0 and still find nobody, hence the second test. The strings in `pw`
    // point into `buffer`, so they are copied while it lives.
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        who.osUser = pw.pw_name != nullptr ? pw.pw_name : "";
        std::string gecos = pw.pw_gecos != nullptr ? pw.pw_gecos : "";
        // The full name is the part of the gecos field before the first comma: "Full Name,Room 4"
        // gives "Full Name". Without a comma find gives npos and the whole field is taken.
        who.fullName = trimmed(gecos.substr(0, gecos.find(',')));
    }
    if (who.osUser.empty()) who.osUser = "uid " + std::to_string(::geteuid());
    if (who.fullName.empty()) who.fullName = who.osUser;
    // The buffer starts zeroed and gethostname is given one byte less, so the text ends in a zero
    // even when a long name is cut.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) who.host = host;
    return who;
}

// Must run outside a transaction, since it may begin and commit its own. It can return true after
// an attempt that left a text in `error`, so callers go by the result and not by the text.
bool ensureSchema(QSqlDatabase& db, std::string* error) {
    const bool server = onServer(db);
    bool created = false;
    {
        // The query can return no rows; it only tells whether the table can be read. The inner
        // block ends it before any table is made.
        QSqlQuery probe(db);
        created = !probe.exec("SELECT 1 FROM audit_entry WHERE 1 = 0");
    }
    if (created) {
        // Tables, indexes and guards go into one transaction, so another program never finds
        // tables that are not guarded yet.
        if (!run(db, "BEGIN", error)) return false;
        bool ok = true;
        for (const std::string& statement : tableStatements(server)) {
            if (!(ok = run(db, statement, error))) break;
        }
        if (ok) ok = server ? guardServer(db, true, error) : guardSqlite(db, error);
        if (!ok || !run(db, "COMMIT", error)) {
            // The rollback's own message is dropped so that `error` keeps the first cause. It has
            // to come before the second look, because PostgreSQL refuses further queries in a
            // transaction that has failed.
            std::string ignored;
            run(db, "ROLLBACK", &ignored);
            // Another program made them a moment before: that is what was wanted.
            QSqlQuery again(db);
            if (again.exec("SELECT 1 FROM audit_entry WHERE 1 = 0")) return true;
            return false;
        }
        return true;
    }
    // Guards that cannot be put back (another program doing the same at this moment) do not stop
    // the entry: the chain still shows any change made while they were missing.
    std::string ignored;
    if (server) {
        guardServer(db, false, &ignored);
    } else {
        guardSqlite(db, &ignored);
    }
    return true;
}

// Everything that needs no database is collected first, including the hash over the records, so
// that the chain lock is held only for reading the last entry and adding the new one. `written`
// may be null and is filled only once the entry is committed.
bool record(const AuditNote& note, std::string* error, Entry* written) {
    Entry e;
    const Identity who = whoAmI();
    e.atUtc = nowUtc();
    e.utcOffset = ui::UtcOffsetText();
    e.osUser = who.osUser;
    e.host = who.host;
    e.programVersion = trimmed(versionText());
    e.action = note.action;
    e.loggerId = note.loggerId;
    e.recordingSha256 = note.recordingSha256;
    // What the note itself gives comes first; the store only fills the blanks, and only for a note
    // about records while there are some. A logger still unknown after that is taken from the link
    // state.
    if (note.aboutRecords && store.recordCount > 0) {
        if (e.loggerId.empty()) e.loggerId = store.recording.loggerId;
        if (e.recordingSha256.empty()) e.recordingSha256 = archive::contentHash(archive::recordsOfStore());
    }
    if (e.loggerId.empty()) e.loggerId = linkState.loggerId;
    e.details = note.details;
    // A reason is used once and only for the action it was given for. Clearing it keeps it from
    // turning up in a later entry of the same kind, and a reason waiting for another action is
    // left alone.
    if (auditReason.action == note.action) {
        e.reason = auditReason.text;
        auditReason = AuditReason{};
    }

    QSqlDatabase db = archive::database(error);
    if (!db.isValid() || !db.isOpen()) return false;
    // The tables come before the lock: lockChain opens a transaction, and the one ensureSchema may
    // begin cannot be nested in it.
    if (!ensureSchema(db, error) || !lockChain(db, error)) return false;
    bool ok = true;
    {
        QSqlQuery last(db);
        last.setForwardOnly(true);
        if (last.exec("SELECT seq, entry_hash FROM audit_entry ORDER BY seq DESC LIMIT 1")) {
            // Read under the lock, so no other program can take the same number. After a last
            // entry 41 the new one is 42 and carries the hash of 41; an empty table gives 1 and
            // noHash.
            e.seq = last.next() ? last.value(0).toLongLong() + 1 : 1;
            e.previousHash = e.seq > 1 ? s(last.value(1)) : noHash;
        } else {
            ok = fail(error, last.lastError());
        }
    }
    if (ok) {
        // Only now are the number and the previous hash known, and both are hashed. No field of
        // `e` may change between here and the insert, or verify would report the row as altered.
        e.hash = entryHash(e);
        QSqlQuery insert(db);
        insert.prepare(QString("INSERT INTO audit_entry (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                           .arg(entryColumns));
        insert.addBindValue(static_cast<qlonglong>(e.seq));
        // Bound by position, so this list follows entryColumns after seq.
        for (const std::string* value :
             {&e.atUtc, &e.utcOffset, &e.osUser, &e.host, &e.programVersion, &e.action, &e.loggerId,
              &e.recordingSha256, &e.details, &e.reason, &e.previousHash, &e.hash}) {
            insert.addBindValue(q(*value));
        }
        if (!insert.exec()) ok = fail(error, insert.lastError());
    }
    // A failed COMMIT falls through to the rollback below and counts as not written.
    if (ok && run(db, "COMMIT", error)) {
        if (written != nullptr) *written = e;
        return true;
    }
    std::string ignored;
    run(db, "ROLLBACK", &ignored);
    return false;
}

namespace {

// The settings of local.ini that change what the records say or how they are judged, as text.
std::vector<std::pair<std::string, std::string>> recordSettings() {
    static const char* const orders[] = {"M-D-Y", "D-M-Y", "Y-M-D"};
    std::string energy;
    // The user's file is read second, so its value wins where both have the item. An item that is
    // absent or blank in the end is logged as "default".
    for (const std::string& path : {local.localIniPath, local.userIniPath}) {
        if (path.empty()) continue;
        ini::IniFile file;
        if (!file.readFromFile(path)) continue;
        if (const std::string* value = file.rawValue("General", "ReportActivationEnergy"))
            energy = trimmed(*value);
    }
    return {{"unit", local.defaultUnit != 0 ? "imperial" : "metric"},
            {"date-order", orders[local.dateFormat <= 2 ? local.dateFormat : 0]},
            {"activation-energy", energy.empty() ? "default" : energy}};
}

}  // namespace

// The log itself is the memory of the last known settings: each current value is compared with the
// newest entry for that setting, and a new entry is added only where they differ. If the log
// cannot be read it leaves quietly, and the record call that follows in recordHook meets the
// database itself and reports a failure.
void noteSettingChanges() {
    std::vector<Entry> entries;
    std::string error;
    if (!list({"", "", action::setting}, &entries, &error)) return;
    for (const auto& [name, value] : recordSettings()) {
        const std::string head = "setting=" + name + "\nvalue=";
        std::string was;
        // From the newest back, which relies on list returning entries in rising seq. The value is
        // what stands between "value=" and the next newline, so the "was=" line after it is not
        // taken in.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->details.compare(0, head.size(), head) != 0) continue;
            const std::string rest = it->details.substr(head.size());
            was = rest.substr(0, rest.find('\n'));
            break;
        }
        if (was == value) continue;
        // Going from metric to imperial gives the three lines setting=unit, value=imperial and
        // was=metric. recordSettings never gives an empty value, so an empty `was` means that the
        // setting has no entry yet.
        if (!record({action::setting, "", "", head + value + "\nwas=" + (was.empty() ? "(first seen)" : was)},
                    &error)) {
            return;
        }
    }
}

// Returns nothing, so a failed entry does not stop the action it belongs to; the failure is only
// said on the message line.
void recordHook(const AuditNote& note) {
    std::string error;
    // A setting changed in local.ini since the last action is noted before the action it affects.
    if (note.action != action::setting) noteSettingChanges();
    if (!record(note, &error)) sendWarnMessage(textOr("WARNNotAudited") + " " + error);
}

// An empty filter field does not restrict. `entries` is cleared only after the query has worked,
// so on failure the caller's vector is unchanged.
bool list(const Filter& filter, std::vector<Entry>* entries, std::string* error) {
    QSqlDatabase db = archive::database(error);
    if (!db.isValid() || !db.isOpen()) return false;
    if (!ensureSchema(db, error)) return false;
    // Only fixed fragments are put together; every value is bound.
    QString sql = QString("SELECT %1 FROM audit_entry WHERE 1 = 1").arg(entryColumns);
    if (!filter.loggerId.empty()) sql += " AND logger_id = ?";
    if (!filter.since.empty()) sql += " AND at_utc >= ?";
    if (!filter.action.empty()) sql += " AND action = ?";
    sql += " ORDER BY seq";
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(sql);
    // The placeholders carry no names, so these binds must keep the order in which the conditions
    // were added above.
    if (!filter.loggerId.empty()) query.addBindValue(q(filter.loggerId));
    if (!filter.since.empty()) query.addBindValue(q(filter.since));
    if (!filter.action.empty()) query.addBindValue(q(filter.action));
    if (!query.exec()) return fail(error, query.lastError());
    entries->clear();
    while (query.next()) entries->push_back(entryOf(query));
    return true;
}

// Stops at the first entry that does not fit and names it. Entries are numbered from 1, so a
// firstBad of 0 means that the log could not be read at all.
VerifyResult verify() {
    VerifyResult result;
    const auto bad = [&result](int64_t seq, const std::string& reason) {
        result.ok = false;
        result.firstBad = seq;
        result.reason = reason;
        return result;
    };
    std::string error;
    QSqlDatabase db = archive::database(&error);
    if (!db.isValid() || !db.isOpen()) return bad(0, error);
    if (!ensureSchema(db, &error)) return bad(0, error);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // By the row's own number and by the order of insertion: a row moved shows in either.
    if (!query.exec(QString("SELECT %1 FROM audit_entry ORDER BY seq").arg(entryColumns))) {
        return bad(0, query.lastError().text().toStdString());
    }
    std::string previous = noHash;
    int64_t expected = 1;
    while (query.next()) {
        const Entry e = entryOf(query);
        const std::string n = "entry " + std::to_string(e.seq);
        // Numbers must run 1, 2, 3 without a gap: after 1 and 2, an entry 4 is reported as lacking
        // the entries from 3 on.
        if (e.seq != expected) {
            return bad(e.seq, e.seq > expected ? n + ": the entries from " + std::to_string(expected) +
                                                     " on before it are missing"
                                               : n + ": its number is out of order");
        }
        // Checked before the link, so a row whose fields no longer match its hash is named itself.
        // If its hash was recomputed as well, the next row's previous_hash no longer matches and
        // that row is reported.
        if (entryHash(e) != e.hash) return bad(e.seq, n + ": its contents were changed after it was written");
        if (e.previousHash != previous) {
            return bad(e.seq,
                       n + ": it does not follow the entry before it (one was removed, changed or moved)");
        }
        previous = e.hash;
        ++expected;
        ++result.checked;
    }
    // The hash of the last entry, which depends on all the entries before it; empty when the log
    // has none.
    result.headHash = result.checked > 0 ? previous : std::string();
    return result;
}

namespace {

// The actions an [Audit] item lists ("all" for every one); nullopt when no file has the item.
std::optional<std::vector<std::string>> listedActions(const char* item) {
    std::optional<std::vector<std::string>> listed;
    for (const std::string& path : {local.localIniPath, local.userIniPath}) {
        if (path.empty()) continue;
        ini::IniFile file;
        if (!file.readFromFile(path)) continue;
        const std::string* value = file.rawValue("Audit", item);
        if (value == nullptr) continue;
        // A later file replaces the list instead of adding to it, so the user's file wins. An item
        // with nothing after it still gives a list, an empty one, which is not the same as
        // nullopt: reasonAsked then asks for no action instead of using its default.
        listed.emplace();
        std::stringstream words(*value);
        std::string word;
        while (std::getline(words, word, ',')) {
            word = trimmed(word);
            if (!word.empty()) listed->push_back(word);
        }
    }
    return listed;
}

// No list at all counts as not listed. Words must match the action exactly, including case.
bool lists(const std::optional<std::vector<std::string>>& listed, const std::string& action) {
    return listed && std::any_of(listed->begin(), listed->end(), [&action](const std::string& word) {
               return word == action || word == "all";
           });
}

}  // namespace

bool reasonRequired(const std::string& action) {
    return lists(listedActions("RequireReason"), action);
}

// Whatever requires a reason is also asked for one, even if AskReason leaves it out. Without an
// AskReason item in either file only signing is asked.
bool reasonAsked(const std::string& action) {
    const auto asked = listedActions("AskReason");
    return reasonRequired(action) || (asked ? lists(asked, action) : action == action::sign);
}

// Gives a bound in the form nowUtc writes, without fraction and Z: "2024-03-05" becomes
// "2024-03-05T00:00:00" and "2024-03-05 14:30" becomes "2024-03-05T14:30:00". Being the shorter
// text, it sorts before any time within that same second, so list includes them. An unreadable
// date gives an empty string, which list takes as no limit, so the caller has to tell the two
// apart.
std::string sinceText(const std::string& date) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char tail = 0;
    const int fields = std::sscanf(date.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &year, &month, &day, &tail,
                                   &hour, &minute, &second);
    // Three fields are a date alone. Four mean a separator with no hour after it, which is
    // refused; from five on, the minutes and seconds not given stay 0.
    if (fields < 3 || (fields > 3 && tail != ' ' && tail != 'T') || fields == 4) return {};
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
    return text;
}

}  // namespace audit
