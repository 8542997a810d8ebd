#pragma once
// The audit trail: who did what to a logger or its records, when, from which PC and program. One
// entry per action, kept in the archive's database in a table of its own that the database
// refuses to change or empty (triggers, and on a server the privileges). Each entry carries the
// SHA-256 of the one before, over a fixed serialisation, so that an entry edited, removed or
// moved behind the program's back breaks the chain where it happened, also when the triggers
// were dropped to do it.

#include <cstdint>
#include <string>
#include <vector>

#include "state/AuditNote.h"

class QSqlDatabase;

namespace audit {

// The actions, as entries name them.
namespace action {
constexpr const char* identify = "identify";
constexpr const char* download = "download";  // details: end=complete|partial|ended
constexpr const char* liveRun = "live-run";   // details: phase=start|end
constexpr const char* program = "program";    // details: the plan and the command bytes sent
constexpr const char* setClock = "set-clock";
constexpr const char* stop = "stop";
constexpr const char* open = "open";
constexpr const char* save = "save";
constexpr const char* exportFile = "export";
constexpr const char* report = "report";
constexpr const char* archiveImport = "archive-import";
constexpr const char* archiveExport = "archive-export";
constexpr const char* archiveDelete = "archive-delete";
constexpr const char* sign = "sign";
constexpr const char* setting = "setting";
}  // namespace action

struct Entry {
    int64_t seq = 0;
    std::string atUtc;      // 2027-01-04T13:25:00.000Z
    std::string utcOffset;  // the PC's offset then, +01:00
    std::string osUser;
    std::string host;
    std::string programVersion;
    std::string action;
    std::string loggerId;
    std::string recordingSha256;
    std::string details;
    std::string reason;
    std::string previousHash;  // of the entry before; 64 zeros for the first
    std::string hash;          // SHA-256 over previousHash and the serialisation below
};

// The fixed serialisation the chain hashes: every field, named, with its length in bytes.
std::string canonical(const Entry& entry);
// One field of a canonical text: name=length:value and a line feed, so no value can pose as another.
void appendCanonicalField(std::string& out, const char* name, const std::string& value);
// Without the blanks (spaces, tabs, carriage returns) at either end.
std::string trimmed(std::string text);
std::string entryHash(const Entry& entry);

// Who runs the program: the OS account (from the system's user database, not the environment),
// its full name (the first field of GECOS, else the account) and the host.
struct Identity {
    std::string osUser;
    std::string fullName;
    std::string host;
};
Identity whoAmI();

// The audit tables and what guards them, in the archive's database; nothing when there.
bool ensureSchema(QSqlDatabase& db, std::string* error);

// Appends one entry for `note` (time, user, host, version and the chain added here) and takes
// the pending reason. False, with `error`, when the database cannot be written.
bool record(const AuditNote& note, std::string* error, Entry* written = nullptr);
// Notes each setting that affects records (unit, date order, activation energy in local.ini) whose
// value differs from its last entry; the first sight of each is noted too.
void noteSettingChanges();
// The hook the program and the tool connect: a failure is said on the message line.
void recordHook(const AuditNote& note);

struct Filter {
    std::string loggerId;  // empty: every logger
    std::string since;     // UTC, "YYYY-MM-DD[THH:MM[:SS]]"; empty: from the first
    std::string action;    // empty: every action
};
bool list(const Filter& filter, std::vector<Entry>* entries, std::string* error);

struct VerifyResult {
    bool ok = true;
    int64_t checked = 0;
    int64_t firstBad = 0;  // the entry where the chain breaks
    std::string reason;
    std::string headHash;  // of the newest entry: noted elsewhere, it shows entries cut off the end
};
VerifyResult verify();

// Whether local.ini requires a reason for this action ([Audit] RequireReason = program, ...),
// and whether the window asks for one ([Audit] AskReason; a required one is always asked; with
// no AskReason only a signature asks).
bool reasonRequired(const std::string& action);
bool reasonAsked(const std::string& action);

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]" or with 'T' as the UTC text entries sort by; empty when
// malformed.
std::string sinceText(const std::string& date);

}  // namespace audit
