// Local settings (local.ini), the stored language texts and the main window's texts.

#include "local/Local.h"

#include <filesystem>
#include <unordered_map>

#include "layout/Layout.h"
#include "local/EnglishTexts.h"
#include "local/LanguageKeys.h"
#include "local/LocalLoad.h"
#include "platform/Chart.h"
#include "platform/Ini.h"
#include "platform/Translations.h"
#include "platform/Ui.h"

// Shared state of the whole file: the settings are filled from the ini files, the texts from the
// language file. The texts lie at the same positions as their keys in kLanguageKeys.
LocalSettings local;
UiTexts uiTexts;

namespace {

// Both limits count characters, not bytes, because they are handed to cutToCharacters.
constexpr std::size_t kPathCapacity = 259;
constexpr std::size_t kLanguageFileNameCapacity = 19;

// The popup gets the path of local.ini, for failures of the language file too. It reads the shared
// setting, so localizedFrom records the path before it tries to read.
void localError(const char* message) {
    ui::MessagePopup(local.localIniPath, message);
}

// Position of a stored key in kLanguageKeys, or kLanguageKeyCount. Looked up for every text a
// panel shows, some of them once a reading, so not by walking the whole list.
std::size_t storedIndex(std::string_view key) {
    // Built on the first call and kept. The map holds views of the key texts in kLanguageKeys, so
    // that table must stay in place and unchanged.
    static const std::unordered_map<std::string_view, std::size_t> index = [] {
        std::unordered_map<std::string_view, std::size_t> m;
        for (std::size_t i = 0; i < kLanguageKeyCount; ++i) {
            // Keys that are not stored are left out, so a lookup answers for them as it does for
            // unknown keys. emplace does not overwrite an entry that is already there.
            if (kLanguageKeys[i].stored) m.emplace(kLanguageKeys[i].key, i);  // the first one counts
        }
        return m;
    }();
    const auto found = index.find(key);
    return found == index.end() ? kLanguageKeyCount : found->second;
}

// How each main-window key that changes the window right away is applied.
// A DialogItem is a menu item that opens a dialog: it gets the ellipsis that says so.
enum class MainTarget { PanelTitle, MenuItem, DialogItem, Caption, ChartCaption, ChannelCaptions };
// Ties a language key to the part of the window that shows its text. The id is 0 where the target
// needs none: the panel title, and the channel captions, which work out their controls themselves.
struct MainWindowText {
    std::string_view key;
    MainTarget target;
    int id;  // menu item or control
};
// The search stops at the first row with the key, so a second row for the same key would never be
// applied.
constexpr MainWindowText kMainWindowTexts[] = {
    {"MainTitle", MainTarget::PanelTitle, 0},
    {"Menu1", MainTarget::MenuItem, layout::MENU_FILE_MENU},
    {"Menu11", MainTarget::DialogItem, layout::MENU_OPEN},
    {"Menu12", MainTarget::DialogItem, layout::MENU_SAVE},
    {"Menu13", MainTarget::DialogItem, layout::MENU_PRINT_PNG},
    {"Menu14", MainTarget::MenuItem, layout::MENU_EXIT},
    {"Menu2", MainTarget::MenuItem, layout::MENU_LOGGER_MENU},
    {"Menu21", MainTarget::MenuItem, layout::MENU_DOWNLOAD},
    {"Menu3", MainTarget::MenuItem, layout::MENU_SETTINGS_MENU},
    {"Menu31", MainTarget::DialogItem, layout::MENU_COMM_PORT},
    {"Menu32", MainTarget::DialogItem, layout::MENU_LOGGER},
    {"Menu4", MainTarget::MenuItem, layout::MENU_PRINT_MENU},
    {"Menu41", MainTarget::DialogItem, layout::MENU_PRINT_GRAPH},
    {"Menu42", MainTarget::DialogItem, layout::MENU_PRINT_WINDOW},
    {"Menu43", MainTarget::DialogItem, layout::MENU_PRINT_TABLE},
    {"Menu5", MainTarget::MenuItem, layout::MENU_HELP_MENU},
    {"Menu51", MainTarget::MenuItem, layout::MENU_ABOUT},
    {"MenuExport", MainTarget::DialogItem, layout::MENU_EXPORT},
    {"CMDGetID", MainTarget::Caption, layout::MONITOR_GET_ID},
    {"TXTDate", MainTarget::Caption, layout::MONITOR_DATE_DISPLAY},
    {"TXTTime", MainTarget::Caption, layout::MONITOR_TIME_DISPLAY},
    {"GraphSectionName", MainTarget::ChartCaption, layout::MONITOR_CHART},
    {"CMDStart", MainTarget::Caption, layout::MONITOR_START_BUTTON},
    {"CMDExit", MainTarget::Caption, layout::MONITOR_EXIT_BUTTON},
    {"MenuReport", MainTarget::DialogItem, layout::MENU_REPORT},
    {"MenuArchive", MainTarget::DialogItem, layout::MENU_ARCHIVE},
    {"MenuAuditTrail", MainTarget::DialogItem, layout::MENU_AUDIT},
    {"MenuSignReport", MainTarget::DialogItem, layout::MENU_SIGN_REPORT},
    {"MenuCompare", MainTarget::DialogItem, layout::MENU_COMPARE},
    {"MenuRecent", MainTarget::MenuItem, layout::MENU_RECENT},
    {"MenuKept", MainTarget::MenuItem, layout::MENU_KEPT},
    {"MenuView", MainTarget::MenuItem, layout::MENU_VIEW_MENU},
    {"MenuZoomIn", MainTarget::MenuItem, layout::MENU_ZOOM_IN},
    {"MenuZoomOut", MainTarget::MenuItem, layout::MENU_ZOOM_OUT},
    {"MenuZoomAll", MainTarget::MenuItem, layout::MENU_ZOOM_ALL},
    {"MenuZoomBack", MainTarget::MenuItem, layout::MENU_ZOOM_BACK},
    {"MenuShortcuts", MainTarget::DialogItem, layout::MENU_SHORTCUTS},
    {"MenuHandbook", MainTarget::MenuItem, layout::MENU_HANDBOOK},
    {"MenuTable", MainTarget::MenuItem, layout::MENU_DATA_TABLE},
    {"CMDEnd", MainTarget::Caption, layout::MONITOR_END_BUTTON},
    {"TXTChannel", MainTarget::ChannelCaptions, 0},
    {"TXTOffset", MainTarget::Caption, layout::MONITOR_CHART_OFFSET},
    {"TXTGain", MainTarget::Caption, layout::MONITOR_CHART_GAIN},
    {"TXTCursorDate", MainTarget::Caption, layout::MONITOR_READOUT_DATE},
    {"TXTCursorTime", MainTarget::Caption, layout::MONITOR_READOUT_TIME},
};

// Tooltips of the main window, by language key.
// A control that does what a menu item does names that item's shortcut.
struct MainWindowTip {
    const char* key;
    int control;
    int shortcutOf;  // menu item, 0 for none
};
// Unlike the captions, a key may stand in several rows here: every row is applied, which gives the
// five readouts and the five colour controls one shared tip each.
constexpr MainWindowTip kMainWindowTips[] = {
    {"TIPStart", layout::MONITOR_START_BUTTON, layout::MENU_DOWNLOAD},
    {"TIPEnd", layout::MONITOR_END_BUTTON, 0},
    {"TIPExit", layout::MONITOR_EXIT_BUTTON, layout::MENU_EXIT},
    {"TIPGetID", layout::MONITOR_GET_ID, 0},
    {"TIPTitle", layout::MONITOR_TITLE, 0},
    {"TIPIdDisplay", layout::MONITOR_ID_DISPLAY, 0},
    {"TIPStatus", layout::MONITOR_STATUS_DISPLAY, 0},
    {"TIPClockDate", layout::MONITOR_DATE_DISPLAY, 0},
    {"TIPClockTime", layout::MONITOR_TIME_DISPLAY, 0},
    {"TIPCursorDate", layout::MONITOR_READOUT_DATE, 0},
    {"TIPCursorTime", layout::MONITOR_READOUT_TIME, 0},
    {"TIPReadout", layout::MONITOR_READOUT_1, 0},
    {"TIPReadout", layout::MONITOR_READOUT_2, 0},
    {"TIPReadout", layout::MONITOR_READOUT_3, 0},
    {"TIPReadout", layout::MONITOR_READOUT_4, 0},
    {"TIPReadout", layout::MONITOR_READOUT_5, 0},
    {"TIPColour", layout::MONITOR_COLOUR_1, 0},
    {"TIPColour", layout::MONITOR_COLOUR_2, 0},
    {"TIPColour", layout::MONITOR_COLOUR_3, 0},
    {"TIPColour", layout::MONITOR_COLOUR_4, 0},
    {"TIPColour", layout::MONITOR_COLOUR_5, 0},
    {"TIPOffset", layout::MONITOR_CHART_OFFSET, 0},
    {"TIPGain", layout::MONITOR_CHART_GAIN, 0},
    {"TIPChart", layout::MONITOR_CHART, 0},
    {"TIPStatistics", layout::MONITOR_STATISTICS_TOGGLE, 0},
    {"TIPLimits", layout::MONITOR_LIMITS_BUTTON, 0},
};

// The main window's panel and menu bar.
struct MainWindow {
    int panel;
    int menuBar;
};

// Sends one text to its place in the window. A key without a row in the table changes nothing,
// which is normal for texts that are merely stored.
void applyMainWindowText(const MainWindow& window, std::string_view key, const std::string& text) {
    for (const MainWindowText& entry : kMainWindowTexts) {
        if (entry.key != key) {
            continue;
        }
        switch (entry.target) {
            case MainTarget::PanelTitle:
                ui::SetPanelTitle(window.panel, text);
                break;
            case MainTarget::MenuItem:
                ui::SetMenuItemName(window.menuBar, entry.id, text);
                break;
            case MainTarget::DialogItem:
                ui::SetMenuItemName(window.menuBar, entry.id, withEllipsis(text));
                break;
            case MainTarget::ChannelCaptions:
                for (int slot = 0; slot < 5; ++slot) {
                    // Needs the five readout ids to follow one another without a gap. "Channel"
                    // becomes "Channel 1" on the first and "Channel 5" on the last.
                    ui::SetCtrlAttribute(window.panel, layout::MONITOR_READOUT_1 + slot, ui::Attr::Caption,
                                         text + " " + std::to_string(slot + 1));
                }
                break;
            case MainTarget::Caption:
                ui::SetCtrlAttribute(window.panel, entry.id, ui::Attr::Caption, text);
                break;
            case MainTarget::ChartCaption:
                ui::SetChartCaption(window.panel, entry.id, text);
                break;
        }
        return;
    }
}

struct MainSection {
    std::string_view name;
    const char* itemsError;
};
// The sections loadMainWindowTexts reads, in this order. A key in kLanguageKeys whose section is
// not listed here is not loaded by it.
constexpr MainSection kMainSections[] = {
    {"MainWindow", "ERROR 611: Error reading [General] items !"},
    {"Commands", "ERROR 611: Error reading [General] items !"},
    {"Message", "ERROR 611: Error reading [General] items !"},
    {"Others", "ERROR 611: Error reading [General] items !"},
    {"Sensor Name", "ERROR 602: Error reading [General] items !"},
};

// Bytes of the form 10xxxxxx continue a UTF-8 character; counting and cutting both rest on telling
// them from the bytes that begin one.
bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

// "Open" becomes "Open…": the item opens a dialog. A translation that has its dots keeps them.
std::string withEllipsis(const std::string& text) {
    // The ellipsis character takes three bytes in UTF-8, just as three full stops do, so both
    // tests compare the last three bytes.
    const bool hasDots = (text.size() >= 3 && text.compare(text.size() - 3, 3, "...") == 0) ||
                         (text.size() >= 3 && text.compare(text.size() - 3, 3, "\xE2\x80\xA6") == 0);
    // An empty text stays empty, so a missing name does not turn into a lone ellipsis.
    return hasDots || text.empty() ? text : text + "\xE2\x80\xA6";
}

// ---- UTF-8 lengths -----------------------------------------------------------------------------

std::size_t countCharacters(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        count += isContinuationByte(c) ? 0 : 1;
    }
    return count;
}

