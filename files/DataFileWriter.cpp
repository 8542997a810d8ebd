// Saving the record store as a text file that spreadsheets read.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "clock/Clock.h"
#include "data/Download.h"
#include "data/Recording.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "files/KeptDownloads.h"
#include "files/RecentFiles.h"
#include "link/Link.h"
#include "local/FileTexts.h"
#include "local/Local.h"
#include "model/Models.h"
#include "platform/AtomicFile.h"
#include "platform/Hash.h"
#include "platform/Ui.h"
#include "state/AppState.h"

// Builds the record store into separated text, a header line and then one line per record, and
// puts it on disk. The text is formatted completely in memory from the store, the link state and
// the device type's column layout before a file is written. The save callback runs the steps in
// order: ask for a path, format with progress messages, write, and on success clear the download
// bit and note the file. The prompt about unsaved records reads that same bit to learn whether the
// save went through.
DataFileState dataFile;

void resetDataFileState() {
    dataFile = DataFileState{};
}

namespace {

using FileLayout = model::FileWriter;

// The list ends at the first null key or after five entries, so a title behind a gap is not
// counted.
int titleCount(const FileLayout& layout) {
    int count = 0;
    while (count < 5 && layout.titles[count].key != nullptr) ++count;
    return count;
}

// Ends at the first channel 0, which keeps that value away from channelValue.
int columnCount(const FileLayout& layout) {
    int count = 0;
    while (count < 5 && layout.columns[count].channel != 0) ++count;
    return count;
}

constexpr int32_t progressStep = 500;

// The width is a minimum counted in bytes: "12" at width 5 gets three leading blanks, while longer
// text goes out uncut and pushes the rest of the line along.
void appendPadded(std::string& out, std::string_view text, int width) {
    if (static_cast<int>(text.size()) < width) {
        out.append(static_cast<std::size_t>(width) - text.size(), ' ');
    }
    out.append(text);
}

// Integers and fixed-point numbers through to_chars: the same digits as printf in the C locale,
// whatever locale the user runs.
void appendInt(std::string& out, long long value, int width) {
    // A 64-bit value needs at most 20 characters with its sign, so the conversion cannot run out
    // of room and its error code is not tested.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    appendPadded(out, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)), width);
}

void appendFixed(std::string& out, double value, int width, int decimals) {
    char buffer[512];  // room for the widest double in fixed notation
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // Conversion fails when the text outgrows the buffer. The zero keeps the field in place, so
    // the columns after it do not shift.
    if (result.ec != std::errc()) {
        appendPadded(out, "0", width);
        return;
    }
    appendPadded(out, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)), width);
}

int32_t recordsToWrite() {
    if (store.recordTimes == nullptr) {
        return 0;
    }
    // The limit is forced into range first, because clamp needs an upper bound no lower than 0.
    // With a limit of 100 and a count of 120, 100 records are written.
    const int32_t limit = std::clamp(store.recordLimit, 0, maxStoreRecords);
    return std::clamp(store.recordCount, 0, limit);
}

// Channels count from 1, so 0 must not be passed in. A channel without an array reads as 0.0 and
// still fills its column.
double channelValue(int channel, int32_t record) {
    const double* values = store.channelData[channel - 1];
    return values != nullptr ? values[record] : 0.0;
}

// The reader recognises a header by the '#' after leading blanks and takes the character behind it
// as the hex device type; type 10 goes out as "a". The separator that follows is the first comma
// or tab in the file, and from it the reader learns the layout.
void appendHeader(std::string& out, int deviceType, const FileLayout& layout) {
    const char sep = layout.separator;
    char hex[8];
    const auto result = std::to_chars(hex, hex + sizeof hex, deviceType, 16);
    out += "  #";
    out.append(hex, result.ptr);
    out += sep;
    appendPadded(out, uiText("TXTDate"), 10);
    out += sep;
    appendPadded(out, uiText("TXTTime"), 8);
    // In the comma layout each title is followed by its separator, as the values in the record
    // lines are; in the tab layout each title is preceded by one and carries its suffix.
    if (sep == ',') {
        out += ",  ";
        for (int t = 0; t < titleCount(layout); ++t) {
            out += uiText(layout.titles[t].key);
            out += ',';
        }
    } else {
        for (int t = 0; t < titleCount(layout); ++t) {
            out += '\t';
            out += uiText(layout.titles[t].key);
            out += layout.titles[t].suffix;
        }
    }
    out += '\n';
}

