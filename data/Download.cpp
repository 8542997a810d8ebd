// Record download: Start clears the store and asks for "D\r"; every "d" line becomes one record
// time-stamped from the status report; the chart is drawn once the announced count has arrived.
// Start also stops live monitoring.

#include "data/Download.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>

#include "data/Hooks.h"
#include "data/Recording.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "platform/PdfDocument.h"
#include "platform/Serial.h"
#include "platform/Ui.h"
#include "state/AppState.h"

DownloadState download;

void resetDownloadState() {
    const uint32_t generation = download.generation + 1;
    download = DownloadState{};
    download.generation = generation;
}

namespace {

void showProgress() {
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

// A copy goes to the downloads folder at once; only the first completion keeps one, a stray
// record after it does not make another.
void keepCompletedDownload() {
    std::string path;
    std::string error;
    const bool kept = dataHooks.keepDownload && dataHooks.keepDownload(&path, &error);
    std::string sha256;
    if (kept && !ui::FileSha256(path, &sha256, nullptr)) sha256.clear();
    noteDownloadComplete(kept ? path : std::string(), sha256);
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
    const bool first = (app.linkStatus & LINK_DOWNLOAD_DONE) == 0;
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
void reportStoreFull() {
    app.quitPending = true;
    sendWarnMessage(textOr("WARNStoreFull"));
    if (download.storeFullShown) return;
    download.storeFullShown = true;
    // Not from inside the line receiver: a modal dialog there would run the event loop under it.
    // Lines still arriving meanwhile are counted before the numbers are shown.
    const uint32_t generation = download.generation;
    ui::CallLater(0, [generation] {
        if (generation == download.generation) showRecordsNotKept();
    });
}

}  // namespace

// The menu calls these with panel 0, so the buttons are always looked up on the main window.
int cStartCallBack(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT) return 0;
    const int panel = app.monitorPanel;
    if (app.linkStatus & LINK_LIVE) {
        app.linkStatus = static_cast<uint8_t>(app.linkStatus & ~LINK_LIVE);
        ui::SetCtrlAttribute(panel, layout::MONITOR_START_BUTTON, ui::Attr::Caption, uiText("CMDStart"));
        ui::SetCtrlAttribute(panel, layout::MONITOR_LIVE_INDICATOR, ui::Attr::Visible, 0);
        app.downloadPending = false;
        app.quitPending = true;
        noteRecordingSettled();
        pollSoon();
        return 0;
    }
    const int port = linkState.comPort;
    const int status = serial::GetComLineStatus(port);
    // Without a logger nothing can arrive: clearing the store would only lose records.
    if (status < 0 || (status & serial::LINE_STATUS_DSR) == 0) {
        sendWarnMessage(textOr("WARNNoLogger"));
        return 0;
    }
    if (dataHooks.confirmDiscard && !dataHooks.confirmDiscard()) return 0;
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
    sendUserMessage(uiText("WARN4"));
    if (app.linkStatus & LINK_STATUS_READ) downloadStatusRead();
    pollSoon();
    return 0;
}

int cEndCallBack(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT) return 0;
    app.quitPending = true;
    download.awaitingRecords = false;
    chartRecords();
    sendUserMessage(uiText("WARN5"));
    // A download ended early is kept as far as it came.
    if (!(app.linkStatus & LINK_DOWNLOAD_DONE)) noteRecordingSettled();
    pollSoon();
    return 0;
}

int updatePoint() {
    if (store.recordTimes == nullptr || store.recordCount < 0) return 0;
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
    chartRecords();
    sendUserMessage(textOr("MSGNoRecords"));
}

void downloadInterrupted() {
    download.awaitingRecords = false;
    if (download.unchartedRecords && !(app.linkStatus & LINK_LIVE)) chartRecords();
    // A run cut short by the cable is kept as far as it came, like one ended by the user.
    const bool partial =
        store.recording.origin == RecordsOrigin::Download && !(app.linkStatus & LINK_DOWNLOAD_DONE);
    if (partial || (app.linkStatus & LINK_LIVE)) noteRecordingSettled();
}
