// Confirming a section of the logger settings dialog: the values on screen become the arguments
// of the next S, A, C or J command, and start mode 2 starts real-time monitoring at once.
// Identifiers and dates the logger cannot take are refused here, before anything is queued.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "chart/Chart.h"
#include "clock/Clock.h"
#include "data/Recording.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "model/Models.h"
#include "platform/Chart.h"
#include "platform/Ui.h"
#include "settings/LoggerSettings.h"
#include "state/AppState.h"
#include "state/AuditNote.h"

namespace {

using namespace layout;

constexpr std::size_t maxLoggerIdLength = 20;
constexpr int firstLoggerYear = 2010;
constexpr int lastLoggerYear = 2100;

int intVal(int page, int control) {
    int value = 0;
    ui::GetCtrlVal(page, control, &value);
    return value;
}

double doubleVal(int page, int control) {
    double value = 0.0;
    ui::GetCtrlVal(page, control, &value);
    return value;
}

std::string textVal(int page, int control) {
    std::string value;
    ui::GetCtrlVal(page, control, &value);
    return value;
}

// The whole part of a limit, in the tenths the logger counts in: 25.7 -> 250, -3.5 -> -30.
int32_t alarmTenths(double limit) {
    if (!std::isfinite(limit)) return 0;
    const double whole = std::trunc(limit);
    // The field's own range keeps far inside this; a corrupt value must not overflow the cast.
    if (whole > 100000000.0 || whole < -100000000.0) return 0;
    return static_cast<int32_t>(whole) * 10;
}

// Up to three fields of 1 to 4 digits, separated by single characters from `separators`, with
// blanks allowed only around the whole text. Returns the number of fields, 0 when malformed.
int splitDigits(std::string_view text, std::string_view separators, int (&fields)[3]) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return 0;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    int count = 0;
    std::size_t pos = 0;
    while (true) {
        if (count == 3) return 0;
        const std::size_t end = text.find_first_of(separators, pos);
        const std::string_view field = text.substr(pos, end == std::string_view::npos ? end : end - pos);
        if (field.empty() || field.size() > 4) return 0;
        int value = 0;
        for (char c : field) {
            if (c < '0' || c > '9') return 0;
            value = value * 10 + (c - '0');
        }
        fields[count++] = value;
        if (end == std::string_view::npos) return count;
        pos = end + 1;
    }
}

bool leapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

const char* datePatternText() {
    switch (local.dateFormat) {
        case 2:
            return "YYYY-MM-DD";
        case 1:
            return "DD-MM-YYYY";
        default:
            return "MM-DD-YYYY";
    }
}

// Each refusal names its own cause: a user who typed 2023-02-30 must learn that the day does not
// exist, not that the year is out of range.
std::string dateRefusal(const std::string& text) {
    int f[3] = {};
    if (splitDigits(text, "-/", f) != 3) {
        return textOr("ERRDateForm") + ' ' + datePatternText() + '.';
    }
    int year = 0, month = 0, day = 0;
    switch (local.dateFormat) {
        case 2:
            year = f[0], month = f[1], day = f[2];
            break;
        case 1:
            day = f[0], month = f[1], year = f[2];
            break;
        default:
            month = f[0], day = f[1], year = f[2];
            break;
    }
    if (year < firstLoggerYear || year > lastLoggerYear) {
        return textOr("ERRDateTime");
    }
    if (month < 1 || month > 12) return textOr("ERRDateMonth");
    if (day < 1 || day > daysInMonth(year, month)) {
        return textOr("ERRDateDay");
    }
    return {};
}

std::string timeRefusal(const std::string& text) {
    int f[3] = {};
    const int count = splitDigits(text, ":", f);
    if (count < 2) return textOr("ERRTimeForm");
    if (f[0] > 23) return textOr("ERRTimeHour");
    if (f[1] > 59) return textOr("ERRTimeMinute");
    if (count == 3 && f[2] > 59) return textOr("ERRTimeSecond");
    return {};
}

std::string dialogTitle() {
    std::string title = ui::GetPanelTitle(loggerSettings.panel);
    return title.empty() ? std::string("Logger Settings") : title;
}

