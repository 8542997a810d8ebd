// State shared by the whole program, and the message line.

#include "app/Vrel.h"
#include "layout/Layout.h"
#include "local/Local.h"
#include "platform/Ui.h"

AppState app;

void resetAppState() { app = AppState{}; }

std::string panelStateFile() { return ui::MakePathname(ui::UserConfigDir(), "Vrel.ini"); }

// Cancels a progress text still waiting for its timer, which would otherwise overwrite this newer
// message.
void sendUserMessage(const std::string& text) {
    app.progressPending = false;
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_MESSAGE_LINE, text);
}

void sendWarnMessage(const std::string& text) {
    app.progressPending = false;
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_MESSAGE_LINE, text);
}

// Keeps the latest text and runs one timer at a time, so a burst of calls paints once per interval
// and texts in between are skipped.
void sendProgressMessage(const std::string& text) {
    app.progressText = text;
    app.progressPending = true;
    if (app.progressQueued) return;
    app.progressQueued = true;
    ui::CallLater(progressPaintMs, [] {
        app.progressQueued = false;
        showPendingProgress();
    });
}

// Clears the flag before painting, so a timer firing later does nothing.
void showPendingProgress() {
    if (!app.progressPending) return;
    app.progressPending = false;
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_MESSAGE_LINE, app.progressText);
}
