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
void updateTable();
