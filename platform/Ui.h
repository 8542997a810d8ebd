#pragma once
// The toolkit the program's logic is written against: panels and controls addressed by number,
// callbacks with event numbers, one event loop, modal pop-ups and a few date and path helpers.
// Implemented on Qt; no Qt type appears here, so the logic folders stay plain C++.
//
// Conventions: functions return 0 (or a handle > 0) on success and a negative value on failure.
// A panel handle or control id that does not exist is a failure, never a crash.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ui {

// Callback events.
enum : int {
    EVENT_COMMIT = 1,
    EVENT_VAL_CHANGED = 2,
    EVENT_LEFT_CLICK = 3,
    EVENT_KEYPRESS = 7,
    EVENT_GOT_FOCUS = 8,
    EVENT_LOST_FOCUS = 9,
    EVENT_CLOSE = 11,
    EVENT_TIMER_TICK = 15,
};

// Key code delivered with EVENT_KEYPRESS for function key F1; other keys arrive as their Qt key code.
constexpr int KEY_F1 = 0x1000;
// Key code delivered with EVENT_KEYPRESS for the desktop's copy shortcut (Ctrl+C). A table
// control hands it to its callback instead of copying one cell by itself.
constexpr int KEY_COPY = 0x1001;
// Key code delivered with EVENT_KEYPRESS for Escape. A window's panel callback hears it when no
// control took it; the window itself then does nothing more (no dialog's own reject).
constexpr int KEY_ESCAPE = 0x1002;

// Colours are 0xRRGGBB.
constexpr int COLOUR_BLACK = 0x000000;
constexpr int COLOUR_WHITE = 0xFFFFFF;
constexpr int COLOUR_YELLOW = 0xFFFF00;
constexpr int COLOUR_TRANSPARENT = 0x1000000;
constexpr int rgb(int r, int g, int b) {
    return ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

using CtrlCallback = int (*)(int panel, int control, int event, void* callbackData, int eventData1,
                             int eventData2);
using PanelCallback = int (*)(int panel, int event, void* callbackData, int eventData1, int eventData2);
using MenuCallback = void (*)(int menuBar, int menuItem, void* callbackData, int panel);

// ---- Run time -------------------------------------------------------------------------------

// Creates the application object (once) and puts LC_NUMERIC back to "C". 0 on success.
int InitRunTime(int argc, char** argv);
bool RunTimeReady();  // the widget run time is up
// The run time without widgets, for the command-line tool: timers, serial ports and files work;
// panels, dialogs, menus and the clipboard fail cleanly and pop-ups go only to the responder.
// Needs no display and no platform plugin. 0 on success.
int InitHeadlessRunTime(int argc, char** argv);
bool HeadlessRunTime();
// Dispatches events until QuitUserInterface; returns the code given to it. A quit that came
// while no loop ran (during a start-up pop-up) ends the next run at once, and until that run ends
// pop-ups return their cancel answer without showing.
int RunUserInterface();
void QuitUserInterface(int code);
// Runs pending events once (for long loops and tests).
void ProcessSystemEvents();
// Runs the event loop for up to `milliseconds`, returning early (true) once `until` holds.
bool ProcessEventsFor(int milliseconds, const std::function<bool()>& until = {});
// Like ProcessEventsFor, but sleeps between events instead of polling: for long waits.
bool WaitForEvents(int milliseconds, const std::function<bool()>& until);
// Runs fn once after `milliseconds` on the event loop.
void CallLater(int milliseconds, std::function<void()> fn);

// ---- Panels -------------------------------------------------------------------------------

// Builds a fresh widget tree of one layout panel (ids in layout/Layout.h). parentPanel 0 makes a
// top-level window. Returns a handle > 0, negative on failure.
int LoadPanel(int parentPanel, int layoutPanel);
int DisplayPanel(int panel);  // shows and raises
int HidePanel(int panel);
int DiscardPanel(int panel);
bool PanelExists(int panel);
// Whether a control id of the panel resolved to a widget or timer when it was loaded.
bool ControlExists(int panel, int control);
// A control id, tab page or menu item that resolves to nothing is a wiring fault: debug builds
// assert, release builds warn once on stderr; tests install a handler that fails the test.
using WiringFaultHandler = std::function<void(const std::string& what)>;
void SetWiringFaultHandler(WiringFaultHandler handler);  // empty restores the default
bool PanelVisible(int panel);
// Saves what the panel shows as an image file (format from the extension); 0 on success.
int SavePanelScreenshot(int panel, const std::string& path);
int SetPanelTitle(int panel, const std::string& title);
// A file dropped on the panel's window (from a file manager) is handed over by its path; only a
// local file is taken, the first of several. An empty handler stops taking drops.
int SetFileDropHandler(int panel, std::function<void(const std::string& path)> handler);
std::string GetPanelTitle(int panel);
// Handle of page `pageIndex` (0-based) of a tab control; the page's controls use its own ids.
int GetPanelHandleFromTabPage(int panel, int tabControl, int pageIndex, int* pageHandle);
int SetTabPageLabel(int panel, int tabControl, int pageIndex, const std::string& label);
std::string GetTabPageLabel(int panel, int tabControl, int pageIndex);
int SetActiveTabPage(int panel, int tabControl, int pageIndex);
int InstallPanelCallback(int panel, PanelCallback callback, void* callbackData);
int InstallCtrlCallback(int panel, int control, CtrlCallback callback, void* callbackData);
// Saves or restores the values of a panel's value controls under a state number in an ini file.
int SavePanelState(int panel, const std::string& file, int state);
int RecallPanelState(int panel, const std::string& file, int state);  // negative when none saved
// One control's value in a saved panel state, read without loading the panel (a program without
// windows): a number, or the value of a ring's saved entry. Negative when none is saved.
int GetSavedCtrlVal(const std::string& file, int state, int layoutPanel, int control, int* value);

// ---- Menu bar ------------------------------------------------------------------------------

int LoadMenuBar(int panel, int layoutMenuBar);  // attaches it to the panel; handle > 0
int InstallMenuCallback(int menuBar, int menuItem, MenuCallback callback, void* callbackData);
int SetMenuItemName(int menuBar, int menuItem, const std::string& name);
std::string GetMenuItemName(int menuBar, int menuItem);
// Runs a menu item as if the user chose it (tests, keyboard shortcuts go the same way). An item
// that does something but has no callback is a wiring fault.
int TriggerMenuItem(int menuBar, int menuItem);
// Every item of the bar that runs a command (not a submenu's title) has a callback: each one
// without is a wiring fault. Returns how many lack one.
int CheckMenuCallbacks(int menuBar);
// Shows (1) or hides (0) an item; dims (1) or enables (0) it.
int SetMenuItemVisible(int menuBar, int menuItem, int visible);
int SetMenuItemDimmed(int menuBar, int menuItem, int dimmed);
bool GetMenuItemVisible(int menuBar, int menuItem);
bool GetMenuItemDimmed(int menuBar, int menuItem);
// The item's keyboard shortcut as the user reads it ("Ctrl+D"); empty when it has none.
std::string GetMenuItemShortcut(int menuBar, int menuItem);
// Gives every menu title and item without a mnemonic one: the first letter of its text that no
// sibling uses yet. Items whose text already marks a letter with "&" keep it.
int AssignMenuMnemonics(int menuBar);
bool MenuItemExists(int menuBar, int menuItem);

// ---- Controls --------------------------------------------------------------------------------

// Values: text fields and labels take texts; numeric fields numbers; rings select the entry whose
// value matches; switches 0/1; colour controls 0xRRGGBB; indicators 0/1 (off/on).
// Setting a value never raises a callback.
int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, double value);
int SetCtrlVal(int panel, int control, const std::string& value);
int SetCtrlVal(int panel, int control, const char* value);
int GetCtrlVal(int panel, int control, int* value);
int GetCtrlVal(int panel, int control, double* value);
int GetCtrlVal(int panel, int control, std::string* value);

