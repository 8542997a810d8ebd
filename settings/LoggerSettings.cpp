// The logger settings dialog: opening and filling it, adapting it to the attached model, the
// enabling and highlighting while the user edits, and leaving it without changes.

#include "settings/LoggerSettings.h"

#include <string>

#include "clock/Clock.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "model/Models.h"
#include "platform/Ui.h"
#include "state/AppState.h"

// Holds the one open dialog: its panel and the handles of its three tab pages, from which the rest
// of this code addresses controls. cSetLoggerCallBack loads the panel, stores the handles,
// installs the callbacks, fits the controls to the attached model and only then fills in values.
// While LINK_CLOCK_FOLLOW is set in app.linkStatus, followLoggerClock keeps writing the logger's
// time into the clock fields; editing them clears the bit and Cancel on that section sets it
// again. Both ways of discarding the panel also reset this state, so no stale handle outlives it.
LoggerSettingsState loggerSettings;

namespace {

using namespace layout;

// Each group is one sensor's high switch and limit followed by its low switch and limit; the four
// are dimmed or enabled together.
constexpr int alarmGroup1[4] = {ALARM_SWITCH_1A, ALARM_HIGH_1, ALARM_SWITCH_1B, ALARM_LOW_1};
constexpr int alarmGroup2[4] = {ALARM_SWITCH_2A, ALARM_HIGH_2, ALARM_SWITCH_2B, ALARM_LOW_2};
// The index is the channel's bit in operableChannels: entry 0 is bit 0, entry 4 is bit 4.
constexpr int recordChannels[5] = {RECORD_CHANNEL_1, RECORD_CHANNEL_2, RECORD_CHANNEL_3, RECORD_CHANNEL_4,
                                   RECORD_CHANNEL_5};

using model::AlarmControls;

void dim(int page, int control, bool dimmed) {
    ui::SetCtrlAttribute(page, control, ui::Attr::Dimmed, dimmed ? 1 : 0);
}

void background(int page, int control, int colour) {
    ui::SetCtrlAttribute(page, control, ui::Attr::BackgroundColour, colour);
}

// A language text that was never loaded leaves the layout's own caption.
void sensorCaption(int page, int control, const char* key) {
    const std::string& text = uiText(key);
    if (!text.empty()) ui::SetCtrlAttribute(page, control, ui::Attr::Caption, text);
}

void setClockFollow(bool follow) {
    if (follow) {
        app.linkStatus |= LINK_CLOCK_FOLLOW;
    } else {
        // linkStatus also carries other flags such as LINK_LIVE, so only this bit is cleared. The
        // cast is there because ~ yields an int.
        app.linkStatus &= static_cast<uint8_t>(~LINK_CLOCK_FOLLOW);
    }
}

// The start-mode ring must hold the codes this model and firmware understand, whether or not the
// language file could dress it: only type 4 has more than three, and not always code 5.
void fitStartModes() {
    // Only a model whose table row allows an alarm start while hasAlarmStart() denies it goes on
    // to lose code 5; for the others the ring stays as it is.
    if (!model::modelOf(linkState.deviceType).settings.alarmStart || hasAlarmStart()) return;
    const int page = loggerSettings.loggingPage;
    int count = 0;
    if (ui::GetNumListItems(page, LOGGING_START_MODE, &count) != 0) return;
    // Runs from the end because a deletion shifts the later items down; going forward would skip
    // the item after a deleted one.
    for (int i = count - 1; i >= 0; --i) {
        int value = 0;
        if (ui::GetListItem(page, LOGGING_START_MODE, i, nullptr, &value) == 0 && value == 5) {
            ui::DeleteListItem(page, LOGGING_START_MODE, i, 1);
        }
    }
}

// Needs the page handles in loggerSettings, so it must run after the tab pages have been looked
// up.
void installCallbacks() {
    const LoggerSettingsState& s = loggerSettings;
    ui::InstallPanelCallback(s.panel, &pSetLoggerCallBack, nullptr);

    ui::InstallCtrlCallback(s.clockIdPage, CLOCK_DATE, &sRealDateCallBack, nullptr);
    ui::InstallCtrlCallback(s.clockIdPage, CLOCK_TIME, &sRealTimeCallBack, nullptr);
    ui::InstallCtrlCallback(s.clockIdPage, CLOCK_OK, &cOkClockCallBack, nullptr);
    ui::InstallCtrlCallback(s.clockIdPage, CLOCK_CANCEL, &cCancelClockCallBack, nullptr);
    ui::InstallCtrlCallback(s.clockIdPage, SLEEP_OK, &cSleepModeCallBack, nullptr);
    ui::InstallCtrlCallback(s.clockIdPage, ID_FIELD, &sIdCallBack, nullptr);
    ui::InstallCtrlCallback(s.clockIdPage, ID_OK, &cOkIdCallBack, nullptr);
    ui::InstallCtrlCallback(s.clockIdPage, ID_CANCEL, &cCancelIdCallBack, nullptr);

    for (int control : {ALARM_HIGH_1, ALARM_LOW_1, ALARM_HIGH_2, ALARM_LOW_2}) {
        ui::InstallCtrlCallback(s.alarmPage, control, &sAlarmLimitCallBack, nullptr);
    }
    // A change on any of the five refreshes the alarm controls, although updateLogSetSensor reads
    // only channels 1 and 2.
    for (int control : recordChannels) {
        ui::InstallCtrlCallback(s.alarmPage, control, &logSetSensorCallBack, nullptr);
    }

    ui::InstallCtrlCallback(s.loggingPage, LOGGING_START_MODE, &sStartModeCallBack, nullptr);
    ui::InstallCtrlCallback(s.loggingPage, LOGGING_OK, &cOkLogCallBack, nullptr);
    ui::InstallCtrlCallback(s.loggingPage, LOGGING_CANCEL, &cCancelLogCallBack, nullptr);
}

// The user is editing the logger clock: the poll tick must not overwrite what is typed.
int clockFieldEvent(int event) {
    // An edit in either field turns both yellow, since date and time are confirmed together by
    // cOkClockCallBack. A mere click stops the following without marking anything as changed.
    if (event == ui::EVENT_VAL_CHANGED) {
        const int page = loggerSettings.clockIdPage;
        background(page, CLOCK_DATE, ui::COLOUR_YELLOW);
        background(page, CLOCK_TIME, ui::COLOUR_YELLOW);
        setClockFollow(false);
    } else if (event == ui::EVENT_LEFT_CLICK) {
        setClockFollow(false);
    }
    return 0;
}

}  // namespace

