#pragma once
// Long work off the user-interface thread: a worker thread does it while a modal progress window
// with Cancel is shown and the event loop goes on (timers, the serial port, repaints). The work
// must touch no widget and no program state the event loop may change: hand it copies.

#include <atomic>
#include <functional>
#include <string>

namespace ui {

// What the work and the progress window share; every member may be used from either thread.
class BackgroundTask {
  public:
    void setProgress(int done, int total) {
        total_.store(total);
        done_.store(done);
    }
    bool cancelRequested() const { return cancel_.load(); }
    void requestCancel() { cancel_.store(true); }
    int done() const { return done_.load(); }
    int total() const { return total_.load(); }

  private:
    std::atomic<int> done_{0};
    std::atomic<int> total_{0};
    std::atomic<bool> cancel_{false};
};

// Runs `work` on a worker thread and returns once it has ended, showing `label` and a bar under
// `title` meanwhile; Cancel (the button, Escape, closing the window) asks the work to stop and
// still waits for it to end, so nothing it writes outlives the call. Without the widget run time
// (the command-line tool) the work runs on this thread. False when a cancel was asked for.
bool RunWithProgress(const std::string& title, const std::string& label, const std::string& cancelText,
                     const std::function<void(BackgroundTask& task)>& work);

}  // namespace ui