// Leaves the fields highlighted and says what the logger would not take; nothing is queued. The
// message line says it too, so it no longer shows an earlier value as accepted.
void refuseDateTime(int page, int dateControl, int timeControl, const std::string& date,
                    const std::string& time, const std::string& dateReason, const std::string& timeReason) {
    if (!dateReason.empty()) {
        ui::SetCtrlAttribute(page, dateControl, ui::Attr::BackgroundColour, ui::COLOUR_YELLOW);
    }
    if (!timeReason.empty()) {
        ui::SetCtrlAttribute(page, timeControl, ui::Attr::BackgroundColour, ui::COLOUR_YELLOW);
    }
    std::string reason = dateReason;
    if (!timeReason.empty()) reason += (reason.empty() ? "" : "\n") + timeReason;
    sendWarnMessage(dateReason.empty() ? timeReason : dateReason);
    ui::MessagePopup(dialogTitle(),
                     reason + "\n\n" + date + "  " + time + "\n(" + datePatternText() + "  hh:mm:ss)");
}

void startLiveMonitoring() {
    const PendingSettings& p = pendingSettings;
    adoptAttachedLogger();
    store.logChannelMask = store.liveChannelMask;
    store.recording.sampleInterval = p.settingsInterval;
    store.unitCode = p.settingsUnit;
    // A "v" line fills only the fields of the model's channels; the rest must not carry values
    // left over from a download into the live records.
    for (int32_t& field : linkState.rawReading) field = 0;
    app.linkStatus |= LINK_LIVE;
    clearLoggedData();
    noteRecordsCleared(RecordsOrigin::Live);
    ui::DeleteGraphPlot(app.monitorPanel, MONITOR_CHART);
    // Readings fill the model's slots; the others say "---", as after any redraw, instead of
    // showing nothing or a value of the records just cleared.
    clrCursorLocation();
    ui::SetCtrlAttribute(app.monitorPanel, MONITOR_START_BUTTON, ui::Attr::Caption, textOr("cmdStop"));
    ui::SetCtrlAttribute(app.monitorPanel, MONITOR_LIVE_INDICATOR, ui::Attr::Visible, 1);
    xLabelString();
    updateUnit(p.settingsUnit);
    updatePanelMonitor();
}

// The identifier and sleep sections send the same J command with both values.
void confirmIdentifier(bool withMessage) {
    const int page = loggerSettings.clockIdPage;
    const std::string id = textVal(page, ID_FIELD);
    if (!askAuditReason("program")) return;
    const std::string reason = captureIdentifier(id, intVal(page, SLEEP_SWITCH) != 0);
    if (!reason.empty()) {
        ui::SetCtrlAttribute(page, ID_FIELD, ui::Attr::BackgroundColour, ui::COLOUR_YELLOW);
        sendWarnMessage(reason);
        ui::MessagePopup(dialogTitle(), reason + "\n\n" + textOr("ERRIdentifier"));
        return;
    }
    ui::SetCtrlAttribute(page, ID_FIELD, ui::Attr::BackgroundColour, ui::COLOUR_WHITE);
    if (withMessage) sendUserMessage(uiText("MSG11"));
    pollSoon();
}

bool inRange(int32_t value, int32_t low, int32_t high) {
    return value >= low && value <= high;
}

}  // namespace

std::string loggerIdRefusal(const std::string& id) {
    if (id.empty()) return textOr("ERRIdEmpty");
    bool blank = false, control = false, notAscii = false;
    for (char c : id) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ')
            blank = true;
        else if (byte < ' ' || byte == 0x7F)
            control = true;
        else if (byte > 0x7F)
            notAscii = true;
    }
    if (control) {
        return textOr("ERRIdControl");
    }
    if (blank) return textOr("ERRIdBlank");
    if (notAscii) {
        return textOr("ERRIdNotAscii");
    }
    if (id.size() > maxLoggerIdLength) {
        return textOr("ERRIdLong");
    }
    return {};
}

bool loggerIdAcceptable(const std::string& id) {
    return loggerIdRefusal(id).empty();
}

std::string loggerDateRefusal(const std::string& date) {
    return dateRefusal(date);
}
std::string loggerTimeRefusal(const std::string& time) {
    return timeRefusal(time);
}

bool loggerDateTimeAcceptable(const std::string& date, const std::string& time) {
    return dateRefusal(date).empty() && timeRefusal(time).empty();
}

