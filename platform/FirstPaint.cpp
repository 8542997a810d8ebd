// The first paint of any widget ends the wait: a pop-up at start-up counts as much as the main
// window, so nothing held back waits behind it.

#include "platform/FirstPaint.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QObject>
#include <QTimer>
#include <utility>
#include <vector>

namespace ui {
namespace {

class FirstPaintWatch : public QObject {
  public:
    std::vector<std::function<void()>> work;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!painted_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            painted_ = true;
            // After the whole paint pass of the window and whatever else it set off, not inside it.
            QTimer::singleShot(0, this, [this]() { QTimer::singleShot(0, this, [this]() { finish(); }); });
        }
        return false;
    }

  private:
    void finish();
    bool painted_ = false;
};

FirstPaintWatch* watch = nullptr;

void FirstPaintWatch::finish() {
    QCoreApplication::instance()->removeEventFilter(this);
    // Work may hold back more work; from here on it runs at once.
    std::vector<std::function<void()>> held = std::move(work);
    watch = nullptr;
    for (const std::function<void()>& job : held) job();
    deleteLater();
}

}  // namespace

void AwaitFirstPaint() {
    if (watch != nullptr || QCoreApplication::instance() == nullptr) return;
    watch = new FirstPaintWatch;
    QCoreApplication::instance()->installEventFilter(watch);
    // The program icon offers its large sizes from now on: handed to the windows again, so that
    // the window system has them all.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        watch->work.push_back([]() { QGuiApplication::setWindowIcon(QGuiApplication::windowIcon()); });
    }
}

bool FirstPaintAwaited() {
    return watch != nullptr;
}

void WhenFirstPainted(std::function<void()> work) {
    if (watch == nullptr) {
        work();
        return;
    }
    watch->work.push_back(std::move(work));
}

}  // namespace ui
