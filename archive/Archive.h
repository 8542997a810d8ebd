#pragma once
// The archive: every recording ever downloaded, run live, opened or saved, kept in a database
// through Qt SQL. SQLite in the user's data folder by default; a lab's PostgreSQL server when
// [Archive] in local.ini names one, with the local file as the queue while the server cannot be
// reached. One schema and one set of statements for both; every value is bound.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/Programming.h"
#include "data/Recording.h"

class QSqlDatabase;

namespace archive {

struct Config {
    std::string driver = "QSQLITE";  // QSQLITE, or QPSQL for a server
    std::string localPath;           // the SQLite file (also the queue for a server)
    std::string host;                // empty: libpq's default (PGHOST)
    int port = 0;                    // 0: libpq's default (PGPORT)
    std::string database;            // empty: libpq's default (PGDATABASE)
    std::string user;                // empty: libpq's default (PGUSER)
    bool server() const { return driver == "QPSQL"; }
};
// The default local file: $XDG_DATA_HOME/meltrix/archive.sqlite.
std::string defaultLocalPath();
// [Archive] of local.ini and of the user's own local.ini over it. A password there is ignored:
// libpq takes it from ~/.pgpass or PGPASSFILE.
Config configFromSettings();

// What an archived recording is, without its records.
struct Entry {
    int64_t id = 0;
    std::string contentHash;
    Recording recording;
    char unitCode = 'M';
    int32_t channelMask = 0;  // channels recorded
    int32_t layoutMask = 0;   // channels the model stores: one column each
    int32_t recordCount = 0;
    uint32_t firstTime = 0;
    uint32_t lastTime = 0;
    std::string archivedAt;
};
struct Records {
    Entry entry;
    std::vector<uint32_t> times;
    std::vector<double> channels[5];  // those of layoutMask, recordCount values each
};
// Over the identity and the records, values to 1e-4, so that a download and the same records
// read back from its saved file are one recording.
std::string contentHash(const Records& records);

struct Filter {
    std::string loggerId;           // empty: every logger
    std::optional<uint32_t> since;  // recordings with a record at or after (device time)
    std::optional<uint32_t> until;  // recordings with a record at or before
};

enum class AddOutcome { Added, AlreadyArchived, Failed };
struct AddResult {
    AddOutcome outcome = AddOutcome::Failed;
    int64_t id = 0;
    bool queued = false;  // the server could not be reached: kept locally until it can
    std::string error;
};

struct VerifyResult {
    bool ok = true;
    int64_t checked = 0;
    int64_t firstBad = 0;
    std::string reason;
};

// The connections and what the last call found; one per process, on the GUI thread.
struct ArchiveState {
    Config config;
    bool configured = false;  // config taken (from the settings unless useConfig came first)
    bool offline = false;     // a server is configured and the last attempt could not reach it
    int opened = 0;           // connections opened in this run, to name each one afresh
    int delivered = 0;        // queued items the server took since this was last read (and zeroed)
};
extern ArchiveState archiveState;
// Closes every connection and forgets the configuration (tests).
void resetArchiveState();
// Takes this configuration instead of the settings' (tests, and a tool that is told where).
void useConfig(const Config& config);

// Stores a recording unless the same records are already there. With a server configured and out
// of reach, it goes to the local file and is sent later (queued).
AddResult add(const Records& records);
bool list(const Filter& filter, std::vector<Entry>* entries, std::string* error);
bool load(int64_t id, Records* records, std::string* error);
// Whether a file with these bytes was archived already (opened, saved, kept or imported).
bool fileArchived(const std::string& sha256, bool* known, std::string* error);
// Notes that recording `id` is (also) in the file `path` with hash `sha256`.
bool noteFile(int64_t id, const std::string& path, const std::string& sha256, std::string* error);
// Removes one recording and its file notes; the only way anything leaves the archive.
bool remove(int64_t id, std::string* error);
// Recomputes every recording's content hash from what is stored.
VerifyResult verify();
// Sends what waits in the local queue to the server; the count sent, -1 when it cannot be reached.
int flushQueue(std::string* error);
// Recordings waiting in the local queue.
int queuedCount();

// The database the archive reads and writes now (the server when in reach, else the local file),
// its schema brought up to date; not open, with `error`, when none opens. The audit trail keeps
// its own tables beside the archive's in it.
QSqlDatabase database(std::string* error);

// What the program wrote into loggers, each with its time (see data/Programming.h).
struct ProgrammingEntry {
    int64_t id = 0;
    LoggerProgramming programming;
};
// Keeps one plan, clock setting or identifier; queued as a recording is while a server is out of
// reach. The time it was sent is taken now when `sentAt` is empty.
bool addProgramming(const LoggerProgramming& programming, std::string* error);
// Everything written into the logger `loggerId`, and the identifier changes that gave it that
// name, oldest first.
bool programmingOf(const std::string& loggerId, std::vector<ProgrammingEntry>* entries, std::string* error);
// The plan behind a recording of `loggerId` that started at `start` (device time): the latest plan
// sent to it before then; one with a set start time only when that is `start`. False with an
// empty `error` when none is known.
bool planOfRecording(const std::string& loggerId, uint32_t start, LoggerProgramming* plan,
                     std::string* error);

// A record time as the archive lists it: year first whatever the setting, so that it sorts.
std::string timeText(uint32_t time);

}  // namespace archive
