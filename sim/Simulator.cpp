// The simulator's thread: reads host commands from the pty master, answers them, streams records
// and live readings, and misbehaves where the configuration asks it to.
#include "sim/Simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>

namespace meltrix::sim {

namespace {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;

constexpr size_t maxCommandLine = 1024;          // a longer host line is ignored whole
constexpr size_t keptReceivedBytes = 16u << 20;  // received() keeps this much; the count goes on
constexpr size_t keptLines = 100000;             // same for commandLines() and events()
constexpr size_t lowWater = 4096;                // download lines are made no further ahead
constexpr double throttleChunkSeconds = 0.01;    // write at most ~100 times a second
constexpr double throttleBurstSeconds = 0.05;    // credit a stalled line may catch up with
constexpr auto ioBackoff = std::chrono::milliseconds(20);
constexpr auto ptyRetry = std::chrono::milliseconds(500);
// A fault hang-up waits until the program has read what was sent, but not for ever.
constexpr auto hangupDrainLimit = std::chrono::milliseconds(200);
constexpr auto hangupDrainPoll = std::chrono::milliseconds(5);
// A full pty does not always wake a writer waiting for POLLOUT once the other side has read:
// writing is tried again after this long whatever poll says.
constexpr auto fullPtyRetry = std::chrono::milliseconds(10);

enum class SegmentKind { answer, stream };

// A piece of output written with one or more write() calls.
struct Segment {
    std::string bytes;
    size_t offset = 0;
    int pauseAfterMs = 0;
    bool atomic = false;  // one write() once the throttle allows all of it
    SegmentKind kind = SegmentKind::answer;
    uint64_t group = 0;  // the segments of one line (or one burst) share a group
    uint32_t recordsDone = 0;
    uint32_t downloadEpoch = 0;  // which download the records belong to
    uint32_t liveDone = 0;
};

struct Piece {
    std::string bytes;
    int pauseAfterMs = 0;
};

std::string escape(std::string_view text) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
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

std::string number(int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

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

int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The host's local wall-clock time as device time, which a fresh logger's clock starts from.
int64_t hostDeviceTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return 0;
    }
    const int64_t days =
        daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) - daysFromCivil(2010, 1, 1);
    return days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

uint64_t nextRandom(uint64_t& state) {
    state += 0x9E3779B97F4A7C15ull;
    uint64_t x = state;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

int channelCount(int32_t mask) {
    return std::popcount(static_cast<uint32_t>(mask) & 0x1Fu);
}

}  // namespace

void SimulatorState::reset(const Config& config) {
    *this = SimulatorState{};
    const ModelInfo* model = modelInfo(config.deviceType);
    loggerId = config.loggerId;
    status.interval = config.interval;
    status.unit = config.unit;
    status.start = config.start;
    status.mask = config.mask.value_or(model != nullptr ? model->channelSet : 0x03);
    status.points = static_cast<int32_t>(heldRecords(config.points, status.mask) *
                                         static_cast<uint32_t>(channelCount(status.mask)));
}

struct Simulator::Impl {
    explicit Impl(Config c) : config(std::move(c)), rng(uint64_t{config.seed} * 0x51ED27u + 7) {
        state.reset(config);
        const ModelInfo* model = modelInfo(config.deviceType);
        modelCode = !config.modelCode.empty() ? config.modelCode : (model != nullptr ? model->modelCode : "");
        clockBase = hostDeviceTime();
        clockBaseAt = SteadyClock::now();
    }

    ~Impl() { stop(); }

    const Config config;
    std::string modelCode;

    // Shared with the API's threads; guarded by mutex.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    SimulatorState state;
    std::string receivedBytes;
    std::vector<std::string> lines;
    std::vector<std::string> eventLines;
    std::FILE* log = nullptr;
    int64_t clockBase = 0;
    TimePoint clockBaseAt;

    std::thread worker;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::atomic<bool> stopping{false};
    std::atomic<bool> hangUpRequested{false};
    bool started = false;

