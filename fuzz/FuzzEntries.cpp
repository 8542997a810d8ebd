// One fuzz input through the parser, the data file reader or the ini reader, and the checks of
// what must hold afterwards. Shared by the libFuzzer targets and the corpus replay test.

#include "fuzz/FuzzEntries.h"

#include <fcntl.h>
#include <locale.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "app/Vrel.h"
#include "clock/Clock.h"
#include "data/Download.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/LanguageKeys.h"
#include "local/Local.h"
#include "local/LocalLoad.h"
#include "model/Models.h"
#include "platform/Chart.h"
#include "platform/Ini.h"
#include "platform/Serial.h"
#include "platform/Ui.h"
#include "sim/WireModels.h"

namespace fuzz {
namespace {

constexpr int loggerPort = 1;
constexpr std::size_t lineCapacity = sizeof(LinkState::rxLine) - 1;
constexpr std::size_t timesBytes = static_cast<std::size_t>(maxStoreRecords) * sizeof(uint32_t);
// Bounds the wait for the receive path, so that a stuck port shows as a failure, not a hang.
constexpr std::chrono::seconds receiveTimeLimit{5};

struct Harness {
    bool ready = false;
    std::string folder;  // private temporary folder of this process
    int master = -1;     // our end of the pseudo-terminal
    int keptSlave = -1;  // keeps the line up while the program reopens its end
    std::string slavePath;

    ~Harness() {
        if (master >= 0) ::close(master);
        if (keptSlave >= 0) ::close(keptSlave);
        std::error_code error;
        if (!folder.empty()) std::filesystem::remove_all(folder, error);
    }
};

Harness& harness() {
    static Harness h;
    return h;
}

std::string writeFile(const std::string& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return "cannot write " + path;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !ok) return "cannot write " + path;
    return {};
}

// ---- store layout ---------------------------------------------------------------------------

// Which channel (1..5) each raw field feeds per device type, from the simulator's own statement of
// the wire (any other type reads as types 1 to 4); the store writes a channel when its field's bit
// is in logChannelMask, and the five-channel types write all five every record.
const meltrix::sim::WireModel& wireOf(int deviceType) {
    const meltrix::sim::WireModel* wire = meltrix::sim::wireModel(deviceType);
    return wire != nullptr ? *wire : *meltrix::sim::wireModel(2);
}

struct FieldRoute {
    int channel[5];  // by raw field, 0: none
    bool writesAll;
};
FieldRoute routeFor(int deviceType) {
    const meltrix::sim::WireModel& wire = wireOf(deviceType);
    FieldRoute route{{}, wire.zeroUnrecorded};
    for (int field = 0; field < 5; ++field) route.channel[field] = wire.field[field].channel;
    return route;
}

// Every channel in `used` must lie in the value area for recordLimit records, apart from the
// others: an overlap means one channel's records overwrite another's.
std::string checkChannels(const bool used[5], const char* what) {
    const int32_t limit = store.recordLimit;
    if (limit < 0 || limit > maxStoreRecords) return "recordLimit " + std::to_string(limit) + " out of range";
    const auto base = reinterpret_cast<std::uintptr_t>(store.block);
    const std::uintptr_t span = static_cast<std::uintptr_t>(limit) * sizeof(double);
    for (int a = 0; a < 5; ++a) {
        if (!used[a]) continue;
        const auto start = reinterpret_cast<std::uintptr_t>(store.channelData[a]);
        if (start < base + timesBytes || start + span > base + storeBlockBytes) {
            return std::string(what) + ": channel " + std::to_string(a + 1) + " lies outside the value area";
        }
        for (int b = a + 1; b < 5; ++b) {
            if (!used[b]) continue;
            const auto other = reinterpret_cast<std::uintptr_t>(store.channelData[b]);
            if (start < other + span && other < start + span) {
                return std::string(what) + ": channels " + std::to_string(a + 1) + " and " +
                       std::to_string(b + 1) + " overlap within " + std::to_string(limit) +
                       " records (device type " + std::to_string(store.recording.deviceType) +
                       ", logChannelMask " + std::to_string(store.logChannelMask) + ")";
            }
        }
    }
    return {};
}

std::string checkCounts() {
    if (store.recordLimit < 0 || store.recordLimit > maxStoreRecords) {
        return "recordLimit " + std::to_string(store.recordLimit) + " out of range";
    }
    if (store.recordCount < 0 || store.recordCount > store.recordLimit) {
        return "recordCount " + std::to_string(store.recordCount) + " beyond recordLimit " +
               std::to_string(store.recordLimit);
    }
    if (store.valueCount < 0 || store.valueCount > 5 * store.recordCount) {
        return "valueCount " + std::to_string(store.valueCount) + " does not fit recordCount " +
               std::to_string(store.recordCount);
    }
    return {};
}

// ---- shared start state -----------------------------------------------------------------------

void resetProgram(uint8_t linkStatus) {
    const int monitorPanel = app.monitorPanel;
    const int tablePanel = app.tablePanel;
    resetAppState();
    app.monitorPanel = monitorPanel;
    app.tablePanel = tablePanel;
    app.storeReady = true;
    app.linkStatus = linkStatus;
    const bool portOpen = serial::ComIsOpen(loggerPort);
    resetLinkState();
    linkState.comPort = loggerPort;
    linkState.portOpen = portOpen;
    resetStore();
    clearLoggedData();
    resetDownloadState();
    // A completed download would otherwise leave a copy in the user's data folder every time.
    local.keepDownloads = false;
    // Live readings are plotted point by point; a new run starts on an empty chart, as the
    // program's own start of monitoring does.
    ui::DeleteGraphPlot(app.monitorPanel, layout::MONITOR_CHART);
}

// ---- the parser -------------------------------------------------------------------------------

// What a run of lines leaves behind; two ways of delivering the same bytes must agree on it.
struct ParseOutcome {
    std::string loggerId, modelCode, versionTag;
    int deviceType = 0;
    int32_t loggerPointCount = 0, sampleInterval = 0;
    uint32_t logStartTime = 0;
    int32_t rawReading[5] = {};
    int32_t recordCount = 0, valueCount = 0, logChannelMask = 0, liveChannelMask = 0, recordLimit = 0;
    char unitCode = 0;
    uint8_t linkStatus = 0;
    bool downloadPending = false, quitPending = false;
    std::vector<double> values;  // the first records of every channel the type writes

