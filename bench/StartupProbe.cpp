// The program exactly as app/main.cpp starts it, plus the start-up benchmark's note of its first
// paint (bench/FirstPaintNote.h).

#include "app/CommandLine.h"
#include "app/Vrel.h"
#include "bench/FirstPaintNote.h"
#include "platform/Ui.h"

int main(int argc, char** argv) {
    if (ui::InitRunTime(argc, argv) != 0) return -1;
    bench::FirstPaintNote::installIfAsked();
    CommandLine options;
    if (!parseCommandLine(argc, argv, &options)) return 2;
    return runMeltrix(options);
}
