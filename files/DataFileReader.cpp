// Reading a comma-separated data file back into the record store.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/RecentFiles.h"
#include "app/Vrel.h"
#include "chart/Chart.h"
#include "clock/Clock.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "platform/Ui.h"

namespace {

// Hands out one line at a time, cut to dataFileLineLimit characters; the rest of a longer line is
// read past without being kept, so a line of any length costs no memory.
class LineReader {
public:
    enum class Status { Line, End, Error };

    explicit LineReader(std::FILE* file) : file_(file) {}

    Status next(std::string* line) {
        line->clear();
        std::size_t rawLength = 0;
        bool endsWithReturn = false;
        for (;;) {
            if (position_ == length_) {
                if (atEnd_) {
                    return finish(line, rawLength, endsWithReturn);
                }
                length_ = std::fread(buffer_, 1, bufferStore_.size(), file_);
                position_ = 0;
                if (length_ == 0) {
                    if (std::ferror(file_)) {
                        return Status::Error;
                    }
                    atEnd_ = true;
                    return finish(line, rawLength, endsWithReturn);
                }
            }
            const char* start = buffer_ + position_;
            const std::size_t available = length_ - position_;
            const void* feed = std::memchr(start, '\n', available);
            const std::size_t chunk = feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(feed) - start)
                                                      : available;
            // One character beyond the limit is kept so that a CR before the LF can be told apart.
            const std::size_t room = dataFileLineLimit + 1 - std::min(line->size(), dataFileLineLimit + 1);
            line->append(start, std::min(chunk, room));
            if (chunk > 0) {
                endsWithReturn = start[chunk - 1] == '\r';
            }
            rawLength += chunk;
            if (feed != nullptr) {
                position_ += chunk + 1;
                return cut(line, rawLength, endsWithReturn);
            }
            position_ += chunk;
        }
    }

private:
    Status finish(std::string* line, std::size_t rawLength, bool endsWithReturn) {
        if (rawLength == 0) {
            return Status::End;  // nothing after the last line feed
        }
        return cut(line, rawLength, endsWithReturn);
    }

    static Status cut(std::string* line, std::size_t rawLength, bool endsWithReturn) {
        const std::size_t content = endsWithReturn ? rawLength - 1 : rawLength;
        line->resize(std::min({line->size(), content, dataFileLineLimit}));
        return Status::Line;
    }

