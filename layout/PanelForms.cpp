// The generated forms of the layout resource, each made into a fresh widget tree.

#include "layout/PanelForms.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QMainWindow>

#include "layout/Layout.h"
#include "layout/PanelDefs.h"
#include "ui_loggerSetPanel.h"
#include "ui_monitorPanel.h"
#include "ui_portPanel.h"
#include "ui_tablePanel.h"

namespace layout::qt {
namespace {

template <typename Form, typename Base>
QWidget* build() {
    auto* widget = new Base();
    Form form;
    form.setupUi(widget);
    return widget;
}

QWidget* buildPortPanel() {
    QWidget* root = build<Ui::PortPanel, QWidget>();
    // Entry k is port number k + 1; the serial dialog writes each port's device beside it when it
    // opens.
    for (const char* ring : {"portNoRing", "baudRateRing", "dataBitsRing", "parityRing", "stopBitsRing"}) {
        setRingValues(root, ring, *ringValues(PANEL_PORT, ring));
    }
    // The search defaults: port 1, 38400 baud, 8 data bits, no parity, 1 stop bit.
    if (auto* c = root->findChild<QComboBox*>(QStringLiteral("baudRateRing"))) c->setCurrentIndex(5);
    if (auto* c = root->findChild<QComboBox*>(QStringLiteral("dataBitsRing"))) c->setCurrentIndex(1);
    return root;
}

// On a short screen (1920x1080 at scale 2 leaves 540 points) the three action buttons stacked
// would take the room of the statistics rows: there they stand side by side, and the statistics
// keep at least a channel's block of rows.
class ShortWindowLayout : public QObject {
  public:
    ShortWindowLayout(QWidget* window, QBoxLayout* buttons, QWidget* statistics)
        : QObject(window), window_(window), buttons_(buttons), statistics_(statistics) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            arrange();
        return false;
    }

  private:
    static constexpr int shortHeight = 640;
    void arrange() {
        const bool compact = window_->height() < shortHeight;
        const QBoxLayout::Direction direction = compact ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (buttons_->direction() != direction) buttons_->setDirection(direction);
        const int rows = compact ? 4 : 1;
        const int height = rows * (statistics_->fontMetrics().lineSpacing() + 1) + 4;
        if (statistics_->minimumHeight() != height) statistics_->setMinimumHeight(height);
    }
    QWidget* window_;
    QBoxLayout* buttons_;
    QWidget* statistics_;
};

QWidget* buildMonitorPanel() {
    QWidget* root = build<Ui::MonitorPanel, QMainWindow>();
    auto* buttons = root->findChild<QBoxLayout*>(QStringLiteral("actionButtons"));
    auto* statistics = root->findChild<QWidget*>(QStringLiteral("statisticsArea"));
    if (buttons != nullptr && statistics != nullptr) new ShortWindowLayout(root, buttons, statistics);
    return root;
}

QWidget* buildLoggerSetPanel() {
    auto* root = new QWidget();
    Ui::LoggerSetPanel form;
    form.setupUi(root);
    // Start-mode codes as the logger knows them: note the gap between 3 and 5.
    setRingValues(root, "startModeRing", {1, 2, 3, 5, 21});
    setRingValues(root, "unitRing", {'M', 'I'});
    setRingValues(root, "sleepSwitch", {0, 1});
    return root;
}

}  // namespace

void setRingValues(QWidget* root, const char* name, const std::vector<int>& values) {
    auto* combo = root->findChild<QComboBox*>(QString::fromLatin1(name));
    if (!combo) return;
    for (int i = 0; i < combo->count() && i < static_cast<int>(values.size()); ++i) {
        combo->setItemData(i, values[static_cast<size_t>(i)]);
    }
}

QWidget* createPanelWidget(int layoutPanel) {
    switch (layoutPanel) {
        case PANEL_MONITOR:
            return buildMonitorPanel();
        case PANEL_PORT:
            return buildPortPanel();
        case PANEL_TABLE:
            return build<Ui::TablePanel, QWidget>();
        case PANEL_LOGGER_SET:
            return buildLoggerSetPanel();
        default:
            return nullptr;
    }
}

}  // namespace layout::qt
