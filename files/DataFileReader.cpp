// Reading a data file back into the record store: the parse (DataFileParse.cpp), then the store
// laid out and filled, the windows told.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "clock/Clock.h"
#include "data/Hooks.h"
#include "data/Recording.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "files/DataFileParse.h"
#include "files/RecentFiles.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/FileTexts.h"
#include "local/Local.h"
#include "model/Models.h"
#include "platform/Ascii.h"
#include "platform/FileOpen.h"
#include "platform/Hash.h"
#include "platform/Ui.h"
#include "state/AppState.h"
#include "state/AuditNote.h"

using namespace datafile;

namespace {

// Channel fed by number i (0-based) of a line, or 0. The first number is always read; the
// others only for the channels the device type provides.
int targetChannel(const model::FileReader& mapping, int i) {
    if (i > 0 && (store.liveChannelMask & (1 << i)) == 0) {
        return 0;
    }
    return mapping.channel[i];
}

// True when `values[record]` lies inside the store's block, whatever layout the type left behind.
bool insideBlock(const double* values, int32_t record) {
    if (values == nullptr || store.block == nullptr) {
        return false;
    }
    const auto first = reinterpret_cast<std::uintptr_t>(store.block);
    const auto at = reinterpret_cast<std::uintptr_t>(values + record);
    return at >= first && at + sizeof(double) <= first + storeBlockBytes;
}

// Replaces the store's contents with what was read and redraws the window for it.
void takeOver(const FileRead& read, const std::string& path) {
    layOutStore(read.deviceType);
    // What the file says it is: its unit and identifier when it names them.
    if (read.unitItem.rfind("Imperial", 0) == 0) store.unitCode = 'I';
    if (read.unitItem.rfind("Metric", 0) == 0) store.unitCode = 'M';
    Recording& r = store.recording;
    r.loggerId = read.hasIdentifier ? read.identifier : std::string();
    r.modelCode.clear();
    r.versionTag.clear();
    r.dateOrder = read.dateOrder;
    r.savedDate = read.dateItem;
    r.startTime = 0;
    noteRecordsFile(path, true, read.sha256);
    if (dataHooks.modelShown) dataHooks.modelShown();
    if (dataHooks.unitShown) dataHooks.unitShown(store.unitCode);
    clearLoggedData();

    const model::Model& row = model::modelOf(read.deviceType);
    const model::FileReader& mapping = row.reader;
    // The file holds the logger's own number; the store keeps a per-mille channel in thousands.
    const double fifthScale = 1.0 / model::shownScale(row, mapping.channel[4]);
    const int32_t limit = std::clamp(store.recordLimit, 0, maxStoreRecords);
    // The store was cleared in the previous type's layout, which zeroes channel 1 only; a file
    // whose indexes leave gaps would show stale values of the other channels there.
    for (int i = 0; i < 5 && limit > 0; ++i) {
        const int channel = targetChannel(mapping, i);
        if (channel == 0) {
            continue;
        }
        double* values = store.channelData[channel - 1];
        if (insideBlock(values, 0) && insideBlock(values, limit - 1)) {
            std::fill(values, values + limit, 0.0);
        }
    }
    const std::string& title = uiText("Menu11");
    const bool reorder = read.dateOrder != local.dateFormat;
    int32_t shownIndex = 0;
    bool shownLast = true;
    dataFile.recordsBeyondLimit = read.beyondLimit;
    for (const ReadRecord& record : read.records) {
        const int32_t k = record.index - 1;
        if (k < 0 || k >= limit) {
            continue;
        }
        int32_t time = 0;
        rtc2CRtc(reorder ? reorderedDate(record.dateText, read.dateOrder) : record.dateText, record.timeText,
                 &time);
        store.recordTimes[k] = static_cast<uint32_t>(time);
        for (int i = 0; i < 5; ++i) {
            const int channel = targetChannel(mapping, i);
            if (channel == 0) {
                continue;
            }
            double* values = store.channelData[channel - 1];
            if (!insideBlock(values, k)) {
                continue;
            }
            values[k] = i == 4 ? record.numbers[i] * fifthScale : record.numbers[i];
            ++store.valueCount;
        }
        ++store.recordCount;
        shownIndex = record.index;
        shownLast = store.recordCount % progressStep == 0;
        if (shownLast) {
            sendUserMessage(fileProgressText(title, shownIndex));
        }
    }
    ++store.revision;
    if (!shownLast) {
        sendUserMessage(fileProgressText(title, shownIndex));
    }
    // The interval the file states; else the first two records', and fewer than two say nothing.
    const std::optional<int32_t> stated = intervalOfItem(read.intervalItem);
    r.sampleInterval = stated ? *stated
                       : store.recordCount >= 2
                           ? static_cast<int32_t>(store.recordTimes[1] - store.recordTimes[0])
                           : 0;
    r.startTime = store.recordCount > 0 ? store.recordTimes[0] : 0;
    r.fileRecords = store.recordCount;
    if (dataHooks.recordsComplete) dataHooks.recordsComplete();
    noteAudit({"open", r.loggerId, "",
               "file=" + r.filePath + "\nfile-sha256=" + r.fileSha256 +
                   "\nrecords=" + std::to_string(store.recordCount),
               true});
    noteRecordingSettled();
}

}  // namespace