    std::FILE* file_;
    std::vector<char> bufferStore_ = std::vector<char>(65536);
    char* buffer_ = bufferStore_.data();
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    bool atEnd_ = false;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

void skipBlanks(std::string_view text, std::size_t* pos) {
    while (*pos < text.size() && isBlank(text[*pos])) {
        ++*pos;
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal integer that saturates instead of overflowing.
bool parseIndex(std::string_view text, std::size_t* pos, int64_t* value) {
    skipBlanks(text, pos);
    std::size_t p = *pos;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    if (p >= text.size() || !isDigit(text[p])) {
        return false;
    }
    constexpr int64_t ceiling = INT64_C(1) << 60;
    int64_t result = 0;
    while (p < text.size() && isDigit(text[p])) {
        result = result >= ceiling / 10 ? ceiling : result * 10 + (text[p] - '0');
        ++p;
    }
    *value = negative ? -result : result;
    *pos = p;
    return true;
}

// A decimal number with a full stop, whatever the locale. Words such as "nan" or "inf" are
// not numbers here: they would poison the charts and every later sum.
bool parseNumber(std::string_view text, std::size_t* pos, double* value) {
    skipBlanks(text, pos);
    std::size_t p = *pos;
    const bool plus = p < text.size() && text[p] == '+';
    if (plus) {
        ++p;  // from_chars takes a minus sign but no plus
    }
    std::size_t digits = p;
    if (!plus && digits < text.size() && text[digits] == '-') {
        ++digits;
    }
    if (digits >= text.size()) {
        return false;
    }
    if (!isDigit(text[digits]) && !(text[digits] == '.' && digits + 1 < text.size() && isDigit(text[digits + 1]))) {
        return false;
    }
    double parsed = 0.0;
    const char* begin = text.data() + p;
    const auto result = std::from_chars(begin, text.data() + text.size(), parsed, std::chars_format::general);
    if (result.ec != std::errc()) {
        return false;
    }
    *value = parsed;
    *pos = static_cast<std::size_t>(result.ptr - text.data());
    return true;
}

// Which channel each number of a record line feeds (0: not read).
struct ReadMapping {
    int8_t channel[5];
    double fifthScale;
};
constexpr ReadMapping fiveChannelMapping = {{1, 2, 3, 4, 5}, 1.0};
constexpr ReadMapping plainMapping = {{1, 2, 3, 0, 0}, 1.0};
constexpr ReadMapping counterFirstMapping = {{3, 1, 2, 0, 0}, 1.0};
constexpr ReadMapping perMilleMapping = {{1, 2, 3, 4, 5}, 1.0 / 1000.0};

// Channel fed by number i (0-based) of a line, or 0. The first number is always read; the
// others only for the channels the device type provides.
int targetChannel(const ReadMapping& mapping, int i) {
    if (i > 0 && (store.liveChannelMask & (1 << i)) == 0) {
        return 0;
    }
    return mapping.channel[i];
}

const ReadMapping& mappingFor(int deviceType) {
    switch (deviceType) {
    case 7:
        return perMilleMapping;
    case 10:
        return fiveChannelMapping;
    case 5:
    case 6:
        return counterFirstMapping;
    default:
        return plainMapping;
    }
}

// True when `values[record]` lies inside the store's block, whatever layout the type left behind.
bool insideBlock(const double* values, int32_t record) {
    if (values == nullptr || store.block == nullptr) {
        return false;
    }
    const auto first = reinterpret_cast<std::uintptr_t>(store.block);
    const auto at = reinterpret_cast<std::uintptr_t>(values + record);
    return at >= first && at + sizeof(double) <= first + storeBlockBytes;
}

// The header's first field begins with '#'; the character after it is the device type.
bool headerType(const std::string& line, int* deviceType) {
    std::size_t pos = 0;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) {
        ++pos;
    }
    if (pos >= line.size() || line[pos] != '#') {
        return false;
    }
    *deviceType = hex2Dec(pos + 1 < line.size() ? line[pos + 1] : '\0');
    return true;
}

constexpr int32_t progressStep = 256;

}  // namespace

bool parseRecordLine(std::string_view line, RecordLine* record, double numbers[5]) {
    record->numberCount = 0;
    std::size_t pos = 0;
    if (!parseIndex(line, &pos, &record->index)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != ',') {
        return false;
    }
    ++pos;
    std::size_t comma = line.find(',', pos);
    if (comma == std::string_view::npos || comma == pos) {
        return false;
    }
    record->dateText.assign(line.substr(pos, comma - pos));
    pos = comma + 1;
    comma = line.find(',', pos);
    if (comma == std::string_view::npos || comma == pos) {
        return false;
    }
    record->timeText.assign(line.substr(pos, comma - pos));
    pos = comma + 1;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            if (pos >= line.size() || line[pos] != ',') {
                break;
            }
            ++pos;
        }
        double value = 0.0;
        if (!parseNumber(line, &pos, &value)) {
            break;
        }
        numbers[i] = value;
        record->numberCount = i + 1;
    }
    return record->numberCount >= 1;
}

