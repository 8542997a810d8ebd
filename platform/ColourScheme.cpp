/*
 * Puts a dark or light palette on the application when the environment asks for one, tells whether
 * the palette in use is dark, and keeps coloured labels readable on it. The palette is set first,
 * because the label filter is installed only if the application's palette then proves dark. From
 * there on the filter corrects labels one at a time, as Qt polishes them.
 */
#include "platform/ColourScheme.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QStyle>

#include "layout/ReadableColour.h"

namespace ui {

void FollowColourSchemeInLabels();

namespace {

// Qt's Fusion colours turned dark, with the contrast of the light ones.
QPalette darkPalette() {
    QPalette p;
    const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 230), disabled(130, 130, 130);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(40, 40, 43));
    p.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(55, 55, 58));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 90, 90));
    p.setColor(QPalette::Light, QColor(80, 80, 84));
    p.setColor(QPalette::Midlight, QColor(65, 65, 68));
    p.setColor(QPalette::Mid, QColor(40, 40, 42));
    p.setColor(QPalette::Dark, QColor(25, 25, 26));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    p.setColor(QPalette::Link, QColor(110, 170, 255));
    p.setColor(QPalette::LinkVisited, QColor(190, 140, 255));
    // After the general colours, because setColor without a group writes every group and would
    // overwrite the disabled greys.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabled);
    }
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    return p;
}

}  // namespace

void ApplyColourScheme() {
    const QByteArray chosen = qgetenv("MELTRIX_COLOR_SCHEME").toLower();
    // Compared in lower case, so DARK counts as dark; with another value or none the palette stays
    // as it is.
    if (chosen == "dark") {
        QApplication::setPalette(darkPalette());
    } else if (chosen == "light") {
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
    FollowColourSchemeInLabels();
}

bool DarkColourScheme() {
    return layout::darkPalette(QApplication::palette());
}

namespace {

// A label whose layout gives it a colour of its own (the program's name) keeps it readable.
class ReadableLabels : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sees the whole application's events, so the cheap test of the type comes
        // first.
        if (event->type() != QEvent::Polish || !watched->isWidgetType()) return false;
        auto* label = qobject_cast<QLabel*>(watched);
        // WA_SetPalette marks a widget given a palette of its own; other labels follow the
        // application's.
        if (label == nullptr || !label->testAttribute(Qt::WA_SetPalette)) return false;
        QPalette palette = label->palette();
        const QColor own = palette.color(QPalette::WindowText);
        const QColor readable = layout::readableColour(own, QApplication::palette());
        if (readable != own) {
            palette.setColor(QPalette::WindowText, readable);
            label->setPalette(palette);
        }
        // False lets the label still receive its Polish event.
        return false;
    }
};

}  // namespace

void FollowColourSchemeInLabels() {
    // One filter at most; a light palette leaves the pointer null, so a later call can still
    // install it.
    static ReadableLabels* filter = nullptr;
    if (filter == nullptr && DarkColourScheme()) {
        filter = new ReadableLabels;
        QApplication::instance()->installEventFilter(filter);
    }
}

}  // namespace ui
