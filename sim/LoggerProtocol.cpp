// The logger's commands, answers, records and live readings, and the wire faults that change
// their bytes.
#include "sim/LoggerProtocol.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <utility>

namespace meltrix::sim {

namespace {

constexpr size_t maxCommandLine = 1024;  // a longer host line is ignored whole

// The longest value, the smallest int64_t, takes 20 characters. to_chars writes no terminating
// zero, so the end comes from the returned pointer.
std::string number(int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Filled from the right with the low 16 bits, padded with zeros: 0x5 gives "0005". Higher bits are
// dropped, so statusLine passes a 32-bit value in two halves.
std::string hex4(uint32_t value) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string out(4, '0');
    for (int i = 3; i >= 0; --i) {
        out[static_cast<size_t>(i)] = hexDigits[value & 0x0F];
        value >>= 4;
    }
    return out;
}

// Whole token as a decimal integer with optional minus sign, within [low, high].
bool parseInteger(std::string_view token, int64_t low, int64_t high, int64_t& value) {
    if (token.empty()) {
        return false;
    }
    int64_t parsed = 0;
    // from_chars skips no blanks and takes no plus sign, so "+5" is refused. It stops quietly at
    // the first foreign character, hence the test below that it reached the end, which refuses
    // "12x". On failure the caller's value is left untouched.
    const auto result = std::from_chars(token.data(), token.data() + token.size(), parsed);
    if (result.ec != std::errc() || result.ptr != token.data() + token.size() || parsed < low ||
        parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

bool parseInt32(std::string_view token, int32_t& value) {
    int64_t parsed = 0;
    if (!parseInteger(token, INT32_MIN, INT32_MAX, parsed)) {
        return false;
    }
    value = static_cast<int32_t>(parsed);
    return true;
}

// The tokens are views into the line, so the line must outlive them. Line feeds count as blanks,
// which lets a host end its lines with "\r\n": the feed lands at the front of the next line and
// vanishes here.
std::vector<std::string_view> splitTokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t start = line.find_first_not_of(" \t\n", pos);
        if (start == std::string_view::npos) {
            break;
        }
        size_t end = line.find_first_of(" \t\n", start);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        tokens.push_back(line.substr(start, end - start));
        pos = end;
    }
    return tokens;
}

// A SplitMix64 step: the state advances by a constant and a mixed copy is returned, so the same
// starting state gives the same sequence on each run.
uint64_t nextRandom(uint64_t& state) {
    state += 0x9E3779B97F4A7C15ull;
    uint64_t x = state;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Counts the five lowest bits only: mask 0x07 gives 3, and 0x20 gives 0.
int channelCount(int32_t mask) {
    return std::popcount(static_cast<uint32_t>(mask) & 0x1Fu);
}

}  // namespace

std::string escapeBytes(std::string_view text) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is doubled so that an escaped byte can be told from the same characters
        // received as text. A carriage return comes out as \x0D.
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += hexDigits[byte >> 4];
            out += hexDigits[byte & 0x0F];
        }
    }
    return out;
}

void LoggerState::reset(const Config& config) {
    *this = LoggerState{};
    const ModelInfo* model = modelInfo(config.deviceType);
    loggerId = config.loggerId;
    status.interval = config.interval;
    status.unit = config.unit;
    status.start = config.start;
    // A configured mask wins, then the model's channel set; an unknown device type falls back to
    // the first two channels.
    status.mask = config.mask.value_or(model != nullptr ? model->channelSet : 0x03);
    // The status counts single values, not records: 1000 held records with mask 0x03 are reported
    // as 2000 points.
    status.points = static_cast<int32_t>(heldRecords(config.points, status.mask) *
                                         static_cast<uint32_t>(channelCount(status.mask)));
}

std::string LoggerLine::bytes() const {
    std::string out = text;
    // The extra lines follow the line's own text, so injected junk never splits a genuine line.
    for (const std::string& line : extra) {
        out += line;
    }
    return out;
}

std::string LoggerReply::bytes() const {
    std::string out;
    for (const LoggerLine& line : lines) {
        out += line.bytes();
    }
    return out;
}

int64_t DeviceClock::read(std::chrono::steady_clock::time_point now) const {
    // Counted from the moment the clock was set, so rounding does not pile up between reads; 2.9
    // seconds after setting, it has advanced by 2.
    return value + std::chrono::duration_cast<std::chrono::seconds>(now - at).count();
}

