// The logger's status report: unit, panel layout and the one-line summary of what it holds.

#include <initializer_list>
#include <string>

#include "app/Vrel.h"
#include "chart/Chart.h"
#include "data/Download.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "platform/Ui.h"

namespace {

constexpr int32_t largestPointCount = maxStoreRecords;  // all the store can hold

// One sensor name in a channel list, optionally followed by a digit that tells two channels of
// the same sensor apart.
struct ListedName {
    const char* key;
    const char* suffix;
};

struct ChannelListRow {
    uint16_t deviceTypes;  // bit t for device type t
    int32_t mask;
    ListedName names[3];
    int count;
};

constexpr uint16_t types(std::initializer_list<int> list) {
    uint16_t bits = 0;
    for (int t : list) bits = static_cast<uint16_t>(bits | (1u << t));
    return bits;
}

constexpr ListedName S1{"Sensor-1", ""};
constexpr ListedName S2{"Sensor-2", ""};
constexpr ListedName S3{"Sensor-3", ""};
constexpr ListedName S1first{"Sensor-1", "1"};
constexpr ListedName S1second{"Sensor-1", "2"};
constexpr ListedName blank{"blankSensorName", ""};

constexpr ChannelListRow channelLists[] = {
    {types({1, 2, 3, 4, 8}), 1, {S1}, 1},
    {types({1, 2, 3, 4, 8}), 2, {S2}, 1},
    {types({1, 2, 3, 4, 8}), 3, {S1, S2}, 2},
    {types({4}), 7, {S1, S2, S3}, 3},
    {types({5}), 1, {blank}, 1},
    {types({5}), 2, {S1}, 1},
    {types({5}), 3, {blank, S1}, 2},
    {types({5}), 7, {blank, S1, S2}, 3},
    {types({6}), 1, {blank}, 1},
    {types({8}), 7, {S1first, S2, S1second}, 3},
    {types({9}), 1, {S1first}, 1},
    {types({9}), 2, {S1second}, 1},
    {types({9}), 3, {S1first, S1second}, 2},
};

// Types 7 and 10 list every recorded channel, by bit.
constexpr const char* fiveChannelNames[5] = {"Sensor-3", "Sensor-5", "Sensor-1", "Sensor-2",
                                             "Sensor-7"};

char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string channelListText(int deviceType, int32_t mask) {
    if (deviceType < 1 || deviceType > 10) return "(,,,) ";
    if (deviceType == 7 || deviceType == 10) {
        std::string text = "(";
        for (int bit = 0; bit < 5; ++bit) {
            if (mask & (1 << bit)) text += " " + uiText(fiveChannelNames[bit]);
        }
        return text + ")";
    }
    for (const ChannelListRow& row : channelLists) {
        if ((row.deviceTypes & (1u << deviceType)) == 0 || row.mask != mask) continue;
        std::string text = "(";
        for (int i = 0; i < row.count; ++i) {
            if (i > 0) text += ",";
            text += uiText(row.names[i].key) + row.names[i].suffix;
        }
        return text + ") ";
    }
    return std::string();
}

void updateSchedule() {
    app.linkStatus |= LINK_STATUS_READ;
    store.unitCode = upperCase(store.unitCode);
    updateUnit(store.unitCode);
    xLabelString();
    updatePanelMonitor();
    const std::string channels = channelListText(linkState.deviceType, store.logChannelMask);
    const std::string summary = std::to_string(linkState.loggerPointCount) + " " + uiText("Points") +
                                " " + channels + ", " + uiText("Rate") + " = " +
                                std::to_string(linkState.sampleInterval) + " sec.";
    // The summary shows what the logger reported; the download stops at what the store holds.
    linkState.reportedPointCount = linkState.loggerPointCount;
    if (linkState.loggerPointCount > largestPointCount) linkState.loggerPointCount = largestPointCount;
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_STATUS_DISPLAY, summary);
    sendUserMessage(channels);
    downloadStatusRead();
}
