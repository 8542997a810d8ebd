// The folders below app/ report upward only through hooks; this connects them to the chart, the
// table, the statistics and the files.

#include "data/Hooks.h"

#include <string>

#include "analysis/ChartStatistics.h"
#include "app/AuditWindow.h"
#include "app/CompareView.h"
#include "app/Vrel.h"
#include "archive/ArchiveWindow.h"
#include "archive/Recordings.h"
#include "audit/Audit.h"
#include "chart/Chart.h"
#include "data/Live.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "files/KeptDownloads.h"
#include "files/RecentFiles.h"
#include "layout/Layout.h"
#include "local/Local.h"
#include "output/Table.h"
#include "platform/Ui.h"
#include "settings/LoggerSettings.h"
#include "state/AppState.h"

// The liveBlock hook below grows the chart and the table in one call, so differing sizes would let
// one run out before the other; the build stops instead.
static_assert(liveChartBlock == liveBlock && liveTableBlock == liveBlock,
              "chart anchors and table rows grow with the same blocks");

void connectHooks() {
    connectCoreHooks();
    archive::archiveWindowHooks.compare = [](const std::vector<int64_t>& ids) { compareAddArchived(ids); };
    DataHooks& h = dataHooks;
    h.modelShown = &updatePanelMonitor;
    h.unitShown = &updateUnit;
    h.axesShown = &xLabelString;
    h.recordsComplete = &showRecordsChart;
    h.liveStart = [] {
        liveChartStart();
        liveTableStart();
    };
    h.liveBlock = [](int32_t reading) {
        xLabelString();
        updateUnit(store.unitCode);
        liveChartAnchors(reading);
        liveTableGrow();
    };
    h.liveSlotValue = &liveSlotValue;
    h.liveReading = [](int32_t reading, const std::string& date, const std::string& time) {
        // Lit by each reading, put out by the next poll tick: it blinks while readings come.
        ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_LIVE_INDICATOR, 1);
        liveChartReading(reading);
        liveTableRow(reading, date, time);
        statisticsRecordAdded();
    };
    h.liveEnded = [] {
        ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_START_BUTTON, ui::Attr::Caption,
                             textOr("CMDStart"));
        ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_LIVE_INDICATOR, ui::Attr::Visible, 0);
    };
    h.pollTicked = [](const std::string& date, const std::string& time) {
        ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_DATE_DISPLAY, date);
        ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_TIME_DISPLAY, time);
        if (app.linkStatus & LINK_CLOCK_FOLLOW) followLoggerClock(date, time);
        if (app.linkStatus & LINK_LIVE) ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_LIVE_INDICATOR, 0);
    };
    h.confirmDiscard = &confirmUnsavedRecords;
    h.keepDownload = &keepDownload;
    h.keepPartialDownload = &keepPartialDownload;
    // Kept copies have a menu of their own; the recent files are the user's saves and opens.
    h.rememberFile = [](const std::string&) { updateKeptDownloadsMenu(); };
    h.archiveRecords = &archive::archiveStoreRecords;
    auditHook = &audit::recordHook;
    auditReasonHook = &askReasonInWindow;
    h.loggerProgrammed = &archive::archiveProgramming;
    h.programmedPlan = &archive::programmedPlan;
}
