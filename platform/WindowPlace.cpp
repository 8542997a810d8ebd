/*
 * Saves a window's place as comma-separated numbers and puts it back from the same form. Both
 * functions look the widget up by panel number and keep nothing between calls. Restoring checks
 * the whole text first, then fits the rectangle to a screen, and touches the window only at the
 * end.
 */
#include "platform/WindowPlace.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include "platform/QtAccess.h"

namespace ui {

std::string WindowPlaceText(int panel) {
    QWidget* window = qt::panelWidget(panel);
    // Set by the first show; a window never shown has only its layout's place.
    if (window == nullptr || !window->property("fittedToScreen").toBool()) return {};
    const bool maximized = window->isMaximized();
    const QRect inner = maximized ? window->normalGeometry() : window->geometry();
    const QPoint frame = maximized ? inner.topLeft() : window->pos();
    return std::to_string(frame.x()) + "," + std::to_string(frame.y()) + "," + std::to_string(inner.width()) +
           "," + std::to_string(inner.height()) + (maximized ? ",maximized" : "");
}

bool RestoreWindowPlace(int panel, const std::string& text) {
    QWidget* window = qt::panelWidget(panel);
    if (window == nullptr || window->isVisible()) return false;
    const QStringList parts = qt::qs(text).split(QLatin1Char(','));
    if (parts.size() != 4 && !(parts.size() == 5 && parts[4].trimmed() == QLatin1String("maximized")))
        return false;
    int numbers[4] = {};
    for (int k = 0; k < 4; ++k) {
        bool ok = false;
        numbers[k] = parts[k].trimmed().toInt(&ok);
        // The bounds also keep the edge sums of QRect far from integer overflow.
        if (!ok || numbers[k] < -100000 || numbers[k] > 100000) return false;
    }
    if (numbers[2] <= 0 || numbers[3] <= 0) return false;
    QRect place(numbers[0], numbers[1], numbers[2], numbers[3]);
    QScreen* screen = QGuiApplication::screenAt(place.center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect free = screen->availableGeometry();
        place.setSize(place.size().boundedTo(free.size()).expandedTo(window->minimumSizeHint()));
        // Left and top are corrected last, so a window whose minimum exceeds the free area still
        // shows its top left corner. With a free area from 0 to 1919, x 1800 and width 400 end at
        // 2199 and move to x 1520.
        if (place.right() > free.right()) place.moveRight(free.right());
        if (place.bottom() > free.bottom()) place.moveBottom(free.bottom());
        if (place.left() < free.left()) place.moveLeft(free.left());
        if (place.top() < free.top()) place.moveTop(free.top());
    }
    window->resize(place.size());
    window->move(place.topLeft());
    // Set after the normal size and position, which un-maximizing then returns to.
    if (parts.size() == 5) window->setWindowState(window->windowState() | Qt::WindowMaximized);
    return true;
}

}  // namespace ui
