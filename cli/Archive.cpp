// meltrix-cli archive: the archive from a terminal, and the hook that keeps what the other
// commands download, convert or report.

#include "archive/Archive.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/Recordings.h"
#include "audit/Audit.h"
#include "cli/Cli.h"
#include "clock/Clock.h"
#include "data/Hooks.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "local/Format.h"
#include "local/Local.h"

namespace cli {

std::string archiveUsageText() {
    return optionGroupUsage(OptionGroup::Archive);
}

namespace {

int usage(const std::string& text) {
    return usageError("archive: " + text);
}

}  // namespace

// Upper limits (--until, --to) pass true for endOfDay and lower limits (--since, --from) pass
// false; the flag goes on to the archive's own parser.
bool parseDate(const std::string& text, bool endOfDay, uint32_t* time) {
    return archive::parseTime(text, endOfDay, time);
}

// Accepts plain digits alone, so signs, spaces and options are refused. Eighteen digits fit in 64
// bits, which keeps atoll from overflowing. Zero is refused after *id has been written, so callers
// must go by the result, not by the number.
bool parseId(const std::string& text, int64_t* id) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *id = std::atoll(text.c_str());
    return *id > 0;
}

namespace {

// The text has to end in the closing brace: showCommand takes that last character off to append
// the plan. Strings go through jsonString, while numbers are written bare.
std::string entryJson(const archive::Entry& e) {
    const Recording& r = e.recording;
    return "{\"id\": " + std::to_string(e.id) + ", \"logger\": " + jsonString(r.loggerId) +
           ", \"deviceType\": " + std::to_string(r.deviceType) + ", \"model\": " + jsonString(r.modelCode) +
           ", \"firmware\": " + jsonString(r.versionTag) +
           ", \"first\": " + jsonString(archive::timeText(e.firstTime)) +
           ", \"last\": " + jsonString(archive::timeText(e.lastTime)) +
           ", \"records\": " + std::to_string(e.recordCount) +
           ", \"interval\": " + std::to_string(r.sampleInterval) +
           ", \"unit\": " + jsonString(imperial(e.unitCode) ? "imperial" : "metric") +
           ", \"channelMask\": " + std::to_string(e.channelMask) +
           ", \"origin\": " + jsonString(originName(r.origin)) + ", \"port\": " + jsonString(r.port) +
           ", \"downloadTime\": " + jsonString(r.downloadTime) + ", \"file\": " + jsonString(r.filePath) +
           ", \"fileSha256\": " + jsonString(r.fileSha256) +
           ", \"contentHash\": " + jsonString(e.contentHash) + ", \"archived\": " + jsonString(e.archivedAt) +
           "}";
}

void sayOffline() {
    // Commands call this after their archive access has succeeded, so a failed command reports its
    // error alone.
    if (archive::archiveState.offline) say(textOr("MSGArchiveOffline"));
}

int listCommand(const std::vector<std::string>& args) {
    archive::Filter filter;
    bool asJson = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that stands last has no value, matches none of the value branches and ends up
        // as "unexpected".
        const bool hasValue = i + 1 < args.size();
        uint32_t time = 0;
        if (a == "--json") {
            asJson = true;
        } else if (a == "--logger" && hasValue) {
            filter.loggerId = args[++i];
        } else if ((a == "--since" || a == "--until") && hasValue) {
            if (!parseDate(args[++i], a == "--until", &time)) return usage(a + " is YYYY-MM-DD [HH:MM[:SS]]");
            (a == "--since" ? filter.since : filter.until) = time;
        } else {
            return usage("list: unexpected " + a);
        }
    }
    std::vector<archive::Entry> entries;
    std::string error;
    if (!archive::list(filter, &entries, &error)) {
        say("archive: " + error);
        return EXIT_FAILED;
    }
    sayOffline();
    // JSON output returns before the table heading is printed, so the two forms never mix.
    if (asJson) {
        printJsonArray(entries, [](const auto& e) { return entryJson(e); });
        return EXIT_DONE;
    }
    // The widths here must match those of the row format below. They are minimum widths: a longer
    // identifier is printed whole and pushes the rest of its row to the right.
    std::printf("%6s  %-20s %4s  %-19s  %-19s  %7s  %8s  %-8s  %s\n", "ID", "LOGGER", "TYPE", "FIRST", "LAST",
                "RECORDS", "INTERVAL", "ORIGIN", "FILE");
    for (const archive::Entry& e : entries) {
        std::printf("%6lld  %-20s %4d  %-19s  %-19s  %7d  %8d  %-8s  %s\n", static_cast<long long>(e.id),
                    e.recording.loggerId.c_str(), e.recording.deviceType,
                    archive::timeText(e.firstTime).c_str(), archive::timeText(e.lastTime).c_str(),
                    e.recordCount, e.recording.sampleInterval, originName(e.recording.origin),
                    e.recording.filePath.c_str());
    }
    return EXIT_DONE;
}

