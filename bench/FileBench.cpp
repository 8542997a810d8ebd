// Data files of a full five-channel store (32,400 records, the largest file there is): saving one
// and reading it back, each as the menu commands do it without their dialogs.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/BenchSupport.h"
#include "data/Store.h"
#include "files/DataFile.h"

namespace {

std::string fullFilePath() {
    return bench::scratchDir() + "/store-32400.csv";
}

void saveFile(benchmark::State& state) {
    bench::fillStore(7, maxStoreRecords);
    const std::string path = fullFilePath();
    std::string error;
    for (auto _ : state) {
        if (!saveDataFile(path, &error)) state.SkipWithError(error.c_str());
    }
    std::error_code ignored;
    bench::reportNote("data file " + std::to_string(std::filesystem::file_size(path, ignored) / 1024) +
                      " KiB, " + std::to_string(store.recordCount) + " records");
}

// Reading includes what the open command does next: laying the window out for the file's model
// and handing the curves to the chart (painting them is the chart redraw's figure).
void readFile(benchmark::State& state) {
    bench::fillStore(7, maxStoreRecords);
    const std::string path = fullFilePath();
    std::string error;
    if (!saveDataFile(path, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        if (!loadDataFile(path, &error)) state.SkipWithError(error.c_str());
    }
    if (store.recordCount != maxStoreRecords) state.SkipWithError("the file did not read back whole");
    bench::runFor(200);
}

}  // namespace

BENCHMARK(saveFile)->Name("file_save")->Unit(benchmark::kMillisecond);
BENCHMARK(readFile)->Name("file_read")->Unit(benchmark::kMillisecond);
