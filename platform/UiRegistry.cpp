// The registry of panel handles and control ids over widget trees built from the layout resource,
// with Qt events and signals translated into callbacks with event numbers.

#include "platform/UiRegistry.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>

#include "platform/QtAccess.h"
#include "platform/RunTimeParts.h"

namespace ui {
namespace detail {

Registry& reg() {
    static Registry r;
    return r;
}

int newHandle() {
    return reg().nextHandle++;
}

bool widgetsReady() {
    return windowsReady();
}

Panel* lookUpPanel(int handle) {
    auto it = reg().panels.find(handle);
    if (it == reg().panels.end() || !it->second->widget) return nullptr;
    return it->second.get();
}

Panel* findPanel(int handle) {
    Panel* p = lookUpPanel(handle);
    if (!p && handle != 0) wiringFault("panel " + std::to_string(handle) + " is not loaded");
    return p;
}

Control* findControl(int panel, int control) {
    Panel* p = findPanel(panel);
    if (!p) return nullptr;
    auto it = p->controls.find(control);
    if (it == p->controls.end()) {
        wiringFault("control " + std::to_string(control) + " of panel " + std::to_string(p->layoutPanel) +
                    " is not declared");
        return nullptr;
    }
    if (!it->second.object) return nullptr;
    return &it->second;
}

QWidget* widgetOfControl(Control* c) {
    return c ? c->adapter->widget() : nullptr;
}

// Events of a panel already discarded (its widgets go later, and say goodbye on the way) reach no
// callback and are no fault.
int invokeCtrl(int panel, int control, int event, int d1, int d2) {
    if (!lookUpPanel(panel)) return 0;
    Control* c = findControl(panel, control);
    if (!c || !c->callback) return 0;
    return c->callback(panel, control, event, c->callbackData, d1, d2);
}

int invokePanel(int panel, int event, int d1, int d2) {
    Panel* p = lookUpPanel(panel);
    if (!p || !p->callback) return 0;
    return p->callback(panel, event, p->callbackData, d1, d2);
}

namespace {

int keyCodeOf(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) return KEY_F1;
    if (e->matches(QKeySequence::Copy)) return KEY_COPY;
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) return KEY_ESCAPE;
    return e->key();
}

bool isEnterKey(const QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

// The layouts that hold `w`, innermost first.
bool layoutsHolding(QLayout* layout, const QWidget* w, std::vector<QLayout*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w || (item->layout() && layoutsHolding(item->layout(), w, out))) {
            out.push_back(layout);
            return true;
        }
    }
    return false;
}

void defaultButtonsIn(QLayout* layout, std::vector<QPushButton*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (auto* b = qobject_cast<QPushButton*>(item->widget()); b && b->isDefault() && b->isVisible()) {
            out.push_back(b);
        } else if (item->layout()) {
            defaultButtonsIn(item->layout(), out);
        }
    }
}

// Enter presses the push button that has the focus, else the default button (the OK) of the
// section the focus is in: the nearest layout around it that holds one. Where that layout holds
// several, or its button is dimmed, Enter does nothing rather than guess.
bool pressButtonForEnter(QWidget* window) {
    QWidget* focus = window->focusWidget();
    if (!focus) return false;
    if (auto* b = qobject_cast<QPushButton*>(focus)) {
        if (b->isEnabled()) b->click();
        return true;
    }
    for (QWidget* w = focus; w && w != window; w = w->parentWidget()) {
        QWidget* parent = w->parentWidget();
        if (!parent || !parent->layout()) continue;
        std::vector<QLayout*> chain;
        layoutsHolding(parent->layout(), w, chain);
        for (QLayout* layout : chain) {
            std::vector<QPushButton*> defaults;
            defaultButtonsIn(layout, defaults);
            if (defaults.empty()) continue;
            if (defaults.size() == 1 && defaults.front()->isEnabled()) defaults.front()->click();
            return true;
        }
    }
    return false;
}