// Declared ahead because showCommand uses both before their definitions.
std::string programmingJson(const archive::ProgrammingEntry& e);
std::string programmingText(const LoggerProgramming& p);

// Labels from the language file, padded to one column; the JSON of --json keeps its own keys.
void printFields(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::size_t width = 0;
    // Counts UTF-8 characters rather than bytes by skipping continuation bytes, whose top two bits
    // are 10. "Größe" has 7 bytes but counts as 5, so translated labels still line up.
    const auto columns = [](const std::string& text) {
        std::size_t n = 0;
        for (unsigned char c : text) n += (c & 0xC0) != 0x80;
        return n;
    };
    // The width comes from all labels, including those of empty fields skipped below. It is
    // therefore never less than a label's own count, and the unsigned subtraction in the padding
    // cannot wrap.
    for (const auto& field : fields) width = std::max(width, columns(textOr(field.first)));
    for (const auto& field : fields) {
        // A field without a value gets no line; callers that want the line kept pass "-" instead.
        if (field.second.empty()) continue;
        const std::string label = textOr(field.first);
        std::printf("%s:%s %s\n", label.c_str(), std::string(width - columns(label), ' ').c_str(),
                    field.second.c_str());
    }
}

// Falls back to the fixed origin name when there are no words for the origin, so the field is not
// dropped as empty.
std::string originShown(RecordsOrigin origin) {
    const std::string words = originWords(origin);
    return words.empty() ? originName(origin) : words;
}

