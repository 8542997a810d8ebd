// The toolkit on Qt: a registry of panel handles and control ids over widget trees built from the
// layout resource, with Qt signals translated into callbacks with event numbers.

#include "platform/Ui.h"

#include <malloc.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyleOption>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariant>
#include <array>
#include <atomic>
#include <cassert>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <tuple>

#include "layout/PanelDefs.h"
#include "layout/PanelForms.h"
#include "layout/TextGrid.h"
#include "platform/ColourScheme.h"
#include "platform/FileOpen.h"
#include "platform/FirstPaint.h"
#include "platform/Ini.h"
#include "platform/PngResource.h"
#include "platform/QtAccess.h"
#include "platform/RunTimeParts.h"
#include "platform/Serial.h"

static_assert(layout::qt::portRingEntries == serial::maxPorts, "the port ring lists every port number");

namespace ui {
namespace {

// A status field that may change for every received line is painted at most every 50 ms: its
// latest text is kept here, in plain memory, and the widget catches up on a timer.
struct Throttle {
    QString latest;
    qint64 shownAt = 0;
    bool catchUpQueued = false;
};

struct Control {
    QPointer<QObject> object;  // widget, or timer
    QPointer<QLabel> caption;  // "<name>Caption" label, when the layout has one
    CtrlCallback callback = nullptr;
    void* callbackData = nullptr;
    std::shared_ptr<Throttle> throttle;  // for a field the layout marks "throttledPaint"
    // What the layout marks the widget as, read once: a property read looks the name up among
    // every property of the class, and the live indicator is set at every reading.
    bool colour = false;
    bool indicator = false;
    bool indicatorOn = false;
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

Registry& reg() {
    static Registry r;
    return r;
}

// Widgets, dialogs and the clipboard need the widget application; a test may start the core one
// and must get a clean failure from them, never a crash.
bool widgetsReady() {
    return detail::windowsReady();
}

using detail::wiringFault;

// 0 is no panel (the command-line tool has none): calls with it do nothing. Any other handle the
// registry does not know is a wiring fault, never a silent no-op.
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
    return c ? qobject_cast<QWidget*>(c->object.data()) : nullptr;
}

using qt::qs;
using qt::ss;

QString colourName(int colour) {
    return QStringLiteral("#%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

bool isColourControl(QObject* o) {
    return o && o->property("colourControl").toBool();
}
bool isIndicator(QObject* o) {
    return o && o->property("indicator").toBool();
}

// Background, text and focus-frame colours are kept as properties and turned into one style sheet.
void applyColours(QWidget* w) {
    QStringList rules;
    QVariant bg = w->property("bgColour");
    QVariant fg = w->property("fgColour");
    if (isColourControl(w)) {
        int c = w->property("colourValue").toInt();
        rules << QStringLiteral("background-color: %1; border: 1px solid #555; min-width: 28px;")
                     .arg(colourName(c));
    } else if (isIndicator(w)) {
        bool on = w->property("indicatorOn").toBool();
        rules << QStringLiteral("background-color: %1; border: 1px solid #333; border-radius: 8px;")
                     .arg(on ? QStringLiteral("#20d020") : QStringLiteral("#2a4a2a"));
    } else {
        if (bg.isValid()) rules << QStringLiteral("background-color: %1;").arg(colourName(bg.toInt()));
        if (fg.isValid()) rules << QStringLiteral("color: %1;").arg(colourName(fg.toInt()));
    }
    QString sheet = rules.join(QLatin1Char(' '));
    QVariant hl = w->property("highlightColour");
    if (hl.isValid()) {
        QString cls = QString::fromLatin1(w->metaObject()->className());
        sheet = QStringLiteral("%1 { %2 } %1:focus { border: 2px solid %3; }")
                    .arg(cls, sheet, colourName(hl.toInt()));
    }
    w->setStyleSheet(sheet);
}

// Events of a panel already discarded (its widgets go later, and say goodbye on the way) reach no
// callback and are no fault.
int invokeCtrl(int panel, int control, int event, int d1 = 0, int d2 = 0) {
    if (!lookUpPanel(panel)) return 0;
    Control* c = findControl(panel, control);
    if (!c || !c->callback) return 0;
    return c->callback(panel, control, event, c->callbackData, d1, d2);
}

int invokePanel(int panel, int event, int d1 = 0, int d2 = 0) {
    Panel* p = lookUpPanel(panel);
    if (!p || !p->callback) return 0;
    return p->callback(panel, event, p->callbackData, d1, d2);
}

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

void wireControl(int panel, int control, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w) return;
    // Signals raised by programmatic changes are blocked in SetCtrlVal, so these are user actions.
    if (isColourControl(w)) {
        auto* b = qobject_cast<QAbstractButton*>(w);
        QObject::connect(b, &QAbstractButton::clicked, b, [panel, control, b]() {
            QColor chosen = QColorDialog::getColor(
                QColor::fromRgb(static_cast<QRgb>(b->property("colourValue").toInt())), b->window());
            if (!chosen.isValid()) return;
            b->setProperty("colourValue", static_cast<int>(chosen.rgb() & 0xFFFFFF));
            applyColours(b);
            invokeCtrl(panel, control, EVENT_VAL_CHANGED);
            invokeCtrl(panel, control, EVENT_COMMIT);
        });
    } else if (auto* cb = qobject_cast<QCheckBox*>(w)) {
        QObject::connect(cb, &QCheckBox::clicked, cb, [panel, control]() {
            invokeCtrl(panel, control, EVENT_VAL_CHANGED);
            invokeCtrl(panel, control, EVENT_COMMIT);
        });
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        QObject::connect(b, &QAbstractButton::clicked, b, [panel, control, b]() {
            if (b->isCheckable()) invokeCtrl(panel, control, EVENT_VAL_CHANGED);
            invokeCtrl(panel, control, EVENT_COMMIT);
        });
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo, [panel, control]() {
            invokeCtrl(panel, control, EVENT_VAL_CHANGED);
            invokeCtrl(panel, control, EVENT_COMMIT);
        });
    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        QObject::connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), spin,
                         [panel, control]() { invokeCtrl(panel, control, EVENT_VAL_CHANGED); });
        QObject::connect(spin, &QAbstractSpinBox::editingFinished, spin,
                         [panel, control]() { invokeCtrl(panel, control, EVENT_COMMIT); });
    } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w)) {
        QObject::connect(dspin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), dspin,
                         [panel, control]() { invokeCtrl(panel, control, EVENT_VAL_CHANGED); });
        QObject::connect(dspin, &QAbstractSpinBox::editingFinished, dspin,
                         [panel, control]() { invokeCtrl(panel, control, EVENT_COMMIT); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // A read-out paints all of its box (the style fills its corners), so a new value repaints
        // the read-out alone and not the panels behind it.
        if (edit->isReadOnly()) edit->setAttribute(Qt::WA_OpaquePaintEvent);
        QObject::connect(edit, &QLineEdit::textEdited, edit,
                         [panel, control]() { invokeCtrl(panel, control, EVENT_VAL_CHANGED); });
        QObject::connect(edit, &QLineEdit::returnPressed, edit,
                         [panel, control]() { invokeCtrl(panel, control, EVENT_COMMIT); });
    }
    w->installEventFilter(new EventRelay(panel, control, w));
}

