#pragma once
// Record download, and the Start/Stop button that also ends live monitoring.

#include <cstdint>
#include <string>

#include "state/Rhythm.h"

struct DownloadState {
    uint32_t generation = 0;        // bumped by Start and reset, so stale deferred work does nothing
    bool awaitingRecords = false;   // Start was pressed and no record has arrived since
    bool unchartedRecords = false;  // records arrived that the chart does not show yet
    bool redrawQueued = false;
    bool storeFullShown = false;  // the pop-up about records not kept, once per download
    int32_t droppedRecords = 0;   // records the full store could not take
    bool running = false;         // Start began a download that has neither completed nor ended
    bool partial = false;         // it ended before every announced record arrived
    int32_t strayRecords = 0;     // record lines no download asked for, ignored
};
extern DownloadState download;
void resetDownloadState();

// How long a running download may go without a record before the logger counts as no longer
// answering (the command-line tool sets its --timeout here); not reset with the download.
struct DownloadTuning {
    int silenceLimitMs = rhythm::downloadSilenceMs;
};
extern DownloadTuning downloadTuning;

// The pop-up about records a full store could not take waits until no line has come for this long.
constexpr int storeFullQuietMs = rhythm::storeFullQuietMs;

// A chart redraw for records beyond the announced count waits this long, so that a logger sending
// thousands of them costs one redraw per interval instead of one per record.
constexpr int downloadRedrawIntervalMs = rhythm::downloadRedrawMs;

// What Start does, for the window's button and menu and for the command-line tool alike: stops a
// live run, or clears the store and asks the logger for its records (app.downloadPending says
// whether it did; without a logger or with unsaved records kept it does neither).
void startDownloadOrStopLive();
int cStartCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int cEndCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// One "d" line has been parsed into rawReading.
int updatePoint();
// The status report has been read: a download waiting on a logger that holds nothing ends now.
void downloadStatusRead();
// The line to the logger is gone: chart the records that arrived, as End does.
void downloadInterrupted();
// Why a running download ended before its last record.
enum class DownloadEnd { EndButton, LineLost, Silent };
// Ends a running download early. The records that arrived count as unsaved like those of a
// complete download, are kept as a partial copy, and the message line says how many of how many
// arrived; the logger is asked to stop sending unless the line is gone. Nothing when no download
// runs.
void endDownloadEarly(DownloadEnd why);
// True while a download Start began has neither completed nor ended.
bool downloadInProgress();
// The program is about to end: a logger still sending, or owed the stop command, gets it now
// rather than on a poll tick that will not come, so the next program finds it ready.
void stopLoggerAtOnce();
// Records the logger holds, by its report or by what it sent, that the full store did not take.
int32_t downloadRecordsNotKept();
// " (incomplete download: 5 of 40 records)" while the records in memory are such a download,
// else empty: what a message about saving or keeping them adds.
std::string incompleteDownloadNote();