// The first five record lines carry the file's metadata after an empty field.
void appendMetadata(std::string& out, char sep, int32_t record, const std::string& today, int32_t count) {
    const auto item = [&](const char* label, const std::string& value) {
        out += sep;
        out += label;
        out += sep;
        out += value;
    };
    switch (record) {
        case 0:
            item("Date:", today);
            break;
        case 1:
            item("ID1=", store.recording.loggerId);
            break;
        case 2:
            item("Sample_Rate=", std::to_string(store.recording.sampleInterval) + " sec.");
            break;
        case 3:
            item("Total_Records=", std::to_string(count));
            break;
        case 4:
            item("Unit=", imperial(store.unitCode) ? "Imperial(oF)" : "Metric(oC)");
            break;
        default:
            break;
    }
    out += '\n';
}

}  // namespace

std::string fileProgressText(const std::string& title, int32_t count) {
    std::string text = title;
    text += ": ";
    appendInt(text, count, 4);
    text += ' ';
    text += uiText("Records");
    text += '.';
    return text;
}

std::string formatDataFile(const std::function<void(int32_t)>& progress) {
    const int deviceType = store.recording.deviceType;
    const model::Model& row = model::modelOf(deviceType);
    const FileLayout& layout = row.writer;
    const char sep = layout.separator;
    const int columns = columnCount(layout);
    const int32_t count = recordsToWrite();

    std::string out;
    out.reserve(128 + static_cast<std::size_t>(count) * 72);
    appendHeader(out, deviceType, layout);

    // A file read back is written in the date order it came in, so that saving it again changes
    // nothing; records taken here follow the setting.
    const int order = store.recording.dateOrder;
    const std::string& saved = store.recording.savedDate;
    const std::string today = count == 0 ? std::string() : saved.empty() ? dateStr(order) : saved;
    std::string dateText;
    std::string timeText;
    for (int32_t n = 0; n < count; ++n) {
        cRtc2Rtc(store.recordTimes[n], &dateText, &timeText, order);
        appendInt(out, n + 1, 5);
        out += sep;
        out += dateText;
        out += sep;
        out += timeText;
        out += sep;
        for (int c = 0; c < columns; ++c) {
            const model::FileColumn& column = layout.columns[c];
            double value = channelValue(column.channel, n);
            const double scale = model::shownScale(row, column.channel);
            if (scale != 1.0) {
                value *= scale;
            }
            appendFixed(out, value, column.width, column.decimals);
            out += sep;
            if (column.emptyAfter) {
                out += sep;
            }
        }
        appendMetadata(out, sep, n, today, count);
        if (progress && ((n + 1) % progressStep == 0 || n + 1 == count)) {
            progress(n + 1);
        }
    }
    return out;
}

bool writeDataFileText(const std::string& path, const std::string& text, std::string* error) {
    const auto fail = [error](const std::string& reason) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    };
    if (path.empty()) {
        return fail("no file name");
    }

    const atomicfile::Outcome outcome = atomicfile::writeText(path, text);
    // The refusal text is built only when the write failed, because a successful outcome ends the
    // expression.
    return outcome || fail(saveRefusalText(outcome));
}

bool saveDataFile(const std::string& path, std::string* error) {
    const std::string text = formatDataFile();
    if (!writeDataFileText(path, text, error)) return false;
    noteRecordsFile(path, false, ui::Sha256Hex(text));
    return true;
}

