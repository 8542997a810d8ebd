/*
 * Brings up the program with its ports pointed at paths that do not exist and its popups answered
 * automatically, then gives the benchmarks ways to fill the store, wait and measure. Waiting
 * centres on runUntil, which spins a nested event loop and publishes it in the shared support
 * state; the plot and paint watchers call wakeWaiter, which ends that loop once the condition
 * holds. bringUpProgram has to run first, since it attaches the plot watcher and creates the
 * panels that the widget lookups use. Results leave as FIGURE and NOTE lines on standard output
 * and, if asked for, in a file.
 */
#include "bench/BenchSupport.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/Vrel.h"
#include "chart/Chart.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "platform/QtAccess.h"
#include "platform/Serial.h"
#include "platform/Ui.h"
#include "qcustomplot.h"
#include "sim/Simulator.h"

namespace bench {

namespace {

// Counts the chart's replots and wakes a waiting runUntil as soon as its condition may have
// changed, so short waits are not rounded up to the poll interval.
class PlotWatcher : public QObject {
  public:
    // The plot becomes the parent and so owns the watcher, which needs no delete of its own.
    explicit PlotWatcher(QCustomPlot* plot) : QObject(plot) {
        connect(plot, &QCustomPlot::afterReplot, this, [this]() {
            ++replots;
            wake();
        });
    }
    int replots = 0;
    // Does nothing by default, so a replot before the real callback is set is harmless.
    std::function<void()> wake = [] {};
};

// Sees one widget's paint events. The flag is set before the paint runs; a loop told to exit
// from here returns only after the paint has run.
class PaintWatcher : public QObject {
  public:
    // The widget must outlive the watcher, whose destructor still calls it to take the filter off.
    explicit PaintWatcher(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
    ~PaintWatcher() override { widget_->removeEventFilter(this); }
    bool painted = false;
    std::function<void()> wake = [] {};

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint) {
            painted = true;
            wake();
        }
        // False passes the event on, so the widget is painted as usual.
        return false;
    }

  private:
    QWidget* widget_;
};

// waitingLoop and waitingFor are set and restored together. They point at locals of the running
// runUntil, so they are valid only while its loop runs.
struct SupportState {
    PlotWatcher* watcher = nullptr;
    QEventLoop* waitingLoop = nullptr;
    const std::function<bool()>* waitingFor = nullptr;
    std::set<std::string> notes;  // said already
};
SupportState support;

// Tests the condition again before leaving, so an unrelated replot does not end the wait. Outside
// runUntil both pointers are null and nothing happens.
void wakeWaiter() {
    if (support.waitingLoop && support.waitingFor && (*support.waitingFor)()) support.waitingLoop->exit(0);
}

// Answers in place of a person, who could never click on an unattended run: prompts get the
// cancelled code, other kinds get 0.
ui::PopupAnswer cancelEverything(const ui::PopupRequest& request) {
    ui::PopupAnswer answer;
    answer.result = request.kind == ui::PopupRequest::Kind::Prompt ? ui::PROMPT_CANCELLED : 0;
    return answer;
}

}  // namespace

bool bringUpProgram() {
    // Whatever local.ini says, nothing real is opened: the benchmarks attach their own loggers.
    for (int port = 1; port <= serial::maxPorts; ++port) {
        serial::setPortDevice(port, "/nonexistent/meltrix-bench-port-" + std::to_string(port));
    }
    // Before the windows are created, so that a popup during set-up cannot block the run.
    cancelPopups();
    if (!createMainWindows()) return false;
    lpInit();
    if (!app.storeReady) return false;
    linkInit();
    // The benchmarks drive the poll cycle themselves.
    ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerEnabled, 0);
    ui::DisplayPanel(app.monitorPanel);
    if (QCustomPlot* plot = monitorPlot()) {
        // Attached only now because the chart must exist first; until then replotCount returns 0.
        support.watcher = new PlotWatcher(plot);
        support.watcher->wake = wakeWaiter;
    }
    ui::ClearPopupLog();
    // Gives the first paints and queued events time to finish, so they do not fall into the first
    // benchmark.
    runFor(200);
    return monitorPlot() != nullptr && dataTableView() != nullptr;
}

void cancelPopups() {
    ui::SetPopupResponder(cancelEverything);
}

// Replaces the store's contents with simulated records, each passed through updateOneRecord.
// Asking for more than the store holds stops at full, and zero leaves it empty.
void fillStore(int deviceType, int32_t records) {
    meltrix::sim::Config config;
    config.deviceType = deviceType;
    // The records' own identity, as a download gives it; the attached logger is left alone.
    layOutStore(deviceType);
    updatePanelMonitor();
    // Taken after the layout is set, so every live channel of this device type is also logged.
    store.logChannelMask = store.liveChannelMask;
    clearLoggedData();
    store.recording.sampleInterval = config.interval;
    store.recording.startTime = config.start;
    for (int32_t i = 0; i < records && !storeFull(); ++i) {
        const meltrix::sim::RawFields fields = meltrix::sim::recordFields(config, static_cast<uint32_t>(i));
        // updateOneRecord takes no arguments: the raw fields and the record's time have to be in
        // place before it is called.
        for (int f = 0; f < 5; ++f) linkState.rawReading[f] = fields[static_cast<size_t>(f)];
        // Record 10 at an interval of 60 gets start + 600.
        store.recordTimes[i] =
            config.start + static_cast<uint32_t>(config.interval) * static_cast<uint32_t>(i);
        updateOneRecord();
    }
    linkState.loggerPointCount = store.valueCount;
}

