/*
 * Keeps the account of what the records in the store are, held in store.recording apart from
 * linkState, which describes the attached logger. adoptAttachedLogger copies the logger's identity
 * across when a run begins, and the note functions then record origin, file, count and hash as the
 * records are cleared, completed, opened or saved. Completed downloads and saves end in
 * noteRecordingSettled, which passes the records on to the archive hook. The text functions cache
 * nothing: they build the status field and window title from both states on each call.
 */
#include "data/Recording.h"

#include <filesystem>

#include "clock/Clock.h"
#include "data/Hooks.h"
#include "data/Programming.h"
#include "data/Store.h"
#include "link/Link.h"
#include "local/Local.h"
#include "state/AppState.h"
#include "state/AuditNote.h"

namespace {

// Wipes only the provenance fields. Logger identifier, device type, interval, start time, date
// order and saved date stay, so a caller that still needs the port must copy it first.
void clearOrigin(Recording& r) {
    r.origin = RecordsOrigin::None;
    r.port.clear();
    r.downloadTime.clear();
    r.filePath.clear();
    r.fileRecords = 0;
    r.fileSha256.clear();
}

std::string fileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::string loggerText(int deviceType, const std::string& id) {
    std::string text = textOr("TXTModelType") + " " + std::to_string(deviceType);
    if (!id.empty()) text += " " + id;
    return text;
}

}  // namespace

const char* programmingKindName(LoggerProgramming::Kind kind) {
    switch (kind) {
        case LoggerProgramming::Kind::Plan:
            return "plan";
        case LoggerProgramming::Kind::Clock:
            return "clock";
        case LoggerProgramming::Kind::Identifier:
            return "identifier";
    }
    return "plan";
}

const char* originName(RecordsOrigin origin) {
    switch (origin) {
        case RecordsOrigin::Download:
            return "download";
        case RecordsOrigin::File:
            return "file";
        case RecordsOrigin::Live:
            return "live";
        case RecordsOrigin::None:
            break;
    }
    return "none";
}

std::string originWords(RecordsOrigin origin) {
    switch (origin) {
        case RecordsOrigin::Download:
            return textOr("TXTDownloaded");
        case RecordsOrigin::Live:
            return textOr("TXTLiveRun");
        case RecordsOrigin::File:
            return textOr("TXTFromFile");
        case RecordsOrigin::None:
            break;
    }
    return {};
}

void resetRecordsOriginState() {
    clearOrigin(store.recording);
}

bool recordingHeld() {
    return store.recording.origin != RecordsOrigin::None;
}

void adoptAttachedLogger() {
    // Must come before the masks are set below: layOutStore resets logChannelMask and
    // liveChannelMask to the model's full mask, and would overwrite what the logger reported.
    layOutStore(linkState.deviceType);
    Recording& r = store.recording;
    r.loggerId = linkState.loggerId;
    r.modelCode = linkState.modelCode;
    r.versionTag = linkState.versionTag;
    r.sampleInterval = linkState.sampleInterval;
    r.startTime = linkState.logStartTime;
    r.dateOrder = -1;
    r.savedDate.clear();
    r.port = linkState.devicePath;
    // Before its status report the logger's unit and channels are not known yet; the report
    // adopts them again when it arrives.
    if (app.linkStatus & LINK_STATUS_READ) {
        store.unitCode = linkState.unitCode;
        // Only the recording mask follows the report; liveChannelMask stays the model's own.
        // updateOneRecord relies on the difference to count a value for a channel the model lacks
        // without storing it.
        store.logChannelMask = linkState.logChannelMask;
    }
    if (dataHooks.modelShown) dataHooks.modelShown();
    if (dataHooks.unitShown) dataHooks.unitShown(store.unitCode);
}

void noteRecordsCleared(RecordsOrigin origin) {
    Recording& r = store.recording;
    // adoptAttachedLogger puts the port in the recording, and clearOrigin would erase it, so it is
    // carried across.
    const std::string port = r.port;
    clearOrigin(r);
    r.origin = origin;
    r.port = port;
    // A download ended early never completes: its start is the time it was taken.
    if (origin == RecordsOrigin::Download) r.downloadTime = dateTimeNow();
}

