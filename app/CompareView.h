#pragma once
// File > Compare: many recordings of one quantity on one chart, with the figures across the
// loggers, the combined export and the mapping report. The recordings are values of their own:
// the records in the main window stay as they are.

#include <cstdint>
#include <string>
#include <vector>

#include "compare/Compare.h"

struct CompareViewState {
    std::vector<archive::Records> recordings;  // in the order added
    std::vector<std::string> sources;          // the file, or "archive #N"
    std::vector<int64_t> archiveIds;           // 0 for a file
    std::vector<std::string> labels;           // position labels typed, per recording
    std::vector<bool> shown;
    compare::Quantity quantity = compare::Quantity::Temperature;
    ChannelLimits limits;
    bool stable = false;  // a period the user marked, else the whole overlap
    compare::Period marked;
    // Derived: the study of the recordings that hold the quantity, and which recording each is.
    compare::Study study;
    std::vector<int> recordingOf;
    compare::Figures figures;
};
extern CompareViewState compareView;
void resetCompareViewState();  // tests

// Opens (or raises) the comparison window.
void showCompareWindow();
// Adds data files or archived recordings; false when any could not be read (said in a pop-up).
bool compareAddFiles(const std::vector<std::string>& paths);
bool compareAddArchived(const std::vector<int64_t>& ids);
// The period the figures and the report take, as the window shows it.
compare::Period comparePeriod();

void MMenuCompareCallBack(int menuBar, int menuItem, void* callbackData, int panel);
