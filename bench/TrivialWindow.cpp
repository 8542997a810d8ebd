// The start-up baseline: a trivial Qt window (a main window with a menu bar and one label), timed
// like the program's start-up probe: the moment of its first paint, as CLOCK_MONOTONIC
// nanoseconds, and its CPU time by then, written to the file descriptor named by
// $MELTRIX_BENCH_SHOWN_FD. Takes and ignores
// the program's arguments; "--quit-after S" ends it after S seconds.

#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

class FirstPaint : public QObject {
  public:
    explicit FirstPaint(int fd) : fd_(fd) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            seen_ = true;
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
        if (write(fd_, line.data(), line.size()) < 0) std::perror("meltrix_bench_trivial_window");
        close(fd_);
    }

    int fd_;
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (const char* fdText = std::getenv("MELTRIX_BENCH_SHOWN_FD"); fdText && *fdText) {
        application.installEventFilter(new FirstPaint(std::atoi(fdText)));
    }
    double quitAfter = 0.0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--quit-after") == 0) quitAfter = std::atof(argv[i + 1]);
    }
    QMainWindow window;
    window.menuBar()->addMenu("File");
    window.setCentralWidget(new QLabel("Hello"));
    window.resize(800, 600);
    window.show();
    if (quitAfter > 0.0)
        QTimer::singleShot(static_cast<int>(quitAfter * 1000), &application, &QApplication::quit);
    return application.exec();
}
