#pragma once
// The logger settings dialog and the capture of its values for the commands S, A, C and J.

#include <cstdint>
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
// How a date is to be typed in the user's date order ("dd-mm-yyyy").
const char* loggerDatePatternText();

// ---- the recording plan, without the dialog ------------------------------------------------
// What the recording and alarm pages hold, as plain values. The dialog reads its controls into
// this; the command-line tool fills it from its options. Both go through captureRecordingPlan.
struct RecordingChoice {
    int32_t points = 2000;
    int32_t hours = 0, minutes = 1, seconds = 0;
    int startMode = 1;      // 1, 2, 3, 5 or 21 (at a date and time)
    std::string startDate;  // start mode 21: in the local.dateFormat order
    std::string startTime;
    char unit = 'M';
    bool recordChannel[3] = {true, true, true};
    // Alarm switches and limits in the dialog's order: channel 1 high, 1 low, 2 high, 2 low; the
    // limits are those the dialog's fields start with.
    bool alarmSwitch[4] = {false, false, false, false};
    double alarmLimit[4] = {30.0, 0.0, 80.0, 20.0};
};
// The ranges the dialog's fields allow.
constexpr int32_t planPointsMin = 1, planPointsMax = 32400;
constexpr int32_t planHoursMax = 99, planMinutesMax = 59, planSecondsMax = 59;
constexpr double alarmLimitMin = -1000.0, alarmLimitMax = 10000.0;

// Interval: a field out of its range or no interval at all; Channels: none the model has is chosen.
enum class PlanField { None, Points, Interval, StartMode, StartDateTime, Unit, AlarmLimit, Channels };
struct PlanRefusal {
    PlanField field = PlanField::None;
    std::string dateReason;  // StartDateTime: why the date or the time cannot be taken, in the
    std::string timeReason;  // user's language (empty when that part is fine)
    int alarmIndex = -1;     // AlarmLimit: which limit
    bool refused() const { return field != PlanField::None; }
};
// True when the attached model's dialog offers start mode `mode`.
bool startModeOffered(int mode);
// Checks a plan as the dialog takes it; when it is acceptable, makes it the arguments of the next
// S and A commands (pendingSettings) and raises the S request, and the A request when an alarm is
// switched on. A refused plan changes nothing.
PlanRefusal captureRecordingPlan(const RecordingChoice& choice);
// The identifier and sleep mode of the next J command, refused as the dialog refuses them;
// raises the J request. Returns the refusal, empty when queued.
std::string captureIdentifier(const std::string& id, bool sleep);
// The PC's date and time for the next C command, refused as typed ones would be; raises the C
// request. Returns the refusal, empty when queued.
std::string captureClockFromPc();

int cSetLoggerCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int pSetLoggerCallBack(int panel, int event, void* callbackData, int eventData1, int eventData2);
void updatePanelLogSetting();
void updateLogSetSensor();
void sStartModeAction();
// Called after every identification; an open dialog keeps the model it was opened for.
void updateLogSettingPanel();
int logSetSensorCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int sStartModeCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int sAlarmLimitCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int sIdCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int sRealDateCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int sRealTimeCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int cCancelLogCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int cCancelClockCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int cCancelIdCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int cOkLogCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int cOkClockCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int cOkIdCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int cSleepModeCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
