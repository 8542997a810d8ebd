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
// Discards a dialog that is still open and forgets its handles (tests).
void resetLoggerSettingsState();

// Ends following the PC clock and destroys the dialog, however it is left.
void closeLoggerSetDialog();

// Writes the PC date and time into the dialog's clock fields (poll tick, while following).
void followLoggerClock(const std::string& date, const std::string& time);

// True when "J <id> <sleep>" carries the identifier as one token, unchanged: 1 to 20 printable
// ASCII characters, no blanks.
bool loggerIdAcceptable(const std::string& id);
// True when a date text (fields in the local.dateFormat order, split at '-' or '/') and a time
// text ("hh:mm" or "hh:mm:ss") name a real moment from 2010 to the end of 2100.
bool loggerDateTimeAcceptable(const std::string& date, const std::string& time);
// Why an identifier, a date or a time is refused, in the user's language; empty when accepted.
std::string loggerIdRefusal(const std::string& id);
std::string loggerDateRefusal(const std::string& date);
std::string loggerTimeRefusal(const std::string& time);

int cSetLoggerCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int pSetLoggerCallBack(int panel, int event, void* callbackData, int eventData1, int eventData2);
void updatePanelLogSetting();
void updateLogSetSensor();
void sStartModeAction();
// Called after every identification; an open dialog keeps the model it was opened for.
void updateLogSettingPanel();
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
