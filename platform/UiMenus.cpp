// Menu bars: items addressed by number, their callbacks, names, shortcuts and mnemonics.

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "layout/PanelDefs.h"
#include "platform/QtText.h"
#include "platform/RunTimeParts.h"
#include "platform/UiRegistry.h"

namespace ui {

using namespace detail;
using qt::qs;
using qt::ss;

// Builds the table the other menu calls work on: item numbers lead to Qt actions, and callbacks
// are installed later under the same numbers. A click on an action comes back through
// TriggerMenuItem, which looks the callback up at that moment. Returns the new handle, -1 for an
// unknown panel or layout menu bar, or -2 when the panel has no such widget.
int LoadMenuBar(int panel, int layoutMenuBar) {
    Panel* p = findPanel(panel);
    const layout::qt::MenuBarDef* def = layout::qt::findMenuBarDef(layoutMenuBar);
    if (!p || !def) return -1;
    auto* bar = p->widget->findChild<QMenuBar*>(QString::fromLatin1(def->menuBarName));
    if (!bar) return -2;
    auto mb = std::make_unique<MenuBar>();
    mb->handle = newHandle();
    mb->panel = panel;
    int handle = mb->handle;
    for (const auto& item : def->items) {
        auto* action = p->widget->findChild<QAction*>(QString::fromLatin1(item.name));
        if (!action) {
            // A submenu is addressed through the action that opens it.
            auto* menu = p->widget->findChild<QMenu*>(QString::fromLatin1(item.name));
            if (menu) action = menu->menuAction();
        }
        if (!action) {
            // A missing item is reported and left out while the rest still load; later calls with
            // its number fail.
            wiringFault(std::string("no menu item \"") + item.name + "\"");
            continue;
        }
        mb->items[item.id] = action;
        int id = item.id;
        // The handle and number are captured, not the MenuBar itself. A click after DiscardPanel
        // has erased the menu bar then finds no entry, instead of a dangling pointer.
        QObject::connect(action, &QAction::triggered, action,
                         [handle, id]() { TriggerMenuItem(handle, id); });
    }
    bar->setVisible(true);
    reg().menuBars[handle] = std::move(mb);
    return handle;
}

// The item must have been loaded. Installing again replaces the earlier callback, and a null one
// counts as none.
int InstallMenuCallback(int menuBar, int menuItem, MenuCallback callback, void* callbackData) {
    auto it = reg().menuBars.find(menuBar);
    if (it == reg().menuBars.end() || !it->second->items.count(menuItem)) return -1;
    it->second->callbacks[menuItem] = {callback, callbackData};
    return 0;
}

// The whole text is replaced, mnemonic mark included, so a plain name has no mnemonic until
// AssignMenuMnemonics runs again.
int SetMenuItemName(int menuBar, int menuItem, const std::string& name) {
    auto it = reg().menuBars.find(menuBar);
    if (it == reg().menuBars.end()) return -1;
    auto item = it->second->items.find(menuItem);
    if (item == it->second->items.end() || !item->second) return -1;
    item->second->setText(qs(name));
    return 0;
}

std::string GetMenuItemName(int menuBar, int menuItem) {
    auto it = reg().menuBars.find(menuBar);
    if (it == reg().menuBars.end()) return {};
    auto item = it->second->items.find(menuItem);
    if (item == it->second->items.end() || !item->second) return {};
    return ss(item->second->text());
}

std::string GetMenuItemShortcut(int menuBar, int menuItem) {
    auto it = reg().menuBars.find(menuBar);
    if (it == reg().menuBars.end()) return {};
    auto item = it->second->items.find(menuItem);
    if (item == it->second->items.end() || !item->second) return {};
    return ss(item->second->shortcut().toString(QKeySequence::NativeText));
}

namespace {

// One group of siblings: a menu's items, or the titles of the menu bar.
void assignMnemonics(const QList<QAction*>& actions) {
    // The first pass collects the letters already marked anywhere in the group. Otherwise an early
    // item could take a letter that a later one has marked for itself.
    QString used;
    for (QAction* action : actions) {
        const QString text = action->text();
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        // A doubled "&&" is a literal ampersand and a trailing "&" marks nothing, so neither
        // claims a letter.
        if (at >= 0 && at + 1 < text.size() && text[at + 1] != QLatin1Char('&')) {
            used += text[at + 1].toLower();
        }
    }
    for (QAction* action : actions) {
        const QString text = action->text();
        if (action->isSeparator() || text.isEmpty() || text.contains(QLatin1Char('&'))) continue;
        // The first free letter is taken, without regard to case. "Save" becomes "&Save"; "Save
        // As" then finds S used and becomes "S&ave As". A text with no free letter stays unmarked.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isLetter() && !used.contains(text[i].toLower())) {
                used += text[i].toLower();
                action->setText(text.left(i) + QLatin1Char('&') + text.mid(i));
                break;
            }
        }
    }
}

