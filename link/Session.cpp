// The poll cycle that drives the conversation with the logger, and the start values of a
// session: the same for the window program (its panel timer ticks) and the command-line tool
// (the event loop ticks).

#include "link/Session.h"

#include <string>

#include "clock/Clock.h"
#include "data/Hooks.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "model/Models.h"
#include "platform/Ui.h"
#include "state/AppState.h"
#include "state/Rhythm.h"

bool (*allocateRecordStore)() = &allocateStore;

void connectCoreHooks() {
    pollSoonHook = &bringTickForward;
}

// The settings record and the unit start as the local settings say.
char setStartValues() {
    pendingSettings.startMode = 0;
    pendingSettings.settingsPoints = 3;
    pendingSettings.settingsInterval = 2;
    char unit = local.defaultUnit != 0 ? 'I' : 'M';
    store.unitCode = unit;
    linkState.unitCode = unit;
    pendingSettings.settingsUnit = unit;
    app.downloadPending = false;
    app.quitPending = false;
    store.recordCount = 0;
    store.valueCount = 0;
    ++store.revision;
    return unit;
}

// The store laid out for the start-up device type, until a logger or a file says otherwise.
void layOutStartupStore() {
    linkState.deviceType = model::startupModelType;
    store.logChannelMask = 0x1F;
    store.liveChannelMask = 0x1F;
    getDeviceAttributes();
}

bool lpInitWithoutWindows() {
    connectCoreHooks();
    localInit();
    localized();
    localMainWindow(app.monitorPanel, app.menuBar);
    setStartValues();
    app.storeReady = allocateRecordStore();
    if (!app.storeReady) return false;
    layOutStartupStore();
    return true;
}

void linkInit() {
    store.unitCode = 'M';
    store.logChannelMask = 3;
    linkState.unitCode = 'M';
    linkState.logChannelMask = 3;
}

namespace {
bool anyPending();

constexpr unsigned reminderEveryTicks = rhythm::ticksIn(rhythm::reminderEveryMs);
constexpr unsigned reminderOnTick = rhythm::ticksIn(rhythm::reminderAtMs);
}  // namespace

int timeTickCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2) {
    (void)panel;
    (void)control;
    (void)callbackData;
    (void)eventData1;
    (void)eventData2;
    bool toldUser = false;
    if (event == ui::EVENT_TIMER_TICK) {
        toldUser = linkWatch();
        if (dataHooks.pollTicked) {
            std::string date, time;
            nowTexts(&date, &time);
            dataHooks.pollTicked(date, time);
        }
        if (!(app.linkStatus & LINK_IDENTIFIED)) {
            linkEventHandler('n');
        } else if (!(app.linkStatus & LINK_STATUS_READ)) {
            linkEventHandler('s');
        }
        if (anyPending()) linkEventHandler('k');
    }

    ++app.warnCounter;
    if (static_cast<unsigned>(app.warnCounter) % reminderEveryTicks == reminderOnTick) {
        // A reconnect or search step just said what is going on; the reminder waits its turn.
        if (!(app.linkStatus & LINK_IDENTIFIED) && !toldUser) sendWarnMessage(uiText("WARN2"));
        if ((app.linkStatus & LINK_DOWNLOAD_DONE) && !(app.linkStatus & LINK_LIVE)) {
            sendWarnMessage(uiText("WARN3"));
        }
    }
    return 0;
}

namespace {
bool anyPending() {
    return app.downloadPending || app.quitPending || app.idPending || app.clockPending ||
           app.settingsPending || app.alarmPending;
}

bool pollTimerRuns() {
    if (app.pollWithoutPanelMs > 0) return true;
    int enabled = 0;
    return ui::GetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerEnabled,
                                &enabled) == 0 &&
           enabled != 0;
}
}  // namespace

// What the user asks for should not wait up to a second for the next tick. Queued rather than
// run here: the caller may still be setting up what the request needs.
void bringTickForward() {
    if (app.tickBroughtForward || !pollTimerRuns()) return;
    app.tickBroughtForward = true;
    ui::CallLater(0, [] {
        if (!app.tickBroughtForward) return;  // reset meanwhile
        app.tickBroughtForward = false;
        if (!anyPending() || !pollTimerRuns()) return;
        if (app.pollWithoutPanelMs > 0) {
            pollNow();
            return;
        }
        // Restarted: the next regular tick is a full interval after this one.
        ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerEnabled, 1);
        timeTickCallBack(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::EVENT_TIMER_TICK, nullptr, 0, 0);
    });
}

namespace {
// One chain of ticks per round: a restart starts a new round and the old chain's next tick finds
// itself outdated and stops.
void scheduleTickWithoutPanel(uint32_t round) {
    ui::CallLater(app.pollWithoutPanelMs, [round] {
        if (round != app.pollRound || app.pollWithoutPanelMs <= 0) return;
        timeTickCallBack(0, 0, ui::EVENT_TIMER_TICK, nullptr, 0, 0);
        // The tick may have stopped or restarted the poll.
        if (round == app.pollRound && app.pollWithoutPanelMs > 0) scheduleTickWithoutPanel(round);
    });
}
}  // namespace

void startPollWithoutPanel(int intervalMs) {
    app.pollWithoutPanelMs = intervalMs > 0 ? intervalMs : rhythm::pollTickMs;
    pollNow();
}

void stopPollWithoutPanel() {
    app.pollWithoutPanelMs = 0;
    ++app.pollRound;
}

void pollNow() {
    if (app.pollWithoutPanelMs <= 0) return;
    const uint32_t round = ++app.pollRound;
    timeTickCallBack(0, 0, ui::EVENT_TIMER_TICK, nullptr, 0, 0);
    if (round == app.pollRound && app.pollWithoutPanelMs > 0) scheduleTickWithoutPanel(round);
}

void linkEventHandler(char request) {
    switch (request) {
        case 'n':
            sendCommand('I');
            return;
        case 's':
            sendCommand('M');
            return;
        case 'k': {
            struct Pending {
                bool* flag;
                char letter;
            };
            const Pending order[] = {
                {&app.downloadPending, 'D'}, {&app.quitPending, 'Q'},     {&app.idPending, 'J'},
                {&app.clockPending, 'C'},    {&app.settingsPending, 'S'}, {&app.alarmPending, 'A'},
            };
            for (const Pending& p : order) {
                if (*p.flag) {
                    sendCommand(p.letter);
                    *p.flag = false;
                    return;
                }
            }
            return;
        }
        default:
            return;
    }
}
