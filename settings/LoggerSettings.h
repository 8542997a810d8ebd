#pragma once
// The logger settings dialog and the capture of its values for the commands S, A, C and J.

#include <string>

struct LoggerSettingsState {
    int panel = 0;        // the dialog while it exists
    int clockIdPage = 0;  // its tab pages
    int alarmPage = 0;
    int loggingPage = 0;
};
extern LoggerSettingsState loggerSettings;
void resetLoggerSettingsState();

// Writes the PC date and time into the dialog's clock fields (poll tick, while following).
void followLoggerClock(const std::string& date, const std::string& time);

int cSetLoggerCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int pSetLoggerCallBack(int panel, int event, void* callbackData, int eventData1, int eventData2);
void updatePanelLogSetting();
void updateLogSetSensor();
void sStartModeAction();
int logSetSensorCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int sStartModeCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int sAlarmLimitCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int sIdCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                int eventData2);
int sRealDateCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
int sRealTimeCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
int cCancelLogCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int cCancelClockCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int cCancelIdCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
int cOkLogCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int cOkClockCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int cOkIdCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int cSleepModeCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