// A table of text cells (a text grid control). Its string value is the plain text: cells joined
// by tabs, rows by line breaks; its cells are set only here.
struct GridCell {
    std::string text;
    int colour = -1;  // 0xRRGGBB, or -1 for the text colour
    bool bold = false;
    bool alignRight = false;
    int span = 1;
    std::string spoken;  // what a screen reader says of the cell; empty: its text
};
struct GridRow {
    std::vector<GridCell> cells;
    bool flow = false;  // cells one after another across the width, outside the columns
};
int SetCtrlGrid(int panel, int control, const std::vector<GridRow>& rows);

enum class Attr {
    Caption,           // text: a button's text, else the control's caption label
    Dimmed,            // int 0/1: shown but not operable
    Visible,           // int 0/1
    BackgroundColour,  // int colour
    TextColour,        // int colour
    HighlightColour,   // int colour: frame drawn while the control has the focus
    TimerEnabled,      // int 0/1 (timer controls)
    TimerInterval,     // int milliseconds (timer controls)
    MaxTextLength,     // int (text fields)
    Precision,         // int: decimals shown by a numeric control
    AccessibleName,    // text: what a screen reader calls a control that has no label of its own
};
int SetCtrlAttribute(int panel, int control, Attr attribute, int value);
int SetCtrlAttribute(int panel, int control, Attr attribute, const std::string& value);
int GetCtrlAttribute(int panel, int control, Attr attribute, int* value);
int GetCtrlAttribute(int panel, int control, Attr attribute, std::string* value);
int SetActiveCtrl(int panel, int control);  // gives it the keyboard focus
// The text shown when the pointer rests on a control.
// A key's name as the user's keyboard and language call it ("Esc", "Enter"; "Strg+D" in German),
// from its portable name.
std::string KeyText(const std::string& key);
int SetCtrlToolTip(int panel, int control, const std::string& text);
std::string GetCtrlToolTip(int panel, int control);

// Ring (list) entries; index is 0-based. Replacing index == count appends.
int ReplaceListItem(int panel, int control, int index, const std::string& text, int value);
int DeleteListItem(int panel, int control, int index, int count);
int GetNumListItems(int panel, int control, int* count);
int GetListItem(int panel, int control, int index, std::string* text, int* value);