// Takes exactly one recording number, in any position among the options. The recording is loaded
// first, then the plan that applies to its logger and start time is looked up, and both are
// printed as JSON or as labelled lines.
int showCommand(const std::vector<std::string>& args) {
    int64_t id = 0;
    bool asJson = false, plans = false, haveId = false;
    for (const std::string& a : args) {
        if (a == "--json") {
            asJson = true;
        } else if (a == "--plans") {
            // Adds the logger's whole programming history after the fields. It belongs to the text
            // form; the JSON form returns before it.
            plans = true;
        } else if (!haveId && parseId(a, &id)) {
            // Once a number is held, a second one fails this branch and is reported as unexpected.
            haveId = true;
        } else {
            return usage("show: unexpected " + a);
        }
    }
    if (!haveId) return usage("show needs one recording number");
    archive::Records records;
    std::string error;
    if (!archive::load(id, &records, &error)) {
        say("archive: " + error);
        return EXIT_FAILED;
    }
    sayOffline();
    const archive::Entry& e = records.entry;
    const Recording& r = e.recording;
    LoggerProgramming plan;
    // A missing plan does not fail the command: it shows as null in JSON and as "-" in text.
    const bool planKnown = archive::planOfRecording(r.loggerId, r.startTime, &plan, &error);
    if (asJson) {
        std::string json = entryJson(e);
        // Drops the closing brace so the plan becomes one more key of the same object; the brace
        // is put back after it.
        json.pop_back();
        // The lookup returns a plan without an archive number, so the nested object carries the id
        // 0.
        json += ", \"plan\": " + (planKnown ? programmingJson({0, plan}) : std::string("null")) + "}";
        std::printf("%s\n", json.c_str());
        return EXIT_DONE;
    }
    printFields({
        {"ShowRecording", std::to_string(e.id)},
        {"ShowIdentifier", r.loggerId},
        {"ShowModel", r.modelCode + " (" + textOr("ShowType") + " " + std::to_string(r.deviceType) + ")"},
        {"ShowFirmware", r.versionTag.empty() ? "-" : r.versionTag},
        {"ShowRecords", std::to_string(e.recordCount)},
        {"ShowFirst", archive::timeText(e.firstTime)},
        {"ShowLast", archive::timeText(e.lastTime)},
        {"ShowInterval", std::to_string(r.sampleInterval) + " s"},
        {"ShowUnit", textOr(imperial(e.unitCode) ? "TXTImperial" : "TXTMetric")},
        {"ShowChannels", std::to_string(e.channelMask)},
        {"ShowOrigin", originShown(r.origin)},
        {"ShowPort", r.port},
        {"ShowDownloaded", r.downloadTime},
        {"ShowFile", r.filePath},
        {"ShowFileSha", r.fileSha256},
        {"ShowContentHash", e.contentHash},
        {"ShowArchived", e.archivedAt},
        {"ShowPlan", planKnown ? plan.sentAt + "  " + programmingText(plan) : std::string("-")},
    });
    if (plans) {
        std::vector<archive::ProgrammingEntry> sent;
        // Asked by logger, not by recording, so entries sent before or after this recording are
        // listed too.
        if (!archive::programmingOf(r.loggerId, &sent, &error)) {
            say("archive: " + error);
            return EXIT_FAILED;
        }
        for (const archive::ProgrammingEntry& p : sent) {
            std::printf("  %s  %-10s  %s\n", p.programming.sentAt.c_str(),
                        programmingKindName(p.programming.kind), programmingText(p.programming).c_str());
        }
    }
    return EXIT_DONE;
}

// Writes the keys common to every kind first, then those of the entry's own kind, and closes the
// object at the end. Each case therefore has to begin with a comma and must leave the final brace
// to the return.
std::string programmingJson(const archive::ProgrammingEntry& e) {
    const LoggerProgramming& p = e.programming;
    std::string json = "{\"id\": " + std::to_string(e.id) +
                       ", \"kind\": " + jsonString(programmingKindName(p.kind)) +
                       ", \"logger\": " + jsonString(p.loggerId) + ", \"sent\": " + jsonString(p.sentAt) +
                       ", \"command\": " + jsonString(p.command) + ", \"port\": " + jsonString(p.port);
    switch (p.kind) {
        case LoggerProgramming::Kind::Plan: {
            // The start time is written only for a startMode above 20; for lower modes the key
            // stays, with an empty string, so a reader finds the same keys in every plan.
            json += ", \"points\": " + std::to_string(p.points) +
                    ", \"interval\": " + std::to_string(p.interval) +
                    ", \"unit\": " + jsonString(imperial(p.unit) ? "imperial" : "metric") +
                    ", \"startMode\": " + std::to_string(p.startMode) +
                    ", \"start\": " + jsonString(p.startMode > 20 ? archive::timeText(p.start) : "") +
                    ", \"channelMask\": " + std::to_string(p.channelMask) + ", \"alarms\": [";
            // The array has four places whatever the mask. Bit i switches alarm i on, and a
            // cleared bit gives null, so a position keeps its meaning. Values are held in tenths:
            // 235 is written as 23.5.
            for (int i = 0; i < 4; ++i) {
                json += i == 0 ? "" : ", ";
                json +=
                    (p.alarmMask & (1 << i)) ? fixedText(p.alarmTenths[i] / 10.0, 1) : std::string("null");
            }
            json += "]";
            break;
        }
        case LoggerProgramming::Kind::Clock:
            json += ", \"clock\": " + jsonString(archive::timeText(p.clock));
            break;
        case LoggerProgramming::Kind::Identifier:
            json += ", \"newLogger\": " + jsonString(p.newLoggerId) +
                    ", \"sleep\": " + (p.sleepMode ? "true" : "false");
            break;
    }
    return json + "}";
}

