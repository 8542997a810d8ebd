// The poll cycle: each tick refreshes the clock displays and sends at most one request of each
// kind to the logger; the scheduler picks the highest-priority pending request.

#include <string>

#include "app/Vrel.h"
#include "clock/Clock.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "platform/Ui.h"
#include "settings/LoggerSettings.h"
#include "state/Rhythm.h"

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
        std::string date, time;
        nowTexts(&date, &time);
        ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_DATE_DISPLAY, date);
        ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_TIME_DISPLAY, time);
        if (app.linkStatus & LINK_CLOCK_FOLLOW) followLoggerClock(date, time);
        if (!(app.linkStatus & LINK_IDENTIFIED)) {
            linkEventHandler('n');
        } else if (!(app.linkStatus & LINK_STATUS_READ)) {
            linkEventHandler('s');
        }
        if (anyPending()) linkEventHandler('k');
        if (app.linkStatus & LINK_LIVE) {
            ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_LIVE_INDICATOR, 0);
        }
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
