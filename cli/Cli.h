#pragma once
// meltrix-cli: the logger's jobs from a terminal, on the same core as the window program.

#include <optional>
#include <string>
#include <vector>

namespace cli {

// Exit codes; --help and the man page list them.
enum Exit : int {
    EXIT_DONE = 0,
    EXIT_FAILED = 1,       // anything not below (e.g. a logger without records, a report)
    EXIT_USAGE = 2,        // unknown subcommand or option, missing or malformed value
    EXIT_NO_LOGGER = 3,    // no port, or nothing answers on it
    EXIT_PORT_BUSY = 4,    // another program holds the port
    EXIT_PERMISSION = 5,   // the port may not be opened (dialout group)
    EXIT_REFUSED = 6,      // a value the logger cannot take; nothing was sent
    EXIT_WRITE_ERROR = 7,  // the output file could not be written
    EXIT_TIMEOUT = 8,      // the logger stopped answering
    EXIT_READ_ERROR = 9,   // the input file could not be read
    EXIT_TOO_MANY = 10,    // more records than one recording holds (32,400); nothing was written
};

// An interval as the dialog's three fields hold it.
struct IntervalFields {
    int hours = 0, minutes = 0, seconds = 0;
};

// The recording plan options of `program`; unset ones take the settings dialog's defaults.
struct PlanOptions {
    std::optional<int> points;
    std::optional<IntervalFields> interval;
    std::optional<int> startMode;  // 1, 2, 3, 5, 21
    std::string startDate;         // with start mode 21
    std::string startTime;
    std::optional<char> unit;     // 'M' or 'I'
    std::optional<int> channels;  // mask of channels 1..3
    // Channel 1 high, 1 low, 2 high, 2 low: a given limit switches its alarm on.
    std::optional<double> alarm[4];
    bool any() const;
};

struct Options {
    std::string command;  // ports, status, download, set-clock, program, stop, convert, report
    std::string port;     // --port N or PATH; empty: the search
    double timeoutSeconds = 10.0;
    bool verbose = false;
    bool ignoreDsr = false;
    bool json = false;
    std::string output;  // -o
    std::string input;   // convert and report
    bool spreadsheet = false;
    PlanOptions plan;
    std::optional<std::string> loggerId;
    std::optional<bool> sleep;
    bool noArchive = false;                     // --no-archive: download, convert, report keep no copy
    std::vector<std::string> archiveArguments;  // `archive` and what follows it, parsed by archiveCommand
    int exitCode = 0;                           // when parsing says not to run
};

// Parses argv; false when the program ends at once with options->exitCode (after --help or
// --version: 0, on a usage error: 2, with the reason on standard error).
bool parseOptions(int argc, char** argv, Options* options);
std::string usageText();
// An interval from "SECONDS" (spread over the fields) or "H:MM:SS" / "MM:SS" (each field as
// typed, so that "1:60:00" is refused as the dialog would, not taken as 2:00:00); nullopt when
// malformed.
std::optional<IntervalFields> parseInterval(const std::string& text);

// cli/Archive.cpp: `archive list|show|export|import|history|verify|delete ...`, and the hook that
// archives what download, convert and report hold (none with --no-archive).
int archiveCommand(const Options& options);
void connectArchive(const Options& options);
std::string archiveUsageText();

// Runs the subcommand; returns the exit code.
int run(const Options& options, int argc, char** argv);

}  // namespace cli