// The start as `program --start` names it.
std::string startWord(const LoggerProgramming& p) {
    // These low values are codes. Above 20 the start is a time held in p.start, and any other
    // value is shown by its number, as in "mode 4".
    switch (p.startMode) {
        case 1:
            return "now";
        case 2:
            return "live";
        case 3:
            return "key";
        case 5:
            return "alarm";
        default:
            break;
    }
    return p.startMode > 20 ? "at " + archive::timeText(p.start) : "mode " + std::to_string(p.startMode);
}

// One line of what a plan, clock setting or identifier wrote, as a technician reads it.
std::string programmingText(const LoggerProgramming& p) {
    switch (p.kind) {
        case LoggerProgramming::Kind::Plan: {
            std::string text = std::to_string(p.points) + " points every " + durationText(p.interval) +
                               ", start " + startWord(p) + ", " + (imperial(p.unit) ? "imperial" : "metric") +
                               ", channels " + std::to_string(p.channelMask);
            // In the order of the alarmMask bits and of alarmTenths. Mask 5 has bits 0 and 2 set,
            // so with tenths of 250 and 300 there the line ends in "alarms 1 high 25.0, 2 high
            // 30.0".
            static const char* names[4] = {"1 high", "1 low", "2 high", "2 low"};
            std::string alarms;
            for (int i = 0; i < 4; ++i) {
                if (!(p.alarmMask & (1 << i))) continue;
                alarms += (alarms.empty() ? "" : ", ") + std::string(names[i]) + " " +
                          fixedText(p.alarmTenths[i] / 10.0, 1);
            }
            // With no bit set the list stays empty and the line says "off".
            return text + ", alarms " + (alarms.empty() ? "off" : alarms);
        }
        case LoggerProgramming::Kind::Clock:
            return "clock set to " + archive::timeText(p.clock);
        case LoggerProgramming::Kind::Identifier:
            return "identifier " + p.loggerId + " -> " + p.newLoggerId + (p.sleepMode ? ", sleep mode" : "");
    }
    // Reached only by a kind that is none of the enumerators above.
    return {};
}

// Lists what was sent to one logger, oldest or newest first as the archive returns it. The
// identifier is the first argument that does not begin with a dash; a second one is refused.
int plansCommand(const std::vector<std::string>& args) {
    std::string logger;
    bool asJson = false;
    for (const std::string& a : args) {
        if (a == "--json") {
            asJson = true;
        } else if (logger.empty() && !a.empty() && a[0] != '-') {
            logger = a;
        } else {
            return usage("plans: unexpected " + a);
        }
    }
    if (logger.empty()) return usage("plans needs a logger identifier");
    std::vector<archive::ProgrammingEntry> entries;
    std::string error;
    if (!archive::programmingOf(logger, &entries, &error)) {
        say("archive: " + error);
        return EXIT_FAILED;
    }
    sayOffline();
    if (asJson) {
        printJsonArray(entries, [](const auto& e) { return programmingJson(e); });
        return EXIT_DONE;
    }
    std::printf("%-20s  %-10s  %-20s  %s\n", "SENT (UTC)", "KIND", "LOGGER", "WHAT");
    for (const archive::ProgrammingEntry& e : entries) {
        const LoggerProgramming& p = e.programming;
        std::printf("%-20s  %-10s  %-20s  %s\n", p.sentAt.c_str(), programmingKindName(p.kind),
                    p.loggerId.c_str(), programmingText(p).c_str());
    }
    return EXIT_DONE;
}

