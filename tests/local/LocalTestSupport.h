#pragma once
// Helpers shared by the localization tests: a scratch folder, file writing and pop-up capture.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Ui.h"

namespace localtest {

// A fresh folder under the system temporary folder, removed with everything in it.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "meltrix-local-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot create a scratch folder";
        }
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string write(const std::string& name, const std::string& content) const {
        std::string target = file(name);
        std::ofstream(target, std::ios::binary) << content;
        return target;
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Answers every pop-up at once and keeps what was asked.
class PopupCapture {
  public:
    PopupCapture() {
        ui::SetPopupResponder([](const ui::PopupRequest&) { return ui::PopupAnswer{}; });
        ui::ClearPopupLog();
    }
    ~PopupCapture() {
        ui::SetPopupResponder({});
        ui::ClearPopupLog();
    }
    // "title | message" of every message pop-up so far, in order.
    std::vector<std::string> messages() const {
        std::vector<std::string> shown;
        for (const ui::PopupRequest& request : ui::PopupLog()) {
            if (request.kind == ui::PopupRequest::Kind::Message) {
                shown.push_back(request.title + " | " + request.message);
            }
        }
        return shown;
    }
};

}  // namespace localtest
