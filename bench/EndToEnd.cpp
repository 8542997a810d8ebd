// End-to-end figures, each mode in a process of its own:
//   download  full downloads of 32,400 values from the unthrottled simulator over a pty
//   cpu       the program's CPU share during a download at 38400 baud (simulator in its own process)
//   cpu-diag  the same with the message line hidden, then drawn without a frame: what its repaint costs
//   startup   process start to the main window painted (beside a trivial Qt window and the main
//             window's bare layout), and a whole short run of the program
//   memory    peak resident memory with a full store read from a file, charted and tabled
//   cli-scale a command-line download of 1,000 to 32,400 records, each size on its own
//   "display" after startup, memory or live-share: the same under a display server (run it under
//   Xvfb); live-share is the program's CPU share at one live reading a second

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Vrel.h"
#include "bench/BenchSupport.h"
#include "data/Download.h"
#include "data/Live.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "output/Table.h"
#include "platform/Chart.h"
#include "platform/QtAccess.h"
#include "platform/Serial.h"
#include "platform/Ui.h"
#include "qcustomplot.h"
#include "sim/Simulator.h"

// Measures the program from outside its own code, driving its callbacks and reading the store, the
// link status and the replot counter to learn when something is finished. The download, cpu,
// cpu-diag and memory modes bring the real windows up in this process and share the program's
// global state, so their steps run in a fixed order: attach and identify first, then start, then
// wait. The startup mode creates no window here; it spawns other programs and times them through a
// pipe and their exit. Figures and notes go out through the bench reporting functions, while
// complaints go to stderr with a non-zero result.
extern char** environ;

namespace sim = meltrix::sim;