int newHandle() {
    return reg().nextHandle++;
}

// Registers the named controls of one panel (or tab page) found under `root`.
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
        if (qobject_cast<QLineEdit*>(w) && w->property("throttledPaint").toBool())
            c.throttle = std::make_shared<Throttle>();
        c.colour = isColourControl(w);
        c.indicator = isIndicator(w);
        c.indicatorOn = c.indicator && w->property("indicatorOn").toBool();
        if (c.colour || c.indicator) applyColours(w);
        p.controls[def.id] = c;
        wireControl(p.handle, def.id, w);
    }
}

}  // namespace

// ---- Run time -------------------------------------------------------------------------------

namespace {

// The program icon in its sizes, each decoded when a size is first asked for: decoding all eight
// at start-up costs more than a millisecond, and most desktops ask for one or two.
class ProgramIconEngine : public QIconEngine {
  public:
    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }
    QString key() const override { return QStringLiteral("meltrix-program-icon"); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        // The window system takes every size offered as a window is made; until the first window
        // is painted, only those of title bars and task bars (the rest follow the paint).
        const int largest = FirstPaintAwaited() ? 48 : sides.back();
        QList<QSize> list;
        for (int side : sides) {
            if (side <= largest) list.append(QSize(side, side));
        }
        return list;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side).boundedTo(QSize(sides.back(), sides.back()));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QSize wanted = actualSize(size, mode, state);
        if (wanted.isEmpty()) return {};
        int side = sides.back();
        for (int s : sides) {
            if (s >= wanted.width()) {
                side = s;
                break;
            }
        }
        QPixmap& kept = decoded_[side];
        if (kept.isNull()) {
            const QString path = QStringLiteral(":/meltrix/icons/meltrix-%1.png").arg(side);
            kept = QPixmap::fromImage(ReadPngResource(path));
            if (kept.isNull()) kept.load(path);
        }
        QPixmap shown = side == wanted.width()
                            ? kept
                            : kept.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal && qApp) {
            QStyleOption option;
            option.palette = QApplication::palette();
            return QApplication::style()->generatedIconPixmap(mode, shown, &option);
        }
        return shown;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

  private:
    static constexpr std::array<int, 8> sides{16, 22, 24, 32, 48, 64, 128, 256};
    std::map<int, QPixmap> decoded_;
};

// A style icon made when it is first drawn. Qt's first read of an image file loads every image
// plugin it has (SVG with its library among them), and the menu bar asks the style for its
// overflow button's icon as it is built, a button that is seldom shown.
class DeferredIconEngine : public QIconEngine {
  public:
    DeferredIconEngine(const QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }

  private:
    const QIcon& icon() {
        if (!made_ && style_) {
            made_ = true;
            icon_ = style_->standardIcon(which_);
        }
        return icon_;
    }

    QPointer<const QStyle> style_;
    QStyle::StandardPixmap which_;
    bool made_ = false;
    QIcon icon_;
};

// The desktop's style, with two things done sooner or once.
class ProgramStyle : public QProxyStyle {
  public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        // Only the menu bar's overflow buttons: every other icon is drawn as soon as it is asked for.
        if (which != SP_ToolBarHorizontalExtensionButton && which != SP_ToolBarVerticalExtensionButton) {
            return QProxyStyle::standardIcon(which, option, widget);
        }
        return QIcon(new DeferredIconEngine(baseStyle(), which));
    }

    // Read-outs change every reading, and the style would draw each one's rounded frame again with
    // an antialiased stroke. The frame is the same picture for the same size and state: it is drawn
    // once and kept. A read-out that paints all of its box gets the corners filled as well.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        const auto* edit = qobject_cast<const QLineEdit*>(widget);
        if (element != PE_PanelLineEdit || !frame || frame->rect.isEmpty() || !edit) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const bool opaque = edit->testAttribute(Qt::WA_OpaquePaintEvent);
        if (!edit->isReadOnly()) {
            if (opaque) painter->fillRect(frame->rect, frame->palette.window());
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const Key key{frame->rect.width(),
                      frame->rect.height(),
                      static_cast<int>(frame->state),
                      frame->palette.cacheKey(),
                      ratio,
                      opaque};
        auto found = kept_.find(key);
        if (found == kept_.end()) {
            if (kept_.size() >= keptFrames) kept_.clear();
            QPixmap picture(frame->rect.size() * ratio);
            picture.setDevicePixelRatio(ratio);
            if (opaque) {
                picture.fill(frame->palette.color(QPalette::Window));
            } else {
                picture.fill(Qt::transparent);
            }
            QStyleOptionFrame atOrigin = *frame;
            atOrigin.rect.moveTopLeft(QPoint(0, 0));
            QPainter onPicture(&picture);
            QProxyStyle::drawPrimitive(element, &atOrigin, &onPicture, widget);
            onPicture.end();
            found = kept_.emplace(key, picture).first;
        }
        painter->drawPixmap(frame->rect.topLeft(), found->second);
    }

  private:
    // Size, state, palette, pixel ratio and corners: what the picture of a frame depends on.
    using Key = std::tuple<int, int, int, qint64, qreal, bool>;
    static constexpr std::size_t keptFrames = 32;
    mutable std::map<Key, QPixmap> kept_;
};

}  // namespace

int InitRunTime(int argc, char** argv) {
    if (QCoreApplication::instance()) return widgetsReady() ? 0 : -1;
    int* keptArgc = nullptr;
    char** keptArgv = nullptr;
    detail::keepArguments(argc, argv, &keptArgc, &keptArgv);
    new QApplication(*keptArgc, keptArgv);
    QApplication::setApplicationName(QStringLiteral("Meltrix"));
    QApplication::setApplicationVersion(QStringLiteral(MELTRIX_VERSION));
    // Lets a Wayland compositor match the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("meltrix"));
    QApplication::setWindowIcon(QIcon(new ProgramIconEngine));
    QApplication::setStyle(new ProgramStyle);
    ApplyColourScheme();
    QApplication::setQuitOnLastWindowClosed(false);
    // Files, the wire and chart labels always use the full stop.
    std::setlocale(LC_NUMERIC, "C");
    // A full chart redraw frees and reallocates some megabytes; handing them back to the system
    // each time makes every redraw fault its pages in again.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    return QApplication::instance() ? 0 : -1;
}