// The generator is seeded from the configuration, so a run with the same seed and the same calls
// repeats its garbage lines exactly.
LoggerProtocol::LoggerProtocol(Config config, int64_t deviceTime, TimePoint now)
    : config_(std::move(config)), clock_{deviceTime, now}, rng_(uint64_t{config_.seed} * 0x51ED27u + 7) {
    state_.reset(config_);
    const ModelInfo* model = modelInfo(config_.deviceType);
    modelCode_ = !config_.modelCode.empty() ? config_.modelCode : (model != nullptr ? model->modelCode : "");
}

std::vector<std::string> LoggerProtocol::takeEvents() {
    // Hands the events over and leaves the list empty, so each is delivered once.
    return std::exchange(events_, {});
}

void LoggerProtocol::note(std::string text) {
    events_.push_back(std::move(text));
}

// ---- input --------------------------------------------------------------------------------------

LoggerReply LoggerProtocol::receive(std::string_view bytes, TimePoint now) {
    // Bytes may arrive in pieces of any size: an unfinished line waits in rxLine_ for the next
    // call, and several complete lines in one call share one reply. Just the carriage return ends
    // a line.
    LoggerReply reply;
    for (const char c : bytes) {
        if (c == '\r') {
            const std::string line = std::move(rxLine_);
            const bool tooLong = rxOverflow_;
            rxLine_.clear();
            rxOverflow_ = false;
            handleLine(line, tooLong, now, reply);
        } else if (rxLine_.size() < maxCommandLine) {
            rxLine_ += c;
        } else {
            // The first 1024 bytes are kept for the event text and the rest are dropped; the flag
            // makes handleLine ignore the line once its end arrives.
            rxOverflow_ = true;
        }
    }
    return reply;
}

void LoggerProtocol::handleLine(const std::string& raw, bool tooLong, TimePoint now, LoggerReply& reply) {
    ++state_.commandLines;
    reply.commands.push_back(raw);
    note("RX " + escapeBytes(raw) + (tooLong ? "..." : ""));
    const std::vector<std::string_view> tokens = splitTokens(raw);
    // The order protects dispatch: a cut line could still look like a valid command, and dispatch
    // reads the first token without checking that there is one.
    if (tooLong || tokens.empty() || !dispatch(tokens, now, reply)) {
        ++state_.ignoredLines;
        note(tooLong ? "IGNORED (line too long)" : "IGNORED " + escapeBytes(raw));
    }
}

bool LoggerProtocol::dispatch(const std::vector<std::string_view>& tokens, TimePoint now,
                              LoggerReply& reply) {
    const std::string_view command = tokens[0];
    const size_t arguments = tokens.size() - 1;
    if (command == "I" && arguments == 0) {
        reply.lines.push_back(render(identificationLine(), LineKind::answer));
    } else if (command == "M" && arguments == 0) {
        reply.lines.push_back(render(statusLine(), LineKind::answer));
    } else if (command == "D" && arguments == 0) {
        startDownload(reply);
    } else if (command == "Q" && arguments == 0) {
        stopDownload("Q");
        stopLive();
        // Set even when nothing was running.
        reply.dropStream = true;
    } else if (command == "S" && arguments == 5) {
        return applyPlan(tokens, now, reply);
    } else if (command == "C" && arguments == 1) {
        int64_t value = 0;
        // The range covers 32-bit values written either as signed or as unsigned numbers.
        if (!parseInteger(tokens[1], INT32_MIN, UINT32_MAX, value)) {
            return false;
        }
        clock_ = {value, now};
        state_.clockValue = value;
        ++state_.clockSetCount;
        note("CLOCK " + number(value));
    } else if (command == "J" && arguments == 2) {
        int32_t sleep = 0;
        if (!parseInt32(tokens[2], sleep)) {
            return false;
        }
        // Copied because the token is a view into the received line, which does not outlive this
        // call.
        state_.loggerId = std::string(tokens[1]);
        state_.sleepMode = sleep;
        ++state_.idSetCount;
        note("ID " + escapeBytes(state_.loggerId) + " sleep=" + number(sleep));
    } else if (command == "A" && arguments == 5) {
        // Parsed into a local first, so a bad fifth argument does not leave half of the new alarms
        // in force.
        AlarmSettings alarms;
        if (!parseInt32(tokens[1], alarms.mask) || !parseInt32(tokens[2], alarms.ch1High) ||
            !parseInt32(tokens[3], alarms.ch1Low) || !parseInt32(tokens[4], alarms.ch2High) ||
            !parseInt32(tokens[5], alarms.ch2Low)) {
            return false;
        }
        state_.alarms = alarms;
        ++state_.alarmSetCount;
        note("ALARM mask=" + number(alarms.mask) + " h1=" + number(alarms.ch1High) + " l1=" +
             number(alarms.ch1Low) + " h2=" + number(alarms.ch2High) + " l2=" + number(alarms.ch2Low));
    } else {
        return false;
    }
    return true;
}