    bool operator==(const ParseOutcome&) const = default;
};

ParseOutcome outcome() {
    ParseOutcome o;
    o.loggerId = linkState.loggerId;
    o.modelCode = linkState.modelCode;
    o.versionTag = linkState.versionTag;
    o.deviceType = linkState.deviceType;
    o.loggerPointCount = linkState.loggerPointCount;
    o.sampleInterval = linkState.sampleInterval;
    o.logStartTime = linkState.logStartTime;
    for (int i = 0; i < 5; ++i) o.rawReading[i] = linkState.rawReading[i];
    o.recordCount = store.recordCount;
    o.valueCount = store.valueCount;
    o.logChannelMask = store.logChannelMask;
    o.liveChannelMask = store.liveChannelMask;
    o.recordLimit = store.recordLimit;
    o.unitCode = store.unitCode;
    o.linkStatus = app.linkStatus;
    o.downloadPending = app.downloadPending;
    o.quitPending = app.quitPending;
    const int32_t shown = std::min<int32_t>(store.recordCount, 16);
    const FieldRoute route = routeFor(store.recording.deviceType);
    for (int field = 0; field < 5; ++field) {
        const int channel = route.channel[field];
        if (channel == 0 || store.channelData[channel - 1] == nullptr) continue;
        for (int32_t i = 0; i < shown; ++i) o.values.push_back(store.channelData[channel - 1][i]);
    }
    return o;
}

std::string describe(const ParseOutcome& o) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "id '%s' model '%s' version '%s' type %d points %d interval %d start %u raw %d %d %d %d %d "
                  "records %d values %d masks %d/%d limit %d unit %d status 0x%02x download %d quit %d",
                  o.loggerId.c_str(), o.modelCode.c_str(), o.versionTag.c_str(), o.deviceType,
                  o.loggerPointCount, o.sampleInterval, o.logStartTime, o.rawReading[0], o.rawReading[1],
                  o.rawReading[2], o.rawReading[3], o.rawReading[4], o.recordCount, o.valueCount,
                  o.logChannelMask, o.liveChannelMask, o.recordLimit, o.unitCode, o.linkStatus,
                  o.downloadPending, o.quitPending);
    return text;
}

std::string checkParsed() {
    if (std::string broken = checkCounts(); !broken.empty()) return broken;
    if (linkState.loggerId.size() > 23 || linkState.modelCode.size() > 14 ||
        linkState.versionTag.size() > 8) {
        return "identification field longer than its capacity";
    }
    if (linkState.deviceType < 1 || linkState.deviceType > model::modelCount) {
        return "device type " + std::to_string(linkState.deviceType) + " after identification";
    }
    if (linkState.cursor < 0 || linkState.cursor > static_cast<int>(lineCapacity)) {
        return "tokenizer cursor " + std::to_string(linkState.cursor) + " outside the line";
    }
    // Layout faults matter once records are written with them.
    if (store.recordCount > 0) {
        const FieldRoute route = routeFor(store.recording.deviceType);
        bool used[5] = {};
        for (int field = 0; field < 5; ++field) {
            const int channel = route.channel[field];
            // A field the model lacks is counted but never stored.
            const bool stored = (store.liveChannelMask & (1 << field)) != 0;
            if (channel != 0 && stored && (route.writesAll || (store.logChannelMask & (1 << field)) != 0)) {
                used[channel - 1] = true;
            }
        }
        return checkChannels(used, "download/live layout");
    }
    return {};
}

// The receiver's cut: at each carriage return (dropped), at most 1023 bytes a line, empty lines
// skipped, and a tail without its carriage return left waiting. `take` gets each line and may
// stop the feed by returning what broke.
template <typename Take>
std::string eachLine(std::string_view bytes, Take take) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t end = bytes.find('\r', pos);
        std::size_t count;
        std::size_t next;
        if (end != std::string_view::npos && end - pos <= lineCapacity) {
            count = end - pos;
            next = end + 1;
        } else if (bytes.size() - pos >= lineCapacity) {
            count = lineCapacity;
            next = pos + lineCapacity;
        } else {
            break;
        }
        if (count > 0) {
            if (std::string broken = take(bytes.substr(pos, count)); !broken.empty()) return broken;
        }
        pos = next;
    }
    return {};
}

void feedLines(std::string_view bytes) {
    eachLine(bytes, [](std::string_view line) {
        parseLine(std::string(line));
        return std::string();
    });
}

// ---- the record oracle ---------------------------------------------------------------------------