namespace {

// Used both as the number of points the simulator is told to hold and as the number the store must
// contain afterwards, so a short or overlong download is caught by comparing the two.
constexpr int32_t downloadValues = 32400;
// With ten bits on the line for each byte, 38400 baud carries 38400 / 10 = 3840 bytes a second;
// downloadMode uses this to work out how long the same bytes would take on a real wire.
constexpr double wireBitsPerByte = 10.0;  // 8N1: start bit, eight data bits, stop bit
constexpr double wireBaud = 38400.0;

// Takes its argument by value because sorting reorders it, and the callers still pass the same
// vectors to spreadOf. An even count gives the mean of the two middle values: {1, 2, 3, 10} gives
// (2 + 3) / 2 = 2.5. An empty list gives 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// Formats into a fixed buffer; snprintf cuts off a longer text instead of writing past its end.
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Calls the poll timer's callback directly with the arguments of a timer tick, so a poll cycle can
// be run at a chosen moment without waiting for the timer.
void tick() {
    timeTickCallBack(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::EVENT_TIMER_TICK, nullptr, 0, 0);
}

// True only when every bit of the mask is set: a status of 0x01 tested against 0x03 gives false,
// where a plain non-zero test would give true.
bool linkBits(uint8_t bits) {
    return (app.linkStatus & bits) == bits;
}

// Port 1 is the logger at `device`; the program identifies it and reads its status.
bool attachAndIdentify(const std::string& device) {
    // The device name has to be set before comPortInit, which is what opens the port; portOpen
    // then tells whether that worked.
    serial::setPortDevice(1, device);
    comPortInit(false);
    if (!linkState.portOpen) {
        std::fprintf(stderr, "meltrix_bench_e2e: cannot open %s\n", device.c_str());
        return false;
    }
    // Clearing the status drops bits left by an earlier logger, which would otherwise satisfy the
    // waits below at once. Each tick is then followed by a wait for the bit it should bring, since
    // the answer arrives through the event loop.
    app.linkStatus = 0;
    tick();
    if (!bench::runUntil([] { return linkBits(LINK_IDENTIFIED); }, 5000)) return false;
    tick();
    return bench::runUntil([] { return linkBits(LINK_STATUS_READ); }, 5000);
}

// ---- download -----------------------------------------------------------------------------

struct DownloadRun {
    // Start to the finished chart on screen, including the wait for the poll tick.
    double wallSeconds = 0.0;
    // CPU time of the calling thread alone over the same span, so work done on other threads of
    // this process is left out.
    double guiCpuSeconds = 0.0;
    double untilCommandSeconds = 0.0;  // Ctrl+D to the logger's receipt of "D"
    // Bytes the simulator sent during this one run, the basis of the wire time.
    uint64_t bytes = 0;
};

// Start pressed (what Ctrl+D does) while the poll timer runs as in the program, "D" sent by the
// poll cycle, every record through the parser with its progress text, then the chart drawn:
// timed until the chart is on screen.
bool downloadOnce(sim::Simulator& logger, DownloadRun* run) {
    // The bit is still set from the previous repeat; left alone, it would end the wait for
    // completion before any record had arrived.
    app.linkStatus = static_cast<uint8_t>(app.linkStatus & ~LINK_DOWNLOAD_DONE);
    // The simulator's counters and the replot count are read before Start is pressed, so that an
    // event happening right after it still shows up as an increase.
    const uint64_t bytesBefore = logger.state().bytesSent;
    const uint32_t downloadsBefore = logger.state().downloadCount;
    const int replots = bench::replotCount();
    const double wall = bench::wallSeconds();
    const double cpu = bench::threadCpuSeconds();
    cStartCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    if (!bench::runUntil([&] { return logger.state().downloadCount > downloadsBefore; }, 5000, 1))
        return false;
    run->untilCommandSeconds = bench::wallSeconds() - wall;
    // Checked every 20 ms rather than every millisecond to keep the checking itself out of the CPU
    // figure; the price is that the end may be noticed about 20 ms late. The wait for the command
    // above uses 1 ms because that figure is reported in milliseconds.
    if (!bench::runUntil([] { return linkBits(LINK_DOWNLOAD_DONE); }, 60000, 20)) return false;
    bench::runUntil([&] { return bench::replotCount() > replots; }, 2000, 20);
    bench::paintAndWait(bench::monitorPlot());
    run->wallSeconds = bench::wallSeconds() - wall;
    run->guiCpuSeconds = bench::threadCpuSeconds() - cpu;
    // Both clocks have already been read, so this wait is not timed. It lets the simulator finish
    // its side before its byte counter is read, so that the last bytes are counted.
    logger.waitFor([](const sim::SimulatorState& s) { return !s.downloading; },
                   std::chrono::milliseconds(2000));
    run->bytes = logger.state().bytesSent - bytesBefore;
    return true;
}

int downloadMode() {
    const int repeats = 5;
    // Both device types run in the same process, one after the other, each with a simulator of its
    // own that lives for one pass of this loop.
    for (int deviceType : {1, 7}) {
        sim::Config config;
        config.deviceType = deviceType;
        config.points = downloadValues;
        sim::Simulator logger(config);
        std::string error;
        if (!logger.start(&error)) {
            std::fprintf(stderr, "meltrix_bench_e2e: simulator: %s\n", error.c_str());
            return 1;
        }
        if (!attachAndIdentify(logger.slavePath())) return 1;
        // Enabled only after identification, which drives its own ticks. From here the start
        // command has to wait for a timer tick, as it does for a user.
        ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerEnabled, 1);
        std::vector<double> walls;
        std::vector<double> cpus;
        std::vector<double> untilCommand;
        uint64_t bytes = 0;
        for (int i = 0; i < repeats; ++i) {
            DownloadRun run;
            if (!downloadOnce(logger, &run)) {
                std::fprintf(stderr, "meltrix_bench_e2e: download of type %d did not complete (%d values)\n",
                             deviceType, static_cast<int>(store.valueCount));
                return 1;
            }
            // The completion bit says that the download ended, not that it was whole, so the
            // number of values is checked separately before the run counts.
            if (store.valueCount != downloadValues) {
                std::fprintf(stderr, "meltrix_bench_e2e: %d values instead of %d\n",
                             static_cast<int>(store.valueCount), static_cast<int>(downloadValues));
                return 1;
            }
            walls.push_back(run.wallSeconds);
            cpus.push_back(run.guiCpuSeconds);
            untilCommand.push_back(run.untilCommandSeconds * 1000.0);
            bytes = run.bytes;
            // Lets events left over from this run be handled before the next one reads its
            // starting counters and clocks.
            bench::runFor(200);
        }
        const std::string type = "type" + std::to_string(deviceType);
        const double wall = median(walls);
        // The byte count is the last repeat's. For example, 384,000 bytes x 10 bits / 38400 baud =
        // 100 s; with a median wall time of 2 s the ratio reported below is 100 / 2 = 50, meaning
        // 50 times faster than the wire.
        const double wire = static_cast<double>(bytes) * wireBitsPerByte / wireBaud;
        bench::reportNote("download " + type + ": " + std::to_string(store.recordCount) + " records, " +
                          std::to_string(bytes) +
                          " bytes on the wire; the wait for the poll tick is included");
        bench::reportFigure("download_" + type + "_unthrottled", bench::spreadOf(walls), "s",
                            bench::spreadOf(cpus));
        bench::reportFigure("download_" + type + "_until_command", bench::spreadOf(untilCommand), "ms");
        bench::reportFigure("download_" + type + "_wire_38400", wire, "s");
        bench::reportFigure("download_" + type + "_wire_ratio", wire / wall, "x");
        // The timer goes off before the port is closed, so no tick polls a closed port. Resetting
        // portOpen makes the check in the next pass start from false.
        ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerEnabled, 0);
        serial::CloseCom(1);
        linkState.portOpen = false;
    }
    return 0;
}

