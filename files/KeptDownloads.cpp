// Keeping each completed download in the user's data folder.

#include "files/KeptDownloads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "data/Store.h"
#include "files/DataFile.h"
#include "link/Link.h"
#include "local/Local.h"
#include "platform/Ui.h"

KeptDownloadsState keptDownloads;

void resetKeptDownloadsState() {
    keptDownloads = KeptDownloadsState{};
}

namespace fs = std::filesystem;

namespace {

constexpr std::size_t idPartLimit = 40;

// Oldest first beyond the limit; only our own data files are touched.
void trimFolder(const fs::path& folder) {
    std::error_code ec;
    std::vector<std::pair<fs::file_time_type, fs::path>> files;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec) || entry.path().extension() != ".csv") continue;
        files.emplace_back(entry.last_write_time(ec), entry.path());
    }
    if (files.size() <= keptDownloadsLimit) return;
    std::sort(files.begin(), files.end());
    const std::size_t surplus = files.size() - keptDownloadsLimit;
    for (std::size_t i = 0; i < surplus; ++i) fs::remove(files[i].second, ec);
}

}  // namespace

std::string keptDownloadsFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // The XDG rules ignore a relative path here.
    if (dataHome != nullptr && dataHome[0] == '/') return std::string(dataHome) + "/meltrix/downloads";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share/meltrix/downloads";
}

std::string keptDownloadFileName(const std::string& loggerId, int year, int month, int day, int hour,
                                 int minute, int second) {
    std::string id;
    for (char c : loggerId) {
        if (id.size() == idPartLimit) break;
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.';
        id += plain ? c : '_';
    }
    if (!id.empty() && id[0] == '.') id[0] = '_';
    if (id.empty()) id = "logger";
    char when[40];
    std::snprintf(when, sizeof when, "_%04d-%02d-%02d_%02d-%02d-%02d", year, month, day, hour, minute,
                  second);
    return id + when + ".csv";
}

bool keepDownload(std::string* path, std::string* error) {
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
                                                  now.hour, now.minute, now.second);
    // Two downloads within one second must not overwrite each other.
    fs::path target = folder / name;
    for (int n = 2; fs::exists(target, ec) && n < 1000; ++n) {
        target = folder / (name.substr(0, name.size() - 4) + "-" + std::to_string(n) + ".csv");
    }
    std::string reason;
    if (!writeDataFileText(target.string(), formatDataFile(), &reason)) {
        *error = target.string() + ": " + reason;
        return false;
    }
    trimFolder(folder);
    *path = target.string();
    keptDownloads.lastKeptPath = *path;
    return true;
}
