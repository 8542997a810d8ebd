#include "archive/ArchiveWindow.h"

#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/Recordings.h"
#include "clock/Clock.h"
#include "data/Hooks.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "local/Local.h"
#include "platform/ListWindow.h"
#include "state/AppState.h"

namespace archive {

namespace {

std::string originText(RecordsOrigin origin) {
    switch (origin) {
        case RecordsOrigin::Download:
            return textOr("TXTDownloaded");
        case RecordsOrigin::Live:
            return textOr("TXTLiveRun");
        case RecordsOrigin::File:
            return textOr("TXTFromFile");
        case RecordsOrigin::None:
            break;
    }
    return {};
}

std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (true) {
        const std::size_t end = text.find(at, pos);
        parts.push_back(text.substr(pos, end == std::string::npos ? end : end - pos));
        if (end == std::string::npos) return parts;
        pos = end + 1;
    }
}

}  // namespace

void showArchiveWindow() {
    std::vector<Entry> entries;
    std::string error;
    if (!list({}, &entries, &error)) {
        sendWarnMessage(textOr("WARNArchiveUnreadable") + " " + error);
        return;
    }
    if (archiveState.offline) sendUserMessage(textOr("MSGArchiveOffline"));
    ui::ListWindowContents contents;
    contents.title = textOr("ArchiveTitle");
    contents.searchHint = textOr("ArchiveSearch");
    contents.openText = textOr("CMDOpenRecording");
    contents.closeText = textOr("CMDCloseArchive");
    contents.headers = split(textOr("ArchiveColumns"), '|');
    contents.numeric = {true, false, true, false, false, true, true, false, false, false};
    contents.widths = {50, 150, 50, 150, 150, 70, 80, 70, 90};
    std::vector<int64_t> ids;
    for (const Entry& e : entries) {
        const Recording& r = e.recording;
        contents.rows.push_back(
            {std::to_string(e.id), r.loggerId, std::to_string(r.deviceType), archive::timeText(e.firstTime),
             archive::timeText(e.lastTime), std::to_string(e.recordCount), std::to_string(r.sampleInterval),
             textOr(imperial(e.unitCode) ? "TXTImperial" : "TXTMetric"), originText(r.origin), r.filePath});
        ids.push_back(e.id);
    }
    ui::ShowListWindow(contents, [ids](int row) {
        if (row >= 0 && row < static_cast<int>(ids.size()))
            openArchivedRecording(ids[static_cast<std::size_t>(row)]);
    });
}

bool openArchivedRecording(int64_t id) {
    Records records;
    std::string error;
    if (!load(id, &records, &error)) {
        sendWarnMessage(textOr("WARNArchiveUnreadable") + " " + error);
        return false;
    }
    if (dataHooks.confirmDiscard && !dataHooks.confirmDiscard()) return false;
    putInStore(records);
    // Archived records are kept: nothing is unsaved about them.
    app.linkStatus &= static_cast<uint8_t>(~LINK_DOWNLOAD_DONE);
    showRecordsAndLogger();
    sendUserMessage(textOr("MSGArchiveOpened") + " " + std::to_string(id));
    return true;
}

}  // namespace archive
