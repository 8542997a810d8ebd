// The host's end of a simulated logger, opened with plain POSIX calls as the program opens a port.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sim/Simulator.h"

namespace simtest {

using Millis = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

class PtyPeer {
  public:
    struct Read {
        SteadyClock::time_point at;
        std::string bytes;
    };

    explicit PtyPeer(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios mode{};
        if (fd_ >= 0 && ::tcgetattr(fd_, &mode) == 0) {
            ::cfmakeraw(&mode);
            ::tcsetattr(fd_, TCSANOW, &mode);
        }
    }
    ~PtyPeer() { close(); }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    bool send(const std::string& bytes) {
        size_t done = 0;
        const auto deadline = SteadyClock::now() + Millis(2000);
        while (fd_ >= 0 && done < bytes.size() && SteadyClock::now() < deadline) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            } else {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 10);
            }
        }
        return done == bytes.size();
    }

    // Reads until done(everything read so far) holds, the line hangs up or the timeout passes.
    bool readUntil(const std::function<bool(const std::string&)>& done, Millis timeout) {
        const auto deadline = SteadyClock::now() + timeout;
        while (!done(buffer)) {
            const auto left = std::chrono::duration_cast<Millis>(deadline - SteadyClock::now()).count();
            if (left <= 0 || !readOnce(static_cast<int>(left))) {
                return done(buffer);
            }
        }
        return true;
    }

    // Reads until `count` more carriage returns have arrived.
    bool readLines(size_t count, Millis timeout = Millis(3000)) {
        const size_t target = carriageReturns() + count;
        return readUntil([&](const std::string&) { return carriageReturns() >= target; }, timeout);
    }

    // Reads until the line has been quiet for `quiet`; returns the bytes that came meanwhile.
    std::string readQuiet(Millis quiet, Millis limit = Millis(5000)) {
        const size_t before = buffer.size();
        const auto deadline = SteadyClock::now() + limit;
        while (SteadyClock::now() < deadline && readOnce(static_cast<int>(quiet.count()))) {
        }
        return buffer.substr(before);
    }

    // True once the far end has hung up (poll reports it, or a read fails with EIO).
    bool waitHangUp(Millis timeout) {
        const auto deadline = SteadyClock::now() + timeout;
        while (SteadyClock::now() < deadline) {
            if (!readOnce(10) && hungUp) {
                return true;
            }
        }
        return hungUp;
    }

    size_t carriageReturns() const {
        size_t n = 0;
        for (const char c : buffer) {
            n += c == '\r' ? 1 : 0;
        }
        return n;
    }

    std::string buffer;       // everything read
    std::vector<Read> reads;  // each read() that returned data
    bool hungUp = false;

  private:
    // One poll and read; false on time-out or hang-up.
    bool readOnce(int timeoutMs) {
        if (fd_ < 0) {
            return false;
        }
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) {
            return false;
        }
        char chunk[8192];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            buffer.append(chunk, static_cast<size_t>(n));
            reads.push_back({SteadyClock::now(), std::string(chunk, static_cast<size_t>(n))});
            return true;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR) || (p.revents & POLLHUP) != 0) {
            hungUp = true;
            return false;
        }
        return true;
    }

    int fd_ = -1;
};

// A fresh directory under /tmp, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "meltrix-sim-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// The record line the logger must send for record `index` under `mask`.
inline std::string expectedRecord(const meltrix::sim::Config& config, uint32_t index, int32_t mask,
                                  const char* keyword = "d") {
    const meltrix::sim::RawFields fields = meltrix::sim::recordFields(config, index);
    std::string line = keyword;
    for (size_t bit = 0; bit < fields.size(); ++bit) {
        if ((static_cast<uint32_t>(mask) & (1u << bit)) != 0) {
            line += " " + std::to_string(fields[bit]);
        }
    }
    return line;
}

// The buffer cut at carriage returns (the piece after the last one is dropped).
inline std::vector<std::string> splitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t cr = bytes.find('\r'); cr != std::string::npos; cr = bytes.find('\r', start)) {
        lines.push_back(bytes.substr(start, cr - start));
        start = cr + 1;
    }
    return lines;
}

}  // namespace simtest
