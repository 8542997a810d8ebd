// The command line of meltrix-cli, parsed before anything of the toolkit starts.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/Cli.h"
#include "compare/Compare.h"

#ifndef MELTRIX_VERSION
#error "MELTRIX_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace cli {

// Turns the command line into an Options value: one pass over the words fills the fields, then
// checks on the whole refuse combinations that cannot run. Errors go through fail, which sets the
// exit code and returns false, so that parseOptions can stop at once. The commands archive, audit,
// sign and verify end the pass and hand on the words after them unread. Options that belong to
// compare alone are recognised after the word compare, so their order on the command line matters.
bool PlanOptions::any() const {
    return points || interval || startMode || unit || channels || alarm[0] || alarm[1] || alarm[2] ||
           alarm[3];
}

// The option lists come from the table, but the exit codes are written out by hand, so a change to
// the EXIT_ values has to be repeated here.
std::string usageText() {
    return "usage: meltrix-cli [OPTIONS] COMMAND [ARGUMENTS]\n"
           "Talks to a serial environmental data logger without a window.\n"
           "\n" +
           optionGroupUsage(OptionGroup::Commands) + "\n" + optionGroupUsage(OptionGroup::Plan) + "\n" +
           optionGroupUsage(OptionGroup::Compare) + "\n" + optionGroupUsage(OptionGroup::Options) + "\n" +
           archiveUsageText() + "\n" + auditUsageText() +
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

// Reads plain seconds or H:MM:SS and returns nothing for any other form. Just the form is checked
// here, not the range of the fields.
std::optional<IntervalFields> parseInterval(const std::string& text) {
    int fields[3] = {};
    int count = 0;
    std::size_t pos = 0;
    while (true) {
        // A fourth field is refused before it is read, so the array of three is not overrun.
        if (count == 3) return std::nullopt;
        const std::size_t end = text.find(':', pos);
        // Without a further colon, end is npos, which as a length means the rest of the text.
        const std::string field = text.substr(pos, end == std::string::npos ? end : end - pos);
        // An empty field covers empty text, a doubled colon and a colon at the end. Six digits
        // give at most 999999, so the sum below cannot overflow an int.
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
    // A single field is split up from seconds: 3725 gives 1 hour, 62 % 60 = 2 minutes and 5
    // seconds.
    if (count == 1) return IntervalFields{fields[0] / 3600, fields[0] / 60 % 60, fields[0] % 60};
    // "1:30" could mean an hour and a half or a minute and a half: only the two forms the help
    // names are taken.
    if (count == 2) return std::nullopt;
    return IntervalFields{fields[0], fields[1], fields[2]};
}

namespace {

// Returns false in every case, so a caller can report and leave in one statement.
bool fail(Options* options, const std::string& text) {
    options->exitCode = usageError(text);
    return false;
}

// Takes the text only if all of it is a number, and leaves the target untouched otherwise. The
// empty test is needed because strtol reads nothing as 0 and stops at the terminator, which would
// look like success.
bool toInt(const std::string& text, int* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The bounds keep the cast within int and also catch overflow, where strtol returns the
    // largest or smallest long.
    if (*end != '\0' || v < -1000000000L || v > 1000000000L) return false;
    *value = static_cast<int>(v);
    return true;
}

// Writes the target even when it returns false, so callers must drop the value then. strtod also
// accepts words such as inf and nan; a caller that needs a finite number has to test for it.
bool toDouble(const std::string& text, double* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return *end == '\0';
}

// Ignores the case of ASCII letters in the text, so "Study.PDF" ends with ".pdf". The tail itself
// must be given in lower case.
bool endsWith(const std::string& text, const char* tail) {
    const std::string t(tail);
    if (text.size() < t.size()) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = text[text.size() - t.size() + i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != t[i]) return false;
    }
    return true;
}

}  // namespace

// Both the check of the output name and compareCommand ask this function, so they cannot disagree
// about which kind of file is written.
bool compareWritesReport(const Options& options) {
    return options.command == "compare" && endsWith(options.output, ".pdf");
}

// Returns true when the command can run. False means stop with options->exitCode, which is a usage
// error or, after --help and --version, EXIT_DONE.
bool parseOptions(int argc, char** argv, Options* options) {
    options->exitCode = EXIT_USAGE;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        // Moves i on to the value, so that word is not parsed again as an option. The value may
        // begin with a dash, which lets --low -5 work.
        auto take = [&](const char* name) -> bool {
            if (i + 1 >= argc) return fail(options, std::string(name) + " needs a value");
            value = argv[++i];
            return true;
        };
        // A word the table lacks is refused even where a branch below would take it.
        if (arg.size() > 1 && arg[0] == '-' && arg != "--" &&
            !(inOptionTable(OptionGroup::Commands, arg) || inOptionTable(OptionGroup::Plan, arg) ||
              inOptionTable(OptionGroup::Compare, arg) || inOptionTable(OptionGroup::Options, arg))) {
            // The Archive group is not asked: its options are good only after the word archive,
            // where this loop has already ended.
            return fail(options, "unknown option " + arg);
        }
        // Acts as soon as it is met: a mistake before it is reported instead, and words after it
        // are not looked at.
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
            // Written as a negated comparison so that NaN is refused along with zero and negative
            // numbers; the upper bound, one day, also refuses infinity.
            if (!toDouble(value, &options->timeoutSeconds) || !(options->timeoutSeconds > 0) ||
                options->timeoutSeconds > 86400) {
                return fail(options, "--timeout needs a number of seconds");
            }
        } else if (arg == "--verbose" || arg == "-v") {
            options->verbose = true;
        } else if (arg == "--no-archive") {
            options->noArchive = true;
        } else if (arg == "--reason") {
            if (!take("--reason")) return false;
            options->reason = value;
        } else if ((arg == "audit" || arg == "sign" || arg == "verify") && options->command.empty()) {
            // Their own words follow, as with archive.
            options->command = arg;
            // Options before the command are already stored, and what follows it is copied as it
            // stands. Once a command is set, these words are ordinary arguments, so "convert
            // archive" reads a file of that name.
            options->archiveArguments.assign(argv + i + 1, argv + argc);
            break;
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
            if (value == "spreadsheet" || value == "csv") {
                options->format = OutputFormat::Spreadsheet;
            } else if (value == "xlsx") {
                options->format = OutputFormat::Workbook;
            } else if (value == "data") {
                options->format = OutputFormat::Data;
            } else {
                return fail(options, "--format is data, spreadsheet (or csv) or xlsx");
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
            // Clears an earlier --start, whose mode would otherwise hide an unknown word from the
            // test after the loop.
            options->plan.startMode.reset();
            for (const auto& m : modes) {
                if (value == m.name) options->plan.startMode = m.code;
            }
            if (!options->plan.startMode) return fail(options, "--start is now, live, key, alarm or at");
        } else if (arg == "--start-date") {
            if (!take("--start-date")) return false;
            // Kept as text, because the order of day, month and year depends on local.ini.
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
                // A digit must be followed by a comma or the end, so "12" is refused, while "1,3"
                // sets bits 1 and 4 and gives the mask 5.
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
            // The places are high1 = 0, low1 = 1, high2 = 2 and low2 = 3: the last character picks
            // the channel's pair, and "low" the second of the pair.
            const int index = (arg.back() == '2' ? 2 : 0) + (arg.find("low") != std::string::npos ? 1 : 0);
            double limit = 0;
            if (!take(arg.c_str())) return false;
            if (!toDouble(value, &limit)) return fail(options, arg + " needs a number");
            options->plan.alarm[index] = limit;
        } else if (options->command == "compare" && arg == "--archive") {
            int taken = 0;
            // Numbers follow until a word that is none (an option, or a file again).
            CompareSource source;
            source.archived = true;
            // A file whose name reads as a number is taken for a recording number here, so it has
            // to stand before --archive.
            while (i + 1 < argc && parseId(argv[i + 1], &source.id)) {
                options->compare.sources.push_back(source);
                ++i;
                ++taken;
            }
            if (taken == 0) return fail(options, "--archive needs at least one recording number");
        } else if (options->command == "compare" && arg == "--quantity") {
            if (!take("--quantity")) return false;
            if (!compare::quantityOfWord(value))
                return fail(options, "--quantity is temperature, humidity, co2, air-velocity or pressure");
            options->compare.quantity = value;
        } else if (options->command == "compare" && arg == "--labels") {
            if (!take("--labels")) return false;
            // A repeated --labels replaces the earlier list instead of adding to it.
            options->compare.labels.clear();
            std::size_t pos = 0;
            while (true) {
                const std::size_t end = value.find(',', pos);
                // Empty fields are kept so that later labels hold their places: "A,,C" gives three
                // labels, the middle one empty.
                options->compare.labels.push_back(
                    value.substr(pos, end == std::string::npos ? end : end - pos));
                if (end == std::string::npos) break;
                pos = end + 1;
            }
        } else if (options->command == "compare" && (arg == "--from" || arg == "--to")) {
            uint32_t time = 0;
            if (!take(arg.c_str())) return false;
            if (!parseDate(value, arg == "--to", &time))
                return fail(options, arg + " is YYYY-MM-DD [HH:MM[:SS]]");
            (arg == "--from" ? options->compare.from : options->compare.to) = time;
        } else if (options->command == "compare" && (arg == "--low" || arg == "--high")) {
            double limit = 0;
            if (!take(arg.c_str())) return false;
            // NaN would slip through the later test of low against high, since comparisons with it
            // are false.
            if (!toDouble(value, &limit) || !std::isfinite(limit))
                return fail(options, arg + " needs a number");
            (arg == "--low" ? options->compare.low : options->compare.high) = limit;
        } else if (options->command == "compare" && arg == "--name") {
            if (!take("--name")) return false;
            options->compare.name = value;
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
            // Also catches a compare option given too early: "--labels A compare" passes the table
            // test, but no branch takes it while the command is not yet compare.
            return fail(options, "unknown option " + arg);
        } else if (options->command.empty()) {
            if (arg == "archive" || !inOptionTable(OptionGroup::Commands, arg))
                return fail(options, "unknown command " + arg);
            options->command = arg;
        } else if ((options->command == "convert" || options->command == "report") &&
                   options->input.empty()) {
            // One input is taken; a second plain word ends as an unexpected argument.
            options->input = arg;
        } else if (options->command == "compare") {
            CompareSource source;
            source.file = arg;
            // Files and archived recordings go into one list in the order given, which is the
            // order the labels follow.
            options->compare.sources.push_back(source);
        } else {
            return fail(options, "unexpected argument " + arg);
        }
    }
    // These checks wait until all words are read, so an output or input may be given before or
    // after other options.
    const std::string& c = options->command;
    if (c.empty()) return fail(options, "no command given");
    if ((c == "convert" || c == "report") && options->input.empty())
        return fail(options, c + " needs an input file");
    if ((c == "download" || c == "convert" || c == "report") && options->output.empty()) {
        return fail(options, c + " needs -o FILE");
    }
    if (c == "compare") {
        const CompareOptions& k = options->compare;
        if (k.sources.empty()) return fail(options, "compare needs recordings: data files or --archive N");
        if (k.sources.size() > 100) return fail(options, "compare takes at most 100 recordings");
        // Fewer labels than recordings are fine: compareCommand labels the first ones and leaves
        // the rest as they are.
        if (k.labels.size() > k.sources.size())
            return fail(options, "--labels names more loggers than are given");
        if (options->output.empty()) return fail(options, "compare needs -o FILE.pdf or -o FILE.csv");
        if (!compareWritesReport(*options) && !endsWith(options->output, ".csv"))
            return fail(options, "compare writes a report (-o FILE.pdf) or a table (-o FILE.csv)");
        // Equal bounds are allowed. If just one is given, compareCommand tests it against the
        // overlap of the recordings, which is not known yet.
        if (k.from && k.to && *k.from > *k.to) return fail(options, "--from is after --to");
        if (k.low && k.high && *k.low > *k.high) return fail(options, "--low is above --high");
    }
    if (c == "program" && !options->plan.any() && !options->loggerId && !options->sleep) {
        return fail(options, "program needs something to program (see PLAN, --id, --sleep)");
    }
    // 21 is the code that --start at stores in the table of modes above; the two must be changed
    // together.
    if (c == "program" && options->plan.startMode == 21 &&
        (options->plan.startDate.empty() || options->plan.startTime.empty())) {
        return fail(options, "--start at needs --start-date and --start-time");
    }
    // The exit code has stood at usage error since the start and is cleared here, once all checks
    // have passed.
    options->exitCode = EXIT_DONE;
    return true;
}

}  // namespace cli
