// Every kind of control against the three kinds of value, set and read back: what it takes, what
// it refuses (and with which code), what a saved panel state keeps of it, and which attributes of
// their own only some kinds have.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <cmath>
#include <limits>
#include <optional>

#include "layout/TextGrid.h"
#include "platform/ControlAdapters.h"

namespace {

using ui::Attr;
using ui::detail::makeControlAdapter;

// Runs each kind of control through one fixed sequence: set an integer, set a double, set a text,
// with reads in between, then try three attributes. A row of the table pairs the factory of a
// control with the return code and value expected at every step. All steps act on the same
// control, so a refused set leaves the result of an earlier one to be read. A second test covers a
// ring's lookups and its list once emptied.
struct TextRead {
    int rc;
    const char* text;
};
struct IntRead {
    int rc;
    int value;
};
// Unlike the text and integer, this value is compared even when rc is not 0, so a refusing row
// must hold 0.0.
struct DoubleRead {
    int rc;
    double value;
};

// The columns follow the order of the calls. The decimal field reads "2.60" at the end because
// setText was refused after setDouble(2.6).
struct Kind {
    const char* name;
    // Returns QObject because a timer is not a widget. The parent owns the result.
    QObject* (*make)(QWidget* parent);
    // setInt(3), then the text read back
    int setIntRc;
    TextRead textAfterInt;
    // setDouble(2.6), then the int and double read back
    int setDoubleRc;
    IntRead intAfterDouble;
    DoubleRead doubleAfterDouble;
    // setText("5"), then the text read back
    int setTextRc;
    TextRead textAfterText;
    bool holdsValue;
    // Empty means that all three attributes tried must be refused with -2.
    std::optional<Attr> ownAttribute;
};

QObject* textField(QWidget* parent) {
    return new QLineEdit(parent);
}
QObject* numberField(QWidget* parent) {
    return new QSpinBox(parent);
}
QObject* decimalField(QWidget* parent) {
    auto* d = new QDoubleSpinBox(parent);
    // The C locale fixes the decimal point, so the expected "3.00" does not depend on the
    // machine's settings.
    d->setLocale(QLocale::c());
    return d;
}
// Labels and values differ on purpose: setInt(3) must select the entry whose text reads "three",
// and setText("5") must find the entry by its label.
QObject* ring(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->addItem(QStringLiteral("one"), 1);
    combo->addItem(QStringLiteral("three"), 3);
    combo->addItem(QStringLiteral("5"), 5);
    return combo;
}
QObject* switchBox(QWidget* parent) {
    return new QCheckBox(QStringLiteral("Sleep"), parent);
}
QObject* pushButton(QWidget* parent) {
    return new QPushButton(QStringLiteral("Go"), parent);
}
QObject* colourButton(QWidget* parent) {
    auto* b = new QPushButton(parent);
    // This property is all that sets the control apart from a plain push button with no caption,
    // and it is set before the adapter is made.
    b->setProperty("colourControl", true);
    return b;
}
QObject* indicator(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setProperty("indicator", true);
    return l;
}
QObject* label(QWidget* parent) {
    return new QLabel(parent);
}
QObject* textBox(QWidget* parent) {
    return new QPlainTextEdit(parent);
}
QObject* textGrid(QWidget* parent) {
    return new TextGrid(parent);
}
QObject* timer(QWidget* parent) {
    return new QTimer(parent);
}
QObject* otherWidget(QWidget* parent) {
    return new QTabWidget(parent);
}

constexpr std::nullopt_t none = std::nullopt;
// Conversions differ by kind: 2.6 reads back as the integer 3 from the number field, 2 from the
// decimal field and 0 from the text field. A switch turns 3 into 1.
const Kind kinds[] = {
    // clang-format off
    // name            make          setInt text         setDouble int     double     setText text    holds  own
    {"text field",     textField,    0,  {0, "3"},       0,  {0, 0},  {0, 2.6},  0,  {0, "5"},    true,  Attr::MaxTextLength},
    {"number field",   numberField,  0,  {0, "3"},       0,  {0, 3},  {0, 3.0},  -3, {0, "3"},    true,  none},
    {"decimal field",  decimalField, 0,  {0, "3.00"},    0,  {0, 2},  {0, 2.6},  -3, {0, "2.60"}, true,  Attr::Precision},
    {"ring",           ring,         0,  {0, "three"},   0,  {0, 3},  {0, 3.0},  0,  {0, "5"},    true,  none},
    {"switch",         switchBox,    0,  {0, "Sleep"},   0,  {0, 1},  {0, 1.0},  0,  {0, "5"},    true,  none},
    {"push button",    pushButton,   -3, {0, "Go"},      -3, {0, 0},  {0, 0.0},  0,  {0, "5"},    false, none},
    {"colour button",  colourButton, 0,  {0, ""},        0,  {0, 3},  {0, 3.0},  -3, {0, ""},     true,  none},
    {"indicator",      indicator,    0,  {0, ""},        0,  {0, 1},  {0, 1.0},  0,  {0, "5"},    false, none},
    {"label",          label,        0,  {0, "3"},       0,  {-3, 0}, {-3, 0.0}, 0,  {0, "5"},    false, none},
    {"text box",       textBox,      -3, {0, ""},        -3, {-3, 0}, {-3, 0.0}, 0,  {0, "5"},    false, none},
    {"text grid",      textGrid,     -3, {0, ""},        -3, {-3, 0}, {-3, 0.0}, -3, {0, ""},     false, none},
    {"timer",          timer,        -3, {-3, ""},       -3, {-3, 0}, {-3, 0.0}, -3, {-3, ""},    false, Attr::TimerInterval},
    {"other widget",   otherWidget,  -3, {-3, ""},       -3, {-3, 0}, {-3, 0.0}, -3, {-3, ""},    false, none},
    // clang-format on
};

// The text is compared only on success, so the empty string in a refusing row is never looked at.
void expectText(const ui::detail::ControlAdapter& adapter, const TextRead& expected) {
    std::string text;
    EXPECT_EQ(adapter.getText(&text), expected.rc);
    if (expected.rc == 0) {
        EXPECT_EQ(text, expected.text);
    }
}

TEST(ControlAdapters, EveryKindTakesAndGivesValuesByItsOwnRules) {
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        QWidget parent;
        auto adapter = makeControlAdapter(kind.make(&parent));

        EXPECT_EQ(adapter->setInt(3), kind.setIntRc);
        expectText(*adapter, kind.textAfterInt);

        EXPECT_EQ(adapter->setDouble(2.6), kind.setDoubleRc);
        int i = 0;
        EXPECT_EQ(adapter->getInt(&i), kind.intAfterDouble.rc);
        if (kind.intAfterDouble.rc == 0) {
            EXPECT_EQ(i, kind.intAfterDouble.value);
        }
        // Starts at a value no row expects, which shows that a refused read still writes 0.
        double d = -1;
        EXPECT_EQ(adapter->getDouble(&d), kind.doubleAfterDouble.rc);
        EXPECT_DOUBLE_EQ(d, kind.doubleAfterDouble.value);  // 0 when refused

        EXPECT_EQ(adapter->setText("5"), kind.setTextRc);
        expectText(*adapter, kind.textAfterText);

        EXPECT_EQ(adapter->holdsValue(), kind.holdsValue);
        for (Attr own : {Attr::MaxTextLength, Attr::Precision, Attr::TimerInterval}) {
            int value = 0;
            // An empty optional equals no attribute, so rows with none expect -2 each time.
            const int rc = own == kind.ownAttribute ? 0 : -2;
            EXPECT_EQ(adapter->setAttribute(own, 4), rc);
            EXPECT_EQ(adapter->getAttribute(own, &value), rc);
            if (rc == 0) {
                EXPECT_EQ(value, 4);
            }
        }
    }
}