std::string suggestedDataFileName() {
    std::string name;
    for (char c : store.recording.loggerId) {
        const bool safe = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
        name += safe ? c : '_';
    }
    if (name.empty() || name.find_first_not_of("._") == std::string::npos) name = "meltrix";
    if (store.recordCount > 0 && store.recordTimes != nullptr) {
        int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        cRtc2BRtc(store.recordTimes[0], &year, &month, &day, &hour, &minute, &second);
        char date[16];
        std::snprintf(date, sizeof date, "_%04d-%02d-%02d", static_cast<int>(year), static_cast<int>(month),
                      static_cast<int>(day));
        name += date;
    }
    return name + ".csv";
}

std::string saveDialogFolder() {
    // The kept-downloads folder belongs to the program: a file saved there would be trimmed away
    // with the kept copies one day, so a dialog never starts there.
    if (!dataFile.lastFolder.empty() && !inKeptDownloadsFolder(dataFile.lastFolder))
        return dataFile.lastFolder;
    for (const std::string& recent : recentFiles.paths) {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::path(recent).parent_path();
        if (!folder.empty() && !inKeptDownloadsFolder(folder.string()) &&
            std::filesystem::is_directory(folder, error)) {
            return folder.string();
        }
    }
    return ui::UserDocumentsDir();
}

int cSaveFileCallBack(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT) {
        return 0;
    }
    std::string path;
    const int chosen = ui::FileSelectPopup(saveDialogFolder(), "*.csv", "ASCII files(*.csv)",
                                           uiText("Menu12"), true, &path, suggestedDataFileName());
    if ((chosen != ui::FILE_SELECT_EXISTING && chosen != ui::FILE_SELECT_NEW) || path.empty()) {
        return 0;
    }
    dataFile.dataFilePath = path;

    const std::string& title = uiText("Menu12");
    const std::string text =
        formatDataFile([&title](int32_t n) { sendUserMessage(fileProgressText(title, n)); });
    std::string error;
    if (!writeDataFileText(path, text, &error)) {
        // The progress count must not stand on the message line as if the records were saved.
        sendWarnMessage(uiText("WARN6"));
        ui::MessagePopup(uiText("WARN6"), path + ": " + error);
        return 0;
    }
    app.linkStatus &= static_cast<uint8_t>(~LINK_DOWNLOAD_DONE);
    noteRecordsFile(path, false, ui::Sha256Hex(text));
    showRecordsAndLogger();  // no longer "unsaved"
    // The full path: the user sees where the file went, also when the dialog offered the name.
    sendUserMessage(uiText("MSG5") + " " + path + incompleteDownloadNote());
    dataFile.lastFolder = std::filesystem::path(path).parent_path().string();
    addRecentFile(path);
    return 0;
}

// A download may not be repeatable (the logger may have been cleared or restarted since), so one
// keypress must not throw it away unasked.
bool confirmUnsavedRecords() {
    // Live readings do not count as an unsaved download, and neither does an empty store.
    const bool unsaved = (app.linkStatus & LINK_DOWNLOAD_DONE) != 0 && (app.linkStatus & LINK_LIVE) == 0 &&
                         store.recordCount > 0;
    if (!unsaved) return true;
    const int choice = ui::GenericMessagePopup(
        "Meltrix", textOr("ASKUnsaved"), {textOr("CMDSave"), textOr("CMDDiscard"), textOr("CMDCancel")});
    // Choices count from 1 in button order: 1 saves, 2 discards, and any other result keeps the
    // records and stops the caller's action.
    if (choice == 2) {
        // Given up on purpose: no more reminders, and the next download counts as new.
        app.linkStatus &= static_cast<uint8_t>(~LINK_DOWNLOAD_DONE);
        return true;
    }
    if (choice != 1) return false;
    // The callback returns 0 on success and failure alike, so the outcome is read from the status
    // bit afterwards.
    cSaveFileCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    // A cancelled or failed save leaves the bit set: the records stay and the action waits.
    return (app.linkStatus & LINK_DOWNLOAD_DONE) == 0;
}
