#pragma once
// The layout resource: panels, their controls and the menu bar, addressed by number.
// Each control's objectName in layout/*.ui is the name listed beside its id here; the platform
// resolves names to widgets when a panel is loaded.

namespace layout {

// Panels (the number passed to ui::LoadPanel). Tab pages are loaded with their parent panel.
enum Panel : int {
    PANEL_MONITOR = 1,
    PANEL_PORT = 2,
    PANEL_LOGGER_SET = 3,
    PANEL_TABLE = 4,
    PANEL_CLOCK_ID_PAGE = 5,  // tab page 1 of PANEL_LOGGER_SET
    PANEL_ALARM_PAGE = 6,     // tab page 2
    PANEL_LOGGING_PAGE = 7,   // tab page 3
    PANEL_END
};

enum MenuBarId : int { MENUBAR_MAIN = 1 };

// ---- monitorPanel (the main window) --------------------------------------------------------
enum MonitorCtrl : int {
    MONITOR_CHART = 1,  // "monitorChart"
    MONITOR_READOUT_1,  // "readoutField1" .. 5, display slots 1 to 5
    MONITOR_READOUT_2,
    MONITOR_READOUT_3,
    MONITOR_READOUT_4,
    MONITOR_READOUT_5,
    MONITOR_READOUT_DATE,  // "readoutDate"
    MONITOR_READOUT_TIME,  // "readoutTime"
    MONITOR_COLOUR_1,      // "slotColour1" .. 5
    MONITOR_COLOUR_2,
    MONITOR_COLOUR_3,
    MONITOR_COLOUR_4,
    MONITOR_COLOUR_5,
    MONITOR_CHART_OFFSET,       // "chartOffsetControl"
    MONITOR_CHART_GAIN,         // "chartGainControl"
    MONITOR_DATE_DISPLAY,       // "dateDisplay"
    MONITOR_TIME_DISPLAY,       // "timeDisplay"
    MONITOR_MESSAGE_LINE,       // "messageLine"
    MONITOR_ID_DISPLAY,         // "idDisplay"
    MONITOR_STATUS_DISPLAY,     // "statusDisplay"
    MONITOR_LIVE_INDICATOR,     // "liveIndicator"
    MONITOR_START_BUTTON,       // "startButton"
    MONITOR_END_BUTTON,         // "endButton"
    MONITOR_EXIT_BUTTON,        // "exitButton"
    MONITOR_TITLE,              // "titleText": left click restarts identification
    MONITOR_GET_ID,             // "getIdButton": the get-identifier control
    MONITOR_POLL_TIMER,         // "pollTimer" (a timer, 1 s)
    MONITOR_STATISTICS,         // "statisticsText": statistics of the records on screen
    MONITOR_STATISTICS_TOGGLE,  // "statisticsToggle": shows or folds the statistics away
    MONITOR_LIMITS_BUTTON,      // "limitsButton": limits typed per channel
    MONITOR_CTRL_END
};

// ---- portPanel (serial settings dialog) ----------------------------------------------------
enum PortCtrl : int {
    PORT_HEADING = 1,  // "commSectionName"
    PORT_NUMBER,       // "portNoRing"     values 1..16
    PORT_BAUD_RATE,    // "baudRateRing"   values in bits per second
    PORT_DATA_BITS,    // "dataBitsRing"   7, 8
    PORT_PARITY,       // "parityRing"     0 none, 1 odd, 2 even, 3 mark, 4 space
    PORT_STOP_BITS,    // "stopBitsRing"   1, 2
    PORT_OK,           // "okButton"
    PORT_CANCEL,       // "cancelButton"
    PORT_DEVICE_PATH,  // "devicePathLabel": device path of the chosen port number
    PORT_CTRL_END
};

// ---- loggerSetPanel (logger settings dialog) -----------------------------------------------
enum LoggerSetCtrl : int {
    LOGGER_SET_TABS = 1,  // "tabs": pages clockIdPage, alarmPage, loggingPage
    LOGGER_SET_CTRL_END
};

enum ClockIdPageCtrl : int {
    CLOCK_HEADING = 1,  // "clockSetSectionName"
    CLOCK_DATE,         // "loggerDateField"
    CLOCK_TIME,         // "loggerTimeField"
    CLOCK_OK,           // "clockOkButton"
    CLOCK_CANCEL,       // "clockCancelButton"
    SLEEP_HEADING,      // "sleepSetSectionName"
    SLEEP_SWITCH,       // "sleepSwitch" (0/1)
    SLEEP_OK,           // "sleepOkButton"
    ID_HEADING,         // "idSetSectionName"
    ID_FIELD,           // "identifierField"
    ID_OK,              // "idOkButton"
    ID_CANCEL,          // "idCancelButton"
    CLOCK_ID_CTRL_END
};

enum AlarmPageCtrl : int {
    ALARM_HEADING = 1,  // "alarmSetSectionName"
    ALARM_SWITCH_1A,    // "alarmSwitch1A"
    ALARM_HIGH_1,       // "highAlarm1Field"
    ALARM_SWITCH_1B,    // "alarmSwitch1B"
    ALARM_LOW_1,        // "lowAlarm1Field"
    ALARM_SWITCH_2A,    // "alarmSwitch2A"
    ALARM_HIGH_2,       // "highAlarm2Field"
    ALARM_SWITCH_2B,    // "alarmSwitch2B"
    ALARM_LOW_2,        // "lowAlarm2Field"
    DATA_SEL_HEADING,   // "dataSelSectionName"
    RECORD_CHANNEL_1,   // "recordChannel1" .. 5
    RECORD_CHANNEL_2,
    RECORD_CHANNEL_3,
    RECORD_CHANNEL_4,
    RECORD_CHANNEL_5,
    ALARM_CTRL_END
};

enum LoggingPageCtrl : int {
    LOGGING_HEADING = 1,  // "loggerSetSectionName"
    LOGGING_POINTS,       // "samplePointsField"
    LOGGING_HOURS,        // "intervalHoursField"
    LOGGING_MINUTES,      // "intervalMinutesField"
    LOGGING_SECONDS,      // "intervalSecondsField"
    LOGGING_START_MODE,   // "startModeRing"
    LOGGING_START_DATE,   // "startDateField"
    LOGGING_START_TIME,   // "startTimeField"
    LOGGING_UNIT,         // "unitRing" (values 'M', 'I')
    LOGGING_OK,           // "logOkButton"
    LOGGING_CANCEL,       // "logCancelButton"
    LOGGING_CTRL_END
};

// ---- tablePanel (data table window) --------------------------------------------------------
enum TableCtrl : int {
    TABLE_DATA = 1,  // "dataTable"
    TABLE_CLOSE,     // "closeButton"
    TABLE_PRINT,     // "printButton"
    TABLE_CTRL_END
};

// ---- the main menu bar ---------------------------------------------------------------------
// Language keys that rename items: Menu11 Open, Menu12 Save, Menu13 Save as PNG, Menu14 Exit,
// Menu21 Download, Menu31 Serial port, Menu32 Logger settings, Menu41 Print graph, Menu42 Print
// window, Menu43 Print table, Menu51 About, MenuTable Data table; Menu1 to Menu5 title the menus.
// The menu's keyboard shortcuts are declared on its actions in layout/monitorPanel.ui; tooltips and
// the Help menu's list read them from there. Keys of one control (Copy in the table, F1 on the
// chart) belong to that control.
enum MenuItem : int {
    MENU_OPEN = 1,      // "actionOpen"
    MENU_SAVE,          // "actionSave"
    MENU_PRINT_PNG,     // "actionSavePng"
    MENU_EXIT,          // "actionExit"
    MENU_DOWNLOAD,      // "actionDownload"
    MENU_DATA_TABLE,    // "actionDataTable"
    MENU_COMM_PORT,     // "actionCommPort"
    MENU_LOGGER,        // "actionLogger"
    MENU_PRINT_GRAPH,   // "actionPrintGraph"
    MENU_PRINT_WINDOW,  // "actionPrintWindow"
    MENU_PRINT_TABLE,   // "actionPrintTable"
    MENU_ABOUT,         // "actionAbout"
    MENU_RECENT,        // "menuRecent"  the submenu of the last files saved or opened
    MENU_RECENT_1,      // "actionRecent1" .. "actionRecent8", newest first
    MENU_RECENT_8 = MENU_RECENT_1 + 7,
    MENU_EXPORT,         // "actionExport"       Ctrl+E  the records as CSV for a spreadsheet
    MENU_REPORT,         // "actionReport"       Ctrl+R  (language key MenuReport)
    MENU_ARCHIVE,        // "actionArchive"      Ctrl+Shift+A  (language key MenuArchive)
    MENU_FILE_MENU,      // "menuFile"      the menus themselves, titled Menu1 .. Menu5
    MENU_LOGGER_MENU,    // "menuLogger"
    MENU_SETTINGS_MENU,  // "menuSettings"
    MENU_PRINT_MENU,     // "menuPrint"
    MENU_HELP_MENU,      // "menuHelp"
    MENU_KEPT,           // "menuKept"  the submenu of the downloads kept by themselves
    MENU_KEPT_1,         // "actionKept1" .. "actionKept10", newest first
    MENU_KEPT_10 = MENU_KEPT_1 + 9,
    MENU_VIEW_MENU,    // "menuView"
    MENU_ZOOM_IN,      // "actionZoomIn"    Ctrl++
    MENU_ZOOM_OUT,     // "actionZoomOut"   Ctrl+-
    MENU_ZOOM_ALL,     // "actionZoomAll"   Ctrl+0: every record
    MENU_ZOOM_BACK,    // "actionZoomBack"  Backspace: the view before the last zoom or pan
    MENU_SHORTCUTS,    // "actionShortcuts" Help: every shortcut of the menus
    MENU_HANDBOOK,     // "actionHandbook"  Help: the installed README
    MENU_AUDIT,        // "actionAuditTrail"  Ctrl+Shift+U  (language key MenuAuditTrail)
    MENU_SIGN_REPORT,  // "actionSignReport"  Ctrl+Shift+R  (language key MenuSignReport)
    MENU_COMPARE,      // "actionCompare"   Ctrl+M: many recordings on one chart (language key MenuCompare)
    MENU_ITEM_END
};

}  // namespace layout
