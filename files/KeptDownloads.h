#pragma once
// Every download, complete or ended early, is kept as a data file in the user's data folder at
// once, so a download that cannot be repeated survives a crash, a Discard or a forgotten save.

#include <cstddef>
#include <string>
#include <vector>

struct KeptDownloadsState {
    std::string lastKeptPath;            // the file of the latest kept download
    std::vector<std::string> menuPaths;  // what the menu's items open, newest first
};
extern KeptDownloadsState keptDownloads;
void resetKeptDownloadsState();  // tests

constexpr std::size_t keptDownloadsLimit = 200;  // the newest are kept, older ones deleted

// $XDG_DATA_HOME/meltrix/downloads, else ~/.local/share/meltrix/downloads.
std::string keptDownloadsFolder();
// The index of the files this program kept there, oldest first (only those are ever trimmed).
std::string keptDownloadsIndexPath();
// The kept copies that still exist, newest first.
std::vector<std::string> keptDownloadPaths();
// True for the kept folder itself and anything in it: no dialog should start there.
bool inKeptDownloadsFolder(const std::string& path);
// "<identifier>_<YYYY-MM-DD_HH-MM-SS>[_partial].csv"; the identifier comes from the logger, so
// everything but letters, digits, '-', '_' and '.' becomes '_' and it never starts with a dot.
std::string keptDownloadFileName(const std::string& loggerId, int year, int month, int day, int hour,
                                 int minute, int second, bool partial = false);
// Writes the store atomically in the data file format into the folder (unless local.ini switched
// keeping off), names it in the index and trims the oldest indexed copies beyond the limit. True
// and the path on success; false with `error` set on failure; false with both empty when keeping
// is off. The partial form names a download that ended before all its records came.
bool keepDownload(std::string* path, std::string* error);
bool keepPartialDownload(std::string* path, std::string* error);

// The File menu's "Kept downloads": the newest kept copies, apart from the user's recent files.
constexpr int keptMenuItems = 10;
// "ROOM12  2024-02-29 08:05:09" for a kept file's name ("... (incomplete)" for a partial one);
// a name of another form is shown as it is.
std::string keptDownloadLabel(const std::string& fileName);
// Reads the index and labels, shows and hides the menu's items.
void updateKeptDownloadsMenu();
// Handler of each item: opens that copy, after asking about unsaved records.
void MMenuKeptDownloadCallBack(int menuBar, int menuItem, void* callbackData, int panel);
