// Record download: Start clears the store and asks for "D\r"; every "d" line becomes one record
// time-stamped from the status report; the chart is drawn once the announced count has arrived.
// Start also stops live monitoring.

#include "data/Download.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>

#include "data/Hooks.h"
#include "data/Live.h"
#include "data/Recording.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "platform/PdfDocument.h"
#include "platform/Serial.h"
#include "platform/Ui.h"
#include "state/AppState.h"
#include "state/AuditNote.h"
#include "state/Rhythm.h"

DownloadState download;
DownloadTuning downloadTuning;

void resetDownloadState() {
    const uint32_t generation = download.generation + 1;
    download = DownloadState{};
    download.generation = generation;
}

namespace {

void showProgress() {
    // Lines still on their way after an early end must not cover what the message line said.
    if (download.partial) return;
    std::string text = ">>> ";
    text += std::to_string(store.valueCount);
    text += '/';
    text += std::to_string(store.recordCount);
    text += ' ';
    text += uiText("Points");
    text += '/';
    text += uiText("Records");
    text += '.';
    sendProgressMessage(text);
}

// One entry for each download, however it ended.
void noteDownloadAudit(const char* end) {
    const Recording& r = store.recording;
    noteAudit({"download", r.loggerId, "",
               std::string("end=") + end + "\nrecords=" + std::to_string(store.recordCount) + "/" +
                   std::to_string(linkState.loggerPointCount) + "\nport=" + r.port + "\nkept=" + r.filePath +
                   "\nkept-sha256=" + r.fileSha256,
               true});
}

// Keeps a copy through `keep` (none: not kept) and makes it the records' file, with its hash.
bool keepCopy(bool (*keep)(std::string* path, std::string* error), std::string* path, std::string* error) {
    const bool kept = keep != nullptr && keep(path, error);
    std::string sha256;
    if (kept && !ui::FileSha256(*path, &sha256, nullptr)) sha256.clear();
    noteDownloadComplete(kept ? *path : std::string(), sha256);
    return kept;
}

// A copy goes to the downloads folder at once; only the first completion keeps one, a stray
// record after it does not make another.
void keepCompletedDownload() {
    std::string path;
    std::string error;
    const bool kept = keepCopy(dataHooks.keepDownload, &path, &error);
    noteDownloadAudit("complete");
    if (kept) {
        if (dataHooks.rememberFile) dataHooks.rememberFile(path);
    } else if (!error.empty()) {
        sendWarnMessage(textOr("WARNNotKept") + ' ' + error);
    }
}

void chartRecords() {
    download.unchartedRecords = false;
    if (dataHooks.recordsComplete) dataHooks.recordsComplete();
}

void completeDownload() {
    // A logger that only seemed to have stopped may still send the rest: the download is whole
    // after all, and whole it is kept.
    const bool first = (app.linkStatus & LINK_DOWNLOAD_DONE) == 0 || download.partial;
    download.partial = false;
    download.running = false;
    chartRecords();
    app.linkStatus |= LINK_DOWNLOAD_DONE;
    sendUserMessage(uiText("MSG3"));
    if (first) keepCompletedDownload();
    if (first) showWindowTitle(recordsWindowTitle());
}

// A record beyond the announced count completes the download again; its chart redraw is shared
// with the others that arrive within the interval, or a long tail would redraw the whole chart
// once per record.
void completeAgain() {
    app.linkStatus |= LINK_DOWNLOAD_DONE;
    sendUserMessage(uiText("MSG3"));
    if (download.redrawQueued) return;
    download.redrawQueued = true;
    const uint32_t generation = download.generation;
    ui::CallLater(downloadRedrawIntervalMs, [generation] {
        if (generation != download.generation) return;
        download.redrawQueued = false;
        // End or a lost line may have charted them meanwhile; live monitoring owns the chart.
        if (download.unchartedRecords && !(app.linkStatus & LINK_LIVE)) chartRecords();
    });
}

// Records the logger holds by its own report, before the report was cut to what the store holds.
int32_t reportedRecords() {
    const int channels = std::popcount(static_cast<uint32_t>(store.logChannelMask) & 0x1Fu);
    return channels > 0 ? linkState.reportedPointCount / channels : 0;
}

void showRecordsNotKept() {
    const int32_t kept = store.recordCount;
    const int32_t notKept = std::max(download.droppedRecords, reportedRecords() - kept);
    std::string message = textOr("WARNStoreFull");
    message += "\n\n";
    message += textOr("TXTRecordsKept") + " " + std::to_string(kept) + "\n";
    message += textOr("TXTRecordsNotKept") + " " + std::to_string(notKept);
    ui::MessagePopup(textOr("WARNStoreFullTitle"), message);
}

// The logger has more to send than the store can hold: ask it to stop and say why, once with a
// pop-up that the next reminder cannot overwrite.
void showRecordsNotKeptWhenQuiet(uint32_t generation, int32_t dropped) {
    ui::CallLater(storeFullQuietMs, [generation, dropped] {
        if (generation != download.generation) return;
        if (download.droppedRecords != dropped) {
            showRecordsNotKeptWhenQuiet(generation, download.droppedRecords);
            return;
        }
        showRecordsNotKept();
    });
}

void reportStoreFull() {
    app.quitPending = true;
    sendWarnMessage(textOr("WARNStoreFull"));
    if (download.storeFullShown) return;
    download.storeFullShown = true;
    // Not from inside the line receiver: a modal dialog there would run the event loop under it.
    // The logger goes on sending until the stop reaches it: the numbers are shown once the lines
    // have stopped coming, so that they count every record that was not kept.
    showRecordsNotKeptWhenQuiet(download.generation, -1);
}

// Only a download that Start began and that has not completed or ended: End after a file was
// opened, or after a complete download, is no early end of anything.
bool downloadRunning() {
    return download.running && (app.linkStatus & (LINK_DOWNLOAD_DONE | LINK_LIVE)) == 0 &&
           store.recording.origin == RecordsOrigin::Download;
}

// Quiet time is counted in steps of the callback, never more than really passed: a busy machine
// makes the watch later, not earlier. The request not yet sent is no silence of the logger.
void watchForSilence(uint32_t generation, int32_t seen, int quietMs) {
    const int step = std::max(50, downloadTuning.silenceLimitMs / 5);
    ui::CallLater(step, [generation, seen, quietMs, step] {
        if (generation != download.generation || !downloadRunning()) return;
        const bool progress = app.downloadPending || store.recordCount != seen;
        const int quiet = progress ? 0 : quietMs + step;
        if (quiet >= downloadTuning.silenceLimitMs) {
            endDownloadEarly(DownloadEnd::Silent);
            return;
        }
        watchForSilence(generation, store.recordCount, quiet);
    });
}

std::string countsText(const std::string& key) {
    std::string text = textOr(key);
    const std::string arrived = std::to_string(store.recordCount);
    int32_t expected = reportedRecords();
    if (expected <= 0) {
        const int channels = std::popcount(static_cast<uint32_t>(store.logChannelMask) & 0x1Fu);
        expected = channels > 0 ? linkState.loggerPointCount / channels : 0;
    }
    const std::string of = expected > 0 ? std::to_string(expected) : std::string("?");
    if (const std::size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, arrived);
    if (const std::size_t at = text.find("%2"); at != std::string::npos) text.replace(at, 2, of);
    return text;
}

}  // namespace