// Each menu starts with a fresh set of letters, since only items of the same menu compete.
void assignMnemonicsBelow(QMenu* menu) {
    assignMnemonics(menu->actions());
    for (QAction* action : menu->actions()) {
        if (action->menu()) assignMnemonicsBelow(action->menu());
    }
}

}  // namespace

// Best run once the item names are final. Texts that already hold an "&" are left alone, so a
// second run keeps the marks of the first.
int AssignMenuMnemonics(int menuBar) {
    auto it = reg().menuBars.find(menuBar);
    if (it == reg().menuBars.end()) return -1;
    Panel* p = findPanel(it->second->panel);
    if (!p) return -1;
    auto* bar = p->widget->findChild<QMenuBar*>();
    if (!bar) return -2;
    assignMnemonics(bar->actions());
    for (QAction* action : bar->actions()) {
        if (action->menu()) assignMnemonicsBelow(action->menu());
    }
    return 0;
}

namespace {
bool opensSubmenu(const QPointer<QAction>& action) {
    return action && action->menu() != nullptr;
}
}  // namespace

// Returns how many items lack a callback, so it belongs after the InstallMenuCallback calls. With
// items 1, 2 and 3, where 3 opens a submenu and only 1 has a callback, the result is 1.
int CheckMenuCallbacks(int menuBar) {
    auto it = reg().menuBars.find(menuBar);
    if (it == reg().menuBars.end()) return -1;
    int missing = 0;
    for (const auto& [id, action] : it->second->items) {
        if (opensSubmenu(action)) continue;
        auto cb = it->second->callbacks.find(id);
        if (cb != it->second->callbacks.end() && cb->second.first) continue;
        ++missing;
        wiringFault("menu item " + std::to_string(id) + " (\"" + (action ? ss(action->objectName()) : "") +
                    "\") has no callback");
    }
    return missing;
}

// Returns 0 once the callback has run, whatever the callback itself returned, and -1 when there
// was none to run.
int TriggerMenuItem(int menuBar, int menuItem) {
    auto it = reg().menuBars.find(menuBar);
    if (it == reg().menuBars.end()) return -1;
    auto cb = it->second->callbacks.find(menuItem);
    if (cb == it->second->callbacks.end() || !cb->second.first) {
        auto item = it->second->items.find(menuItem);
        // Only a loaded item that should act is reported; unknown numbers and submenu titles just
        // give -1.
        if (item != it->second->items.end() && !opensSubmenu(item->second))
            wiringFault("menu item " + std::to_string(menuItem) + " has no callback");
        return -1;
    }
    int panel = it->second->panel;
    // The callback may discard its panel, and DiscardPanel erases this menu bar with it. Nothing
    // after this call may use the iterators.
    cb->second.first(menuBar, menuItem, cb->second.second, panel);
    return 0;
}

namespace {
// Reports no fault for an unknown number, which lets MenuItemExists probe freely. The result is
// also null when the action has been destroyed.
QAction* findMenuAction(int menuBar, int menuItem) {
    auto it = reg().menuBars.find(menuBar);
    if (it == reg().menuBars.end()) return nullptr;
    auto item = it->second->items.find(menuItem);
    return item == it->second->items.end() ? nullptr : item->second.data();
}
}  // namespace

int SetMenuItemVisible(int menuBar, int menuItem, int visible) {
    QAction* action = findMenuAction(menuBar, menuItem);
    if (!action) return -1;
    action->setVisible(visible != 0);
    return 0;
}

int SetMenuItemDimmed(int menuBar, int menuItem, int dimmed) {
    QAction* action = findMenuAction(menuBar, menuItem);
    if (!action) return -1;
    // A disabled action ignores its shortcut as well as clicks.
    action->setEnabled(dimmed == 0);
    return 0;
}

bool MenuItemExists(int menuBar, int menuItem) {
    return findMenuAction(menuBar, menuItem) != nullptr;
}

// False for an unknown item too, as is GetMenuItemDimmed; MenuItemExists tells the cases apart.
bool GetMenuItemVisible(int menuBar, int menuItem) {
    QAction* action = findMenuAction(menuBar, menuItem);
    return action && action->isVisible();
}

bool GetMenuItemDimmed(int menuBar, int menuItem) {
    QAction* action = findMenuAction(menuBar, menuItem);
    return action && !action->isEnabled();
}

}  // namespace ui
