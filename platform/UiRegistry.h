#pragma once
// For the window half of the toolkit only: the registry of panel handles, control ids and menu
// bars that its files share, and the way from a handle to the widgets and callbacks behind it.

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "layout/PanelDefs.h"
#include "platform/ControlAdapters.h"
#include "platform/Ui.h"

namespace ui::detail {

struct Control {
    QPointer<QObject> object;  // widget, or timer
    QPointer<QLabel> caption;  // "<name>Caption" label, when the layout has one
    CtrlCallback callback = nullptr;
    void* callbackData = nullptr;
    std::unique_ptr<ControlAdapter> adapter;  // never null while object lives
};

struct Panel {
    int handle = 0;
    int layoutPanel = 0;
    int parent = 0;  // owning panel of a tab page
    QPointer<QWidget> widget;
    std::map<int, Control> controls;
    PanelCallback callback = nullptr;
    void* callbackData = nullptr;
    std::vector<int> pages;  // page handles, in tab order
    int pagesControl = 0;
};

struct MenuBar {
    int handle = 0;
    int panel = 0;
    std::map<int, QPointer<QAction>> items;
    std::map<int, std::pair<MenuCallback, void*>> callbacks;
};

struct Registry {
    std::map<int, std::unique_ptr<Panel>> panels;
    std::map<int, std::unique_ptr<MenuBar>> menuBars;
    int nextHandle = 1;
};

Registry& reg();
int newHandle();

// Widgets, dialogs and the clipboard need the widget application; a test may start the core one
// and must get a clean failure from them, never a crash.
bool widgetsReady();

// A loaded panel, or nullptr without a word (for handles that may be gone by design).
Panel* lookUpPanel(int handle);
// The same, but a handle other than 0 that is not loaded is a wiring fault; 0 is no panel (the
// command-line tool has none) and does nothing.
Panel* findPanel(int handle);
// A control whose object lives; an id the panel does not declare is a wiring fault.
Control* findControl(int panel, int control);
QWidget* widgetOfControl(Control* c);

// Runs a control's or panel's callback. Events of a panel already discarded reach none.
int invokeCtrl(int panel, int control, int event, int d1 = 0, int d2 = 0);
int invokePanel(int panel, int event, int d1 = 0, int d2 = 0);

// Registers the named controls of one panel (or tab page) found under `root`, each with its
// adapter and callbacks wired.
void resolveControls(Panel& p, QWidget* root, const std::vector<layout::qt::ControlDef>& defs);
// Focus, key, click and close events of a control (or, for control 0, of the panel's window)
// become callbacks.
void relayEvents(int panel, int control, QWidget* w);

}  // namespace ui::detail