// ---- CPU share at 38400 baud ----------------------------------------------------------------

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, int stdoutFd) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    // A variable given here replaces the inherited one: the first of two is the one that counts.
    auto keyOf = [](const std::string& e) { return e.substr(0, e.find('=')); };
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& extra : extraEnv) replaced = replaced || keyOf(extra) == keyOf(entry);
        if (!replaced) envStrings.push_back(entry);
    }
    for (const std::string& e : extraEnv) envStrings.push_back(e);
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// What-if variants of the 38400-baud download, to show where the program's time goes.
enum class MessageLine { AsBuilt, Hidden, Frameless };

int cpuMode(double seconds, MessageLine messageLine) {
    const std::string link = bench::scratchDir() + "/sim-38400";
    std::filesystem::remove(link);
    FILE* devNull = std::fopen("/dev/null", "w");
    // One record per line is the most lines a second the wire can carry: the hardest case.
    const pid_t simulator = spawn({MELTRIX_SIM_PROGRAM, "--type", "1", "--points",
                                   std::to_string(downloadValues), "--baud", "38400", "--link", link},
                                  {}, devNull ? fileno(devNull) : -1);
    if (simulator <= 0) {
        std::fprintf(stderr, "meltrix_bench_e2e: cannot start %s\n", MELTRIX_SIM_PROGRAM);
        return 1;
    }
    int result = 1;
    if (bench::runUntil([&] { return std::filesystem::exists(link); }, 5000, 20) && attachAndIdentify(link)) {
        // As in the program: the poll timer ticks once a second throughout.
        ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerEnabled, 1);
        // A message line that is never repainted (its text is still set per record), or one
        // drawn without the style's frame.
        auto* line =
            qobject_cast<QLineEdit*>(ui::qt::widgetOf(app.monitorPanel, layout::MONITOR_MESSAGE_LINE));
        if (messageLine == MessageLine::Hidden && line) line->setVisible(false);
        if (messageLine == MessageLine::Frameless && line) line->setFrame(false);
        // End leaves the records of a run before as an incomplete download, unsaved.
        app.linkStatus = static_cast<uint8_t>(app.linkStatus & ~LINK_DOWNLOAD_DONE);
        cStartCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
        bench::runUntil([] { return store.recordCount > 0; }, 5000, 20);
        bench::runFor(500);
        const int32_t recordsBefore = store.recordCount;
        const double cpu = bench::processCpuSeconds();
        const double wall = bench::wallSeconds();
        // Five equal spans, each its own share: the spread shows how steady it is.
        std::vector<double> shares;
        for (int span = 0; span < 5; ++span) {
            const double spanCpu = bench::processCpuSeconds();
            const double spanWall = bench::wallSeconds();
            bench::runFor(static_cast<int>(seconds * 200));
            shares.push_back(100.0 * (bench::processCpuSeconds() - spanCpu) /
                             (bench::wallSeconds() - spanWall));
        }
        const double cpuUsed = bench::processCpuSeconds() - cpu;
        const double elapsed = bench::wallSeconds() - wall;
        const int32_t records = store.recordCount - recordsBefore;
        cEndCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
        tick();
        bench::runFor(300);
        if (records > 0) {
            bench::reportNote("38400 baud: " + std::to_string(records) + " records in " + fixed(elapsed, 1) +
                              " s (" + fixed(records / elapsed, 0) + " lines/s), program CPU " +
                              fixed(cpuUsed, 3) + " s");
            const char* id = messageLine == MessageLine::Hidden
                                 ? "diag_download_cpu_share_38400_message_line_hidden"
                             : messageLine == MessageLine::Frameless
                                 ? "diag_download_cpu_share_38400_message_line_frameless"
                                 : "download_cpu_share_38400";
            bench::reportFigure(id, bench::spreadOf(shares), "%");
            result = 0;
        } else {
            std::fprintf(stderr, "meltrix_bench_e2e: no records arrived at 38400 baud\n");
        }
    }
    if (auto* line =
            qobject_cast<QLineEdit*>(ui::qt::widgetOf(app.monitorPanel, layout::MONITOR_MESSAGE_LINE))) {
        line->setVisible(true);
        line->setFrame(true);
    }
    kill(simulator, SIGTERM);
    waitpid(simulator, nullptr, 0);
    if (devNull) std::fclose(devNull);
    return result;
}

