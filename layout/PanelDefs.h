#pragma once
// The panels of the layout resource as plain data: the objectName of every control id, timers, and
// tab pages that carry their own control ids. The forms that build them are in PanelForms.h, so
// a program without windows can read a saved panel state by these names.

#include <string>
#include <vector>

namespace layout::qt {

struct ControlDef {
    int id;
    const char* name;
};
struct TimerDef {
    int id;
    const char* name;
    int intervalMs;  // 0: created stopped, for the program to set its interval and start it
};
struct PageDef {
    int layoutPanel;       // the page's own panel id
    int ctrlEnd;           // its control ids run 1 .. ctrlEnd - 1, each one in controls
    const char* pageName;  // objectName of the page widget inside the tab control
    std::vector<ControlDef> controls;
};
struct PanelDef {
    int layoutPanel;
    int ctrlEnd;  // its control ids run 1 .. ctrlEnd - 1, each one in controls or timers
    bool dialog;  // dialog window rather than a main window
    std::vector<ControlDef> controls;
    std::vector<TimerDef> timers;
    std::vector<PageDef> pages;  // pages of the control named by pagesControl
    int pagesControl = 0;
};
struct MenuBarDef {
    int layoutMenuBar;
    const char* menuBarName;        // objectName of the QMenuBar inside the panel's window
    std::vector<ControlDef> items;  // objectNames of the QActions
};

// Every panel of the layout resource, the one list that loading and the wiring test walk.
const std::vector<const PanelDef*>& panelDefs();
const PanelDef* findPanelDef(int layoutPanel);
const MenuBarDef* findMenuBarDef(int layoutMenuBar);

// The logger settings dialog's lives in its own file, the others in PanelTable.cpp.
const PanelDef& monitorPanelDef();
const PanelDef& portPanelDef();
const PanelDef& tablePanelDef();
const PanelDef& loggerSetPanelDef();
const MenuBarDef& mainMenuBarDef();

// The values of a ring in list order, where they are fixed (the serial settings dialog's);
// nullptr otherwise. A saved panel state keeps a ring's list position.
// The serial dialog's port numbers run 1..portRingEntries, the serial layer's numbering.
constexpr int portRingEntries = 16;
const std::vector<int>* ringValues(int layoutPanel, const std::string& name);

}  // namespace layout::qt
