// Live monitoring: each "v" line becomes one record stamped with the PC clock, one line of
// read-outs and the status text; the chart (its dots) and the table (its row) draw it their own
// way. Work that scales with the run (axis set-up, table growth, range anchors) happens once per
// block of 1,000 readings.

#include "data/Live.h"

#include <cstdio>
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
#include "state/AuditNote.h"

namespace {

using namespace layout;

// ---- status text ------------------------------------------------------------------------------

void appendNames(std::string& text, const model::Name (&names)[3]) {
    for (int i = 0; i < 3 && names[i].key != nullptr; ++i) {
        if (i > 0) text += ",";
        text += uiText(names[i].key) + names[i].suffix;
    }
}

std::string statusText(int32_t reading) {
    char number[16];
    std::snprintf(number, sizeof number, "%4d", static_cast<int>(reading));
    std::string text = std::string(number) + " (";
    const model::Model& row = model::modelOf(store.recording.deviceType);
    if (row.bitNames.name[0] != nullptr) {
        for (int c = 0; c < 5; ++c) {
            if (store.logChannelMask & (1 << c)) text += " " + uiText(row.bitNames.name[c]);
        }
    } else {
        const model::LiveStatus& names = row.liveStatus;
        appendNames(text, store.liveChannelMask == 0x01   ? names.single
                          : store.liveChannelMask == 0x07 ? names.all
                                                          : names.other);
    }
    return text + ") " + uiText("Records") + ".";
}

// ---- read-outs ----------------------------------------------------------------------------------

constexpr int readoutControls[5] = {MONITOR_READOUT_1, MONITOR_READOUT_2, MONITOR_READOUT_3,
                                    MONITOR_READOUT_4, MONITOR_READOUT_5};

std::string formatValue(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// ---- the run --------------------------------------------------------------------------------------

// The date in the configured order, as the table row beside it and the cursor read-out show it.
void showReadouts(int32_t index, const std::string& date, const std::string& time) {
    const int monitor = app.monitorPanel;
    ui::SetCtrlVal(monitor, MONITOR_READOUT_DATE, date);
    ui::SetCtrlVal(monitor, MONITOR_READOUT_TIME, time);
    const model::LiveFormats& row = model::modelOf(store.recording.deviceType).live;
    for (int slot = 1; slot <= 5; ++slot) {
        // Slot k shows the channel of raw field k, so its bit is the model's channel bit k.
        if (row.format[slot - 1] == nullptr || !(store.liveChannelMask & (1 << (slot - 1)))) continue;
        const double value = dataHooks.liveSlotValue ? dataHooks.liveSlotValue(slot, index) : 0.0;
        ui::SetCtrlVal(monitor, readoutControls[slot - 1], formatValue(row.format[slot - 1], value));
    }
}

}  // namespace

void endLiveMonitoring() {
    const bool running = (app.linkStatus & LINK_LIVE) != 0;
    app.linkStatus &= static_cast<uint8_t>(~LINK_LIVE);
    if (running) {
        noteAudit({"live-run", store.recording.loggerId, "",
                   "readings=" + std::to_string(store.recordCount) + "\ninterval=" +
                       std::to_string(store.recording.sampleInterval) + "\nport=" + store.recording.port,
                   true});
    }
    if (dataHooks.liveEnded) dataHooks.liveEnded();
    app.downloadPending = false;
    app.quitPending = true;
    noteRecordingSettled();
    pollSoon();
}

int updateRealTimePoint() {
    const int32_t k = store.recordCount;
    if (k >= liveRecordLimit) {
        endLiveMonitoring();
        return 0;
    }
    if (store.recordTimes == nullptr || k < 0) return 0;

    std::string date, time;
    nowTexts(&date, &time);
    int32_t stamp = 0;
    rtc2CRtc(date, time, &stamp);
    store.recordTimes[k] = static_cast<uint32_t>(stamp);
    const int32_t r = updateOneRecord();
    if (r != k + 1) return 0;  // the layout holds no more

    sendUserMessage(statusText(r));
    if (r == 1 && dataHooks.liveStart) dataHooks.liveStart();
    if (r % liveBlock == 1 && dataHooks.liveBlock) dataHooks.liveBlock(r);
    showReadouts(k, date, time);
    if (dataHooks.liveReading) dataHooks.liveReading(r, date, time);
    return 0;
}