    // Owned by the worker thread once it runs.
    int master = -1;
    int keptSlave = -1;  // keeps the line up while the program closes and reopens the slave
    std::string currentPath;
    std::string rxLine;
    bool rxOverflow = false;
    std::deque<Segment> out;
    size_t queuedBytes = 0;
    uint64_t groupCounter = 0;
    uint64_t startedGroup = 0;
    TimePoint pauseUntil{};
    TimePoint throttleBase{};
    double throttleSent = 0;
    std::optional<TimePoint> writeWaitUntil;
    bool wantPollOut = false;
    TimePoint ioBackoffUntil{};
    uint64_t lineCounter = 0;
    uint64_t rng;

    bool downloadActive = false;
    uint32_t downloadTotal = 0;
    uint32_t downloadGenerated = 0;
    uint32_t downloadWritten = 0;
    uint32_t downloadEpoch = 0;
    bool hangupUsed = false;
    bool hangupDue = false;
    TimePoint hangupDeadline{};

    bool liveActive = false;
    uint32_t liveIndex = 0;
    TimePoint liveNext{};
    std::chrono::milliseconds livePeriod{1000};

    bool comeBackPending = false;
    TimePoint comeBackAt{};

    // ---- shared-state helpers -------------------------------------------------------------------

    template <class Change>
    void update(Change&& change) {
        {
            std::lock_guard lock(mutex);
            change(state);
        }
        changed.notify_all();
    }

    void note(const std::string& text) {
        std::lock_guard lock(mutex);
        if (eventLines.size() < keptLines) {
            eventLines.push_back(text);
        }
        if (log != nullptr) {
            std::fputs(text.c_str(), log);
            std::fputc('\n', log);
            std::fflush(log);
        }
    }

    int64_t deviceNow() const {
        std::lock_guard lock(mutex);
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::seconds>(SteadyClock::now() - clockBaseAt);
        return clockBase + elapsed.count();
    }

    // ---- pty and link ---------------------------------------------------------------------------

