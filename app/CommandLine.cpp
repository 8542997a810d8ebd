#include "app/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
void usage() {
    std::fprintf(stderr,
                 "usage: meltrix [--port PATH] [--ignore-dsr] [--quit-after SECONDS] "
                 "[--screenshot FILE.png]\n"
                 "  --port PATH        use the serial device PATH as port 1 (e.g. /dev/ttyUSB0)\n"
                 "  --ignore-dsr       treat the logger as present even when DSR is off\n"
                 "  --quit-after S     end after S seconds (unattended runs)\n"
                 "  --screenshot FILE  save images of the open windows just before ending\n");
}
}  // namespace

bool parseCommandLine(int argc, char** argv, CommandLine* options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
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
            usage();
            return false;
        } else if (arg.rfind("-platform", 0) == 0 || arg.rfind("-style", 0) == 0 ||
                   arg.rfind("-display", 0) == 0) {
            // Toolkit options, already taken by the run time; skip a separate value.
            if (arg.find('=') == std::string::npos && i + 1 < argc) ++i;
        } else {
            std::fprintf(stderr, "meltrix: unknown option %s\n", arg.c_str());
            usage();
            return false;
        }
    }
    return true;
}
