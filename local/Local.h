#pragma once
// Local settings (local.ini), the language file and the window texts taken from it.

#include <cstdint>
#include <string>
#include <string_view>

struct LocalSettings {
    std::string fileOpenPath;      // up to 259 characters
    std::string fileSavePath;      // up to 259 characters
    uint8_t dateFormat = 0;        // 2 Y-M-D, 1 D-M-Y, 0 M-D-Y
    uint8_t defaultUnit = 0;       // 0 metric, 1 imperial
    std::string languageFileName;  // up to 19 characters
    bool keepDownloads = true;     // KeepDownloads: a copy of every completed download
    std::string localIniPath;
    std::string userIniPath;  // the user's own local.ini read over it; empty when none
    std::string languageFilePath;
};
extern LocalSettings local;

void localInit();
void localized();
// The language file's texts: stored for uiText and put on the main window `panel` and its
// `menuBar`. The windows are their owners'; each hands its own handles in.
void localMainWindow(int panel, int menuBar);
// A dialog's texts, read afresh from the language file each time it opens.
void localCommSetWindow(int portPanel);
// The logger settings dialog and its three tab pages; the start modes beyond the first three
// follow the model and whether its firmware starts on an alarm.
void localLoggerSetWindow(int loggerSetPanel, int deviceType, bool firmwareAlarmStart);
// The data table, its value columns titled after the channels of `deviceType` and their units.
void localTableWindow(int tablePanel, int deviceType, bool imperial);

// A stored language text by key ("MSG3", "Sensor-1", "CMDStart", ...); empty when not loaded.
// "blankSensorName" is always empty.
const std::string& uiText(std::string_view key);
// Replaces a stored text (tests, and the loader); cut to the key's capacity.
void setUiText(std::string_view key, std::string_view text);
void clearUiTexts();

// A language text, or its English words from lang/english.lng (built into the program) when the
// loaded language file lacks the key: older language files do not have the texts added since.
std::string textOr(std::string_view key);
// The English words of a key as lang/english.lng has them; empty for a key it does not have.
const std::string& englishText(std::string_view key);
// Called with a key english.lng does not have; tests make it fail the test.
void setUnknownTextKeyHandler(void (*handler)(std::string_view key));
