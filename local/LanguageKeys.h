/*
 * The table ties each text of the language file to its section, its length limit and, where the
 * text is kept, its slot in uiTexts. Table and store are parallel arrays: the entry at position i
 * owns uiTexts.texts[i], so one index serves both. The main-window loader in Local.cpp goes
 * through the table once per section, cuts each value to its capacity, puts it on the window where
 * it has a place there, and keeps it if it is marked stored. Later lookups go by key name alone,
 * without the section, so a name must not be stored twice.
 */
#pragma once
// Every key of the language file, section by section in the order the loaders read them, with
// the longest text each may hold. Stored keys live in uiTexts for the whole run and are cut to
// that length; the others are applied to a window when read, and their limit is what the windows
// have room for.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// An entry is filled by position, so the order of the members is the order of the columns in
// kLanguageKeys. The two views own nothing; they point at string literals, which live as long as
// the program, and that lets storedIndex use them as map keys without copying.
struct LanguageKey {
    // Compared exactly with the names in kMainSections, including case and the blank in "Sensor
    // Name". An entry whose section is not in that list is skipped by the main-window loader.
    std::string_view section;
    // Stored keys are found by exact, case-sensitive match: uiText("cmdStop") finds its text,
    // uiText("CMDStop") finds no entry and reads as empty.
    std::string_view key;
    // The count is of UTF-8 characters as cutToCharacters sees them: "Größe" uses 5 of the
    // capacity although it takes 7 bytes. A buffer measured in bytes therefore needs more room
    // than this number. Longer texts are shortened without a message.
    std::size_t capacity;  // characters (not bytes)
    // True keeps the text in uiTexts, where uiText and setUiText reach it. False leaves the slot
    // empty and makes both treat the key as unknown. It does not decide whether the window shows
    // the text: Menu1 is stored and also applied to the menu bar, while MainTitle is applied and
    // then dropped.
    bool stored;
};

// The limit is applied to the text as it stands in the file, before a dialog item gets its
// ellipsis. A menu text of 29 characters can thus appear as 30 on the menu bar, while the stored
// copy keeps 29.
inline constexpr std::size_t kMenuTextCapacity = 29;
// This is the tightest limit in the table, so translations meet it first: a caption of 16
// characters loses its last one. It also covers entries outside [Commands], such as StatToggle,
// StatLimits and the two SleepMode texts.
inline constexpr std::size_t kButtonTextCapacity = 15;
// Window titles and section names in the table have the same limit but spell it as a plain 79.
// Changing this constant leaves them as they are.
inline constexpr std::size_t kMessageTextCapacity = 79;
// Equal to kMenuTextCapacity today but a separate constant, so labels and menu texts can get
// different limits without touching the entries.
inline constexpr std::size_t kNameTextCapacity = 29;
// Messages this program adds beyond the classic set name a cause and a remedy, so they are longer.
inline constexpr std::size_t kExplanationTextCapacity = 159;

