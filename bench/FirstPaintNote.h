#pragma once
// What the start-up figures time: the moment a program's window has been painted for the first
// time, as CLOCK_MONOTONIC nanoseconds, and the process's CPU time by then (every thread's, since
// the process began), written as one line to the file descriptor named by $MELTRIX_BENCH_SHOWN_FD.

#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace bench {

class FirstPaintNote : public QObject {
  public:
    explicit FirstPaintNote(int fd) : fd_(fd) {}

    // Watches for the first paint when the descriptor is given.
    static void installIfAsked() {
        const char* fdText = std::getenv("MELTRIX_BENCH_SHOWN_FD");
        if (fdText == nullptr || *fdText == '\0' || QCoreApplication::instance() == nullptr) return;
        QCoreApplication::instance()->installEventFilter(new FirstPaintNote(std::atoi(fdText)));
    }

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
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        const std::string line =
            "shown " + std::to_string(static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec) + " " +
            std::to_string(static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec) + "\n";
        if (write(fd_, line.data(), line.size()) < 0) std::perror("first paint note");
        close(fd_);
    }

    int fd_;
    bool seen_ = false;
};

// The baselines' one option, as the program has it: "--quit-after S" ends the run after S seconds.
inline void quitAfterIfAsked(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--quit-after") != 0) continue;
        const double seconds = std::atof(argv[i + 1]);
        if (seconds > 0.0) {
            QTimer::singleShot(static_cast<int>(seconds * 1000), QCoreApplication::instance(),
                               &QCoreApplication::quit);
        }
    }
}

}  // namespace bench