TEST(ControlAdapters, ARingRefusesWhatItHasNoEntryFor) {
    QWidget parent;
    auto adapter = makeControlAdapter(ring(&parent));
    EXPECT_EQ(adapter->setInt(4), -2);
    EXPECT_EQ(adapter->setText("four"), -2);
    EXPECT_EQ(adapter->setDouble(std::numeric_limits<double>::quiet_NaN()), -2);
    // A count of -1 removes everything from index 0 to the end.
    EXPECT_EQ(adapter->deleteListItems(0, -1), 0);
    int count = -1;
    EXPECT_EQ(adapter->numListItems(&count), 0);
    EXPECT_EQ(count, 0);
    int value = 0;
    double d = -1;
    // With no entries left there is no current value, so reads give the same code as a failed
    // lookup.
    EXPECT_EQ(adapter->getInt(&value), -2);
    EXPECT_EQ(adapter->getDouble(&d), -2);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(adapter->replaceListItem(1, QStringLiteral("past the end"), 1), -1);
    // Index 0 equals the count of the empty list and is accepted as an append, while index 1 above
    // lies past it and gives -1.
    EXPECT_EQ(adapter->replaceListItem(0, QStringLiteral("seven"), 7), 0);
    EXPECT_EQ(adapter->setInt(7), 0);
    QString text;
    EXPECT_EQ(adapter->listItem(0, &text, &value), 0);
    EXPECT_EQ(text, QStringLiteral("seven"));
    EXPECT_EQ(value, 7);
}

}  // namespace