bool RunTimeReady() {
    return widgetsReady();
}

void SetClipboardText(const std::string& text) {
    if (!widgetsReady()) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(qs(text));
}

std::string GetClipboardText() {
    if (!widgetsReady()) return std::string();
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? ss(clipboard->text()) : std::string();
}

// ---- Panels -------------------------------------------------------------------------------

int LoadPanel(int parentPanel, int layoutPanel) {
    if (!widgetsReady()) return -1;
    const layout::qt::PanelDef* def = layout::qt::findPanelDef(layoutPanel);
    if (!def) return -2;
    QWidget* root = layout::qt::createPanelWidget(layoutPanel);
    if (!root) return -3;
    if (Panel* parent = findPanel(parentPanel)) {
        root->setParent(parent->widget, def->dialog ? Qt::Dialog : Qt::Window);
    } else if (def->dialog) {
        root->setWindowFlags(Qt::Dialog);
    }
    root->setAttribute(Qt::WA_DeleteOnClose, false);

    auto panel = std::make_unique<Panel>();
    panel->handle = newHandle();
    panel->layoutPanel = layoutPanel;
    panel->parent = 0;
    panel->widget = root;
    resolveControls(*panel, root, def->controls);
    for (const auto& t : def->timers) {
        auto* timer = new QTimer(root);
        timer->setObjectName(QString::fromLatin1(t.name));
        timer->setInterval(t.intervalMs);
        int handle = panel->handle;
        int id = t.id;
        QObject::connect(timer, &QTimer::timeout, timer,
                         [handle, id]() { invokeCtrl(handle, id, EVENT_TIMER_TICK); });
        Control c;
        c.object = timer;
        panel->controls[t.id] = c;
        if (t.intervalMs > 0) timer->start();
    }
    root->installEventFilter(new EventRelay(panel->handle, 0, root));
    int handle = panel->handle;
    panel->pagesControl = def->pagesControl;
    std::vector<int> pageHandles;
    for (const auto& pageDef : def->pages) {
        auto* pageWidget = root->findChild<QWidget*>(QString::fromLatin1(pageDef.pageName));
        if (!pageWidget) wiringFault(std::string("no tab page \"") + pageDef.pageName + "\"");
        auto page = std::make_unique<Panel>();
        page->handle = newHandle();
        page->layoutPanel = pageDef.layoutPanel;
        page->parent = handle;
        page->widget = pageWidget ? pageWidget : root;
        resolveControls(*page, page->widget, pageDef.controls);
        pageHandles.push_back(page->handle);
        reg().panels[page->handle] = std::move(page);
    }
    panel->pages = pageHandles;
    reg().panels[handle] = std::move(panel);
    return handle;
}

namespace {

// A window opens inside the screen's free area, shrunk to it when the layout's size is larger,
// so that no control starts off-screen. Only on first showing: later the user's size stands.
void fitIntoScreen(QWidget* window, bool shown) {
    if (!window->isWindow() || window->property("fittedToScreen").toBool()) return;
    if (shown) window->setProperty("fittedToScreen", true);
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    // The frame (title bar, borders) is known once the window is shown. Before, a guess on the
    // large side: too small, and the window would be laid out and drawn a second time.
    QSize frame = window->frameGeometry().size() - window->size();
    if (!shown && frame.isEmpty()) {
        const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
        frame = QSize(2 * border, 2 * border + window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    }
    const QSize size = window->size().boundedTo(free.size() - frame).expandedTo(window->minimumSizeHint());
    if (!shown) {
        // Only a size the layout gave, and only the size: the window system still places the
        // window, and one without a size of its own still gets its natural one at the show.
        if (window->testAttribute(Qt::WA_Resized) && size != window->size()) window->resize(size);
        return;
    }
    window->resize(size);
    QRect wanted(window->pos(), size + frame);
    if (wanted.right() > free.right()) wanted.moveRight(free.right());
    if (wanted.bottom() > free.bottom()) wanted.moveBottom(free.bottom());
    if (wanted.left() < free.left()) wanted.moveLeft(free.left());
    if (wanted.top() < free.top()) wanted.moveTop(free.top());
    window->move(wanted.topLeft());
}

}  // namespace

int DisplayPanel(int panel) {
    Panel* p = findPanel(panel);
    if (!p) return -1;
    // Fitted before the show as well, so that a window too big for the screen is laid out (and
    // its chart drawn) once at the size it will have; the frame is known only after the show.
    if (!p->widget->isVisible()) fitIntoScreen(p->widget, false);
    p->widget->show();
    fitIntoScreen(p->widget, true);
    p->widget->raise();
    p->widget->activateWindow();
    return 0;
}

int HidePanel(int panel) {
    Panel* p = findPanel(panel);
    if (!p) return -1;
    p->widget->hide();
    return 0;
}

int DiscardPanel(int panel) {
    auto it = reg().panels.find(panel);
    if (it == reg().panels.end()) return -1;
    std::unique_ptr<Panel> p = std::move(it->second);
    reg().panels.erase(it);
    for (int page : p->pages) reg().panels.erase(page);
    for (auto mit = reg().menuBars.begin(); mit != reg().menuBars.end();) {
        mit = mit->second->panel == panel ? reg().menuBars.erase(mit) : std::next(mit);
    }
    if (p->widget && p->parent == 0) {
        p->widget->hide();
        // Deleted later: the discard usually happens inside one of the panel's own callbacks.
        p->widget->deleteLater();
    }
    return 0;
}

bool PanelExists(int panel) {
    return lookUpPanel(panel) != nullptr;
}

bool ControlExists(int panel, int control) {
    Panel* p = lookUpPanel(panel);
    if (!p) return false;
    auto it = p->controls.find(control);
    return it != p->controls.end() && it->second.object;
}

bool PanelVisible(int panel) {
    Panel* p = lookUpPanel(panel);
    return p && p->widget->isVisible();
}

int SavePanelScreenshot(int panel, const std::string& path) {
    Panel* p = findPanel(panel);
    if (!p) return -1;
    return p->widget->grab().save(qs(path)) ? 0 : -2;
}

namespace {

class FileDropRelay : public QObject {
  public:
    FileDropRelay(std::function<void(const std::string&)> handler, QObject* parent)
        : QObject(parent), handler_(std::move(handler)) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                if (!localFile(drag->mimeData()).isEmpty()) {
                    drag->acceptProposedAction();
                    return true;
                }
                return false;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                const QString file = localFile(drop->mimeData());
                if (file.isEmpty()) return false;
                drop->acceptProposedAction();
                // After the drag has ended: the handler may ask a question in a modal dialog.
                const std::string path = ss(file);
                QTimer::singleShot(0, this, [this, path] { handler_(path); });
                return true;
            }
            default:
                return false;
        }
    }

  private:
    static QString localFile(const QMimeData* data) {
        if (data == nullptr || !data->hasUrls()) return {};
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) return url.toLocalFile();
        }
        return {};
    }

    std::function<void(const std::string&)> handler_;
};

}  // namespace