// Writes one recording to a file, or several to a folder. Arguments are all parsed before the
// archive is opened, and the numbers are checked before anything is written.
int exportCommand(const std::vector<std::string>& args) {
    std::vector<int64_t> ids;
    std::string output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        int64_t id = 0;
        if ((args[i] == "-o" || args[i] == "--output") && i + 1 < args.size()) {
            output = args[++i];
        } else if (parseId(args[i], &id)) {
            ids.push_back(id);
        } else {
            return usage("export: unexpected " + args[i]);
        }
    }
    if (ids.empty() || output.empty()) return usage("export needs recording numbers and -o FILE|DIR");
    std::error_code ec;
    std::string error;
    // A number not in the archive is the caller's mistake, not a failed write: named before any.
    std::vector<archive::Entry> entries;
    // An empty filter lists the whole archive, so one query serves to check every number asked
    // for.
    if (!archive::list({}, &entries, &error)) {
        say("archive: " + error);
        return EXIT_FAILED;
    }
    for (int64_t id : ids) {
        // Stops at the first unknown number with EXIT_FAILED, which keeps it apart from the
        // EXIT_WRITE_ERROR of the exports below.
        if (std::none_of(entries.begin(), entries.end(),
                         [id](const archive::Entry& e) { return e.id == id; })) {
            say("archive: no recording " + std::to_string(id) + " in the archive");
            return EXIT_FAILED;
        }
    }
    // More than one number always means a folder. A single number goes into the output if that is
    // an existing folder, else the output is taken as the file's name. The error_code form returns
    // false for a path that does not exist instead of throwing.
    if (ids.size() > 1 || std::filesystem::is_directory(output, ec)) {
        std::vector<std::string> written;
        const bool ok = archive::exportRecordingsToFolder(ids, output, &written, &error);
        // Printed before the result is looked at, so after a failure partway the caller still
        // learns which files exist.
        for (const std::string& path : written) std::printf("%s\n", path.c_str());
        if (!ok) {
            say("archive: " + error);
            return EXIT_WRITE_ERROR;
        }
        return EXIT_DONE;
    }
    if (!archive::exportRecording(ids.front(), output, &error)) {
        say(output + ": " + error);
        return EXIT_WRITE_ERROR;
    }
    std::printf("%s\n", output.c_str());
    return EXIT_DONE;
}

int importCommand(const std::vector<std::string>& args) {
    if (args.empty()) return usage("import needs files or folders");
    // The counter is rewritten in place with a carriage return, which suits a terminal but would
    // clutter a log. It goes to standard error, so standard output carries just the final tally.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    const archive::ImportTally tally =
        archive::importFiles(args, [terminal](int done, int total, const std::string&) {
            if (!terminal) return;
            std::fprintf(stderr, "\r%d/%d", done, total);
            // Ends the counter's line after the last file, so that the messages below start on a
            // fresh one.
            if (done == total) std::fputc('\n', stderr);
            std::fflush(stderr);
        });
    for (const std::string& failure : tally.failures) say(failure);
    sayOffline();
    std::printf("%d added, %d already archived, %d not read\n", tally.added, tally.skipped, tally.failed);
    // A single unreadable file makes the exit code an error even though the others were added.
    // Recordings already in the archive do not count as failures.
    return tally.failed > 0 ? EXIT_READ_ERROR : EXIT_DONE;
}