// Cuts just before the byte that would begin one character too many, so a multi-byte character is
// never split. With a limit of 1, "äb" (three bytes) is cut at index 2 and leaves "ä". Text within
// the limit comes back whole.
std::string cutToCharacters(std::string_view text, std::size_t characters) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isContinuationByte(text[i])) {
            if (seen == characters) {
                return std::string(text.substr(0, i));
            }
            ++seen;
        }
    }
    return std::string(text);
}

// ---- local.ini ---------------------------------------------------------------------------------

void localInit() {
    // Defaults for the settings a file may leave out. Reading a file does not reset them, so this
    // has to run before localized; the paths and file names are not touched here.
    local.dateFormat = 0;
    local.defaultUnit = 0;
    local.keepDownloads = true;
}

std::vector<std::string> localIniCandidates() {
    const std::string programDir = ui::GetProjectDir();
    // An installed program lives in <prefix>/bin and cannot write there; its default settings
    // are installed to <prefix>/share/meltrix.
    const std::string installedDir =
        (std::filesystem::path(programDir) / ".." / "share" / "meltrix").lexically_normal().string();
    // The order is the precedence: localized takes the first file that exists, so one beside the
    // program wins over the installed one. The ".." is resolved in the text alone, "/usr/bin"
    // giving "/usr/share/meltrix", without following links on disk.
    return {ui::MakePathname(programDir, "local.ini"), ui::MakePathname(installedDir, "local.ini")};
}