// Turns focus, key, click and close events into callbacks.
class EventRelay : public QObject {
  public:
    EventRelay(int panel, int control, QObject* parent) : QObject(parent), panel_(panel), control_(control) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Close:
                if (control_ == 0) {
                    event->ignore();
                    invokePanel(panel_, EVENT_CLOSE);
                    return true;
                }
                break;
            case QEvent::KeyPress: {
                auto* ke = static_cast<QKeyEvent*>(event);
                if (control_ == 0) {
                    const int code = keyCodeOf(ke);
                    invokePanel(panel_, EVENT_KEYPRESS, code);
                    // The panel callback decides what Escape does (it may discard the window).
                    if (code == KEY_ESCAPE) return true;
                    auto* root = static_cast<QWidget*>(watched);
                    if (isEnterKey(ke) && root->isWindow() && pressButtonForEnter(root)) return true;
                } else if (ke->key() == Qt::Key_F1) {
                    invokeCtrl(panel_, control_, EVENT_KEYPRESS, KEY_F1);
                    return true;
                } else if (ke->matches(QKeySequence::Copy) && qobject_cast<QAbstractItemView*>(watched)) {
                    // A view would copy just its current cell; the program copies what it means.
                    invokeCtrl(panel_, control_, EVENT_KEYPRESS, KEY_COPY);
                    return true;
                } else {
                    invokeCtrl(panel_, control_, EVENT_KEYPRESS, keyCodeOf(ke));
                }
                break;
            }
            case QEvent::FocusIn:
                if (control_ != 0) invokeCtrl(panel_, control_, EVENT_GOT_FOCUS);
                break;
            case QEvent::FocusOut:
                if (control_ != 0) invokeCtrl(panel_, control_, EVENT_LOST_FOCUS);
                break;
            case QEvent::MouseButtonPress: {
                auto* me = static_cast<QMouseEvent*>(event);
                if (control_ != 0 && me->button() == Qt::LeftButton) {
                    invokeCtrl(panel_, control_, EVENT_LEFT_CLICK);
                }
                break;
            }
            default:
                break;
        }
        return false;
    }

  private:
    int panel_;
    int control_;
};

}  // namespace

void relayEvents(int panel, int control, QWidget* w) {
    w->installEventFilter(new EventRelay(panel, control, w));
}

void resolveControls(Panel& p, QWidget* root, const std::vector<layout::qt::ControlDef>& defs) {
    for (const auto& def : defs) {
        Control c;
        auto* w = root->findChild<QWidget*>(QString::fromLatin1(def.name));
        if (!w) {
            wiringFault(std::string("no widget \"") + def.name + "\" in panel " +
                        std::to_string(p.layoutPanel));
            continue;
        }
        c.object = w;
        c.caption = root->findChild<QLabel*>(QString::fromLatin1(def.name) + QStringLiteral("Caption"));
        // A screen reader names a control by its label (and the label's mnemonic moves to it).
        if (c.caption) {
            c.caption->setBuddy(w);
            w->setAccessibleName(c.caption->text().remove(QLatin1Char('&')));
        }
        c.adapter = makeControlAdapter(w);
        if (w->property("colourControl").toBool() || w->property("indicator").toBool()) applyColours(w);
        // Signals raised by programmatic changes are blocked in SetCtrlVal, so these are user actions.
        c.adapter->wire(p.handle, def.id);
        relayEvents(p.handle, def.id, w);
        p.controls[def.id] = std::move(c);
    }
}

}  // namespace detail

using namespace detail;

bool PanelExists(int panel) {
    return lookUpPanel(panel) != nullptr;
}

bool ControlExists(int panel, int control) {
    Panel* p = lookUpPanel(panel);
    if (!p) return false;
    auto it = p->controls.find(control);
    return it != p->controls.end() && it->second.object;
}

int InstallPanelCallback(int panel, PanelCallback callback, void* callbackData) {
    Panel* p = findPanel(panel);
    if (!p) return -1;
    p->callback = callback;
    p->callbackData = callbackData;
    return 0;
}

int InstallCtrlCallback(int panel, int control, CtrlCallback callback, void* callbackData) {
    Control* c = findControl(panel, control);
    if (!c) return -1;
    c->callback = callback;
    c->callbackData = callbackData;
    return 0;
}

// ---- Qt access ---------------------------------------------------------------------------------

namespace qt {

QWidget* panelWidget(int panel) {
    Panel* p = findPanel(panel);
    return p ? p->widget.data() : nullptr;
}

QWidget* widgetOf(int panel, int control) {
    return widgetOfControl(findControl(panel, control));
}

int panelLayoutId(int panel) {
    Panel* p = findPanel(panel);
    return p ? p->layoutPanel : 0;
}

int raiseCtrlEvent(int panel, int control, int event, int eventData1, int eventData2) {
    return invokeCtrl(panel, control, event, eventData1, eventData2);
}

int raisePanelEvent(int panel, int event, int eventData1, int eventData2) {
    return invokePanel(panel, event, eventData1, eventData2);
}

}  // namespace qt
}  // namespace ui
