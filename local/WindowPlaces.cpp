#include "local/WindowPlaces.h"

#include "platform/AtomicFile.h"
#include "platform/Ini.h"
#include "platform/Ui.h"
#include "platform/WindowPlace.h"

namespace {
constexpr const char* section = "Windows";
}

std::string windowPlacesPath() {
    return ui::MakePathname(ui::UserConfigDir(), "windows.ini");
}

void restoreWindowPlace(int panel, const std::string& name) {
    // Once shown, a window keeps the place the user gave it in this run.
    if (!ui::WindowPlaceText(panel).empty()) return;
    ini::IniFile file;
    if (!file.readFromFile(windowPlacesPath())) return;
    if (const std::string* place = file.rawValue(section, name)) ui::RestoreWindowPlace(panel, *place);
}

bool keepWindowPlace(int panel, const std::string& name) {
    const std::string place = ui::WindowPlaceText(panel);
    if (place.empty()) return true;
    // Under the file's lock: two windows of the program closing at once both keep theirs.
    return static_cast<bool>(atomicfile::update(windowPlacesPath(), [&](std::string& text) {
        ini::IniFile file;
        file.readFromString(text);
        if (file.setValue(section, name, place)) text = file.toString();
    }));
}