int SetFileDropHandler(int panel, std::function<void(const std::string& path)> handler) {
    Panel* p = findPanel(panel);
    if (!p) return -1;
    // By name: the relay has no meta-object of its own to be found by.
    const QString name = QStringLiteral("fileDropRelay");
    for (QObject* old : p->widget->findChildren<QObject*>(name, Qt::FindDirectChildrenOnly)) {
        p->widget->removeEventFilter(old);
        delete old;
    }
    p->widget->setAcceptDrops(static_cast<bool>(handler));
    if (!handler) return 0;
    auto* relay = new FileDropRelay(std::move(handler), p->widget);
    relay->setObjectName(name);
    p->widget->installEventFilter(relay);
    return 0;
}

int SetPanelTitle(int panel, const std::string& title) {
    Panel* p = findPanel(panel);
    if (!p) return -1;
    p->widget->setWindowTitle(qs(title));
    return 0;
}

std::string GetPanelTitle(int panel) {
    Panel* p = findPanel(panel);
    return p ? ss(p->widget->windowTitle()) : std::string();
}

int GetPanelHandleFromTabPage(int panel, int tabControl, int pageIndex, int* pageHandle) {
    Panel* p = findPanel(panel);
    if (!p || tabControl != p->pagesControl || pageIndex < 0 ||
        pageIndex >= static_cast<int>(p->pages.size())) {
        return -1;
    }
    if (pageHandle) *pageHandle = p->pages[static_cast<size_t>(pageIndex)];
    return 0;
}

namespace {
QTabWidget* tabsOf(int panel, int tabControl) {
    return qobject_cast<QTabWidget*>(widgetOfControl(findControl(panel, tabControl)));
}
}  // namespace

int SetTabPageLabel(int panel, int tabControl, int pageIndex, const std::string& label) {
    QTabWidget* tabs = tabsOf(panel, tabControl);
    if (!tabs || pageIndex < 0 || pageIndex >= tabs->count()) return -1;
    tabs->setTabText(pageIndex, qs(label));
    return 0;
}

std::string GetTabPageLabel(int panel, int tabControl, int pageIndex) {
    QTabWidget* tabs = tabsOf(panel, tabControl);
    if (!tabs || pageIndex < 0 || pageIndex >= tabs->count()) return {};
    return ss(tabs->tabText(pageIndex));
}

int SetActiveTabPage(int panel, int tabControl, int pageIndex) {
    QTabWidget* tabs = tabsOf(panel, tabControl);
    if (!tabs || pageIndex < 0 || pageIndex >= tabs->count()) return -1;
    tabs->setCurrentIndex(pageIndex);
    return 0;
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

namespace {
// Controls whose value belongs in a saved panel state.
bool holdsValue(QObject* o) {
    if (qobject_cast<QPushButton*>(o) && !isColourControl(o) &&
        !qobject_cast<QPushButton*>(o)->isCheckable()) {
        return false;
    }
    return qobject_cast<QLineEdit*>(o) || qobject_cast<QAbstractSpinBox*>(o) || qobject_cast<QComboBox*>(o) ||
           qobject_cast<QAbstractButton*>(o);
}

void collectStateControls(int panel, std::vector<std::pair<int, Control*>>& out) {
    Panel* p = findPanel(panel);
    if (!p) return;
    for (auto& [id, c] : p->controls) {
        if (c.object && holdsValue(c.object)) out.emplace_back(id, &c);
    }
}
}  // namespace

int SavePanelState(int panel, const std::string& file, int state) {
    Panel* p = findPanel(panel);
    if (!p) return -1;
    // QSettings reads the file before writing it, and open() of a FIFO would hang there.
    if (fileopen::checkReplaceable(file, nullptr) != fileopen::Problem::None) return -2;
    QSettings settings(qs(file), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("State%1").arg(state));
    settings.remove(QString());
    std::vector<std::pair<int, Control*>> controls;
    collectStateControls(panel, controls);
    for (auto& [id, c] : controls) {
        QString key = c->object->objectName();
        if (auto* e = qobject_cast<QLineEdit*>(c->object)) {
            settings.setValue(key, e->text());
        } else if (auto* d = qobject_cast<QDoubleSpinBox*>(c->object)) {
            settings.setValue(key, d->value());
        } else if (auto* s = qobject_cast<QSpinBox*>(c->object)) {
            settings.setValue(key, s->value());
        } else if (auto* combo = qobject_cast<QComboBox*>(c->object)) {
            settings.setValue(key, combo->currentIndex());
        } else if (isColourControl(c->object)) {
            settings.setValue(key, c->object->property("colourValue").toInt());
        } else if (auto* b = qobject_cast<QAbstractButton*>(c->object)) {
            settings.setValue(key, b->isChecked() ? 1 : 0);
        }
    }
    settings.endGroup();
    settings.sync();
    return settings.status() == QSettings::NoError ? 0 : -2;
}

int RecallPanelState(int panel, const std::string& file, int state) {
    Panel* p = findPanel(panel);
    if (!p) return -1;
    if (!QFileInfo::exists(qs(file))) return -2;
    if (fileopen::checkReplaceable(file, nullptr) != fileopen::Problem::None) return -2;
    QSettings settings(qs(file), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("State%1").arg(state));
    if (settings.childKeys().isEmpty()) return -3;
    std::vector<std::pair<int, Control*>> controls;
    collectStateControls(panel, controls);
    for (auto& [id, c] : controls) {
        QString key = c->object->objectName();
        if (!settings.contains(key)) continue;
        QVariant v = settings.value(key);
        QSignalBlocker block(c->object);
        if (auto* e = qobject_cast<QLineEdit*>(c->object)) {
            e->setText(v.toString());
        } else if (auto* d = qobject_cast<QDoubleSpinBox*>(c->object)) {
            d->setValue(v.toDouble());
        } else if (auto* s = qobject_cast<QSpinBox*>(c->object)) {
            s->setValue(v.toInt());
        } else if (auto* combo = qobject_cast<QComboBox*>(c->object)) {
            int index = v.toInt();
            if (index >= 0 && index < combo->count()) combo->setCurrentIndex(index);
        } else if (isColourControl(c->object)) {
            c->object->setProperty("colourValue", v.toInt() & 0xFFFFFF);
            applyColours(qobject_cast<QWidget*>(c->object.data()));
        } else if (auto* b = qobject_cast<QAbstractButton*>(c->object)) {
            b->setChecked(v.toInt() != 0);
        }
    }
    return 0;
}

// ---- Menu bar ------------------------------------------------------------------------------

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
            wiringFault(std::string("no menu item \"") + item.name + "\"");
            continue;
        }
        mb->items[item.id] = action;
        int id = item.id;
        QObject::connect(action, &QAction::triggered, action,
                         [handle, id]() { TriggerMenuItem(handle, id); });
    }
    bar->setVisible(true);
    reg().menuBars[handle] = std::move(mb);
    return handle;
}

