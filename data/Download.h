#pragma once
// Record download, and the Start/Stop button that also ends live monitoring.

#include <cstdint>

struct DownloadState {
    uint32_t generation = 0;        // bumped by Start and reset, so stale deferred work does nothing
    bool awaitingRecords = false;   // Start was pressed and no record has arrived since
    bool unchartedRecords = false;  // records arrived that the chart does not show yet
    bool redrawQueued = false;
    bool storeFullShown = false;  // the pop-up about records not kept, once per download
    int32_t droppedRecords = 0;   // records the full store could not take
};
extern DownloadState download;
void resetDownloadState();

// A chart redraw for records beyond the announced count waits this long, so that a logger sending
// thousands of them costs one redraw per interval instead of one per record.
constexpr int downloadRedrawIntervalMs = 100;

int cStartCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int cEndCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// One "d" line has been parsed into rawReading.
int updatePoint();
// The status report has been read: a download waiting on a logger that holds nothing ends now.
void downloadStatusRead();
// The line to the logger is gone: chart the records that arrived, as End does.
void downloadInterrupted();
