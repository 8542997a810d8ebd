// The recent files list and its submenu.

#include "files/RecentFiles.h"

#include <algorithm>
#include <fstream>

#include "files/DataFile.h"
#include "layout/Layout.h"
#include "platform/Ui.h"
#include "state/AppState.h"

// Keeps a short list of file paths in memory, mirrors it to a text file and shows it in the menu.
// Adding or removing a path changes the list first, then saves it, then refreshes the menu from
// it; loading refreshes without saving. A click goes the other way, from menu item to list index
// to path.
RecentFilesState recentFiles;

void resetRecentFilesState() {
    recentFiles = RecentFilesState{};
}

namespace {

void saveRecentFiles() {
    std::string text;
    for (const std::string& path : recentFiles.paths) text += path + '\n';
    std::string error;
    // Losing the list is no reason to bother the user in the middle of a save.
    writeDataFileText(recentFilesPath(), text, &error);
}

// A menu text shows '&' only when doubled.
std::string menuText(int number, const std::string& path) {
    // The '&' before the number stays single while those in the path are doubled: item 1 for
    // "/a&b" reads "&1  /a&&b".
    std::string text = "&" + std::to_string(number) + "  ";
    for (char c : path) {
        text += c;
        if (c == '&') text += '&';
    }
    return text;
}

}  // namespace

std::string recentFilesPath() {
    return ui::MakePathname(ui::UserConfigDir(), "RecentFiles.txt");
}

void loadRecentFiles() {
    recentFiles.paths.clear();
    std::ifstream in(recentFilesPath());
    std::string line;
    while (std::getline(in, line) && static_cast<int>(recentFiles.paths.size()) < maxRecentFiles) {
        // Blank lines and lines that are not absolute paths are skipped and do not count towards
        // the limit.
        if (!line.empty() && line[0] == '/') recentFiles.paths.push_back(line);
    }
    updateRecentFilesMenu();
}

// The argument must not refer to an element of recentFiles.paths, because the erase shifts the
// elements before the insert reads it.
void addRecentFile(const std::string& path) {
    // A name with a line break cannot be stored one to a line; it simply is not remembered.
    if (path.empty() || path.find('\n') != std::string::npos) return;
    std::vector<std::string>& paths = recentFiles.paths;
    // Erasing first makes a known path move to the front, so re-adding one to a full list pushes
    // nothing out.
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
    paths.insert(paths.begin(), path);
    if (static_cast<int>(paths.size()) > maxRecentFiles) paths.resize(maxRecentFiles);
    saveRecentFiles();
    updateRecentFilesMenu();
}

void removeRecentFile(const std::string& path) {
    std::vector<std::string>& paths = recentFiles.paths;
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
    saveRecentFiles();
    updateRecentFilesMenu();
}

void updateRecentFilesMenu() {
    const int bar = app.menuBar;
    // Without a menu bar the list still changes; the menu catches up at the next call.
    if (bar <= 0) return;
    ui::SetMenuItemDimmed(bar, layout::MENU_RECENT, recentFiles.paths.empty() ? 1 : 0);
    for (int i = 0; i < maxRecentFiles; ++i) {
        // Relies on the item identifiers running consecutively from MENU_RECENT_1. With 3 paths,
        // items 0 to 2 are labelled and shown and 3 to 7 hidden.
        const int item = layout::MENU_RECENT_1 + i;
        const bool used = i < static_cast<int>(recentFiles.paths.size());
        if (used) {
            ui::SetMenuItemName(bar, item, menuText(i + 1, recentFiles.paths[static_cast<std::size_t>(i)]));
        }
        ui::SetMenuItemVisible(bar, item, used ? 1 : 0);
    }
}

void MMenuRecentFileCallBack(int, int menuItem, void*, int) {
    const int index = menuItem - layout::MENU_RECENT_1;
    if (index < 0 || index >= static_cast<int>(recentFiles.paths.size())) return;
    // A copy, so the path stays valid even if the list changes before the file is opened.
    const std::string path = recentFiles.paths[static_cast<std::size_t>(index)];
    if (!confirmUnsavedRecords()) return;
    openDataFile(path);
}
