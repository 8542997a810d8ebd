// meltrix-cli archive: the archive from a terminal, and the hook that keeps what the other
// commands download, convert or report.

#include "archive/Archive.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/Recordings.h"
#include "cli/Cli.h"
#include "clock/Clock.h"
#include "data/Hooks.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "local/Format.h"
#include "local/Local.h"

namespace cli {

std::string archiveUsageText() {
    return "Archive (every download, live run, opened and saved file is kept; see [Archive] in local.ini):\n"
           "  archive list [--logger ID] [--since DATE] [--until DATE] [--json]\n"
           "                              the archived recordings (DATE: YYYY-MM-DD [HH:MM[:SS]])\n"
           "  archive show N              one recording's identity and origin\n"
           "  archive export N... -o FILE|DIR\n"
           "                              recordings as data files (several: into folder DIR)\n"
           "  archive import PATH...      data files, or folders of them; archived ones are skipped\n"
           "  archive history ID --from DATE --to DATE -o FILE\n"
           "                              one logger's recordings stitched, each record once\n"
           "  archive verify              check every recording against its content hash\n"
           "  archive delete N --yes      remove one recording (nothing else ever removes one)\n";
}

namespace {

void say(const std::string& text) {
    std::fprintf(stderr, "meltrix-cli: %s\n", text.c_str());
}

int usage(const std::string& text) {
    std::fprintf(stderr, "meltrix-cli: archive: %s (see meltrix-cli --help)\n", text.c_str());
    return EXIT_USAGE;
}

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]" (also with 'T') as a device time; a date alone is its
// first second, or with `endOfDay` its last.
bool parseDate(const std::string& text, bool endOfDay, uint32_t* time) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char tail = 0;
    int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &year, &month, &day, &tail, &hour,
                             &minute, &second);
    if (fields < 3 || (fields > 3 && tail != ' ' && tail != 'T') || fields == 4) return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return false;
    const int32_t days = bRtc2Days(year, month, day);
    if (days < 1) return false;
    if (fields == 3 && endOfDay) {
        hour = 23;
        minute = 59;
        second = 59;
    }
    *time =
        static_cast<uint32_t>(days - 1) * 86400u + static_cast<uint32_t>(hour * 3600 + minute * 60 + second);
    return true;
}

bool parseId(const std::string& text, int64_t* id) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *id = std::atoll(text.c_str());
    return *id > 0;
}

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
    if (archive::archiveState.offline) say(textOr("MSGArchiveOffline"));
}

int listCommand(const std::vector<std::string>& args) {
    archive::Filter filter;
    bool asJson = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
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
    if (asJson) {
        std::printf("[");
        for (std::size_t i = 0; i < entries.size(); ++i) {
            std::printf("%s%s", i == 0 ? "\n  " : ",\n  ", entryJson(entries[i]).c_str());
        }
        std::printf("%s]\n", entries.empty() ? "" : "\n");
        return EXIT_DONE;
    }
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

int showCommand(const std::vector<std::string>& args) {
    int64_t id = 0;
    if (args.size() != 1 || !parseId(args[0], &id)) return usage("show needs one recording number");
    archive::Records records;
    std::string error;
    if (!archive::load(id, &records, &error)) {
        say("archive: " + error);
        return EXIT_FAILED;
    }
    sayOffline();
    const archive::Entry& e = records.entry;
    const Recording& r = e.recording;
    std::printf("Recording:   %lld\n", static_cast<long long>(e.id));
    std::printf("Identifier:  %s\n", r.loggerId.c_str());
    std::printf("Model:       %s (type %d)\n", r.modelCode.c_str(), r.deviceType);
    std::printf("Firmware:    %s\n", r.versionTag.c_str());
    std::printf("Records:     %d\n", e.recordCount);
    std::printf("First:       %s\n", archive::timeText(e.firstTime).c_str());
    std::printf("Last:        %s\n", archive::timeText(e.lastTime).c_str());
    std::printf("Interval:    %d s\n", r.sampleInterval);
    std::printf("Unit:        %s\n", imperial(e.unitCode) ? "imperial" : "metric");
    std::printf("Channels:    %d\n", e.channelMask);
    std::printf("Origin:      %s\n", originName(r.origin));
    if (!r.port.empty()) std::printf("Port:        %s\n", r.port.c_str());
    if (!r.downloadTime.empty()) std::printf("Downloaded:  %s\n", r.downloadTime.c_str());
    if (!r.filePath.empty()) std::printf("File:        %s\n", r.filePath.c_str());
    if (!r.fileSha256.empty()) std::printf("File SHA-256: %s\n", r.fileSha256.c_str());
    std::printf("Content hash: %s\n", e.contentHash.c_str());
    std::printf("Archived:    %s\n", e.archivedAt.c_str());
    return EXIT_DONE;
}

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
    const bool intoFolder = ids.size() > 1 || std::filesystem::is_directory(output, ec);
    if (intoFolder) {
        std::filesystem::create_directories(output, ec);
        if (!std::filesystem::is_directory(output, ec)) {
            say(output + ": not a folder");
            return EXIT_WRITE_ERROR;
        }
    }
    for (int64_t id : ids) {
        std::string error;
        archive::Records records;
        if (!archive::load(id, &records, &error)) {
            say("archive: " + error);
            return EXIT_FAILED;
        }
        std::string path = output;
        if (intoFolder) {
            archive::putInStore(records);
            path = (std::filesystem::path(output) / (std::to_string(id) + "_" + suggestedDataFileName()))
                       .string();
        }
        if (!archive::exportRecording(id, path, &error)) {
            say(path + ": " + error);
            return EXIT_WRITE_ERROR;
        }
        std::printf("%s\n", path.c_str());
    }
    return EXIT_DONE;
}

