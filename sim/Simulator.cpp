// The simulator's thread: moves bytes between the pty master and the logger's protocol, paces
// the output, and misbehaves on the line where the configuration asks it to.
#include "sim/Simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>

#include "sim/LoggerProtocol.h"

namespace meltrix::sim {

namespace {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;

constexpr size_t keptReceivedBytes = 16u << 20;  // received() keeps this much; the count goes on
constexpr size_t keptLines = 100000;             // same for commandLines() and events()
constexpr size_t lowWater = 4096;                // download lines are made no further ahead
constexpr double throttleChunkSeconds = 0.01;    // write at most ~100 times a second
constexpr double throttleBurstSeconds = 0.05;    // credit a stalled line may catch up with
// After a read or write error the master is left out of the poll set for this long, so a lasting
// error cannot make the loop spin.
constexpr auto ioBackoff = std::chrono::milliseconds(20);
constexpr auto ptyRetry = std::chrono::milliseconds(500);
// A fault hang-up waits until the program has read what was sent, but not for ever.
constexpr auto hangupDrainLimit = std::chrono::milliseconds(200);
// No poll event tells the writer that the other side has read everything, so the loop looks again
// at this pace while a hang-up is due.
constexpr auto hangupDrainPoll = std::chrono::milliseconds(5);
// A full pty does not always wake a writer waiting for POLLOUT once the other side has read:
// writing is tried again after this long whatever poll says.
constexpr auto fullPtyRetry = std::chrono::milliseconds(10);

// A piece of output written with one or more write() calls.
struct Segment {
    std::string bytes;
    // Bytes already written. A short write() leaves the segment at the head of the queue, and the
    // next write goes on from here.
    size_t offset = 0;
    int pauseAfterMs = 0;
    bool atomic = false;  // one write() once the throttle allows all of it
    LineKind kind = LineKind::answer;
    uint64_t group = 0;  // the segments of one line (or one burst) share a group
    // Credited when the last byte of the segment has gone, not before; a line cut into pieces
    // carries its counts on the last piece.
    uint32_t recordsDone = 0;
    uint32_t downloadEpoch = 0;  // which download the records belong to
    uint32_t liveDone = 0;
};

// Days since 1970-01-01 in the Gregorian calendar. The year is taken to begin in March, which puts
// the leap day at its end. For 2010-01-01 the year becomes 2009, era 5, yearOfEra 9, dayOfYear 306
// and dayOfEra 3593, so the result is 730485 + 3593 - 719468 = 14610.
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
    // Device time counts seconds from 2010-01-01 00:00. Working from the broken-down local fields
    // keeps the zone offset and summer time in the result. For example, 2018-01-24 12:00 is 2945
    // days and 43200 seconds, which makes 254491200.
    const int64_t days =
        daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) - daysFromCivil(2010, 1, 1);
    return days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

}  // namespace

void SimulatorState::reset(const Config& config) {
    *this = SimulatorState{};
    // The assignment above also overwrites the LoggerState part, so filling that part from the
    // configuration has to come second.
    LoggerState::reset(config);
}

// One worker thread owns the protocol, the pty and the output queue and uses them without a lock.
// Other threads see copies of the state, the clock, the received bytes and the events, which the
// worker refreshes under the mutex through publish(). Requests travel the other way as atomic
// flags plus a byte in the wake pipe.
struct Simulator::Impl {
    // Copies the protocol's state and clock right away, so that a caller who asks before start()
    // already sees the configured logger.
    explicit Impl(Config c) : config(std::move(c)), protocol(config, hostDeviceTime(), SteadyClock::now()) {
        static_cast<LoggerState&>(state) = protocol.state();
        clock = protocol.clock();
    }

    ~Impl() { stop(); }

    // Declared ahead of protocol because members are initialised in declaration order and protocol
    // is built from this one.
    const Config config;

    // Shared with the API's threads; guarded by mutex.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    SimulatorState state;
    DeviceClock clock;
    std::string receivedBytes;
    std::vector<std::string> lines;
    std::vector<std::string> eventLines;
    std::FILE* log = nullptr;

    std::thread worker;
    // The pipe that ends the worker's sleep in ppoll(). Both ends are non-blocking, so neither
    // waking nor draining can stall.
    int wakeRead = -1;
    int wakeWrite = -1;
    std::atomic<bool> stopping{false};
    std::atomic<bool> hangUpRequested{false};
    bool started = false;

