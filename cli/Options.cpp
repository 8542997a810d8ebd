// The command line of meltrix-cli, parsed before anything of the toolkit starts.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/Cli.h"

#ifndef MELTRIX_VERSION
#error "MELTRIX_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace cli {

bool PlanOptions::any() const {
    return points || interval || startMode || unit || channels || alarm[0] || alarm[1] || alarm[2] ||
           alarm[3];
}

std::string usageText() {
    return "usage: meltrix-cli [OPTIONS] COMMAND [ARGUMENTS]\n"
           "Talks to a serial environmental data logger without a window.\n"
           "\n"
           "Commands:\n"
           "  ports                       list port numbers 1-16 with their devices\n"
           "  status [--json]             identify the logger and show what it holds\n"
           "  download -o FILE [--format data|spreadsheet]\n"
           "                              download every record and save them\n"
           "  set-clock                   set the logger's clock from this computer's clock\n"
           "  program [PLAN] [--id ID] [--sleep on|off]\n"
           "                              program the next recording, identifier, sleep mode\n"
           "  stop                        stop recording or live streaming\n"
           "  convert IN -o OUT [--format data|spreadsheet]\n"
           "                              read a data file and write it again or export it\n"
           "  report IN -o OUT.pdf        write the download report of a data file\n"
           "  archive SUBCOMMAND          the archive of every recording (see below)\n"
           "\n"
           "PLAN (program; anything not given takes the settings dialog's default):\n"
           "  --points N                  points to record, 1-32400 (default 2000)\n"
           "  --interval S|H:MM:SS        sampling interval, up to 99:59:59 (default 0:01:00)\n"
           "  --start now|live|key|alarm|at\n"
           "                              start mode (default now); 'at' needs --start-date\n"
           "                              and --start-time; 'alarm' only where the model has it\n"
           "  --start-date DATE           in the date order of local.ini (DateFormat)\n"
           "  --start-time HH:MM[:SS]\n"
           "  --unit metric|imperial      (default: the logger's unit)\n"
           "  --channels LIST             channels to record, e.g. 1,2 (default: all)\n"
           "  --alarm-high1 X, --alarm-low1 X, --alarm-high2 X, --alarm-low2 X\n"
           "                              alarm limits of channels 1 and 2, -1000 to 10000;\n"
           "                              each limit given switches its alarm on\n"
           "\n"
           "Options:\n"
           "  --port N|PATH               port number 1-16 (as mapped by [Ports] in local.ini)\n"
           "                              or a device path; default: search the ports\n"
           "  --timeout SECONDS           longest wait for an answer (default 10)\n"
           "  --ignore-dsr                treat the logger as present even when DSR is off\n"
           "  --no-archive                download, convert, report: keep no copy in the archive\n"
           "  -v, --verbose               show the messages the window shows on its message line\n"
           "  -h, --help                  show this help and end\n"
           "  --version                   show the version and end\n"
           "\n" +
           archiveUsageText() +
           "\n"
           "Exit codes:\n"
           "  0 done                      5 permission refused on the port\n"
           "  1 other failure             6 refused value, nothing sent\n"
           "  2 usage error               7 write error\n"
           "  3 no logger                 8 timeout\n"
           "  4 port busy                 9 input file unreadable\n"
           "  10 more than 32400 records, nothing written\n"
           "  128+N stopped by signal N (Ctrl+C: 130); nothing half done is written\n"
           "\n"
           "Needs no display. Settings: ~/.config/meltrix/local.ini. See meltrix-cli(1).\n";
}

std::optional<IntervalFields> parseInterval(const std::string& text) {
    int fields[3] = {};
    int count = 0;
    std::size_t pos = 0;
    while (true) {
        if (count == 3) return std::nullopt;
        const std::size_t end = text.find(':', pos);
        const std::string field = text.substr(pos, end == std::string::npos ? end : end - pos);
        if (field.empty() || field.size() > 6) return std::nullopt;
        int value = 0;
        for (char c : field) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        fields[count++] = value;
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    if (count == 1) return IntervalFields{fields[0] / 3600, fields[0] / 60 % 60, fields[0] % 60};
    // "1:30" could mean an hour and a half or a minute and a half: only the two forms the help
    // names are taken.
    if (count == 2) return std::nullopt;
    return IntervalFields{fields[0], fields[1], fields[2]};
}

namespace {

bool fail(Options* options, const std::string& text) {
    std::fprintf(stderr, "meltrix-cli: %s (see meltrix-cli --help)\n", text.c_str());
    options->exitCode = EXIT_USAGE;
    return false;
}

bool toInt(const std::string& text, int* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < -1000000000L || v > 1000000000L) return false;
    *value = static_cast<int>(v);
    return true;
}

bool toDouble(const std::string& text, double* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return *end == '\0';
}

bool isCommand(const std::string& word) {
    for (const char* c :
         {"ports", "status", "download", "set-clock", "program", "stop", "convert", "report"}) {
        if (word == c) return true;
    }
    return false;
}

}  // namespace

