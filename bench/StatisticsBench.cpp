// Statistics of a full five-channel store (5 x 32,400 records) with limits on every channel: the
// pass alone, and the panel's refresh after a zoom (the pass plus its text on screen).

#include <benchmark/benchmark.h>

#include "analysis/ChartStatistics.h"
#include "analysis/Statistics.h"
#include "app/Vrel.h"
#include "bench/BenchSupport.h"
#include "chart/Chart.h"
#include "data/Store.h"

namespace {

void statisticsPass(benchmark::State& state) {
    bench::fillStore(7, maxStoreRecords);
    ChannelLimits limits[5];
    for (int c = 0; c < 5; ++c) {
        const ChannelStatistics whole = computeStatistics(store.channelData[c], 0, maxStoreRecords - 1, {});
        // Limits inside the range of values, so the excursion paths run too.
        const double span = whole.maximum - whole.minimum;
        limits[c] = {true, true, whole.minimum + span / 4, whole.maximum - span / 4};
    }
    for (auto _ : state) {
        for (int c = 0; c < 5; ++c) {
            ChannelStatistics s = computeStatistics(store.channelData[c], 0, maxStoreRecords - 1, limits[c]);
            benchmark::DoNotOptimize(s);
        }
    }
}

void statisticsPanel(benchmark::State& state) {
    bench::fillStore(7, maxStoreRecords);
    updateMonitorChart();
    for (auto _ : state) {
        updateStatisticsRange(0.0, maxStoreRecords - 1);
        updateStatisticsRange(0.5, maxStoreRecords - 2.5);  // a zoom: nothing to reuse
    }
}

}  // namespace

BENCHMARK(statisticsPass)->Name("statistics_5x32400")->Unit(benchmark::kMillisecond);
BENCHMARK(statisticsPanel)->Name("statistics_panel_two_zooms")->Unit(benchmark::kMillisecond);