QCustomPlot* monitorPlot() {
    // The cast gives null when the widget is missing or of another type, which bringUpProgram
    // treats as failure.
    return qobject_cast<QCustomPlot*>(ui::qt::widgetOf(app.monitorPanel, layout::MONITOR_CHART));
}

QTableView* dataTableView() {
    return qobject_cast<QTableView*>(ui::qt::widgetOf(app.tablePanel, layout::TABLE_DATA));
}

int replotCount() {
    return support.watcher ? support.watcher->replots : 0;
}

// update only queues a paint, so the wait is for the event itself. A widget that gets no paint,
// such as a hidden one, runs into the timeout and returns false.
bool paintAndWait(QWidget* widget, int timeoutMs) {
    if (widget == nullptr) return false;
    PaintWatcher watcher(widget);
    watcher.wake = wakeWaiter;
    widget->update();
    return runUntil([&watcher]() { return watcher.painted; }, timeoutMs);
}

// Waits until done holds, checking on each poll tick and whenever a watcher wakes it. done is
// called many times, so it should be cheap and free of side effects. A condition that already
// holds returns without starting a loop.
bool runUntil(const std::function<bool()>& done, int timeoutMs, int pollMs) {
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&]() {
        if (done()) loop.exit(0);
    });
    poll.start(pollMs);
    QTimer::singleShot(timeoutMs, &loop, [&]() { loop.exit(1); });
    // Nested waits are not used; the outer one simply stops being woken early.
    QEventLoop* outerLoop = support.waitingLoop;
    const std::function<bool()>* outerDone = support.waitingFor;
    support.waitingLoop = &loop;
    support.waitingFor = &done;
    loop.exec();
    support.waitingLoop = outerLoop;
    support.waitingFor = outerDone;
    // Asks once more instead of using the exit code, so a condition met just as the time ran out
    // still counts.
    return done();
}

// Lasts the whole time; it does not register with support, so replots do not shorten it.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, [&]() { loop.exit(0); });
    loop.exec();
}

void drainEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Monotonic, so setting the system clock does not disturb it. The starting point is arbitrary:
// only differences mean something.
double wallSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Kept in integers, with the seconds widened before the multiplication, so no nanosecond is lost
// to rounding.
int64_t monotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Counts the calling thread only, whereas processCpuSeconds adds user and system time over all
// threads.
double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& tv) {
        return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

namespace {
// The colon in the prefix keeps a longer field name from matching. strtod skips the blanks before
// the number and stops at the unit; a field that is not found gives 0.
double statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) return std::strtod(line.c_str() + prefix.size(), nullptr);
    }
    return 0.0;
}
}  // namespace

double peakResidentMiB() {
    return statusKiB("VmHWM") / 1024.0;
}
double residentMiB() {
    return statusKiB("VmRSS") / 1024.0;
}

// An empty variable counts as unset. The folder is created on each call, so callers can write into
// it at once.
std::string scratchDir() {
    const char* fromEnv = std::getenv("MELTRIX_BENCH_TMP");
    std::string dir = fromEnv && *fromEnv ? fromEnv : "/tmp/meltrix-bench-" + std::to_string(getuid());
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

namespace {
// Opened for appending and closed each time, so figures add up in order; without the variable they
// go to standard output only.
void appendToFigures(const std::string& line) {
    const char* path = std::getenv("MELTRIX_BENCH_FIGURES");
    if (path == nullptr || *path == '\0') return;
    std::ofstream out(path, std::ios::app);
    out << line << '\n';
}

// Six significant digits: 1234567 becomes 1.23457e+06.
std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}
}  // namespace

Spread spreadOf(std::vector<double> values) {
    Spread spread;
    if (values.empty()) return spread;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // An even count takes the mean of the middle two: 1, 2, 3, 4 gives 2.5.
    spread.median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
    spread.min = values.front();
    spread.max = values.back();
    spread.known = true;
    return spread;
}

// The fields are id, wall median, unit, CPU median, wall least and most, then CPU least and most.
// An unknown CPU spread is written as "-", so the number of fields stays the same for whoever
// splits the line.
void reportFigure(const std::string& id, const Spread& wall, const std::string& unit, const Spread& cpu) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a chain of + here.
    auto field = [](const Spread& s, double v) { return s.known ? number(v) : std::string("-"); };
    std::string line = "FIGURE ";
    line += id;
    line += ' ';
    line += number(wall.median);
    line += ' ';
    line += unit;
    for (const std::string& part : {field(cpu, cpu.median), number(wall.min), number(wall.max),
                                    field(cpu, cpu.min), field(cpu, cpu.max)}) {
        line += ' ';
        line += part;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    appendToFigures(line);
}

// A single value becomes median, least and most alike.
void reportFigure(const std::string& id, double value, const std::string& unit) {
    reportFigure(id, spreadOf({value}), unit);
}

// Repeats are found by exact text, so a note whose numbers have changed is printed again.
void reportNote(const std::string& text) {
    // The benchmark library runs a case several times; its context is said once.
    if (!support.notes.insert(text).second) return;
    std::printf("NOTE %s\n", text.c_str());
    std::fflush(stdout);
    appendToFigures("NOTE " + text);
}

}  // namespace bench
