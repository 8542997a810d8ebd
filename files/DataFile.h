#pragma once
// Data files: saving the record store as comma- or tab-separated text, and reading both layouts
// back into the store.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "local/FileTexts.h"  // the reasons loadDataFile and saveDataFile give

struct DataFileState {
    std::string dataFilePath;        // the path last chosen in the open or save dialog
    std::string lastFolder;          // folder of the last data file saved or opened in this run
    int32_t recordsBeyondLimit = 0;  // record lines of the file last read that the store had no room for
};
extern DataFileState dataFile;
void resetDataFileState();  // tests

// ---- writer -------------------------------------------------------------------------------

// Save command: asks for a path, writes every stored record there, clears LINK_DOWNLOAD_DONE
// only when the file is safely in place. Acts on commit only; returns 0.
int cSaveFileCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Downloaded records that were never saved: asks Save / Discard / Cancel before an action would
// throw them away. True when the action may go on (nothing unsaved, saved, or discarded); false
// when the user cancelled or the save did not happen, and the records stay.
bool confirmUnsavedRecords();

// The whole file text for the records in the store, layout by device type; LF line ends and
// full stops whatever the locale. `progress`, when given, hears the count of records formatted
// every few hundred records and once at the end.
std::string formatDataFile(const std::function<void(int32_t)>& progress = {});

// Replaces `path` with `text` through a temporary file in the same folder (written, flushed,
// synced, renamed). On failure the old file is untouched, no temporary is left behind, and
// `error` says why.
bool writeDataFileText(const std::string& path, const std::string& text, std::string* error);

// formatDataFile + writeDataFileText, without dialogs or messages; on success the records know
// the file (and its hash) as theirs.
bool saveDataFile(const std::string& path, std::string* error);

// The name the save dialog offers: the logger's identifier and the first record's date,
// "<id>_<YYYY-MM-DD>.csv" ("meltrix_..." without an identifier, no date without records).
// Characters a file name cannot hold safely become "_".
std::string suggestedDataFileName();
// Where the save and export dialogs start: the folder last saved to, exported to or opened from,
// else the folder of the newest recent file, else the documents folder; never the kept-downloads
// folder, whose files are trimmed.
std::string saveDialogFolder();

// "<title>: %4d <Records text>." for the message line while saving or loading.
std::string fileProgressText(const std::string& title, int32_t count);

// ---- reader -------------------------------------------------------------------------------

// Open command: asks for a file and loads it. Acts on commit only; returns 0.
int cOpenFileCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Loads `path` as the Open command does once a file is chosen: a pop-up when it cannot be read,
// the recent files list when it can, and a pop-up when it held more records than the store. True
// on success.
bool openDataFile(const std::string& path);
// The language text `key` with "%1" and "%2" replaced by the numbers.
std::string filledText(const char* key, int64_t first, int64_t second);
// What the file last read held beyond the store's records (dataFile.recordsBeyondLimit).
std::string recordsBeyondLimitText();

// Lines longer than this keep only their first characters. A record line the writer makes runs to
// about 95 characters when every reading is at the end of its range, so a shorter limit would cut
// a saved number and read it back as another one.
constexpr std::size_t dataFileLineLimit = 255;

// One record line taken apart. `numbers` carries over from the previous line: a number that
// cannot be read keeps the value it had there.
struct RecordLine {
    int64_t index = 0;  // saturated, so a huge index stays huge instead of wrapping
    std::string dateText;
    std::string timeText;
    int numberCount = 0;  // numbers read on this line, 1..5
};
// True when the line holds at least an index, a date, a time and one number, fields split at
// `separator` (',' or '\t'; in the tab layout empty fields between numbers are passed over).
bool parseRecordLine(std::string_view line, RecordLine* record, double numbers[5], char separator = ',');

// Date orders, as the dateFormat setting numbers them.
constexpr int dateOrderMonthFirst = 0;
constexpr int dateOrderDayFirst = 1;
constexpr int dateOrderYearFirst = 2;
// The order the dates of a file were written in: year first when the first date begins with four
// digits; otherwise the order under which every date is a real one; when both two-digit orders
// fit, or neither does, `setting`.
int dateOrderOf(const std::vector<std::string>& dateTexts, int setting);

// Loads `path` into the store: layout (comma or tab) and device type from the header, records by
// their own index, dates in the order they were written, the sampling interval from the first
// two records, chart and status refreshed. False, with the store and window untouched, when the
// file cannot be opened or holds no readable record; `error` then says why, in the user's words.
bool loadDataFile(const std::string& path, std::string* error);
