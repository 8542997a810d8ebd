// The in-process benchmarks: the real windows on the offscreen platform, one shared program state.
// Every benchmark leaves one figure behind (its time per iteration, in its own unit).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/Ui.h"

namespace {

// The console output as usual, plus one FIGURE line per benchmark for the bench script: the
// median of the repetitions when there are several, else the one run.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    explicit FigureReporter(std::string prefix) : prefix_(std::move(prefix)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!single && !median) continue;
            const std::string id = prefix_ + run.run_name.function_name;
            bench::reportFigure(id, run.GetAdjustedRealTime(), benchmark::GetTimeUnitString(run.time_unit),
                                run.GetAdjustedCPUTime());
        }
    }

private:
    std::string prefix_;  // marks the figures of a what-if run
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // What-if: freed memory stays with the process instead of going back to the system after
    // every large free (glibc trims the heap top and unmaps big blocks by default).
    std::string prefix;
    if (const char* keep = std::getenv("MELTRIX_BENCH_KEEP_FREED_MEMORY"); keep && *keep == '1') {
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
        mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
        prefix = "diag_keep_freed_memory_";
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string config = bench::scratchDir() + "/config";
    setenv("MELTRIX_CONFIG_DIR", config.c_str(), 0);
    // Kept downloads go to the scratch folder too, never into the user's data folder.
    const std::string data = bench::scratchDir() + "/data";
    setenv("XDG_DATA_HOME", data.c_str(), 0);
    if (ui::InitRunTime(argc, argv) != 0) return 2;
    if (!bench::bringUpProgram()) {
        std::fprintf(stderr, "meltrix_bench: the program's windows could not be created\n");
        return 2;
    }
    FigureReporter reporter(prefix);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