// ---- start-up -------------------------------------------------------------------------------

// Runs `program --port link --quit-after S` once; returns the seconds from spawning to the first
// paint of the main window (probe only, else 0) and to the end of the process. The probe gets
// half a second, so that a busy machine cannot end it before its first paint. `cpu` is a probe's
// CPU time (all its threads) up to its first paint, otherwise the whole run's.
bool startOnce(const std::string& program, const std::string& link, bool probe, double* shown, double* exited,
               double* cpu = nullptr, const std::string& option = {}, long* peakKiB = nullptr,
               const std::vector<std::string>& extraEnv = {}) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    // The platform is inherited: offscreen with the bench's screen, or the display server's.
    std::vector<std::string> env;
    if (probe) env.push_back("MELTRIX_BENCH_SHOWN_FD=" + std::to_string(fds[1]));
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    FILE* devNull = std::fopen("/dev/null", "w");
    const int64_t start = bench::monotonicNanoseconds();
    const std::string quitAfter = !extraEnv.empty() ? "4" : probe ? "0.5" : "0.01";
    std::vector<std::string> args = {program, "--port", link, "--quit-after", quitAfter};
    if (!option.empty()) args.push_back(option);
    const pid_t pid = spawn(args, env, devNull ? fileno(devNull) : -1);
    close(fds[1]);
    if (pid <= 0) {
        close(fds[0]);
        if (devNull) std::fclose(devNull);
        return false;
    }
    std::string text;
    char buffer[128];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (peakKiB) *peakKiB = usage.ru_maxrss;
    if (cpu) {
        auto seconds = [](const timeval& tv) {
            return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
        };
        *cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    *exited = static_cast<double>(bench::monotonicNanoseconds() - start) * 1e-9;
    if (devNull) std::fclose(devNull);
    *shown = 0.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "meltrix_bench_e2e: %s ended with status %d\n", program.c_str(), status);
        return false;
    }
    if (probe) {
        if (text.rfind("shown ", 0) != 0) {
            std::fprintf(stderr, "meltrix_bench_e2e: %s never painted its main window\n", program.c_str());
            return false;
        }
        char* rest = nullptr;
        *shown = static_cast<double>(std::strtoll(text.c_str() + 6, &rest, 10) - start) * 1e-9;
        const long long cpuAtShown = std::strtoll(rest, nullptr, 10);
        if (cpu && cpuAtShown > 0) *cpu = static_cast<double>(cpuAtShown) * 1e-9;
    }
    return true;
}