// Joins a logger's archived recordings between two times into one data file. The result passes
// through the global store, because formatDataFile takes no records of its own.
int historyCommand(const std::vector<std::string>& args) {
    std::string logger, output;
    uint32_t from = 0, to = 0;
    // Separate flags, because a time of 0 cannot tell "not given" from a real value.
    bool haveFrom = false, haveTo = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if ((a == "-o" || a == "--output") && hasValue) {
            output = args[++i];
        } else if (a == "--from" && hasValue) {
            // The single equals sign is meant: it records whether the date was read and tests it
            // in one step.
            if (!(haveFrom = parseDate(args[++i], false, &from)))
                return usage("--from is YYYY-MM-DD [HH:MM[:SS]]");
        } else if (a == "--to" && hasValue) {
            if (!(haveTo = parseDate(args[++i], true, &to))) return usage("--to is YYYY-MM-DD [HH:MM[:SS]]");
        } else if (logger.empty() && !a.empty() && a[0] != '-') {
            logger = a;
        } else {
            return usage("history: unexpected " + a);
        }
    }
    if (logger.empty() || !haveFrom || !haveTo || output.empty()) {
        return usage("history needs ID --from DATE --to DATE -o FILE");
    }
    archive::Records history;
    std::string error;
    if (!archive::stitchHistory(logger, from, to, &history, &error)) {
        say("archive: " + error);
        return EXIT_FAILED;
    }
    sayOffline();
    // Has to come before putInStore, as the store and the data file hold no more than
    // maxStoreRecords. The user is told the actual count, so they can judge how far to shorten the
    // time.
    if (history.times.size() > static_cast<std::size_t>(maxStoreRecords)) {
        say("archive: " + std::to_string(history.times.size()) + " records in that time, a data file holds " +
            std::to_string(maxStoreRecords) + ": choose a shorter time");
        return EXIT_FAILED;
    }
    // The hook is off while the stitched records are in the store, so they cannot be archived
    // through it as if they were a new recording.
    void (*saved)() = dataHooks.archiveRecords;
    dataHooks.archiveRecords = nullptr;
    archive::putInStore(history);
    const bool written = writeOutput(output, formatDataFile(), &error);
    // Restored before the result is checked, so the error return leaves the hook in place as well.
    dataHooks.archiveRecords = saved;
    if (!written) {
        say(output + ": " + error);
        return EXIT_WRITE_ERROR;
    }
    return EXIT_DONE;
}

int verifyCommand(const std::vector<std::string>& args) {
    if (!args.empty()) return usage("verify takes no arguments");
    const archive::VerifyResult result = archive::verify();
    if (!result.ok) {
        // The reason is the archive's own account of why the check did not pass; no count is
        // printed then.
        say("archive: " + result.reason);
        return EXIT_FAILED;
    }
    sayOffline();
    std::printf("%lld recordings checked, all sound\n", static_cast<long long>(result.checked));
    return EXIT_DONE;
}

// Works in stages: parse, settle the reason, load every recording, ask, and only then remove. Keep
// that order, since every refusal before the last loop leaves the archive as it was.
int deleteCommand(const std::vector<std::string>& args) {
    std::vector<int64_t> ids;
    bool confirmed = false;
    std::string reason;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        int64_t id = 0;
        if (a == "--reason" && i + 1 < args.size()) {
            reason = args[++i];
        } else if (a == "--yes") {
            confirmed = true;
        } else if (parseId(a, &id)) {
            // A number given twice is kept once, so the question shows the right count and the
            // second removal is not attempted.
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        } else {
            return usage("delete: unexpected " + a);
        }
    }
    if (ids.empty()) return usage("delete needs recording numbers");
    // A reason is demanded only if the audit settings require one and none is already set for this
    // very action.
    if (reason.empty() && auditReason.action != "archive-delete" && audit::reasonRequired("archive-delete")) {
        return usage("delete: " + textOr("ReasonRequired") + " (--reason)");
    }
    // Set before the removals, as archive::remove takes no reason itself. Without --reason an
    // existing auditReason is left alone.
    if (!reason.empty()) auditReason = AuditReason{"archive-delete", reason};
    // Named before anything goes: a wrong number shows here, not after.
    std::vector<archive::Entry> named;
    for (int64_t id : ids) {
        archive::Records records;
        std::string error;
        // The first number that cannot be loaded ends the command while all recordings are still
        // there.
        if (!archive::load(id, &records, &error)) {
            say("archive: " + error);
            return EXIT_FAILED;
        }
        named.push_back(records.entry);
    }
    if (!confirmed) {
        // Without a terminal on standard input the question could not be answered, so --yes is
        // required rather than assumed.
        if (::isatty(STDIN_FILENO) != 1) return usage("delete needs --yes when no one can answer");
        for (const archive::Entry& e : named) {
            // The list and the question go to standard error, which leaves only the "deleted"
            // lines on standard output.
            std::fprintf(stderr, "  %lld  %s  %s to %s  %d records\n", static_cast<long long>(e.id),
                         e.recording.loggerId.c_str(), archive::timeText(e.firstTime).c_str(),
                         archive::timeText(e.lastTime).c_str(), e.recordCount);
        }
        std::fprintf(
            stderr, "Remove %s from the archive for good? [y/N] ",
            named.size() == 1 ? "this recording" : (std::to_string(named.size()) + " recordings").c_str());
        char answer[8] = {};
        // Only the first character counts, so "yes" works too. A bare Enter, the end of input or
        // anything else means no, and the command ends with EXIT_FAILED.
        if (std::fgets(answer, sizeof answer, stdin) == nullptr || (answer[0] != 'y' && answer[0] != 'Y')) {
            return EXIT_FAILED;
        }
    }
    for (int64_t id : ids) {
        std::string error;
        // Stops at the first failure. Recordings removed before it stay removed, and the lines
        // already printed tell which they are.
        if (!archive::remove(id, &error)) {
            say("archive: " + error);
            return EXIT_FAILED;
        }
        std::printf("%lld deleted\n", static_cast<long long>(id));
    }
    return EXIT_DONE;
}

