#pragma once
// Runs an action that might hang in open() on a FIFO under a time limit. When the limit passes,
// the FIFO is opened at both ends for a moment, which lets a blocked open() of either kind
// return, so a hang fails the test instead of stalling the whole run.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace testsupport {

inline bool finishesInTime(const std::function<void()>& action, const std::string& fifo,
                           std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    ::signal(SIGPIPE, SIG_IGN);  // a released writer must not end the test program
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([action, done] {
        action();
        done->set_value();
    }).detach();
    if (finished.wait_for(limit) == std::future_status::ready) {
        return true;
    }
    const int release = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (release >= 0) {
        ::close(release);
    }
    finished.wait_for(limit);
    return false;
}

}  // namespace testsupport
