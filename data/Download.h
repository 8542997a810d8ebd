#pragma once
// Record download, and the Start/Stop button that also ends live monitoring.

int cStartCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int cEndCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
// One "d" line has been parsed into rawReading.
int updatePoint();
