// The panels of the layout resource and how their control ids map to objectNames.

#include <string>
#include <vector>

#include "layout/Layout.h"
#include "layout/PanelDefs.h"

namespace layout::qt {

// Supplies the layout resource's panels and main menu bar as constant tables that pair control ids
// with objectNames. Each table is a function-local static, built on the first call and kept until
// the program ends, so the references and pointers handed out stay valid and callers never free
// them. panelDefs() gathers the panel tables by calling their accessors, and findPanelDef()
// searches that list by id. ringValues() stands beside them and gives the numbers behind the port
// dialog's rings, found by panel id and objectName.
const PanelDef& monitorPanelDef() {
    // The values are matched to PanelDef's fields by position, so a field added in the middle of
    // the struct shifts the ones after it in each table. A new control id below MONITOR_CTRL_END
    // needs its row in controls or, like the poll timer, in timers.
    static const PanelDef def{
        PANEL_MONITOR,
        MONITOR_CTRL_END,
        false,
        {
            {MONITOR_CHART, "monitorChart"},
            {MONITOR_READOUT_1, "readoutField1"},
            {MONITOR_READOUT_2, "readoutField2"},
            {MONITOR_READOUT_3, "readoutField3"},
            {MONITOR_READOUT_4, "readoutField4"},
            {MONITOR_READOUT_5, "readoutField5"},
            {MONITOR_READOUT_DATE, "readoutDate"},
            {MONITOR_READOUT_TIME, "readoutTime"},
            {MONITOR_COLOUR_1, "slotColour1"},
            {MONITOR_COLOUR_2, "slotColour2"},
            {MONITOR_COLOUR_3, "slotColour3"},
            {MONITOR_COLOUR_4, "slotColour4"},
            {MONITOR_COLOUR_5, "slotColour5"},
            {MONITOR_CHART_OFFSET, "chartOffsetControl"},
            {MONITOR_CHART_GAIN, "chartGainControl"},
            {MONITOR_DATE_DISPLAY, "dateDisplay"},
            {MONITOR_TIME_DISPLAY, "timeDisplay"},
            {MONITOR_MESSAGE_LINE, "messageLine"},
            {MONITOR_ID_DISPLAY, "idDisplay"},
            {MONITOR_STATUS_DISPLAY, "statusDisplay"},
            {MONITOR_LIVE_INDICATOR, "liveIndicator"},
            {MONITOR_START_BUTTON, "startButton"},
            {MONITOR_END_BUTTON, "endButton"},
            {MONITOR_EXIT_BUTTON, "exitButton"},
            {MONITOR_TITLE, "titleText"},
            {MONITOR_GET_ID, "getIdButton"},
            {MONITOR_STATISTICS, "statisticsText"},
            {MONITOR_STATISTICS_TOGGLE, "statisticsToggle"},
            {MONITOR_LIMITS_BUTTON, "limitsButton"},
        },
        // Stopped until the program gives it its rhythm (state/Rhythm.h).
        {{MONITOR_POLL_TIMER, "pollTimer", 0}},
        {},
        0,
    };
    return def;
}

// The five ring names here are the same strings that ringValues() compares and buildPortPanel()
// looks up, so a renamed ring must change in all of these places and in the form.
const PanelDef& portPanelDef() {
    static const PanelDef def{
        PANEL_PORT,
        PORT_CTRL_END,
        true,
        {
            {PORT_HEADING, "commSectionName"},
            {PORT_NUMBER, "portNoRing"},
            {PORT_BAUD_RATE, "baudRateRing"},
            {PORT_DATA_BITS, "dataBitsRing"},
            {PORT_PARITY, "parityRing"},
            {PORT_STOP_BITS, "stopBitsRing"},
            {PORT_OK, "okButton"},
            {PORT_CANCEL, "cancelButton"},
            {PORT_DEVICE_PATH, "devicePathLabel"},
        },
        {},
        {},
        0,
    };
    return def;
}

// With no timers or pages, each id below TABLE_CTRL_END must have its row in controls.
const PanelDef& tablePanelDef() {
    static const PanelDef def{
        PANEL_TABLE,
        TABLE_CTRL_END,
        false,
        {
            {TABLE_DATA, "dataTable"},
            {TABLE_CLOSE, "closeButton"},
            {TABLE_PRINT, "printButton"},
        },
        {},
        {},
        0,
    };
    return def;
}

// Numbered entries are reached by offset from the first id: actionKept10 is MENU_KEPT_1 + 9, and
// actionRecent3 is MENU_RECENT_1 + 2. Those id ranges must therefore stay consecutive, with no
// other menu id placed inside them.
const MenuBarDef& mainMenuBarDef() {
    static const MenuBarDef def{
        MENUBAR_MAIN,
        "mainMenuBar",
        {
            {MENU_OPEN, "actionOpen"},
            {MENU_SAVE, "actionSave"},
            {MENU_PRINT_PNG, "actionSavePng"},
            {MENU_EXIT, "actionExit"},
            {MENU_DOWNLOAD, "actionDownload"},
            {MENU_DATA_TABLE, "actionDataTable"},
            {MENU_COMM_PORT, "actionCommPort"},
            {MENU_LOGGER, "actionLogger"},
            {MENU_PRINT_GRAPH, "actionPrintGraph"},
            {MENU_PRINT_WINDOW, "actionPrintWindow"},
            {MENU_PRINT_TABLE, "actionPrintTable"},
            {MENU_ABOUT, "actionAbout"},
            {MENU_RECENT, "menuRecent"},
            {MENU_RECENT_1, "actionRecent1"},
            {MENU_RECENT_1 + 1, "actionRecent2"},
            {MENU_RECENT_1 + 2, "actionRecent3"},
            {MENU_RECENT_1 + 3, "actionRecent4"},
            {MENU_RECENT_1 + 4, "actionRecent5"},
            {MENU_RECENT_1 + 5, "actionRecent6"},
            {MENU_RECENT_1 + 6, "actionRecent7"},
            {MENU_RECENT_8, "actionRecent8"},
            {MENU_EXPORT, "actionExport"},
            {MENU_REPORT, "actionReport"},
            {MENU_ARCHIVE, "actionArchive"},
            {MENU_COMPARE, "actionCompare"},
            {MENU_FILE_MENU, "menuFile"},
            {MENU_LOGGER_MENU, "menuLogger"},
            {MENU_SETTINGS_MENU, "menuSettings"},
            {MENU_PRINT_MENU, "menuPrint"},
            {MENU_HELP_MENU, "menuHelp"},
            {MENU_KEPT, "menuKept"},
            {MENU_KEPT_1 + 0, "actionKept1"},
            {MENU_KEPT_1 + 1, "actionKept2"},
            {MENU_KEPT_1 + 2, "actionKept3"},
            {MENU_KEPT_1 + 3, "actionKept4"},
            {MENU_KEPT_1 + 4, "actionKept5"},
            {MENU_KEPT_1 + 5, "actionKept6"},
            {MENU_KEPT_1 + 6, "actionKept7"},
            {MENU_KEPT_1 + 7, "actionKept8"},
            {MENU_KEPT_1 + 8, "actionKept9"},
            {MENU_KEPT_1 + 9, "actionKept10"},
            {MENU_VIEW_MENU, "menuView"},
            {MENU_ZOOM_IN, "actionZoomIn"},
            {MENU_ZOOM_OUT, "actionZoomOut"},
            {MENU_ZOOM_ALL, "actionZoomAll"},
            {MENU_ZOOM_BACK, "actionZoomBack"},
            {MENU_SHORTCUTS, "actionShortcuts"},
            {MENU_HANDBOOK, "actionHandbook"},
            {MENU_AUDIT, "actionAuditTrail"},
            {MENU_SIGN_REPORT, "actionSignReport"},
        },
    };
    return def;
}

// The position in a returned vector is the entry's position in the combo box, as setRingValues()
// pairs them index by index. Names must match exactly, including case. buildPortPanel()
// dereferences the result directly, so its five names must keep returning a vector.
const std::vector<int>* ringValues(int layoutPanel, const std::string& name) {
    // Filled once from portRingEntries, so position 0 holds port 1 and position 15 holds port 16.
    static const std::vector<int> ports = [] {
        std::vector<int> numbers;
        for (int n = 1; n <= portRingEntries; ++n) numbers.push_back(n);
        return numbers;
    }();
    // Order matters: buildPortPanel() selects index 5, which is 38400 here. A rate inserted before
    // it would move that default and change what a saved list position means.
    static const std::vector<int> baudRates = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    // Index 1, the default picked in buildPortPanel(), is 8 data bits.
    static const std::vector<int> dataBits = {7, 8};
    static const std::vector<int> parities = {0, 1, 2, 3, 4};
    static const std::vector<int> stopBits = {1, 2};
    // Tested before the names, so a ring of another panel gets nullptr even if its name matches
    // one below.
    if (layoutPanel != PANEL_PORT) return nullptr;
    if (name == "portNoRing") return &ports;
    if (name == "baudRateRing") return &baudRates;
    if (name == "dataBitsRing") return &dataBits;
    if (name == "parityRing") return &parities;
    if (name == "stopBitsRing") return &stopBits;
    return nullptr;
}

// Calling the accessors builds each definition before its address is stored, whatever order the
// source files are initialised in. A panel left out of this list cannot be found by
// findPanelDef().
const std::vector<const PanelDef*>& panelDefs() {
    static const std::vector<const PanelDef*> defs = {&monitorPanelDef(), &portPanelDef(), &tablePanelDef(),
                                                      &loggerSetPanelDef()};
    return defs;
}

// A linear search that returns the first match, so panel ids must be unique; an unknown id gives
// nullptr.
const PanelDef* findPanelDef(int layoutPanel) {
    for (const PanelDef* def : panelDefs()) {
        if (def->layoutPanel == layoutPanel) return def;
    }
    return nullptr;
}

// There is a single menu bar, so one comparison replaces a list; other ids give nullptr.
const MenuBarDef* findMenuBarDef(int layoutMenuBar) {
    return layoutMenuBar == MENUBAR_MAIN ? &mainMenuBarDef() : nullptr;
}

}  // namespace layout::qt