// Where localized gets its list of places; pointing it at another function changes them. The list
// must never be empty, since its first entry is taken without a check.
std::vector<std::string> (*localIniLocations)() = &localIniCandidates;

std::string userLocalIniPath() {
    return ui::MakePathname(ui::UserConfigDir(), "local.ini");
}

namespace {

// The overload with an error code does not throw on file system errors; a path that is missing or
// cannot be examined counts as no file.
bool isFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Takes the [General] keys that the file holds; a missing key keeps its setting as it was.
void applyGeneral(const ini::IniFile& file) {
    if (const std::string* value = file.rawValue("General", "File Open Path")) {
        local.fileOpenPath = cutToCharacters(*value, kPathCapacity);
    }
    // Keeping is on unless switched off outright.
    if (const std::string* value = file.rawValue("General", "KeepDownloads")) {
        local.keepDownloads =
            !(*value == "0" || ui::CompareStringsIgnoreCase(*value, "no") ||
              ui::CompareStringsIgnoreCase(*value, "off") || ui::CompareStringsIgnoreCase(*value, "false"));
    }
    if (const std::string* value = file.rawValue("General", "File Save Path")) {
        local.fileSavePath = cutToCharacters(*value, kPathCapacity);
    }
    if (const std::string* value = file.rawValue("General", "Date Format")) {
        // Letter case does not matter. Any other value, an empty one included, selects 0, even if
        // an earlier file had set 1 or 2.
        local.dateFormat = ini::equalsIgnoreCase(*value, "Y-M-D")   ? 2
                           : ini::equalsIgnoreCase(*value, "D-M-Y") ? 1
                                                                    : 0;
    }
    if (const std::string* value = file.rawValue("General", "Default Unit")) {
        // A value other than METRIC gives 1, while a missing key leaves the unit as it was, which
        // is 0 after localInit.
        local.defaultUnit = ini::equalsIgnoreCase(*value, "METRIC") ? 0 : 1;
    }
    if (const std::string* value = file.rawValue("General", "Language File")) {
        local.languageFileName = cutToCharacters(*value, kLanguageFileNameCapacity);
    }
}

}  // namespace

