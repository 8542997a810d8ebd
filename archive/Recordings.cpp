/*
 * Moves recordings between the store, the archive and files. Exports load each recording into the
 * store and run the program's own formatters on it; imports go the other way, loading a file into
 * the store and adding what recordsOfStore reads there. The store is thus a shared workspace:
 * these functions leave the last recording in it, and a caller who needs the former records must
 * keep them. The archiving hook is null during such work, so nothing is archived twice. Histories
 * are stitched in memory alone, without touching the store.
 */
#include "archive/Recordings.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <numeric>

#include "archive/ArchiveWindow.h"
#include "clock/Clock.h"
#include "data/Hooks.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "files/SpreadsheetExport.h"
#include "local/Format.h"
#include "local/Local.h"
#include "model/Models.h"
#include "platform/Hash.h"
#include "platform/PdfDocument.h"
#include "state/AppState.h"
#include "state/AuditNote.h"

namespace archive {

namespace {

// While the archive itself loads or writes files, the records it handles are not archived again.
struct HookPause {
    // Takes the hook as it stands, which may already be null. Pauses can therefore nest: an inner
    // one puts null back and the outermost restores the real hook.
    void (*saved)() = dataHooks.archiveRecords;
    HookPause() { dataHooks.archiveRecords = nullptr; }
    ~HookPause() { dataHooks.archiveRecords = saved; }
    HookPause(const HookPause&) = delete;
    HookPause& operator=(const HookPause&) = delete;
};

}  // namespace

// Copies the store into an unarchived Records. The id, content hash, first and last time and
// archive date keep their defaults here.
Records recordsOfStore() {
    Records records;
    Entry& e = records.entry;
    e.recording = store.recording;
    e.unitCode = store.unitCode;
    e.channelMask = store.logChannelMask;
    // Keeps the five channel bits. A bit whose channel has no data is cleared in the loop below,
    // so that layoutMask names just the columns really copied.
    e.layoutMask = store.liveChannelMask & 0x1F;
    // Without a time column there are no records, whatever the count says; otherwise the count is
    // held between 0 and maxStoreRecords.
    const int32_t count =
        store.recordTimes == nullptr ? 0 : std::clamp(store.recordCount, 0, maxStoreRecords);
    e.recordCount = count;
    records.times.assign(store.recordTimes, store.recordTimes + count);
    for (int c = 0; c < 5; ++c) {
        if (!(e.layoutMask & (1 << c))) continue;
        if (store.channelData[c] == nullptr) {
            e.layoutMask &= ~(1 << c);
            continue;
        }
        records.channels[c].assign(store.channelData[c], store.channelData[c] + count);
    }
    return records;
}

// Lays the store out for the recording's model, sets its identity, clears the old records and
// copies the new ones in. The display hooks are optional, and recordsComplete is called last, when
// counts and revision are already right.
void putInStore(const Records& records) {
    const Entry& e = records.entry;
    layOutStore(e.recording.deviceType);
    store.recording = e.recording;
    store.unitCode = e.unitCode;
    store.logChannelMask = e.channelMask;
    if (dataHooks.modelShown) dataHooks.modelShown();
    if (dataHooks.unitShown) dataHooks.unitShown(store.unitCode);
    clearLoggedData();
    // Cut to what the store has room for; records beyond recordLimit are left out without a
    // message.
    const int32_t count = std::min<int32_t>(static_cast<int32_t>(records.times.size()), store.recordLimit);
    std::copy_n(records.times.begin(), count, store.recordTimes);
    for (int c = 0; c < 5; ++c) {
        if (!(e.layoutMask & (1 << c)) || store.channelData[c] == nullptr) continue;
        const std::vector<double>& values = records.channels[c];
        // A column shorter than the times is copied as far as it goes, so the copy never reads
        // past its end.
        std::copy_n(values.begin(), std::min<std::size_t>(values.size(), static_cast<std::size_t>(count)),
                    store.channelData[c]);
    }
    store.recordCount = count;
    // Counts channels that are both recorded and live. With a log mask of 00011, a live mask of
    // 00111 and 100 records, that is 2 channels and 200 values.
    const int channels =
        std::popcount(static_cast<uint32_t>(store.logChannelMask & store.liveChannelMask & 0x1F));
    store.valueCount = count * channels;
    ++store.revision;
    if (dataHooks.recordsComplete) dataHooks.recordsComplete();
}

// Archives what the store holds and reports one thing: a failure, that it was queued, or an
// earlier delivery. Records that were already archived raise no message of their own.
void archiveStoreRecords() {
    if (store.recordCount <= 0) return;
    const AddResult result = add(recordsOfStore());
    if (result.outcome == AddOutcome::Failed) {
        sendWarnMessage(textOr("WARNNotArchived") + " " + result.error);
    } else if (result.queued) {
        sendUserMessage(textOr("MSGArchiveOffline"));
    } else {
        sayWhatWasDelivered();
    }
}

void archiveProgramming(const LoggerProgramming& programming) {
    std::string error;
    if (!addProgramming(programming, &error)) {
        // addProgramming tells only success or failure, so whether the item was queued is read
        // from archiveState.offline afterwards.
        sendWarnMessage(textOr("WARNProgrammingNotArchived") + " " + error);
    } else if (archiveState.offline) {
        sendUserMessage(textOr("MSGArchiveOffline"));
    } else {
        sayWhatWasDelivered();
    }
}

// The error text is dropped, so false means either that no plan is known or that the archive could
// not be read.
bool programmedPlan(const std::string& loggerId, uint32_t start, LoggerProgramming* plan) {
    std::string error;
    return planOfRecording(loggerId, start, plan, &error);
}

// Writes one recording as a data file by loading it into the store, where it stays afterwards.
// Both pauses end with the inner block, so the audit note for the export is made after they are
// over.
bool exportRecording(int64_t id, const std::string& path, std::string* error) {
    Records records;
    if (!load(id, &records, error)) return false;
    bool written = false;
    std::string text;
    {
        HookPause pause;
        AuditPause quiet;
        putInStore(records);
        text = formatDataFile();
        written = writeDataFileText(path, text, error);
    }
    if (written) {
        // Noted only when the file was written. The hash is taken from the text handed to the
        // writer, not from the file read back.
        noteAudit(
            {"archive-export", records.entry.recording.loggerId, records.entry.contentHash,
             "recording=" + std::to_string(id) + "\nfile=" + path + "\nfile-sha256=" + ui::Sha256Hex(text)});
    }
    return written;
}

bool exportRecordingsToFolder(const std::vector<int64_t>& ids, const std::string& folder,
                              std::vector<std::string>* written, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The result is not looked at here, because the test below decides: a folder that already
    // exists is as good as a new one.
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
        if (error != nullptr) *error = folder + ": not a folder";
        return false;
    }
    HookPause pause;
    // Stops at the first failure. Files written before it remain, and are listed in written.
    for (int64_t id : ids) {
        Records records;
        if (!load(id, &records, error)) return false;
        putInStore(records);
        // The id in front keeps two recordings apart when their suggested names are the same. The
        // name is asked for after putInStore, so that it belongs to this recording.
        const std::string path =
            (fs::path(folder) / (std::to_string(id) + "_" + suggestedDataFileName())).string();
        std::string why;
        if (!writeDataFileText(path, formatDataFile(), &why)) {
            if (error != nullptr) *error = path + ": " + why;
            return false;
        }
        if (written != nullptr) written->push_back(path);
    }
    return true;
}