// `display`: under a display server, the program beside its bare window only (ids "xvfb_...").
int startupMode(bool display) {
    const std::string prefix = display ? "xvfb_" : "";
    sim::Config config;
    config.deviceType = 7;
    config.link = bench::scratchDir() + "/sim-startup";
    sim::Simulator logger(config);
    std::string error;
    if (!logger.start(&error)) {
        std::fprintf(stderr, "meltrix_bench_e2e: simulator: %s\n", error.c_str());
        return 1;
    }
    // The first warms the caches and is not counted; 20 more keep the median of a ratio near 1.1
    // from turning with a few slow runs.
    const int runs = 21;
    std::vector<double> shown;
    std::vector<double> trivialShown;
    std::vector<double> bareShown;
    std::vector<double> ratios;
    std::vector<double> bareRatios;
    std::vector<double> shownCpu;  // up to the painted window
    std::vector<double> trivialCpu;
    std::vector<double> bareCpu;
    std::vector<double> cpuRatios;
    std::vector<double> bareCpuRatios;
    std::vector<double> chartlessShown;  // the bare window with its chart hidden
    std::vector<double> chartlessCpu;
    std::vector<double> chartlessRatios;  // to the trivial window
    std::vector<double> chartlessCpuRatios;
    std::vector<double> programExit;
    std::vector<double> programCpu;
    for (int i = 0; i < runs; ++i) {
        double s = 0.0;
        double e = 0.0;
        double t = 0.0;
        double b = 0.0;
        double sc = 0.0;
        double tc = 0.0;
        double bc = 0.0;
        double h = 0.0;
        double hc = 0.0;
        if (!startOnce(MELTRIX_TRIVIAL_WINDOW, config.link, true, &t, &e, &tc)) {
            std::fprintf(stderr, "meltrix_bench_e2e: the trivial window failed\n");
            return 1;
        }
        if (!startOnce(MELTRIX_BARE_WINDOW, config.link, true, &b, &e, &bc)) {
            std::fprintf(stderr, "meltrix_bench_e2e: the bare main window failed\n");
            return 1;
        }
        if (!display && !startOnce(MELTRIX_BARE_WINDOW, config.link, true, &h, &e, &hc, "--without-chart")) {
            std::fprintf(stderr, "meltrix_bench_e2e: the bare main window without its chart failed\n");
            return 1;
        }
        if (!startOnce(MELTRIX_STARTUP_PROBE, config.link, true, &s, &e, &sc)) {
            std::fprintf(stderr, "meltrix_bench_e2e: the start-up probe failed\n");
            return 1;
        }
        if (i > 0) {
            shown.push_back(s * 1000.0);
            trivialShown.push_back(t * 1000.0);
            bareShown.push_back(b * 1000.0);
            ratios.push_back(s / t);
            bareRatios.push_back(s / b);
            shownCpu.push_back(sc * 1000.0);
            trivialCpu.push_back(tc * 1000.0);
            bareCpu.push_back(bc * 1000.0);
            cpuRatios.push_back(sc / tc);
            bareCpuRatios.push_back(sc / bc);
            chartlessShown.push_back(h * 1000.0);
            chartlessCpu.push_back(hc * 1000.0);
            chartlessRatios.push_back(h / t);
            chartlessCpuRatios.push_back(hc / tc);
        }
        double c = 0.0;
        if (display) continue;
        if (!startOnce(MELTRIX_PROGRAM, config.link, false, &s, &e, &c)) {
            std::fprintf(stderr, "meltrix_bench_e2e: %s --quit-after 0.01 failed\n", MELTRIX_PROGRAM);
            return 1;
        }
        if (i > 0) {
            programExit.push_back(e * 1000.0);
            programCpu.push_back(c * 1000.0);
        }
    }
    bench::reportNote(std::string(display ? "start-up under the display server" : "start-up") +
                      ": median of " + std::to_string(runs - 1) + " runs after a first one that warms the " +
                      "caches; the whole run includes the 10 ms wait and the shut-down");
    bench::reportNote(
        "start-up CPU: each process's CPU time (all threads) from its start to its painted window");
    bench::reportFigure(prefix + "startup_to_main_window", bench::spreadOf(shown), "ms",
                        bench::spreadOf(shownCpu));
    bench::reportFigure(prefix + "startup_trivial_qt_window", bench::spreadOf(trivialShown), "ms",
                        bench::spreadOf(trivialCpu));
    bench::reportFigure(prefix + "startup_ratio_to_trivial_window", bench::spreadOf(ratios), "x",
                        bench::spreadOf(cpuRatios));
    bench::reportFigure(prefix + "startup_bare_main_window", bench::spreadOf(bareShown), "ms",
                        bench::spreadOf(bareCpu));
    bench::reportFigure(prefix + "startup_ratio_to_bare_main_window", bench::spreadOf(bareRatios), "x",
                        bench::spreadOf(bareCpuRatios));
    if (display) return 0;
    bench::reportFigure("startup_bare_main_window_without_chart", bench::spreadOf(chartlessShown), "ms",
                        bench::spreadOf(chartlessCpu));
    bench::reportFigure("startup_bare_without_chart_ratio_to_trivial_window",
                        bench::spreadOf(chartlessRatios), "x", bench::spreadOf(chartlessCpuRatios));
    bench::reportFigure("startup_whole_run_quit_after_0.01", bench::spreadOf(programExit), "ms",
                        bench::spreadOf(programCpu));
    return 0;
}

