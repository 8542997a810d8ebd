// The cursor read-out of the monitor chart: date, time and one value per display slot of the
// record under the cursor.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "chart/Chart.h"
#include "clock/Clock.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "model/Models.h"
#include "output/PngExport.h"
#include "output/Table.h"
#include "platform/Chart.h"
#include "platform/ChartView.h"
#include "platform/Ui.h"
#include "state/AppState.h"

namespace {

// Stands for a slot with no value to show; the date and time fields are emptied instead.
constexpr const char* blankReadout = "---";

// "%0<width>.<decimals>f" without the C library, so no locale can turn the point into a comma.
std::string formatFixed(double value, int width, int decimals) {
    char buffer[64];
    // to_chars writes no terminating zero, so the string is built from the two pointers. A value
    // with more digits than the buffer holds, such as 1e70, sets ec and shows as "***".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "***";
    std::string text(buffer, end);
    if (static_cast<int>(text.size()) < width) {
        // Zeros go in after a minus sign: -2.5 with width 6 and one decimal is "-2.5", gets two
        // zeros at position 1 and becomes "-002.5". Infinity and NaN are padded with spaces in
        // front, as zeros would make no sense there.
        const bool finite = std::isfinite(value);
        const size_t pad = static_cast<size_t>(width) - text.size();
        const size_t at = finite && text[0] == '-' ? 1 : 0;
        text.insert(at, pad, finite ? '0' : ' ');
    }
    return text;
}

// The cursor's x truncated toward zero, saturated to the 32-bit range.
int32_t indexAt(double x) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it. -1 is
    // no record's index, so the caller blanks the read-out.
    if (std::isnan(x)) return -1;
    if (x >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (x <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    // Within the bounds the cast is defined. 41.9 gives record 41, and -0.5 gives record 0, not
    // -1.
    return static_cast<int32_t>(std::trunc(x));
}

void showBlankReadout(int panel) {
    ui::SetCursorLabel(panel, layout::MONITOR_CHART, "");
    ui::SetCtrlVal(panel, layout::MONITOR_READOUT_DATE, "");
    ui::SetCtrlVal(panel, layout::MONITOR_READOUT_TIME, "");
    clrCursorLocation();
}

}  // namespace

void clrCursorLocation() {
    for (int slot = 0; slot < 5; ++slot) {
        ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_READOUT_1 + slot, blankReadout);
    }
}

void updateCursorLocation() {
    // During live monitoring the cursor is not read, and cursorIndex and the table stay as they
    // are.
    if (app.linkStatus & LINK_LIVE) return;
    const int panel = app.monitorPanel;
    double x = 0.0;
    double y = 0.0;
    if (ui::GetGraphCursor(panel, layout::MONITOR_CHART, &x, &y) < 0) x = std::nan("");
    const int32_t index = indexAt(x);
    // Stored before the range check, so it can be negative or beyond the last record; whoever
    // reads it has to check it against the store.
    chart.cursorIndex = index;

    // Only stored records are read; anywhere else the read-out is blank.
    const int32_t held = store.recordCount < maxStoreRecords ? store.recordCount : maxStoreRecords;
    if (std::isnan(x) || index < 0 || index >= held || store.recordTimes == nullptr) {
        showBlankReadout(panel);
        // The table is updated on this path too, so it follows the cursor even where no record
        // lies under it.
        updateTable();
        return;
    }

    std::string dateText;
    std::string timeText;
    cRtc2Rtc(store.recordTimes[index], &dateText, &timeText);
    ui::SetCtrlVal(panel, layout::MONITOR_READOUT_DATE, dateText);
    ui::SetCtrlVal(panel, layout::MONITOR_READOUT_TIME, timeText);
    ui::SetCursorLabel(panel, layout::MONITOR_CHART, dateText + " " + timeText);

    const model::Model& row = model::modelOf(store.recording.deviceType);
    for (int slot = 0; slot < 5; ++slot) {
        const model::CursorReadout& r = row.cursor.slot[slot];
        const double* values = r.channel == 0 ? nullptr : store.channelData[r.channel - 1];
        // A slot is blank when the model gives it no channel, when the channel holds no data, or
        // when its bit is missing from the live mask. A bit of 0 means the slot does not depend on
        // the mask.
        if (values == nullptr || (r.bit != 0 && (store.liveChannelMask & r.bit) == 0)) {
            ui::SetCtrlVal(panel, layout::MONITOR_READOUT_1 + slot, blankReadout);
            continue;
        }
        ui::SetCtrlVal(panel, layout::MONITOR_READOUT_1 + slot,
                       formatFixed(values[index] * model::shownScale(row, r.channel), r.width, r.decimals));
    }
    updateTable();
}

int mDataChartCallBack(int panel, int, int event, void*, int eventData1, int) {
    switch (event) {
        case ui::EVENT_COMMIT:
            updateCursorLocation();
            break;
        case ui::EVENT_KEYPRESS:
            // F1 is the one key handled here; other keys fall through without effect.
            if (eventData1 == ui::KEY_F1) pngSaveFile(panel);
            break;
        case ui::EVENT_GOT_FOCUS:
            sendUserMessage(uiText("MSG6"));
            break;
        case ui::EVENT_LOST_FOCUS:
            sendUserMessage("");
            break;
        default:
            break;
    }
    return 0;
}