    // Owned by the worker thread once it runs.
    LoggerProtocol protocol;
    int master = -1;
    int keptSlave = -1;  // keeps the line up while the program closes and reopens the slave
    std::string currentPath;
    std::deque<Segment> out;
    // The unwritten bytes in out. Whatever adds, writes or drops segments must keep it in step,
    // because generate() decides by it whether to make more lines.
    size_t queuedBytes = 0;
    uint64_t groupCounter = 0;
    // The group that last had bytes written; dropStream() spares it. Groups are numbered from 1,
    // so 0 means that nothing has gone out yet.
    uint64_t startedGroup = 0;
    TimePoint pauseUntil{};
    TimePoint throttleBase{};
    double throttleSent = 0;
    // The time at which flush() is worth calling again, set for a pause, a lack of throttle credit
    // or a write error. Empty when no such wait applies.
    std::optional<TimePoint> writeWaitUntil;
    bool wantPollOut = false;
    TimePoint ioBackoffUntil{};

    // Stays set once the fault has struck, so later downloads run past that point.
    bool hangupUsed = false;
    bool hangupDue = false;
    TimePoint hangupDeadline{};

    bool comeBackPending = false;
    TimePoint comeBackAt{};

    // ---- shared-state helpers -------------------------------------------------------------------

    template <class Change>
    void update(Change&& change) {
        {
            // The change runs with the mutex held and must not call note(), update() or an
            // accessor of Simulator, since the mutex is not recursive. The inner block releases it
            // before the waiters are woken.
            std::lock_guard lock(mutex);
            change(state);
        }
        changed.notify_all();
    }

    void note(const std::string& text) {
        std::lock_guard lock(mutex);
        // Once the list is full, further lines still reach the log file, which is flushed line by
        // line so that another process can follow it.
        if (eventLines.size() < keptLines) {
            eventLines.push_back(text);
        }
        if (log != nullptr) {
            std::fputs(text.c_str(), log);
            std::fputc('\n', log);
            std::fflush(log);
        }
    }

    // Logs what the protocol did, then shows its state: whoever sees the state finds the log written.
    template <class Change>
    void publish(Change&& change) {
        // The protocol is read here without a lock, so this must run on the worker thread while it
        // exists.
        for (const std::string& event : protocol.takeEvents()) {
            note(event);
        }
        update([&](SimulatorState& s) {
            static_cast<LoggerState&>(s) = protocol.state();
            clock = protocol.clock();
            change(s);
        });
    }

    int64_t deviceNow() const {
        std::lock_guard lock(mutex);
        return clock.read(SteadyClock::now());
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
        // Raw mode on both ends keeps the terminal layer from echoing the logger's output back or
        // translating carriage returns and line feeds.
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
        // The members are set after the last step that can fail, so a failed attempt leaves both
        // descriptors closed and the previous fields untouched.
        master = newMaster;
        keptSlave = newSlave;
        currentPath = name;
        return true;
    }