bool startModeOffered(int mode) {
    if (mode == 1 || mode == 2 || mode == 3 || mode == 21) return true;
    // Models with the alarm start list code 5 only from the firmware that has it; the others keep
    // the layout's full list.
    if (mode == 5) return !model::modelOf(linkState.deviceType).settings.alarmStart || hasAlarmStart();
    return false;
}

PlanRefusal captureRecordingPlan(const RecordingChoice& c) {
    PlanRefusal refusal;
    if (!inRange(c.points, planPointsMin, planPointsMax)) {
        refusal.field = PlanField::Points;
        return refusal;
    }
    // An interval of 0 would have the logger record nothing at all.
    if (!inRange(c.hours, 0, planHoursMax) || !inRange(c.minutes, 0, planMinutesMax) ||
        !inRange(c.seconds, 0, planSecondsMax) || c.hours + c.minutes + c.seconds == 0) {
        refusal.field = PlanField::Interval;
        return refusal;
    }
    if (!startModeOffered(c.startMode)) {
        refusal.field = PlanField::StartMode;
        return refusal;
    }
    if (c.unit != 'M' && c.unit != 'I') {
        refusal.field = PlanField::Unit;
        return refusal;
    }
    for (int i = 0; i < 4; ++i) {
        const double limit = c.alarmLimit[i];
        if (!std::isfinite(limit) || limit < alarmLimitMin || limit > alarmLimitMax) {
            refusal.field = PlanField::AlarmLimit;
            refusal.alarmIndex = i;
            return refusal;
        }
    }
    int32_t start = c.startMode;
    if (c.startMode > 20) {
        refusal.dateReason = dateRefusal(c.startDate);
        refusal.timeReason = timeRefusal(c.startTime);
        if (!refusal.dateReason.empty() || !refusal.timeReason.empty()) {
            refusal.field = PlanField::StartDateTime;
            return refusal;
        }
        rtc2CRtc(c.startDate, c.startTime, &start);
    }
    // Switches of channels the model lacks do not count, whatever they show.
    int32_t channels = c.recordChannel[0] ? 1 : 0;
    if (store.liveChannelMask & 0x02) channels += (c.recordChannel[1] ? 1 : 0) << 1;
    if (store.liveChannelMask & 0x04) channels += (c.recordChannel[2] ? 1 : 0) << 2;
    if (channels == 0) {
        refusal.field = PlanField::Channels;
        return refusal;
    }

    PendingSettings& p = pendingSettings;
    p.settingsPoints = c.points;
    p.settingsInterval = (c.hours * 60 + c.minutes) * 60 + c.seconds;
    p.startMode = static_cast<int8_t>(c.startMode);
    p.settingsUnit = c.unit;
    p.settingsChannelMask = channels;
    if (c.startMode > 20) {
        p.startDateText = c.startDate;
        p.startTimeText = c.startTime;
    }
    p.settingsStart = start;
    app.settingsPending = true;

    p.alarmMask = (c.alarmSwitch[0] ? 1 : 0) + 2 * (c.alarmSwitch[1] ? 1 : 0) +
                  4 * (c.alarmSwitch[2] ? 1 : 0) + 8 * (c.alarmSwitch[3] ? 1 : 0);
    p.ch1HighAlarm = alarmTenths(c.alarmLimit[0]);
    p.ch1LowAlarm = alarmTenths(c.alarmLimit[1]);
    p.ch2HighAlarm = alarmTenths(c.alarmLimit[2]);
    p.ch2LowAlarm = alarmTenths(c.alarmLimit[3]);
    if (p.alarmMask != 0) app.alarmPending = true;
    return refusal;
}

std::string captureIdentifier(const std::string& id, bool sleep) {
    std::string reason = loggerIdRefusal(id);
    if (!reason.empty()) return reason;
    pendingSettings.sleepMode = sleep ? 1 : 0;
    pendingSettings.newLoggerId = id;
    app.idPending = true;
    return reason;
}

std::string captureClockFromPc() {
    std::string date, time;
    nowTexts(&date, &time);
    std::string reason = dateRefusal(date);
    if (reason.empty()) reason = timeRefusal(time);
    if (!reason.empty()) return reason;
    pendingSettings.clockDateText = date;
    pendingSettings.clockTimeText = time;
    app.clockPending = true;
    return reason;
}

