#pragma once
// File > Archive: every archived recording in a sortable, searchable table; Open puts one in the
// main window with its own identity.

#include <cstdint>

namespace archive {

void showArchiveWindow();
// What Open does: asks about unsaved records first, then puts recording `id` in the store and
// the window. False (said on the message line) when it cannot be read or the user cancelled.
bool openArchivedRecording(int64_t id);

}  // namespace archive
