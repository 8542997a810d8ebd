// The program exactly as app/main.cpp starts it, plus one note for the start-up benchmark: the
// moment the main window has been painted for the first time, as CLOCK_MONOTONIC nanoseconds,
// and the process's CPU time by then, written to the file descriptor named by
// $MELTRIX_BENCH_SHOWN_FD.

#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/CommandLine.h"
#include "app/Vrel.h"
#include "platform/Ui.h"

namespace {

class FirstPaint : public QObject {
  public:
    explicit FirstPaint(int fd) : fd_(fd) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            seen_ = true;
            // A window's widgets are painted in one pass; this runs once that pass is over.
            QTimer::singleShot(0, this, [this]() { note(); });
        }
        return false;
    }

  private:
    void note() {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        timespec cpu{};  // every thread's, since the process began
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        const std::string line =
            "shown " + std::to_string(static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec) + " " +
            std::to_string(static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec) + "\n";
        if (write(fd_, line.data(), line.size()) < 0) std::perror("meltrix_bench_startup");
        close(fd_);
    }

    int fd_;
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (ui::InitRunTime(argc, argv) != 0) return -1;
    const char* fdText = std::getenv("MELTRIX_BENCH_SHOWN_FD");
    if (fdText != nullptr && *fdText != '\0') {
        qApp->installEventFilter(new FirstPaint(std::atoi(fdText)));
    }
    CommandLine options;
    if (!parseCommandLine(argc, argv, &options)) return 2;
    return runMeltrix(options);
}
