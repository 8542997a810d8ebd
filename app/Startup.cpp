// Start-up in its fixed order, the run of the event loop, and the end of the program.

#include <cstdio>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/Vrel.h"
#include "archive/ArchiveWindow.h"
#include "chart/Chart.h"
#include "clock/Clock.h"
#include "data/Download.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "files/KeptDownloads.h"
#include "files/RecentFiles.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "link/Session.h"
#include "local/Local.h"
#include "local/WindowPlaces.h"
#include "model/Models.h"
#include "output/Table.h"
#include "platform/FirstPaint.h"
#include "platform/Serial.h"
#include "platform/Signals.h"
#include "platform/Ui.h"
#include "settings/LoggerSettings.h"
#include "state/Rhythm.h"

bool createMainWindows() {
    connectHooks();
    app.monitorPanel = ui::LoadPanel(0, layout::PANEL_MONITOR);
    if (app.monitorPanel <= 0) return false;
    app.tablePanel = ui::LoadPanel(0, layout::PANEL_TABLE);
    if (app.tablePanel <= 0) return false;
    app.menuBar = ui::LoadMenuBar(app.monitorPanel, layout::MENUBAR_MAIN);
    if (app.menuBar <= 0) return false;
    installMainWindowCallbacks();
    ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerInterval,
                         rhythm::pollTickMs);
    ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerEnabled, 1);
    // A menu item without its command would do nothing when chosen: a wiring fault, at once.
    ui::CheckMenuCallbacks(app.menuBar);
    return true;
}

void lpInit() {
    localInit();
    localized();
    localMainWindow(app.monitorPanel, app.menuBar);

    comPortInit(true);

    setStartValues();
    // Only the table's column titles, and the table is not on screen yet: whatever unit stands
    // by then (a file opened at start may have brought its own).
    ui::WhenFirstPainted([] { updateUnit(store.unitCode); });
    getDisplayControlSetting();

    app.storeReady = allocateRecordStore();
    if (!app.storeReady) return;

    table.tableOpen = 0;
    layOutStartupStore();
    updatePanelMonitor();
}

namespace {

// The main window goes to `path`; every other open window beside it as <path>-table.png and so on,
// so an unattended run shows everything that was on screen.
void saveWindowImages(const std::string& path) {
    std::string base = path;
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0) base.resize(base.size() - 4);
    struct Window {
        int panel;
        const char* suffix;
    };
    const Window windows[] = {{app.monitorPanel, ""},
                              {app.tablePanel, "-table"},
                              {loggerSettings.panel, "-settings"},
                              {linkState.portPanel, "-port"}};
    for (const Window& w : windows) {
        if (!ui::PanelExists(w.panel) || !ui::PanelVisible(w.panel)) continue;
        std::string file = w.suffix[0] ? base + w.suffix + ".png" : path;
        if (ui::SavePanelScreenshot(w.panel, file) != 0) {
            std::fprintf(stderr, "meltrix: could not write %s\n", file.c_str());
        }
    }
}

}  // namespace

int runMeltrix(const CommandLine& options) {
    if (!options.port.empty()) serial::setPortDevice(1, options.port);
    serial::setIgnoreDsr(options.ignoreDsr);
    termination::quitOnTerminationSignals();
    ui::AwaitFirstPaint();
    if (!createMainWindows()) return -1;

    // Armed before start-up: a pop-up there (no port, no memory) would otherwise hold an
    // unattended run for ever. Quitting ends that pop-up's loop and every later one at once.
    auto quitDone = std::make_shared<bool>(false);
    if (options.quitAfterSeconds > 0) {
        std::string screenshot = options.screenshot;
        ui::CallLater(rhythm::msFromSeconds(options.quitAfterSeconds), [screenshot, quitDone]() {
            *quitDone = true;
            if (!screenshot.empty()) saveWindowImages(screenshot);
            ui::QuitUserInterface(0);
        });
    }

    lpInit();
    if (!app.storeReady) {
        ui::MessagePopup(local.localIniPath, textOr("ERRMemory"));
        serial::CloseAllPorts();
        ui::DiscardPanel(app.monitorPanel);
        return 1;
    }

    // Menus nobody can open before the window is up; the kept downloads are looked at one by one.
    ui::WhenFirstPainted([] {
        loadRecentFiles();
        updateKeptDownloadsMenu();
    });
    std::string date, time;
    nowTexts(&date, &time);
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_DATE_DISPLAY, date);
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_TIME_DISPLAY, time);
    linkInit();

    restoreWindowPlace(app.monitorPanel, "Monitor");
    ui::DisplayPanel(app.monitorPanel);
    // What waited for the archive server while it was away goes once it answers.
    archive::watchArchiveQueue();
    // Once the window is up, so that a file that cannot be read is told over it.
    if (!options.file.empty()) {
        const std::string file = options.file;
        ui::CallLater(0, [file] { openDataFile(file); });
    }
    // A new loop would forget the quit that came during start-up.
    if (!*quitDone) ui::RunUserInterface();
    keepWindowPlace(app.monitorPanel, "Monitor");
    keepWindowPlace(app.tablePanel, "Table");
    stopLoggerAtOnce();
    // Closing the ports removes their lock files, however the loop ended.
    serial::CloseAllPorts();
    ui::DiscardPanel(app.monitorPanel);
    return 0;
}
