/*
 * Turns argv into a CommandLine and holds the fixed texts about the program. The parser walks the
 * arguments once from left to right and writes to options as it goes, so a repeated --port keeps
 * its last value and an early false can leave some fields already set. The usage text serves both
 * --help, on standard output, and the unknown-option path, on standard error.
 */
#include "app/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef MELTRIX_VERSION
#error "MELTRIX_VERSION comes from the project's version in CMakeLists.txt"
#endif

std::string commandLineUsage() {
    return "usage: meltrix [--port PATH] [--ignore-dsr] [--quit-after SECONDS] "
           "[--screenshot FILE.png] [FILE]\n"
           "Downloads, charts and saves the records of serial environmental data loggers.\n"
           "  --port PATH        use the serial device PATH as port 1 (e.g. /dev/ttyUSB0)\n"
           "  --ignore-dsr       treat the logger as present even when DSR is off\n"
           "  --quit-after S     end after S seconds (unattended runs)\n"
           "  --screenshot FILE  save images of the open windows just before ending\n"
           "  -h, --help         show this help and end\n"
           "  --version          show the version and end\n"
           "  FILE               open this data file\n"
           "Settings: ~/.config/meltrix/local.ini, then the installed local.ini. See meltrix(1).\n";
}

// The macros have to be string literals, since the text is joined by placing literals side by side
// at compile time.
std::string licenceText() {
    return "Copyright " MELTRIX_COPYRIGHT ". " MELTRIX_LICENSE_TEXT;
}

std::string installedReadmePath() {
    return MELTRIX_DOC_DIR "/README.md";
}

namespace {
void usage() {
    std::fputs(commandLineUsage().c_str(), stderr);
}
}  // namespace

bool parseCommandLine(int argc, char** argv, CommandLine* options) {
    // Starts as failure, so the bad-option returns need not set it; --help, --version and a
    // completed parse change it to 0.
    options->exitCode = 2;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Steps the loop's own i past the value, so the loop does not read it again as an
        // argument. The next argument is taken whatever it looks like: --port --help makes --help
        // the port.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "meltrix: %s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--port") {
            const char* v = value("--port");
            if (!v) return false;
            options->port = v;
        } else if (arg == "--quit-after") {
            const char* v = value("--quit-after");
            if (!v) return false;
            char* end = nullptr;
            options->quitAfterSeconds = std::strtod(v, &end);
            // end equal to v means strtod found no number, as with abc; 0 is accepted, -1 is not.
            if (end == v || options->quitAfterSeconds < 0) {
                std::fprintf(stderr, "meltrix: --quit-after needs a number of seconds\n");
                return false;
            }
        } else if (arg == "--screenshot") {
            const char* v = value("--screenshot");
            if (!v) return false;
            options->screenshot = v;
        } else if (arg == "--ignore-dsr") {
            options->ignoreDsr = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(commandLineUsage().c_str(), stdout);
            options->exitCode = 0;
            return false;
        } else if (arg == "--version") {
            std::printf("meltrix %s\n", MELTRIX_VERSION);
            options->exitCode = 0;
            return false;
        } else if (arg.rfind("-platform", 0) == 0 || arg.rfind("-style", 0) == 0 ||
                   arg.rfind("-display", 0) == 0) {
            // Toolkit options, left for the run time; skip a separate value.
            if (arg.find('=') == std::string::npos && i + 1 < argc) ++i;
        } else if (!arg.empty() && arg[0] != '-' && options->file.empty()) {
            // Only the first plain argument becomes the file; a second one, or an empty argument,
            // drops to the unknown-option branch.
            options->file = arg;
        } else {
            std::fprintf(stderr, "meltrix: unknown option %s\n", arg.c_str());
            usage();
            return false;
        }
    }
    options->exitCode = 0;
    return true;
}
