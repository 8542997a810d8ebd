// Meltrix: a desktop client for a family of serial environmental data loggers.

#include "app/CommandLine.h"
#include "app/Vrel.h"
#include "platform/Ui.h"

int main(int argc, char** argv) {
    // Before the toolkit starts: --help and --version must work without a display.
    CommandLine options;
    if (!parseCommandLine(argc, argv, &options)) return options.exitCode;
    if (ui::InitRunTime(argc, argv) != 0) return -1;
    return runMeltrix(options);
}
