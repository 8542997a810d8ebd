#pragma once
// Printing the main window: whole and scaled to the page, or the visible area at its own size.

int cPrintGraphCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int cPrintWindowCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