int cOkLogCallBack(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT) return 0;
    const LoggerSettingsState s = loggerSettings;
    if (!ui::PanelExists(s.panel)) return 0;
    const int log = s.loggingPage;
    const int alarm = s.alarmPage;

    RecordingChoice c;
    c.points = intVal(log, LOGGING_POINTS);
    c.seconds = intVal(log, LOGGING_SECONDS);
    c.minutes = intVal(log, LOGGING_MINUTES);
    c.hours = intVal(log, LOGGING_HOURS);
    c.startMode = intVal(log, LOGGING_START_MODE);
    c.unit = static_cast<char>(intVal(log, LOGGING_UNIT));
    c.recordChannel[0] = intVal(alarm, RECORD_CHANNEL_1) != 0;
    c.recordChannel[1] = intVal(alarm, RECORD_CHANNEL_2) != 0;
    c.recordChannel[2] = intVal(alarm, RECORD_CHANNEL_3) != 0;
    if (c.startMode > 20) {
        c.startDate = textVal(log, LOGGING_START_DATE);
        c.startTime = textVal(log, LOGGING_START_TIME);
    }
    const int switches[4] = {ALARM_SWITCH_1A, ALARM_SWITCH_1B, ALARM_SWITCH_2A, ALARM_SWITCH_2B};
    const int limits[4] = {ALARM_HIGH_1, ALARM_LOW_1, ALARM_HIGH_2, ALARM_LOW_2};
    for (int i = 0; i < 4; ++i) {
        c.alarmSwitch[i] = intVal(alarm, switches[i]) != 0;
        c.alarmLimit[i] = doubleVal(alarm, limits[i]);
    }

    if (!askAuditReason("program")) return 0;
    const PlanRefusal refusal = captureRecordingPlan(c);
    if (refusal.field == PlanField::StartDateTime) {
        refuseDateTime(log, LOGGING_START_DATE, LOGGING_START_TIME, c.startDate, c.startTime,
                       refusal.dateReason, refusal.timeReason);
        return 0;
    }
    if (refusal.field == PlanField::Interval || refusal.field == PlanField::Channels) {
        const char* key = refusal.field == PlanField::Interval ? "ERRIntervalZero" : "ERRChannelsNone";
        sendWarnMessage(textOr(key));
        ui::MessagePopup(dialogTitle(), textOr(key));
        return 0;
    }
    // The fields hold nothing else the plan could refuse.
    if (refusal.refused()) return 0;
    if (c.startMode == 2) startLiveMonitoring();
    pollSoon();

    const std::string stateFile = panelStateFile();
    ui::SavePanelState(s.clockIdPage, stateFile, 2);
    ui::SavePanelState(s.alarmPage, stateFile, 4);
    ui::SavePanelState(s.loggingPage, stateFile, 5);
    ui::SavePanelState(s.panel, stateFile, 6);

    closeLoggerSetDialog();
    sendUserMessage(uiText("MSG9"));
    return 0;
}

int cOkClockCallBack(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT) return 0;
    const int page = loggerSettings.clockIdPage;
    const std::string date = textVal(page, CLOCK_DATE);
    const std::string time = textVal(page, CLOCK_TIME);
    const std::string dateReason = dateRefusal(date);
    const std::string timeReason = timeRefusal(time);
    if (!dateReason.empty() || !timeReason.empty()) {
        refuseDateTime(page, CLOCK_DATE, CLOCK_TIME, date, time, dateReason, timeReason);
        return 0;
    }
    if (!askAuditReason("set-clock")) return 0;
    pendingSettings.clockDateText = date;
    pendingSettings.clockTimeText = time;
    ui::SetCtrlAttribute(page, CLOCK_DATE, ui::Attr::BackgroundColour, ui::COLOUR_WHITE);
    ui::SetCtrlAttribute(page, CLOCK_TIME, ui::Attr::BackgroundColour, ui::COLOUR_WHITE);
    app.clockPending = true;
    sendUserMessage(uiText("MSG10"));
    pollSoon();
    return 0;
}

int cOkIdCallBack(int, int, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT) confirmIdentifier(true);
    return 0;
}

int cSleepModeCallBack(int, int, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT) confirmIdentifier(false);
    return 0;
}