bool parseOptions(int argc, char** argv, Options* options) {
    options->exitCode = EXIT_USAGE;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        auto take = [&](const char* name) -> bool {
            if (i + 1 >= argc) return fail(options, std::string(name) + " needs a value");
            value = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(usageText().c_str(), stdout);
            options->exitCode = EXIT_DONE;
            return false;
        }
        if (arg == "--version") {
            std::printf("meltrix-cli %s\n", MELTRIX_VERSION);
            options->exitCode = EXIT_DONE;
            return false;
        }
        if (arg == "--port") {
            if (!take("--port")) return false;
            if (value.empty()) return fail(options, "--port needs a number or a device path");
            options->port = value;
        } else if (arg == "--timeout") {
            if (!take("--timeout")) return false;
            if (!toDouble(value, &options->timeoutSeconds) || !(options->timeoutSeconds > 0) ||
                options->timeoutSeconds > 86400) {
                return fail(options, "--timeout needs a number of seconds");
            }
        } else if (arg == "--verbose" || arg == "-v") {
            options->verbose = true;
        } else if (arg == "--no-archive") {
            options->noArchive = true;
        } else if (arg == "archive" && options->command.empty()) {
            // Its own words follow; archiveCommand reads them.
            options->command = arg;
            options->archiveArguments.assign(argv + i + 1, argv + argc);
            break;
        } else if (arg == "--ignore-dsr") {
            options->ignoreDsr = true;
        } else if (arg == "--json") {
            options->json = true;
        } else if (arg == "-o" || arg == "--output") {
            if (!take("-o")) return false;
            options->output = value;
        } else if (arg == "--format") {
            if (!take("--format")) return false;
            if (value == "spreadsheet") {
                options->spreadsheet = true;
            } else if (value == "data") {
                options->spreadsheet = false;
            } else {
                return fail(options, "--format is data or spreadsheet");
            }
        } else if (arg == "--points") {
            int n = 0;
            if (!take("--points")) return false;
            if (!toInt(value, &n)) return fail(options, "--points needs a whole number");
            options->plan.points = n;
        } else if (arg == "--interval") {
            if (!take("--interval")) return false;
            options->plan.interval = parseInterval(value);
            if (!options->plan.interval) {
                return fail(options, "--interval is SECONDS or H:MM:SS (for 1:30 write 1:30:00 or 0:01:30)");
            }
        } else if (arg == "--start") {
            if (!take("--start")) return false;
            const struct {
                const char* name;
                int code;
            } modes[] = {{"now", 1}, {"live", 2}, {"key", 3}, {"alarm", 5}, {"at", 21}};
            options->plan.startMode.reset();
            for (const auto& m : modes) {
                if (value == m.name) options->plan.startMode = m.code;
            }
            if (!options->plan.startMode) return fail(options, "--start is now, live, key, alarm or at");
        } else if (arg == "--start-date") {
            if (!take("--start-date")) return false;
            options->plan.startDate = value;
        } else if (arg == "--start-time") {
            if (!take("--start-time")) return false;
            options->plan.startTime = value;
        } else if (arg == "--unit") {
            if (!take("--unit")) return false;
            if (value == "metric" || value == "M") {
                options->plan.unit = 'M';
            } else if (value == "imperial" || value == "I") {
                options->plan.unit = 'I';
            } else {
                return fail(options, "--unit is metric or imperial");
            }
        } else if (arg == "--channels") {
            if (!take("--channels")) return false;
            int mask = 0;
            for (std::size_t k = 0; k < value.size(); ++k) {
                const char c = value[k];
                if (c >= '1' && c <= '3' && (k + 1 == value.size() || value[k + 1] == ',')) {
                    mask |= 1 << (c - '1');
                } else if (c != ',' || k == 0) {
                    return fail(options, "--channels is a list of 1, 2 and 3, e.g. 1,2");
                }
            }
            // An empty list is a plan that records nothing: refused as the dialog refuses it.
            options->plan.channels = mask;
        } else if (arg == "--alarm-high1" || arg == "--alarm-low1" || arg == "--alarm-high2" ||
                   arg == "--alarm-low2") {
            const int index = (arg.back() == '2' ? 2 : 0) + (arg.find("low") != std::string::npos ? 1 : 0);
            double limit = 0;
            if (!take(arg.c_str())) return false;
            if (!toDouble(value, &limit)) return fail(options, arg + " needs a number");
            options->plan.alarm[index] = limit;
        } else if (arg == "--id") {
            if (!take("--id")) return false;
            options->loggerId = value;
        } else if (arg == "--sleep") {
            if (!take("--sleep")) return false;
            if (value == "on") {
                options->sleep = true;
            } else if (value == "off") {
                options->sleep = false;
            } else {
                return fail(options, "--sleep is on or off");
            }
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return fail(options, "unknown option " + arg);
        } else if (options->command.empty()) {
            if (!isCommand(arg)) return fail(options, "unknown command " + arg);
            options->command = arg;
        } else if ((options->command == "convert" || options->command == "report") &&
                   options->input.empty()) {
            options->input = arg;
        } else {
            return fail(options, "unexpected argument " + arg);
        }
    }
    const std::string& c = options->command;
    if (c.empty()) return fail(options, "no command given");
    if ((c == "convert" || c == "report") && options->input.empty())
        return fail(options, c + " needs an input file");
    if ((c == "download" || c == "convert" || c == "report") && options->output.empty()) {
        return fail(options, c + " needs -o FILE");
    }
    if (c == "program" && !options->plan.any() && !options->loggerId && !options->sleep) {
        return fail(options, "program needs something to program (see PLAN, --id, --sleep)");
    }
    if (c == "program" && options->plan.startMode == 21 &&
        (options->plan.startDate.empty() || options->plan.startTime.empty())) {
        return fail(options, "--start at needs --start-date and --start-time");
    }
    options->exitCode = EXIT_DONE;
    return true;
}

}  // namespace cli
