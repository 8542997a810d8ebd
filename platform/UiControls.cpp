// Controls: values, attributes, tool tips, ring entries and saved panel states. What a value
// means is the control's adapter's business (ControlAdapters.h); here are the calls by number.

#include <QFileInfo>
#include <QKeySequence>
#include <QSettings>

#include "platform/FileOpen.h"
#include "platform/QtText.h"
#include "platform/UiRegistry.h"

namespace ui {

using namespace detail;
using qt::qs;
using qt::ss;

// Calls here go from panel and control number through findControl to the control's adapter, which
// does the reading or writing and whose result is returned. The setters block the object's signals
// for the length of the call, so a value set by the program does not run the control's callback as
// if the user had changed it.
int SetCtrlVal(int panel, int control, int value) {
    Control* c = findControl(panel, control);
    if (!c) return -1;
    QSignalBlocker block(c->object);
    return c->adapter->setInt(value);
}

int SetCtrlVal(int panel, int control, double value) {
    Control* c = findControl(panel, control);
    if (!c) return -1;
    QSignalBlocker block(c->object);
    return c->adapter->setDouble(value);
}

int SetCtrlVal(int panel, int control, const std::string& value) {
    Control* c = findControl(panel, control);
    if (!c) return -1;
    QSignalBlocker block(c->object);
    return c->adapter->setText(value);
}

// A null pointer is taken as empty text, because building a std::string from null is undefined.
int SetCtrlVal(int panel, int control, const char* value) {
    return SetCtrlVal(panel, control, std::string(value ? value : ""));
}

// The type of the caller's pointer picks the overload, and with it the adapter's conversion. A
// null pointer gives -1, the same as an unknown control.
int GetCtrlVal(int panel, int control, int* value) {
    Control* c = findControl(panel, control);
    if (!c || !value) return -1;
    return c->adapter->getInt(value);
}

int GetCtrlVal(int panel, int control, double* value) {
    Control* c = findControl(panel, control);
    if (!c || !value) return -1;
    return c->adapter->getDouble(value);
}

int GetCtrlVal(int panel, int control, std::string* value) {
    Control* c = findControl(panel, control);
    if (!c || !value) return -1;
    return c->adapter->getText(value);
}

int SetCtrlGrid(int panel, int control, const std::vector<GridRow>& rows) {
    Control* c = findControl(panel, control);
    if (!c) return -1;
    return c->adapter->setGrid(rows);
}

// Returns -1 for an unknown control and -2 for an attribute that a widget does not take here. The
// caption label follows the widget when it is dimmed or hidden.
int SetCtrlAttribute(int panel, int control, Attr attribute, int value) {
    Control* c = findControl(panel, control);
    if (!c) return -1;
    QWidget* w = c->adapter->widget();
    // A control without a widget leaves every integer attribute to its adapter, so the cases below
    // never see it.
    if (!w) return c->adapter->setAttribute(attribute, value);
    switch (attribute) {
        case Attr::Dimmed:
            // Dimmed is the reverse of enabled: 1 disables the widget, 0 enables it.
            w->setEnabled(value == 0);
            if (c->caption) c->caption->setEnabled(value == 0);
            return 0;
        case Attr::Visible:
            w->setVisible(value != 0);
            if (c->caption) c->caption->setVisible(value != 0);
            return 0;
        case Attr::BackgroundColour:
            // Only the low 24 bits are kept, so 0x7F336699 is stored as 0x336699. GetCtrlAttribute
            // reads the colour back from this same property.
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
        case Attr::Precision:
            return c->adapter->setAttribute(attribute, value);
        default:
            return -2;
    }
}

// Takes only the caption and the accessible name; another attribute gives -1, like an unknown
// control, and a control without a widget gives -2.
int SetCtrlAttribute(int panel, int control, Attr attribute, const std::string& value) {
    Control* c = findControl(panel, control);
    if (!c || (attribute != Attr::Caption && attribute != Attr::AccessibleName)) return -1;
    QWidget* w = c->adapter->widget();
    if (!w) return -2;
    // This changes no visible text. Where the control has a caption label, a later Caption call
    // replaces the name set here.
    if (attribute == Attr::AccessibleName) {
        w->setAccessibleName(qs(value));
        return 0;
    }
    QString text = qs(value);
    // With a separate label the text goes there, and the accessible name loses its mnemonic mark:
    // "&Port" is shown with P underlined and read as "Port". Without one, the adapter puts the
    // text on the control itself.
    if (c->caption) {
        c->caption->setText(text);
        // A list would be named by its value, a field left nameless: the label says what it is.
        w->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    } else {
        c->adapter->setCaption(text);
    }
    return 0;
}

// Reads the key in its portable spelling, such as "Ctrl+S", and returns it as the platform writes
// it, which on macOS is with the Command symbol.
std::string KeyText(const std::string& key) {
    return ss(QKeySequence(qs(key), QKeySequence::PortableText).toString(QKeySequence::NativeText));
}

// The label gets the same tip, so that pointing at either one shows it.
int SetCtrlToolTip(int panel, int control, const std::string& text) {
    Control* c = findControl(panel, control);
    if (!c) return -1;
    QWidget* w = widgetOfControl(c);
    if (!w) return -2;
    w->setToolTip(qs(text));
    if (c->caption) c->caption->setToolTip(qs(text));
    return 0;
}

// An unknown control, one without a widget and one without a tip all give empty text.
std::string GetCtrlToolTip(int panel, int control) {
    Control* c = findControl(panel, control);
    QWidget* w = c ? widgetOfControl(c) : nullptr;
    return w ? ss(w->toolTip()) : std::string();
}

int GetCtrlAttribute(int panel, int control, Attr attribute, int* value) {
    Control* c = findControl(panel, control);
    if (!c || !value) return -1;
    QWidget* w = c->adapter->widget();
    if (!w) return c->adapter->getAttribute(attribute, value);
    switch (attribute) {
        case Attr::Dimmed:
            *value = w->isEnabled() ? 0 : 1;
            return 0;
        // isVisibleTo asks whether the control would show once its window does. On a panel not yet
        // displayed it therefore reads 1, unless the control or a widget between it and the window
        // is hidden.
        case Attr::Visible:
            *value = w->isVisibleTo(w->window()) || w->isVisible() ? 1 : 0;
            return 0;
        case Attr::BackgroundColour: {
            // The property is invalid until a colour has been set through SetCtrlAttribute or the
            // layout; the default stands in for it then.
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
        case Attr::Precision:
            return c->adapter->getAttribute(attribute, value);
        default:
            return -2;
    }
}

// The caption comes back with its mnemonic mark, as "&Port", not in the form given to the
// accessible name.
int GetCtrlAttribute(int panel, int control, Attr attribute, std::string* value) {
    Control* c = findControl(panel, control);
    if (!c || !value || attribute != Attr::Caption) return -1;
    QWidget* w = c->adapter->widget();
    if (!w) return -2;
    *value = ss(c->caption ? c->caption->text() : c->adapter->caption());
    return 0;
}

int SetActiveCtrl(int panel, int control) {
    // widgetOfControl accepts null, so an unknown control and one without a widget both end in -1.
    QWidget* w = widgetOfControl(findControl(panel, control));
    if (!w) return -1;
    w->setFocus(Qt::OtherFocusReason);
    return 0;
}

int ReplaceListItem(int panel, int control, int index, const std::string& text, int value) {
    Control* c = findControl(panel, control);
    return c ? c->adapter->replaceListItem(index, qs(text), value) : -1;
}

int DeleteListItem(int panel, int control, int index, int count) {
    Control* c = findControl(panel, control);
    return c ? c->adapter->deleteListItems(index, count) : -1;
}

int GetNumListItems(int panel, int control, int* count) {
    Control* c = findControl(panel, control);
    if (!c || !count) return -1;
    return c->adapter->numListItems(count);
}

// Either output may be null when the caller does not want it. The text is written only on success,
// so after a failure the caller's string is unchanged.
int GetListItem(int panel, int control, int index, std::string* text, int* value) {
    Control* c = findControl(panel, control);
    if (!c) return -1;
    QString shown;
    const int rc = c->adapter->listItem(index, text ? &shown : nullptr, value);
    if (rc == 0 && text) *text = ss(shown);
    return rc;
}

// ---- Saved panel states ------------------------------------------------------------------------

namespace {
// The controls whose value belongs in a saved panel state.
std::vector<Control*> stateControls(Panel& p) {
    std::vector<Control*> out;
    // The pointers lead into p.controls and hold only while its entries stay in place, so the list
    // is for immediate use.
    for (auto& [id, c] : p.controls) {
        if (c.object && c.adapter->holdsValue()) out.push_back(&c);
    }
    return out;
}
}  // namespace

// One file can hold several states, each in its own group: state 2 goes to "State2". Returns -1
// for an unknown panel and -2 when the file cannot be used or written.
int SavePanelState(int panel, const std::string& file, int state) {
    Panel* p = findPanel(panel);
    if (!p) return -1;
    // QSettings reads the file before writing it, and open() of a FIFO would hang there.
    if (fileopen::checkReplaceable(file, nullptr) != fileopen::Problem::None) return -2;
    QSettings settings(qs(file), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("State%1").arg(state));
    // Removing the empty key clears the current group, so no value from an earlier save survives
    // for a control that no longer stores one. Other states in the file are kept.
    settings.remove(QString());
    for (Control* c : stateControls(*p)) {
        const QVariant value = c->adapter->state();
        // The widget's object name is the key, so renaming a widget cuts it off from values saved
        // before.
        if (value.isValid()) settings.setValue(c->object->objectName(), value);
    }
    settings.endGroup();
    // Written out now, because status() could not report a failed write that happened only when
    // settings is destroyed.
    settings.sync();
    return settings.status() == QSettings::NoError ? 0 : -2;
}

int RecallPanelState(int panel, const std::string& file, int state) {
    Panel* p = findPanel(panel);
    if (!p) return -1;
    // QSettings treats a missing file as an empty one, which would look like a missing state (-3)
    // instead of a missing file.
    if (!QFileInfo::exists(qs(file))) return -2;
    if (fileopen::checkReplaceable(file, nullptr) != fileopen::Problem::None) return -2;
    QSettings settings(qs(file), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("State%1").arg(state));
    if (settings.childKeys().isEmpty()) return -3;
    for (Control* c : stateControls(*p)) {
        const QString key = c->object->objectName();
        // A control with no entry in the file keeps its present value.
        if (!settings.contains(key)) continue;
        // Recalled values run no control callbacks; a caller that depends on them has to read them
        // afterwards.
        QSignalBlocker block(c->object);
        c->adapter->recallState(settings.value(key));
    }
    return 0;
}

}  // namespace ui
