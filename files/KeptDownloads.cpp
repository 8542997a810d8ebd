// Keeping each completed download in the user's data folder.

#include "files/KeptDownloads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "data/Store.h"
#include "files/DataFile.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "platform/AtomicFile.h"
#include "platform/Ui.h"
#include "state/AppState.h"

// Keeps an own copy of the downloaded records, separate from any file the user saves, and offers
// the newest copies in a menu. Keeping a download formats the store, writes it under a name made
// of the logger's identifier and the current time, and only then enters that name in an index file
// and trims the oldest. The index is the source for everything read back: the menu takes its paths
// from it, newest first, and turns each file name into a readable label. Names are built and taken
// apart here, so both sides must agree on the form.
KeptDownloadsState keptDownloads;

void resetKeptDownloadsState() {
    keptDownloads = KeptDownloadsState{};
}

namespace fs = std::filesystem;

namespace {

// In bytes. With the time (20), "_partial" (8), "-999" (4) and ".csv" (4), a name with a
// four-digit year stays within 76.
constexpr std::size_t idPartLimit = 40;

// Index names are joined to the folder and may be deleted, so a slash, which could lead elsewhere,
// is refused. The leading dot also shuts out "..", and the index file itself.
bool plainName(const std::string& name) {
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos;
}

// One name to a line, the last one with or without its line break. A repeated name keeps its
// first, older place.
std::vector<std::string> indexNames(const std::string& text) {
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string name = text.substr(pos, end - pos);
        if (plainName(name) && std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(std::move(name));
        }
        pos = end + 1;
    }
    return names;
}

// The index names every file this program kept, oldest first. Only those are ever deleted: the
// folder may also hold files a user saved there, and those are not ours to remove.
void recordAndTrim(const fs::path& folder, const std::string& kept) {
    // The list is changed as it stands in the file at that moment, so names another window has
    // added are not lost.
    atomicfile::update(keptDownloadsIndexPath(), [&](std::string& text) {
        std::vector<std::string> names = indexNames(text);
        std::error_code ec;
        // Copies the user deleted by hand leave the index, so they do not count against the limit.
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [&](const std::string& name) {
                                       // The new name is taken out too, so that adding it below
                                       // puts it at the newest end and never twice.
                                       return name == kept || !fs::is_regular_file(folder / name, ec);
                                   }),
                    names.end());
        names.push_back(kept);
        // The sizes are unsigned, so a plain subtraction would wrap below the limit. With 201
        // names the surplus is 1 and only names[0], the oldest, goes.
        const std::size_t surplus = names.size() > keptDownloadsLimit ? names.size() - keptDownloadsLimit : 0;
        for (std::size_t i = 0; i < surplus; ++i) fs::remove(folder / names[i], ec);
        names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(surplus));
        text.clear();
        for (const std::string& name : names) text += name + '\n';
    });
}

}  // namespace

std::string keptDownloadsFolder() {
    // An empty value has no leading slash either, so it falls through to HOME just like an unset
    // one.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // The XDG rules ignore a relative path here.
    if (dataHome != nullptr && dataHome[0] == '/') return std::string(dataHome) + "/meltrix/downloads";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share/meltrix/downloads";
}

std::string keptDownloadsIndexPath() {
    return keptDownloadsFolder() + "/.kept-index";
}

std::vector<std::string> keptDownloadPaths() {
    // With no index yet the stream yields empty text, and the result is an empty list.
    std::ifstream in(keptDownloadsIndexPath(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const fs::path folder = keptDownloadsFolder();
    std::vector<std::string> paths;
    std::error_code ec;
    const std::vector<std::string> names = indexNames(text);
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (fs::is_regular_file(folder / *name, ec)) paths.push_back((folder / *name).string());
    }
    return paths;
}

bool inKeptDownloadsFolder(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // Links and ".." are resolved on both sides, so another spelling of the same folder still
    // matches. The weak form also accepts a path whose last parts do not exist yet.
    const fs::path folder = fs::weakly_canonical(keptDownloadsFolder(), ec);
    fs::path candidate = fs::weakly_canonical(path, ec);
    if (ec) return false;
    // Climbing by whole components keeps a neighbour such as "downloads2" from matching
    // "downloads", as a text prefix would. The root is its own parent, so the loop must stop
    // there.
    for (; !candidate.empty() && candidate != candidate.root_path(); candidate = candidate.parent_path()) {
        if (candidate == folder) return true;
    }
    return false;
}

std::string keptDownloadFileName(const std::string& loggerId, int year, int month, int day, int hour,
                                 int minute, int second, bool partial) {
    std::string id;
    for (char c : loggerId) {
        if (id.size() == idPartLimit) break;
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.';
        id += plain ? c : '_';
    }
    // plainName refuses a leading dot, so such a file would never be listed or trimmed.
    if (!id.empty() && id[0] == '.') id[0] = '_';
    if (id.empty()) id = "logger";
    char when[40];
    // Always 20 characters for a four-digit year; labelOfStem relies on that length and on these
    // signs.
    std::snprintf(when, sizeof when, "_%04d-%02d-%02d_%02d-%02d-%02d", year, month, day, hour, minute,
                  second);
    return id + when + (partial ? "_partial" : "") + ".csv";
}

bool keepDownloadCopy(bool partial, std::string* path, std::string* error) {
    // Both are cleared first, so that false with an empty error can only mean that keeping is
    // switched off.
    path->clear();
    error->clear();
    if (!local.keepDownloads) return false;
    const fs::path folder = keptDownloadsFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        *error = folder.string() + ": " + ec.message();
        return false;
    }
    const ui::LocalDateTime now = ui::Now();
    const std::string name = keptDownloadFileName(store.recording.loggerId, now.year, now.month, now.day,
                                                  now.hour, now.minute, now.second, partial);
    // Two downloads within one second must not overwrite each other.
    fs::path target = folder / name;
    // The number goes before ".csv": "A_2024-02-29_08-05-09.csv" is followed by
    // "A_2024-02-29_08-05-09-2.csv". Stopping at 999 keeps it to the three digits
    // keptDownloadLabel accepts.
    for (int n = 2; fs::exists(target, ec) && n < 1000; ++n) {
        target = folder / (name.substr(0, name.size() - 4) + "-" + std::to_string(n) + ".csv");
    }
    std::string reason;
    if (!writeDataFileText(target.string(), formatDataFile(), &reason)) {
        *error = target.string() + ": " + reason;
        return false;
    }
    // Only after the write has succeeded, so a failed one never costs an older copy its place.
    recordAndTrim(folder, target.filename().string());
    *path = target.string();
    keptDownloads.lastKeptPath = *path;
    return true;
}