bool isDelimiter(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A line the parser must take as exactly one record: the keyword "d" or "'" and one signed decimal
// per channel of the recording mask, one delimiter between tokens and nothing else but delimiters
// before and after (a line feed after the carriage return starts the next line). `raw` gets the
// readings the logger meant (a number beyond 32 bits saturates); other slots stay.
bool plainRecordLine(std::string_view line, int32_t mask, int32_t raw[5]) {
    line = line.substr(0, line.find('\0'));
    while (!line.empty() && isDelimiter(line.front())) line.remove_prefix(1);
    while (!line.empty() && isDelimiter(line.back())) line.remove_suffix(1);
    std::vector<std::string_view> tokens;
    std::size_t begin = 0;
    for (std::size_t at = 0; at <= line.size(); ++at) {
        if (at < line.size() && !isDelimiter(line[at])) continue;
        if (at == begin) return false;  // an empty token is a field of its own
        tokens.push_back(line.substr(begin, at - begin));
        begin = at + 1;
    }
    const auto fields = static_cast<std::size_t>(std::popcount(static_cast<uint32_t>(mask) & 0x1Fu));
    if (tokens.size() != 1 + fields || (tokens[0] != "d" && tokens[0] != "'")) return false;
    int32_t readings[5];
    std::copy(raw, raw + 5, readings);
    std::size_t next = 1;
    for (int slot = 0; slot < 5; ++slot) {
        if ((mask & (1 << slot)) == 0) continue;
        std::string_view token = tokens[next++];
        if (token.size() > 23) return false;  // the tokenizer would split it
        const bool negative = token[0] == '-';
        if (token[0] == '-' || token[0] == '+') token.remove_prefix(1);
        if (token.empty()) return false;
        int64_t value = 0;
        for (const char c : token) {
            if (c < '0' || c > '9') return false;
            value = std::min<int64_t>(value * 10 + (c - '0'), int64_t{1} << 31);
        }
        readings[slot] = static_cast<int32_t>(negative ? -value : std::min<int64_t>(value, INT32_MAX));
    }
    std::copy(readings, readings + 5, raw);
    return true;
}

// The store around the record a line is about to add.
struct RecordBefore {
    int32_t count = 0, values = 0;
    bool full = false;
    bool asked = false;  // a download that Start began holds the store, and no live run
    double current[5] = {}, previous[5] = {};
};

RecordBefore recordBefore() {
    RecordBefore before;
    before.count = store.recordCount;
    before.values = store.valueCount;
    before.full = store.recordCount < 0 || store.recordCount >= store.recordLimit;
    before.asked = (app.linkStatus & LINK_LIVE) == 0 && store.recording.origin == RecordsOrigin::Download;
    for (int c = 0; c < 5 && !before.full; ++c) {
        if (store.channelData[c] == nullptr) continue;
        before.current[c] = store.channelData[c][before.count];
        if (before.count > 0) before.previous[c] = store.channelData[c][before.count - 1];
    }
    return before;
}

std::string channelText(int channel, int32_t record) {
    return "channel " + std::to_string(channel) + " of record " + std::to_string(record);
}

// One plain record line has been parsed: exactly one record more (none when the store was full),
// stamped from the status report, each channel the model table routes a recorded field to
// holding the converted reading, and nothing else in the store moved.
std::string checkRecord(const RecordBefore& before, const int32_t raw[5]) {
    if (!before.asked) {
        if (store.recordCount != before.count || store.valueCount != before.values) {
            return "a record line no download asked for changed the store";
        }
        return {};
    }
    if (before.full) {
        if (store.recordCount != before.count) return "a full store took another record";
        return {};
    }
    if (store.recordCount != before.count + 1) {
        return "a record line added " + std::to_string(store.recordCount - before.count) + " records";
    }
    const int32_t i = before.count;
    // The download's own start and interval, taken from the status report when it began: a report
    // read again later does not move its records.
    const uint32_t time = store.recording.startTime +
                          static_cast<uint32_t>(store.recording.sampleInterval) * static_cast<uint32_t>(i);
    if (store.recordTimes[i] != time) return "record " + std::to_string(i) + " has the wrong time";
    const meltrix::sim::WireModel& wire = wireOf(store.recording.deviceType);
    const bool fahrenheit = store.unitCode == 'I' || store.unitCode == 'F';
    // What each channel position must hold, writes applied in the table's order: a channel left
    // where an earlier layout put it may share its place with one of this layout's.
    double expected[5];
    std::copy(before.current, before.current + 5, expected);
    const auto write = [&expected](int channel, double value) {
        for (int c = 0; c < 5; ++c) {
            if (store.channelData[c] == store.channelData[channel]) expected[c] = value;
        }
    };
    int32_t values = before.values;
    for (int field = 0; field < 5; ++field) {
        const meltrix::sim::WireField& wireField = wire.field[field];
        if (wireField.channel == 0) continue;
        const int c = wireField.channel - 1;
        const int bit = 1 << field;
        if (store.channelData[c] == nullptr) return "channel " + std::to_string(c + 1) + " has no place";
        if (store.logChannelMask & bit) {
            ++values;
            // A field the model lacks is counted, never stored.
            if (store.liveChannelMask & bit)
                write(c, meltrix::sim::readValue(wireField, raw[field], fahrenheit));
        } else if (wire.zeroUnrecorded) {
            write(c, 0.0);
        }
    }
    if (store.valueCount != values) {
        return "valueCount " + std::to_string(store.valueCount) + " after a record, expected " +
               std::to_string(values);
    }
    for (int c = 0; c < 5; ++c) {
        if (store.channelData[c] == nullptr) continue;
        const double stored = store.channelData[c][i];
        if (!(stored == expected[c])) {
            char text[96];
            std::snprintf(text, sizeof text, " holds %.17g, expected %.17g", stored, expected[c]);
            return channelText(c + 1, i) + text + " (raw " + std::to_string(raw[0]) + " " +
                   std::to_string(raw[1]) + " " + std::to_string(raw[2]) + " " + std::to_string(raw[3]) +
                   " " + std::to_string(raw[4]) + ")";
        }
        if (i > 0 && !(store.channelData[c][i - 1] == before.previous[c])) {
            return channelText(c + 1, i - 1) + " changed when the next record came";
        }
    }
    return {};
}

// The receiver's cut with every line through parseLine, and every plain record line checked.
std::string feedLinesChecked(std::string_view bytes) {
    int number = 0;
    return eachLine(bytes, [&number](std::string_view line) {
        ++number;
        int32_t raw[5];
        std::copy(linkState.rawReading, linkState.rawReading + 5, raw);
        const bool plain = plainRecordLine(line, store.logChannelMask, raw);
        const RecordBefore before = recordBefore();
        parseLine(std::string(line));
        if (!plain) return std::string();
        std::string broken = checkRecord(before, raw);
        if (!broken.empty()) broken = "record line " + std::to_string(number) + ": " + broken;
        return broken;
    });
}

// The fast entries leave the windows out: with no panel every toolkit call returns at once, so
// the time goes to the parser and the store.
class QuietWindows {
  public:
    QuietWindows() : monitor_(app.monitorPanel), table_(app.tablePanel) {
        app.monitorPanel = 0;
        app.tablePanel = 0;
    }
    ~QuietWindows() {
        app.monitorPanel = monitor_;
        app.tablePanel = table_;
    }
    QuietWindows(const QuietWindows&) = delete;
    QuietWindows& operator=(const QuietWindows&) = delete;

  private:
    int monitor_, table_;
};

// The fuzz input read a few bytes at a time; past its end every read gives zeros.
class Bytes {
  public:
    Bytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t word() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | byte();
        return value;
    }

  private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

std::string firstDifference(const std::string& a, const std::string& b) {
    std::size_t line = 1, start = 0;
    const std::size_t end = std::min(a.size(), b.size());
    std::size_t at = 0;
    for (; at < end && a[at] == b[at]; ++at) {
        if (a[at] == '\n') {
            ++line;
            start = at + 1;
        }
    }
    const auto lineOf = [start](const std::string& text) {
        const std::size_t stop = text.find('\n', start);
        return text.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
    };
    return "line " + std::to_string(line) + ": '" + lineOf(a) + "' became '" + lineOf(b) + "'";
}

int pendingInput() {
    int queued = 0;
    if (::ioctl(harness().keptSlave, FIONREAD, &queued) != 0) return 0;
    return queued;
}

// Everything the program wrote to the logger since the last call.
std::string takeWritten() {
    std::string written;
    for (int round = 0; round < 3; ++round) {
        ui::ProcessSystemEvents();
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(harness().master, buffer, sizeof buffer)) > 0)
            written.append(buffer, static_cast<std::size_t>(n));
    }
    return written;
}

