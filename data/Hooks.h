#pragma once
// What the conversation with the logger (link/), the records (data/) and the files that load
// them (files/) tell the folders above them: the chart, the table and the statistics, and for a
// download the files. connectHooks (app/) fills these at start-up; an empty one does nothing, so
// the records are still kept without any of them.

#include <cstdint>
#include <string>

struct LoggerProgramming;

struct DataHooks {
    void (*modelShown)() = nullptr;          // the monitor panel laid out for the attached model
    void (*unitShown)(char unit) = nullptr;  // captions named for the unit
    void (*axesShown)() = nullptr;           // the chart's axes and time scale set up anew
    void (*recordsComplete)() = nullptr;     // the store's records drawn whole
    // Live monitoring: the first reading of a run, a reading that opens a block of 1,000, what
    // a display slot shows for a record, and each reading as it is stored.
    void (*liveStart)() = nullptr;
    void (*liveBlock)(int32_t reading) = nullptr;
    double (*liveSlotValue)(int slot, int32_t index) = nullptr;
    void (*liveReading)(int32_t reading, const std::string& date, const std::string& time) = nullptr;
    void (*liveEnded)() = nullptr;  // the run is over: Start is Start again, the indicator gone
    // Each poll tick, with the PC's date and time: the clock fields, the settings dialog's clock
    // while it follows the PC's, and the live indicator that the last reading lit goes out.
    void (*pollTicked)(const std::string& date, const std::string& time) = nullptr;
    // Downloads: may the records in memory go (none: yes), keep a copy (none: not kept), and
    // offer the copy to the user (the kept-downloads menu).
    bool (*confirmDiscard)() = nullptr;
    bool (*keepDownload)(std::string* path, std::string* error) = nullptr;
    bool (*keepPartialDownload)(std::string* path, std::string* error) = nullptr;
    void (*rememberFile)(const std::string& path) = nullptr;
    // Records settled (a download completed or ended, a live run ended, a file opened or saved):
    // keep them in the archive (none: not archived).
    void (*archiveRecords)() = nullptr;
    // A plan, clock or identifier went out to the logger: keep it (none: not kept). And the plan
    // that started a logger's recording at `start`, when it is known (none: never known).
    void (*loggerProgrammed)(const LoggerProgramming& programming) = nullptr;
    bool (*programmedPlan)(const std::string& loggerId, uint32_t start, LoggerProgramming* plan) = nullptr;
};
// Wiring, not state: no reset empties it.
extern DataHooks dataHooks;
