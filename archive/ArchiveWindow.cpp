/*
 * Lists the archive in a window and carries out what is chosen there: opening a recording,
 * stitching a history, exporting, deleting, comparing. The actions keep copies of the entries
 * listed, so a deletion shows the window afresh. Opening replaces the records in the store once
 * the user agrees, while an export borrows the store and puts its records back. Beside this, a
 * watch probes a configured server's port without blocking, sends the queue once connected and
 * plans its next look when the last has reported. Both paths share archiveState.delivered, which
 * the status text must read before sayWhatWasDelivered zeroes it.
 */
#include "archive/ArchiveWindow.h"

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/Recordings.h"
#include "clock/Clock.h"
#include "data/Download.h"
#include "data/Hooks.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "local/Format.h"
#include "local/Local.h"
#include "platform/ArchiveDialogs.h"
#include "platform/ListWindow.h"
#include "platform/Ui.h"
#include "state/AppState.h"

namespace archive {

ArchiveWindowHooks archiveWindowHooks;

namespace {

// What a long job in the store would break: records still arriving.
bool storeBusy() {
    // Either a running download or a live link is enough to refuse, since an export loads archived
    // recordings into the same store those records arrive in.
    if (downloadInProgress() || (app.linkStatus & LINK_LIVE)) {
        sendWarnMessage(textOr("ArchiveBusy"));
        ui::MessagePopup(textOr("ArchiveTitle"), textOr("ArchiveBusy"));
        return true;
    }
    return false;
}

// The records in memory come back as they were after the archive used the store to write files.
struct StoreKept {
    // Member initialisers run before the constructor's body, so the records and the hook are both
    // taken before the hook is set to null.
    Records saved = recordsOfStore();
    void (*hook)() = dataHooks.archiveRecords;
    StoreKept() { dataHooks.archiveRecords = nullptr; }
    ~StoreKept() {
        // The records go back while the hook is still null, so that restoring them cannot archive
        // them again; the hook follows last.
        putInStore(saved);
        dataHooks.archiveRecords = hook;
    }
    // A copy would put the records and the hook back a second time, later than intended.
    StoreKept(const StoreKept&) = delete;
    StoreKept& operator=(const StoreKept&) = delete;
};

std::string entryLine(const Entry& e) {
    return std::to_string(e.id) + "  " + e.recording.loggerId + "  " + timeText(e.firstTime) + " - " +
           timeText(e.lastTime) + "  (" + std::to_string(e.recordCount) + ")";
}

// True when at least one row is chosen; otherwise tells the user to choose and returns false, so a
// caller can simply return.
bool askRowsChosen(const std::vector<int>& rows) {
    if (!rows.empty()) return true;
    ui::MessagePopup(textOr("ArchiveTitle"), textOr("ArchiveChooseRows"));
    return false;
}

void historyAction(const std::vector<Entry>& entries, const std::vector<int>& rows) {
    // The set drops repeated identifiers and sorts them, which gives the popup its order. The
    // vector made from it is needed because the popup answers with an index.
    std::set<std::string> names;
    for (const Entry& e : entries) names.insert(e.recording.loggerId);
    if (names.empty()) return;
    const std::vector<std::string> loggers(names.begin(), names.end());
    // Offered: the logger of the first chosen row over the time of its recordings chosen, or all.
    const std::string logger =
        rows.empty() ? loggers.front() : entries[static_cast<std::size_t>(rows.front())].recording.loggerId;
    // Starts as an inverted range, so that the first entry taken sets both ends. At least one
    // always is, as the logger comes from the entries looked through.
    uint32_t first = UINT32_MAX, last = 0;
    const auto take = [&](const Entry& e) {
        // Chosen rows of other loggers do not widen the period, since a history belongs to one
        // identifier.
        if (e.recording.loggerId != logger) return;
        first = std::min(first, e.firstTime);
        last = std::max(last, e.lastTime);
    };
    if (rows.empty()) {
        for (const Entry& e : entries) take(e);
    } else {
        for (int row : rows) take(entries[static_cast<std::size_t>(row)]);
    }
    ui::PeriodChoice choice;
    choice.logger = static_cast<int>(std::find(loggers.begin(), loggers.end(), logger) - loggers.begin());
    choice.from = timeText(first);
    choice.to = timeText(last);
    if (ui::PeriodPopup(textOr("ArchiveHistoryTitle"), splitText(textOr("ArchiveHistoryLabels"), '|'),
                        loggers, &choice) != ui::PROMPT_OK) {
        return;
    }
    uint32_t from = 0, to = 0;
    // A bare date means its first second as the start and its last second as the end, so the same
    // date in both fields covers that whole day. Equal times pass; an end before the start is
    // refused.
    if (!parseTime(choice.from, false, &from) || !parseTime(choice.to, true, &to) || to < from) {
        ui::MessagePopup(textOr("ArchiveHistoryTitle"), textOr("ArchiveBadPeriod"));
        return;
    }
    // The list is closed only when the history was opened; after a refusal or an error it stays
    // for another try.
    if (openArchivedHistory(loggers[static_cast<std::size_t>(choice.logger)], from, to))
        ui::CloseListWindow();
}

void exportAction(const std::vector<int64_t>& ids, const std::vector<int>& rows) {
    if (!askRowsChosen(rows) || storeBusy()) return;
    std::vector<int64_t> chosen;
    // Rows are positions in the list as it was built, and ids was filled in that same order.
    for (int row : rows) chosen.push_back(ids[static_cast<std::size_t>(row)]);
    const std::vector<std::string> buttons = splitText(textOr("ArchiveExportChoices"), '|');
    const int answer = ui::GenericMessagePopup(
        textOr("ArchiveTitle"), filled(textOr("ArchiveExportQuestion"), std::to_string(chosen.size())),
        buttons);
    std::string path, error;
    bool ok = false;
    if (answer == 1) {
        if (ui::FolderSelectPopup(textOr("ArchiveExportFolder"), ui::UserDocumentsDir(), &path) !=
            ui::PROMPT_OK)
            return;
        // Made only after the folder is known, so cancelling never touches the store. It ends with
        // this block, so the user's records are back before success or failure is reported.
        StoreKept kept;
        std::vector<std::string> written;
        ok = exportRecordingsToFolder(chosen, path, &written, &error);
    } else if (answer == 2) {
        if (ui::FileSelectPopup(ui::UserDocumentsDir(), "*.csv", "*.csv", textOr("ArchiveExportSheet"), true,
                                &path, "archive.csv") == ui::FILE_SELECT_CANCELLED) {
            return;
        }
        StoreKept kept;
        // One file for all the chosen recordings; it fails when their columns differ, as they
        // would share one title line.
        ok = exportRecordingsSpreadsheet(chosen, path, &error);
    } else {
        return;
    }
    if (!ok) {
        sendWarnMessage(textOr("WARNArchiveExport") + " " + error);
        ui::MessagePopup(textOr("ArchiveTitle"), textOr("WARNArchiveExport") + "\n" + error);
        return;
    }
    sendUserMessage(textOr("MSGArchiveExported") + " " + path);
}

void deleteAction(const std::vector<Entry>& entries, const std::vector<int>& rows) {
    if (!askRowsChosen(rows)) return;
    std::string named;
    for (int row : rows) named += "\n" + entryLine(entries[static_cast<std::size_t>(row)]);
    const std::vector<std::string> buttons = splitText(textOr("ArchiveDeleteChoices"), '|');
    const std::string question =
        filled(textOr("ArchiveDeleteQuestion"), std::to_string(rows.size())) + "\n" + named;
    // Cancel is the last button, which Escape and the close box also mean.
    if (ui::GenericMessagePopup(textOr("ArchiveTitle"), question, buttons) != 1) return;
    std::string deleted;
    // Each recording is removed by its own call. The first failure ends the loop, but what went
    // before stays deleted and is still named in the message below.
    for (int row : rows) {
        const Entry& e = entries[static_cast<std::size_t>(row)];
        std::string error;
        if (!remove(e.id, &error)) {
            sendWarnMessage(textOr("WARNArchiveUnreadable") + " " + error);
            break;
        }
        deleted += (deleted.empty() ? "" : ", ") + std::to_string(e.id);
    }
    if (!deleted.empty()) sendUserMessage(textOr("MSGArchiveDeleted") + " " + deleted);
    // Shown anew even after a failure, as the entries behind the old rows may be gone.
    showArchiveWindow();
}

}  // namespace

std::string archiveStatusText() {
    const Config& c = archiveState.config;
    std::string text;
    if (c.server()) {
        // With database "lab" and host "srv" this gives "lab @ srv"; with neither set it is just
        // "PostgreSQL".
        std::string where = c.database.empty() ? std::string("PostgreSQL") : c.database;
        if (!c.host.empty()) where += " @ " + c.host;
        text = filled(textOr("ArchiveStatusServer"), where);
    } else {
        text = filled(textOr("ArchiveStatusLocal"), c.localPath.empty() ? defaultLocalPath() : c.localPath);
    }
    // Being offline takes precedence over a delivery, so the line shows either the count still
    // waiting or the count just taken, not both.
    if (c.server() && archiveState.offline) {
        text += "  " + filled(textOr("ArchiveStatusOffline"), std::to_string(queuedCount()));
    } else if (archiveState.delivered > 0) {
        text += "  " + filled(textOr("MSGArchiveDelivered"), std::to_string(archiveState.delivered));
    }
    return text;
}

void lookForArchiveServer(std::function<void(bool delivered)> done) {
    // Holds its own copy of done, because it may run from a socket signal after this function has
    // returned.
    const auto deliver = [done] {
        std::string error;
        // flushQueue gives -1 when the server cannot be reached, which counts as nothing sent.
        const int sent = queuedCount() > 0 ? flushQueue(&error) : 0;
        const bool delivered = sent > 0 || archiveState.delivered > 0;
        // The status line comes before sayWhatWasDelivered, which zeroes the count that
        // archiveStatusText reads.
        if (delivered && ui::ListWindowShown()) ui::SetListWindowStatus(archiveStatusText());
        sayWhatWasDelivered();
        if (done) done(delivered);
    };
    const Config& c = archiveState.config;
    // Nothing to send or nowhere to send it: done is called at once, before this function returns.
    // Each way out must call done, because watchArchiveQueue plans its next look from there.
    if (!c.server() || queuedCount() == 0) {
        if (done) done(false);
        return;
    }
    // A local socket answers at once; a host is asked first without blocking, as a connection's
    // own timeout would hold the window.
    // libpq's own defaults when the settings leave them out.
    const char* envHost = std::getenv("PGHOST");
    const char* envPort = std::getenv("PGPORT");
    const std::string host = !c.host.empty() ? c.host : envHost != nullptr ? envHost : "";
    // A PGPORT that is not a number becomes 0 through atoi, and the probe then falls back to 5432
    // below.
    const int port = c.port > 0 ? c.port : envPort != nullptr ? std::atoi(envPort) : 0;
    // libpq takes a host that starts with a slash as the directory of a Unix socket, and no host
    // as its own default, so there is no TCP port to probe.
    if (host.empty() || host[0] == '/') {
        deliver();
        return;
    }
    auto* probe = new QTcpSocket;
    // The timer is the probe's child and is deleted with it.
    auto* limit = new QTimer(probe);
    limit->setSingleShot(true);
    const auto finish = [probe, done](bool reached, const std::function<void()>& then) {
        // Disconnecting first keeps abort from raising a further signal that would come back here.
        // The deletion is deferred because this runs inside a signal handler that has the probe as
        // its context.
        probe->disconnect();
        probe->abort();
        probe->deleteLater();
        if (reached) {
            then();
        } else if (done) {
            done(false);
        }
    };
    QObject::connect(probe, &QTcpSocket::connected, probe, [finish, deliver] { finish(true, deliver); });
    QObject::connect(probe, &QTcpSocket::errorOccurred, probe, [finish, deliver] { finish(false, deliver); });
    QObject::connect(limit, &QTimer::timeout, probe, [finish, deliver] { finish(false, deliver); });
    // A host that drops packets would give neither a connection nor an error for a long time;
    // after five seconds it counts as out of reach.
    limit->start(5000);
    probe->connectToHost(QString::fromStdString(host), static_cast<quint16>(port > 0 ? port : 5432));
}

void watchArchiveQueue(int periodMs) {
    // The settings are read only when no configuration was taken yet, so one given through
    // useConfig is kept.
    if (!archiveState.configured) {
        archiveState.config = configFromSettings();
        archiveState.configured = true;
    }
    if (!archiveState.config.server()) return;
    // The next look is planned from done, not by a repeating timer, so a slow probe or a long
    // delivery never overlaps with another look.
    ui::CallLater(periodMs,
                  [periodMs] { lookForArchiveServer([periodMs](bool) { watchArchiveQueue(periodMs); }); });
}

void showArchiveWindow() {
    std::vector<Entry> entries;
    std::string error;
    if (!list({}, &entries, &error)) {
        sendWarnMessage(textOr("WARNArchiveUnreadable") + " " + error);
        return;
    }
    // Read after list, since that call's attempt to reach the server is what settles whether the
    // archive is offline.
    if (archiveState.offline) sendUserMessage(textOr("MSGArchiveOffline"));
    ui::ListWindowContents contents;
    contents.title = textOr("ArchiveTitle");
    contents.searchHint = textOr("ArchiveSearch");
    contents.openText = textOr("CMDOpenRecording");
    contents.closeText = textOr("CMDCloseArchive");
    contents.headers = splitText(textOr("ArchiveColumns"), '|');
    contents.numeric = {true, false, true, false, false, true, true, false, false, false};
    contents.widths = {50, 150, 50, 150, 150, 70, 80, 70, 90};
    contents.status = archiveStatusText();
    // Filled in step with the rows, so that a row number leads to its recording. The lambdas below
    // copy it and stay valid once this function has returned.
    std::vector<int64_t> ids;
    for (const Entry& e : entries) {
        const Recording& r = e.recording;
        contents.rows.push_back(
            {std::to_string(e.id), r.loggerId, std::to_string(r.deviceType), archive::timeText(e.firstTime),
             archive::timeText(e.lastTime), std::to_string(e.recordCount), std::to_string(r.sampleInterval),
             textOr(imperial(e.unitCode) ? "TXTImperial" : "TXTMetric"), originWords(r.origin), r.filePath});
        ids.push_back(e.id);
    }
    // Comes after the status text was made above, which would otherwise find the count already
    // zeroed.
    sayWhatWasDelivered();
    contents.actions = {
        {textOr("CMDArchiveHistory"), "Ctrl+H",
         [entries](const std::vector<int>& rows) { historyAction(entries, rows); }},
        {textOr("CMDArchiveExport"), "Ctrl+E",
         [ids](const std::vector<int>& rows) { exportAction(ids, rows); }},
        {textOr("CMDArchiveDelete"), "Del",
         [entries](const std::vector<int>& rows) { deleteAction(entries, rows); }},
    };
    if (archiveWindowHooks.compare) {
        contents.actions.push_back(
            {textOr("CmpCompareSelected"), "Ctrl+M", [ids](const std::vector<int>& rows) {
                 std::vector<int64_t> chosen;
                 for (const int row : rows) {
                     // Row numbers outside the list are dropped, and the comparison is not called
                     // when none remain.
                     if (row >= 0 && row < static_cast<int>(ids.size()))
                         chosen.push_back(ids[static_cast<std::size_t>(row)]);
                 }
                 if (!chosen.empty()) archiveWindowHooks.compare(chosen);
             }});
    }
    ui::ShowListWindow(contents, [ids](int row) {
        if (row >= 0 && row < static_cast<int>(ids.size()))
            openArchivedRecording(ids[static_cast<std::size_t>(row)]);
    });
}

bool openArchivedRecording(int64_t id) {
    Records records;
    std::string error;
    // Loaded before the user is asked, so that an unreadable recording costs nobody their unsaved
    // records.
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

bool openArchivedHistory(const std::string& loggerId, uint32_t from, uint32_t to) {
    Records history;
    std::string error;
    if (!stitchHistory(loggerId, from, to, &history, &error)) {
        sendWarnMessage(textOr("WARNArchiveUnreadable") + " " + error);
        return false;
    }
    // putInStore would silently cut the history at the store's limit, so one that is too long is
    // refused while the present records are still untouched.
    if (history.times.size() > static_cast<std::size_t>(maxStoreRecords)) {
        sendWarnMessage(filled(textOr("ArchiveHistoryTooLong"), std::to_string(maxStoreRecords)));
        return false;
    }
    if (dataHooks.confirmDiscard && !dataHooks.confirmDiscard()) return false;
    {
        // Stitched from what the archive holds: nothing new to archive.
        void (*hook)() = dataHooks.archiveRecords;
        // Set to null around this one call and put back straight after, so that later downloads
        // are archived as usual.
        dataHooks.archiveRecords = nullptr;
        putInStore(history);
        dataHooks.archiveRecords = hook;
    }
    app.linkStatus &= static_cast<uint8_t>(~LINK_DOWNLOAD_DONE);
    showRecordsAndLogger();
    sendUserMessage(textOr("MSGArchiveHistoryOpened") + " " + loggerId + ": " +
                    timeText(history.entry.firstTime) + " - " + timeText(history.entry.lastTime) + " (" +
                    std::to_string(history.times.size()) + ")");
    return true;
}

}  // namespace archive