bool loadDataFile(const std::string& path, std::string* error) {
    const auto fail = [error](const std::string& reason) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    };
    if (store.recordTimes == nullptr) {
        return fail("no record store");
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return fail(std::strerror(errno));
    }
    // A folder, a pipe or a device is no data file, and /dev/zero would never end.
    struct stat info {};
    if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return fail("not a regular file");
    }

    clearLoggedData();
    LineReader reader(file);
    std::string line;
    bool haveLine = reader.next(&line) == LineReader::Status::Line;
    int deviceType = 2;
    if (haveLine && headerType(line, &deviceType)) {
        haveLine = reader.next(&line) == LineReader::Status::Line;
    } else {
        deviceType = 2;
    }
    linkState.deviceType = static_cast<uint8_t>(deviceType);
    getDeviceAttributes();
    updatePanelMonitor();

    const ReadMapping& mapping = mappingFor(deviceType);
    const int32_t limit = std::clamp(store.recordLimit, 0, maxStoreRecords);
    // The store was cleared in the previous type's layout, which zeroes channel 1 only; a file
    // whose indexes leave gaps would show stale values of the other channels there.
    for (int i = 0; i < 5 && limit > 0; ++i) {
        const int channel = targetChannel(mapping, i);
        if (channel == 0) {
            continue;
        }
        double* values = store.channelData[channel - 1];
        if (insideBlock(values, 0) && insideBlock(values, limit - 1)) {
            std::fill(values, values + limit, 0.0);
        }
    }
    const std::string& title = uiText("Menu11");
    double numbers[5] = {};  // a number missing from a line keeps the previous line's value
    RecordLine record;
    int64_t shownIndex = 0;
    bool shownLast = true;
    while (haveLine) {
        if (!parseRecordLine(line, &record, numbers)) {
            break;
        }
        const LineReader::Status status = reader.next(&line);
        if (status == LineReader::Status::Error) {
            break;
        }
        haveLine = status == LineReader::Status::Line;
        if (record.index < 1 || record.index > limit) {
            continue;  // a damaged index must not reach outside the store
        }
        if (store.recordCount >= limit) {
            break;
        }
        const auto k = static_cast<int32_t>(record.index - 1);
        int32_t time = 0;
        rtc2CRtc(record.dateText, record.timeText, &time);
        store.recordTimes[k] = static_cast<uint32_t>(time);
        for (int i = 0; i < 5; ++i) {
            const int channel = targetChannel(mapping, i);
            if (channel == 0) {
                continue;
            }
            double* values = store.channelData[channel - 1];
            if (!insideBlock(values, k)) {
                continue;
            }
            values[k] = i == 4 ? numbers[i] * mapping.fifthScale : numbers[i];
            ++store.valueCount;
        }
        ++store.recordCount;
        shownIndex = record.index;
        shownLast = store.recordCount % progressStep == 0;
        if (shownLast) {
            sendUserMessage(fileProgressText(title, static_cast<int32_t>(shownIndex)));
        }
    }
    if (!shownLast) {
        sendUserMessage(fileProgressText(title, static_cast<int32_t>(shownIndex)));
    }
    std::fclose(file);

    // Fewer than two records say nothing about the interval.
    linkState.sampleInterval =
        store.recordCount >= 2 ? static_cast<int32_t>(store.recordTimes[1] - store.recordTimes[0]) : 0;
    updateMonitorChart();
    sendUserMessage(uiText("MSG4"));
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_STATUS_DISPLAY, "File name: " + path);
    linkState.loggerId.clear();
    return true;
}

int cOpenFileCallBack(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT) {
        return 0;
    }
    // Opening replaces the store: downloaded records that were never saved are asked about first.
    if (!confirmUnsavedRecords()) {
        return 0;
    }
    std::string path;
    const int chosen =
        ui::FileSelectPopup(local.fileOpenPath, "*.csv", "ASCII files(*.csv)", uiText("Menu11"), false, &path);
    if ((chosen != ui::FILE_SELECT_EXISTING && chosen != ui::FILE_SELECT_NEW) || path.empty()) {
        return 0;
    }
    openDataFile(path);
    return 0;
}

bool openDataFile(const std::string& path) {
    dataFile.dataFilePath = path;
    std::string error;
    if (!loadDataFile(path, &error)) {
        ui::MessagePopup("File Open Error! ", path);
        return false;
    }
    addRecentFile(path);
    return true;
}