bool LoggerProtocol::applyPlan(const std::vector<std::string_view>& tokens, TimePoint now,
                               LoggerReply& reply) {
    RecordingPlan plan;
    int64_t start = 0;
    if (!parseInt32(tokens[1], plan.interval) || tokens[2].size() != 1 ||
        !parseInteger(tokens[3], INT32_MIN, UINT32_MAX, start) ||
        !parseInt32(tokens[4], plan.pointsThousands) || plan.pointsThousands < 0 ||
        !parseInt32(tokens[5], plan.mask)) {
        return false;
    }
    // Up to 20 the number is a start mode and must be a known one; above that it is a moment in
    // time. Negative numbers get through the parsing but are refused here.
    if (start <= 20 && start != 1 && start != 2 && start != 3 && start != 5) {
        return false;
    }
    plan.unit = tokens[2][0];
    plan.start = start;
    // Must be stored before startLive runs, since that takes its period from state_.plan.
    state_.plan = plan;
    ++state_.planSetCount;
    note("PLAN interval=" + number(plan.interval) + " unit=" + std::string(1, plan.unit) +
         " start=" + number(plan.start) + " points=" + number(int64_t{plan.pointsThousands} * 1000) +
         " mask=" + number(plan.mask));
    stopDownload("S");
    stopLive();
    reply.dropStream = true;
    // Mode 2 goes straight to live readings and leaves the status as it was, so M still describes
    // the earlier recording.
    if (start == 2) {
        startLive(now);
        return true;
    }
    // The logger now reports the new plan as if its memory were already full of it.
    LoggerStatus status;
    // Multiplied in 64 bits and then capped: 3000000 thousands would be 3000000000, beyond
    // int32_t.
    const int64_t points = std::min<int64_t>(int64_t{plan.pointsThousands} * 1000, INT32_MAX);
    status.points = static_cast<int32_t>(heldRecords(static_cast<int32_t>(points), plan.mask) *
                                         static_cast<uint32_t>(channelCount(plan.mask)));
    status.interval = plan.interval;
    status.unit = plan.unit;
    // A date start is reported as given; modes 1, 3 and 5 report the device clock at the time of
    // the command.
    status.start = static_cast<uint32_t>(start > 20 ? start : clock_.read(now));
    status.mask = plan.mask;
    state_.status = status;
    note("STATUS points=" + number(status.points) + " interval=" + number(status.interval) + " unit=" +
         std::string(1, status.unit) + " start=" + number(status.start) + " mask=" + number(status.mask));
    return true;
}

// ---- download -----------------------------------------------------------------------------------

void LoggerProtocol::startDownload(LoggerReply& reply) {
    stopLive();
    reply.dropStream = true;
    downloadActive_ = true;
    // render stamps this number on its lines, so those of an earlier download can be told from
    // those of the current one.
    ++downloadEpoch_;
    downloadTotal_ = heldRecords(state_.status.points, state_.status.mask);
    // Two counts run side by side: records made by nextRecord, and records reported as written
    // through sent. The first can be ahead of the second.
    downloadGenerated_ = 0;
    downloadWritten_ = 0;
    state_.downloading = true;
    state_.downloadStalled = false;
    ++state_.downloadCount;
    state_.recordsSent = 0;
    note("DOWNLOAD start records=" + number(downloadTotal_));
    // Needed for a silence after 0 records: none will be made, so nextRecord would never announce
    // it.
    noteSilence();
}