int InstallMenuCallback(int menuBar, int menuItem, MenuCallback callback, void* callbackData) {
    auto it = reg().menuBars.find(menuBar);
    if (it == reg().menuBars.end() || !it->second->items.count(menuItem)) return -1;
    it->second->callbacks[menuItem] = {callback, callbackData};
    return 0;
}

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
    QString used;
    for (QAction* action : actions) {
        const QString text = action->text();
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        if (at >= 0 && at + 1 < text.size() && text[at + 1] != QLatin1Char('&')) {
            used += text[at + 1].toLower();
        }
    }
    for (QAction* action : actions) {
        const QString text = action->text();
        if (action->isSeparator() || text.isEmpty() || text.contains(QLatin1Char('&'))) continue;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isLetter() && !used.contains(text[i].toLower())) {
                used += text[i].toLower();
                action->setText(text.left(i) + QLatin1Char('&') + text.mid(i));
                break;
            }
        }
    }
}

void assignMnemonicsBelow(QMenu* menu) {
    assignMnemonics(menu->actions());
    for (QAction* action : menu->actions()) {
        if (action->menu()) assignMnemonicsBelow(action->menu());
    }
}

}  // namespace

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

int TriggerMenuItem(int menuBar, int menuItem) {
    auto it = reg().menuBars.find(menuBar);
    if (it == reg().menuBars.end()) return -1;
    auto cb = it->second->callbacks.find(menuItem);
    if (cb == it->second->callbacks.end() || !cb->second.first) {
        auto item = it->second->items.find(menuItem);
        if (item != it->second->items.end() && !opensSubmenu(item->second))
            wiringFault("menu item " + std::to_string(menuItem) + " has no callback");
        return -1;
    }
    int panel = it->second->panel;
    cb->second.first(menuBar, menuItem, cb->second.second, panel);
    return 0;
}

namespace {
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
    action->setEnabled(dimmed == 0);
    return 0;
}

bool MenuItemExists(int menuBar, int menuItem) {
    return findMenuAction(menuBar, menuItem) != nullptr;
}

bool GetMenuItemVisible(int menuBar, int menuItem) {
    QAction* action = findMenuAction(menuBar, menuItem);
    return action && action->isVisible();
}

bool GetMenuItemDimmed(int menuBar, int menuItem) {
    QAction* action = findMenuAction(menuBar, menuItem);
    return action && !action->isEnabled();
}

// ---- Controls --------------------------------------------------------------------------------

int SetCtrlVal(int panel, int control, int value) {
    Control* c = findControl(panel, control);
    if (!c) return -1;
    QObject* o = c->object;
    QSignalBlocker block(o);
    if (c->colour) {
        o->setProperty("colourValue", value & 0xFFFFFF);
        applyColours(qobject_cast<QWidget*>(o));
    } else if (c->indicator) {
        // Restyling costs far more than the check; live readings set it many times a second.
        if (c->indicatorOn == (value != 0)) return 0;
        c->indicatorOn = value != 0;
        o->setProperty("indicatorOn", value != 0);
        applyColours(qobject_cast<QWidget*>(o));
    } else if (auto* s = qobject_cast<QSpinBox*>(o)) {
        s->setValue(value);
    } else if (auto* d = qobject_cast<QDoubleSpinBox*>(o)) {
        d->setValue(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(o)) {
        int index = combo->findData(value);
        if (index < 0) return -2;
        combo->setCurrentIndex(index);
    } else if (auto* b = qobject_cast<QAbstractButton*>(o); b && b->isCheckable()) {
        b->setChecked(value != 0);
    } else if (auto* e = qobject_cast<QLineEdit*>(o)) {
        e->setText(QString::number(value));
    } else if (auto* l = qobject_cast<QLabel*>(o)) {
        l->setText(QString::number(value));
    } else {
        return -3;
    }
    return 0;
}

int SetCtrlVal(int panel, int control, double value) {
    Control* c = findControl(panel, control);
    if (!c) return -1;
    QObject* o = c->object;
    if (auto* d = qobject_cast<QDoubleSpinBox*>(o)) {
        QSignalBlocker block(o);
        d->setValue(value);
        return 0;
    }
    if (qobject_cast<QLineEdit*>(o) || qobject_cast<QLabel*>(o)) {
        return SetCtrlVal(panel, control, ss(QString::number(value, 'g', 10)));
    }
    if (!std::isfinite(value)) return -2;
    return SetCtrlVal(panel, control, static_cast<int>(std::lround(value)));
}

namespace {
constexpr int throttledPaintMs = 50;

void setThrottledText(QLineEdit* e, const std::shared_ptr<Throttle>& throttle, const QString& text) {
    throttle->latest = text;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - throttle->shownAt >= throttledPaintMs) {
        throttle->shownAt = now;
        e->setText(text);
        e->setCursorPosition(0);
        return;
    }
    if (throttle->catchUpQueued) return;
    throttle->catchUpQueued = true;
    QPointer<QLineEdit> guard(e);
    QTimer::singleShot(static_cast<int>(throttledPaintMs - (now - throttle->shownAt)), e,
                       [guard, weak = std::weak_ptr<Throttle>(throttle)]() {
                           const std::shared_ptr<Throttle> kept = weak.lock();
                           if (!guard || !kept) return;
                           kept->catchUpQueued = false;
                           kept->shownAt = QDateTime::currentMSecsSinceEpoch();
                           QSignalBlocker block(guard.data());
                           guard->setText(kept->latest);
                           guard->setCursorPosition(0);
                       });
}
}  // namespace

