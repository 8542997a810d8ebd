// Record download: Start clears the store and asks for "D\r"; every "d" line becomes one record
// time-stamped from the status report; the chart is drawn once the announced count has arrived.
// Start also stops live monitoring.

#include "data/Download.h"

#include <string>

#include "app/RecentFiles.h"
#include "app/Vrel.h"
#include "chart/Chart.h"
#include "data/Store.h"
#include "files/KeptDownloads.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "platform/Serial.h"
#include "platform/Ui.h"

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
    if (keepDownload(&path, &error)) {
        addRecentFile(path);
    } else if (!error.empty()) {
        sendWarnMessage(textOr("WARNNotKept", "Download complete, but no copy could be kept:") + ' ' + error);
    }
}

void completeDownload() {
    const bool first = (app.linkStatus & LINK_DOWNLOAD_DONE) == 0;
    updateMonitorChart();
    app.linkStatus |= LINK_DOWNLOAD_DONE;
    sendUserMessage(uiText("MSG3"));
    if (first) keepCompletedDownload();
}

// The logger has more to send than the store can hold: ask it to stop and say why.
void reportStoreFull() {
    app.quitPending = true;
    sendWarnMessage(textOr("WARNStoreFull", "Record store full: download stopped, later records not kept."));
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
        pollSoon();
        return 0;
    }
    const int port = linkState.comPort;
    const int status = serial::GetComLineStatus(port);
    // Without a logger nothing can arrive: clearing the store would only lose records.
    if (status < 0 || (status & serial::LINE_STATUS_DSR) == 0) {
        sendWarnMessage(
            textOr("WARNNoLogger", "No logger is attached: nothing was downloaded, the records stay."));
        return 0;
    }
    if (!confirmUnsavedRecords()) return 0;
    // Whatever a previous run left in the input must not be read as records.
    serial::FlushInQ(port);
    serial::InstallComCallback(port, serial::EVENT_RX_CHAR, 0, '\r', comPortCharDetCallBack, nullptr);
    app.downloadPending = true;
    app.quitPending = false;
    clearLoggedData();
    sendUserMessage(uiText("WARN4"));
    pollSoon();
    return 0;
}

int cEndCallBack(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT) return 0;
    app.quitPending = true;
    updateMonitorChart();
    sendUserMessage(uiText("WARN5"));
    pollSoon();
    return 0;
}

int updatePoint() {
    if (store.recordTimes == nullptr || store.recordCount < 0) return 0;
    if (storeFull() || store.recordCount >= maxStoreRecords) {
        reportStoreFull();
        return 0;
    }
    const int32_t i = store.recordCount;
    // Unsigned arithmetic: the time stamp wraps like the logger's 32-bit clock.
    store.recordTimes[i] = linkState.logStartTime +
                           static_cast<uint32_t>(linkState.sampleInterval) * static_cast<uint32_t>(i);
    updateOneRecord();
    showProgress();
    const bool complete = store.valueCount >= linkState.loggerPointCount;
    if (complete) completeDownload();
    // The last record that fits: chart what arrived (once) and stop the logger.
    if (storeFull() && !complete) {
        completeDownload();
        reportStoreFull();
    }
    return 0;
}
