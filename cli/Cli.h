#pragma once
// meltrix-cli: the logger's jobs from a terminal, on the same core as the window program.

#include <cstdint>
#include <cstdio>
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

// What the tool says on standard error, as "meltrix-cli: TEXT"; nothing once a stop signal came
// (the stop is said instead).
void say(const std::string& text);
// A usage error, said with the pointer to --help; returns EXIT_USAGE.
int usageError(const std::string& text);

// Prints each item, one JSON value already written, as a JSON array on standard output, one item
// a line.
template <typename Item, typename ToJson>
void printJsonArray(const std::vector<Item>& items, ToJson toJson) {
    std::printf("[");
    for (std::size_t i = 0; i < items.size(); ++i)
        std::printf("%s%s", i == 0 ? "\n  " : ",\n  ", toJson(items[i]).c_str());
    std::printf("%s]\n", items.empty() ? "" : "\n");
}

// What download and convert write: the data file, the spreadsheet export, or the workbook.
enum class OutputFormat { Data, Spreadsheet, Workbook };

// cli/OptionTable.cpp: each command and option once. A row names the words it stands for
// (space-separated, the first as --help shows it), its synopsis and its help; a row without a
// synopsis is shown within a command's synopsis.
struct OptionRow {
    const char* names;
    const char* synopsis;
    const char* help;  // lines separated by '\n'
};
struct OptionGroup {
    enum Kind { Commands, Plan, Compare, Options, Archive } kind;
    const char* heading;
    std::vector<OptionRow> rows;
};
const std::vector<OptionGroup>& optionTable();
std::vector<std::string> optionNames(const OptionRow& row);
bool inOptionTable(OptionGroup::Kind kind, const std::string& word);
// One group's part of --help.
std::string optionGroupUsage(OptionGroup::Kind kind);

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

// What `compare` compares and how: recordings in the order given, each a data file or an
// archived recording's number.
struct CompareSource {
    bool archived = false;
    std::string file;
    int64_t id = 0;
};
struct CompareOptions {
    std::vector<CompareSource> sources;
    std::string quantity = "temperature";
    std::vector<std::string> labels;  // position labels, in the order of the sources
    std::optional<uint32_t> from, to;
    std::optional<double> low, high;
    std::string name;  // the study's name in the report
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
    OutputFormat format = OutputFormat::Data;
    PlanOptions plan;
    std::optional<std::string> loggerId;
    std::optional<bool> sleep;
    bool noArchive = false;                     // --no-archive: download, convert, report keep no copy
    std::vector<std::string> archiveArguments;  // `archive` and what follows it, parsed by archiveCommand
                                                // (also those of audit, sign and verify)
    std::string reason;                         // --reason: for the audit trail
    CompareOptions compare;
    int exitCode = 0;  // when parsing says not to run
};

// Parses argv; false when the program ends at once with options->exitCode (after --help or
// --version: 0, on a usage error: 2, with the reason on standard error).
bool parseOptions(int argc, char** argv, Options* options);
std::string usageText();
// An interval from "SECONDS" (spread over the fields) or "H:MM:SS" / "MM:SS" (each field as
// typed, so that "1:60:00" is refused as the dialog would, not taken as 2:00:00); nullopt when
// malformed.
std::optional<IntervalFields> parseInterval(const std::string& text);

// Writes `bytes` to `path` atomically, or to standard output when `path` is "-"; false with
// `error` when either fails (a closed pipe, a full disk).
bool writeOutput(const std::string& path, const std::string& bytes, std::string* error);

// cli/Archive.cpp: `archive list|show|export|import|history|verify|delete ...`, and the hook that
// archives what download, convert and report hold (none with --no-archive).
int archiveCommand(const Options& options);
// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]" (also with 'T') as a device time; a date alone is its
// first second, or with `endOfDay` its last.
bool parseDate(const std::string& text, bool endOfDay, uint32_t* time);
// An archived recording's number: digits only, above 0.
bool parseId(const std::string& text, int64_t* id);
// cli/Compare.cpp: `compare FILE... [--archive N...]`, a mapping report or a combined table.
int compareCommand(const Options& options);
// True when the comparison's output is a PDF report (which needs the widget run time).
bool compareWritesReport(const Options& options);
void connectArchive(const Options& options);
std::string archiveUsageText();

// cli/Audit.cpp: `audit list|verify`, `sign` and `verify` of a report; the audit hook.
int auditCommand(const Options& options);
int signCommand(const Options& options);
int verifyReportCommand(const Options& options);
void connectAudit(const Options& options);
std::string auditUsageText();

// Runs the subcommand; returns the exit code.
int run(const Options& options, int argc, char** argv);

}  // namespace cli
