// The costs that grow with the records: save, read, chart redraw and table rebuild of a
// five-channel store of 1,000 to 32,400 records, so that a step that grows faster than the
// records shows in its cost per record (bench.sh prints it).

#include <benchmark/benchmark.h>

#include <QTableView>
#include <string>

#include "app/Vrel.h"
#include "bench/BenchSupport.h"
#include "chart/Chart.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "layout/Layout.h"
#include "output/Table.h"
#include "platform/Chart.h"
#include "platform/Ui.h"

namespace {

// The Arg given by sizes(), at most 32,400, so narrowing the library's 64-bit value loses nothing.
int32_t recordsOf(const benchmark::State& state) {
    return static_cast<int32_t>(state.range(0));
}

// One file per size: 4000 records go to scale-4000.csv, and a later save of that size writes to
// the same path.
std::string scalePath(int32_t records) {
    return bench::scratchDir() + "/scale-" + std::to_string(records) + ".csv";
}

// Runs events for a while after hiding the panel, so that this work falls outside the timed loops.
void closeTable() {
    table.tableOpen = 0;
    ui::HidePanel(app.tablePanel);
    bench::runFor(100);
}

void scaleSave(benchmark::State& state) {
    closeTable();
    bench::fillStore(7, recordsOf(state));
    std::string error;
    for (auto _ : state) {
        if (!saveDataFile(scalePath(recordsOf(state)), &error)) state.SkipWithError(error.c_str());
    }
}

void scaleRead(benchmark::State& state) {
    closeTable();
    bench::fillStore(7, recordsOf(state));
    const std::string path = scalePath(recordsOf(state));
    std::string error;
    // Writes its own input, so this benchmark can run without scaleSave before it.
    if (!saveDataFile(path, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        if (!loadDataFile(path, &error)) state.SkipWithError(error.c_str());
    }
    // Compares just the record count left by the last load, outside the timing.
    if (store.recordCount != recordsOf(state)) state.SkipWithError("the file did not read back whole");
    bench::runFor(150);
}

void scaleChartRedraw(benchmark::State& state) {
    closeTable();
    bench::fillStore(7, recordsOf(state));
    // One redraw before the loop keeps first-time costs out of the figure.
    updateMonitorChart();
    ui::RefreshGraph(app.monitorPanel, layout::MONITOR_CHART);
    bench::runFor(150);
    for (auto _ : state) {
        updateMonitorChart();
        ui::RefreshGraph(app.monitorPanel, layout::MONITOR_CHART);
    }
}

void scaleTableRebuild(benchmark::State& state) {
    bench::fillStore(7, recordsOf(state));
    table.tableOpen = 0;
    table.tableStale = 1;
    cDataTableCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    bench::runFor(150);
    QTableView* view = bench::dataTableView();
    for (auto _ : state) {
        // Set again on each pass, so that every iteration asks for a rebuild.
        table.tableStale = 1;
        updateTable();
        // Waits for the paint, so the time includes showing the rows, not just filling them.
        bench::paintAndWait(view->viewport());
    }
    closeTable();
}

// From 1000 to 4000 to 16000 the records grow fourfold: linear work takes about 4 times as long
// per step, quadratic about 16. The last size is the full store.
void sizes(benchmark::internal::Benchmark* b) {
    for (int records : {1000, 4000, 16000, 32400}) b->Arg(records);
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(scaleSave)->Name("scale_file_save")->Apply(sizes);
BENCHMARK(scaleRead)->Name("scale_file_read")->Apply(sizes);
BENCHMARK(scaleChartRedraw)->Name("scale_chart_redraw")->Apply(sizes);
BENCHMARK(scaleTableRebuild)->Name("scale_table_rebuild")->Apply(sizes);