bool ensurePortOpen() {
    if (serial::ComIsOpen(loggerPort)) return true;
    serial::setPortDevice(loggerPort, harness().slavePath);
    return openLoggerPort(loggerPort, 38400, 0, 8, 1);
}

// The real receive path: the bytes go in at the far end of the port and arrive through the
// serial layer and comPortCharDetCallBack.
std::string feedPort(std::string_view bytes) {
    if (!ensurePortOpen()) return "the logger port cannot be opened";
    linkState.portOpen = true;
    std::size_t sent = 0;
    // The serial layer rests between reads, so the time it takes to read, not a count of rounds,
    // tells a stalled receive path.
    const auto deadline = std::chrono::steady_clock::now() + receiveTimeLimit;
    while (sent < bytes.size() || pendingInput() > 0) {
        if (std::chrono::steady_clock::now() > deadline) return "the receive path stopped reading";
        if (sent < bytes.size()) {
            const ssize_t n = ::write(harness().master, bytes.data() + sent, bytes.size() - sent);
            if (n > 0)
                sent += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return "cannot write to the pseudo-terminal";
            ui::ProcessSystemEvents();
        } else {
            ui::ProcessEventsFor(2, [] { return pendingInput() == 0; });
        }
    }
    ui::ProcessSystemEvents();
    return {};
}

std::string checkWritten(const std::string& written, const char* how) {
    for (std::size_t i = 0; i < written.size(); i += 2) {
        if (written.compare(i, 2, "Q\r") != 0) {
            return std::string(how) + ": the program sent more than \"Q\\r\" in answer to lines";
        }
    }
    return {};
}

// ---- the ini reader -----------------------------------------------------------------------------

std::string sameContents(const ini::IniFile& a, const ini::IniFile& b) {
    if (a.sections().size() != b.sections().size()) return "section count differs";
    for (std::size_t s = 0; s < a.sections().size(); ++s) {
        const auto& x = a.sections()[s];
        const auto& y = b.sections()[s];
        if (x.name != y.name) return "section name '" + x.name + "' reads back as '" + y.name + "'";
        if (x.items.size() != y.items.size()) return "item count of section '" + x.name + "' differs";
        for (std::size_t i = 0; i < x.items.size(); ++i) {
            if (x.items[i].name != y.items[i].name || x.items[i].value != y.items[i].value) {
                return "item '" + x.items[i].name + "' of section '" + x.name + "' reads back differently";
            }
        }
    }
    return {};
}

std::string checkIniLookups(const ini::IniFile& file) {
    if (file.numberOfSections() != static_cast<int>(file.sections().size()))
        return "numberOfSections disagrees";
    for (const auto& section : file.sections()) {
        if (!file.hasSection(section.name)) return "section '" + section.name + "' cannot be found";
        if (file.numberOfItems(section.name) != static_cast<int>(section.items.size())) {
            return "numberOfItems of '" + section.name + "' disagrees";
        }
        for (const auto& item : section.items) {
            const std::string* value = file.rawValue(section.name, item.name);
            if (value != &item.value)
                return "item '" + item.name + "' of '" + section.name + "' cannot be found";
            if (item.name.empty() || item.name.find('\n') != std::string::npos ||
                item.value.find('\n') != std::string::npos) {
                return "item '" + item.name + "' holds a line break or has no name";
            }
        }
    }
    return {};
}

}  // namespace

bool setUpOnce() {
    Harness& h = harness();
    if (h.ready) return true;
    if (!ui::RunTimeReady() || !allocateStore()) return false;
    connectHooks();
    char folder[] = "/tmp/meltrix-fuzz-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return false;
    h.folder = folder;

    // Pop-ups answer themselves: nothing may wait for a person.
    ui::SetPopupResponder([](const ui::PopupRequest&) { return ui::PopupAnswer{}; });
    app.monitorPanel = ui::LoadPanel(0, layout::PANEL_MONITOR);
    app.tablePanel = ui::LoadPanel(0, layout::PANEL_TABLE);
    if (app.monitorPanel <= 0 || app.tablePanel <= 0) return false;
    ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerEnabled, 0);
    app.storeReady = true;

    if (::openpty(&h.master, &h.keptSlave, nullptr, nullptr, nullptr) != 0) return false;
    termios mode{};
    for (const int fd : {h.master, h.keptSlave}) {
        if (::tcgetattr(fd, &mode) == 0) {
            ::cfmakeraw(&mode);
            ::tcsetattr(fd, TCSANOW, &mode);
        }
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::fcntl(h.master, F_SETFL, ::fcntl(h.master, F_GETFL) | O_NONBLOCK);
    char name[256] = {};
    if (::ttyname_r(h.keptSlave, name, sizeof name) != 0) return false;
    h.slavePath = name;
    linkState.comPort = loggerPort;
    // Each piece is checked as soon as it is written: no rest between reads.
    serial::setReadRest(0);
    if (!ensurePortOpen()) return false;
    h.ready = true;
    return true;
}