// To add a stored text, give it a name no other stored entry has, because lookups ignore the
// section. "Unit" shows the limit of this: it stands under [Others] as stored and under
// [LoggerSetWindow] as not stored, so uiText("Unit") can mean just the first. Entries may be
// inserted anywhere, since positions are worked out from the table and not written down elsewhere
// in Local.cpp. The main-window loader fills a stored entry only if its section is listed in
// kMainSections.
inline constexpr LanguageKey kLanguageKeys[] = {
    // Main window: read once at start-up.
    {"MainWindow", "MainTitle", 79, false},
    {"MainWindow", "Menu1", kMenuTextCapacity, true},
    {"MainWindow", "Menu11", kMenuTextCapacity, true},
    {"MainWindow", "Menu12", kMenuTextCapacity, true},
    {"MainWindow", "Menu13", kMenuTextCapacity, true},
    {"MainWindow", "Menu14", kMenuTextCapacity, true},
    {"MainWindow", "Menu2", kMenuTextCapacity, true},
    {"MainWindow", "Menu21", kMenuTextCapacity, true},
    {"MainWindow", "Menu3", kMenuTextCapacity, true},
    {"MainWindow", "Menu31", kMenuTextCapacity, true},
    {"MainWindow", "Menu32", kMenuTextCapacity, true},
    {"MainWindow", "Menu4", kMenuTextCapacity, true},
    {"MainWindow", "Menu41", kMenuTextCapacity, true},
    {"MainWindow", "Menu42", kMenuTextCapacity, true},
    {"MainWindow", "Menu43", kMenuTextCapacity, true},
    {"MainWindow", "Menu5", kMenuTextCapacity, true},
    {"MainWindow", "Menu51", kMenuTextCapacity, true},
    {"MainWindow", "CMDGetID", kButtonTextCapacity, false},
    {"MainWindow", "TXTDate", kMenuTextCapacity, true},
    {"MainWindow", "TXTTime", kMenuTextCapacity, true},
    {"MainWindow", "GraphSectionName", 79, false},
    {"MainWindow", "CMDStart", kButtonTextCapacity, true},
    {"MainWindow", "CMDExit", kButtonTextCapacity, true},
    {"MainWindow", "cmdStop", kButtonTextCapacity, true},
    {"MainWindow", "MenuRecent", kMenuTextCapacity, true},
    {"MainWindow", "MenuExport", kMenuTextCapacity, true},

    {"Commands", "CMDOk", kButtonTextCapacity, true},
    {"Commands", "CMDCancel", kButtonTextCapacity, true},
    {"Commands", "CMDGo", kButtonTextCapacity, true},
    {"Commands", "CMDSave", kButtonTextCapacity, true},
    {"Commands", "CMDDiscard", kButtonTextCapacity, true},

    {"Message", "MSG1", kMessageTextCapacity, true},
    {"Message", "MSG2", kMessageTextCapacity, true},
    {"Message", "MSG3", kMessageTextCapacity, true},
    {"Message", "MSG4", kMessageTextCapacity, true},
    {"Message", "MSG5", kMessageTextCapacity, true},
    {"Message", "MSG6", kMessageTextCapacity, true},
    {"Message", "MSG7", kMessageTextCapacity, true},
    {"Message", "MSG8", kMessageTextCapacity, true},
    {"Message", "MSG9", kMessageTextCapacity, true},
    {"Message", "MSG10", kMessageTextCapacity, true},
    {"Message", "MSG11", kMessageTextCapacity, true},
    {"Message", "MSG12", kMessageTextCapacity, true},
    {"Message", "MSG13", kMessageTextCapacity, true},
    {"Message", "MSG14", kMessageTextCapacity, true},
    {"Message", "MSG15", kMessageTextCapacity, true},
    {"Message", "WARN1", kMessageTextCapacity, true},
    {"Message", "WARN2", kMessageTextCapacity, true},
    {"Message", "WARN3", kMessageTextCapacity, true},
    {"Message", "WARN4", kMessageTextCapacity, true},
    {"Message", "WARN5", kMessageTextCapacity, true},
    {"Message", "WARN6", kMessageTextCapacity, true},
    {"Message", "WARN7", kMessageTextCapacity, true},
    {"Message", "ERROR1", kMessageTextCapacity, true},
    {"Message", "ERRPortLost", kExplanationTextCapacity, true},
    {"Message", "ERRPortPermission", kExplanationTextCapacity, true},
    {"Message", "ERRPortHangUp", kExplanationTextCapacity, true},
    {"Message", "ERRPortBusy", kExplanationTextCapacity, true},
    {"Message", "ERRPortOpen", kExplanationTextCapacity, true},
    {"Message", "ERRPortAbsent", kExplanationTextCapacity, true},
    {"Message", "PortProcessId", kNameTextCapacity, true},
    {"Message", "MSGNoAnswer", kMessageTextCapacity, true},
    {"Message", "MSGReconnected", kMessageTextCapacity, true},
    {"Message", "MSGNoLogger", kMessageTextCapacity, true},
    {"Message", "PortAbsent", kNameTextCapacity, true},
    {"Message", "PortDevice", kNameTextCapacity, true},
    {"Message", "PortDescription", kNameTextCapacity, true},
    {"Message", "PortMaker", kNameTextCapacity, true},
    {"Message", "PortSerialNumber", kNameTextCapacity, true},
    {"Message", "PortById", kNameTextCapacity, true},
    {"Message", "ERRMemory", kExplanationTextCapacity, true},
    {"Message", "ERRPngSave", kExplanationTextCapacity, true},
    {"Message", "ERRFileMissing", kExplanationTextCapacity, true},
    {"Message", "ERRFilePermission", kExplanationTextCapacity, true},
    {"Message", "ERRFileNotRegular", kExplanationTextCapacity, true},
    {"Message", "ERRFileNoRecords", kExplanationTextCapacity, true},
    {"Message", "ERRFileRead", kExplanationTextCapacity, true},
    {"Message", "MSGDatesYMD", kExplanationTextCapacity, true},
    {"Message", "MSGDatesDMY", kExplanationTextCapacity, true},
    {"Message", "MSGDatesMDY", kExplanationTextCapacity, true},
    {"Message", "WARNStoreFull", kExplanationTextCapacity, true},
    {"Message", "WARNStoreFullTitle", kMessageTextCapacity, true},
    {"Message", "TXTRecordsKept", kMessageTextCapacity, true},
    {"Message", "TXTRecordsNotKept", kMessageTextCapacity, true},
    {"Message", "MSGNoRecords", kExplanationTextCapacity, true},
    {"Message", "ERRIdentifier", kExplanationTextCapacity, true},
    {"Message", "ERRDateTime", kExplanationTextCapacity, true},
    {"Message", "ERRIdEmpty", kExplanationTextCapacity, true},
    {"Message", "ERRIdLong", kExplanationTextCapacity, true},
    {"Message", "ERRIdBlank", kExplanationTextCapacity, true},
    {"Message", "ERRIdControl", kExplanationTextCapacity, true},
    {"Message", "ERRIdNotAscii", kExplanationTextCapacity, true},
    {"Message", "ERRDateForm", kExplanationTextCapacity, true},
    {"Message", "ERRDateMonth", kExplanationTextCapacity, true},
    {"Message", "ERRDateDay", kExplanationTextCapacity, true},
    {"Message", "ERRTimeForm", kExplanationTextCapacity, true},
    {"Message", "ERRTimeHour", kExplanationTextCapacity, true},
    {"Message", "ERRTimeMinute", kExplanationTextCapacity, true},
    {"Message", "ERRTimeSecond", kExplanationTextCapacity, true},
    {"Message", "ASKUnsaved", kExplanationTextCapacity, true},
    {"Message", "WARNNoLogger", kExplanationTextCapacity, true},
    {"Message", "WARNNotKept", kExplanationTextCapacity, true},
    {"Message", "MSGNoRecordsToPrint", kExplanationTextCapacity, true},
    {"Message", "MSGExported", kExplanationTextCapacity, true},
    {"Message", "WARNExport", kExplanationTextCapacity, true},
    {"Message", "WARNExportEmpty", kExplanationTextCapacity, true},

    {"Others", "File", kNameTextCapacity, true},
    {"Others", "Notes", kNameTextCapacity, true},
    {"Others", "Records", kNameTextCapacity, true},
    {"Others", "Points", kNameTextCapacity, true},
    {"Others", "Index", kNameTextCapacity, true},
    {"Others", "Version", kNameTextCapacity, true},
    {"Others", "DegreeC", kNameTextCapacity, true},
    {"Others", "DegreeF", kNameTextCapacity, true},
    {"Others", "Unit", kNameTextCapacity, true},
    {"Others", "Rate", kNameTextCapacity, true},
    {"Others", "Unit2", kNameTextCapacity, true},
    {"Others", "Unit1", kNameTextCapacity, true},
    {"Others", "PrintedOn", kNameTextCapacity, true},
    {"Others", "PageOf", kNameTextCapacity, true},
    // The statistics panel.
    {"Others", "StatToggle", kButtonTextCapacity, true},
    {"Others", "StatLimits", kButtonTextCapacity, true},
    {"Others", "StatRecords", kNameTextCapacity, true},
    {"Others", "StatMinimum", kNameTextCapacity, true},
    {"Others", "StatMaximum", kNameTextCapacity, true},
    {"Others", "StatMean", kNameTextCapacity, true},
    {"Others", "StatExcursions", kNameTextCapacity, true},
    {"Others", "StatFirstExcursion", kNameTextCapacity, true},
    {"Others", "StatNone", kNameTextCapacity, true},
    {"Others", "StatLimitsTitle", kNameTextCapacity, true},
    {"Others", "StatLimitsChannel", kNameTextCapacity, true},
    {"Others", "StatLimitsPrompt", kMessageTextCapacity, true},
    {"Others", "StatLimitsRefused", kExplanationTextCapacity, true},
    {"Others", "ExportTime", kNameTextCapacity, true},
    {"Others", "ExportChannel", kNameTextCapacity, true},
    {"Others", "ExportFileType", kNameTextCapacity, true},
    {"Others", "AboutTitle", kNameTextCapacity, true},
    {"Others", "AboutReadme", kNameTextCapacity, true},

    {"Sensor Name", "Sensor-1", kNameTextCapacity, true},
    {"Sensor Name", "Sensor-1-M", kNameTextCapacity, true},
    {"Sensor Name", "Sensor-1-I", kNameTextCapacity, true},
    {"Sensor Name", "Sensor-2", kNameTextCapacity, true},
    {"Sensor Name", "Sensor-2-M", kNameTextCapacity, true},
    {"Sensor Name", "Sensor-2-I", kNameTextCapacity, true},
    {"Sensor Name", "Sensor-3", kNameTextCapacity, true},
    {"Sensor Name", "Sensor-3-M", kNameTextCapacity, true},
    {"Sensor Name", "Sensor-3-I", kNameTextCapacity, true},
    {"Sensor Name", "Sensor-5", kNameTextCapacity, true},
    {"Sensor Name", "Sensor-5-M", kNameTextCapacity, true},
    {"Sensor Name", "Sensor-5-I", kNameTextCapacity, true},
    {"Sensor Name", "Sensor-7", kNameTextCapacity, true},
    {"Sensor Name", "Sensor-7-M", kNameTextCapacity, true},
    {"Sensor Name", "Sensor-7-I", kNameTextCapacity, true},

    // Dialogs: read each time the window opens.
    {"CommSetWindow", "CommSetTitle", 79, false},
    {"CommSetWindow", "CommSectionName", 79, false},
    {"CommSetWindow", "PortNo", kNameTextCapacity, false},
    {"CommSetWindow", "BaudRate", kNameTextCapacity, false},
    {"CommSetWindow", "DataBits", kNameTextCapacity, false},
    {"CommSetWindow", "Parity", kNameTextCapacity, false},
    {"CommSetWindow", "StopBits", kNameTextCapacity, false},

    {"LoggerSetWindow", "LoggerSetTitle", 79, false},
    {"LoggerSetWindow", "TabPage3", kNameTextCapacity, false},
    {"LoggerSetWindow", "LoggerSetSectionName", 79, false},
    {"LoggerSetWindow", "SamplePoints", kNameTextCapacity, false},
    {"LoggerSetWindow", "SampleRate", kNameTextCapacity, false},
    {"LoggerSetWindow", "StartMode", kNameTextCapacity, false},
    {"LoggerSetWindow", "StartDate", kNameTextCapacity, false},
    {"LoggerSetWindow", "StartTime", kNameTextCapacity, false},
    {"LoggerSetWindow", "Unit", kNameTextCapacity, false},
    {"LoggerSetWindow", "StartMode1", kNameTextCapacity, false},
    {"LoggerSetWindow", "StartMode2", kNameTextCapacity, false},
    {"LoggerSetWindow", "StartMode3", kNameTextCapacity, false},
    {"LoggerSetWindow", "StartMode4", kNameTextCapacity, false},
    {"LoggerSetWindow", "StartMode5", kNameTextCapacity, false},
    {"LoggerSetWindow", "ClockSetSectionName", 79, false},
    {"LoggerSetWindow", "LoggerDate", kNameTextCapacity, false},
    {"LoggerSetWindow", "LoggerTime", kNameTextCapacity, false},
    {"LoggerSetWindow", "TabPage1", kNameTextCapacity, false},
    {"LoggerSetWindow", "SleepSetSectionName", 79, false},
    {"LoggerSetWindow", "SleepMode1", kButtonTextCapacity, false},
    {"LoggerSetWindow", "SleepMode2", kButtonTextCapacity, false},
    {"LoggerSetWindow", "IDSetSectionName", 79, false},
    {"LoggerSetWindow", "Identifier", kNameTextCapacity, false},
    {"LoggerSetWindow", "TabPage2", kNameTextCapacity, false},
    {"LoggerSetWindow", "AlarmSetSectionName", 79, false},
    {"LoggerSetWindow", "HighAlarm", kNameTextCapacity, false},
    {"LoggerSetWindow", "LowAlarm", kNameTextCapacity, false},
    {"LoggerSetWindow", "DataSelSectionName", 79, false},

    {"TableWindow", "TableTitle", 79, false},
    {"TableWindow", "TableSectionName", 79, false},
    {"TableWindow", "Col3", kNameTextCapacity, false},
    {"TableWindow", "Col2", kNameTextCapacity, false},
    {"TableWindow", "Col1", kNameTextCapacity, false},
    {"TableWindow", "Col4", kNameTextCapacity, false},
    {"TableWindow", "Col5", kNameTextCapacity, false},
    {"TableWindow", "Col6", kNameTextCapacity, false},
};
// Also the "not found" answer of storedIndex: valid positions run from 0 to one less than this, so
// an index must be compared with it before it is used on either array. It follows the table by
// itself when entries are added or removed.
inline constexpr std::size_t kLanguageKeyCount = std::size(kLanguageKeys);

