// Meltrix: a desktop client for a family of serial environmental data loggers.

#include "app/CommandLine.h"
#include "app/Vrel.h"
#include "platform/Ui.h"

int main(int argc, char** argv) {
    if (ui::InitRunTime(argc, argv) != 0) return -1;
    CommandLine options;
    if (!parseCommandLine(argc, argv, &options)) return 2;
    return runMeltrix(options);
}
