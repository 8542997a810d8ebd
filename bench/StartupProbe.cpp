// The program exactly as app/main.cpp starts it, plus the start-up benchmark's note of its first
// paint (bench/FirstPaintNote.h). With $MELTRIX_BENCH_OPEN_FILE, once the window is up it also
// opens that data file as File > Open does, charts it and opens the table, so that the memory
// benchmark can take the peak of the program as a user has it.

#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/CommandLine.h"
#include "app/Vrel.h"
#include "bench/FirstPaintNote.h"
#include "files/DataFile.h"
#include "layout/Layout.h"
#include "output/Table.h"
#include "platform/Chart.h"
#include "platform/Ui.h"

namespace {
void openFileWhenUp(const char* path) {
    QTimer::singleShot(1000, [path]() {
        std::string error;
        if (!loadDataFile(path, &error)) {
            std::fprintf(stderr, "meltrix_bench_startup: %s: %s\n", path, error.c_str());
            std::exit(1);
        }
        ui::RefreshGraph(app.monitorPanel, layout::MONITOR_CHART);
        cDataTableCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    });
}
}  // namespace

int main(int argc, char** argv) {
    if (ui::InitRunTime(argc, argv) != 0) return -1;
    bench::FirstPaintNote::installIfAsked();
    CommandLine options;
    if (!parseCommandLine(argc, argv, &options)) return 2;
    const char* open = std::getenv("MELTRIX_BENCH_OPEN_FILE");
    if (open != nullptr && *open != '\0') openFileWhenUp(open);
    return runMeltrix(options);
}
