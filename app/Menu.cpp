// The main menu, the window commands and the wiring of the main and table windows' callbacks.

#include <filesystem>
#include <string>

#include "analysis/ChartStatistics.h"
#include "app/AuditWindow.h"
#include "app/CommandLine.h"
#include "app/CompareView.h"
#include "app/Vrel.h"
#include "archive/ArchiveWindow.h"
#include "chart/Chart.h"
#include "data/Download.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "files/KeptDownloads.h"
#include "files/RecentFiles.h"
#include "files/SpreadsheetExport.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "output/PngExport.h"
#include "output/Print.h"
#include "output/Table.h"
#include "platform/ChartView.h"
#include "platform/Ui.h"
#include "report/Report.h"
#include "settings/LoggerSettings.h"
#include "settings/PortDialog.h"
#include "state/Version.h"

namespace {
// Links the menu and the program's two main windows to the handlers that do the work. A menu
// command either calls its feature directly or goes through commit, which runs a control's handler
// with EVENT_COMMIT, zero for panel and control, and null data; a handler reached that way must
// not depend on those arguments. The exit button, the Exit item and the close box all meet in
// requestExit, which can leave the program running. installMainWindowCallbacks does the wiring
// with the handles held in app, so createMainWindows calls it only after both panels and the menu
// bar have loaded.
void commit(int (*callback)(int, int, int, void*, int, int)) {
    callback(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
}
}  // namespace

void MMenuOpenCallBack(int, int, void*, int) {
    commit(&cOpenFileCallBack);
}
void MMenuSaveCallBack(int, int, void*, int) {
    commit(&cSaveFileCallBack);
}
void MMenuExportCallBack(int, int, void*, int) {
    commit(&cExportFileCallBack);
}
// Runs the same handler as the monitor's start button, so both ways of starting a download follow
// one path.
void MMenuDownloadCallBack(int, int, void*, int) {
    commit(&cStartCallBack);
}
void MMenuDataTableCallBack(int, int, void*, int) {
    commit(&cDataTableCallBack);
}
void MMenuCommPortCallBack(int, int, void*, int) {
    commit(&cSettingCallBack);
}
void MMenuLogCallBack(int, int, void*, int) {
    commit(&cSetLoggerCallBack);
}
void MMenuPrintGraphCallBack(int, int, void*, int) {
    commit(&cPrintGraphCallBack);
}
void MMenuPrintWindowCallBack(int, int, void*, int) {
    commit(&cPrintWindowCallBack);
}
void MMenuPrintTableCallBack(int, int, void*, int) {
    commit(&cTablePrintCallBack);
}
// Needs the panel the menu passes in, which commit would replace with 0, so it calls the export
// directly.
void MMenuPrintPngCallBack(int, int, void*, int panel) {
    pngSaveFile(panel);
}
std::string readmePath() {
    const std::string programDir = ui::GetProjectDir();
    // Installed beside the program's share folder, or the source tree around a build folder.
    for (const char* relative : {"../share/doc/meltrix/README.md", "../README.md", "README.md"}) {
        // With an error_code, is_regular_file reports a failed lookup as false instead of
        // throwing, and the search moves on to the next candidate.
        std::error_code error;
        // Folds the ".." away as text: a program in /usr/bin gives
        // /usr/share/doc/meltrix/README.md, which reads better in the About box.
        const std::filesystem::path path = (std::filesystem::path(programDir) / relative).lexically_normal();
        if (std::filesystem::is_regular_file(path, error)) return path.string();
    }
    // Returned without a check that the file exists, so the About text has a path to show even
    // when none of the candidates was found.
    return installedReadmePath();
}

std::string aboutText() {
    return versionText() + "\n\n" + licenceText() + "\n\n" + textOr("AboutReadme") + " " + readmePath();
}

void MMenuAboutCallBack(int, int, void*, int) {
    ui::MessagePopup(textOr("AboutTitle"), aboutText());
}
void MMenuExitCallBack(int, int, void*, int) {
    requestExit();
}
void MMenuReportCallBack(int, int, void*, int) {
    commit(&cReportCallBack);
}
void MMenuZoomInCallBack(int, int, void*, int) {
    ui::ZoomChart(app.monitorPanel, layout::MONITOR_CHART, 2.0);
}
// The factor is the reciprocal of zooming in (2.0 * 0.5 = 1), so one step out undoes the scale of
// one step in.
void MMenuZoomOutCallBack(int, int, void*, int) {
    ui::ZoomChart(app.monitorPanel, layout::MONITOR_CHART, 0.5);
}
void MMenuZoomAllCallBack(int, int, void*, int) {
    ui::ZoomChartAll(app.monitorPanel, layout::MONITOR_CHART);
}
void MMenuZoomBackCallBack(int, int, void*, int) {
    ui::ZoomChartBack(app.monitorPanel, layout::MONITOR_CHART);
}

std::string keyboardShortcutsText(int menuBar) {
    std::string text;
    // Item ids are walked by number from 1 up to, but not including, MENU_ITEM_END, so the lines
    // come out in id order; an item without a shortcut gives no line.
    for (int item = 1; item < layout::MENU_ITEM_END; ++item) {
        const std::string shortcut = ui::GetMenuItemShortcut(menuBar, item);
        if (shortcut.empty()) continue;
        // The menu's own words without the mnemonic marks ("&&" stands for one "&").
        std::string name;
        const std::string raw = ui::GetMenuItemName(menuBar, item);
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // A single "&" is dropped and the letter after it kept. For a pair, this test fails at
            // the first "&" and the next line steps to the second, which is added once: "&Open..."
            // becomes "Open..." and "A && B" becomes "A & B". The trailing dots go afterwards.
            if (raw[i] == '&' && i + 1 < raw.size() && raw[i + 1] != '&') continue;
            if (raw[i] == '&') ++i;
            name += raw[i];
        }
        while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
        text += name + "\t" + shortcut + "\n";
    }
    return text;
}