int SetCtrlVal(int panel, int control, const std::string& value) {
    Control* c = findControl(panel, control);
    if (!c) return -1;
    QObject* o = c->object;
    QSignalBlocker block(o);
    QString text = qs(value);
    if (auto* e = qobject_cast<QLineEdit*>(o); e && c->throttle) {
        setThrottledText(e, c->throttle, text);
    } else if (auto* e = qobject_cast<QLineEdit*>(o)) {
        // A read-out set to what it shows already would still be repainted.
        if (e->isReadOnly() && e->text() == text) return 0;
        e->setText(text);
        e->setCursorPosition(0);
    } else if (auto* l = qobject_cast<QLabel*>(o)) {
        l->setText(text);
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(o)) {
        t->setPlainText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(o)) {
        int index = combo->findText(text);
        if (index < 0) return -2;
        combo->setCurrentIndex(index);
    } else if (auto* b = qobject_cast<QAbstractButton*>(o); b && !isColourControl(o)) {
        b->setText(text);
    } else {
        return -3;
    }
    return 0;
}

int SetCtrlVal(int panel, int control, const char* value) {
    return SetCtrlVal(panel, control, std::string(value ? value : ""));
}

int GetCtrlVal(int panel, int control, int* value) {
    Control* c = findControl(panel, control);
    if (!c || !value) return -1;
    QObject* o = c->object;
    if (isColourControl(o)) {
        *value = o->property("colourValue").toInt();
    } else if (isIndicator(o)) {
        *value = o->property("indicatorOn").toBool() ? 1 : 0;
    } else if (auto* s = qobject_cast<QSpinBox*>(o)) {
        *value = s->value();
    } else if (auto* d = qobject_cast<QDoubleSpinBox*>(o)) {
        *value = static_cast<int>(d->value());
    } else if (auto* combo = qobject_cast<QComboBox*>(o)) {
        if (combo->currentIndex() < 0) return -2;
        *value = combo->currentData().toInt();
    } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
        *value = b->isChecked() ? 1 : 0;
    } else if (auto* e = qobject_cast<QLineEdit*>(o)) {
        *value = e->text().toInt();
    } else {
        return -3;
    }
    return 0;
}

int GetCtrlVal(int panel, int control, double* value) {
    Control* c = findControl(panel, control);
    if (!c || !value) return -1;
    if (auto* d = qobject_cast<QDoubleSpinBox*>(c->object)) {
        *value = d->value();
        return 0;
    }
    if (auto* e = qobject_cast<QLineEdit*>(c->object)) {
        *value = e->text().toDouble();
        return 0;
    }
    int v = 0;
    int rc = GetCtrlVal(panel, control, &v);
    *value = v;
    return rc;
}

int GetCtrlVal(int panel, int control, std::string* value) {
    Control* c = findControl(panel, control);
    if (!c || !value) return -1;
    QObject* o = c->object;
    if (auto* e = qobject_cast<QLineEdit*>(o); e && c->throttle && c->throttle->shownAt != 0) {
        *value = ss(c->throttle->latest);
    } else if (auto* e = qobject_cast<QLineEdit*>(o)) {
        *value = ss(e->text());
    } else if (auto* l = qobject_cast<QLabel*>(o)) {
        *value = ss(l->text());
    } else if (auto* g = qobject_cast<TextGrid*>(o)) {
        *value = ss(g->plainText());
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(o)) {
        *value = ss(t->toPlainText());
    } else if (auto* combo = qobject_cast<QComboBox*>(o)) {
        *value = ss(combo->currentText());
    } else if (auto* s = qobject_cast<QAbstractSpinBox*>(o)) {
        *value = ss(s->text());
    } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
        *value = ss(b->text());
    } else {
        return -3;
    }
    return 0;
}

int SetCtrlGrid(int panel, int control, const std::vector<GridRow>& rows) {
    Control* c = findControl(panel, control);
    if (!c) return -1;
    auto* grid = qobject_cast<TextGrid*>(c->object);
    if (!grid) return -3;
    QList<TextGrid::Row> shown;
    shown.reserve(static_cast<qsizetype>(rows.size()));
    for (const GridRow& row : rows) {
        TextGrid::Row r;
        r.flow = row.flow;
        for (const GridCell& cell : row.cells) {
            r.cells.push_back({qs(cell.text), cell.colour < 0 ? QColor() : QColor(QRgb(cell.colour)),
                               cell.bold, cell.alignRight, cell.span, qs(cell.spoken)});
        }
        shown.push_back(r);
    }
    grid->setRows(shown);
    return 0;
}

int SetCtrlAttribute(int panel, int control, Attr attribute, int value) {
    Control* c = findControl(panel, control);
    if (!c) return -1;
    QObject* o = c->object;
    if (auto* timer = qobject_cast<QTimer*>(o)) {
        if (attribute == Attr::TimerEnabled) {
            value ? timer->start() : timer->stop();
            return 0;
        }
        if (attribute == Attr::TimerInterval) {
            timer->setInterval(value);
            return 0;
        }
        return -2;
    }
    QWidget* w = widgetOfControl(c);
    if (!w) return -2;
    switch (attribute) {
        case Attr::Dimmed:
            w->setEnabled(value == 0);
            if (c->caption) c->caption->setEnabled(value == 0);
            return 0;
        case Attr::Visible:
            w->setVisible(value != 0);
            if (c->caption) c->caption->setVisible(value != 0);
            return 0;
        case Attr::BackgroundColour:
            w->setProperty("bgColour", value & 0xFFFFFF);
            applyColours(w);
            return 0;
        case Attr::TextColour:
            w->setProperty("fgColour", value & 0xFFFFFF);
            applyColours(w);
            return 0;
        case Attr::HighlightColour:
            w->setProperty("highlightColour", value & 0xFFFFFF);
            applyColours(w);
            return 0;
        case Attr::MaxTextLength:
            if (auto* e = qobject_cast<QLineEdit*>(w)) {
                e->setMaxLength(value);
                return 0;
            }
            return -2;
        case Attr::Precision:
            if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) {
                d->setDecimals(value);
                return 0;
            }
            return -2;
        default:
            return -2;
    }
}

int SetCtrlAttribute(int panel, int control, Attr attribute, const std::string& value) {
    Control* c = findControl(panel, control);
    if (!c || (attribute != Attr::Caption && attribute != Attr::AccessibleName)) return -1;
    QWidget* w = widgetOfControl(c);
    if (!w) return -2;
    if (attribute == Attr::AccessibleName) {
        w->setAccessibleName(qs(value));
        return 0;
    }
    QString text = qs(value);
    if (c->caption) {
        c->caption->setText(text);
        // A list would be named by its value, a field left nameless: the label says what it is.
        w->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && !isColourControl(w)) {
        b->setText(text);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        g->setTitle(text);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(text);
    } else {
        w->setProperty("caption", text);
        w->setToolTip(text);
    }
    return 0;
}

std::string KeyText(const std::string& key) {
    return ss(QKeySequence(qs(key), QKeySequence::PortableText).toString(QKeySequence::NativeText));
}