// ---- memory ---------------------------------------------------------------------------------

// `display`: the program itself (the start-up probe), under the display server, opens the file
// once its window is shown, charts and tables it; its peak is the kernel's count for the process.
int memoryMode(bool display) {
    // A full five-channel store, as only a file read can give it: saved, then opened again.
    bench::fillStore(7, maxStoreRecords);
    const std::string path = bench::scratchDir() + "/memory-32400.csv";
    std::string error;
    if (!saveDataFile(path, &error)) {
        std::fprintf(stderr, "meltrix_bench_e2e: %s\n", error.c_str());
        return 1;
    }
    if (display) {
        sim::Config config;
        config.deviceType = 7;
        config.link = bench::scratchDir() + "/sim-memory";
        sim::Simulator logger(config);
        if (!logger.start(&error)) {
            std::fprintf(stderr, "meltrix_bench_e2e: simulator: %s\n", error.c_str());
            return 1;
        }
        double shown = 0.0;
        double exited = 0.0;
        long peakKiB = 0;
        if (!startOnce(MELTRIX_STARTUP_PROBE, config.link, true, &shown, &exited, nullptr, {}, &peakKiB,
                       {"MELTRIX_BENCH_OPEN_FILE=" + path})) {
            std::fprintf(stderr, "meltrix_bench_e2e: the program did not open %s\n", path.c_str());
            return 1;
        }
        bench::reportNote("memory under the display server: the program, started as usual, opened " +
                          std::to_string(maxStoreRecords) + " records x 5 channels, charted and tabled them");
        bench::reportFigure("xvfb_peak_resident_full_store", static_cast<double>(peakKiB) / 1024.0, "MiB");
        return 0;
    }
    clearLoggedData();
    if (!loadDataFile(path, &error) || store.recordCount != maxStoreRecords) {
        std::fprintf(stderr, "meltrix_bench_e2e: reading %s failed: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    ui::RefreshGraph(app.monitorPanel, layout::MONITOR_CHART);
    cDataTableCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    bench::paintAndWait(bench::dataTableView()->viewport());
    bench::paintAndWait(bench::monitorPlot());
    bench::runFor(300);
    bench::reportNote("memory: " + std::to_string(store.recordCount) +
                      " records x 5 channels charted and tabled; now " + fixed(bench::residentMiB(), 1) +
                      " MiB resident");
    bench::reportFigure("peak_resident_full_store", bench::peakResidentMiB(), "MiB");
    return 0;
}

// ---- live readings at one a second -----------------------------------------------------------

std::string liveLine(uint32_t reading) {
    sim::Config config;
    config.deviceType = 7;
    std::string line = "v";
    for (int32_t field : sim::liveFields(config, reading)) {
        line += ' ';
        line += std::to_string(field);
    }
    return line;
}

// A live run of a five-channel logger near its busiest (the last `seconds` readings before
// 10,800, the table open), one reading a second through the parser, the poll timer ticking as in
// the program: the whole process's CPU share, in five equal spans.
int liveShareMode(double seconds) {
    const int readings = std::max(5, static_cast<int>(seconds));
    if (table.tableOpen == 0) cDataTableCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    bench::fillStore(7, 0);
    app.linkStatus |= LINK_LIVE;
    const int32_t first = liveRecordLimit - readings;
    for (int32_t r = 0; r < first; ++r) {
        parseLine(liveLine(static_cast<uint32_t>(r)));
        if (r % 250 == 0) bench::drainEvents();
    }
    ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerEnabled, 1);
    bench::runFor(1500);
    uint32_t next = static_cast<uint32_t>(first);
    QTimer readingTimer;
    readingTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&readingTimer, &QTimer::timeout, [&next]() { parseLine(liveLine(next++)); });
    readingTimer.start(1000);
    std::vector<double> shares;
    const double cpu = bench::processCpuSeconds();
    const double wall = bench::wallSeconds();
    const int spanMs = readings * 1000 / 5;
    for (int span = 0; span < 5; ++span) {
        const double spanCpu = bench::processCpuSeconds();
        const double spanWall = bench::wallSeconds();
        bench::runFor(spanMs);
        shares.push_back(100.0 * (bench::processCpuSeconds() - spanCpu) / (bench::wallSeconds() - spanWall));
    }
    readingTimer.stop();
    const double elapsed = bench::wallSeconds() - wall;
    const double used = bench::processCpuSeconds() - cpu;
    const uint32_t taken = next - static_cast<uint32_t>(first);
    ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerEnabled, 0);
    app.linkStatus = static_cast<uint8_t>(app.linkStatus & ~LINK_LIVE);
    if (store.recordCount < first + static_cast<int32_t>(taken)) {
        std::fprintf(stderr, "meltrix_bench_e2e: live readings were not stored\n");
        return 1;
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    bench::reportNote("live at 1 Hz (" + std::string(platform ? platform : "?") + "): readings " +
                      std::to_string(first + 1) + " to " +
                      std::to_string(first + static_cast<int32_t>(taken)) + " in " + fixed(elapsed, 1) +
                      " s, program CPU " + fixed(used, 3) + " s, chart " +
                      std::to_string(bench::monitorPlot()->width()) + "x" +
                      std::to_string(bench::monitorPlot()->height()) + " px, table open");
    bench::reportFigure("xvfb_live_cpu_share_1hz", bench::spreadOf(shares), "%");
    return 0;
}