std::string runParser(const uint8_t* data, std::size_t size) {
    if (!setUpOnce()) return "set-up failed";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    constexpr uint8_t liveStatus = LINK_IDENTIFIED | LINK_STATUS_READ | LINK_LIVE;
    for (const uint8_t status : {uint8_t{0}, liveStatus}) {
        const char* mode = status == 0 ? "idle" : "live";
        takeWritten();

        resetProgram(status);
        feedLines(bytes);
        if (std::string broken = checkParsed(); !broken.empty())
            return std::string(mode) + ", lines: " + broken;
        const ParseOutcome byLines = outcome();
        if (std::string broken = checkWritten(takeWritten(), "lines"); !broken.empty()) return broken;

        resetProgram(status);
        serial::FlushInQ(loggerPort);
        if (std::string broken = feedPort(bytes); !broken.empty()) return broken;
        if (std::string broken = checkParsed(); !broken.empty())
            return std::string(mode) + ", port: " + broken;
        const ParseOutcome byPort = outcome();
        if (std::string broken = checkWritten(takeWritten(), "port"); !broken.empty()) return broken;

        if (!(byLines == byPort)) {
            return std::string(mode) + ": the receive path and parseLine disagree:\n  lines " +
                   describe(byLines) + "\n  port  " + describe(byPort);
        }
    }
    return {};
}

std::string runLines(const uint8_t* data, std::size_t size) {
    if (!setUpOnce()) return "set-up failed";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QuietWindows quiet;
    constexpr uint8_t liveStatus = LINK_IDENTIFIED | LINK_STATUS_READ | LINK_LIVE;
    for (const uint8_t status : {uint8_t{0}, liveStatus}) {
        const char* mode = status == 0 ? "idle" : "live";
        takeWritten();
        resetProgram(status);
        if (std::string broken = feedLinesChecked(bytes); !broken.empty())
            return std::string(mode) + ", " + broken;
        if (std::string broken = checkParsed(); !broken.empty()) return std::string(mode) + ": " + broken;
        // Deferred work (progress texts, redraws) runs here, so none of it piles up.
        if (std::string broken = checkWritten(takeWritten(), mode); !broken.empty()) return broken;
    }
    return {};
}

std::string runPortCuts(const uint8_t* data, std::size_t size) {
    if (!setUpOnce()) return "set-up failed";
    if (size < 2) return {};
    constexpr uint8_t liveStatus = LINK_IDENTIFIED | LINK_STATUS_READ | LINK_LIVE;
    const uint8_t status = (data[0] & 1) != 0 ? liveStatus : 0;
    const std::size_t cuts = std::min<std::size_t>(data[1] % 33, size - 2);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 2 + cuts, size - 2 - cuts);
    const QuietWindows quiet;
    takeWritten();

    resetProgram(status);
    feedLines(bytes);
    if (std::string broken = checkParsed(); !broken.empty()) return "lines: " + broken;
    const ParseOutcome byLines = outcome();
    if (std::string broken = checkWritten(takeWritten(), "lines"); !broken.empty()) return broken;

    resetProgram(status);
    serial::FlushInQ(loggerPort);
    std::size_t at = 0;
    for (std::size_t cut = 0; cut < cuts && at < bytes.size(); ++cut) {
        const std::size_t piece = std::min<std::size_t>(data[2 + cut] + 1u, bytes.size() - at);
        if (std::string broken = feedPort(bytes.substr(at, piece)); !broken.empty()) return broken;
        at += piece;
    }
    if (std::string broken = feedPort(bytes.substr(at)); !broken.empty()) return broken;
    if (std::string broken = checkParsed(); !broken.empty()) return "port: " + broken;
    const ParseOutcome byPort = outcome();
    if (std::string broken = checkWritten(takeWritten(), "port"); !broken.empty()) return broken;
    if (!(byLines == byPort)) {
        return "the receive path, written in pieces, and parseLine disagree:\n  lines " + describe(byLines) +
               "\n  port  " + describe(byPort);
    }
    return {};
}

std::string runSaveLoad(const uint8_t* data, std::size_t size) {
    if (!setUpOnce()) return "set-up failed";
    const QuietWindows quiet;
    Bytes in(data, size);
    resetProgram(0);
    const uint8_t savedDateFormat = local.dateFormat;
    linkState.deviceType = static_cast<uint8_t>(1 + in.byte() % model::modelCount);
    getDeviceAttributes();
    const uint8_t setup = in.byte();
    store.unitCode = "MICF"[setup & 3];
    local.dateFormat = static_cast<uint8_t>((setup >> 2) % 3);
    if (const int32_t recorded = in.byte() & store.liveChannelMask; recorded != 0)
        store.logChannelMask = recorded;
    store.recording.startTime = in.word();
    store.recording.sampleInterval = static_cast<int32_t>(in.word());
    // Records as a download builds them: each reading a small number or, when its first byte has
    // the top bit, any 32-bit one.
    constexpr int32_t recordsAtMost = 300;
    while (!in.empty() && store.recordCount < recordsAtMost) {
        for (int32_t& reading : linkState.rawReading) {
            const uint8_t kind = in.byte();
            reading = (kind & 0x80) != 0 ? static_cast<int32_t>(in.word())
                                         : static_cast<int16_t>(static_cast<uint16_t>(kind << 8 | in.byte()));
        }
        const int32_t i = store.recordCount;
        store.recordTimes[i] =
            store.recording.startTime +
            static_cast<uint32_t>(store.recording.sampleInterval) * static_cast<uint32_t>(i);
        updateOneRecord();
    }
    const int type = store.recording.deviceType;
    const int32_t records = store.recordCount;
    // The clock writes every time past 2100 as the date "2100-00-00", which no file can carry
    // back; such stores must still load, with their records, but need not come back the same.
    const bool beyondClock = std::any_of(store.recordTimes, store.recordTimes + records,
                                         [](uint32_t time) { return time > lastDecodableDeviceTime; });
    std::string broken;
    if (records > 0) {
        const std::string saved = formatDataFile();
        const std::string path = harness().folder + "/saved.csv";
        std::string error;
        if (broken = writeFile(path, saved); broken.empty()) {
            if (!loadDataFile(path, &error)) {
                broken = "type " + std::to_string(type) + ": the saved file was refused: " + error;
            } else if (store.recording.deviceType != type || store.recordCount != records) {
                broken = "saved and read back, " + std::to_string(records) + " records of type " +
                         std::to_string(type) + " became " + std::to_string(store.recordCount) + " of type " +
                         std::to_string(store.recording.deviceType);
            } else if (const std::string again = formatDataFile(); again != saved && !beyondClock) {
                broken = "type " + std::to_string(type) + " saved, read and saved again differs at " +
                         firstDifference(saved, again);
            }
        }
    }
    local.dateFormat = savedDateFormat;
    return broken;
}

