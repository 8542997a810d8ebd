#pragma once
// The state the whole program shares (what the conversation with the logger has reached, the
// pending requests, the main windows' handles) and the message line. Every folder above this one
// may use it; it uses none of them.

#include <cstdint>
#include <functional>
#include <string>

#include "state/Rhythm.h"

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
    std::function<void()> chart;                    // the records in the store are complete (or cut short)
    std::function<void(const std::string&)> title;  // the main window's title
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
// The file that keeps the saved panel states.
std::string panelStateFile();

// Set by the poll cycle once it exists; not part of AppState, so a reset keeps it.
extern void (*pollSoonHook)();
// Asks the poll cycle for the next tick at once (see bringTickForward); nothing without one.
void pollSoon();

void sendUserMessage(const std::string& text);
void sendWarnMessage(const std::string& text);
// Progress that changes with every line: kept here and put on the message line a few times a
// second, not once per line. Any other message replaces a progress text not shown yet.
constexpr int progressPaintMs = rhythm::progressPaintMs;
void sendProgressMessage(const std::string& text);
void showPendingProgress();  // puts a pending progress text on the message line now
// The identifier and status fields of the main window, or what the face puts in their place.
void showIdentifier(const std::string& text);
void showStatusText(const std::string& text);
void showWindowTitle(const std::string& text);