bool keepDownload(std::string* path, std::string* error) {
    return keepDownloadCopy(false, path, error);
}

bool keepPartialDownload(std::string* path, std::string* error) {
    return keepDownloadCopy(true, path, error);
}

namespace {

// "<id>_YYYY-MM-DD_HH-MM-SS[_partial]" as "<id>  YYYY-MM-DD HH:MM:SS[ (incomplete)]"; empty when
// the stem has another form.
std::string labelOfStem(std::string stem) {
    const std::string partialTag = "_partial";
    const bool partial = stem.size() > partialTag.size() &&
                         stem.compare(stem.size() - partialTag.size(), partialTag.size(), partialTag) == 0;
    if (partial) stem.resize(stem.size() - partialTag.size());
    constexpr std::size_t whenLength = 20;  // "_YYYY-MM-DD_HH-MM-SS"
    // The stem must be longer than the time part, so at least one character of identifier is left.
    if (stem.size() <= whenLength || stem[stem.size() - whenLength] != '_') return {};
    std::string when = stem.substr(stem.size() - whenLength + 1);
    // Only the form is checked, not the ranges: a month of 99 would pass.
    for (std::size_t i = 0; i < when.size(); ++i) {
        const bool digit = when[i] >= '0' && when[i] <= '9';
        const char sign = i == 10 ? '_' : '-';
        const bool signPlace = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
        if (signPlace ? when[i] != sign : !digit) return {};
    }
    when[10] = ' ';
    when[13] = ':';
    when[16] = ':';
    std::string label = stem.substr(0, stem.size() - whenLength) + "  " + when;
    if (partial) label += " " + textOr("TXTKeptIncomplete");
    return label;
}

}  // namespace

std::string keptDownloadLabel(const std::string& fileName) {
    std::string stem = fileName;
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".csv") == 0) stem.resize(stem.size() - 4);
    // The whole stem goes first because a plain time also ends like a copy number: cutting "-09"
    // from "ROOM12_2024-02-29_08-05-09" would spoil a good name.
    if (std::string label = labelOfStem(stem); !label.empty()) return label;
    // "-2" .. "-999" of a second copy within the same second.
    const std::size_t dash = stem.rfind('-');
    // A dash and at most three digits. "..._08-05-09-2" loses "-2" and is then labelled like the
    // first copy.
    if (dash != std::string::npos && dash + 1 < stem.size() && stem.size() - dash <= 4 &&
        stem.find_first_not_of("0123456789", dash + 1) == std::string::npos) {
        if (std::string label = labelOfStem(stem.substr(0, dash)); !label.empty()) return label;
    }
    return fileName;
}

namespace {

// A menu text shows '&' only when doubled.
std::string keptMenuText(int number, const std::string& label) {
    // The tenth item gets the key 0, as 10 % 10 is 0.
    std::string text = "&" + std::to_string(number % 10) + "  ";
    for (char c : label) {
        text += c;
        if (c == '&') text += '&';
    }
    return text;
}

}  // namespace

void updateKeptDownloadsMenu() {
    std::vector<std::string> paths = keptDownloadPaths();
    if (static_cast<int>(paths.size()) > keptMenuItems) paths.resize(keptMenuItems);
    // Stored even when there is no menu bar, and in the order of the items, since the handler
    // finds its path by the item's position.
    keptDownloads.menuPaths = paths;
    const int bar = app.menuBar;
    if (bar <= 0) return;
    ui::SetMenuItemDimmed(bar, layout::MENU_KEPT, paths.empty() ? 1 : 0);
    for (int i = 0; i < keptMenuItems; ++i) {
        const int item = layout::MENU_KEPT_1 + i;
        const bool used = i < static_cast<int>(paths.size());
        if (used) {
            const std::string name = fs::path(paths[static_cast<std::size_t>(i)]).filename().string();
            ui::SetMenuItemName(bar, item, keptMenuText(i + 1, keptDownloadLabel(name)));
        }
        ui::SetMenuItemVisible(bar, item, used ? 1 : 0);
    }
}

void MMenuKeptDownloadCallBack(int, int menuItem, void*, int) {
    const int index = menuItem - layout::MENU_KEPT_1;
    if (index < 0 || index >= static_cast<int>(keptDownloads.menuPaths.size())) return;
    // A copy, not a reference: rebuilding the menu while the question is open would replace the
    // list.
    const std::string path = keptDownloads.menuPaths[static_cast<std::size_t>(index)];
    if (!confirmUnsavedRecords()) return;
    openDataFile(path);
}