// Reads the settings in two layers: one base file, then the user's own file over it. Both go
// through applyGeneral, so a key in the own file replaces the base value and a key it lacks leaves
// that value standing.
void localized() {
    const std::vector<std::string> candidates = localIniLocations();
    // If no candidate exists the first one is still tried, so the error popup has a definite path
    // to show.
    std::string chosen = candidates.front();
    for (const std::string& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::exists(candidate, error)) {
            chosen = candidate;
            break;
        }
    }
    localizedFrom(chosen);
    // The installed file belongs to root; a user changes language, date order or unit in an own
    // file that needs to hold only what differs.
    const std::string own = userLocalIniPath();
    // Must come after localizedFrom, which clears userIniPath and would overwrite the user's
    // values. Having no own file is normal and raises no error.
    if (isFile(own)) localizedOverFrom(own);
}

// Reads the base settings. Each of the three checks reports its own error and returns before
// applyGeneral, so after a failure the settings keep their values and only the two recorded paths
// have changed.
void localizedFrom(const std::string& path) {
    local.localIniPath = path;
    local.userIniPath.clear();
    ini::IniFile file;
    if (!file.readFromFile(path)) {
        localError("ERROR 601: Error reading ini file !");
        return;
    }
    if (file.numberOfSections() == 0) {
        localError("ERROR 603: Error reading ini sections !");
        return;
    }
    if (file.numberOfItems("General") == 0) {
        localError("ERROR 602: Error reading [General] items !");
        return;
    }
    applyGeneral(file);
}

