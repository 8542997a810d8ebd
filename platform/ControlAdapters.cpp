// One adapter per kind of control: text field, numeric fields, ring, switch and button, colour
// button, indicator, label, text box, text grid, group box and timer.

#include "platform/ControlAdapters.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "layout/TextGrid.h"
#include "platform/QtText.h"
#include "platform/UiRegistry.h"

namespace ui::detail {

using qt::qs;
using qt::ss;

int ControlAdapter::setDouble(double value) {
    // NaN and infinity have no integer to round to, so they are refused before the conversion and
    // the control keeps its value.
    if (!std::isfinite(value)) return -2;
    return setInt(static_cast<int>(std::lround(value)));
}

// Counterpart of setDouble for whole-number kinds. The result is written even when getInt fails: v
// starts at 0, so a ring with nothing selected returns -2 and gives 0.0.
int ControlAdapter::getDouble(double* value) const {
    int v = 0;
    const int rc = getInt(&v);
    *value = v;
    return rc;
}

// For kinds that draw no caption of their own: the text is kept as a dynamic property, where
// caption() finds it again, and shown as the tool tip. Buttons, labels and group boxes override
// the pair to use their visible text.
void ControlAdapter::setCaption(const QString& text) {
    widget_->setProperty("caption", text);
    widget_->setToolTip(text);
}

// A caption that was never set reads as an invalid variant, hence an empty string.
QString ControlAdapter::caption() const {
    return widget_->property("caption").toString();
}

namespace {

// Builds the "#rrggbb" form a style sheet takes. The mask drops anything above 24 bits and the
// zero padding keeps six digits: 255 becomes "#0000ff", not "#ff".
QString colourName(int colour) {
    return QStringLiteral("#%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// A widget without the property gives an invalid variant, which reads as false; only a marked
// widget passes, and a null object is accepted.
bool isColourControl(const QObject* o) {
    return o && o->property("colourControl").toBool();
}
bool isIndicator(const QObject* o) {
    return o && o->property("indicator").toBool();
}

// A value a user changed raises both events at once where the kind has no editing to finish.
void commitOnChange(int panel, int control) {
    // The order matters to handlers: the change is announced before the commit, as it would be for
    // a field that is edited and then finished.
    invokeCtrl(panel, control, EVENT_VAL_CHANGED);
    invokeCtrl(panel, control, EVENT_COMMIT);
}

// A timer is a QObject but no widget, so the base gets a null widget and everything here goes
// through timer_.
class TimerAdapter : public ControlAdapter {
  public:
    explicit TimerAdapter(QTimer* timer) : ControlAdapter(nullptr), timer_(timer) {}
    void wire(int panel, int control) override {
        // The timer is also the context object, so the connection ends with it. The lambda copies
        // the two ids and holds no pointer to this adapter.
        QObject::connect(timer_, &QTimer::timeout, timer_,
                         [panel, control]() { invokeCtrl(panel, control, EVENT_TIMER_TICK); });
    }
    int setAttribute(Attr attribute, int value) override {
        if (attribute == Attr::TimerEnabled) {
            // start() on a timer already running begins its interval afresh, so enabling twice
            // puts the next tick off rather than doing nothing.
            value ? timer_->start() : timer_->stop();
            return 0;
        }
        if (attribute == Attr::TimerInterval) {
            // Changes the interval without starting a stopped timer; a running one counts the new
            // interval from now.
            timer_->setInterval(value);
            return 0;
        }
        return -2;
    }
    int getAttribute(Attr attribute, int* value) const override {
        if (attribute == Attr::TimerEnabled) {
            *value = timer_->isActive() ? 1 : 0;
        } else if (attribute == Attr::TimerInterval) {
            *value = timer_->interval();
        } else {
            return -2;
        }
        return 0;
    }

  private:
    QTimer* timer_;
};

// A status field that may change for every received line is painted at most every 50 ms: its
// latest text is kept here, in plain memory, and the widget catches up on a timer.
struct Throttle {
    // The newest text given, whether painted yet or not; getText answers from here, so a reader
    // never sees the delay.
    QString latest;
    // Milliseconds since the epoch of the last paint. 0 means no text has come through the
    // throttle, and then the widget's own text is the one that counts.
    qint64 shownAt = 0;
    // True while a single-shot timer is pending, so a burst of texts queues one repaint and not
    // one each.
    bool catchUpQueued = false;
};
constexpr int throttledPaintMs = 50;

// Paints at once when the last paint is 50 ms old or more, else leaves the text for one delayed
// paint. With a paint at 1000, a text at 1020 queues a catch-up in 30 ms; texts at 1030 and 1040
// only replace `latest`, and the one from 1040 is painted at about 1050.
void setThrottledText(QLineEdit* e, const std::shared_ptr<Throttle>& throttle, const QString& text) {
    throttle->latest = text;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The first text always gets through here, since shownAt is still 0 and the difference is
    // huge.
    if (now - throttle->shownAt >= throttledPaintMs) {
        throttle->shownAt = now;
        e->setText(text);
        // setText leaves the cursor at the end, which would scroll a long text to its tail;
        // position 0 shows its beginning.
        e->setCursorPosition(0);
        return;
    }
    // The pending catch-up reads `latest` when it runs, so it will show this text too.
    if (throttle->catchUpQueued) return;
    throttle->catchUpQueued = true;
    QPointer<QLineEdit> guard(e);
    // The wait is only what remains of the 50 ms, so paints keep their spacing however late in the
    // interval the text came.
    QTimer::singleShot(static_cast<int>(throttledPaintMs - (now - throttle->shownAt)), e,
                       [guard, weak = std::weak_ptr<Throttle>(throttle)]() {
                           // The adapter owns the Throttle and the lambda holds it weakly: if the
                           // adapter went before the timer fired, there is no text left to show
                           // and the callback returns.
                           const std::shared_ptr<Throttle> kept = weak.lock();
                           if (!guard || !kept) return;
                           // Cleared before painting; left set, no later text could queue a
                           // catch-up.
                           kept->catchUpQueued = false;
                           kept->shownAt = QDateTime::currentMSecsSinceEpoch();
                           // The late paint is not a new value, so listeners to the field's own
                           // change signals are not told of it.
                           QSignalBlocker block(guard.data());
                           guard->setText(kept->latest);
                           guard->setCursorPosition(0);
                       });
}

// Text is the field's real value and numbers are converted to and from it. On a throttled field
// setText goes through the shared Throttle, and getText reads from it.
class TextFieldAdapter : public ControlAdapter {
  public:
    explicit TextFieldAdapter(QLineEdit* edit) : ControlAdapter(edit), edit_(edit) {
        // Read once, here: the property has to be on the widget before its adapter is made, and
        // setting it later has no effect.
        if (edit->property("throttledPaint").toBool()) throttle_ = std::make_shared<Throttle>();
    }
    void wire(int panel, int control) override {
        // A read-out paints all of its box (the style fills its corners), so a new value repaints
        // the read-out alone and not the panels behind it.
        if (edit_->isReadOnly()) edit_->setAttribute(Qt::WA_OpaquePaintEvent);
        // textEdited comes from the user's typing only, so setText by the program raises no
        // EVENT_VAL_CHANGED.
        QObject::connect(edit_, &QLineEdit::textEdited, edit_,
                         [panel, control]() { invokeCtrl(panel, control, EVENT_VAL_CHANGED); });
        // Only the Return or Enter key commits; leaving the field does not, unlike the spin boxes
        // below.
        QObject::connect(edit_, &QLineEdit::returnPressed, edit_,
                         [panel, control]() { invokeCtrl(panel, control, EVENT_COMMIT); });
    }
    int setInt(int value) override {
        edit_->setText(QString::number(value));
        return 0;
    }
    // Ten significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3. Going through setText
    // keeps the throttle and the unchanged-text check in force.
    int setDouble(double value) override { return setText(ss(QString::number(value, 'g', 10))); }
    int setText(const std::string& value) override {
        const QString text = qs(value);
        if (throttle_) {
            setThrottledText(edit_, throttle_, text);
            return 0;
        }
        // A read-out set to what it shows already would still be repainted.
        if (edit_->isReadOnly() && edit_->text() == text) return 0;
        edit_->setText(text);
        edit_->setCursorPosition(0);
        return 0;
    }
    // Text that is no whole number, such as an empty field or "2.5", reads as 0, and the return
    // code is still 0.
    int getInt(int* value) const override {
        *value = edit_->text().toInt();
        return 0;
    }
    int getDouble(double* value) const override {
        *value = edit_->text().toDouble();
        return 0;
    }
    // A throttled field may be up to one paint interval ahead of the screen, so the kept text is
    // returned; until the first throttled set it is the text the widget was laid out with.
    int getText(std::string* value) const override {
        *value = throttle_ && throttle_->shownAt != 0 ? ss(throttle_->latest) : ss(edit_->text());
        return 0;
    }
    int setAttribute(Attr attribute, int value) override {
        if (attribute != Attr::MaxTextLength) return -2;
        // Text already longer than the new limit is cut to it by the widget.
        edit_->setMaxLength(value);
        return 0;
    }
    int getAttribute(Attr attribute, int* value) const override {
        if (attribute != Attr::MaxTextLength) return -2;
        *value = edit_->maxLength();
        return 0;
    }
    bool holdsValue() const override { return true; }
    QVariant state() const override { return edit_->text(); }
    void recallState(const QVariant& value) override { edit_->setText(value.toString()); }

  private:
    QLineEdit* edit_;
    std::shared_ptr<Throttle> throttle_;  // for a field the layout marks "throttledPaint"
};

// Any spin box shows its value as text and keeps it in a saved state.
class SpinBoxAdapter : public ControlAdapter {
  public:
    // Base of the two numeric fields, and used as it stands for other spin boxes, such as a date
    // or time editor. The text includes any prefix and suffix the box shows.
    explicit SpinBoxAdapter(QAbstractSpinBox* box) : ControlAdapter(box), box_(box) {}
    int getText(std::string* value) const override {
        *value = ss(box_->text());
        return 0;
    }
    bool holdsValue() const override { return true; }

  private:
    QAbstractSpinBox* box_;
};

// The widget holds the value and its range; this class forwards to it and adds the two events.
class NumberFieldAdapter : public SpinBoxAdapter {
  public:
    explicit NumberFieldAdapter(QSpinBox* spin) : SpinBoxAdapter(spin), spin_(spin) {}
    void wire(int panel, int control) override {
        // Unlike a text field's textEdited, valueChanged also follows setValue: setInt and
        // recallState raise EVENT_VAL_CHANGED too whenever the number really changes.
        QObject::connect(spin_, QOverload<int>::of(&QSpinBox::valueChanged), spin_,
                         [panel, control]() { invokeCtrl(panel, control, EVENT_VAL_CHANGED); });
        // editingFinished comes with Return and with the loss of focus, so a commit can arrive
        // without any change of value.
        QObject::connect(spin_, &QAbstractSpinBox::editingFinished, spin_,
                         [panel, control]() { invokeCtrl(panel, control, EVENT_COMMIT); });
    }
    int setInt(int value) override {
        // The box clamps to its range: with 0 to 10, a 15 is stored as 10 and the call still
        // returns 0. Read the value back where it matters.
        spin_->setValue(value);
        return 0;
    }
    int getInt(int* value) const override {
        *value = spin_->value();
        return 0;
    }
    QVariant state() const override { return spin_->value(); }
    void recallState(const QVariant& value) override { spin_->setValue(value.toInt()); }

  private:
    QSpinBox* spin_;
};

// As the whole-number field, but with both number types native and the count of decimals as an
// attribute.
class DecimalFieldAdapter : public SpinBoxAdapter {
  public:
    explicit DecimalFieldAdapter(QDoubleSpinBox* spin) : SpinBoxAdapter(spin), spin_(spin) {}
    void wire(int panel, int control) override {
        // Here too a set by the program raises EVENT_VAL_CHANGED if the stored value changes.
        QObject::connect(spin_, QOverload<double>::of(&QDoubleSpinBox::valueChanged), spin_,
                         [panel, control]() { invokeCtrl(panel, control, EVENT_VAL_CHANGED); });
        QObject::connect(spin_, &QAbstractSpinBox::editingFinished, spin_,
                         [panel, control]() { invokeCtrl(panel, control, EVENT_COMMIT); });
    }
    int setInt(int value) override {
        spin_->setValue(value);
        return 0;
    }
    int setDouble(double value) override {
        // The box rounds to its decimals and clamps to its range, so with two decimals 1.239 is
        // kept as 1.24 and getDouble returns that.
        spin_->setValue(value);
        return 0;
    }
    // Cuts towards zero instead of rounding: 2.9 reads as 2 and -2.9 as -2.
    int getInt(int* value) const override {
        *value = static_cast<int>(spin_->value());
        return 0;
    }
    int getDouble(double* value) const override {
        *value = spin_->value();
        return 0;
    }
    int setAttribute(Attr attribute, int value) override {
        if (attribute != Attr::Precision) return -2;
        // Fewer decimals also round the value held: 1.26 becomes 1.3 at one decimal. Set the
        // precision before the value to keep its digits.
        spin_->setDecimals(value);
        return 0;
    }
    int getAttribute(Attr attribute, int* value) const override {
        if (attribute != Attr::Precision) return -2;
        *value = spin_->decimals();
        return 0;
    }
    QVariant state() const override { return spin_->value(); }
    void recallState(const QVariant& value) override { spin_->setValue(value.toDouble()); }

  private:
    QDoubleSpinBox* spin_;
};

// A ring selects by an entry's value or its text; a saved state keeps its list position.
class RingAdapter : public ControlAdapter {
  public:
    explicit RingAdapter(QComboBox* combo) : ControlAdapter(combo), combo_(combo) {}
    void wire(int panel, int control) override {
        // activated comes from the user's choice only, even when the same entry is picked again;
        // setInt, setText and recallState stay silent.
        QObject::connect(combo_, QOverload<int>::of(&QComboBox::activated), combo_,
                         [panel, control]() { commitOnChange(panel, control); });
    }
    int setInt(int value) override {
        // Looks for the entry that carries this value, not for a position. With duplicates the
        // first one wins; with none the selection stays as it was.
        const int index = combo_->findData(value);
        if (index < 0) return -2;
        combo_->setCurrentIndex(index);
        return 0;
    }
    int setText(const std::string& value) override {
        // The whole text must match, upper and lower case included.
        const int index = combo_->findText(qs(value));
        if (index < 0) return -2;
        combo_->setCurrentIndex(index);
        return 0;
    }
    int getInt(int* value) const override {
        // An empty list, or one with nothing selected, has no value; *value is then left
        // untouched.
        if (combo_->currentIndex() < 0) return -2;
        *value = combo_->currentData().toInt();
        return 0;
    }
    int getText(std::string* value) const override {
        *value = ss(combo_->currentText());
        return 0;
    }
    bool holdsValue() const override { return true; }
    QVariant state() const override { return combo_->currentIndex(); }
    void recallState(const QVariant& value) override {
        const int index = value.toInt();
        // The list may have become shorter since the state was saved: position 4 in a list of
        // three is ignored, as is -1 for no selection.
        if (index >= 0 && index < combo_->count()) combo_->setCurrentIndex(index);
    }
    // An index equal to the count appends, so a list can be filled by calling this with 0, 1, 2
    // and so on; anything beyond that would leave a hole and is refused.
    int replaceListItem(int index, const QString& text, int value) override {
        if (index < 0 || index > combo_->count()) return -1;
        // Adding the first entry to an empty combo box also selects it; blocked, the rebuild tells
        // no listener of a change of choice.
        QSignalBlocker block(combo_);
        if (index == combo_->count()) {
            combo_->addItem(text, value);
        } else {
            combo_->setItemText(index, text);
            combo_->setItemData(index, value);
        }
        return 0;
    }
    int deleteListItems(int index, int count) override {
        if (index < 0 || index >= combo_->count()) return -1;
        QSignalBlocker block(combo_);
        // A negative count means up to the end, and a count too large is cut to it: with five
        // entries, index 3 and count 4 give last = 5, so entries 4 and 3 go.
        const int last = count < 0 ? combo_->count() : std::min(combo_->count(), index + count);
        // Backwards, because removing an entry moves those after it down by one and an ascending
        // loop would skip some.
        for (int i = last - 1; i >= index; --i) combo_->removeItem(i);
        return 0;
    }
    int numListItems(int* count) const override {
        *count = combo_->count();
        return 0;
    }
    // Either output may be null when the caller wants only the other.
    int listItem(int index, QString* text, int* value) const override {
        if (index < 0 || index >= combo_->count()) return -1;
        if (text) *text = combo_->itemText(index);
        if (value) *value = combo_->itemData(index).toInt();
        return 0;
    }

  private:
    QComboBox* combo_;
};

// A button's value is its check state (0 for one that does not check), its text is its caption.
class ButtonAdapter : public ControlAdapter {
  public:
    explicit ButtonAdapter(QAbstractButton* button) : ControlAdapter(button), button_(button) {}
    void wire(int panel, int control) override {
        QAbstractButton* b = button_;
        // clicked comes after the check state has flipped, so a handler reading getInt gets the
        // new state. Setting the state from the program does not raise it.
        QObject::connect(b, &QAbstractButton::clicked, b, [panel, control, b]() {
            // A plain push button has no value to change and raises the commit alone.
            if (b->isCheckable()) invokeCtrl(panel, control, EVENT_VAL_CHANGED);
            invokeCtrl(panel, control, EVENT_COMMIT);
        });
    }
    // Refused with -3, not the -2 used for a missing entry or attribute, when the button has no
    // check state to set.
    int setInt(int value) override {
        if (!button_->isCheckable()) return -3;
        button_->setChecked(value != 0);
        return 0;
    }
    int setText(const std::string& value) override {
        button_->setText(qs(value));
        return 0;
    }
    int getInt(int* value) const override {
        *value = button_->isChecked() ? 1 : 0;
        return 0;
    }
    int getText(std::string* value) const override {
        *value = ss(button_->text());
        return 0;
    }
    // Caption and text are one and the same here, so either setter overwrites what the other set.
    void setCaption(const QString& text) override { button_->setText(text); }
    QString caption() const override { return button_->text(); }
    // A push button that does not check only runs a command.
    bool holdsValue() const override {
        return button_->isCheckable() || !qobject_cast<QPushButton*>(button_);
    }
    QVariant state() const override { return button_->isChecked() ? 1 : 0; }
    void recallState(const QVariant& value) override { button_->setChecked(value.toInt() != 0); }

  protected:
    QAbstractButton* button_;
};

// Differs from a button only in its events: a check box changes its value at each click, so both
// are raised without asking whether it checks.
class SwitchAdapter : public ButtonAdapter {
  public:
    explicit SwitchAdapter(QCheckBox* box) : ButtonAdapter(box) {}
    void wire(int panel, int control) override {
        QObject::connect(button_, &QAbstractButton::clicked, button_,
                         [panel, control]() { commitOnChange(panel, control); });
    }
};

// A colour control is a button whose value is 0xRRGGBB, chosen by the user in the colour dialog.
class ColourButtonAdapter : public ControlAdapter {
  public:
    // The colour lives in the widget's "colourValue" property and not in this object, because the
    // click handler and applyColours both work from the widget alone.
    explicit ColourButtonAdapter(QAbstractButton* button) : ControlAdapter(button), button_(button) {}
    void wire(int panel, int control) override {
        QAbstractButton* b = button_;
        QObject::connect(b, &QAbstractButton::clicked, b, [panel, control, b]() {
            // The dialog opens on the present colour and blocks until it is closed. Cancelling
            // gives an invalid colour, and then nothing is stored, painted or raised.
            QColor chosen = QColorDialog::getColor(
                QColor::fromRgb(static_cast<QRgb>(b->property("colourValue").toInt())), b->window());
            if (!chosen.isValid()) return;
            // rgb() carries an opaque alpha in its top byte; masked off, 0xFF20D020 is stored as
            // 0x20D020, the form setInt keeps.
            b->setProperty("colourValue", static_cast<int>(chosen.rgb() & 0xFFFFFF));
            // Stored and painted before the events go out, so a handler finds the new colour in
            // place.
            applyColours(b);
            commitOnChange(panel, control);
        });
    }
    int setInt(int value) override {
        button_->setProperty("colourValue", value & 0xFFFFFF);
        applyColours(button_);
        return 0;
    }
    int getInt(int* value) const override {
        *value = button_->property("colourValue").toInt();
        return 0;
    }
    int getText(std::string* value) const override {
        *value = ss(button_->text());
        return 0;
    }
    bool holdsValue() const override { return true; }
    QVariant state() const override { return button_->property("colourValue").toInt(); }
    // Through setInt, so the button is repainted as well; no event is raised.
    void recallState(const QVariant& value) override { setInt(value.toInt()); }

  private:
    QAbstractButton* button_;
};

// Shows what the program gives it and raises no events. Numbers become text, and the caption is
// that same text.
class LabelAdapter : public ControlAdapter {
  public:
    explicit LabelAdapter(QLabel* label) : ControlAdapter(label), label_(label) {}
    int setInt(int value) override {
        label_->setText(QString::number(value));
        return 0;
    }
    int setDouble(double value) override { return setText(ss(QString::number(value, 'g', 10))); }
    int setText(const std::string& value) override {
        label_->setText(qs(value));
        return 0;
    }
    int getText(std::string* value) const override {
        *value = ss(label_->text());
        return 0;
    }
    void setCaption(const QString& text) override { label_->setText(text); }
    QString caption() const override { return label_->text(); }

  protected:
    QLabel* label_;
};

// A lamp: its int value is off (0) or on, and it keeps its texts as a label does.
class IndicatorAdapter : public LabelAdapter {
  public:
    explicit IndicatorAdapter(QLabel* label)
        : LabelAdapter(label), on_(label->property("indicatorOn").toBool()) {}
    int setInt(int value) override {
        // Restyling costs far more than the check; live readings set it many times a second.
        if (on_ == (value != 0)) return 0;
        // Any value but 0 lights the lamp, so going from 1 to 2 has already returned above without
        // restyling.
        on_ = value != 0;
        // applyColours reads the property, not on_, so it must be written before the call.
        label_->setProperty("indicatorOn", on_);
        applyColours(label_);
        return 0;
    }
    int getInt(int* value) const override {
        *value = on_ ? 1 : 0;
        return 0;
    }

  private:
    // Starts from the property as laid out and is compared before each change, so the lamp has to
    // be switched through setInt: a property written elsewhere would go unnoticed here.
    bool on_;  // kept beside the property: a property read looks its name up among all of them
};

class TextBoxAdapter : public ControlAdapter {
  public:
    explicit TextBoxAdapter(QPlainTextEdit* edit) : ControlAdapter(edit), edit_(edit) {}
    int setText(const std::string& value) override {
        // Replaces the whole content, and with it the cursor position and the undo history.
        edit_->setPlainText(qs(value));
        return 0;
    }
    int getText(std::string* value) const override {
        *value = ss(edit_->toPlainText());
        return 0;
    }

  private:
    QPlainTextEdit* edit_;
};

// Its cells are set only as a grid; its text is what it shows, cells joined by tabs.
class TextGridAdapter : public ControlAdapter {
  public:
    explicit TextGridAdapter(TextGrid* grid) : ControlAdapter(grid), grid_(grid) {}
    int getText(std::string* value) const override {
        *value = ss(grid_->plainText());
        return 0;
    }
    // Translates the program's rows into the widget's own and hands them over in one call, after
    // all of them are built.
    int setGrid(const std::vector<GridRow>& rows) override {
        QList<TextGrid::Row> shown;
        shown.reserve(static_cast<qsizetype>(rows.size()));
        for (const GridRow& row : rows) {
            TextGrid::Row r;
            // Flow is a property of the whole row; the remaining settings travel with each cell.
            r.flow = row.flow;
            for (const GridCell& cell : row.cells) {
                // A negative colour stands for none and becomes an invalid QColor. Any other is
                // read as 0xRRGGBB and made opaque, since QColor ignores the alpha of a QRgb.
                r.cells.push_back({qs(cell.text), cell.colour < 0 ? QColor() : QColor(QRgb(cell.colour)),
                                   cell.bold, cell.alignRight, cell.span, qs(cell.spoken)});
            }
            shown.push_back(r);
        }
        grid_->setRows(shown);
        return 0;
    }

  private:
    TextGrid* grid_;
};

// Only the caption has meaning for a frame: it is the box's title.
class GroupBoxAdapter : public ControlAdapter {
  public:
    explicit GroupBoxAdapter(QGroupBox* box) : ControlAdapter(box), box_(box) {}
    void setCaption(const QString& text) override { box_->setTitle(text); }
    QString caption() const override { return box_->title(); }

  private:
    QGroupBox* box_;
};

}  // namespace

// Picks the adapter by trying casts in turn, and the first match wins. A cast also succeeds for
// derived classes, so a derived class has to be tried before its base. The caller always gets an
// adapter, even for an object of no known kind.
std::unique_ptr<ControlAdapter> makeControlAdapter(QObject* object) {
    if (auto* timer = qobject_cast<QTimer*>(object)) return std::make_unique<TimerAdapter>(timer);
    auto* w = qobject_cast<QWidget*>(object);
    // Neither a timer nor a widget, or null: the plain adapter stands in, with no widget behind
    // it.
    if (!w) return std::make_unique<ControlAdapter>(nullptr);
    // What the layout marks a widget as comes before its class.
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && isColourControl(w))
        return std::make_unique<ColourButtonAdapter>(b);
    // An indicator is a QLabel too; after the plain label test below it would never be reached.
    if (auto* l = qobject_cast<QLabel*>(w); l && isIndicator(w)) return std::make_unique<IndicatorAdapter>(l);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return std::make_unique<TextFieldAdapter>(e);
    if (auto* s = qobject_cast<QSpinBox*>(w)) return std::make_unique<NumberFieldAdapter>(s);
    if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) return std::make_unique<DecimalFieldAdapter>(d);
    // Must follow the two numeric boxes, which derive from QAbstractSpinBox and would otherwise
    // lose their number access.
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return std::make_unique<SpinBoxAdapter>(s);
    if (auto* combo = qobject_cast<QComboBox*>(w)) return std::make_unique<RingAdapter>(combo);
    // Before the general button test, as QCheckBox is a QAbstractButton as well.
    if (auto* cb = qobject_cast<QCheckBox*>(w)) return std::make_unique<SwitchAdapter>(cb);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return std::make_unique<ButtonAdapter>(b);
    if (auto* l = qobject_cast<QLabel*>(w)) return std::make_unique<LabelAdapter>(l);
    if (auto* t = qobject_cast<QPlainTextEdit*>(w)) return std::make_unique<TextBoxAdapter>(t);
    if (auto* g = qobject_cast<TextGrid*>(w)) return std::make_unique<TextGridAdapter>(g);
    if (auto* g = qobject_cast<QGroupBox*>(w)) return std::make_unique<GroupBoxAdapter>(g);
    // Other widgets still get the base behaviour, such as a caption kept as property and tool tip.
    return std::make_unique<ControlAdapter>(w);
}

// Builds the widget's style sheet afresh from its dynamic properties. Changing a property alone
// shows nothing: whoever writes one calls this afterwards, as the colour button and the indicator
// do.
void applyColours(QWidget* w) {
    QStringList rules;
    QVariant bg = w->property("bgColour");
    QVariant fg = w->property("fgColour");
    // A colour control or an indicator takes its background from its own value, and its bgColour
    // and fgColour are not used.
    if (isColourControl(w)) {
        int c = w->property("colourValue").toInt();
        rules << QStringLiteral("background-color: %1; border: 1px solid #555; min-width: 28px;")
                     .arg(colourName(c));
    } else if (isIndicator(w)) {
        bool on = w->property("indicatorOn").toBool();
        rules << QStringLiteral("background-color: %1; border: 1px solid #333; border-radius: 8px;")
                     .arg(on ? QStringLiteral("#20d020") : QStringLiteral("#2a4a2a"));
    } else {
        // A property that was never set is invalid and adds no rule, which leaves that colour to
        // the surrounding style.
        if (bg.isValid()) rules << QStringLiteral("background-color: %1;").arg(colourName(bg.toInt()));
        if (fg.isValid()) rules << QStringLiteral("color: %1;").arg(colourName(fg.toInt()));
    }
    QString sheet = rules.join(QLatin1Char(' '));
    QVariant hl = w->property("highlightColour");
    // Bare declarations cannot carry a :focus state, so with a highlight they are wrapped in a
    // rule for the widget's class. A QLineEdit with fgColour 255 gets "QLineEdit { color: #0000ff;
    // }" followed by its :focus border rule.
    if (hl.isValid()) {
        QString cls = QString::fromLatin1(w->metaObject()->className());
        sheet = QStringLiteral("%1 { %2 } %1:focus { border: 2px solid %3; }")
                    .arg(cls, sheet, colourName(hl.toInt()));
    }
    // Replaces the whole sheet, so rules set on the widget by other means are lost; with no
    // property set the sheet is empty and clears earlier colours.
    w->setStyleSheet(sheet);
}

}  // namespace ui::detail
