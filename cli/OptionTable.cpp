// Every command and option of meltrix-cli, once: --help is printed from here, the parser takes
// no word that is not here, and a test holds the man page and the README to it.

#include <cstring>
#include <string>

#include "cli/Cli.h"

namespace cli {

// Keeps the words of the command line in one table and serves them in two ways: a lookup that
// tells whether a word belongs to a group, and a layout that turns a group into help text. The
// names of a row are words separated by spaces, so one row can cover several spellings or related
// options. The table is built on the first call and shared by reference afterwards. parseOptions
// refuses dashed words that the lookup does not find, so a new option needs a row here as well as
// a branch there.
const std::vector<OptionGroup>& optionTable() {
    // A row with a null synopsis is known to the lookup but not printed, and its help is null too.
    // An empty help string prints the synopsis alone, and a line break inside a help string starts
    // another aligned line. The same word may stand in two groups, as --unit does under Plan and
    // Compare, because lookups ask for one kind of group at a time.
    static const std::vector<OptionGroup> table = {
        {OptionGroup::Commands,
         "Commands:",
         {
             {"ports", "ports [--json]", "list port numbers 1-16 with their devices"},
             {"status", "status [--json]", "identify the logger and show what it holds"},
             {"download", "download -o FILE [--format data|spreadsheet|xlsx]",
              "download every record and save them"},
             {"set-clock", "set-clock", "set the logger's clock from this computer's clock"},
             {"program", "program [PLAN] [--id ID] [--sleep on|off]",
              "program the next recording, identifier, sleep mode"},
             {"stop", "stop", "stop recording or live streaming"},
             {"convert", "convert IN -o OUT [--format data|spreadsheet|xlsx]",
              "read a data file and write it again or export it\n"
              "(spreadsheet: CSV and a .meta.json side file;\n"
              "xlsx: an Excel workbook; -o - writes to standard\n"
              "output, a spreadsheet without its side file)"},
             {"report", "report IN -o OUT.pdf", "write the download report of a data file"},
             {"compare", "compare FILE... [--archive N...] -o OUT.pdf|OUT.csv",
              "compare up to 100 recordings of one quantity: a mapping\n"
              "report (PDF) or one table, a column per logger (CSV)"},
             {"archive", "archive SUBCOMMAND", "the archive of every recording (see below)"},
             {"audit", "audit list|verify", "the audit trail of every action (see below)"},
             {"sign", "sign REPORT.pdf --meaning M [--comment C] [--passphrase-file F]",
              "sign a report with your own key"},
             {"verify", "verify REPORT.pdf [DATAFILE]", "check a report's signatures (and its data file)"},
             // Written in the commands' lines above.
             {"--json", nullptr, nullptr},
             {"-o --output", nullptr, nullptr},
             {"--format", nullptr, nullptr},
             {"--id", nullptr, nullptr},
             {"--sleep", nullptr, nullptr},
         }},
        {OptionGroup::Plan,
         "PLAN (program; anything not given takes the settings dialog's default):",
         {
             {"--points", "--points N", "points to record, 1-32400 (default 2000)"},
             {"--interval", "--interval S|H:MM:SS", "sampling interval, up to 99:59:59 (default 0:01:00)"},
             {"--start", "--start now|live|key|alarm|at",
              "start mode (default now); 'at' needs --start-date\n"
              "and --start-time; 'alarm' only where the model has it"},
             {"--start-date", "--start-date DATE", "in the date order of local.ini (DateFormat)"},
             {"--start-time", "--start-time HH:MM[:SS]", ""},
             {"--unit", "--unit metric|imperial", "(default: the logger's unit)"},
             {"--channels", "--channels LIST", "channels to record, e.g. 1,2 (default: all)"},
             {"--alarm-high1 --alarm-low1 --alarm-high2 --alarm-low2",
              "--alarm-high1 X, --alarm-low1 X, --alarm-high2 X, --alarm-low2 X",
              "alarm limits of channels 1 and 2, -1000 to 10000;\n"
              "each limit given switches its alarm on"},
         }},
        {OptionGroup::Compare,
         "COMPARE (compare):",
         {
             {"--archive", "--archive N...", "archived recordings (see archive list) besides the files"},
             {"--quantity", "--quantity Q", "temperature (default), humidity, co2, air-velocity, pressure"},
             {"--labels", "--labels A,B,...", "position labels, in the order the recordings are given"},
             {"--from --to", "--from T, --to T",
              "the period, e.g. a stable period (YYYY-MM-DD [HH:MM[:SS]]);\n"
              "default: where all recordings overlap"},
             {"--low --high", "--low X, --high Y", "limits for every logger, in the unit of the comparison"},
             {"--unit", "--unit metric|imperial",
              "unit of the comparison (default: the recordings' own if\n"
              "they agree, else the unit of local.ini)"},
             {"--name", "--name TEXT", "the study's name in the report"},
         }},
        {OptionGroup::Options,
         "Options:",
         {
             {"--port", "--port N|PATH",
              "port number 1-16 (as mapped by [Ports] in local.ini)\n"
              "or a device path; default: search the ports"},
             {"--timeout", "--timeout SECONDS", "longest wait for an answer (default 10)"},
             {"--ignore-dsr", "--ignore-dsr", "treat the logger as present even when DSR is off"},
             {"--no-archive", "--no-archive", "download, convert, report: keep no copy in the archive"},
             {"--reason", "--reason TEXT", "program, set-clock: the reason, kept in the audit trail"},
             {"-v --verbose", "-v, --verbose", "show the messages the window shows on its message line"},
             {"-h --help", "-h, --help", "show this help and end"},
             {"--version", "--version", "show the version and end"},
         }},
        {OptionGroup::Archive,
         "Archive (every download, live run, opened and saved file is kept; see [Archive] in local.ini):",
         {
             {"list --logger --since --until",
              "archive list [--logger ID] [--since DATE] [--until DATE] [--json]",
              "the archived recordings (DATE: YYYY-MM-DD [HH:MM[:SS]])"},
             {"show --plans", "archive show N [--json] [--plans]",
              "one recording's identity, origin and plan (--plans: all\n"
              "that was sent to its logger)"},
             {"export", "archive export N... -o FILE|DIR",
              "recordings as data files (several: into folder DIR)"},
             {"import", "archive import PATH...",
              "data files, or folders of them; archived ones are skipped"},
             {"history --from --to", "archive history ID --from DATE --to DATE -o FILE",
              "one logger's recordings stitched, each record once"},
             {"plans", "archive plans ID [--json]",
              "what was written into the logger: plans, clocks, identifiers"},
             {"verify", "archive verify", "check every recording against its content hash"},
             {"delete --yes --reason", "archive delete N... [--yes] [--reason TEXT]",
              "remove recordings (nothing else ever removes one)"},
         }},
    };
    return table;
}

// Splits a row's names at the spaces: "-o --output" gives "-o" and "--output". The text must not
// be null and must not begin with a space, which would yield an empty first name.
std::vector<std::string> optionNames(const OptionRow& row) {
    std::vector<std::string> names;
    for (const char* at = row.names; *at != '\0';) {
        // The count stops at a space or at the end of the string, so the last word needs no space
        // after it.
        const std::size_t length = std::strcspn(at, " ");
        names.emplace_back(at, length);
        // After the word, the whole run of spaces is skipped, so double spaces add no empty name
        // and trailing ones simply end the loop.
        at += length;
        while (*at == ' ') ++at;
    }
    return names;
}

// Looks for a whole word, case included, in groups of one kind. The Commands group holds commands
// and some of their options side by side, so a hit there does not say which of the two the word
// is; parseOptions sorts out dashed words before it looks for a command.
bool inOptionTable(OptionGroup::Kind kind, const std::string& word) {
    for (const OptionGroup& group : optionTable()) {
        if (group.kind != kind) continue;
        for (const OptionRow& row : group.rows) {
            for (const std::string& name : optionNames(row)) {
                // Names are compared in full, so a shortened --form is not taken for --format, nor
                // is --port=3 taken for --port.
                if (name == word) return true;
            }
        }
    }
    return false;
}

// Lays out a group as its heading and its printable rows, with the help text aligned in one
// column. The result ends in a line break, so usageText adds just one more to get a blank line
// between groups.
std::string optionGroupUsage(OptionGroup::Kind kind) {
    // The words start in this column; a longer synopsis stands on a line of its own.
    constexpr std::size_t column = 30;
    std::string text;
    for (const OptionGroup& group : optionTable()) {
        if (group.kind != kind) continue;
        text += std::string(group.heading) + "\n";
        for (const OptionRow& row : group.rows) {
            // This must come before the help text is read: such rows have a null help, from which
            // no std::string may be made.
            if (row.synopsis == nullptr) continue;
            std::string line = "  " + std::string(row.synopsis);
            const std::string help = row.help;
            if (!help.empty()) {
                // The extra one keeps at least one blank between synopsis and help. "status
                // [--json]" takes 17 characters with its indent and is padded to 30; a line of 29
                // still fits, while one of 30 is sent out alone and the help starts on the next.
                if (line.size() + 1 > column) {
                    text += line + "\n";
                    line.clear();
                }
                // The line is shorter than the column here, or was just emptied, so resizing pads
                // it and never cuts.
                line.resize(column, ' ');
                std::size_t from = 0;
                // Each pass sends out one finished line and starts the next with blanks up to the
                // column. The piece after the last break is added below the loop, which also
                // covers help of a single line, for which the loop does not run.
                for (std::size_t end; (end = help.find('\n', from)) != std::string::npos; from = end + 1) {
                    text += line + help.substr(from, end - from) + "\n";
                    line = std::string(column, ' ');
                }
                line += help.substr(from);
            }
            text += line + "\n";
        }
    }
    return text;
}

}  // namespace cli