namespace {
std::string csvText(const std::string& text) {
    // Text without a comma, quote or line break is left as it is. Otherwise it is quoted and inner
    // quotes are doubled: a"b,c becomes "a""b,c".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}
}  // namespace

bool exportRecordingsSpreadsheet(const std::vector<int64_t>& ids, const std::string& path,
                                 std::string* error) {
    HookPause pause;
    std::vector<std::string> titles;
    std::string out;
    // Everything is gathered in out and written once at the end, so a load failure or differing
    // columns leave no half-made file.
    for (int64_t id : ids) {
        Records records;
        if (!load(id, &records, error)) return false;
        putInStore(records);
        const std::vector<std::string> own = spreadsheetTitles();
        // The first recording sets the columns, and each later one must have the same titles in
        // the same order, as they share one title line.
        if (titles.empty()) {
            titles = own;
            out = "Recording,Logger";
            for (const std::string& title : titles) out += "," + csvText(title);
            out += '\n';
        } else if (own != titles) {
            if (error != nullptr) *error = textOr("ArchiveExportMixed");
            return false;
        }
        const std::string text = formatSpreadsheet();
        const std::string prefix = std::to_string(id) + "," + csvText(records.entry.recording.loggerId) + ",";
        // Its own title line is the first; the rest are records.
        std::size_t at = text.find('\n');
        // With text "T\nA\nB\n" and prefix "7,X,", the loop skips T and adds "7,X,A\n" and
        // "7,X,B\n". It ends when nothing follows the last line break.
        while (at != std::string::npos && at + 1 < text.size()) {
            const std::size_t end = text.find('\n', at + 1);
            out += prefix;
            out.append(text, at + 1, (end == std::string::npos ? text.size() : end + 1) - (at + 1));
            at = end;
        }
    }
    return writeDataFileText(path, out, error);
}

bool parseTime(const std::string& text, bool endOfDay, uint32_t* time) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char tail = 0;
    int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &year, &month, &day, &tail, &hour,
                             &minute, &second);
    // Three fields are a bare date and four a date with a separator but no hour, which is refused.
    // Five or six leave out the seconds or minutes, which stay 0, so "2024-03-05 14" means
    // 14:00:00.
    if (fields < 3 || (fields > 3 && tail != ' ' && tail != 'T') || fields == 4) return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return false;
    const int32_t days = bRtc2Days(year, month, day);
    if (days < 1) return false;
    // Only a bare date is stretched to the end of its day; a time that was typed is taken as it
    // stands.
    if (fields == 3 && endOfDay) {
        hour = 23;
        minute = 59;
        second = 59;
    }
    *time =
        static_cast<uint32_t>(days - 1) * 86400u + static_cast<uint32_t>(hour * 3600 + minute * 60 + second);
    return true;
}

