/*
 * Keeps one shared note of the stored records' source: clearing or opening replaces it, completing
 * or saving amends it.
 */
#include "data/Origin.h"

#include "clock/Clock.h"
#include "data/Store.h"
#include "platform/Ui.h"

RecordsOriginState recordsOrigin;

void resetRecordsOriginState() {
    recordsOrigin = RecordsOriginState{};
}

void noteRecordsCleared(RecordsOrigin origin) {
    recordsOrigin = RecordsOriginState{};
    recordsOrigin.origin = origin;
    // A download ended early never completes: its start is the time it was taken.
    if (origin == RecordsOrigin::Download) recordsOrigin.downloadTime = dateTimeNow();
}

void noteDownloadComplete(const std::string& keptPath) {
    recordsOrigin.origin = RecordsOrigin::Download;
    recordsOrigin.downloadTime = dateTimeNow();
    recordsOrigin.filePath = keptPath;
    // Records arriving after completion raise store.recordCount but not this copy, so the two can
    // differ.
    recordsOrigin.fileRecords = store.recordCount;
}

void noteRecordsFile(const std::string& path, bool opened) {
    // A save skips this reset, so downloaded records keep their origin and downloadTime.
    if (opened) {
        recordsOrigin = RecordsOriginState{};
        recordsOrigin.origin = RecordsOrigin::File;
    }
    recordsOrigin.filePath = path;
    recordsOrigin.fileRecords = store.recordCount;
}