// A caller without a menu bar handle can pass 0 and gets the shortcuts of the main menu bar.
void MMenuShortcutsCallBack(int menuBar, int, void*, int) {
    ui::MessagePopup(textOr("MenuShortcuts"), keyboardShortcutsText(menuBar > 0 ? menuBar : app.menuBar));
}
void MMenuHandbookCallBack(int, int, void*, int) {
    const std::string readme = installedReadmePath();
    // If the document cannot be opened, the message names its path so that the user can look for
    // it by hand.
    if (!ui::OpenDocument(readme))
        ui::MessagePopup(textOr("MenuHandbook"), textOr("ERRHandbook") + " " + readme);
}
void MMenuArchiveCallBack(int, int, void*, int) {
    archive::showArchiveWindow();
}
void MMenuAuditCallBack(int, int, void*, int) {
    showAuditWindow();
}
void MMenuSignReportCallBack(int, int, void*, int) {
    signReportFromMenu();
}

// Controls report other events through the same callback; only a commit may lead to the exit.
int cExitCallBack(int, int, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT) requestExit();
    return 0;
}

int pMonitorCallBack(int, int event, void*, int, int) {
    if (event == ui::EVENT_CLOSE) requestExit();
    return 0;
}

// The download is ended before the question about unsaved records, so that the records it brought
// in are covered by that question. If the user then declines to leave, the program goes on but the
// download stays ended. A download that has no records yet is not ended here.
void requestExit() {
    // Leaving in the middle of a download ends it early: what arrived is kept and asked about.
    if (downloadInProgress() && store.recordCount > 0) endDownloadEarly(DownloadEnd::EndButton);
    // Only ends the event loop; runMeltrix then stores the window places, stops the logger and
    // closes the ports.
    if (confirmUnsavedRecords()) ui::QuitUserInterface(0);
}

