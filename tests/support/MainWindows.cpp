/*
 * Brings the shared test process back to a fresh program state without rebuilding its windows. The
 * first reset creates them and keeps their handles in function statics; each reset then clears the
 * modules' state, puts the handles back into app and sets up the store. Closing dialogs is
 * separate, since their handles live in the state that a reset clears.
 */
#include "tests/support/MainWindows.h"

#include "analysis/ChartStatistics.h"
#include "app/Vrel.h"
#include "chart/Chart.h"
#include "data/Download.h"
#include "data/Recording.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "output/Table.h"
#include "platform/Translations.h"
#include "platform/Ui.h"
#include "report/Report.h"
#include "settings/LoggerSettings.h"

bool resetProgramWithMainWindows() {
    static int monitorPanel = 0;
    static int tablePanel = 0;
    static int menuBar = 0;
    if (monitorPanel == 0) {
        if (!createMainWindows()) return false;
        monitorPanel = app.monitorPanel;
        tablePanel = app.tablePanel;
        menuBar = app.menuBar;
        // Once is enough, since the same window serves all later tests.
        ui::SetCtrlAttribute(monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerEnabled, 0);
    }
    resetLoggerSettingsState();
    resetAppState();
    resetLinkState();
    resetChartState();
    resetTableState();
    resetDownloadState();
    resetAnalysisState();
    resetRecordsOriginState();
    pendingSettings = PendingSettings{};
    ui::ResetToolkitTranslations();  // Qt's own words in English until a test loads a language
    // Must follow resetAppState, as the handles live in app.
    app.monitorPanel = monitorPanel;
    app.tablePanel = tablePanel;
    app.menuBar = menuBar;
    if (!allocateStore()) return false;
    resetStore();
    app.storeReady = true;
    clearUiTexts();
    local.dateFormat = 2;
    return true;
}

void closeDialogWindows() {
    // Discard first: the reset below drops the handle.
    if (loggerSettings.panel > 0) ui::DiscardPanel(loggerSettings.panel);
    resetLoggerSettingsState();
    if (linkState.portPanel > 0) ui::DiscardPanel(linkState.portPanel);
    linkState.portPanel = 0;
    ui::HidePanel(app.tablePanel);
}
