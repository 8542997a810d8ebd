#include "platform/Background.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <thread>

#include "platform/QtAccess.h"
#include "platform/RunTimeParts.h"

namespace ui {

namespace {

// Escape and the window's close button ask for a cancel too; the window goes when the work ends.
class ProgressWindow : public QDialog {
  public:
    ProgressWindow(BackgroundTask& task, QWidget* parent) : QDialog(parent), task_(task) {}
    void finish() {
        finished_ = true;
        QDialog::accept();
    }
    void reject() override {
        if (finished_) {
            QDialog::reject();
            return;
        }
        task_.requestCancel();
    }

  private:
    BackgroundTask& task_;
    bool finished_ = false;
};

}  // namespace

bool RunWithProgress(const std::string& title, const std::string& label, const std::string& cancelText,
                     const std::function<void(BackgroundTask& task)>& work) {
    BackgroundTask task;
    if (!detail::windowsReady()) {
        work(task);
        return !task.cancelRequested();
    }
    ProgressWindow window(task, QApplication::activeWindow());
    window.setWindowTitle(qt::qs(title));
    window.setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(&window);
    auto* text = new QLabel(qt::qs(label), &window);
    text->setWordWrap(true);
    auto* bar = new QProgressBar(&window);
    bar->setObjectName(QStringLiteral("progress"));
    bar->setRange(0, 0);  // busy until the work says how much there is
    bar->setAccessibleName(qt::qs(label));
    bar->setMinimumWidth(320);
    auto* cancel = new QPushButton(qt::qs(cancelText), &window);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    layout->addWidget(text);
    layout->addWidget(bar);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    QObject::connect(cancel, &QPushButton::clicked, &window, [&window] { window.reject(); });

    std::atomic<bool> finished{false};
    std::thread worker([&] {
        work(task);
        finished.store(true);
    });

    // The window shows only for work that takes a while: a quick one does not flash past.
    QTimer showTimer;
    showTimer.setSingleShot(true);
    QObject::connect(&showTimer, &QTimer::timeout, &window, [&window] { window.show(); });
    showTimer.start(250);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (finished.load()) {
            loop.quit();
            return;
        }
        const int total = task.total();
        if (total > 0) {
            if (bar->maximum() != total) bar->setRange(0, total);
            bar->setValue(task.done());
        }
        if (task.cancelRequested() && cancel->isEnabled()) {
            cancel->setEnabled(false);
            bar->setRange(0, 0);
        }
    });
    poll.start(40);
    loop.exec();
    // The program is quitting (every event loop is told to end): the work stops where it is, as
    // it would for Cancel, rather than holding the window frozen until it is done.
    if (!finished.load()) task.requestCancel();
    worker.join();
    window.finish();
    return !task.cancelRequested();
}

}  // namespace ui