namespace {

// ---- the data file, read a second way -------------------------------------------------------

// What a data file says, read from its text by the layout alone: the records it holds and the
// values each channel must hold afterwards. Nothing of the reader is used, so a reader that
// stores a number in the wrong channel, at the wrong place or converted wrongly shows here.
struct FileExpect {
    int deviceType = 2;
    int channelOf[5] = {};  // channel (1..5) fed by the n-th number of a line, 0: none
    double fifthDivisor = 1.0;
    struct Kept {
        int32_t index;  // 1..maxStoreRecords
        double numbers[5];
        bool cleanTime;  // "YYYY-MM-DD" and "hh:mm:ss" of a real moment the logger can hold
        uint32_t time;
    };
    std::vector<Kept> kept;
    bool yearFirst = false;  // the first kept date starts with four digits
};

// Blanks as C's isspace has them, less the line feed that ends a line.
bool blankChar(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}
bool digitChar(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number with a full stop and an optional exponent, after blanks: the extent is
// taken by its grammar, the value by strtod in the C locale. A number too large for a double,
// or one that only rounds to zero, is no number.
bool decimalAt(std::string_view line, std::size_t* pos, double* value) {
    std::size_t p = *pos;
    while (p < line.size() && blankChar(line[p])) ++p;
    const std::size_t start = p;
    if (p < line.size() && (line[p] == '+' || line[p] == '-')) ++p;
    std::size_t mantissa = 0;
    bool nonZero = false;
    for (; p < line.size() && digitChar(line[p]); ++p, ++mantissa) nonZero = nonZero || line[p] != '0';
    if (p < line.size() && line[p] == '.') {
        std::size_t after = p + 1;
        std::size_t fraction = 0;
        for (; after < line.size() && digitChar(line[after]); ++after, ++fraction) {
            nonZero = nonZero || line[after] != '0';
        }
        if (mantissa + fraction > 0) {
            mantissa += fraction;
            p = after;
        }
    }
    if (mantissa == 0) return false;
    if (p < line.size() && (line[p] == 'e' || line[p] == 'E')) {
        std::size_t after = p + 1;
        if (after < line.size() && (line[after] == '+' || line[after] == '-')) ++after;
        if (after < line.size() && digitChar(line[after])) {
            while (after < line.size() && digitChar(line[after])) ++after;
            p = after;
        }
    }
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string number(line.substr(start, p - start));
    char* end = nullptr;
    const double parsed = strtod_l(number.c_str(), &end, c);
    if (end != number.c_str() + number.size()) return false;
    if (std::isinf(parsed) || (parsed == 0.0 && nonZero)) return false;
    *value = parsed;
    *pos = p;
    return true;
}

// Days from 1970-01-01 of a proleptic Gregorian date, by the era arithmetic rather than a table
// of month lengths.
int64_t civilDays(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// "YYYY-MM-DD" (or with '/') and "hh:mm:ss" of a moment from 2010 to 2100, as seconds since
// 2010-01-01; false for any other text.
bool cleanMoment(std::string_view date, std::string_view time, uint32_t* seconds) {
    const auto digitsAt = [](std::string_view t, std::size_t at, std::size_t n, int* out) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (i >= t.size() || !digitChar(t[i])) return false;
            v = v * 10 + (t[i] - '0');
        }
        *out = v;
        return true;
    };
    const auto dash = [](char c) { return c == '-' || c == '/'; };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (date.size() != 10 || !dash(date[4]) || !dash(date[7]) || !digitsAt(date, 0, 4, &y) ||
        !digitsAt(date, 5, 2, &mo) || !digitsAt(date, 8, 2, &d))
        return false;
    if (time.size() != 8 || time[2] != ':' || time[5] != ':' || !digitsAt(time, 0, 2, &h) ||
        !digitsAt(time, 3, 2, &mi) || !digitsAt(time, 6, 2, &s))
        return false;
    if (y < 2010 || y > 2100 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return false;
    if (civilDays(y, mo, d) >= (mo == 12 ? civilDays(y + 1, 1, 1) : civilDays(y, mo + 1, 1))) return false;
    const int64_t days = civilDays(y, mo, d) - civilDays(2010, 1, 1);
    *seconds = static_cast<uint32_t>(((days * 24 + h) * 60 + mi) * 60 + s);
    return true;
}

FileExpect readExpected(std::string_view text) {
    FileExpect e;
    std::vector<std::string_view> lines;
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = text.find('\n', begin);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line.substr(0, dataFileLineLimit));
        begin = next;
    }
    if (lines.empty()) return e;
    const std::size_t firstSeparator = lines[0].find_first_of(",\t");
    const char separator = firstSeparator == std::string_view::npos ? ',' : lines[0][firstSeparator];
    std::size_t at = 0;
    {
        std::size_t p = 0;
        while (p < lines[0].size() && (lines[0][p] == ' ' || lines[0][p] == '\t')) ++p;
        if (p < lines[0].size() && lines[0][p] == '#') {
            const char t = p + 1 < lines[0].size() ? lines[0][p + 1] : '\0';
            e.deviceType = t >= '1' && t <= '9'   ? t - '0'
                           : t >= 'a' && t <= 'f' ? t - 'a' + 10
                           : t >= 'A' && t <= 'F' ? t - 'A' + 10
                                                  : 0;
            at = 1;
        }
    }
    // The numbers of a line by device type; unknown types have the two-channel layout.
    int mask = 0x03;
    int order[5] = {1, 2, 3, 0, 0};
    switch (e.deviceType) {
        case 1:
            mask = 0x01;
            break;
        case 4:
        case 8:
            mask = 0x07;
            break;
        case 5:
            mask = 0x07;
            order[0] = 3, order[1] = 1, order[2] = 2;
            break;
        case 6:
            mask = 0x01;
            order[0] = 3, order[1] = 1, order[2] = 2;
            break;
        case 7:
        case 10:
            mask = 0x1f;
            order[3] = 4, order[4] = 5;
            if (e.deviceType == 7) e.fifthDivisor = 1000.0;  // the file holds channel 5 in thousandths
            break;
        default:
            break;
    }
    for (int n = 0; n < 5; ++n) e.channelOf[n] = n == 0 || (mask & (1 << n)) != 0 ? order[n] : 0;

