#pragma once
// The File menu's "Recent files": the last data files saved or opened, newest first,
// remembered across runs in the user's config folder beside Vrel.ini.

#include <string>
#include <vector>

constexpr int maxRecentFiles = 8;

struct RecentFilesState {
    std::vector<std::string> paths;  // newest first, at most maxRecentFiles
};
extern RecentFilesState recentFiles;
void resetRecentFilesState();  // tests

std::string recentFilesPath();
// Reads the remembered list and shows it in the menu.
void loadRecentFiles();
// Puts `path` first (once), saves the list and updates the menu.
void addRecentFile(const std::string& path);
void removeRecentFile(const std::string& path);
// Labels, shows and hides the menu's items for the list.
void updateRecentFilesMenu();
// Handler of each recent item: opens that file, after asking about unsaved records.
void MMenuRecentFileCallBack(int menuBar, int menuItem, void* callbackData, int panel);