ImportTally importFiles(const std::vector<std::string>& paths,
                        const std::function<void(int, int, const std::string&)>& progress) {
    namespace fs = std::filesystem;
    ImportTally tally;
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code ec;
        // A path that is not a directory is taken as a file even if it does not exist; the loop
        // below then counts it as failed when it cannot be read.
        if (fs::is_directory(path, ec)) {
            std::vector<std::string> found;
            for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec),
                 end;
                 !ec && it != end; it.increment(ec)) {
                if (it->is_regular_file(ec)) found.push_back(it->path().string());
            }
            // Directories are walked in no set order, so sorting makes repeated imports go through
            // the files alike.
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(path);
        }
    }
    // The archive names each file where it lies, whatever folder the import ran in.
    for (std::string& file : files) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(file, ec);
        // When no absolute path can be made, the name stays as it was given.
        if (!ec) file = absolute.lexically_normal().string();
    }
    std::string added;
    {
        HookPause pause;
        AuditPause quiet;
        const int total = static_cast<int>(files.size());
        for (int i = 0; i < total; ++i) {
            const std::string& path = files[static_cast<std::size_t>(i)];
            // Told before each file and once more at the end with an empty path: three files give
            // 0, 1, 2 and then 3 of 3.
            if (progress) progress(i, total, path);
            std::string error;
            std::string sha256;
            bool known = false;
            // Hashing comes first, so that a file whose bytes are already known is skipped without
            // being parsed. Each file ends up in exactly one of added, skipped or failed.
            if (!ui::FileSha256(path, &sha256, &error)) {
                ++tally.failed;
                tally.failures.push_back(path + ": " + error);
                continue;
            }
            if (!fileArchived(sha256, &known, &error)) {
                ++tally.failed;
                tally.failures.push_back(path + ": " + error);
                continue;
            }
            if (known) {
                ++tally.skipped;
                continue;
            }
            if (!loadDataFile(path, &error)) {
                ++tally.failed;
                tally.failures.push_back(path + ": " + error);
                continue;
            }
            const AddResult result = add(recordsOfStore());
            if (result.outcome == AddOutcome::Failed) {
                ++tally.failed;
                tally.failures.push_back(path + ": " + result.error);
            } else if (result.outcome == AddOutcome::AlreadyArchived) {
                // Different bytes holding the same records, such as a file saved again, count as
                // skipped too.
                ++tally.skipped;
            } else {
                // A recording queued for an unreachable server also counts as added.
                ++tally.added;
                added += "\nadded=" + std::to_string(result.id) + " " + sha256 + " " + path;
            }
        }
        if (progress) progress(total, total, std::string());
    }
    noteAudit({"archive-import", "", "",
               "added=" + std::to_string(tally.added) + "\nskipped=" + std::to_string(tally.skipped) +
                   "\nfailed=" + std::to_string(tally.failed) + added});
    return tally;
}

