// The recent files list and its submenu.

#include "files/RecentFiles.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "files/DataFile.h"
#include "layout/Layout.h"
#include "platform/AtomicFile.h"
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

std::vector<std::string> parseRecentFiles(const std::string& text) {
    std::vector<std::string> paths;
    std::size_t pos = 0;
    while (pos < text.size() && static_cast<int>(paths.size()) < maxRecentFiles) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line[0] == '/' && std::find(paths.begin(), paths.end(), line) == paths.end()) {
            paths.push_back(line);
        }
        pos = end + 1;
    }
    return paths;
}

// Another program (the command-line tool, a second window) may have added entries since this
// one read the list: the change is made to the list as it stands in the file, under its lock.
void changeRecentFiles(const std::function<void(std::vector<std::string>&)>& change) {
    std::vector<std::string> paths;
    const atomicfile::Outcome outcome = atomicfile::update(recentFilesPath(), [&](std::string& text) {
        paths = parseRecentFiles(text);
        change(paths);
        text.clear();
        for (const std::string& path : paths) text += path + '\n';
    });
    // Losing the list is no reason to bother the user in the middle of a save.
    if (!outcome)
        change(recentFiles.paths);
    else
        recentFiles.paths = paths;
    updateRecentFilesMenu();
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
    std::ifstream in(recentFilesPath(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    recentFiles.paths = parseRecentFiles(text);
    updateRecentFilesMenu();
}

void addRecentFile(const std::string& path) {
    // A name with a line break cannot be stored one to a line; it simply is not remembered.
    if (path.empty() || path.find('\n') != std::string::npos) return;
    changeRecentFiles([&path](std::vector<std::string>& paths) {
        paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
        paths.insert(paths.begin(), path);
        if (static_cast<int>(paths.size()) > maxRecentFiles) paths.resize(maxRecentFiles);
    });
}

void removeRecentFile(const std::string& path) {
    changeRecentFiles([&path](std::vector<std::string>& paths) {
        paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
    });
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