bool loadDataFile(const std::string& path, std::string* error) {
    const auto fail = [error](const std::string& reason) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    };
    if (store.recordTimes == nullptr) {
        return fail("no record store");
    }
    // A folder, a pipe or a device is no data file: a FIFO would hang open(), /dev/zero never ends.
    const fileopen::Opened opened = fileopen::openRegularForReading(path);
    if (opened.fd < 0) {
        return fail(fileProblemText(opened.problem, opened.error));
    }
    std::FILE* file = ::fdopen(opened.fd, "rb");
    if (file == nullptr) {
        const int err = errno;
        ::close(opened.fd);
        return fail(std::strerror(err));
    }
    FileRead read;
    const bool readToEnd = readRecords(file, &read);
    std::fclose(file);
    if (read.records.empty()) {
        // The records in memory may be a download that exists nowhere else.
        return fail(readToEnd ? textOr("ERRFileNoRecords") : textOr("ERRFileRead"));
    }
    takeOver(read, path);

    std::string message = uiText("MSG4");
    if (!read.dateOrderSettled) {
        message += ' ';
        message += textOr("MSGDatesAmbiguous");
    }
    if (read.dateOrder != local.dateFormat || !read.dateOrderSettled) {
        message += ' ';
        message += dateOrderNote(read.dateOrder);
    }
    sendUserMessage(message);
    // The identifier field goes on naming the attached logger; the status field says what the
    // records are beside it.
    showRecordsAndLogger();
    return true;
}

int cOpenFileCallBack(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT) {
        return 0;
    }
    // Opening replaces the store: downloaded records that were never saved are asked about first.
    if (!confirmUnsavedRecords()) {
        return 0;
    }
    std::string path;
    const int chosen = ui::FileSelectPopup(local.fileOpenPath, "*.csv", "ASCII files(*.csv)",
                                           uiText("Menu11"), false, &path);
    if ((chosen != ui::FILE_SELECT_EXISTING && chosen != ui::FILE_SELECT_NEW) || path.empty()) {
        return 0;
    }
    openDataFile(path);
    return 0;
}

bool openDataFile(const std::string& path) {
    std::string error;
    if (!loadDataFile(path, &error)) {
        // The records in memory stay, and so does the file they came from.
        ui::MessagePopup("File Open Error! ", path + ": " + error);
        return false;
    }
    dataFile.dataFilePath = path;
    dataFile.lastFolder = std::filesystem::path(path).parent_path().string();
    addRecentFile(path);
    if (dataFile.recordsBeyondLimit > 0) {
        // Read as far as the store goes, but never cut short without a word.
        const std::string text =
            recordsBeyondLimitText() + " " + filledText("MSGOnlyFirstRead", maxStoreRecords, 0);
        sendWarnMessage(text);
        ui::MessagePopup(textOr("WARNRecordsNotReadTitle"), path + ":\n\n" + text);
    }
    return true;
}