void noteDownloadComplete(const std::string& keptPath, const std::string& sha256) {
    Recording& r = store.recording;
    r.origin = RecordsOrigin::Download;
    // Replaces the start time that noteRecordsCleared put here.
    r.downloadTime = dateTimeNow();
    r.filePath = keptPath;
    r.fileRecords = store.recordCount;
    r.fileSha256 = sha256;
    // Last, so that the archive hook runs with the origin, file, count and hash already in place.
    noteRecordingSettled();
}

void noteRecordingSettled() {
    if (dataHooks.archiveRecords && store.recordCount > 0) dataHooks.archiveRecords();
}

// Opening replaces the origin with File and drops the port and download time. Saving changes only
// the file fields, so a saved download or live run keeps its origin and its port.
void noteRecordsFile(const std::string& path, bool opened, const std::string& sha256) {
    Recording& r = store.recording;
    if (opened) {
        clearOrigin(r);
        r.origin = RecordsOrigin::File;
    }
    r.filePath = path;
    r.fileRecords = store.recordCount;
    r.fileSha256 = sha256;
    // An opened file's records are read after this; the reader says when they are whole.
    if (opened) return;
    noteAudit({"save", r.loggerId, "",
               "file=" + path + "\nfile-sha256=" + sha256 + "\nrecords=" + std::to_string(store.recordCount),
               true});
    noteRecordingSettled();
}

std::string recordsDescription() {
    const Recording& r = store.recording;
    std::string origin;
    switch (r.origin) {
        case RecordsOrigin::Download:
            origin = (app.linkStatus & LINK_DOWNLOAD_DONE) ? textOr("TXTUnsavedDownload")
                                                           : textOr("TXTDownloaded");
            break;
        case RecordsOrigin::Live:
            origin = textOr("TXTLiveRun");
            break;
        case RecordsOrigin::File:
            origin = textOr("TXTFromFile") + " " + fileName(r.filePath);
            break;
        case RecordsOrigin::None:
            break;
    }
    std::string text = loggerText(r.deviceType, r.loggerId);
    if (!origin.empty()) text += " (" + origin + ")";
    return text;
}

std::string recordsWindowTitle() {
    const std::string program = textOr("MainTitle");
    const Recording& r = store.recording;
    if (!recordingHeld()) return program;
    std::string what = r.loggerId;
    std::string where = fileName(r.filePath);
    // Tested before the file name counts: a completed download may already have the path of its
    // kept copy in filePath while it still shows as unsaved.
    if (r.origin == RecordsOrigin::Download && (app.linkStatus & LINK_DOWNLOAD_DONE)) {
        where = textOr("TXTUnsavedDownload");
    } else if (where.empty()) {
        where = r.origin == RecordsOrigin::Live ? textOr("TXTLiveRun") : textOr("TXTDownloaded");
    }
    // The dash is added only after an identifier. ROOM12 saved as a.txt gives "ROOM12 — a.txt — "
    // and the program name; without an identifier the title starts at the file name.
    if (!what.empty()) what += " \u2014 ";
    return what + where + " \u2014 " + program;
}

void showRecordsAndLogger() {
    showStatusText(recordsAndLoggerText(linkState.statusSummary));
    showWindowTitle(recordsWindowTitle());
}

std::string recordsAndLoggerText(const std::string& loggerSummary) {
    const Recording& r = store.recording;
    if (!recordingHeld()) return loggerSummary;
    const bool attached = (app.linkStatus & LINK_IDENTIFIED) != 0;
    // Records from a file never count as the attached logger's, even when type and identifier
    // match, so the text then names both.
    const bool sameLogger = r.origin != RecordsOrigin::File && r.deviceType == linkState.deviceType &&
                            r.loggerId == linkState.loggerId;
    if (attached && sameLogger) return loggerSummary;
    // With no logger to set it against, an opened file is named by its full path, where the title
    // and recordsDescription show just the file name.
    if (!attached && r.origin == RecordsOrigin::File) return textOr("TXTFileName") + " " + r.filePath;
    std::string text = textOr("TXTRecordsHeld") + " " + recordsDescription();
    if (attached) {
        // U+2014, the dash that sets the two apart
        text +=
            " \u2014 " + textOr("TXTAttached") + " " + loggerText(linkState.deviceType, linkState.loggerId);
        if (!loggerSummary.empty()) text += ", " + loggerSummary;
    }
    return text;
}
