#pragma once
// For the window half of the toolkit: what each kind of control does with a value, an attribute
// of its own, a saved state and ring entries. The kind is chosen once, when its panel is loaded,
// so every value call is one call on the control's adapter.
//
// Failure codes are those of Ui.h: -2 for a value a ring has no entry for (or an attribute the
// kind does not have), -3 for a value the kind does not take, -1 for ring entries of a kind
// that has none.

#include <QString>
#include <QVariant>
#include <memory>
#include <string>
#include <vector>

#include "platform/Ui.h"

class QObject;
class QWidget;

namespace ui::detail {

class ControlAdapter {
  public:
    explicit ControlAdapter(QWidget* widget) : widget_(widget) {}
    virtual ~ControlAdapter() = default;
    ControlAdapter(const ControlAdapter&) = delete;
    ControlAdapter& operator=(const ControlAdapter&) = delete;

    // The control's widget; nullptr for a timer.
    QWidget* widget() const { return widget_; }
    // Turns the kind's own signals of user input into callbacks.
    virtual void wire(int /*panel*/, int /*control*/) {}

    // Values. Signals are blocked by the caller: setting a value never raises a callback.
    virtual int setInt(int /*value*/) { return -3; }
    virtual int setDouble(double value);  // rounded to an int, unless the kind takes fractions
    virtual int setText(const std::string& /*value*/) { return -3; }
    virtual int getInt(int* /*value*/) const { return -3; }
    virtual int getDouble(double* value) const;  // the int value, 0 on failure
    virtual int getText(std::string* /*value*/) const { return -3; }
    virtual int setGrid(const std::vector<GridRow>& /*rows*/) { return -3; }

    // Attributes that only some kinds have (a timer's, a field's length, decimals); the ones
    // every widget has are set on the widget by the caller.
    virtual int setAttribute(Attr /*attribute*/, int /*value*/) { return -2; }
    virtual int getAttribute(Attr /*attribute*/, int* /*value*/) const { return -2; }
    // The caption of a control that has no caption label of its own.
    virtual void setCaption(const QString& text);
    virtual QString caption() const;

    // Whether the value belongs in a saved panel state, and the value as saved there.
    virtual bool holdsValue() const { return false; }
    virtual QVariant state() const { return {}; }
    virtual void recallState(const QVariant& /*value*/) {}

    // Ring entries; index is 0-based.
    virtual int replaceListItem(int /*index*/, const QString& /*text*/, int /*value*/) { return -1; }
    virtual int deleteListItems(int /*index*/, int /*count*/) { return -1; }
    virtual int numListItems(int* /*count*/) const { return -1; }
    virtual int listItem(int /*index*/, QString* /*text*/, int* /*value*/) const { return -1; }

  protected:
    QWidget* widget_;
};

// The adapter for a widget or timer of a loaded panel, by its class and what the layout marks it
// as. It keeps a plain pointer: the registry calls it only while the object lives.
std::unique_ptr<ControlAdapter> makeControlAdapter(QObject* object);

// Background, text and focus-frame colours are kept as properties and turned into one style
// sheet; a colour control shows its colour, an indicator its state.
void applyColours(QWidget* w);

}  // namespace ui::detail