// Installed as the archiveRecords hook. It returns nothing, so trouble with the archive is told to
// the user but cannot change the outcome of the download, conversion or report.
void archiveQuietly() {
    // An empty store makes no recording.
    if (store.recordCount <= 0) return;
    const archive::AddResult result = archive::add(archive::recordsOfStore());
    if (result.outcome == archive::AddOutcome::Failed) {
        say(textOr("WARNNotArchived") + " " + result.error);
    } else if (result.queued) {
        say(textOr("MSGArchiveOffline"));
    }
}

// Installed as the loggerProgrammed hook. As above, a failure is only reported: the logger has
// already been written by then.
void programmedQuietly(const LoggerProgramming& programming) {
    std::string error;
    if (!archive::addProgramming(programming, &error)) {
        say(textOr("WARNProgrammingNotArchived") + " " + error);
    } else if (archive::archiveState.offline) {
        say(textOr("MSGArchiveOffline"));
    }
}

}  // namespace

void connectArchive(const Options& o) {
    // Only what the tool itself fetched or read: `archive` handles its own.
    const bool keeps = o.command == "download" || o.command == "convert" || o.command == "report";
    // The condition groups as (keeps && !o.noArchive). A null hook means that nothing is archived.
    dataHooks.archiveRecords = keeps && !o.noArchive ? &archiveQuietly : nullptr;
    // What the tool writes into a logger is kept as the window keeps it.
    dataHooks.loggerProgrammed = o.noArchive ? nullptr : &programmedQuietly;
    // Looks up plans rather than storing one, but --no-archive switches it off as well, so the
    // archive is left out in both directions.
    dataHooks.programmedPlan = o.noArchive ? nullptr : &archive::programmedPlan;
}

// Dispatches on the first argument and hands the rest to the subcommand, which does its own
// parsing. The result is the exit code. The empty case is handled first, because all[0] and
// begin() + 1 below need at least one element.
int archiveCommand(const Options& o) {
    const std::vector<std::string>& all = o.archiveArguments;
    if (all.empty())
        return usage("which archive command? list, show, export, import, history, plans, verify, delete");
    const std::string& sub = all[0];
    const std::vector<std::string> args(all.begin() + 1, all.end());
    // Help that was asked for goes to standard output and counts as success, unlike the usage
    // errors.
    if (sub == "--help" || sub == "-h") {
        std::fputs(archiveUsageText().c_str(), stdout);
        return EXIT_DONE;
    }
    if (sub == "list") return listCommand(args);
    if (sub == "show") return showCommand(args);
    if (sub == "export") return exportCommand(args);
    if (sub == "import") return importCommand(args);
    if (sub == "history") return historyCommand(args);
    if (sub == "plans") return plansCommand(args);
    if (sub == "verify") return verifyCommand(args);
    if (sub == "delete") return deleteCommand(args);
    return usage("unknown archive command " + sub);
}

}  // namespace cli
