#pragma once
// The data table window.

#include <cstdint>
#include <string>

struct TableState {
    uint8_t tableOpen = 0;
    uint8_t tableStale = 0;
    int32_t tableLastRow = 0;
    // The device type the window's titles, columns and decimals were set for; -1 none.
    int32_t laidOutType = -1;
};
extern TableState table;
void resetTableState();

int cDataTableCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int pTableCallBack(int panel, int event, void* callbackData, int eventData1, int eventData2);
int cTableExitCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int cTableProcessCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                          int eventData2);
int cTablePrintCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
// Lays the table window out for the records' model: the visible column count and each value
// column's decimals from the model's row (a row without a table layout leaves it as it is).
void updatePanelTable();
// Ctrl+C: the selected rows, under a line of the shown column titles, as tab-separated text on
// the clipboard, ready to paste into a spreadsheet. Returns the rows copied (0: clipboard kept).
int copyTableRows();
// Refills the open table window from the store when it is stale or was never filled; a closed
// window or an up-to-date one is left alone (the window fills itself when it opens).
void updateTable();

// Live monitoring's rows: reading r (from 1) is row r. A run starts with no rows and grows by
// blocks of `liveTableBlock` empty rows, so no reading inserts a row of its own.
constexpr int32_t liveTableBlock = 1000;
void liveTableStart();
void liveTableGrow();
// Row `reading`: its number, date, time and the values the model shows for the recorded channels.
void liveTableRow(int32_t reading, const std::string& date, const std::string& time);