void installMainWindowCallbacks() {
    using namespace layout;
    const int m = app.monitorPanel;
    ui::InstallPanelCallback(m, &pMonitorCallBack, nullptr);
    // Installed before createMainWindows enables the timer, so the first tick already finds its
    // handler.
    ui::InstallCtrlCallback(m, MONITOR_POLL_TIMER, &timeTickCallBack, nullptr);
    ui::InstallCtrlCallback(m, MONITOR_START_BUTTON, &cStartCallBack, nullptr);
    ui::InstallCtrlCallback(m, MONITOR_END_BUTTON, &cEndCallBack, nullptr);
    ui::InstallCtrlCallback(m, MONITOR_EXIT_BUTTON, &cExitCallBack, nullptr);
    ui::InstallCtrlCallback(m, MONITOR_TITLE, &tTitle1CallBack, nullptr);
    ui::InstallCtrlCallback(m, MONITOR_GET_ID, &tTitle1CallBack, nullptr);
    // A file dropped on the window is opened as Open would: unsaved records are asked about first.
    ui::SetFileDropHandler(m, [](const std::string& path) {
        if (confirmUnsavedRecords()) openDataFile(path);
    });
    ui::InstallCtrlCallback(m, MONITOR_CHART, &mDataChartCallBack, nullptr);
    ui::InstallCtrlCallback(m, MONITOR_CHART_OFFSET, &sChartOffsetCallBack, nullptr);
    ui::InstallCtrlCallback(m, MONITOR_CHART_GAIN, &sChartGainCallBack, nullptr);
    // Relies on the five colour controls having consecutive ids in the layout; one handler serves
    // them all.
    for (int c = MONITOR_COLOUR_1; c <= MONITOR_COLOUR_5; ++c) {
        ui::InstallCtrlCallback(m, c, &colorCallBack, nullptr);
    }
    installStatisticsCallbacks();

    const int t = app.tablePanel;
    ui::InstallPanelCallback(t, &pTableCallBack, nullptr);
    ui::InstallCtrlCallback(t, TABLE_CLOSE, &cTableExitCallBack, nullptr);
    ui::InstallCtrlCallback(t, TABLE_DATA, &cTableProcessCallBack, nullptr);
    // Also reached from the menu through commit, with 0 for panel and control.
    ui::InstallCtrlCallback(t, TABLE_PRINT, &cTablePrintCallBack, nullptr);

    const int b = app.menuBar;
    struct Item {
        int id;
        ui::MenuCallback handler;
    };
    // The order of the entries does not matter, as each carries its own id. A new menu item needs
    // an entry here or an install call below, since createMainWindows checks the menu for items
    // without a command.
    const Item items[] = {
        {MENU_OPEN, &MMenuOpenCallBack},
        {MENU_SAVE, &MMenuSaveCallBack},
        {MENU_EXPORT, &MMenuExportCallBack},
        {MENU_PRINT_PNG, &MMenuPrintPngCallBack},
        {MENU_EXIT, &MMenuExitCallBack},
        {MENU_DOWNLOAD, &MMenuDownloadCallBack},
        {MENU_DATA_TABLE, &MMenuDataTableCallBack},
        {MENU_COMM_PORT, &MMenuCommPortCallBack},
        {MENU_LOGGER, &MMenuLogCallBack},
        {MENU_PRINT_GRAPH, &MMenuPrintGraphCallBack},
        {MENU_PRINT_WINDOW, &MMenuPrintWindowCallBack},
        {MENU_PRINT_TABLE, &MMenuPrintTableCallBack},
        {MENU_ABOUT, &MMenuAboutCallBack},
        {MENU_ZOOM_IN, &MMenuZoomInCallBack},
        {MENU_ZOOM_OUT, &MMenuZoomOutCallBack},
        {MENU_ZOOM_ALL, &MMenuZoomAllCallBack},
        {MENU_ZOOM_BACK, &MMenuZoomBackCallBack},
        {MENU_SHORTCUTS, &MMenuShortcutsCallBack},
        {MENU_HANDBOOK, &MMenuHandbookCallBack},
        {MENU_ARCHIVE, &MMenuArchiveCallBack},
        {MENU_AUDIT, &MMenuAuditCallBack},
        {MENU_SIGN_REPORT, &MMenuSignReportCallBack},
        {MENU_COMPARE, &MMenuCompareCallBack},
    };
    for (const Item& item : items) ui::InstallMenuCallback(b, item.id, item.handler, nullptr);
    ui::InstallMenuCallback(b, MENU_REPORT, &MMenuReportCallBack, nullptr);
    // The recent file ids must stay consecutive for this loop. All entries share one handler and
    // get null data, so the item id is what tells them apart.
    for (int item = MENU_RECENT_1; item <= MENU_RECENT_8; ++item) {
        ui::InstallMenuCallback(b, item, &MMenuRecentFileCallBack, nullptr);
    }
    // Same scheme for the ten kept downloads: consecutive ids, one handler, and the id as the only
    // mark of the chosen entry.
    for (int item = MENU_KEPT_1; item <= MENU_KEPT_10; ++item) {
        ui::InstallMenuCallback(b, item, &MMenuKeptDownloadCallBack, nullptr);
    }
}