    double numbers[5] = {};  // a number a line lacks is the previous line's
    for (; at < lines.size(); ++at) {
        const std::string_view line = lines[at];
        std::size_t p = 0;
        while (p < line.size() && blankChar(line[p])) ++p;
        bool negative = false;
        if (p < line.size() && (line[p] == '+' || line[p] == '-')) negative = line[p++] == '-';
        if (p >= line.size() || !digitChar(line[p])) break;
        int64_t index = 0;
        for (; p < line.size() && digitChar(line[p]); ++p)
            index = std::min<int64_t>(index * 10 + (line[p] - '0'), INT64_C(1) << 40);
        if (negative) index = -index;
        if (p >= line.size() || line[p] != separator) break;
        const std::size_t dateEnd = line.find(separator, p + 1);
        if (dateEnd == std::string_view::npos || dateEnd == p + 1) break;
        const std::size_t timeEnd = line.find(separator, dateEnd + 1);
        if (timeEnd == std::string_view::npos || timeEnd == dateEnd + 1) break;
        const std::string_view date = line.substr(p + 1, dateEnd - p - 1);
        const std::string_view time = line.substr(dateEnd + 1, timeEnd - dateEnd - 1);
        p = timeEnd + 1;
        int found = 0;
        for (int n = 0; n < 5; ++n) {
            if (n > 0) {
                if (p >= line.size() || line[p] != separator) break;
                ++p;
            }
            if (!decimalAt(line, &p, &numbers[n])) break;
            ++found;
        }
        if (found == 0) break;
        if (index < 1 || index > maxStoreRecords ||
            e.kept.size() >= static_cast<std::size_t>(maxStoreRecords))
            continue;
        FileExpect::Kept k{static_cast<int32_t>(index), {}, false, 0};
        std::copy(numbers, numbers + 5, k.numbers);
        if (e.kept.empty()) {
            std::size_t q = 0;
            while (q < date.size() && (date[q] == ' ' || date[q] == '\t' || date[q] == '+')) ++q;
            std::size_t digits = 0;
            while (q + digits < date.size() && digitChar(date[q + digits])) ++digits;
            e.yearFirst = digits >= 4;
        }
        k.cleanTime = cleanMoment(date, time, &k.time);
        e.kept.push_back(k);
    }
    return e;
}

// The store against what the file says: record count, value count, and every position of every
// channel the type reads (the file's last line for that index, else 0), and the time of every
// record whose date and time are plain year-first texts.
std::string checkAgainstText(std::string_view text) {
    const FileExpect e = readExpected(text);
    if (store.recording.deviceType != e.deviceType) {
        return "device type " + std::to_string(store.recording.deviceType) + ", the header says " +
               std::to_string(e.deviceType);
    }
    if (store.recordCount != static_cast<int32_t>(e.kept.size())) {
        return std::to_string(store.recordCount) + " records, the file holds " +
               std::to_string(e.kept.size());
    }
    int mapped = 0;
    for (int n = 0; n < 5; ++n) mapped += e.channelOf[n] != 0;
    if (store.valueCount != store.recordCount * mapped) {
        return "valueCount " + std::to_string(store.valueCount) + " for " +
               std::to_string(store.recordCount) + " records of " + std::to_string(mapped) + " channels";
    }
    static std::vector<int32_t> lineAt;  // kept record per store position, -1: none
    lineAt.assign(maxStoreRecords, -1);
    for (std::size_t i = 0; i < e.kept.size(); ++i) lineAt[e.kept[i].index - 1] = static_cast<int32_t>(i);
    for (int n = 0; n < 5; ++n) {
        const int channel = e.channelOf[n];
        if (channel == 0) continue;
        const double* values = store.channelData[channel - 1];
        for (int32_t k = 0; k < maxStoreRecords; ++k) {
            const double expected =
                lineAt[k] < 0 ? 0.0 : e.kept[lineAt[k]].numbers[n] / (n == 4 ? e.fifthDivisor : 1.0);
            const double held = values[k];
            // Channel 5 of type 7 may be scaled by a multiplication: a rounding step apart.
            const bool same = held == expected || (n == 4 && e.fifthDivisor != 1.0 &&
                                                   std::fabs(held - expected) <= 1e-15 * std::fabs(expected));
            if (!same) {
                char shown[160];
                std::snprintf(shown, sizeof shown,
                              "record %d, number %d of its line: channel %d holds %.17g, the file says %.17g",
                              k + 1, n + 1, channel, held, expected);
                return shown;
            }
        }
    }
    if (e.yearFirst) {
        for (std::size_t i = 0; i < e.kept.size(); ++i) {
            const FileExpect::Kept& k = e.kept[i];
            if (!k.cleanTime || lineAt[k.index - 1] != static_cast<int32_t>(i)) continue;
            if (store.recordTimes[k.index - 1] != k.time) {
                return "record " + std::to_string(k.index) + ": time " +
                       std::to_string(store.recordTimes[k.index - 1]) + ", the file says " +
                       std::to_string(k.time);
            }
        }
    }
    return {};
}

}  // namespace

