// meltrix-cli: downloads, programs and reads serial environmental data loggers from a terminal,
// on the same core as the window program, without a display.

#include "cli/Cli.h"

int main(int argc, char** argv) {
    // Before the toolkit starts: --help, --version and usage errors need nothing else.
    cli::Options options;
    if (!cli::parseOptions(argc, argv, &options)) return options.exitCode;
    return cli::run(options, argc, argv);
}
