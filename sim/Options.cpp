// Command-line options of meltrix-sim.
#include <charconv>
#include <climits>
#include <functional>
#include <string_view>

#include "sim/Simulator.h"
#include "sim/WireModels.h"

namespace meltrix::sim {

namespace {

// The text must be a decimal integer from start to end. from_chars stops at the first foreign
// character, so "12x" fails because the end is not reached, and it takes a leading minus but
// neither a plus nor spaces. Both bounds are inclusive. On failure value keeps what it held.
bool toInteger(std::string_view text, int64_t low, int64_t high, int64_t& value) {
    int64_t parsed = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || parsed < low ||
        parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

// The bounds are checked before set is called, so a setter may narrow its int64_t without loss as
// long as low and high fit the field. The setters hold references to the Config being filled and
// must not outlive the call that built them.
struct IntOption {
    std::string_view name;
    int64_t low;
    int64_t high;
    std::function<void(int64_t)> set;
};

}  // namespace

// The ranges and defaults in this text are typed by hand, apart from the option table in
// parseArguments and the initial values of Config, so a change there has to be repeated here.
std::string usageText() {
    return "usage: meltrix-sim [options]\n"
           "Emulates one data logger on a pseudo-terminal and prints the slave device path.\n"
           "  --type N              device type 1..10 (default 2)\n"
           "  --id TEXT             logger identifier (default ROOM12)\n"
           "  --model CODE          model code instead of the type's own\n"
           "  --version TEXT        version field (default V2.1)\n"
           "  --points N            channel values held (default 1200)\n"
           "  --interval S          sampling interval in seconds (default 60)\n"
           "  --unit C              unit letter M, C, I or F (default M)\n"
           "  --start T             first record's device time (default 254491200)\n"
           "  --mask M              recording mask (default: the model's channels)\n"
           "  --link PATH           symlink PATH to the pty slave (moved after a come-back)\n"
           "  --log FILE            log received lines and state changes\n"
           "  --baud N              throttle output to N/10 bytes per second (0 = off)\n"
           "  --live-period-ms N    live lines every N ms instead of once per interval\n"
           "  --seed N              seed of the simulated readings (default 1)\n"
           "faults:\n"
           "  --split PIECES        write every line in PIECES pieces ...\n"
           "  --split-pause-ms MS   ... pausing MS between them (default 50)\n"
           "  --burst LINES         write download records LINES at a time\n"
           "  --lf                  send a line feed after every carriage return\n"
           "  --apostrophe          use ' instead of d as the record keyword\n"
           "  --overlong-lines N    a junk line after every N lines ...\n"
           "  --overlong-length L   ... L bytes long (default 1500)\n"
           "  --overlong-tokens L   append a token of L characters to every line\n"
           "  --garbage N           a line of random bytes after every N lines\n"
           "  --silence-after N     a download goes silent after N records\n"
           "  --hangup-after N      close the pty once, after N records of a download\n"
           "  --come-back-ms MS     after a hang-up, a new pty after MS milliseconds\n"
           "Runs until SIGINT or SIGTERM.\n";
}

// Goes through the arguments from left to right and writes into config at once, so a repeated
// option keeps its last value and an error leaves the earlier options applied. A request for help
// ends the parse on the spot, before later arguments are looked at and before validateConfig runs.
ParseResult parseArguments(const std::vector<std::string>& args, Config& config, std::string& error) {
    Faults& f = config.faults;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // Splits at the first equals sign, so "--id=A=B" gives the name "--id" and the value
        // "A=B", while "--id=" gives an empty value that still counts as given. The value has to
        // be copied out before the name is cut short.
        if (const size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
        if (name == "--help" || name == "-h") {
            return ParseResult::help;
        }

        // Flags without a value.
        if (name == "--lf" || name == "--apostrophe") {
            if (hasValue) {
                error = name + " takes no value";
                return ParseResult::error;
            }
            (name == "--lf" ? f.lineFeedAfterCr : f.apostropheRecords) = true;
            continue;
        }

        // Takes the attached value or else the following argument, and moves i past it so that the
        // loop does not read it as an option. The argument is taken as it stands even with a
        // leading dash, which "--interval -5" relies on.
        const auto takeValue = [&]() {
            if (hasValue) {
                return true;
            }
            if (i + 1 >= args.size()) {
                return false;
            }
            value = args[++i];
            return true;
        };

        if (name == "--id" || name == "--model" || name == "--version" || name == "--link" ||
            name == "--log" || name == "--unit") {
            if (!takeValue()) {
                error = name + " needs a value";
                return ParseResult::error;
            }
            if (name == "--id") {
                config.loggerId = value;
            } else if (name == "--model") {
                config.modelCode = value;
            } else if (name == "--version") {
                config.version = value;
            } else if (name == "--link") {
                config.link = value;
            } else if (name == "--log") {
                config.logFile = value;
            } else {
                // Checks just the length here; whether the character is printable is left to
                // validateConfig.
                if (value.size() != 1) {
                    error = "--unit takes one letter";
                    return ParseResult::error;
                }
                config.unit = value[0];
            }
            continue;
        }

        const auto as32 = [](int64_t v) { return static_cast<int32_t>(v); };
        // Built inside the loop because the setters capture config and f by reference. The limits
        // keep the casts lossless: entries using as32 stay within the int32_t range, while --start
        // and --seed go up to UINT32_MAX. The ceilings 1 << 16 and 1 << 20 repeat those in
        // validateConfig, so both places have to change together.
        const IntOption numeric[] = {
            {"--type", 1, wireModelCount, [&](int64_t v) { config.deviceType = as32(v); }},
            {"--points", 0, INT32_MAX, [&](int64_t v) { config.points = as32(v); }},
            {"--interval", INT32_MIN, INT32_MAX, [&](int64_t v) { config.interval = as32(v); }},
            {"--start", 0, UINT32_MAX, [&](int64_t v) { config.start = static_cast<uint32_t>(v); }},
            {"--mask", INT32_MIN, INT32_MAX, [&](int64_t v) { config.mask = as32(v); }},
            {"--baud", 0, INT32_MAX, [&](int64_t v) { config.baud = as32(v); }},
            {"--live-period-ms", 0, INT32_MAX, [&](int64_t v) { config.livePeriodMs = as32(v); }},
            {"--seed", 0, UINT32_MAX, [&](int64_t v) { config.seed = static_cast<uint32_t>(v); }},
            {"--split", 0, 1 << 16, [&](int64_t v) { f.splitPieces = as32(v); }},
            {"--split-pause-ms", 0, INT32_MAX, [&](int64_t v) { f.splitPauseMs = as32(v); }},
            {"--burst", 0, INT32_MAX, [&](int64_t v) { f.burstLines = as32(v); }},
            {"--overlong-lines", 0, INT32_MAX, [&](int64_t v) { f.overlongLineEvery = as32(v); }},
            {"--overlong-length", 0, 1 << 20, [&](int64_t v) { f.overlongLineLength = as32(v); }},
            {"--overlong-tokens", 0, 1 << 20, [&](int64_t v) { f.overlongTokenLength = as32(v); }},
            {"--garbage", 0, INT32_MAX, [&](int64_t v) { f.garbageEvery = as32(v); }},
            {"--silence-after", 0, INT32_MAX, [&](int64_t v) { f.silenceAfter = as32(v); }},
            {"--hangup-after", 0, INT32_MAX, [&](int64_t v) { f.hangupAfter = as32(v); }},
            {"--come-back-ms", 0, INT32_MAX, [&](int64_t v) { f.comeBackAfterMs = as32(v); }},
        };
        const IntOption* option = nullptr;
        for (const IntOption& candidate : numeric) {
            if (candidate.name == name) {
                option = &candidate;
            }
        }
        // The name is looked up before a value is asked for, so a misspelt last option is reported
        // as unknown rather than as lacking a value. A bare word such as "foo" ends here too.
        if (option == nullptr) {
            error = "unknown option " + name;
            return ParseResult::error;
        }
        int64_t number = 0;
        if (!takeValue()) {
            error = name + " needs a value";
            return ParseResult::error;
        }
        if (!toInteger(value, option->low, option->high, number)) {
            error = name + " needs a whole number from " + std::to_string(option->low) + " to " +
                    std::to_string(option->high) + ", not \"" + value + "\"";
            return ParseResult::error;
        }
        option->set(number);
    }
    // Runs after the loop since it judges the finished Config: line breaks in the text fields and
    // an unprintable unit are caught here, not above.
    if (!validateConfig(config, error)) {
        return ParseResult::error;
    }
    return ParseResult::ok;
}

}  // namespace meltrix::sim