// The stored texts, one per entry of kLanguageKeys (entries that are not stored stay empty).
struct UiTexts {
    // Slots exist for entries that are not stored too, which wastes a few empty strings but lets
    // the table position be the index with no translation. An empty slot means there is no
    // translated text, and textOr then takes the English one. The array never moves, so a
    // reference from uiText stays valid, but the next load, setUiText or clearUiTexts changes the
    // text behind it.
    std::array<std::string, kLanguageKeyCount> texts;
    // uiText returns a reference, so a key without a slot needs a real, lasting string to refer
    // to, not a temporary. Being const, it also rules out assigning one UiTexts to another, so a
    // reset has to clear the texts one by one, as clearUiTexts does.
    const std::string empty;  // what unknown keys and blankSensorName read as
};
// Defined in Local.cpp. The order in which globals of different source files are constructed is
// not fixed, so do not read it from the constructor of another global. Access is not locked; code
// that loads or sets texts must not run alongside code that reads them in another thread.
extern UiTexts uiTexts;

// The capacity of a stored key; 0 for a key that is not stored.
std::size_t uiTextCapacity(std::string_view key);
// The first `characters` UTF-8 characters of text; a multi-byte character is never split.
std::string cutToCharacters(std::string_view text, std::size_t characters);
// Number of UTF-8 characters in text.
std::size_t countCharacters(std::string_view text);
