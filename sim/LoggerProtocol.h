// The logger's side of the conversation without the line it sits behind: command bytes in, answer
// lines out, stored records and live readings on request, and all the logger keeps. No file
// descriptors and no clock of its own: whoever drives it says what time it is.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Simulator.h"

namespace meltrix::sim {

enum class LineKind {
    answer,  // the answer to a command: never dropped
    stream,  // a download record or a live reading: dropped by the next D, Q or S if not yet begun
};

// One line as the logger puts it on the wire, and the fault lines that follow it.
struct LoggerLine {
    std::string text;                // the line with its end, and an over-long token if asked for
    std::vector<std::string> extra;  // junk lines after it, each with its end
    LineKind kind = LineKind::answer;
    uint32_t records = 0;   // download records it carries
    uint32_t download = 0;  // the download they belong to
    uint32_t live = 0;      // live readings it carries

    std::string bytes() const;  // text and extra lines as they follow on the wire
};

// What a piece of input brought.
struct LoggerReply {
    std::vector<std::string> commands;  // each line completed, without its "\r" (cut at the limit)
    std::vector<LoggerLine> lines;      // answers, in order
    // A download or live run ended or began again: stream lines not yet begun are void.
    bool dropStream = false;

    std::string bytes() const;
};

// The logger's clock: a value set at some moment, running on in whole seconds.
struct DeviceClock {
    int64_t value = 0;
    std::chrono::steady_clock::time_point at{};

    int64_t read(std::chrono::steady_clock::time_point now) const;
};

class LoggerProtocol {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // deviceTime: what the logger's clock reads at `now`.
    LoggerProtocol(Config config, int64_t deviceTime, TimePoint now);

    // Bytes the host sent. A command may come in pieces over several calls; a line longer than
    // the logger takes is ignored whole.
    LoggerReply receive(std::string_view bytes, TimePoint now);

    // The next live reading, once its time has come by `now`. Without room the reading is passed
    // over, as a logger with a full output buffer would.
    std::optional<LoggerLine> liveLine(TimePoint now, bool room);
    std::optional<TimePoint> nextLiveAt() const;

    bool downloading() const { return downloadActive_; }
    uint32_t downloadEpoch() const { return downloadEpoch_; }
    uint32_t downloadTotal() const { return downloadTotal_; }
    uint32_t recordsMade() const { return downloadGenerated_; }
    // How far the download goes before the logger falls silent, where it is set to.
    uint32_t recordsToMake() const;
    // The next record of the download; only while recordsMade() < recordsToMake().
    LoggerLine nextRecord();

    // Lines fully on the wire since the last call: records of the current download and live
    // readings. The download ends once its last record has gone.
    void sent(uint32_t records, uint32_t liveLines);

    // The line went away: a half-received command is lost, a download or live run ends.
    void lineLost();

    const LoggerState& state() const { return state_; }
    const DeviceClock& clock() const { return clock_; }
    const std::string& modelCode() const { return modelCode_; }
    // What happened since the last call, as lines of the simulator's log.
    std::vector<std::string> takeEvents();

  private:
    void handleLine(const std::string& raw, bool tooLong, TimePoint now, LoggerReply& reply);
    bool dispatch(const std::vector<std::string_view>& tokens, TimePoint now, LoggerReply& reply);
    bool applyPlan(const std::vector<std::string_view>& tokens, TimePoint now, LoggerReply& reply);
    void startDownload(LoggerReply& reply);
    void stopDownload(const char* why);
    void startLive(TimePoint now);
    void stopLive();
    void noteSilence();
    LoggerLine render(std::string payload, LineKind kind);
    std::string garbageLine();
    std::string lineEnd() const;
    std::string identificationLine() const;
    std::string statusLine() const;
    std::string recordLine(uint32_t index) const;
    void note(std::string text);

    const Config config_;
    std::string modelCode_;
    LoggerState state_;
    DeviceClock clock_;
    std::vector<std::string> events_;

    std::string rxLine_;
    bool rxOverflow_ = false;
    uint64_t lineCounter_ = 0;
    uint64_t rng_;

    bool downloadActive_ = false;
    uint32_t downloadTotal_ = 0;
    uint32_t downloadGenerated_ = 0;
    uint32_t downloadWritten_ = 0;
    uint32_t downloadEpoch_ = 0;

    bool liveActive_ = false;
    uint32_t liveIndex_ = 0;
    TimePoint liveNext_{};
    std::chrono::milliseconds livePeriod_{1000};
};

// Bytes made readable for a log line: printable ASCII as it is, anything else as \xNN.
std::string escapeBytes(std::string_view text);

}  // namespace meltrix::sim
