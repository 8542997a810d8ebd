#pragma once
// The parse of a data file, apart from loading it into the store (files/DataFileReader.cpp), for
// the reader alone.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace datafile {

struct ReadRecord {
    int32_t index;  // 1..limit
    std::string dateText;
    std::string timeText;
    double numbers[5];
};

// A file taken apart without touching the store, so that a file with nothing to read leaves the
// records in memory alone.
struct FileRead {
    int deviceType = 2;
    int32_t liveChannelMask = 0;
    std::vector<ReadRecord> records;
    int dateOrder = 0;
    bool dateOrderSettled = true;  // false: the dates fit more than one order, the setting chose
    // The items the writer puts after the first record lines; empty when the file has none.
    bool hasIdentifier = false;
    std::string identifier;
    std::string dateItem;
    std::string intervalItem;
    std::string unitItem;
    std::string sha256;       // of every byte of the file
    int32_t beyondLimit = 0;  // record lines past what the store holds, counted, never read
};

// Progress is told every this many records.
constexpr int32_t progressStep = 256;

// The date text in the order the clock expects under the current setting.
std::string reorderedDate(std::string_view text, int order);
// What the message line says about the date order a file was read in.
std::string dateOrderNote(int order);
// "60 sec." as the writer puts it; nothing when the item is missing or says something else.
std::optional<int32_t> intervalOfItem(const std::string& item);

// Reads the records up to the first line that is none, hashing every byte of the file. A read
// error ends the reading there; the records before it are kept, and false tells that the file was
// not read to its end.
bool readRecords(std::FILE* file, FileRead* read);

}  // namespace datafile
