// The logger settings dialog: one tab control whose three pages carry their own control ids.

#include <vector>

#include "layout/Layout.h"
#include "layout/PanelDefs.h"

namespace layout::qt {
// Ties the numeric control ids of the logger settings dialog to the widget object names used in
// its layout. The top level lists only the tab control, while each page entry brings its own panel
// number, end marker and id/name pairs. Ids restart at 1 on every page, so CLOCK_DATE,
// ALARM_SWITCH_1A and LOGGING_POINTS are all 2 and an id is unambiguous only together with its
// page's panel number. Each name has to match the widget's objectName exactly, as the compiler
// cannot check the strings.
const PanelDef& loggerSetPanelDef() {
    // Built once, on the first call, and constant from then on. Each end marker is one past the
    // last id of its enum: the clock page has 12 controls and CLOCK_ID_CTRL_END is 13, so new ids
    // belong before the marker.
    static const PanelDef def{
        PANEL_LOGGER_SET,
        LOGGER_SET_CTRL_END,
        true,
        {{LOGGER_SET_TABS, "tabs"}},
        {},
        {
            {PANEL_CLOCK_ID_PAGE,
             CLOCK_ID_CTRL_END,
             "clockIdPage",
             {
                 {CLOCK_HEADING, "clockSetSectionName"},
                 {CLOCK_DATE, "loggerDateField"},
                 {CLOCK_TIME, "loggerTimeField"},
                 {CLOCK_OK, "clockOkButton"},
                 {CLOCK_CANCEL, "clockCancelButton"},
                 {SLEEP_HEADING, "sleepSetSectionName"},
                 {SLEEP_SWITCH, "sleepSwitch"},
                 {SLEEP_OK, "sleepOkButton"},
                 {ID_HEADING, "idSetSectionName"},
                 {ID_FIELD, "identifierField"},
                 {ID_OK, "idOkButton"},
                 {ID_CANCEL, "idCancelButton"},
             }},
            {PANEL_ALARM_PAGE,
             ALARM_CTRL_END,
             "alarmPage",
             {
                 {ALARM_HEADING, "alarmSetSectionName"},
                 {ALARM_SWITCH_1A, "alarmSwitch1A"},
                 {ALARM_HIGH_1, "highAlarm1Field"},
                 {ALARM_SWITCH_1B, "alarmSwitch1B"},
                 {ALARM_LOW_1, "lowAlarm1Field"},
                 {ALARM_SWITCH_2A, "alarmSwitch2A"},
                 {ALARM_HIGH_2, "highAlarm2Field"},
                 {ALARM_SWITCH_2B, "alarmSwitch2B"},
                 {ALARM_LOW_2, "lowAlarm2Field"},
                 {DATA_SEL_HEADING, "dataSelSectionName"},
                 {RECORD_CHANNEL_1, "recordChannel1"},
                 {RECORD_CHANNEL_2, "recordChannel2"},
                 {RECORD_CHANNEL_3, "recordChannel3"},
                 {RECORD_CHANNEL_4, "recordChannel4"},
                 {RECORD_CHANNEL_5, "recordChannel5"},
             }},
            {PANEL_LOGGING_PAGE,
             LOGGING_CTRL_END,
             "loggingPage",
             {
                 {LOGGING_HEADING, "loggerSetSectionName"},
                 {LOGGING_POINTS, "samplePointsField"},
                 {LOGGING_HOURS, "intervalHoursField"},
                 {LOGGING_MINUTES, "intervalMinutesField"},
                 {LOGGING_SECONDS, "intervalSecondsField"},
                 {LOGGING_START_MODE, "startModeRing"},
                 {LOGGING_START_DATE, "startDateField"},
                 {LOGGING_START_TIME, "startTimeField"},
                 {LOGGING_UNIT, "unitRing"},
                 {LOGGING_OK, "logOkButton"},
                 {LOGGING_CANCEL, "logCancelButton"},
             }},
        },
        LOGGER_SET_TABS,
    };
    // The reference stays valid after the return only because def is static; an automatic variable
    // here would leave callers with a dangling one.
    return def;
}

}  // namespace layout::qt