int SetCtrlToolTip(int panel, int control, const std::string& text) {
    Control* c = findControl(panel, control);
    if (!c) return -1;
    QWidget* w = widgetOfControl(c);
    if (!w) return -2;
    w->setToolTip(qs(text));
    if (c->caption) c->caption->setToolTip(qs(text));
    return 0;
}

std::string GetCtrlToolTip(int panel, int control) {
    Control* c = findControl(panel, control);
    QWidget* w = c ? widgetOfControl(c) : nullptr;
    return w ? ss(w->toolTip()) : std::string();
}

int GetCtrlAttribute(int panel, int control, Attr attribute, int* value) {
    Control* c = findControl(panel, control);
    if (!c || !value) return -1;
    if (auto* timer = qobject_cast<QTimer*>(c->object)) {
        if (attribute == Attr::TimerEnabled)
            *value = timer->isActive() ? 1 : 0;
        else if (attribute == Attr::TimerInterval)
            *value = timer->interval();
        else
            return -2;
        return 0;
    }
    QWidget* w = widgetOfControl(c);
    if (!w) return -2;
    switch (attribute) {
        case Attr::Dimmed:
            *value = w->isEnabled() ? 0 : 1;
            return 0;
        case Attr::Visible:
            *value = w->isVisibleTo(w->window()) || w->isVisible() ? 1 : 0;
            return 0;
        case Attr::BackgroundColour: {
            QVariant v = w->property("bgColour");
            *value = v.isValid() ? v.toInt() : COLOUR_WHITE;
            return 0;
        }
        case Attr::TextColour: {
            QVariant v = w->property("fgColour");
            *value = v.isValid() ? v.toInt() : COLOUR_BLACK;
            return 0;
        }
        case Attr::HighlightColour: {
            QVariant v = w->property("highlightColour");
            *value = v.isValid() ? v.toInt() : COLOUR_BLACK;
            return 0;
        }
        case Attr::MaxTextLength:
            if (auto* e = qobject_cast<QLineEdit*>(w)) {
                *value = e->maxLength();
                return 0;
            }
            return -2;
        case Attr::Precision:
            if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) {
                *value = d->decimals();
                return 0;
            }
            return -2;
        default:
            return -2;
    }
}

int GetCtrlAttribute(int panel, int control, Attr attribute, std::string* value) {
    Control* c = findControl(panel, control);
    if (!c || !value || attribute != Attr::Caption) return -1;
    QWidget* w = widgetOfControl(c);
    if (!w) return -2;
    if (c->caption) {
        *value = ss(c->caption->text());
    } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && !isColourControl(w)) {
        *value = ss(b->text());
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        *value = ss(g->title());
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        *value = ss(l->text());
    } else {
        *value = ss(w->property("caption").toString());
    }
    return 0;
}

int SetActiveCtrl(int panel, int control) {
    QWidget* w = widgetOfControl(findControl(panel, control));
    if (!w) return -1;
    w->setFocus(Qt::OtherFocusReason);
    return 0;
}

int ReplaceListItem(int panel, int control, int index, const std::string& text, int value) {
    auto* combo = qobject_cast<QComboBox*>(widgetOfControl(findControl(panel, control)));
    if (!combo || index < 0 || index > combo->count()) return -1;
    QSignalBlocker block(combo);
    if (index == combo->count()) {
        combo->addItem(qs(text), value);
    } else {
        combo->setItemText(index, qs(text));
        combo->setItemData(index, value);
    }
    return 0;
}

int DeleteListItem(int panel, int control, int index, int count) {
    auto* combo = qobject_cast<QComboBox*>(widgetOfControl(findControl(panel, control)));
    if (!combo || index < 0 || index >= combo->count()) return -1;
    QSignalBlocker block(combo);
    int last = count < 0 ? combo->count() : std::min(combo->count(), index + count);
    for (int i = last - 1; i >= index; --i) combo->removeItem(i);
    return 0;
}

int GetNumListItems(int panel, int control, int* count) {
    auto* combo = qobject_cast<QComboBox*>(widgetOfControl(findControl(panel, control)));
    if (!combo || !count) return -1;
    *count = combo->count();
    return 0;
}

int GetListItem(int panel, int control, int index, std::string* text, int* value) {
    auto* combo = qobject_cast<QComboBox*>(widgetOfControl(findControl(panel, control)));
    if (!combo || index < 0 || index >= combo->count()) return -1;
    if (text) *text = ss(combo->itemText(index));
    if (value) *value = combo->itemData(index).toInt();
    return 0;
}

// ---- Pop-ups ---------------------------------------------------------------------------------

namespace {
QWidget* dialogParent() {
    return widgetsReady() ? QApplication::activeWindow() : nullptr;
}

// The program is ending: a pop-up would only hold it up, and its answer would go unused.
bool quitting() {
    return detail::quitRequested();
}

// The extension is added by the dialog itself, before it asks whether to replace a file, so that
// the question is about the file really written. A name that exists as typed (a device such as
// /dev/full, a file without extension) is taken as typed and asked about as such.
class SaveFileDialog : public QFileDialog {
  public:
    SaveFileDialog(QWidget* parent, const QString& title, const QString& directory, const QString& filter,
                   const QString& suffix)
        : QFileDialog(parent, title, directory, filter), suffix_(suffix) {
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        // Native dialogs ask their overwrite question before any suffix is added.
        setOption(QFileDialog::DontUseNativeDialog);
        setDefaultSuffix(suffix_);
        // A name typed without a suffix gets the one of the file type chosen.
        connect(this, &QFileDialog::filterSelected, this, [this](const QString& chosen) {
            const qsizetype star = chosen.indexOf(QStringLiteral("(*."));
            if (star < 0) return;
            const qsizetype end = chosen.indexOf(QRegularExpression(QStringLiteral("[ );]")), star + 3);
            suffix_ = chosen.mid(star + 3, end < 0 ? -1 : end - star - 3);
            setDefaultSuffix(suffix_);
        });
    }

  protected:
    void accept() override {
        setDefaultSuffix(QString());
        const QStringList typed = selectedFiles();
        const bool asTyped = !typed.isEmpty() && QFileInfo(typed.first()).exists();
        setDefaultSuffix(asTyped ? QString() : suffix_);
        QFileDialog::accept();
    }

  private:
    QString suffix_;
};

// Qt's own check answers a name that is a link leading nowhere (a loop, a lost target) with "File
// not found"; such a name is taken, so that the reader says why, in the words meltrix-cli uses.
class OpenFileDialog : public QFileDialog {
  public:
    OpenFileDialog(QWidget* parent, const QString& title, const QString& directory, const QString& filter)
        : QFileDialog(parent, title, directory, filter) {
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::ExistingFile);
        setOption(QFileDialog::DontUseNativeDialog);
    }

