// Tab walks every window in the order the eye reads it: left to right along a line, then down to
// the next line, by where the controls stand once laid out. The walk is made with real Tab key
// presses, so a control that keeps Tab to itself shows as a trap.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/Vrel.h"
#include "chart/Chart.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "local/LocalLoad.h"
#include "output/Table.h"
#include "platform/QtAccess.h"
#include "platform/Ui.h"
#include "settings/LoggerSettings.h"
#include "settings/PortDialog.h"
#include "tests/support/MainWindows.h"

namespace {

std::string nameOf(const QWidget* w) {
    const std::string name = w->objectName().toStdString();
    return name.empty() ? w->metaObject()->className() : name;
}

// The controls Tab reaches from the window's first one, in order, until it comes round again.
std::vector<QWidget*> tabWalk(QWidget* window, std::string* trap) {
    std::vector<QWidget*> walk;
    QWidget* first = nullptr;
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisibleTo(window) && w->isEnabled() &&
            !w->focusProxy()) {
            first = w;
            break;
        }
    }
    if (!first) return walk;
    first->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < 200; ++step) {
        QWidget* now = window->focusWidget();
        if (!now || (step > 0 && now == first)) break;
        for (QWidget* seen : walk) {
            if (seen == now) {
                *trap = "Tab comes back to " + nameOf(now) + " without passing " + nameOf(first);
                return walk;
            }
        }
        walk.push_back(now);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(now, &tab);
        if (window->focusWidget() == now) {
            *trap = "Tab stays in " + nameOf(now);
            return walk;
        }
    }
    return walk;
}

// Where each next control stands against the one before: on the same line and to its right, or
// lower down. Empty when the whole walk reads so; else the first step that does not.
std::string visualOrderFault(QWidget* window, const std::vector<QWidget*>& walk) {
    constexpr int slack = 2;
    for (size_t i = 1; i < walk.size(); ++i) {
        const QRect a(walk[i - 1]->mapTo(window, QPoint(0, 0)), walk[i - 1]->size());
        const QRect b(walk[i]->mapTo(window, QPoint(0, 0)), walk[i]->size());
        const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
        const bool sameLine = overlap > slack;
        const bool reads = sameLine ? b.left() >= a.right() - slack : b.center().y() > a.center().y();
        if (!reads)
            return nameOf(walk[i - 1]) + " is followed by " + nameOf(walk[i]) + ", which stands " +
                   (sameLine ? "to its left" : "above it");
    }
    return std::string();
}

std::string tabOrderFault(QWidget* window) {
    std::string trap;
    const std::vector<QWidget*> walk = tabWalk(window, &trap);
    if (!trap.empty()) return trap;
    if (walk.size() < 2) return "Tab reaches " + std::to_string(walk.size()) + " control(s)";
    return visualOrderFault(window, walk);
}

// The check itself, on a small form: it passes the reading order and finds a swap in a column
// and a swap on a line.
TEST(TabOrder, TheCheckFindsControlsOutOfReadingOrder) {
    QWidget form;
    auto* column = new QVBoxLayout(&form);
    auto* upper = new QLineEdit(&form);
    auto* lower = new QLineEdit(&form);
    auto* line = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), &form);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &form);
    upper->setObjectName(QStringLiteral("upper"));
    lower->setObjectName(QStringLiteral("lower"));
    ok->setObjectName(QStringLiteral("ok"));
    cancel->setObjectName(QStringLiteral("cancel"));
    column->addWidget(upper);
    column->addWidget(lower);
    line->addWidget(ok);
    line->addWidget(cancel);
    column->addLayout(line);
    form.show();
    EXPECT_EQ(tabOrderFault(&form), "");

    QWidget::setTabOrder(lower, upper);  // lower first, then upper, then the buttons
    QWidget::setTabOrder(upper, ok);
    EXPECT_EQ(tabOrderFault(&form), "lower is followed by upper, which stands above it");

    QWidget::setTabOrder(upper, lower);
    QWidget::setTabOrder(lower, cancel);
    QWidget::setTabOrder(cancel, ok);
    EXPECT_EQ(tabOrderFault(&form), "cancel is followed by ok, which stands to its left");
}

class TabOrderOfWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(resetProgramWithMainWindows());
        local.localIniPath = "local.ini";
        localMainWindowFrom(std::string(MELTRIX_SOURCE_DIR) + "/lang/deutsch.lng", app.monitorPanel,
                            app.menuBar);
        linkState.deviceType = 4;  // the model with the most controls enabled in the settings
        linkState.firmwareVersion = 2.0f;
        getDeviceAttributes();
        updatePanelMonitor();
        ui::SetPopupResponder([](const ui::PopupRequest&) { return ui::PopupAnswer{}; });
    }
    void TearDown() override {
        ui::SetPopupResponder({});
        closeDialogWindows();
        ui::HidePanel(app.monitorPanel);
    }
    static QWidget* windowOf(int panel) {
        QWidget* w = ui::qt::panelWidget(panel);
        return w ? w->window() : nullptr;
    }
};

TEST_F(TabOrderOfWindows, EveryWindowAndSettingsPageReadsInOrder) {
    ui::DisplayPanel(app.monitorPanel);
    EXPECT_EQ(tabOrderFault(windowOf(app.monitorPanel)), "") << "main window";

    cDataTableCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(tabOrderFault(windowOf(app.tablePanel)), "") << "table";

    cSettingCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_GT(linkState.portPanel, 0);
    EXPECT_EQ(tabOrderFault(windowOf(linkState.portPanel)), "") << "serial port";

    cSetLoggerCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    QWidget* settings = windowOf(loggerSettings.panel);
    ASSERT_NE(settings, nullptr);
    auto* tabs = settings->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        EXPECT_EQ(tabOrderFault(settings), "") << "logger settings, page " << page + 1;
    }
}

}  // namespace
