#pragma once
// The archive and the record store: what goes in when records settle, what comes out as a data
// file, and the files and histories the command line asks for.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/Archive.h"

namespace archive {

// The records in the store with what they are.
Records recordsOfStore();
// Puts archived records in the store with their own identity, as a file read would.
void putInStore(const Records& records);

// The hook the window program and the tool connect: archives the store's records. A failure is
// said on the message line and never touches the records.
void archiveStoreRecords();
// The hooks for what goes into loggers: each plan, clock and identifier sent is kept (a failure
// said on the message line), and a report asks for the plan behind its records.
void archiveProgramming(const LoggerProgramming& programming);
bool programmedPlan(const std::string& loggerId, uint32_t start, LoggerProgramming* plan);

// Writes recording `id` to `path` as the data file writer writes it.
bool exportRecording(int64_t id, const std::string& path, std::string* error);
// Recordings as data files into `folder` (made when missing), each named "<id>_<the name a save
// would suggest>"; `written` hears each path. Stops at the first that fails.
bool exportRecordingsToFolder(const std::vector<int64_t>& ids, const std::string& folder,
                              std::vector<std::string>* written, std::string* error);
// Recordings as one spreadsheet CSV: the export's columns behind the recording's number and its
// logger. They must have the same columns.
bool exportRecordingsSpreadsheet(const std::vector<int64_t>& ids, const std::string& path,
                                 std::string* error);

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]" (also with 'T') as a device time; a date alone is its
// first second, or with `endOfDay` its last.
bool parseTime(const std::string& text, bool endOfDay, uint32_t* time);

struct ImportTally {
    int added = 0;
    int skipped = 0;  // files already archived, or records already there
    int failed = 0;
    std::vector<std::string> failures;  // "path: reason"
};
// Data files under `paths` (files, or folders walked in name order) into the archive.
// `progress` hears (done, total, path) before each file.
ImportTally importFiles(const std::vector<std::string>& paths,
                        const std::function<void(int, int, const std::string&)>& progress = {});

// One logger's recordings between `from` and `to` (device times) stitched in time order, each
// record once where downloads overlap, into one set of records of the first one's model.
bool stitchHistory(const std::string& loggerId, uint32_t from, uint32_t to, Records* history,
                   std::string* error);

// Tells on the message line how many recordings that waited reached the server, once.
void sayWhatWasDelivered();

}  // namespace archive
