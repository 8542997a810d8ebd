// Texts about records that did not fit the store, shared by the window and the command-line tool.

#include <string>

#include "data/Store.h"
#include "files/DataFile.h"
#include "local/Local.h"

std::string filledText(const char* key, int64_t first, int64_t second) {
    std::string text = textOr(key);
    if (const std::size_t at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, std::to_string(first));
    if (const std::size_t at = text.find("%2"); at != std::string::npos)
        text.replace(at, 2, std::to_string(second));
    return text;
}

std::string recordsBeyondLimitText() {
    return filledText("ERRFileTooMany", maxStoreRecords, dataFile.recordsBeyondLimit);
}
