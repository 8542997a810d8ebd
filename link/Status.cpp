// The logger's status report: unit, panel layout and the one-line summary of what it holds.

#include <string>

#include "data/Download.h"
#include "data/Hooks.h"
#include "data/Recording.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "model/Models.h"
#include "platform/Ui.h"
#include "state/AppState.h"

namespace {

// Turns the status a logger has reported into the text on screen, then hands over to the download
// step. The unit letter is put in upper case before the hooks receive it, and the summary is built
// before the point count is cut down to what the store holds. The channel part of the summary
// comes from the model table, looked up by device type and logged channel mask.
constexpr int32_t largestPointCount = maxStoreRecords;  // all the store can hold

char upperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string channelListText(int deviceType, int32_t mask) {
    if (!model::isModel(deviceType)) return "(,,,) ";
    const model::Model& row = model::modelOf(deviceType);
    // Models with bit names get one name per set bit, each with a space before it: mask 5 sets
    // bits 0 and 2 and gives "( a c)" for names a and c.
    if (row.bitNames.name[0] != nullptr) {
        std::string text = "(";
        for (int bit = 0; bit < 5; ++bit) {
            if (mask & (1 << bit)) text += " " + uiText(row.bitNames.name[bit]);
        }
        return text + ")";
    }
    for (const model::ChannelList& list : row.channelLists.list) {
        // A zero mask ends the list, so a mask of 0 matches no entry and the result is an empty
        // string.
        if (list.mask == 0) break;
        if (list.mask != mask) continue;
        std::string text = "(";
        for (int i = 0; i < 3 && list.names[i].key != nullptr; ++i) {
            if (i > 0) text += ",";
            text += uiText(list.names[i].key) + list.names[i].suffix;
        }
        return text + ") ";
    }
    return std::string();
}

void updateSchedule() {
    app.linkStatus |= LINK_STATUS_READ;
    linkState.unitCode = upperCase(linkState.unitCode);
    // An empty store shows what the attached logger records; records held keep their own unit
    // and channels whatever logger answers now.
    if (!recordingHeld()) {
        store.unitCode = linkState.unitCode;
        store.logChannelMask = linkState.logChannelMask;
        if (dataHooks.unitShown) dataHooks.unitShown(store.unitCode);
        if (dataHooks.axesShown) dataHooks.axesShown();
    }
    if (dataHooks.modelShown) dataHooks.modelShown();
    const std::string channels = channelListText(linkState.deviceType, linkState.logChannelMask);
    linkState.statusSummary = std::to_string(linkState.loggerPointCount) + " " + uiText("Points") + " " +
                              channels + ", " + uiText("Rate") + " = " +
                              std::to_string(linkState.sampleInterval) + " sec.";
    // The summary shows what the logger reported; the download stops at what the store holds.
    linkState.reportedPointCount = linkState.loggerPointCount;
    if (linkState.loggerPointCount > largestPointCount) linkState.loggerPointCount = largestPointCount;
    showRecordsAndLogger();
    sendUserMessage(channels);
    downloadStatusRead();
}