std::string runDataFile(const uint8_t* data, std::size_t size) {
    if (!setUpOnce()) return "set-up failed";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    resetProgram(0);
    const std::string path = harness().folder + "/input.csv";
    const std::string again = harness().folder + "/again.csv";
    std::size_t begin = 0;
    int fileNumber = 0;
    while (begin <= bytes.size()) {
        // A line holding only a form feed separates one file from the next.
        std::size_t end = bytes.size();
        std::size_t next = bytes.size() + 1;
        for (std::size_t at = bytes.find('\f', begin); at != std::string_view::npos;
             at = bytes.find('\f', at + 1)) {
            const bool lineStart = at == begin || bytes[at - 1] == '\n';
            std::size_t after = at + 1;
            if (after < bytes.size() && bytes[after] == '\r') ++after;
            if (lineStart && (after == bytes.size() || bytes[after] == '\n')) {
                end = at;
                next = after + 1;
                break;
            }
        }
        ++fileNumber;
        const std::string which = "file " + std::to_string(fileNumber) + ": ";
        if (std::string broken = writeFile(path, bytes.substr(begin, end - begin)); !broken.empty())
            return broken;
        std::string error;
        const int typeBefore = store.recording.deviceType;
        const int32_t recordsBefore = store.recordCount;
        if (!loadDataFile(path, &error)) {
            // Refused: nothing to read in it, and what was in memory must have stayed.
            if (store.recording.deviceType != typeBefore || store.recordCount != recordsBefore) {
                return which + "a refused file changed the store: " + error;
            }
            begin = next;
            continue;
        }

        if (std::string broken = checkCounts(); !broken.empty()) return which + broken;
        if (std::string broken = checkAgainstText(bytes.substr(begin, end - begin)); !broken.empty())
            return which + broken;
        const int type = store.recording.deviceType;
        const model::FileReader& reader = model::modelOf(type).reader;
        const int first = reader.channel[0];
        const int8_t* further = reader.channel;
        bool used[5] = {};
        used[first - 1] = true;
        for (int i = 1; i < 5; ++i) {
            if (further[i] != 0 && (store.liveChannelMask & (1 << i)) != 0) used[further[i] - 1] = true;
        }
        if (store.recordCount > 0) {
            if (std::string broken = checkChannels(used, "file layout"); !broken.empty())
                return which + broken;
            for (int c = 0; c < 5; ++c) {
                if (!used[c]) continue;
                for (int32_t i = 0; i < store.recordLimit; ++i) {
                    if (!std::isfinite(store.channelData[c][i])) {
                        return which + "channel " + std::to_string(c + 1) +
                               " holds a value that is not finite";
                    }
                }
            }
        }
        // What the file does not state, the records do not make up.
        const std::string_view text = bytes.substr(begin, end - begin);
        if (store.recordCount < 2 && store.recording.sampleInterval != 0 &&
            text.find("Sample_Rate=") == std::string_view::npos) {
            return which + "sampling interval " + std::to_string(store.recording.sampleInterval) +
                   " from fewer than two records";
        }
        if (!store.recording.loggerId.empty() && text.find("ID1=") == std::string_view::npos) {
            return which + "an identifier the file does not name";
        }

        // Every type comes back as it was saved.
        if (store.recordCount > 0) {
            const int32_t records = store.recordCount;
            if (std::string broken = writeFile(again, formatDataFile()); !broken.empty()) return broken;
            if (!loadDataFile(again, &error)) return which + "the saved file was refused: " + error;
            if (store.recording.deviceType != type || store.recordCount != records) {
                return which + "saved and read back, " + std::to_string(records) + " records of type " +
                       std::to_string(type) + " became " + std::to_string(store.recordCount) + " of type " +
                       std::to_string(store.recording.deviceType);
            }
        }
        begin = next;
    }
    return {};
}

std::string runIni(const uint8_t* data, std::size_t size) {
    if (!setUpOnce()) return "set-up failed";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    ini::IniFile file;
    file.readFromString(bytes);
    if (std::string broken = checkIniLookups(file); !broken.empty()) return broken;
    ini::IniFile reread;
    reread.readFromString(file.toString());
    if (std::string broken = sameContents(file, reread); !broken.empty())
        return "written and read back: " + broken;

    // Three pieces split by unit separators: a section, an item and a value for setValue, which
    // promises that whatever it accepts reads back as given.
    const std::size_t one = bytes.find('\x1f');
    const std::size_t two = one == std::string_view::npos ? one : bytes.find('\x1f', one + 1);
    if (two != std::string_view::npos) {
        const std::string_view section = bytes.substr(0, one);
        const std::string_view item = bytes.substr(one + 1, two - one - 1);
        const std::string_view value = bytes.substr(two + 1);
        if (file.setValue(section, item, value)) {
            ini::IniFile back;
            back.readFromString(file.toString());
            const std::string* found = back.rawValue(section, item);
            const std::string* kept = file.rawValue(section, item);
            if (found == nullptr || kept == nullptr || *found != *kept) {
                return "setValue accepted a section, item or value that does not read back";
            }
            if (std::string broken = sameContents(file, back); !broken.empty())
                return "after setValue: " + broken;
        }
    }

    // The same bytes as local.ini and as a language file.
    const std::string path = harness().folder + "/input.ini";
    if (std::string broken = writeFile(path, bytes); !broken.empty()) return broken;
    local = LocalSettings{};
    localInit();
    clearUiTexts();
    localizedFrom(path);
    if (countCharacters(local.fileOpenPath) > 259 || countCharacters(local.fileSavePath) > 259 ||
        countCharacters(local.languageFileName) > 19) {
        return "a local setting is longer than its capacity";
    }
    if (local.dateFormat > 2 || local.defaultUnit > 1) return "date format or unit out of range";
    localMainWindowFrom(path, app.monitorPanel, app.menuBar);
    for (const LanguageKey& key : kLanguageKeys) {
        if (key.stored && countCharacters(uiText(key.key)) > key.capacity) {
            return "text " + std::string(key.key) + " is longer than its capacity";
        }
    }
    // Later inputs start from the defaults again, whatever this file set.
    local = LocalSettings{};
    clearUiTexts();
    ui::ClearPopupLog();
    return {};
}

}  // namespace fuzz