    bool openPty(std::string& error) {
        int newMaster = -1;
        int newSlave = -1;
        if (::openpty(&newMaster, &newSlave, nullptr, nullptr, nullptr) != 0) {
            error = std::string("openpty failed: ") + std::strerror(errno);
            return false;
        }
        termios mode{};
        for (const int fd : {newMaster, newSlave}) {
            if (::tcgetattr(fd, &mode) == 0) {
                ::cfmakeraw(&mode);
                mode.c_cflag |= CLOCAL | CREAD;
                ::tcsetattr(fd, TCSANOW, &mode);
            }
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        ::fcntl(newMaster, F_SETFL, ::fcntl(newMaster, F_GETFL) | O_NONBLOCK);
        char name[256] = {};
        if (::ttyname_r(newSlave, name, sizeof name) != 0) {
            error = "cannot name the pty slave";
            ::close(newMaster);
            ::close(newSlave);
            return false;
        }
        master = newMaster;
        keptSlave = newSlave;
        currentPath = name;
        return true;
    }

    // Tells the world only once the link is in place too, so a waiting test can use it at once.
    void publishPty() {
        note("PTY " + currentPath);
        update([&](SimulatorState& s) {
            s.slavePath = currentPath;
            s.connected = true;
            ++s.ptyGeneration;
        });
    }

    bool placeLink(std::string& error) {
        if (config.link.empty()) {
            return true;
        }
        struct stat info {};
        if (::lstat(config.link.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
            error = config.link + " exists and is not a symbolic link; not replacing it";
            return false;
        }
        // Build the link beside its final name and rename it over, so no reader sees it missing.
        const std::string temporary = config.link + ".tmp" + number(::getpid());
        ::unlink(temporary.c_str());
        if (::symlink(currentPath.c_str(), temporary.c_str()) != 0 ||
            ::rename(temporary.c_str(), config.link.c_str()) != 0) {
            error = "cannot create link " + config.link + ": " + std::strerror(errno);
            ::unlink(temporary.c_str());
            return false;
        }
        note("LINK " + config.link + " -> " + currentPath);
        return true;
    }

    void removeLink() {
        if (config.link.empty() || currentPath.empty()) {
            return;
        }
        char target[512] = {};
        const ssize_t length = ::readlink(config.link.c_str(), target, sizeof target - 1);
        if (length > 0 && std::string_view(target, static_cast<size_t>(length)) == currentPath) {
            ::unlink(config.link.c_str());
        }
    }

    void closePty() {
        if (master >= 0) {
            ::close(master);
            master = -1;
        }
        if (keptSlave >= 0) {
            ::close(keptSlave);
            keptSlave = -1;
        }
    }

    // True while bytes written to the master wait unread on the slave side. Closing the master
    // throws such bytes away. FIONREAD is not enough: it misses bytes the kernel has not yet moved
    // from its pty buffer into the line discipline, and under load those are lost; poll() moves
    // them first.
    bool unreadBySlave() const {
        if (keptSlave < 0) {
            return false;
        }
        pollfd p{keptSlave, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
    }

    void hangUp(TimePoint now) {
        hangupDue = false;
        removeLink();
        closePty();
        currentPath.clear();
        out.clear();
        queuedBytes = 0;
        rxLine.clear();
        rxOverflow = false;
        pauseUntil = TimePoint{};
        downloadActive = false;
        liveActive = false;
        update([](SimulatorState& s) {
            s.slavePath.clear();
            s.connected = false;
            ++s.hangups;
            s.downloading = false;
            s.downloadStalled = false;
            s.live = false;
        });
        note("HANGUP");
        if (config.faults.comeBackAfterMs >= 0) {
            comeBackPending = true;
            comeBackAt = now + std::chrono::milliseconds(config.faults.comeBackAfterMs);
        }
    }

    void comeBack(TimePoint now) {
        std::string error;
        if (!openPty(error)) {
            note("PTY failed: " + error);
            comeBackAt = now + ptyRetry;
            return;
        }
        comeBackPending = false;
        if (!placeLink(error)) {
            note("LINK failed: " + error);
        }
        publishPty();
        if (config.onNewPty) {
            config.onNewPty(currentPath);
        }
    }

    // ---- output ---------------------------------------------------------------------------------

    std::string garbageLine() {
        // Random bytes that can never form a keyword token, closed by a carriage return so that the
        // following line stays intact.
        static constexpr std::string_view excluded("\r\n \t>imdv'", 10);
        std::string line;
        const size_t length = 1 + nextRandom(rng) % 40;
        while (line.size() < length) {
            const char c = static_cast<char>(nextRandom(rng) & 0xFF);
            if (excluded.find(c) == std::string_view::npos) {
                line += c;
            }
        }
        return line;
    }

    std::string lineEnd() const { return config.faults.lineFeedAfterCr ? "\r\n" : "\r"; }

    std::vector<Piece> render(std::string payload) {
        const Faults& f = config.faults;
        if (f.overlongTokenLength > 0) {
            payload += ' ';
            payload.append(static_cast<size_t>(f.overlongTokenLength), 'x');
        }
        payload += lineEnd();
        std::vector<Piece> pieces;
        const size_t count = std::min(static_cast<size_t>(std::max(f.splitPieces, 1)), payload.size());
        size_t begin = 0;
        for (size_t i = 0; i < count; ++i) {
            const size_t end = payload.size() * (i + 1) / count;
            pieces.push_back({payload.substr(begin, end - begin), i + 1 < count ? f.splitPauseMs : 0});
            begin = end;
        }
        ++lineCounter;
        if (f.garbageEvery > 0 && lineCounter % static_cast<uint64_t>(f.garbageEvery) == 0) {
            pieces.push_back({garbageLine() + lineEnd(), 0});
        }
        if (f.overlongLineEvery > 0 && lineCounter % static_cast<uint64_t>(f.overlongLineEvery) == 0) {
            // Upper-case hex digits only: no piece of it can be a keyword.
            static constexpr std::string_view pattern = "0123456789ABCDEF";
            std::string junk;
            junk.reserve(static_cast<size_t>(f.overlongLineLength));
            while (junk.size() < static_cast<size_t>(f.overlongLineLength)) {
                junk += pattern[junk.size() % pattern.size()];
            }
            pieces.push_back({junk + lineEnd(), 0});
        }
        return pieces;
    }

    void enqueue(Segment segment) {
        queuedBytes += segment.bytes.size();
        out.push_back(std::move(segment));
    }

    void emitLine(std::string payload, SegmentKind kind, uint32_t records, uint32_t live) {
        const uint64_t group = ++groupCounter;
        std::vector<Piece> pieces = render(std::move(payload));
        for (size_t i = 0; i < pieces.size(); ++i) {
            Segment segment;
            segment.bytes = std::move(pieces[i].bytes);
            segment.pauseAfterMs = pieces[i].pauseAfterMs;
            segment.kind = kind;
            segment.group = group;
            if (i + 1 == pieces.size()) {
                segment.recordsDone = records;
                segment.downloadEpoch = downloadEpoch;
                segment.liveDone = live;
            }
            enqueue(std::move(segment));
        }
    }

    // Drops stream output not yet begun; a line already on its way is finished, not cut.
    void dropStream() {
        std::deque<Segment> kept;
        queuedBytes = 0;
        for (Segment& segment : out) {
            if (segment.kind == SegmentKind::answer || segment.group == startedGroup) {
                queuedBytes += segment.bytes.size() - segment.offset;
                kept.push_back(std::move(segment));
            }
        }
        out = std::move(kept);
    }

    std::string recordLine(uint32_t index) const {
        std::string line = config.faults.apostropheRecords ? "'" : "d";
        const RawFields fields = recordFields(config, index);
        for (size_t bit = 0; bit < fields.size(); ++bit) {
            if ((static_cast<uint32_t>(state.status.mask) & (1u << bit)) != 0) {
                line += ' ';
                line += number(fields[bit]);
            }
        }
        return line;
    }

    std::string identificationLine() const {
        return "i " + state.loggerId + " " + modelCode + " " + config.version;
    }

    std::string statusLine() const {
        const LoggerStatus& s = state.status;
        return "m " + number(config.faults.announcedPoints.value_or(s.points)) + " " + number(s.interval) +
               " " + std::string(1, s.unit) + " " + hex4(s.start >> 16) + " " + hex4(s.start & 0xFFFFu) +
               " " + number(s.mask);
    }

    uint32_t downloadLimit() const {
        uint32_t limit = downloadTotal;
        const Faults& f = config.faults;
        if (f.silenceAfter >= 0) {
            limit = std::min(limit, static_cast<uint32_t>(f.silenceAfter));
        }
        // Also while a hang-up waits for the peer to drain: nothing more may go out before it.
        if (f.hangupAfter >= 0 && (!hangupUsed || hangupDue)) {
            limit = std::min(limit, static_cast<uint32_t>(f.hangupAfter));
        }
        return limit;
    }

    void generate(TimePoint now) {
        if (liveActive && now >= liveNext) {
            if (queuedBytes < lowWater) {
                std::string line = "v";
                for (const int32_t field : liveFields(config, liveIndex)) {
                    line += ' ';
                    line += number(field);
                }
                emitLine(std::move(line), SegmentKind::stream, 0, 1);
                ++liveIndex;
            }
            liveNext += livePeriod;
            if (liveNext <= now) {
                liveNext = now + livePeriod;
            }
        }
        if (!downloadActive) {
            return;
        }
        const uint32_t limit = downloadLimit();
        const int burst = config.faults.burstLines;
        while (downloadGenerated < limit && queuedBytes < lowWater) {
            if (burst >= 2 && config.faults.splitPieces < 2) {
                const uint32_t count = std::min(static_cast<uint32_t>(burst), limit - downloadGenerated);
                Segment segment;
                segment.kind = SegmentKind::stream;
                segment.group = ++groupCounter;
                segment.atomic = true;
                segment.recordsDone = count;
                segment.downloadEpoch = downloadEpoch;
                for (uint32_t i = 0; i < count; ++i) {
                    for (Piece& piece : render(recordLine(downloadGenerated + i))) {
                        segment.bytes += piece.bytes;
                    }
                }
                downloadGenerated += count;
                enqueue(std::move(segment));
            } else {
                emitLine(recordLine(downloadGenerated), SegmentKind::stream, 1, 0);
                ++downloadGenerated;
            }
        }
        if (downloadGenerated == limit && limit < downloadTotal && config.faults.silenceAfter >= 0 &&
            limit == static_cast<uint32_t>(config.faults.silenceAfter) && !state.downloadStalled) {
            update([](SimulatorState& s) { s.downloadStalled = true; });
            note("DOWNLOAD silent after=" + number(limit));
        }
    }

    double throttleCredit(TimePoint now, double rate, size_t need) {
        const double cap = std::max(rate * throttleBurstSeconds, static_cast<double>(need));
        double credit = std::chrono::duration<double>(now - throttleBase).count() * rate - throttleSent;
        if (credit > cap) {
            // Idle time earns no more than a short burst, as on a real line.
            throttleBase = now;
            throttleSent = -cap;
            credit = cap;
        }
        return credit;
    }

    void flush(TimePoint now) {
        writeWaitUntil.reset();
        wantPollOut = false;
        const double rate = config.baud / 10.0;
        uint64_t written = 0;
        uint32_t recordsDone = 0;
        uint32_t liveDone = 0;
        while (!out.empty() && master >= 0) {
            if (now < pauseUntil) {
                writeWaitUntil = pauseUntil;
                break;
            }
            Segment& segment = out.front();
            const size_t remaining = segment.bytes.size() - segment.offset;
            size_t count = remaining;
            if (rate > 0) {
                const bool whole = segment.atomic && segment.offset == 0;
                const size_t chunk = std::max<size_t>(1, static_cast<size_t>(rate * throttleChunkSeconds));
                const size_t need = whole ? remaining : std::min(remaining, chunk);
                const double credit = throttleCredit(now, rate, need);
                if (credit < static_cast<double>(need)) {
                    const std::chrono::duration<double> wait((static_cast<double>(need) - credit) / rate);
                    writeWaitUntil = now + std::chrono::ceil<SteadyClock::duration>(wait);
                    break;
                }
                count = whole ? remaining : std::min(remaining, static_cast<size_t>(credit));
            }
            const ssize_t result = ::write(master, segment.bytes.data() + segment.offset, count);
            if (result < 0) {
                if (errno == EINTR) {
                    continue;
                }
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    wantPollOut = true;
                } else {
                    ioBackoffUntil = now + ioBackoff;
                    writeWaitUntil = ioBackoffUntil;
                }
                break;
            }
            const auto n = static_cast<size_t>(result);
            startedGroup = segment.group;
            throttleSent += static_cast<double>(n);
            written += n;
            segment.offset += n;
            queuedBytes -= n;
            if (segment.offset == segment.bytes.size()) {
                if (segment.pauseAfterMs > 0) {
                    pauseUntil = now + std::chrono::milliseconds(segment.pauseAfterMs);
                }
                // A line of an abandoned download may still finish; it does not count for the new one.
                if (segment.downloadEpoch == downloadEpoch) {
                    recordsDone += segment.recordsDone;
                }
                liveDone += segment.liveDone;
                out.pop_front();
            }
        }
        if (written == 0 && recordsDone == 0 && liveDone == 0) {
            return;
        }
        downloadWritten += recordsDone;
        const uint32_t sent = downloadWritten;
        update([&](SimulatorState& s) {
            s.bytesSent += written;
            s.recordsSent = sent;
            s.liveLinesSent += liveDone;
        });
    }

    void checkDownload(TimePoint now) {
        if (!downloadActive) {
            return;
        }
        const int hangupAfter = config.faults.hangupAfter;
        if (hangupAfter >= 0 && !hangupUsed && downloadWritten >= static_cast<uint32_t>(hangupAfter) &&
            downloadWritten < downloadTotal) {
            hangupUsed = true;
            hangupDue = true;
            hangupDeadline = now + hangupDrainLimit;
            return;
        }
        if (downloadWritten >= downloadTotal) {
            downloadActive = false;
            update([](SimulatorState& s) { s.downloading = false; });
            note("DOWNLOAD done records=" + number(downloadTotal));
        }
    }

    // ---- commands -------------------------------------------------------------------------------

    void stopDownload(const char* why) {
        if (!downloadActive) {
            return;
        }
        downloadActive = false;
        update([](SimulatorState& s) {
            s.downloading = false;
            s.downloadStalled = false;
        });
        note(std::string("DOWNLOAD stop (") + why + ") records=" + number(downloadWritten));
    }

    void stopLive() {
        if (!liveActive) {
            return;
        }
        liveActive = false;
        update([](SimulatorState& s) { s.live = false; });
        note("LIVE stop lines=" + number(liveIndex));
    }

    void startDownload() {
        stopLive();
        dropStream();
        downloadActive = true;
        ++downloadEpoch;
        downloadTotal = heldRecords(state.status.points, state.status.mask);
        downloadGenerated = 0;
        downloadWritten = 0;
        update([](SimulatorState& s) {
            s.downloading = true;
            s.downloadStalled = false;
            ++s.downloadCount;
            s.recordsSent = 0;
        });
        note("DOWNLOAD start records=" + number(downloadTotal));
    }

    void quit() {
        stopDownload("Q");
        stopLive();
        dropStream();
    }

    void startLive() {
        liveActive = true;
        liveIndex = 0;
        const int64_t periodMs = config.livePeriodMs > 0
                                     ? config.livePeriodMs
                                     : int64_t{std::max(state.plan.interval, int32_t{1})} * 1000;
        livePeriod = std::chrono::milliseconds(periodMs);
        liveNext = SteadyClock::now() + livePeriod;
        update([](SimulatorState& s) {
            s.live = true;
            s.liveLinesSent = 0;
        });
        note("LIVE start period_ms=" + number(periodMs));
    }

    bool applyPlan(const std::vector<std::string_view>& tokens) {
        RecordingPlan plan;
        int64_t start = 0;
        if (!parseInt32(tokens[1], plan.interval) || tokens[2].size() != 1 ||
            !parseInteger(tokens[3], INT32_MIN, UINT32_MAX, start) ||
            !parseInt32(tokens[4], plan.pointsThousands) || plan.pointsThousands < 0 ||
            !parseInt32(tokens[5], plan.mask)) {
            return false;
        }
        if (start <= 20 && start != 1 && start != 2 && start != 3 && start != 5) {
            return false;
        }
        plan.unit = tokens[2][0];
        plan.start = start;
        update([&](SimulatorState& s) {
            s.plan = plan;
            ++s.planSetCount;
        });
        note("PLAN interval=" + number(plan.interval) + " unit=" + std::string(1, plan.unit) +
             " start=" + number(plan.start) + " points=" + number(int64_t{plan.pointsThousands} * 1000) +
             " mask=" + number(plan.mask));
        stopDownload("S");
        stopLive();
        dropStream();
        if (start == 2) {
            startLive();
            return true;
        }
        // The logger now reports the new plan as if its memory were already full of it.
        LoggerStatus status;
        const int64_t points = std::min<int64_t>(int64_t{plan.pointsThousands} * 1000, INT32_MAX);
        status.points = static_cast<int32_t>(heldRecords(static_cast<int32_t>(points), plan.mask) *
                                             static_cast<uint32_t>(channelCount(plan.mask)));
        status.interval = plan.interval;
        status.unit = plan.unit;
        status.start = static_cast<uint32_t>(start > 20 ? start : deviceNow());
        status.mask = plan.mask;
        update([&](SimulatorState& s) { s.status = status; });
        note("STATUS points=" + number(status.points) + " interval=" + number(status.interval) + " unit=" +
             std::string(1, status.unit) + " start=" + number(status.start) + " mask=" + number(status.mask));
        return true;
    }

    bool dispatch(const std::vector<std::string_view>& tokens) {
        const std::string_view command = tokens[0];
        const size_t arguments = tokens.size() - 1;
        if (command == "I" && arguments == 0) {
            emitLine(identificationLine(), SegmentKind::answer, 0, 0);
        } else if (command == "M" && arguments == 0) {
            emitLine(statusLine(), SegmentKind::answer, 0, 0);
        } else if (command == "D" && arguments == 0) {
            startDownload();
        } else if (command == "Q" && arguments == 0) {
            quit();
        } else if (command == "S" && arguments == 5) {
            return applyPlan(tokens);
        } else if (command == "C" && arguments == 1) {
            int64_t value = 0;
            if (!parseInteger(tokens[1], INT32_MIN, UINT32_MAX, value)) {
                return false;
            }
            {
                std::lock_guard lock(mutex);
                clockBase = value;
                clockBaseAt = SteadyClock::now();
            }
            update([&](SimulatorState& s) {
                s.clockValue = value;
                ++s.clockSetCount;
            });
            note("CLOCK " + number(value));
        } else if (command == "J" && arguments == 2) {
            int32_t sleep = 0;
            if (!parseInt32(tokens[2], sleep)) {
                return false;
            }
            const std::string id(tokens[1]);
            update([&](SimulatorState& s) {
                s.loggerId = id;
                s.sleepMode = sleep;
                ++s.idSetCount;
            });
            note("ID " + escape(id) + " sleep=" + number(sleep));
        } else if (command == "A" && arguments == 5) {
            AlarmSettings alarms;
            if (!parseInt32(tokens[1], alarms.mask) || !parseInt32(tokens[2], alarms.ch1High) ||
                !parseInt32(tokens[3], alarms.ch1Low) || !parseInt32(tokens[4], alarms.ch2High) ||
                !parseInt32(tokens[5], alarms.ch2Low)) {
                return false;
            }
            update([&](SimulatorState& s) {
                s.alarms = alarms;
                ++s.alarmSetCount;
            });
            note("ALARM mask=" + number(alarms.mask) + " h1=" + number(alarms.ch1High) + " l1=" +
                 number(alarms.ch1Low) + " h2=" + number(alarms.ch2High) + " l2=" + number(alarms.ch2Low));
        } else {
            return false;
        }
        return true;
    }

    void handleLine(const std::string& raw, bool tooLong) {
        {
            std::lock_guard lock(mutex);
            ++state.commandLines;
            if (lines.size() < keptLines) {
                lines.push_back(raw);
            }
        }
        changed.notify_all();
        note("RX " + escape(raw) + (tooLong ? "..." : ""));
        const std::vector<std::string_view> tokens = splitTokens(raw);
        if (tooLong || tokens.empty() || !dispatch(tokens)) {
            update([](SimulatorState& s) { ++s.ignoredLines; });
            note(tooLong ? "IGNORED (line too long)" : "IGNORED " + escape(raw));
        }
    }

    void readInput(TimePoint now) {
        char buffer[4096];
        for (;;) {
            const ssize_t result = ::read(master, buffer, sizeof buffer);
            if (result < 0 && errno == EINTR) {
                continue;
            }
            if (result <= 0) {
                if (result == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                    // Should not happen while we hold a slave fd; back off instead of spinning.
                    ioBackoffUntil = now + ioBackoff;
                }
                return;
            }
            const auto n = static_cast<size_t>(result);
            {
                std::lock_guard lock(mutex);
                state.bytesReceived += n;
                const size_t room = keptReceivedBytes - std::min(keptReceivedBytes, receivedBytes.size());
                receivedBytes.append(buffer, std::min(n, room));
            }
            changed.notify_all();
            for (size_t i = 0; i < n && master >= 0; ++i) {
                if (buffer[i] == '\r') {
                    const std::string line = std::move(rxLine);
                    const bool tooLong = rxOverflow;
                    rxLine.clear();
                    rxOverflow = false;
                    handleLine(line, tooLong);
                } else if (rxLine.size() < maxCommandLine) {
                    rxLine += buffer[i];
                } else {
                    rxOverflow = true;
                }
            }
        }
    }

    // ---- the loop -------------------------------------------------------------------------------

    void run() {
        while (!stopping.load()) {
            TimePoint now = SteadyClock::now();
            if (hangUpRequested.exchange(false) && master >= 0) {
                hangUp(now);
            }
            if (hangupDue && master >= 0 && (!unreadBySlave() || now >= hangupDeadline)) {
                hangUp(now);
            }
            if (master < 0 && comeBackPending && now >= comeBackAt) {
                comeBack(now);
            }
            if (master >= 0) {
                generate(now);
                flush(now);
                // Everything made so far went out at once: make the next lines before sleeping.
                while (master >= 0 && out.empty() && downloadActive && downloadGenerated < downloadLimit()) {
                    generate(now);
                    flush(now);
                }
                checkDownload(now);
            }

            std::optional<TimePoint> deadline;
            const auto earliest = [&](TimePoint t) {
                if (!deadline || t < *deadline) {
                    deadline = t;
                }
            };
            const bool backingOff = now < ioBackoffUntil;
            if (master >= 0) {
                if (liveActive) {
                    earliest(liveNext);
                }
                if (writeWaitUntil) {
                    earliest(*writeWaitUntil);
                }
                if (backingOff) {
                    earliest(ioBackoffUntil);
                }
                if (hangupDue) {
                    earliest(std::min(hangupDeadline, now + hangupDrainPoll));
                }
                if (wantPollOut) {
                    earliest(now + fullPtyRetry);
                }
            } else if (comeBackPending) {
                earliest(comeBackAt);
            }

            pollfd fds[2] = {{wakeRead, POLLIN, 0}, {master, 0, 0}};
            nfds_t count = 1;
            if (master >= 0 && !backingOff) {
                fds[1].events = static_cast<short>(POLLIN | (wantPollOut ? POLLOUT : 0));
                count = 2;
            }
            timespec timeout{};
            timespec* timeoutPointer = nullptr;
            if (deadline) {
                const auto wait = std::max(SteadyClock::duration::zero(), *deadline - SteadyClock::now());
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
                timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
                timeout.tv_nsec = static_cast<long>(ns % 1000000000);
                timeoutPointer = &timeout;
            }
            if (::ppoll(fds, count, timeoutPointer, nullptr) < 0) {
                continue;
            }
            if ((fds[0].revents & POLLIN) != 0) {
                char drain[64];
                while (::read(wakeRead, drain, sizeof drain) > 0) {
                }
            }
            if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                readInput(SteadyClock::now());
            }
        }
    }

    void wake() const {
        if (wakeWrite >= 0) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite, &byte, 1);
        }
    }