void closeLoggerSetDialog() {
    // Clearing the bit first means followLoggerClock has nothing to do once the panel is gone.
    setClockFollow(false);
    if (loggerSettings.panel > 0) ui::DiscardPanel(loggerSettings.panel);
    loggerSettings = LoggerSettingsState{};
}

// Unlike closeLoggerSetDialog, this leaves the clock-follow bit alone and asks whether the panel
// still exists, so it also copes with a handle whose panel has already been discarded.
void resetLoggerSettingsState() {
    if (ui::PanelExists(loggerSettings.panel)) ui::DiscardPanel(loggerSettings.panel);
    loggerSettings = LoggerSettingsState{};
}

int cSetLoggerCallBack(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT) return 0;
    // A second command only brings the open dialog forward, so values already typed are kept.
    if (ui::PanelExists(loggerSettings.panel)) {
        ui::DisplayPanel(loggerSettings.panel);
        return 0;
    }
    const int panel = ui::LoadPanel(app.monitorPanel, PANEL_LOGGER_SET);
    // Nothing has been stored yet, so a failed load leaves loggerSettings as it was.
    if (panel <= 0) return -1;
    LoggerSettingsState& s = loggerSettings;
    s.panel = panel;
    ui::GetPanelHandleFromTabPage(panel, LOGGER_SET_TABS, 0, &s.clockIdPage);
    ui::GetPanelHandleFromTabPage(panel, LOGGER_SET_TABS, 1, &s.alarmPage);
    ui::GetPanelHandleFromTabPage(panel, LOGGER_SET_TABS, 2, &s.loggingPage);
    installCallbacks();

    localLoggerSetWindow(panel, linkState.deviceType, hasAlarmStart());
    fitStartModes();
    updatePanelLogSetting();
    ui::DisplayPanel(panel);

    std::string date, time;
    nowTexts(&date, &time);
    ui::SetCtrlVal(s.loggingPage, LOGGING_START_DATE, date);
    ui::SetCtrlVal(s.loggingPage, LOGGING_START_TIME, time);
    ui::SetCtrlVal(s.clockIdPage, CLOCK_DATE, date);
    ui::SetCtrlVal(s.clockIdPage, CLOCK_TIME, time);
    ui::SetCtrlVal(s.clockIdPage, ID_FIELD, linkState.loggerId);
    // Called here directly so that the start date and time are dimmed or enabled to match the
    // initial mode; it comes after fitStartModes, so the mode is read from the trimmed ring.
    sStartModeAction();
    setClockFollow(true);
    return 0;
}

int pSetLoggerCallBack(int, int event, void*, int eventData1, int) {
    if (event == ui::EVENT_CLOSE) closeLoggerSetDialog();
    // Escape is the logging page's Cancel: nothing captured or sent.
    if (event == ui::EVENT_KEYPRESS && eventData1 == ui::KEY_ESCAPE) closeLoggerSetDialog();
    return 0;
}

void followLoggerClock(const std::string& date, const std::string& time) {
    // Does nothing unless the bit is set and the panel exists, so it can be called with the dialog
    // closed.
    if (!(app.linkStatus & LINK_CLOCK_FOLLOW) || !ui::PanelExists(loggerSettings.panel)) return;
    ui::SetCtrlVal(loggerSettings.clockIdPage, CLOCK_DATE, date);
    ui::SetCtrlVal(loggerSettings.clockIdPage, CLOCK_TIME, time);
}

