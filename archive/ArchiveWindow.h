#pragma once
// File > Archive: every archived recording in a sortable, searchable table; Open puts one in the
// main window with its own identity.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace archive {

void showArchiveWindow();
// What the window's Compare button hands the chosen recordings to (the window program's
// comparison); none: the button is not shown.
struct ArchiveWindowHooks {
    void (*compare)(const std::vector<int64_t>& ids) = nullptr;
};
extern ArchiveWindowHooks archiveWindowHooks;
// What Open does: asks about unsaved records first, then puts recording `id` in the store and
// the window. False (said on the message line) when it cannot be read or the user cancelled.
bool openArchivedRecording(int64_t id);
// The stitched view: one logger's recordings between `from` and `to` (device times), each record
// once and in order, put in the store and the window as one recording. False (said on the message
// line) when there is nothing, too much, or the user kept the records in memory.
bool openArchivedHistory(const std::string& loggerId, uint32_t from, uint32_t to);
// What the archive window's status line says: where the archive is, and whether the program works
// offline with items waiting, or the server has just taken them.
std::string archiveStatusText();
// Says on the message line that queued items reached the server, once; nothing when none did.

// While a server is configured: every `periodMs`, when items wait in the local queue, asks the
// server's port without waiting for it (the window stays responsive) and, once it answers, sends
// the queue and says so on the message line and the archive window's line.
void watchArchiveQueue(int periodMs = 60000);
// One such look now; `done` hears whether anything was delivered (tests).
void lookForArchiveServer(std::function<void(bool delivered)> done = {});

}  // namespace archive