// The menu calls these with panel 0, so the buttons are always looked up on the main window.
int cStartCallBack(int, int, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT) startDownloadOrStopLive();
    return 0;
}

void startDownloadOrStopLive() {
    if (app.linkStatus & LINK_LIVE) {
        endLiveMonitoring();
        return;
    }
    const int port = linkState.comPort;
    const int status = serial::GetComLineStatus(port);
    // Without a logger nothing can arrive: clearing the store would only lose records.
    if (status < 0 || (status & serial::LINE_STATUS_DSR) == 0) {
        sendWarnMessage(textOr("WARNNoLogger"));
        return;
    }
    if (dataHooks.confirmDiscard && !dataHooks.confirmDiscard()) return;
    // Whatever a previous run left in the input must not be read as records.
    serial::FlushInQ(port);
    serial::InstallComCallback(port, serial::EVENT_RX_CHAR, 0, '\r', comPortCharDetCallBack, nullptr);
    app.downloadPending = true;
    app.quitPending = false;
    adoptAttachedLogger();
    clearLoggedData();
    noteRecordsCleared(RecordsOrigin::Download);
    showRecordsAndLogger();
    resetDownloadState();
    download.awaitingRecords = true;
    download.running = true;
    watchForSilence(download.generation, 0, 0);
    sendUserMessage(uiText("WARN4"));
    if (app.linkStatus & LINK_STATUS_READ) downloadStatusRead();
    pollSoon();
}

int cEndCallBack(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT) return 0;
    if (downloadRunning()) {
        endDownloadEarly(DownloadEnd::EndButton);
        pollSoon();
        return 0;
    }
    app.quitPending = true;
    noteAudit({"stop", "", "", "by=end-button"});
    download.awaitingRecords = false;
    chartRecords();
    sendUserMessage(uiText("WARN5"));
    pollSoon();
    return 0;
}