    // Tells the world only once the link is in place too, so a waiting test can use it at once.
    void publishPty() {
        // Written before the state changes, so a thread woken by connected already finds the path
        // in the events and the log.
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
        // lstat() looks at the link itself, not at its target. An ordinary file or directory under
        // that name is refused; a symbolic link, even a dangling one, is replaced, and a missing
        // name is simply created.
        if (::lstat(config.link.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
            error = config.link + " exists and is not a symbolic link; not replacing it";
            return false;
        }
        // Build the link beside its final name and rename it over, so no reader sees it missing.
        const std::string temporary = config.link + ".tmp" + std::to_string(::getpid());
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
        // Removes the link just when it still points at this pty, so one that another process has
        // since redirected survives. This needs currentPath, hence the call must come before that
        // is cleared.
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
        // A zero timeout makes this a plain question that does not hold up the loop.
        pollfd p{keptSlave, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
    }

    // Takes the line down from the worker thread. Output still queued is discarded, and the
    // protocol is told so that its download or live run ends with the line. The link goes first,
    // while currentPath still names the pty it is compared with.
    void hangUp(TimePoint now) {
        hangupDue = false;
        removeLink();
        closePty();
        currentPath.clear();
        out.clear();
        queuedBytes = 0;
        // A pause left over from a split line would otherwise hold back the first output on the
        // next pty.
        pauseUntil = TimePoint{};
        protocol.lineLost();
        publish([](SimulatorState& s) {
            s.slavePath.clear();
            s.connected = false;
            ++s.hangups;
        });
        note("HANGUP");
        // A negative setting leaves the line down for good; zero brings a new pty on the next pass
        // of the loop.
        if (config.faults.comeBackAfterMs >= 0) {
            comeBackPending = true;
            comeBackAt = now + std::chrono::milliseconds(config.faults.comeBackAfterMs);
        }
    }

    void comeBack(TimePoint now) {
        std::string error;
        if (!openPty(error)) {
            note("PTY failed: " + error);
            // comeBackPending stays set, so the loop tries again after ptyRetry. A link that
            // cannot be placed is merely noted, since the pty is usable by its own path.
            comeBackAt = now + ptyRetry;
            return;
        }
        comeBackPending = false;
        if (!placeLink(error)) {
            note("LINK failed: " + error);
        }
        publishPty();
        // Called on the worker thread with the mutex free, so the callback may read the
        // simulator's state. It must not call stop(), which would join the thread it runs on.
        if (config.onNewPty) {
            config.onNewPty(currentPath);
        }
    }

    // ---- output ---------------------------------------------------------------------------------

    void enqueue(Segment segment) {
        queuedBytes += segment.bytes.size();
        out.push_back(std::move(segment));
    }

    // The line in as many pieces as the faults ask for, then its junk lines, one write each.
    void emitLine(LoggerLine line) {
        const Faults& f = config.faults;
        const uint64_t group = ++groupCounter;
        std::vector<Segment> pieces;
        // No more pieces than bytes, so that none is empty.
        const size_t count = std::min(static_cast<size_t>(std::max(f.splitPieces, 1)), line.text.size());
        size_t begin = 0;
        for (size_t i = 0; i < count; ++i) {
            // Computing each end from the full length spreads the remainder without losing a byte:
            // 10 bytes in 3 pieces end at 3, 6 and 10, giving 3, 3 and 4 bytes.
            const size_t end = line.text.size() * (i + 1) / count;
            Segment segment;
            segment.bytes = line.text.substr(begin, end - begin);
            segment.pauseAfterMs = i + 1 < count ? f.splitPauseMs : 0;
            pieces.push_back(std::move(segment));
            begin = end;
        }
        for (std::string& junk : line.extra) {
            Segment segment;
            segment.bytes = std::move(junk);
            pieces.push_back(std::move(segment));
        }
        for (Segment& segment : pieces) {
            segment.kind = line.kind;
            segment.group = group;
        }
        // The counts sit on the last piece, junk lines included, so a record counts as sent when
        // everything belonging to its line has gone. The list must not be empty, which a text
        // carrying its line end ensures.
        pieces.back().recordsDone = line.records;
        pieces.back().downloadEpoch = line.download;
        pieces.back().liveDone = line.live;
        for (Segment& segment : pieces) {
            enqueue(std::move(segment));
        }
    }

    // Drops stream output not yet begun; a line already on its way is finished, not cut.
    void dropStream() {
        std::deque<Segment> kept;
        queuedBytes = 0;
        for (Segment& segment : out) {
            // The remaining pieces of a split line share its group and stay, as does the rest of a
            // burst that has begun. If the last written line is already complete, the queue holds
            // nothing of that group and the test matches no segment.
            if (segment.kind == LineKind::answer || segment.group == startedGroup) {
                queuedBytes += segment.bytes.size() - segment.offset;
                kept.push_back(std::move(segment));
            }
        }
        out = std::move(kept);
    }

    uint32_t downloadLimit() const {
        uint32_t limit = protocol.recordsToMake();
        // Also while a hang-up waits for the peer to drain: nothing more may go out before it.
        const int hangupAfter = config.faults.hangupAfter;
        // With 100 records to make and a hang-up after 10, the first download stops at 10. Once
        // that hang-up is over, hangupUsed is set and hangupDue is clear, so the next download may
        // reach 100.
        if (hangupAfter >= 0 && (!hangupUsed || hangupDue)) {
            limit = std::min(limit, static_cast<uint32_t>(hangupAfter));
        }
        return limit;
    }

    void generate(TimePoint now) {
        // The live reading comes before the download records, which could otherwise fill the queue
        // and leave no room for it.
        if (std::optional<LoggerLine> line = protocol.liveLine(now, queuedBytes < lowWater)) {
            emitLine(std::move(*line));
        }
        if (!protocol.downloading()) {
            return;
        }
        const uint32_t limit = downloadLimit();
        const int burst = config.faults.burstLines;
        // Stopping at the low-water mark keeps memory use small and leaves little to throw away
        // when a command ends the download. The mark may be overshot by the last line or burst.
        while (protocol.recordsMade() < limit && queuedBytes < lowWater) {
            if (burst >= 2 && config.faults.splitPieces < 2) {
                // The last burst shrinks to what is left: with a limit of 25 and bursts of 10 the
                // segments hold 10, 10 and 5 records.
                const uint32_t count = std::min(static_cast<uint32_t>(burst), limit - protocol.recordsMade());
                Segment segment;
                segment.kind = LineKind::stream;
                segment.group = ++groupCounter;
                segment.atomic = true;
                segment.recordsDone = count;
                segment.downloadEpoch = protocol.downloadEpoch();
                for (uint32_t i = 0; i < count; ++i) {
                    segment.bytes += protocol.nextRecord().bytes();
                }
                enqueue(std::move(segment));
            } else {
                emitLine(protocol.nextRecord());
            }
        }
    }

    double throttleCredit(TimePoint now, double rate, size_t need) {
        // The cap must be at least need, or a large atomic burst could never be paid for. At 9600
        // baud the rate is 960 bytes per second and the cap 48 bytes; a burst of 500 bytes raises
        // it to 500.
        const double cap = std::max(rate * throttleBurstSeconds, static_cast<double>(need));
        double credit = std::chrono::duration<double>(now - throttleBase).count() * rate - throttleSent;
        if (credit > cap) {
            // Idle time earns no more than a short burst, as on a real line.
            throttleBase = now;
            // A negative count against a base of now yields exactly cap on the next call, so the
            // shortened credit stays consistent.
            throttleSent = -cap;
            credit = cap;
        }
        return credit;
    }

    // Writes the queue until it is empty or something makes it wait, and leaves the reason in
    // writeWaitUntil or wantPollOut for run() to sleep on. The given now is used throughout, so
    // credit does not grow during the loop.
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
                // About 10 ms worth of bytes: 9 at 9600 baud, and at least 1 on slow lines, where
                // 300 baud would round down to 0.
                const size_t chunk = std::max<size_t>(1, static_cast<size_t>(rate * throttleChunkSeconds));
                const size_t need = whole ? remaining : std::min(remaining, chunk);
                const double credit = throttleCredit(now, rate, need);
                if (credit < static_cast<double>(need)) {
                    const std::chrono::duration<double> wait((static_cast<double>(need) - credit) / rate);
                    // Rounded up so that the loop does not wake just short of the credit it needs
                    // and have to sleep again.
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
                    // The pty is full: the segment keeps its offset, and the loop waits for
                    // POLLOUT or the retry time.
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
                    // The pause starts when the piece has been written in full, and holds back
                    // whatever is next in the queue.
                    pauseUntil = now + std::chrono::milliseconds(segment.pauseAfterMs);
                }
                // A line of an abandoned download may still finish; it does not count for the new one.
                if (segment.downloadEpoch == protocol.downloadEpoch()) {
                    recordsDone += segment.recordsDone;
                }
                liveDone += segment.liveDone;
                out.pop_front();
            }
        }
        // The protocol learns of the finished lines first, so the state published next already
        // contains them and checkHangup() sees the new record count.
        protocol.sent(recordsDone, liveDone);
        publish([&](SimulatorState& s) { s.bytesSent += written; });
    }

    // A hang-up on purpose comes once, after the first records of a download have gone out.
    void checkHangup(TimePoint now) {
        const int hangupAfter = config.faults.hangupAfter;
        const uint32_t written = protocol.state().recordsSent;
        // A download that has already sent its full total is left alone. With a setting of 0 no
        // record is made, and the hang-up falls due as soon as a download with records is running.
        if (protocol.downloading() && hangupAfter >= 0 && !hangupUsed &&
            written >= static_cast<uint32_t>(hangupAfter) && written < protocol.downloadTotal()) {
            hangupUsed = true;
            hangupDue = true;
            hangupDeadline = now + hangupDrainLimit;
        }
    }

    // ---- input ----------------------------------------------------------------------------------

    void readInput(TimePoint now) {
        char buffer[4096];
        for (;;) {
            // Reads until the non-blocking master has nothing more, so that one wake-up takes in
            // the waiting input.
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
            LoggerReply reply = protocol.receive(std::string_view(buffer, n), now);
            // Outdated stream lines leave the queue before the answers join it. The answers are
            // just queued here and written on the next pass, so a command shows up in the state
            // before its answer is on the wire.
            if (reply.dropStream) {
                dropStream();
            }
            for (LoggerLine& line : reply.lines) {
                emitLine(std::move(line));
            }
            publish([&](SimulatorState& s) {
                s.bytesReceived += n;
                // The subtraction cannot wrap because the size is clamped first. Beyond the limit
                // the bytes are not kept, though bytesReceived still counts them.
                const size_t room = keptReceivedBytes - std::min(keptReceivedBytes, receivedBytes.size());
                receivedBytes.append(buffer, std::min(n, room));
                for (std::string& line : reply.commands) {
                    if (lines.size() < keptLines) {
                        lines.push_back(std::move(line));
                    }
                }
            });
        }
    }

    // ---- the loop -------------------------------------------------------------------------------

    void run() {
        // A pass handles due hang-ups and come-backs, makes and writes output, then sleeps until
        // the nearest deadline or until input or a wake-up arrives. Input is read at the end, so
        // its answers go out on the following pass.
        while (!stopping.load()) {
            TimePoint now = SteadyClock::now();
            // The exchange comes first in the test, so a request made while the line is already
            // down is used up and does not strike the next pty.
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
                while (master >= 0 && out.empty() && protocol.downloading() &&
                       protocol.recordsMade() < downloadLimit()) {
                    generate(now);
                    flush(now);
                }
                checkHangup(now);
            }

            // Stays empty when nothing is timed; ppoll() then sleeps until a descriptor becomes
            // ready.
            std::optional<TimePoint> deadline;
            const auto earliest = [&](TimePoint t) {
                if (!deadline || t < *deadline) {
                    deadline = t;
                }
            };
            const bool backingOff = now < ioBackoffUntil;
            if (master >= 0) {
                if (const std::optional<TimePoint> live = protocol.nextLiveAt()) {
                    earliest(*live);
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
            // During a back-off the master is not polled, because an error condition on it would
            // be reported at once. The wake pipe stays in the set, so stop() still gets through.
            if (master >= 0 && !backingOff) {
                fds[1].events = static_cast<short>(POLLIN | (wantPollOut ? POLLOUT : 0));
                count = 2;
            }
            timespec timeout{};
            timespec* timeoutPointer = nullptr;
            if (deadline) {
                // The work above took time, so the clock is read afresh. A deadline already past
                // becomes zero, since ppoll() refuses a negative timeout. A wait of 1.5 seconds
                // becomes 1 s and 500000000 ns.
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
                // Uses a fresh time because the sleep may have been long and commands are to be
                // timed at their arrival.
                readInput(SteadyClock::now());
            }
        }
    }

    void wake() const {
        if (wakeWrite >= 0) {
            const char byte = 1;
            // A full pipe makes the write fail, which does no harm: bytes are already waiting
            // there and will wake the worker.
            [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite, &byte, 1);
        }
    }

    // Opens the log, the wake pipe, the pty and the link in turn; the first failure fills reason
    // and the later steps are skipped. The started flag is a plain bool, so start() and stop()
    // must not run at the same time.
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
            const LoggerStatus& status = protocol.state().status;
            note("START type=" + std::to_string(config.deviceType) + " id=" + escapeBytes(config.loggerId) +
                 " model=" + escapeBytes(protocol.modelCode()) +
                 " records=" + std::to_string(heldRecords(status.points, status.mask)));
        }
        if (reason.empty() && openPty(reason) && placeLink(reason)) {
            publishPty();
            // The throttle counts from here, so the time since construction earns no credit.
            throttleBase = SteadyClock::now();
            stopping = false;
            worker = std::thread([this] { run(); });
            started = true;
            return true;
        }
        if (error != nullptr) {
            *error = reason;
        }
        // Undoes whatever had been opened before the failing step; descriptors still at -1 are
        // passed over.
        release();
        return false;
    }

    // Touches fields that belong to the worker, so it may run only after the join or when no
    // worker was started.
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
        // The flag has to be set before the wake-up, or the worker could check it too early and go
        // back to sleep.
        stopping = true;
        wake();
        worker.join();
        started = false;
        // Must come before release(), which closes the log.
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

// Destroying impl_ runs stop(), so the worker is joined before its data goes away. It is defined
// here because Impl must be a complete type.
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

// A copy taken under the lock, so the fields belong together and do not change in the caller's
// hands.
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
    // The condition is tested before the first wait, so a state already reached returns at once;
    // after a timeout the result is its last value. It runs with the mutex held and must use the
    // state it is given rather than call back into the Simulator.
    return impl_->changed.wait_for(lock, timeout, [&] { return done(impl_->state); });
}

void Simulator::hangUp() {
    // Just asks the worker and returns, perhaps before the line is down. A caller who needs the
    // result can wait for the hangups count to rise.
    impl_->hangUpRequested = true;
    impl_->wake();
}

}  // namespace meltrix::sim
