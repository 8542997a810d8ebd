#include "archive/Recordings.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <numeric>

#include "data/Hooks.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "local/Local.h"
#include "model/Models.h"
#include "platform/PdfDocument.h"
#include "state/AppState.h"

namespace archive {

namespace {

// While the archive itself loads or writes files, the records it handles are not archived again.
struct HookPause {
    void (*saved)() = dataHooks.archiveRecords;
    HookPause() { dataHooks.archiveRecords = nullptr; }
    ~HookPause() { dataHooks.archiveRecords = saved; }
    HookPause(const HookPause&) = delete;
    HookPause& operator=(const HookPause&) = delete;
};

}  // namespace

Records recordsOfStore() {
    Records records;
    Entry& e = records.entry;
    e.recording = store.recording;
    e.unitCode = store.unitCode;
    e.channelMask = store.logChannelMask;
    e.layoutMask = store.liveChannelMask & 0x1F;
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

void putInStore(const Records& records) {
    const Entry& e = records.entry;
    layOutStore(e.recording.deviceType);
    store.recording = e.recording;
    store.unitCode = e.unitCode;
    store.logChannelMask = e.channelMask;
    if (dataHooks.modelShown) dataHooks.modelShown();
    if (dataHooks.unitShown) dataHooks.unitShown(store.unitCode);
    clearLoggedData();
    const int32_t count = std::min<int32_t>(static_cast<int32_t>(records.times.size()), store.recordLimit);
    std::copy_n(records.times.begin(), count, store.recordTimes);
    for (int c = 0; c < 5; ++c) {
        if (!(e.layoutMask & (1 << c)) || store.channelData[c] == nullptr) continue;
        const std::vector<double>& values = records.channels[c];
        std::copy_n(values.begin(), std::min<std::size_t>(values.size(), static_cast<std::size_t>(count)),
                    store.channelData[c]);
    }
    store.recordCount = count;
    const int channels =
        std::popcount(static_cast<uint32_t>(store.logChannelMask & store.liveChannelMask & 0x1F));
    store.valueCount = count * channels;
    ++store.revision;
    if (dataHooks.recordsComplete) dataHooks.recordsComplete();
}

void archiveStoreRecords() {
    if (store.recordCount <= 0) return;
    const AddResult result = add(recordsOfStore());
    if (result.outcome == AddOutcome::Failed) {
        sendWarnMessage(textOr("WARNNotArchived") + " " + result.error);
    } else if (result.queued) {
        sendUserMessage(textOr("MSGArchiveOffline"));
    }
}

bool exportRecording(int64_t id, const std::string& path, std::string* error) {
    Records records;
    if (!load(id, &records, error)) return false;
    HookPause pause;
    putInStore(records);
    return writeDataFileText(path, formatDataFile(), error);
}

ImportTally importFiles(const std::vector<std::string>& paths,
                        const std::function<void(int, int, const std::string&)>& progress) {
    namespace fs = std::filesystem;
    ImportTally tally;
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            std::vector<std::string> found;
            for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec),
                 end;
                 !ec && it != end; it.increment(ec)) {
                if (it->is_regular_file(ec)) found.push_back(it->path().string());
            }
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(path);
        }
    }
    HookPause pause;
    const int total = static_cast<int>(files.size());
    for (int i = 0; i < total; ++i) {
        const std::string& path = files[static_cast<std::size_t>(i)];
        if (progress) progress(i, total, path);
        std::string error;
        std::string sha256;
        bool known = false;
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
            ++tally.skipped;
        } else {
            ++tally.added;
        }
    }
    if (progress) progress(total, total, std::string());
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
            if (t >= from && t <= to) picks.push_back({t, p, i});
        }
    }
    // Earlier recordings first where times meet: an overlap is the same record downloaded again.
    std::stable_sort(picks.begin(), picks.end(),
                     [](const Pick& a, const Pick& b) { return a.time < b.time; });
    picks.erase(std::unique(picks.begin(), picks.end(),
                            [](const Pick& a, const Pick& b) { return a.time == b.time; }),
                picks.end());
    *history = Records{};
    Entry& e = history->entry;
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

}  // namespace archive