int updatePoint() {
    if (store.recordTimes == nullptr || store.recordCount < 0) return 0;
    // A record line belongs to the download Start asked for; line noise during live monitoring or
    // what an interrupted download left on the line must not become records of anything else.
    if ((app.linkStatus & LINK_LIVE) || store.recording.origin != RecordsOrigin::Download) {
        if (download.strayRecords < INT32_MAX) ++download.strayRecords;
        return 0;
    }
    if (storeFull() || store.recordCount >= maxStoreRecords) {
        if (download.droppedRecords < INT32_MAX) ++download.droppedRecords;
        reportStoreFull();
        return 0;
    }
    download.awaitingRecords = false;
    const bool completeBefore = store.recordCount > 0 && store.valueCount >= linkState.loggerPointCount;
    const int32_t i = store.recordCount;
    // Unsigned arithmetic: the time stamp wraps like the logger's 32-bit clock.
    store.recordTimes[i] = store.recording.startTime +
                           static_cast<uint32_t>(store.recording.sampleInterval) * static_cast<uint32_t>(i);
    updateOneRecord();
    download.unchartedRecords = true;
    showProgress();
    const bool complete = store.valueCount >= linkState.loggerPointCount;
    if (complete) {
        if (completeBefore) {
            completeAgain();
        } else {
            completeDownload();
        }
    }
    // The last record that fits: chart what arrived (once) and stop the logger.
    if (storeFull() && !complete) {
        completeDownload();
        reportStoreFull();
    }
    return 0;
}

void downloadStatusRead() {
    if (!download.awaitingRecords || (app.linkStatus & LINK_LIVE)) return;
    // The report that a waiting download asked for says what its records will be.
    if (store.recordCount == 0) adoptAttachedLogger();
    if (linkState.loggerPointCount > 0) return;
    // Nothing will arrive: end here rather than show the download running for ever. The request
    // still goes out, so records the logger took since its report are still appended.
    download.awaitingRecords = false;
    // Nothing is owed, so its absence is no silence of the logger.
    download.running = false;
    chartRecords();
    sendUserMessage(textOr("MSGNoRecords"));
}

void downloadInterrupted() {
    if (downloadRunning()) endDownloadEarly(DownloadEnd::LineLost);
    download.awaitingRecords = false;
    if (download.unchartedRecords && !(app.linkStatus & LINK_LIVE)) chartRecords();
    // A live run cut short by the cable is kept as far as it came (a download, by its early end).
    if (app.linkStatus & LINK_LIVE) noteRecordingSettled();
}

void endDownloadEarly(DownloadEnd why) {
    if (!downloadRunning()) return;
    download.running = false;
    download.awaitingRecords = false;
    // The logger would go on sending what nobody reads any more, and the next call would find it
    // busy; a line that is gone takes nothing.
    if (why != DownloadEnd::LineLost) app.quitPending = true;
    chartRecords();
    const char* end = why == DownloadEnd::EndButton ? "ended" : "partial";
    if (store.recordCount <= 0) {
        noteDownloadAudit(end);
        sendWarnMessage(why == DownloadEnd::Silent ? countsText("WARNLoggerSilent") : uiText("WARN5"));
        return;
    }
    download.partial = true;
    app.linkStatus |= LINK_DOWNLOAD_DONE;
    const char* key = why == DownloadEnd::Silent     ? "WARNLoggerSilent"
                      : why == DownloadEnd::LineLost ? "WARNPartialLineLost"
                                                     : "WARNPartialEnded";
    std::string message = countsText(key);
    std::string path;
    std::string error;
    const bool kept = keepCopy(dataHooks.keepPartialDownload, &path, &error);
    // The report names the download by its time; beside it, that it is incomplete.
    store.recording.downloadTime += incompleteDownloadNote();
    noteDownloadAudit(end);
    showRecordsAndLogger();
    if (kept) {
        if (dataHooks.rememberFile) dataHooks.rememberFile(path);
        message += ' ' + textOr("MSGPartialKept") + ' ' + path;
    } else if (!error.empty()) {
        message += ' ' + textOr("WARNPartialNotKept") + ' ' + error;
    }
    if (why != DownloadEnd::LineLost) {
        sendWarnMessage(message);
        return;
    }
    // The lost line's own notice comes right after this; the counts and the copy are told last.
    const uint32_t generation = download.generation;
    ui::CallLater(0, [generation, message] {
        if (generation == download.generation) sendWarnMessage(message);
    });
}

std::string incompleteDownloadNote() {
    if (!download.partial || store.recording.origin != RecordsOrigin::Download) return {};
    return " " + countsText("MSGIncomplete");
}

int32_t downloadRecordsNotKept() {
    return std::max({0, download.droppedRecords, reportedRecords() - store.recordCount});
}

bool downloadInProgress() {
    return downloadRunning();
}

void stopLoggerAtOnce() {
    const int port = linkState.comPort;
    if (!linkState.portOpen || port < 1 || !(app.quitPending || downloadRunning())) return;
    app.quitPending = false;
    download.running = false;
    const std::string stop = encodeCommand('Q');
    serial::ComWrt(port, stop.data(), static_cast<int>(stop.size()));
    ui::WaitForEvents(rhythm::outputDrainMs,
                      [port] { return !linkState.portOpen || serial::GetOutQLen(port) <= 0; });
}
