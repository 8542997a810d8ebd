#pragma once
// The data table window.

#include <cstdint>

struct TableState {
    uint8_t tableOpen = 0;
    uint8_t tableStale = 0;
    int32_t tableLastRow = 0;
};
extern TableState table;
void resetTableState();

int cDataTableCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int pTableCallBack(int panel, int event, void* callbackData, int eventData1, int eventData2);
int cTableExitCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int cTableProcessCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                          int eventData2);
int cTablePrintCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
void updatePanelTable();
// Ctrl+C: the selected rows, under a line of the shown column titles, as tab-separated text on
// the clipboard, ready to paste into a spreadsheet. Returns the rows copied (0: clipboard kept).
int copyTableRows();
void updateTable();