// ---- command-line download at several sizes ------------------------------------------------------

// meltrix-cli download of a one-channel logger holding `records` values, from spawn to exit, with
// the command's own CPU time; the simulator answers unthrottled over a pty.
int cliScaleMode() {
    const int repeats = 3;
    for (int32_t records : {1000, 4000, 16000, 32400}) {
        sim::Config config;
        config.deviceType = 1;
        config.points = records;
        config.link = bench::scratchDir() + "/sim-cli";
        sim::Simulator logger(config);
        std::string error;
        if (!logger.start(&error)) {
            std::fprintf(stderr, "meltrix_bench_e2e: simulator: %s\n", error.c_str());
            return 1;
        }
        const std::string out = bench::scratchDir() + "/cli-" + std::to_string(records) + ".csv";
        std::vector<double> walls;
        std::vector<double> cpus;
        FILE* devNull = std::fopen("/dev/null", "w");
        for (int i = 0; i < repeats; ++i) {
            std::filesystem::remove(out);
            const double start = bench::wallSeconds();
            const pid_t pid = spawn({MELTRIX_CLI_PROGRAM, "--port", config.link, "download", "-o", out}, {},
                                    devNull ? fileno(devNull) : -1);
            int status = 0;
            rusage usage{};
            if (pid <= 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
                WEXITSTATUS(status) != 0) {
                std::fprintf(stderr, "meltrix_bench_e2e: meltrix-cli download of %d records failed (%d)\n",
                             static_cast<int>(records), status);
                if (devNull) std::fclose(devNull);
                return 1;
            }
            walls.push_back((bench::wallSeconds() - start) * 1000.0);
            auto seconds = [](const timeval& tv) {
                return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
            };
            cpus.push_back((seconds(usage.ru_utime) + seconds(usage.ru_stime)) * 1000.0);
        }
        if (devNull) std::fclose(devNull);
        bench::reportFigure("scale_cli_download_" + std::to_string(records), bench::spreadOf(walls), "ms",
                            bench::spreadOf(cpus));
    }
    bench::reportNote("scale: command-line download from spawn to exit (1 ch, unthrottled pty), median of 3");
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: meltrix_bench_e2e download|cpu [SECONDS]|cpu-diag [SECONDS]|startup [display]|"
                 "memory [display]|live-share [SECONDS]|cli-scale\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string mode = argv[1];
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string config = bench::scratchDir() + "/config";
    setenv("MELTRIX_CONFIG_DIR", config.c_str(), 0);
    // Kept downloads go to the scratch folder too, never into the user's data folder.
    const std::string data = bench::scratchDir() + "/data";
    setenv("XDG_DATA_HOME", data.c_str(), 0);
    const bool display = argc > 2 && std::strcmp(argv[2], "display") == 0;
    if (mode == "startup") return startupMode(display);
    if (mode == "cli-scale") return cliScaleMode();
    if (mode != "download" && mode != "cpu" && mode != "cpu-diag" && mode != "memory" && mode != "live-share")
        return usage();

    int qtArgc = 1;
    if (ui::InitRunTime(qtArgc, argv) != 0) return 2;
    if (!bench::bringUpProgram()) {
        std::fprintf(stderr, "meltrix_bench_e2e: the program's windows could not be created\n");
        return 2;
    }
    if (mode == "download") return downloadMode();
    const double seconds = argc > 2 ? std::atof(argv[2]) : 20.0;
    if (mode == "cpu") return cpuMode(seconds, MessageLine::AsBuilt);
    if (mode == "live-share") return liveShareMode(seconds);
    if (mode == "cpu-diag") {
        const int hidden = cpuMode(seconds, MessageLine::Hidden);
        return cpuMode(seconds, MessageLine::Frameless) != 0 ? 1 : hidden;
    }
    return memoryMode(display);
}
