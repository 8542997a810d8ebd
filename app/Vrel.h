#pragma once
// The main window's header (the name is historical). The main window module: start-up, the poll cycle, the
// request scheduler and the main menu.

#include <string>

#include "link/Session.h"
#include "state/AppState.h"

// Fills the hooks through which the folders below report upward (pollSoon, dataHooks): at
// start-up, in the tests' main and in the fuzz harness, before anything runs.
void connectHooks();

// Start-up and poll cycle.
void lpInit();

// Loads the main window, the table window and the menu bar and installs their callbacks.
// Returns false when any of them cannot be created.
bool createMainWindows();
// Installs the callbacks of the main window, the table window and the menu bar.
void installMainWindowCallbacks();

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
void MMenuZoomInCallBack(int menuBar, int menuItem, void* callbackData, int panel);
void MMenuZoomOutCallBack(int menuBar, int menuItem, void* callbackData, int panel);
void MMenuZoomAllCallBack(int menuBar, int menuItem, void* callbackData, int panel);
void MMenuZoomBackCallBack(int menuBar, int menuItem, void* callbackData, int panel);
void MMenuShortcutsCallBack(int menuBar, int menuItem, void* callbackData, int panel);
void MMenuHandbookCallBack(int menuBar, int menuItem, void* callbackData, int panel);
// Every shortcut of the menu bar, a line each: the item's name, a tab, the keys.
std::string keyboardShortcutsText(int menuBar);
void MMenuArchiveCallBack(int menuBar, int menuItem, void* callbackData, int panel);
int cExitCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int pMonitorCallBack(int panel, int event, void* callbackData, int eventData1, int eventData2);