  protected:
    void accept() override {
        const QStringList typed = selectedFiles();
        if (typed.size() == 1 && QFileInfo(typed.first()).isSymLink() && !QFileInfo::exists(typed.first())) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};
}  // namespace

namespace detail {

int showMessage(const std::string& title, const std::string& message, const std::string& details) {
    if (!widgetsReady()) return -1;
    if (quitting()) return 0;
    QMessageBox box(QMessageBox::Information, qs(title), qs(message), QMessageBox::Ok, dialogParent());
    if (!details.empty()) box.setDetailedText(qs(details));
    box.exec();
    return 0;
}

int showChoice(const std::string& title, const std::string& message,
               const std::vector<std::string>& buttons) {
    const int count = static_cast<int>(buttons.size());
    if (!widgetsReady() || quitting()) return count;
    QMessageBox box(QMessageBox::Question, qs(title), qs(message), QMessageBox::NoButton, dialogParent());
    std::vector<QPushButton*> pushButtons;
    const std::vector<std::string> labels = withMnemonics(buttons);
    for (int i = 0; i < count; ++i) {
        const auto role = i == 0 ? QMessageBox::AcceptRole
                                 : (i == count - 1 ? QMessageBox::RejectRole : QMessageBox::DestructiveRole);
        pushButtons.push_back(box.addButton(qs(labels[static_cast<std::size_t>(i)]), role));
    }
    box.setDefaultButton(pushButtons.front());
    box.setEscapeButton(pushButtons.back());
    box.exec();
    for (int i = 0; i < count; ++i) {
        if (box.clickedButton() == pushButtons[static_cast<std::size_t>(i)]) return i + 1;
    }
    return count;
}

int showFileSelect(const PopupRequest& request, std::string* path) {
    if (!widgetsReady() || quitting()) return FILE_SELECT_CANCELLED;
    const std::string& typeList = request.typeList;
    const std::string& defaultPattern = request.pattern;
    const std::string& defaultDirectory = request.defaultDirectory;
    const std::string& defaultName = request.defaultName;
    const std::string& title = request.title;
    const bool saveDialog = request.saveDialog;
    QString filter = qs(typeList);
    if (!filter.contains(QLatin1Char('('))) filter = qs(defaultPattern);
    // Qt's own words for it, so the entry follows the language of the dialog around it.
    filter += QStringLiteral(";;") + QCoreApplication::translate("QFileDialog", "All Files (*)");
    QString dir = qs(defaultDirectory);
    // A directory with a file name at its end makes the dialog offer that name.
    if (!defaultName.empty()) dir = dir.isEmpty() ? qs(defaultName) : QDir(dir).filePath(qs(defaultName));
    QString chosen;
    if (saveDialog) {
        QString suffix = qs(defaultPattern);
        suffix = suffix.startsWith(QStringLiteral("*.")) ? suffix.mid(2) : QString();
        SaveFileDialog dialog(dialogParent(), qs(title), dir, filter, suffix);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().first();
        }
    } else {
        OpenFileDialog dialog(dialogParent(), qs(title), dir, filter);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().first();
        }
    }
    if (chosen.isEmpty()) {
        if (path) path->clear();
        return FILE_SELECT_CANCELLED;
    }
    if (path) *path = ss(chosen);
    return QFileInfo::exists(chosen) ? FILE_SELECT_EXISTING : FILE_SELECT_NEW;
}

int showForm(const std::string& title, const std::string& message,
             const std::vector<std::string>& fieldTitles, const std::vector<std::string>& choices,
             std::vector<FormRow>* rows) {
    if (!widgetsReady()) return PROMPT_CANCELLED;
    QDialog dialog(dialogParent());
    dialog.setWindowTitle(qs(title));
    auto* layout = new QVBoxLayout(&dialog);
    if (!message.empty()) {
        auto* text = new QLabel(qs(message), &dialog);
        text->setWordWrap(true);
        layout->addWidget(text);
    }
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    for (size_t f = 0; f < fieldTitles.size() && f < 2; ++f) {
        grid->addWidget(new QLabel(qs(fieldTitles[f]), &dialog), 0, static_cast<int>(f) + 1);
    }
    struct Widgets {
        QLineEdit* first;
        QLineEdit* second;
        QComboBox* choice;
    };
    std::vector<Widgets> widgets;
    for (size_t r = 0; r < rows->size(); ++r) {
        const FormRow& row = (*rows)[r];
        const int line = static_cast<int>(r) + 1;
        auto* label = new QLabel(qs(row.label), &dialog);
        Widgets w{new QLineEdit(qs(row.first), &dialog), new QLineEdit(qs(row.second), &dialog),
                  new QComboBox(&dialog)};
        label->setBuddy(w.first);
        for (size_t f = 0; f < fieldTitles.size() && f < 2; ++f) {
            (f == 0 ? w.first : w.second)->setAccessibleName(qs(row.label + " " + fieldTitles[f]));
        }
        w.choice->setAccessibleName(qs(row.label));
        for (const std::string& c : choices) w.choice->addItem(qs(c));
        w.choice->setCurrentIndex(row.choice);
        const auto follow = [w] {
            const bool own = w.choice->currentIndex() == 0;
            w.first->setEnabled(own);
            w.second->setEnabled(own);
        };
        QObject::connect(w.choice, QOverload<int>::of(&QComboBox::currentIndexChanged), &dialog, follow);
        follow();
        grid->addWidget(label, line, 0);
        grid->addWidget(w.first, line, 1);
        grid->addWidget(w.second, line, 2);
        grid->addWidget(w.choice, line, 3);
        widgets.push_back(w);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return PROMPT_CANCELLED;
    for (size_t r = 0; r < rows->size(); ++r) {
        (*rows)[r].first = ss(widgets[r].first->text());
        (*rows)[r].second = ss(widgets[r].second->text());
        (*rows)[r].choice = widgets[r].choice->currentIndex();
    }
    return PROMPT_OK;
}

int showPrompt(const std::string& title, const std::string& message, int maxLength, std::string* text) {
    if (!widgetsReady() || quitting()) return PROMPT_CANCELLED;
    QInputDialog dialog(dialogParent());
    dialog.setWindowTitle(qs(title));
    dialog.setLabelText(qs(message));
    dialog.setInputMode(QInputDialog::TextInput);
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        if (maxLength > 0) edit->setMaxLength(maxLength);
    }
    if (dialog.exec() != QDialog::Accepted) return PROMPT_CANCELLED;
    *text = ss(dialog.textValue());
    return PROMPT_OK;
}

}  // namespace detail

bool OpenDocument(const std::string& path) {
    if (!QFileInfo::exists(qs(path))) return false;
    if (!widgetsReady()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(qs(path)));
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
