// One "d" line of a five-channel logger: tokenised, converted, time-stamped and appended, once
// with the main window taking no part and once with its progress text set, as in a download.

#include <benchmark/benchmark.h>

#include <string>

#include "app/Vrel.h"
#include "bench/BenchSupport.h"
#include "data/Store.h"
#include "link/Link.h"

namespace {

void prepareFiveChannelDownload() {
    bench::fillStore(7, 0);
    // Never complete: completion would redraw the chart inside the loop.
    linkState.loggerPointCount = INT32_MAX;
}

void parseAndStore(benchmark::State& state, bool withWindow) {
    prepareFiveChannelDownload();
    const int monitorPanel = app.monitorPanel;
    if (!withWindow) app.monitorPanel = 0;
    const std::string line = "d 2095 35 215 456 1013";
    for (auto _ : state) {
        // The record before the last: the last one that fits would chart what arrived.
        if (store.recordCount >= store.recordLimit - 1) {
            state.PauseTiming();
            clearLoggedData();
            state.ResumeTiming();
        }
        parseLine(line);
    }
    app.monitorPanel = monitorPanel;
    bench::drainEvents();
    clearLoggedData();
}

void parseStore(benchmark::State& state) {
    parseAndStore(state, false);
}
void parseStoreProgress(benchmark::State& state) {
    parseAndStore(state, true);
}

}  // namespace

// The headline figure sets the progress text, as every line of a real download does.
BENCHMARK(parseStoreProgress)->Name("parse_store_d_line")->Unit(benchmark::kMicrosecond);
BENCHMARK(parseStore)->Name("parse_store_d_line_no_window")->Unit(benchmark::kMicrosecond);
