#pragma once
// Where the records in memory came from, noted by the activities that fill the store and the
// save that gives them a file; the report states it.

#include <cstdint>
#include <string>

enum class RecordsOrigin { None, Download, File, Live };

struct RecordsOriginState {
    RecordsOrigin origin = RecordsOrigin::None;
    std::string downloadTime;  // date and time the download completed
    std::string filePath;      // the file the records came from or were saved or kept to; may be empty
    int32_t fileRecords = 0;   // records in memory when that file was written or read
};
extern RecordsOriginState recordsOrigin;
void resetRecordsOriginState();

// A download or live run began (the store was cleared), a download completed (keptPath: its kept
// copy, empty when none), a file was opened or the records were saved.
void noteRecordsCleared(RecordsOrigin origin);
void noteDownloadComplete(const std::string& keptPath);
void noteRecordsFile(const std::string& path, bool opened);