// ---- Pop-ups ---------------------------------------------------------------------------------

// Each label with a letter of its own to press with Alt ("&Save", "&Discard", "&Cancel"); labels
// that bring one keep it, and other labels take the first letter not yet taken.
std::vector<std::string> withMnemonics(const std::vector<std::string>& labels);

enum : int {
    FILE_SELECT_CANCELLED = 0,
    FILE_SELECT_EXISTING = 1,
    FILE_SELECT_NEW = 2,
    PROMPT_OK = 0,
    PROMPT_CANCELLED = -1,
};

// Modal box with a title, a message and OK.
int MessagePopup(const std::string& title, const std::string& message);
// Modal question with up to three buttons, captioned from left to right; returns the 1-based
// number of the button pressed. Closing the box (Escape, close box) counts as the last button.
int GenericMessagePopup(const std::string& title, const std::string& message,
                        const std::vector<std::string>& buttons);
// The same with the system's own words behind a details button.
int MessagePopup(const std::string& title, const std::string& message, const std::string& details);
// File dialog. Returns FILE_SELECT_* and the chosen path. `defaultName`, when given, is the file
// name the dialog offers in defaultDirectory.
int FileSelectPopup(const std::string& defaultDirectory, const std::string& defaultPattern,
                    const std::string& typeList, const std::string& title, bool saveDialog, std::string* path,
                    const std::string& defaultName = {});
// Text prompt with an answer of at most maxLength characters. PROMPT_OK or PROMPT_CANCELLED.
int PromptPopup(const std::string& title, const std::string& message, int maxLength, std::string* answer);

// One row of a form: a label, two fields and a choice that says whether the fields count.
struct FormRow {
    std::string label;
    std::string first;
    std::string second;
    int choice = 0;  // index into the form's choices; the fields are editable with choice 0 only
};
// A modal form of rows under two field titles; PROMPT_OK with the rows as edited, else
// PROMPT_CANCELLED and the rows unchanged.
int FormPopup(const std::string& title, const std::string& message,
              const std::vector<std::string>& fieldTitles, const std::vector<std::string>& choices,
              std::vector<FormRow>* rows);

// Every pop-up request is recorded. A responder, when installed, answers instead of a real modal
// dialog, so tests never block.
struct PopupRequest {
    enum class Kind { Message, FileSelect, Prompt, Print, Choice, Form };
    Kind kind = Kind::Message;
    std::string title;
    std::string message;
    std::string details;
    std::string defaultDirectory;
    std::string defaultName;
    std::string pattern;
    std::string typeList;
    bool saveDialog = false;
    int maxLength = 0;
    std::vector<std::string> buttons;  // a Choice's button captions, a Form's choices
    std::vector<std::string> fieldTitles;
    std::vector<FormRow> rows;  // a Form's rows as offered
};
struct PopupAnswer {
    PopupAnswer() = default;
    PopupAnswer(int r, std::string t = {}) : result(r), text(std::move(t)) {}
    int result = 0;             // FILE_SELECT_*, PROMPT_*, or a print result
    std::string text;           // chosen path or prompt answer
    std::vector<FormRow> rows;  // a Form's rows as edited
};
using PopupResponder = std::function<PopupAnswer(const PopupRequest&)>;
void SetPopupResponder(PopupResponder responder);  // empty: real dialogs
bool HasPopupResponder();
PopupAnswer AskResponder(const PopupRequest& request);  // for other platform files
const std::vector<PopupRequest>& PopupLog();
void ClearPopupLog();
void RecordPopup(const PopupRequest& request);

// ---- Clipboard --------------------------------------------------------------------------------

// Plain UTF-8 text to and from the desktop's clipboard.
void SetClipboardText(const std::string& text);
std::string GetClipboardText();

// ---- Dates, times, paths ---------------------------------------------------------------------

struct LocalDateTime {
    int year = 2010, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
LocalDateTime Now();
// Tests can pin the clock; an empty function restores the real one.
void SetClockOverride(std::function<LocalDateTime()> clock);
std::string DateStr();  // today as "MM-DD-YYYY"
std::string TimeStr();  // now as "HH:MM:SS"
// The PC's offset from UTC now, "+01:00" or "-05:30" (tm_gmtoff of the local time).
std::string UtcOffsetText();

std::string GetProjectDir();  // directory of the program
// Opens a document with the desktop's program for it; false when it does not exist or nothing opens it.
bool OpenDocument(const std::string& path);
std::string MakePathname(const std::string& directory, const std::string& fileName);
bool CompareStringsIgnoreCase(const std::string& a, const std::string& b);  // true when equal
// A directory where the user may write settings ($MELTRIX_CONFIG_DIR, else ~/.config/meltrix).
std::string UserConfigDir();
// The user's documents folder (XDG), else the home folder: where a save starts when the user has
// chosen no folder yet.
std::string UserDocumentsDir();

}  // namespace ui
