// The in-process benchmarks: the real windows on the offscreen platform, one shared program state.
// Every benchmark leaves one figure behind (its time per iteration, in its own unit), with the
// spread of its repetitions in wall and CPU time.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/Ui.h"

namespace {

// The console shows the aggregates (or the one run); the bench script gets one FIGURE line per
// benchmark with the median, least and most of its repetitions, wall and CPU.
class FigureReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        std::vector<double> walls;
        std::vector<double> cpus;
        std::string id;
        std::string unit;
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1) shown.push_back(run);
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            // A case run at several sizes keeps one figure per size: "scale_file_save_4000".
            id = run.run_name.function_name;
            if (!run.run_name.args.empty()) id += "_" + run.run_name.args;
            unit = benchmark::GetTimeUnitString(run.time_unit);
            walls.push_back(run.GetAdjustedRealTime());
            cpus.push_back(run.GetAdjustedCPUTime());
        }
        benchmark::ConsoleReporter::ReportRuns(shown);
        if (!walls.empty()) bench::reportFigure(id, bench::spreadOf(walls), unit, bench::spreadOf(cpus));
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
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
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
