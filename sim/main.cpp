// meltrix-sim: a logger on a pseudo-terminal, for trying the program without hardware and for the
// end-to-end tests. Prints the slave path (and each new one after a come-back) on stdout.
#include <pthread.h>

#include <csignal>
#include <cstdio>

#include "sim/Simulator.h"

int main(int argc, char** argv) {
    using namespace meltrix::sim;
    Config config;
    std::string error;
    const std::vector<std::string> args(argv + 1, argv + argc);
    switch (parseArguments(args, config, error)) {
        case ParseResult::help:
            std::fputs(usageText().c_str(), stdout);
            return 0;
        case ParseResult::error:
            std::fprintf(stderr, "meltrix-sim: %s (see --help)\n", error.c_str());
            return 2;
        case ParseResult::ok:
            break;
    }

    // Blocked before the simulator's thread exists, so only sigwait below ever sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    config.onNewPty = [](const std::string& path) {
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
    };
    Simulator simulator(config);
    if (!simulator.start(&error)) {
        std::fprintf(stderr, "meltrix-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", simulator.slavePath().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    simulator.stop();
    return 0;
}
