#pragma once
// The main window's header (the name is historical). The main window module: start-up, the poll cycle, the
// request scheduler, the message line, the monitor panel layout and the main menu.

#include <cstdint>
#include <functional>
#include <string>

// linkStatus bits: how far the conversation with the logger has come.
constexpr uint8_t LINK_IDENTIFIED = 0x01;
constexpr uint8_t LINK_STATUS_READ = 0x02;
constexpr uint8_t LINK_DOWNLOAD_DONE = 0x04;
constexpr uint8_t LINK_CLOCK_FOLLOW = 0x10;
constexpr uint8_t LINK_LIVE = 0x20;

// Where the core's words for the user go. An empty hook means the main window's panels; the
// command-line tool fills them with text on its terminal, so the core never needs a widget.
struct Face {
    std::function<void(const std::string&)> message;     // the message line
    std::function<void(const std::string&)> progress;    // a progress text, a few times a second
    std::function<void(const std::string&)> identifier;  // the identifier field ("ID1=...")
    std::function<void(const std::string&)> status;      // the status field
    std::function<void()> chart;  // the records in the store are complete (or cut short)
};

struct AppState {
    uint8_t linkStatus = 0;
    // Requests for the next poll tick, sent one per tick in this order of priority.
    bool downloadPending = false;
    bool quitPending = false;
    bool idPending = false;
    bool clockPending = false;
    bool settingsPending = false;
    bool alarmPending = false;
    uint8_t warnCounter = 0;          // wraps 255 -> 0
    bool tickBroughtForward = false;  // an early tick is queued
    // The latest progress text, shown on the message line at most every progressPaintMs.
    std::string progressText;
    bool progressPending = false;  // not on the message line yet
    bool progressQueued = false;   // its paint is scheduled
    // Panel handles of the windows that live for the whole run.
    int monitorPanel = 0;
    int tablePanel = 0;
    int menuBar = 0;
    bool storeReady = false;  // false when the record buffer could not be allocated
    Face face;
    // The poll tick without a panel timer (command-line tool): its interval, 0 when not running,
    // and the round that tells a current tick from one a restart has replaced.
    int pollWithoutPanelMs = 0;
    uint32_t pollRound = 0;
};
extern AppState app;
void resetAppState();  // tests
// How the record buffer is obtained; tests replace it to see start-up without memory.
extern bool (*allocateRecordStore)();
// The file that keeps the saved panel states.
std::string panelStateFile();

// Start-up and poll cycle.
void lpInit();
// Start-up for a program without windows: local settings, language, start values and the record
// store, in the order lpInit has them; no port is opened. False without a record store.
bool lpInitWithoutWindows();
void linkInit();
int timeTickCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Runs the next tick at once when a request is pending and the poll timer runs; the timer starts
// its interval again from there, so ticks stay a full interval apart.
void pollSoon();
// The poll tick from the event loop instead of the panel timer, for a program without windows:
// a tick at once, then every intervalMs; pollSoon brings ticks forward as it does for the timer.
void startPollWithoutPanel(int intervalMs);
void stopPollWithoutPanel();
// A tick at once, the next a full interval later (without a panel timer only).
void pollNow();
void linkEventHandler(char request);  // 'n' identify, 's' status, 'k' highest pending request
void sendUserMessage(const std::string& text);
void sendWarnMessage(const std::string& text);
// Progress that changes with every line: kept here and put on the message line a few times a
// second, not once per line. Any other message replaces a progress text not shown yet.
constexpr int progressPaintMs = 100;
void sendProgressMessage(const std::string& text);
void showPendingProgress();  // puts a pending progress text on the message line now
// The identifier and status fields of the main window, or what the face puts in their place.
void showIdentifier(const std::string& text);
void showStatusText(const std::string& text);
// Draws the records in the store on the monitor chart (nothing without windows).
void showRecordsChart();

// Loads the main window, the table window and the menu bar and installs their callbacks.
// Returns false when any of them cannot be created.
bool createMainWindows();
// Installs the callbacks of the main window, the table window and the menu bar.
void installMainWindowCallbacks();

// Monitor panel layout.
void updatePanelMonitor();
void updateUnit(char unit);
void getDisplayControlSetting();

// Downloaded records that were never saved: asks Save / Discard / Cancel before an action would
// throw them away. True when the action may go on (nothing unsaved, saved, or discarded); false
// when the user cancelled or the save did not happen, and the records stay.
bool confirmUnsavedRecords();
// Exit button, menu, Ctrl+Q and the close box: ends the event loop once unsaved records are dealt with.
void requestExit();

// Main menu and window commands.
void MMenuOpenCallBack(int menuBar, int menuItem, void* callbackData, int panel);
void MMenuSaveCallBack(int menuBar, int menuItem, void* callbackData, int panel);
// The records as CSV for a spreadsheet, with a side file of what the logger was.
void MMenuExportCallBack(int menuBar, int menuItem, void* callbackData, int panel);
void MMenuDownloadCallBack(int menuBar, int menuItem, void* callbackData, int panel);
void MMenuDataTableCallBack(int menuBar, int menuItem, void* callbackData, int panel);
void MMenuCommPortCallBack(int menuBar, int menuItem, void* callbackData, int panel);
void MMenuLogCallBack(int menuBar, int menuItem, void* callbackData, int panel);
void MMenuPrintGraphCallBack(int menuBar, int menuItem, void* callbackData, int panel);
void MMenuPrintWindowCallBack(int menuBar, int menuItem, void* callbackData, int panel);
void MMenuPrintTableCallBack(int menuBar, int menuItem, void* callbackData, int panel);
void MMenuPrintPngCallBack(int menuBar, int menuItem, void* callbackData, int panel);
void MMenuAboutCallBack(int menuBar, int menuItem, void* callbackData, int panel);
// The About box's text: the version line, copyright and licence, and where the README is.
std::string aboutText();
// The README beside the running program, else where the package installs it.
std::string readmePath();
void MMenuExitCallBack(int menuBar, int menuItem, void* callbackData, int panel);
void MMenuReportCallBack(int menuBar, int menuItem, void* callbackData, int panel);
int cExitCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int pMonitorCallBack(int panel, int event, void* callbackData, int eventData1, int eventData2);