void updatePanelLogSetting() {
    const int alarmPage = loggerSettings.alarmPage;
    // The logger's own unit, whatever the records in memory were taken in.
    const bool imperialUnit = imperial(linkState.unitCode);
    // The control's value is the character code itself; cOkLogCallBack casts it back to char.
    ui::SetCtrlVal(loggerSettings.loggingPage, LOGGING_UNIT, imperialUnit ? 'I' : 'M');

    const model::SettingsDialog& row = model::modelOf(linkState.deviceType).settings;
    // A negative mask leaves the channel switches as the layout has them. Otherwise a set bit
    // enables its channel: a mask of 3 enables channels 1 and 2 and dims 3, 4 and 5.
    if (row.operableChannels >= 0) {
        for (int c = 0; c < 5; ++c) dim(alarmPage, recordChannels[c], !(row.operableChannels & (1 << c)));
    }
    switch (row.alarms) {
        case AlarmControls::Unchanged:
            break;
        case AlarmControls::DimChannel2High:
            dim(alarmPage, ALARM_SWITCH_2A, true);
            dim(alarmPage, ALARM_HIGH_2, true);
            break;
        case AlarmControls::FollowChannels:
            // Here the alarm controls depend on the current record switches rather than on the
            // model alone.
            updateLogSetSensor();
            break;
        case AlarmControls::AllEnabled:
            for (int c : alarmGroup1) dim(alarmPage, c, false);
            for (int c : alarmGroup2) dim(alarmPage, c, false);
            break;
    }
    if (row.channel3Caption) sensorCaption(alarmPage, RECORD_CHANNEL_3, row.channel3Caption);

    sensorCaption(alarmPage, ALARM_SWITCH_1A, "Sensor-1");
    sensorCaption(alarmPage, RECORD_CHANNEL_1, "Sensor-1");
    sensorCaption(alarmPage, ALARM_SWITCH_2A, "Sensor-2");
    sensorCaption(alarmPage, RECORD_CHANNEL_2, "Sensor-2");
}

void updateLogSetSensor() {
    const int page = loggerSettings.alarmPage;
    int channel1 = 0;
    int channel2 = 0;
    ui::GetCtrlVal(page, RECORD_CHANNEL_1, &channel1);
    ui::GetCtrlVal(page, RECORD_CHANNEL_2, &channel2);
    // A sensor that is not recorded gets no alarm: its switches and limits are dimmed, but their
    // values stay.
    for (int c : alarmGroup1) dim(page, c, channel1 == 0);
    for (int c : alarmGroup2) dim(page, c, channel2 == 0);
}

void updateLogSettingPanel() {}

void sStartModeAction() {
    const int page = loggerSettings.loggingPage;
    int mode = 0;
    if (ui::GetCtrlVal(page, LOGGING_START_MODE, &mode) != 0) return;
    // Stored as soon as the ring changes, before the section is confirmed.
    pendingSettings.startMode = static_cast<int8_t>(mode);
    // Codes above 20 start at a set date and time: 2 dims both fields, 21 enables them.
    // cOkLogCallBack uses the same bound to decide whether to read them, so the two must agree.
    const bool timed = pendingSettings.startMode > 20;
    dim(page, LOGGING_START_DATE, !timed);
    dim(page, LOGGING_START_TIME, !timed);
}

int logSetSensorCallBack(int, int, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT) updateLogSetSensor();
    return 0;
}

int sStartModeCallBack(int, int, int event, void*, int, int) {
    if (event == ui::EVENT_VAL_CHANGED) sStartModeAction();
    return 0;
}

int sAlarmLimitCallBack(int panel, int control, int event, void*, int, int) {
    if (event == ui::EVENT_VAL_CHANGED) background(panel, control, ui::COLOUR_YELLOW);
    return 0;
}

int sIdCallBack(int panel, int control, int event, void*, int, int) {
    // Yellow marks an identifier not yet accepted; confirmIdentifier turns it white again on
    // success, and cCancelIdCallBack does so too.
    if (event == ui::EVENT_VAL_CHANGED) background(panel, control, ui::COLOUR_YELLOW);
    return 0;
}

int sRealDateCallBack(int, int, int event, void*, int, int) {
    return clockFieldEvent(event);
}

int sRealTimeCallBack(int, int, int event, void*, int, int) {
    return clockFieldEvent(event);
}

int cCancelLogCallBack(int, int, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT) closeLoggerSetDialog();
    return 0;
}

int cCancelClockCallBack(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT) return 0;
    // The logger's time replaces what was typed at the next followLoggerClock call; the dialog
    // stays open.
    setClockFollow(true);
    background(loggerSettings.clockIdPage, CLOCK_DATE, ui::COLOUR_WHITE);
    background(loggerSettings.clockIdPage, CLOCK_TIME, ui::COLOUR_WHITE);
    return 0;
}

int cCancelIdCallBack(int panel, int, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT) background(panel, ID_FIELD, ui::COLOUR_WHITE);
    return 0;
}
