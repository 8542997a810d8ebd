#pragma once
// Two small modal dialogs the archive window asks with: a folder to write into, and one logger
// with a period of time. Both are recorded and answered by the pop-up responder as every pop-up is.

#include <string>
#include <vector>

#include "platform/Ui.h"

namespace ui {

// A folder chooser (it may make a new folder). PROMPT_OK with the path, else PROMPT_CANCELLED.
// Asked as a FileSelect request with the title; the answer's text is the folder.
int FolderSelectPopup(const std::string& title, const std::string& defaultDirectory, std::string* path);

// One of `loggers` and a period "YYYY-MM-DD HH:MM:SS" to "YYYY-MM-DD HH:MM:SS". `labels` are the
// captions of the logger, the start and the end. PROMPT_OK with the choice, else PROMPT_CANCELLED
// and the choice unchanged. Asked as a Form request: buttons are the loggers, and its one row
// holds the start, the end and the logger's index.
struct PeriodChoice {
    int logger = 0;  // index into the loggers
    std::string from, to;
};
int PeriodPopup(const std::string& title, const std::vector<std::string>& labels,
                const std::vector<std::string>& loggers, PeriodChoice* choice);

}  // namespace ui