void LoggerProtocol::stopDownload(const char* why) {
    // Without a running download there is no event either, so this may be called freely before
    // starting something else.
    if (!downloadActive_) {
        return;
    }
    downloadActive_ = false;
    state_.downloading = false;
    state_.downloadStalled = false;
    note(std::string("DOWNLOAD stop (") + why + ") records=" + number(downloadWritten_));
}

uint32_t LoggerProtocol::recordsToMake() const {
    const int silenceAfter = config_.faults.silenceAfter;
    // A negative setting means no silence. With 100 records in total, a setting of 10 gives 10 and
    // a setting of 500 gives 100.
    return silenceAfter >= 0 ? std::min(downloadTotal_, static_cast<uint32_t>(silenceAfter)) : downloadTotal_;
}

// Does not check the limit itself; the number of calls per download has to be held to
// recordsToMake.
LoggerLine LoggerProtocol::nextRecord() {
    LoggerLine line = render(recordLine(downloadGenerated_), LineKind::stream);
    line.records = 1;
    // Counted before noteSilence, which compares the number of records already made.
    ++downloadGenerated_;
    noteSilence();
    return line;
}

// A logger set to fall silent says so once it has made its last record.
void LoggerProtocol::noteSilence() {
    const int silenceAfter = config_.faults.silenceAfter;
    // Silence at or beyond the total is no silence, as the download then simply completes. The
    // stalled flag keeps the event from being noted twice.
    if (downloadActive_ && silenceAfter >= 0 && downloadGenerated_ == static_cast<uint32_t>(silenceAfter) &&
        downloadGenerated_ < downloadTotal_ && !state_.downloadStalled) {
        state_.downloadStalled = true;
        note("DOWNLOAD silent after=" + number(downloadGenerated_));
    }
}

void LoggerProtocol::sent(uint32_t records, uint32_t liveLines) {
    downloadWritten_ += records;
    state_.recordsSent = downloadWritten_;
    state_.liveLinesSent += liveLines;
    // Completion depends on records written, not made. A stalled download never reaches its total,
    // so it stays active until Q, S, a new D or a lost line ends it. An empty download is finished
    // by the first call, even one that reports zero records.
    if (downloadActive_ && downloadWritten_ >= downloadTotal_) {
        downloadActive_ = false;
        state_.downloading = false;
        note("DOWNLOAD done records=" + number(downloadTotal_));
    }
}

// ---- live readings ------------------------------------------------------------------------------

void LoggerProtocol::startLive(TimePoint now) {
    liveActive_ = true;
    liveIndex_ = 0;
    // The configured period wins; otherwise the plan's interval in seconds is used, raised to at
    // least 1. An interval of 0 thus gives 1000 ms instead of a period of zero.
    const int64_t periodMs = config_.livePeriodMs > 0
                                 ? config_.livePeriodMs
                                 : int64_t{std::max(state_.plan.interval, int32_t{1})} * 1000;
    livePeriod_ = std::chrono::milliseconds(periodMs);
    // The first reading comes one full period after the start, not at once.
    liveNext_ = now + livePeriod_;
    state_.live = true;
    state_.liveLinesSent = 0;
    note("LIVE start period_ms=" + number(periodMs));
}

void LoggerProtocol::stopLive() {
    if (!liveActive_) {
        return;
    }
    liveActive_ = false;
    state_.live = false;
    // Reports the readings made, which can differ from state_.liveLinesSent, the number reported
    // as written.
    note("LIVE stop lines=" + number(liveIndex_));
}

std::optional<LoggerProtocol::TimePoint> LoggerProtocol::nextLiveAt() const {
    return liveActive_ ? std::optional<TimePoint>(liveNext_) : std::nullopt;
}

std::optional<LoggerLine> LoggerProtocol::liveLine(TimePoint now, bool room) {
    if (!liveActive_ || now < liveNext_) {
        return std::nullopt;
    }
    std::optional<LoggerLine> line;
    // Without room the reading is skipped, not queued: the index stays, but the schedule below
    // still moves on.
    if (room) {
        std::string text = "v";
        for (const int32_t field : liveFields(config_, liveIndex_)) {
            text += ' ';
            text += number(field);
        }
        line = render(std::move(text), LineKind::stream);
        line->live = 1;
        ++liveIndex_;
    }
    // Stepping from the due time keeps the rhythm when a call is slightly late: due at 5000 ms
    // with a period of 1000 and called at 5300, the next is due at 6000. Called at 7200, that
    // moment has passed too, so it becomes 8200 and the missed readings are not made up.
    liveNext_ += livePeriod_;
    if (liveNext_ <= now) {
        liveNext_ = now + livePeriod_;
    }
    return line;
}