int importCommand(const std::vector<std::string>& args) {
    if (args.empty()) return usage("import needs files or folders");
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    const archive::ImportTally tally =
        archive::importFiles(args, [terminal](int done, int total, const std::string&) {
            if (!terminal) return;
            std::fprintf(stderr, "\r%d/%d", done, total);
            if (done == total) std::fputc('\n', stderr);
            std::fflush(stderr);
        });
    for (const std::string& failure : tally.failures) say(failure);
    sayOffline();
    std::printf("%d added, %d already archived, %d not read\n", tally.added, tally.skipped, tally.failed);
    return tally.failed > 0 ? EXIT_READ_ERROR : EXIT_DONE;
}

int historyCommand(const std::vector<std::string>& args) {
    std::string logger, output;
    uint32_t from = 0, to = 0;
    bool haveFrom = false, haveTo = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if ((a == "-o" || a == "--output") && hasValue) {
            output = args[++i];
        } else if (a == "--from" && hasValue) {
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
    if (history.times.size() > static_cast<std::size_t>(maxStoreRecords)) {
        say("archive: " + std::to_string(history.times.size()) + " records in that time, a data file holds " +
            std::to_string(maxStoreRecords) + ": choose a shorter time");
        return EXIT_FAILED;
    }
    void (*saved)() = dataHooks.archiveRecords;
    dataHooks.archiveRecords = nullptr;
    archive::putInStore(history);
    const bool written = writeDataFileText(output, formatDataFile(), &error);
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
        say("archive: " + result.reason);
        return EXIT_FAILED;
    }
    sayOffline();
    std::printf("%lld recordings checked, all sound\n", static_cast<long long>(result.checked));
    return EXIT_DONE;
}

int deleteCommand(const std::vector<std::string>& args) {
    int64_t id = 0;
    bool confirmed = false;
    bool haveId = false;
    for (const std::string& a : args) {
        if (a == "--yes") {
            confirmed = true;
        } else if (!haveId && parseId(a, &id)) {
            haveId = true;
        } else {
            return usage("delete: unexpected " + a);
        }
    }
    if (!haveId) return usage("delete needs one recording number");
    if (!confirmed) {
        if (::isatty(STDIN_FILENO) != 1) return usage("delete needs --yes when no one can answer");
        std::fprintf(stderr, "Remove recording %lld from the archive for good? [y/N] ",
                     static_cast<long long>(id));
        char answer[8] = {};
        if (std::fgets(answer, sizeof answer, stdin) == nullptr || (answer[0] != 'y' && answer[0] != 'Y')) {
            return EXIT_FAILED;
        }
    }
    std::string error;
    if (!archive::remove(id, &error)) {
        say("archive: " + error);
        return EXIT_FAILED;
    }
    return EXIT_DONE;
}

void archiveQuietly() {
    if (store.recordCount <= 0) return;
    const archive::AddResult result = archive::add(archive::recordsOfStore());
    if (result.outcome == archive::AddOutcome::Failed) {
        say(textOr("WARNNotArchived") + " " + result.error);
    } else if (result.queued) {
        say(textOr("MSGArchiveOffline"));
    }
}

}  // namespace

void connectArchive(const Options& o) {
    // Only what the tool itself fetched or read: `archive` handles its own.
    const bool keeps = o.command == "download" || o.command == "convert" || o.command == "report";
    dataHooks.archiveRecords = keeps && !o.noArchive ? &archiveQuietly : nullptr;
}

int archiveCommand(const Options& o) {
    const std::vector<std::string>& all = o.archiveArguments;
    if (all.empty())
        return usage("which archive command? list, show, export, import, history, verify, delete");
    const std::string& sub = all[0];
    const std::vector<std::string> args(all.begin() + 1, all.end());
    if (sub == "--help" || sub == "-h") {
        std::fputs(archiveUsageText().c_str(), stdout);
        return EXIT_DONE;
    }
    if (sub == "list") return listCommand(args);
    if (sub == "show") return showCommand(args);
    if (sub == "export") return exportCommand(args);
    if (sub == "import") return importCommand(args);
    if (sub == "history") return historyCommand(args);
    if (sub == "verify") return verifyCommand(args);
    if (sub == "delete") return deleteCommand(args);
    return usage("unknown archive command " + sub);
}

}  // namespace cli
