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

// Starting from 0 gives a defined result even if GetCtrlVal writes nothing; such a switch then
// counts as off.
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
                     reason + "\n\n" + date + "  " + time + "\n(" + loggerDatePatternText() + "  hh:mm:ss)");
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

}  // namespace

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
    const std::string dateReason = loggerDateRefusal(date);
    const std::string timeReason = loggerTimeRefusal(time);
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

// Confirming the sleep switch reads the identifier field too, so a bad identifier is refused here
// as well. On success no message is shown.
int cSleepModeCallBack(int, int, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT) confirmIdentifier(false);
    return 0;
}