// Forgets the half-received command and ends both kinds of transfer without noting any event.
// Identifier, clock, plan, alarms and status survive, as does the event list.
void LoggerProtocol::lineLost() {
    rxLine_.clear();
    rxOverflow_ = false;
    downloadActive_ = false;
    liveActive_ = false;
    state_.downloading = false;
    state_.downloadStalled = false;
    state_.live = false;
}

// ---- output -------------------------------------------------------------------------------------

std::string LoggerProtocol::identificationLine() const {
    return "i " + state_.loggerId + " " + modelCode_ + " " + config_.version;
}

std::string LoggerProtocol::statusLine() const {
    // The start time goes out as two groups of four hex digits, high half first: 0x12345678
    // becomes "1234 5678".
    const LoggerStatus& s = state_.status;
    // An announced count from the faults changes this answer only; startDownload still works from
    // the points in the status.
    return "m " + number(config_.faults.announcedPoints.value_or(s.points)) + " " + number(s.interval) + " " +
           std::string(1, s.unit) + " " + hex4(s.start >> 16) + " " + hex4(s.start & 0xFFFFu) + " " +
           number(s.mask);
}

std::string LoggerProtocol::recordLine(uint32_t index) const {
    std::string line = config_.faults.apostropheRecords ? "'" : "d";
    const RawFields fields = recordFields(config_, index);
    for (size_t bit = 0; bit < fields.size(); ++bit) {
        // Bit n of the mask selects field n, so mask 0x05 writes fields 0 and 2 with no gap
        // between them.
        if ((static_cast<uint32_t>(state_.status.mask) & (1u << bit)) != 0) {
            line += ' ';
            line += number(fields[bit]);
        }
    }
    return line;
}

std::string LoggerProtocol::lineEnd() const {
    return config_.faults.lineFeedAfterCr ? "\r\n" : "\r";
}

std::string LoggerProtocol::garbageLine() {
    // Random bytes that can never form a keyword token, closed by a carriage return so that the
    // following line stays intact.
    static constexpr std::string_view excluded("\r\n \t>imdv'", 10);
    std::string line;
    // Gives a length of 1 to 40. Excluded bytes are drawn again, so the loop may take more draws
    // than the length.
    const size_t length = 1 + nextRandom(rng_) % 40;
    while (line.size() < length) {
        const char c = static_cast<char>(nextRandom(rng_) & 0xFF);
        if (excluded.find(c) == std::string_view::npos) {
            line += c;
        }
    }
    return line;
}

LoggerLine LoggerProtocol::render(std::string payload, LineKind kind) {
    const Faults& f = config_.faults;
    LoggerLine line;
    line.kind = kind;
    line.download = downloadEpoch_;
    if (f.overlongTokenLength > 0) {
        // Added before the line end, so the long token belongs to the genuine line and follows its
        // regular fields.
        payload += ' ';
        payload.append(static_cast<size_t>(f.overlongTokenLength), 'x');
    }
    line.text = std::move(payload) + lineEnd();
    ++lineCounter_;
    if (f.garbageEvery > 0 && lineCounter_ % static_cast<uint64_t>(f.garbageEvery) == 0) {
        line.extra.push_back(garbageLine() + lineEnd());
    }
    if (f.overlongLineEvery > 0 && lineCounter_ % static_cast<uint64_t>(f.overlongLineEvery) == 0) {
        // Upper-case hex digits only: no piece of it can be a keyword.
        static constexpr std::string_view pattern = "0123456789ABCDEF";
        std::string junk;
        junk.reserve(static_cast<size_t>(f.overlongLineLength));
        while (junk.size() < static_cast<size_t>(f.overlongLineLength)) {
            // Repeats the pattern up to the wanted length: 20 characters are the 16 digits
            // followed by "0123".
            junk += pattern[junk.size() % pattern.size()];
        }
        line.extra.push_back(junk + lineEnd());
    }
    return line;
}

}  // namespace meltrix::sim
