// The window half of the toolkit for a program without windows (the command-line tool): no panel,
// menu or dialog ever exists, so each call fails cleanly as it does for panel 0. Pop-ups still go
// to the responder first (RunTime.cpp); here they end as if the user cancelled them.

#include <string>
#include <vector>

#include "platform/Background.h"
#include "platform/Chart.h"
#include "platform/RunTimeParts.h"
#include "platform/Table.h"
#include "platform/Ui.h"

namespace ui {
namespace {

// 0 is no panel; any other handle cannot have come from here and is a wiring fault.
int noPanel(int panel) {
    // Handle 0 skips the report and just gives -1. Handle 3 is first reported as "panel 3 is not
    // loaded", and gives the same -1 if wiringFault returns.
    if (panel != 0) detail::wiringFault("panel " + std::to_string(panel) + " is not loaded");
    return -1;
}

}  // namespace

namespace detail {

// The texts are dropped, not printed, so a message that ends here leaves no trace in the terminal.
int showMessage(const std::string&, const std::string&, const std::string&) {
    return -1;
}
int showChoice(const std::string&, const std::string&, const std::vector<std::string>& buttons) {
    // One past the last zero-based button: three buttons give 3, an empty list gives 0. A caller
    // must check the range before using the result as an index into the list.
    return static_cast<int>(buttons.size());
}
// The string behind the pointer is left as it was, so only the return code tells that there is no
// path to use. The form and the prompt below leave their outputs alone in the same way.
int showFileSelect(const PopupRequest&, std::string*) {
    return FILE_SELECT_CANCELLED;
}
int showForm(const std::string&, const std::string&, const std::vector<std::string>&,
             const std::vector<std::string>&, std::vector<FormRow>*) {
    return PROMPT_CANCELLED;
}
int showPrompt(const std::string&, const std::string&, int, std::string*) {
    return PROMPT_CANCELLED;
}

}  // namespace detail

bool RunTimeReady() {
    return detail::windowsReady();
}

// No handle comes in, so there is nothing to check. The -1 is not a null handle: passed on
// unchecked to DisplayPanel, it would be reported as a wiring fault, where 0 would not.
int LoadPanel(int, int) {
    return -1;
}
int DisplayPanel(int panel) {
    return noPanel(panel);
}
int HidePanel(int panel) {
    return noPanel(panel);
}
int DiscardPanel(int panel) {
    return noPanel(panel);
}
// The yes/no questions skip noPanel, so a caller may probe any handle without raising a fault.
bool PanelExists(int) {
    return false;
}
bool ControlExists(int, int) {
    return false;
}
bool PanelVisible(int) {
    return false;
}
int SavePanelScreenshot(int panel, const std::string&) {
    return noPanel(panel);
}
int SetPanelTitle(int panel, const std::string&) {
    return noPanel(panel);
}
int SetFileDropHandler(int panel, std::function<void(const std::string&)>) {
    return noPanel(panel);
}
std::string GetPanelTitle(int panel) {
    // Called only for its check of the handle; the -1 is dropped. The caller gets an empty string,
    // which it cannot tell from an empty title.
    noPanel(panel);
    return {};
}
// The int behind the pointer is not written, so the caller must look at the -1 before using it as
// a handle.
int GetPanelHandleFromTabPage(int panel, int, int, int*) {
    return noPanel(panel);
}
int SetTabPageLabel(int panel, int, int, const std::string&) {
    return noPanel(panel);
}
std::string GetTabPageLabel(int panel, int, int) {
    noPanel(panel);
    return {};
}
int SetActiveTabPage(int panel, int, int) {
    return noPanel(panel);
}
// The callback and its data pointer are not kept, so nothing is called back later and the caller
// still owns the data.
int InstallPanelCallback(int panel, PanelCallback, void*) {
    return noPanel(panel);
}
int InstallCtrlCallback(int panel, int, CtrlCallback, void*) {
    return noPanel(panel);
}
int SavePanelState(int panel, const std::string&, int) {
    return noPanel(panel);
}
int RecallPanelState(int panel, const std::string&, int) {
    return noPanel(panel);
}

int LoadMenuBar(int panel, int) {
    return noPanel(panel);
}
// Menu bar handles go through the same check as panels, so a nonzero one is reported as a panel
// too.
int InstallMenuCallback(int menuBar, int, MenuCallback, void*) {
    return noPanel(menuBar);
}
int SetMenuItemName(int menuBar, int, const std::string&) {
    return noPanel(menuBar);
}
std::string GetMenuItemName(int menuBar, int) {
    noPanel(menuBar);
    return {};
}
int TriggerMenuItem(int menuBar, int) {
    return noPanel(menuBar);
}
int CheckMenuCallbacks(int menuBar) {
    // The handle is still checked, but the result is 0 and not -1, unlike the other menu calls
    // that return an int.
    noPanel(menuBar);
    return 0;
}
int SetMenuItemVisible(int menuBar, int, int) {
    return noPanel(menuBar);
}
int SetMenuItemDimmed(int menuBar, int, int) {
    return noPanel(menuBar);
}
bool GetMenuItemVisible(int, int) {
    return false;
}
bool GetMenuItemDimmed(int, int) {
    return false;
}
std::string GetMenuItemShortcut(int, int) {
    return {};
}
int AssignMenuMnemonics(int menuBar) {
    return noPanel(menuBar);
}
bool MenuItemExists(int, int) {
    return false;
}

int SetCtrlVal(int panel, int, int) {
    return noPanel(panel);
}
int SetCtrlVal(int panel, int, double) {
    return noPanel(panel);
}
int SetCtrlVal(int panel, int, const std::string&) {
    return noPanel(panel);
}
// The pointer is never read, so even a null one builds no string.
int SetCtrlVal(int panel, int, const char*) {
    return noPanel(panel);
}
// None of the getters here writes its output: a variable set to 5 before the call still holds 5
// after it, and -1 is the only sign of that.
int GetCtrlVal(int panel, int, int*) {
    return noPanel(panel);
}
int GetCtrlVal(int panel, int, double*) {
    return noPanel(panel);
}
int GetCtrlVal(int panel, int, std::string*) {
    return noPanel(panel);
}
int SetCtrlGrid(int panel, int, const std::vector<GridRow>&) {
    return noPanel(panel);
}
int SetCtrlAttribute(int panel, int, Attr, int) {
    return noPanel(panel);
}
int SetCtrlAttribute(int panel, int, Attr, const std::string&) {
    return noPanel(panel);
}
int GetCtrlAttribute(int panel, int, Attr, int*) {
    return noPanel(panel);
}
int GetCtrlAttribute(int panel, int, Attr, std::string*) {
    return noPanel(panel);
}
int SetActiveCtrl(int panel, int) {
    return noPanel(panel);
}
// Without a keyboard of its own the tool names a key as it is written portably.
std::string KeyText(const std::string& key) {
    return key;
}
int SetCtrlToolTip(int panel, int, const std::string&) {
    return noPanel(panel);
}
std::string GetCtrlToolTip(int panel, int) {
    noPanel(panel);
    return {};
}
int ReplaceListItem(int panel, int, int, const std::string&, int) {
    return noPanel(panel);
}
int DeleteListItem(int panel, int, int, int) {
    return noPanel(panel);
}
// The count is not set to 0, so a loop over the items must test the return value first.
int GetNumListItems(int panel, int, int*) {
    return noPanel(panel);
}
int GetListItem(int panel, int, int, std::string*, int*) {
    return noPanel(panel);
}

int SetChartCaption(int panel, int, const std::string&) {
    return noPanel(panel);
}
int SetChartIdleText(int panel, int, const std::string&) {
    return noPanel(panel);
}
int SetTableColumnLabel(int panel, int, int, const std::string&) {
    return noPanel(panel);
}

// The text is not kept, so reading the clipboard after setting it still gives an empty string.
void SetClipboardText(const std::string&) {}
std::string GetClipboardText() {
    return {};
}
bool OpenDocument(const std::string&) {
    return false;
}

// No window to show progress in: the work runs here, and the terminal shows what the tool says.
bool RunWithProgress(const std::string&, const std::string&, const std::string&,
                     const std::function<void(BackgroundTask& task)>& work) {
    // The task lives on this stack frame, so work must not keep a reference to it after returning.
    // The call blocks until work ends, and an exception from it goes straight to the caller.
    BackgroundTask task;
    work(task);
    // Asked only once work has returned: false means a cancel was requested by then, not that the
    // work failed. Work has to report its own errors some other way.
    return !task.cancelRequested();
}

}  // namespace ui
