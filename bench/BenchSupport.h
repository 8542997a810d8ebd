// Shared by the benchmark programs: the program's own windows brought up the way start-up does,
// stores filled with the simulator's readings, and small clocks and waits that do not spin.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCustomPlot;
class QTableView;
class QWidget;

namespace bench {

// Creates the main and table windows, loads local.ini and the language file beside the program,
// allocates the store, shows the main window. Pop-ups are answered without blocking; no real
// serial device is ever opened. False when a window cannot be created.
bool bringUpProgram();

// Pop-ups are answered at once: prompts and file dialogs cancelled, messages acknowledged.
void cancelPopups();

// Fills the store the way a download does (the simulator's readings through updateOneRecord),
// `records` records of `deviceType` with every channel the type has, one per minute.
void fillStore(int deviceType, int32_t records);

QCustomPlot* monitorPlot();
QTableView* dataTableView();

// Replots of the monitor chart seen since start-up.
int replotCount();
// Asks `widget` to repaint and runs the event loop until its paint has run (or `timeoutMs`
// passes). Changes made before the call are painted in that same pass. False on timeout.
bool paintAndWait(QWidget* widget, int timeoutMs = 2000);

// Runs the event loop until `done` holds or `timeoutMs` passes, checking every `pollMs`; sleeps
// between events instead of spinning, so CPU clocks stay honest. Returns done().
bool runUntil(const std::function<bool()>& done, int timeoutMs, int pollMs = 1);
// Runs the event loop for `ms` milliseconds.
void runFor(int ms);
// Delivers whatever is pending now (posted events, paints) without waiting.
void drainEvents();

double wallSeconds();        // monotonic
double threadCpuSeconds();   // CPU time of the calling thread
double processCpuSeconds();  // user + system time of the whole process (getrusage)
int64_t monotonicNanoseconds();

// Peak and current resident set of this process, in MiB (VmHWM, VmRSS of /proc/self/status).
double peakResidentMiB();
double residentMiB();

// A scratch directory for files the benchmarks write ($MELTRIX_BENCH_TMP or under /tmp).
std::string scratchDir();

// The spread of one figure over its repetitions: median, least and most.
struct Spread {
    double median = 0.0;
    double min = 0.0;
    double max = 0.0;
    bool known = false;  // false: nothing measured (a CPU time that was not taken)
};
Spread spreadOf(std::vector<double> values);

// One measured figure: printed as "FIGURE <id> <median> <unit> <cpu> <min> <max> <cpu min>
// <cpu max>" on stdout ("-" where a CPU time is unknown) and appended to the file named by
// $MELTRIX_BENCH_FIGURES, which the bench script turns into the table of targets. `cpu` is the
// CPU time spent in the same spans (same unit).
void reportFigure(const std::string& id, const Spread& wall, const std::string& unit, const Spread& cpu = {});
// A figure measured once (or already a median): no spread.
void reportFigure(const std::string& id, double value, const std::string& unit);
// A line of context for the reader (sizes, counts), printed once as "NOTE <text>" and kept with
// the figures.
void reportNote(const std::string& text);

}  // namespace bench
