// The logger simulator: one emulated logger of any of the ten models behind a pseudo-terminal.
// Plain C++ and POSIX; the program under test opens the slave side like a real serial device.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace meltrix::sim {

// One row of the model catalogue: what the "i" line reports and which raw fields the model has.
struct ModelInfo {
    int deviceType;
    const char* modelCode;
    uint8_t channelSet;  // bit 0x01 = raw field 1 ... 0x10 = raw field 5
};

// The catalogue row of deviceType 1..10, nullptr for anything else.
const ModelInfo* modelInfo(int deviceType);

// Misbehaviour on purpose, for the program's robustness tests. All off by default.
struct Faults {
    int splitPieces = 0;             // >= 2: every line goes out in this many pieces ...
    int splitPauseMs = 50;           // ... with this pause after each piece but the last
    int burstLines = 0;              // >= 2: download records go out this many lines per write()
    bool lineFeedAfterCr = false;    // "\r\n" instead of "\r"
    bool apostropheRecords = false;  // "'" instead of "d" as the record keyword
    int overlongLineEvery = 0;       // > 0: a junk line of overlongLineLength bytes after every N lines
    int overlongLineLength = 1500;
    int overlongTokenLength = 0;  // > 0: every line gets one extra trailing token this long
    int garbageEvery = 0;         // > 0: a line of random non-keyword bytes after every N lines
    int silenceAfter = -1;        // >= 0: a download stalls after this many records (Q ends it)
    int hangupAfter = -1;         // >= 0: the pty is closed once, after this many download records
    int comeBackAfterMs = -1;     // >= 0: after a hang-up a new pty appears after this delay
    // Set: the status answer announces this many points (fewer, or a negative count) whatever the
    // logger holds and sends.
    std::optional<int32_t> announcedPoints;
};

struct Config {
    int deviceType = 2;  // 1..10
    std::string loggerId = "ROOM12";
    std::string modelCode;  // empty: the catalogue code of deviceType
    std::string version = "V2.1";
    int32_t points = 1200;  // channel values held; rounded down to whole records
    int32_t interval = 60;  // seconds
    char unit = 'M';
    uint32_t start = 254491200;   // first record's device time: 2018-01-24 12:00:00
    std::optional<int32_t> mask;  // recording mask; unset: the model's channel set
    std::string link;             // symlink to create/replace, pointing at the slave
    std::string logFile;          // text log of received lines and state changes
    int32_t baud = 0;             // output throttled to baud/10 bytes per second; 0 = unthrottled
    int32_t livePeriodMs = 0;     // > 0: live lines this often instead of once per interval
    uint32_t seed = 1;            // the raw values and the garbage depend on it
    Faults faults;
    // Called on the simulator's thread whenever a new pty replaces a hung-up one.
    std::function<void(const std::string& slavePath)> onNewPty;
};

// Checks the ranges of a configuration; false with a reason in error.
bool validateConfig(const Config& config, std::string& error);

// The five raw fields of stored record `index` (and of live reading `index`), as the logger sends
// them: signed integers, temperatures in tenths of a degree Celsius whatever the unit letter.
// Fields outside the model's channel set are 0. Depends only on deviceType and seed.
using RawFields = std::array<int32_t, 5>;
RawFields recordFields(const Config& config, uint32_t index);

// The fields of live line `index` in wire order: field 1, then field 2 and 3 where the model's
// channel set has bits 0x02 and 0x04.
std::vector<int32_t> liveFields(const Config& config, uint32_t index);

// Records held for the configured points and mask: points / channels in the mask.
uint32_t heldRecords(int32_t points, int32_t mask);

struct RecordingPlan {
    int32_t interval = 0;
    char unit = 0;
    int64_t start = 0;  // start mode code (<= 20) or device time
    int32_t pointsThousands = 0;
    int32_t mask = 0;
};

struct AlarmSettings {
    int32_t mask = 0;
    int32_t ch1High = 0;
    int32_t ch1Low = 0;
    int32_t ch2High = 0;
    int32_t ch2Low = 0;
};

// What the "m" line reports.
struct LoggerStatus {
    int32_t points = 0;  // values held: records x channels of the mask
    int32_t interval = 0;
    char unit = 'M';
    uint32_t start = 0;
    int32_t mask = 0;
};

// What the logger itself keeps and counts, whatever line it sits behind.
struct LoggerState {
    std::string loggerId;
    int32_t sleepMode = 0;
    uint32_t idSetCount = 0;
    int64_t clockValue = 0;  // last value of a "C" command
    uint32_t clockSetCount = 0;
    AlarmSettings alarms;
    uint32_t alarmSetCount = 0;
    RecordingPlan plan;  // last accepted "S" command
    uint32_t planSetCount = 0;
    LoggerStatus status;

    bool downloading = false;
    bool downloadStalled = false;
    uint32_t downloadCount = 0;  // "D" commands accepted
    uint32_t recordsSent = 0;    // records of the current or last download fully written
    bool live = false;
    uint32_t liveLinesSent = 0;

    uint32_t commandLines = 0;  // lines received (each ended by "\r")
    uint32_t ignoredLines = 0;  // unknown or malformed

    // The state of a fresh logger of this configuration.
    void reset(const Config& config);
};

// Everything tests read back; a snapshot, copied under the simulator's lock.
struct SimulatorState : LoggerState {
    std::string slavePath;  // empty while hung up
    bool connected = false;
    uint32_t ptyGeneration = 0;  // 1 for the first pty, +1 per come-back
    uint32_t hangups = 0;

    uint64_t bytesReceived = 0;
    uint64_t bytesSent = 0;

    void reset(const Config& config);
};

class Simulator {
  public:
    explicit Simulator(Config config);
    ~Simulator();  // stops
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens the pty, places the link, opens the log and starts the thread.
    bool start(std::string* error = nullptr);
    // Stops the thread, closes the pty and removes the link if it still points at it. Idempotent.
    void stop();

    std::string slavePath() const;
    SimulatorState state() const;
    std::string received() const;                   // every byte received (first 16 MiB)
    std::vector<std::string> commandLines() const;  // each received line without its "\r"
    std::vector<std::string> events() const;        // the lines of the text log
    // Current reading of the logger's clock (device time), running from the last "C".
    int64_t deviceClock() const;

    // Waits until done(state) holds or the timeout passes; returns done's last result.
    bool waitFor(const std::function<bool(const SimulatorState&)>& done,
                 std::chrono::milliseconds timeout) const;

    // Closes the pty now, as if the cable were pulled; comes back if configured.
    void hangUp();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Command-line options of meltrix-sim into a Config.
enum class ParseResult { ok, help, error };
ParseResult parseArguments(const std::vector<std::string>& args, Config& config, std::string& error);
std::string usageText();

}  // namespace meltrix::sim