// Reads a file over the settings already in force. It passes its own path to the popup, because
// localError would show the base file's.
void localizedOverFrom(const std::string& path) {
    local.userIniPath = path;
    ini::IniFile file;
    if (!file.readFromFile(path)) {
        ui::MessagePopup(path, "ERROR 601: Error reading ini file !");
        return;
    }
    // A file with only a [Ports] section is fine.
    applyGeneral(file);
}

// ---- stored texts ------------------------------------------------------------------------------

const std::string& uiText(std::string_view key) {
    // The result refers to the shared store, not to a copy: loading or clearing texts later
    // changes what a kept reference shows. Keys that are not stored share one empty string.
    std::size_t index = storedIndex(key);
    return index < kLanguageKeyCount ? uiTexts.texts[index] : uiTexts.empty;
}

// Keys that are not stored are ignored silently. Text longer than the key's capacity is cut,
// counted in characters.
void setUiText(std::string_view key, std::string_view text) {
    std::size_t index = storedIndex(key);
    if (index < kLanguageKeyCount) {
        uiTexts.texts[index] = cutToCharacters(text, kLanguageKeys[index].capacity);
    }
}

// Empties the texts but keeps their slots, since positions must go on matching kLanguageKeys.
// Afterwards textOr answers in English.
void clearUiTexts() {
    for (std::string& text : uiTexts.texts) {
        text.clear();
    }
}

// The limit is in characters; 0 means the key is not a stored one.
std::size_t uiTextCapacity(std::string_view key) {
    std::size_t index = storedIndex(key);
    return index < kLanguageKeyCount ? kLanguageKeys[index].capacity : 0;
}

// ---- the language file: main window and stored texts --------------------------------------------

void localMainWindow(int panel, int menuBar) {
    // A language file in the user's own settings folder comes first; otherwise it lies beside the
    // local.ini in use, which is next to the program unless only the installed one exists.
    if (!local.languageFileName.empty()) {
        const std::string own = ui::MakePathname(ui::UserConfigDir(), local.languageFileName);
        if (isFile(own)) {
            localMainWindowFrom(own, panel, menuBar);
            return;
        }
    }
    std::string directory = ui::GetProjectDir();
    if (!local.localIniPath.empty()) {
        // Uses the path localizedFrom recorded, so the settings have to be read before this for
        // the language file to be looked for beside them.
        directory = std::filesystem::path(local.localIniPath).parent_path().string();
    }
    localMainWindowFrom(ui::MakePathname(directory, local.languageFileName), panel, menuBar);
}

namespace {

// What the main window shows whether or not the language file could be read.
void applyMainWindowTipsAndMnemonics(const MainWindow& window) {
    // Qt's own dialogs speak the language of the file, or English when it names none; so do the
    // key names of the shortcuts below ("Strg+D" in German).
    ui::LoadToolkitTranslations(uiText("LanguageCode"));
    for (const MainWindowTip& tip : kMainWindowTips) {
        // The tip comes from the store the language file has just filled, with the English words
        // where it has none.
        std::string text = textOr(tip.key);
        if (tip.shortcutOf != 0) {
            const std::string shortcut = ui::GetMenuItemShortcut(window.menuBar, tip.shortcutOf);
            // An item without a shortcut adds no empty brackets. With one, "Exit" and "Ctrl+Q"
            // would give "Exit (Ctrl+Q)".
            if (!shortcut.empty()) text += " (" + shortcut + ")";
        }
        ui::SetCtrlToolTip(window.panel, tip.control, text);
    }
    // Comes after the menu items have their names, which loadMainWindowTexts sets from the
    // language file.
    ui::AssignMenuMnemonics(window.menuBar);
    ui::SetChartIdleText(window.panel, layout::MONITOR_CHART, textOr("MSGIdleChart"));
    // The fields without a label of their own, as a screen reader should call them.
    const std::pair<int, const char*> unlabelled[] = {{layout::MONITOR_ID_DISPLAY, "A11yIdentifier"},
                                                      {layout::MONITOR_STATUS_DISPLAY, "A11yStatus"},
                                                      {layout::MONITOR_MESSAGE_LINE, "A11yMessages"}};
    for (const auto& [control, key] : unlabelled) {
        ui::SetCtrlAttribute(window.panel, control, ui::Attr::AccessibleName, textOr(key));
    }
}

// Declared ahead because localMainWindowFrom calls it and its body follows further down.
void loadMainWindowTexts(const std::string& path, const MainWindow& window);

}  // namespace