bool stitchHistory(const std::string& loggerId, uint32_t from, uint32_t to, Records* history,
                   std::string* error) {
    Filter filter;
    filter.loggerId = loggerId;
    filter.since = from;
    filter.until = to;
    std::vector<Entry> entries;
    if (!list(filter, &entries, error)) return false;
    if (entries.empty()) {
        if (error != nullptr) *error = "no recording of " + loggerId + " in that time";
        return false;
    }
    std::vector<Records> parts;
    parts.reserve(entries.size());
    const int deviceType = entries.front().recording.deviceType;
    for (const Entry& e : entries) {
        // Another model under the same identifier keeps other channels: not one history.
        if (e.recording.deviceType != deviceType) continue;
        Records part;
        if (!load(e.id, &part, error)) return false;
        parts.push_back(std::move(part));
    }
    struct Pick {
        uint32_t time;
        std::size_t part;
        std::size_t index;
    };
    std::vector<Pick> picks;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        for (std::size_t i = 0; i < parts[p].times.size(); ++i) {
            const uint32_t t = parts[p].times[i];
            // Both ends of the period are included. Recordings that merely overlap it are trimmed
            // here, record by record.
            if (t >= from && t <= to) picks.push_back({t, p, i});
        }
    }
    // Earlier recordings first where times meet: an overlap is the same record downloaded again.
    std::stable_sort(picks.begin(), picks.end(),
                     [](const Pick& a, const Pick& b) { return a.time < b.time; });
    // Keeps the first of equal times, which the stable sort left in list order. Times 100, 200,
    // 300 and then 300, 400 give four records, with 300 taken from the first part.
    picks.erase(std::unique(picks.begin(), picks.end(),
                            [](const Pick& a, const Pick& b) { return a.time == b.time; }),
                picks.end());
    *history = Records{};
    Entry& e = history->entry;
    // Identity, unit and channel masks come from the first recording; what ties it to an archive
    // row or a file is cleared below.
    e = parts.front().entry;
    e.id = 0;
    e.recording.origin = RecordsOrigin::None;
    e.recording.filePath.clear();
    e.recording.fileSha256.clear();
    e.recording.savedDate.clear();
    e.recording.dateOrder = -1;
    e.recordCount = static_cast<int32_t>(picks.size());
    history->times.reserve(picks.size());
    for (int c = 0; c < 5; ++c) {
        if (e.layoutMask & (1 << c)) history->channels[c].reserve(picks.size());
    }
    for (const Pick& pick : picks) {
        const Records& part = parts[pick.part];
        history->times.push_back(pick.time);
        for (int c = 0; c < 5; ++c) {
            if (!(e.layoutMask & (1 << c))) continue;
            const std::vector<double>& values = part.channels[c];
            // A missing value becomes 0.0, so that every column keeps one value per time.
            history->channels[c].push_back(pick.index < values.size() ? values[pick.index] : 0.0);
        }
    }
    if (!history->times.empty()) {
        e.firstTime = history->times.front();
        e.lastTime = history->times.back();
        e.recording.startTime = e.firstTime;
    }
    return true;
}

// Reports the deliveries counted since the last call and zeroes the count, so each is announced
// once. A caller that also shows the count must read it first.
void sayWhatWasDelivered() {
    if (archiveState.delivered <= 0) return;
    sendUserMessage(filled(textOr("MSGArchiveDelivered"), std::to_string(archiveState.delivered)));
    archiveState.delivered = 0;
}

}  // namespace archive
