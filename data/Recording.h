#pragma once
// What the records in the store are and where they came from. This travels with the records
// (store.recording): the attached logger is described by linkState alone, so identifying,
// reconnecting or swapping a logger never relabels records already held.

#include <cstdint>
#include <string>

#include "model/Models.h"

enum class RecordsOrigin { None, Download, File, Live };

struct Recording {
    uint8_t deviceType =
        model::startupModelType;  // the model the records were taken with; the store's layout
    std::string loggerId;
    std::string modelCode;   // empty when the source does not say (a file)
    std::string versionTag;  // likewise
    int32_t sampleInterval = 0;
    uint32_t startTime = 0;  // the logger's start of recording, which times a download's records
    // The order the source wrote its dates in (0 month, 1 day, 2 year first), which a save keeps;
    // -1 for records taken here, which are written in the order of the setting.
    int dateOrder = -1;
    // The date of saving that the source file states, kept by a save of the same records so that
    // reading and saving a file changes no byte of it; empty for records taken here.
    std::string savedDate;
    RecordsOrigin origin = RecordsOrigin::None;
    std::string port;          // the device a download or live run came from
    std::string downloadTime;  // date and time the download completed
    std::string filePath;      // the file the records came from or were saved or kept to; may be empty
    int32_t fileRecords = 0;   // records in memory when that file was written or read
    std::string fileSha256;    // of that file's bytes, taken as they were read or written
};

// "download", "file", "live" or "none": the origin as the archive stores it and scripts read it.
const char* originName(RecordsOrigin origin);
// The same in the user's language ("downloaded", "from a file"); empty for none.
std::string originWords(RecordsOrigin origin);

// Resets where the records came from (tests); their identity stays.
void resetRecordsOriginState();
// True while the store holds a recording (a download, a live run or a file, even one still empty):
// from then on only a new download, live run or file replaces what the records are.
bool recordingHeld();

// A download or live run begins on the attached logger: the store is laid out for its model and
// takes its identifier, channels, unit, interval and start time. Called when the store is cleared
// for it and again when the logger's status arrives before the first record.
void adoptAttachedLogger();

// A download or live run began (the store was cleared), a download completed (keptPath: its kept
// copy, empty when none, with the hash of what was written), a file was opened or the records
// were saved (sha256: of the file's bytes).
void noteRecordsCleared(RecordsOrigin origin);
void noteDownloadComplete(const std::string& keptPath, const std::string& sha256);
void noteRecordsFile(const std::string& path, bool opened, const std::string& sha256);

// The records are whole for now (see DataHooks::archiveRecords); nothing when there are none.
void noteRecordingSettled();

// "type 2 ROOM12 (unsaved download)": what the records are, for the window.
std::string recordsDescription();
// The status field's text: the logger's summary, or, when the records are not the attached
// logger's, what each of them is ("Records: ... — Attached: ...").
std::string recordsAndLoggerText(const std::string& loggerSummary);
// The main window's title: the records' identifier and file (or where they came from) before the
// program's name.
std::string recordsWindowTitle();
// Puts both in place for what the records and the attached logger are now.
void showRecordsAndLogger();