// The texts are loaded first because the tips, the chart's idle text and the accessible names are
// looked up among them. The second step also runs when loading failed, and then uses what is
// stored already or English.
void localMainWindowFrom(const std::string& path, int panel, int menuBar) {
    const MainWindow window{panel, menuBar};
    loadMainWindowTexts(path, window);
    applyMainWindowTipsAndMnemonics(window);
}

namespace {

// Goes through the known keys section by section, shows each text in the window and stores those
// marked for it. An unreadable file, or one without sections, is reported and leaves both window
// and stored texts as they were.
void loadMainWindowTexts(const std::string& path, const MainWindow& window) {
    local.languageFilePath = path;
    ini::IniFile file;
    if (!file.readFromFile(path)) {
        localError("ERROR 610: Error reading ini file !");
        return;
    }
    if (file.numberOfSections() == 0) {
        localError("ERROR 612: Error reading ini sections !");
        return;
    }
    for (const MainSection& section : kMainSections) {
        if (file.numberOfItems(section.name) == 0) {
            localError(section.itemsError);
            // One empty or missing section does not stop the others. Its stored texts keep their
            // earlier values, as the loop below is skipped.
            continue;
        }
        // Walks the table rather than the file, so keys in the file that the program does not know
        // have no effect.
        for (std::size_t i = 0; i < kLanguageKeyCount; ++i) {
            const LanguageKey& entry = kLanguageKeys[i];
            if (entry.section != section.name) {
                continue;
            }
            const std::string* value = file.rawValue(section.name, entry.key);
            std::string text = value ? cutToCharacters(*value, entry.capacity) : std::string();
            if (value) {
                // Applied only when the file holds the key; otherwise the window keeps the caption
                // it has instead of losing it.
                applyMainWindowText(window, entry.key, text);
            }
            if (entry.stored) {
                // A stored key missing from the file is emptied here, so no text of an earlier
                // language remains and textOr falls back to English. The move comes last because
                // the window needed the text first.
                uiTexts.texts[i] = std::move(text);
            }
        }
    }
}

}  // namespace
// ---- English words -----------------------------------------------------------------------------

namespace {

// Called by englishText for a key it cannot find; null means nobody is told.
void (*unknownTextKey)(std::string_view) = nullptr;

}  // namespace

// Looks a key up in the built-in English language file, which is parsed once, on the first call.
// The caller need not name a section: they are searched in order, and the first that holds the key
// wins.
const std::string& englishText(std::string_view key) {
    static const ini::IniFile english = [] {
        ini::IniFile file;
        file.readFromString(kEnglishLanguageFile);
        return file;
    }();
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    for (const auto& section : english.sections()) {
        if (const std::string* value = english.rawValue(section.name, key)) return *value;
    }
    if (unknownTextKey) unknownTextKey(key);
    return none;
}

// The usual way to get a text for display. An empty text counts as missing, and so does a key that
// is not stored, so both get the English words. The result is a copy that later loading does not
// change.
std::string textOr(std::string_view key) {
    const std::string& text = uiText(key);
    return text.empty() ? englishText(key) : text;
}

// There is one handler at a time: a new one replaces the old, and null switches the notice off.
void setUnknownTextKeyHandler(void (*handler)(std::string_view key)) {
    unknownTextKey = handler;
}
