// The cursor read-out of the monitor chart: date, time and one value per display slot of the
// record under the cursor.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "app/Vrel.h"
#include "chart/Chart.h"
#include "clock/Clock.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "output/PngExport.h"
#include "output/Table.h"
#include "platform/Chart.h"
#include "platform/ChartView.h"
#include "platform/Ui.h"

namespace {

constexpr const char* blankReadout = "---";

struct SlotReadout {
    int8_t channel;  // 0: the slot shows nothing for this model
    int8_t width;    // zero-padded field width, as in "%0<width>.<decimals>f"
    int8_t decimals;
    int8_t bit;  // bit of the device's channel set that must be present; 0: always shown
    double scale;
};

struct ReadoutGroup {
    SlotReadout slots[5];
};

constexpr SlotReadout none{0, 0, 0, 0, 1.0};

constexpr ReadoutGroup readoutDefault{{
    {1, 4, 1, 0, 1.0},
    {2, 3, 1, 0x02, 1.0},
    {3, 5, 0, 0x04, 1.0},
    none,
    none,
}};
constexpr ReadoutGroup readoutTypes5And6{{
    {3, 5, 0, 0, 1.0},
    {1, 4, 1, 0x02, 1.0},
    {2, 3, 1, 0x04, 1.0},
    none,
    none,
}};
// Channel 5 of type 7 is stored in thousands; the read-out shows the logger's own number.
constexpr ReadoutGroup readoutType7{{
    {1, 3, 2, 0x01, 1.0},
    {2, 3, 1, 0x02, 1.0},
    {3, 4, 1, 0x04, 1.0},
    {4, 3, 1, 0x08, 1.0},
    {5, 4, 0, 0x10, 1000.0},
}};
constexpr ReadoutGroup readoutTypes8And9{{
    {1, 4, 1, 0x01, 1.0},
    {2, 3, 1, 0x02, 1.0},
    {3, 4, 1, 0x04, 1.0},
    none,
    none,
}};
constexpr ReadoutGroup readoutType10{{
    {1, 5, 0, 0x01, 1.0},
    {2, 3, 1, 0x02, 1.0},
    {3, 4, 1, 0x04, 1.0},
    {4, 3, 1, 0x08, 1.0},
    {5, 4, 0, 0x10, 1.0},
}};

const ReadoutGroup& readoutGroup(int deviceType) {
    switch (deviceType) {
        case 5:
        case 6: return readoutTypes5And6;
        case 7: return readoutType7;
        case 8:
        case 9: return readoutTypes8And9;
        case 10: return readoutType10;
        default: return readoutDefault;
    }
}

// "%0<width>.<decimals>f" without the C library, so no locale can turn the point into a comma.
std::string formatFixed(double value, int width, int decimals) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "***";
    std::string text(buffer, end);
    if (static_cast<int>(text.size()) < width) {
        const bool finite = std::isfinite(value);
        const size_t pad = static_cast<size_t>(width) - text.size();
        const size_t at = finite && text[0] == '-' ? 1 : 0;
        text.insert(at, pad, finite ? '0' : ' ');
    }
    return text;
}

// The cursor's x truncated toward zero, saturated to the 32-bit range.
int32_t indexAt(double x) {
    if (std::isnan(x)) return -1;
    if (x >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (x <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::trunc(x));
}

void showBlankReadout(int panel) {
    ui::SetCursorLabel(panel, layout::MONITOR_CHART, "");
    ui::SetCtrlVal(panel, layout::MONITOR_READOUT_DATE, "");
    ui::SetCtrlVal(panel, layout::MONITOR_READOUT_TIME, "");
    clrCursorLocation();
}

}  // namespace

int slotReadoutDecimals(int slot) {
    if (slot < 1 || slot > 5) return 1;
    return readoutGroup(linkState.deviceType).slots[slot - 1].decimals;
}

void clrCursorLocation() {
    for (int slot = 0; slot < 5; ++slot) {
        ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_READOUT_1 + slot, blankReadout);
    }
}

void updateCursorLocation() {
    if (app.linkStatus & LINK_LIVE) return;
    const int panel = app.monitorPanel;
    double x = 0.0;
    double y = 0.0;
    if (ui::GetGraphCursor(panel, layout::MONITOR_CHART, &x, &y) < 0) x = std::nan("");
    const int32_t index = indexAt(x);
    chart.cursorIndex = index;

    // Only stored records are read; anywhere else the read-out is blank.
    const int32_t held = store.recordCount < maxStoreRecords ? store.recordCount : maxStoreRecords;
    if (std::isnan(x) || index < 0 || index >= held || store.recordTimes == nullptr) {
        showBlankReadout(panel);
        updateTable();
        return;
    }

    std::string dateText;
    std::string timeText;
    cRtc2Rtc(store.recordTimes[index], &dateText, &timeText);
    ui::SetCtrlVal(panel, layout::MONITOR_READOUT_DATE, dateText);
    ui::SetCtrlVal(panel, layout::MONITOR_READOUT_TIME, timeText);
    ui::SetCursorLabel(panel, layout::MONITOR_CHART, dateText + " " + timeText);

    const ReadoutGroup& group = readoutGroup(linkState.deviceType);
    for (int slot = 0; slot < 5; ++slot) {
        const SlotReadout& r = group.slots[slot];
        if (r.channel == 0) continue;
        if (r.bit != 0 && (store.liveChannelMask & r.bit) == 0) continue;
        const double* values = store.channelData[r.channel - 1];
        if (values == nullptr) continue;
        ui::SetCtrlVal(panel, layout::MONITOR_READOUT_1 + slot,
                       formatFixed(values[index] * r.scale, r.width, r.decimals));
    }
    updateTable();
}

int mDataChartCallBack(int panel, int, int event, void*, int eventData1, int) {
    switch (event) {
        case ui::EVENT_COMMIT: updateCursorLocation(); break;
        case ui::EVENT_KEYPRESS:
            if (eventData1 == ui::KEY_F1) pngSaveFile(panel);
            break;
        case ui::EVENT_GOT_FOCUS: sendUserMessage(uiText("MSG6")); break;
        case ui::EVENT_LOST_FOCUS: sendUserMessage(""); break;
        default: break;
    }
    return 0;
}
