// State shared by the whole program, and the message line.

#include "state/AppState.h"

#include "layout/Layout.h"
#include "platform/Ui.h"

AppState app;

void resetAppState() {
    // The fresh object also drops the face hooks; a paint already scheduled still runs, but finds
    // nothing pending.
    app = AppState{};
}

void (*pollSoonHook)() = nullptr;

void pollSoon() {
    if (pollSoonHook) pollSoonHook();
}

std::string panelStateFile() {
    return ui::MakePathname(ui::UserConfigDir(), "Vrel.ini");
}

namespace {
void showOnMessageLine(const std::string& text) {
    if (app.face.message) {
        app.face.message(text);
        return;
    }
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_MESSAGE_LINE, text);
}
}  // namespace

void sendUserMessage(const std::string& text) {
    // Cleared so that a paint still scheduled cannot put an older progress text over this message.
    app.progressPending = false;
    showOnMessageLine(text);
}

void sendWarnMessage(const std::string& text) {
    app.progressPending = false;
    showOnMessageLine(text);
}

void sendProgressMessage(const std::string& text) {
    app.progressText = text;
    app.progressPending = true;
    // The scheduled paint reads progressText when it runs, so three texts within 100 ms cost one
    // paint, showing the third.
    if (app.progressQueued) return;
    app.progressQueued = true;
    ui::CallLater(progressPaintMs, [] {
        // Cleared before painting, so that a progress text sent from inside the face's hook
        // schedules a paint of its own.
        app.progressQueued = false;
        showPendingProgress();
    });
}

void showPendingProgress() {
    if (!app.progressPending) return;
    // Cleared before the hook runs, or a text sent from inside it would lose its pending mark.
    app.progressPending = false;
    if (app.face.progress) {
        app.face.progress(app.progressText);
        return;
    }
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_MESSAGE_LINE, app.progressText);
}

void showIdentifier(const std::string& text) {
    if (app.face.identifier) {
        app.face.identifier(text);
        return;
    }
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_ID_DISPLAY, text);
}

void showWindowTitle(const std::string& text) {
    if (app.face.title) {
        app.face.title(text);
        return;
    }
    // Without a hook, the title is dropped while the panel handle is still 0.
    if (app.monitorPanel > 0) ui::SetPanelTitle(app.monitorPanel, text);
}

void showStatusText(const std::string& text) {
    if (app.face.status) {
        app.face.status(text);
        return;
    }
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_STATUS_DISPLAY, text);
}