    bool start(std::string* error) {
        if (started) {
            return true;
        }
        std::string reason;
        if (!validateConfig(config, reason)) {
            if (error != nullptr) {
                *error = reason;
            }
            return false;
        }
        if (!config.logFile.empty()) {
            log = std::fopen(config.logFile.c_str(), "w");
            if (log == nullptr) {
                reason = "cannot write log " + config.logFile + ": " + std::strerror(errno);
            }
        }
        int fds[2] = {-1, -1};
        if (reason.empty() && ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            reason = std::string("pipe2 failed: ") + std::strerror(errno);
        }
        wakeRead = fds[0];
        wakeWrite = fds[1];
        if (reason.empty()) {
            note("START type=" + number(config.deviceType) + " id=" + escape(config.loggerId) +
                 " model=" + escape(modelCode) +
                 " records=" + number(heldRecords(state.status.points, state.status.mask)));
        }
        if (reason.empty() && openPty(reason) && placeLink(reason)) {
            publishPty();
            throttleBase = SteadyClock::now();
            stopping = false;
            worker = std::thread([this] { run(); });
            started = true;
            return true;
        }
        if (error != nullptr) {
            *error = reason;
        }
        release();
        return false;
    }

    void release() {
        removeLink();
        closePty();
        for (int* fd : {&wakeRead, &wakeWrite}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
        std::lock_guard lock(mutex);
        if (log != nullptr) {
            std::fclose(log);
            log = nullptr;
        }
    }

    void stop() {
        if (!started) {
            return;
        }
        stopping = true;
        wake();
        worker.join();
        started = false;
        note("STOP");
        release();
        update([](SimulatorState& s) {
            s.connected = false;
            s.slavePath.clear();
            s.downloading = false;
            s.live = false;
        });
    }
};

Simulator::Simulator(Config config) : impl_(std::make_unique<Impl>(std::move(config))) {}

Simulator::~Simulator() = default;

bool Simulator::start(std::string* error) {
    return impl_->start(error);
}

void Simulator::stop() {
    impl_->stop();
}

std::string Simulator::slavePath() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state.slavePath;
}

SimulatorState Simulator::state() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state;
}

std::string Simulator::received() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->receivedBytes;
}

std::vector<std::string> Simulator::commandLines() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lines;
}

std::vector<std::string> Simulator::events() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->eventLines;
}

int64_t Simulator::deviceClock() const {
    return impl_->deviceNow();
}

bool Simulator::waitFor(const std::function<bool(const SimulatorState&)>& done,
                        std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return done(impl_->state); });
}

void Simulator::hangUp() {
    impl_->hangUpRequested = true;
    impl_->wake();
}

}  // namespace meltrix::sim
