// Windows fit small screens: at 1024x768, and at 1920x1080 with a scale factor of 2 (960x540 in
// the program's units), each window opens with every button on the screen, in every language.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <string>

#include "app/CompareView.h"
#include "app/Vrel.h"
#include "chart/Chart.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "local/LocalLoad.h"
#include "output/Table.h"
#include "platform/CompareWindow.h"
#include "platform/QtAccess.h"
#include "platform/Ui.h"
#include "settings/LoggerSettings.h"
#include "settings/PortDialog.h"
#include "tests/support/Languages.h"
#include "tests/support/MainWindows.h"

namespace {

// The smallest screen named: 1920x1080 at scale 2.
const QSize kSmallest(960, 540);

class ScreenFit : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(resetProgramWithMainWindows());
        local.localIniPath = "local.ini";
        localMainWindowFrom(std::string(MELTRIX_SOURCE_DIR) + "/lang/" + GetParam(), app.monitorPanel,
                            app.menuBar);
        updatePanelMonitor();
        ui::ClearPopupLog();
        ui::SetPopupResponder([](const ui::PopupRequest&) { return ui::PopupAnswer{}; });
    }
    void TearDown() override {
        ui::SetPopupResponder({});
        closeDialogWindows();
    }

    // The window needs no more than the smallest screen, and once shown every button lies inside
    // the screen's free area.
    void expectFits(int panel, const char* what) {
        QWidget* window = ui::qt::panelWidget(panel);
        ASSERT_NE(window, nullptr);
        expectFits(window->window(), what);
    }
    void expectFits(QWidget* window, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_NE(window, nullptr);
        const QSize needed = window->minimumSizeHint();
        EXPECT_LE(needed.width(), kSmallest.width());
        EXPECT_LE(needed.height(), kSmallest.height());
        ASSERT_TRUE(window->isVisible());
        const QRect free = window->screen()->availableGeometry();
        EXPECT_TRUE(free.contains(window->frameGeometry()))
            << window->x() << "," << window->y() << " " << window->width() << "x" << window->height();
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(window) || !button->window()->isVisible()) continue;
            const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
            EXPECT_TRUE(free.contains(onScreen)) << button->objectName().toStdString();
        }
    }
};

TEST_P(ScreenFit, MainWindowTableAndDialogsFitTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The offscreen screen (800x800) is narrower than 1024x768, where the window used to overhang
    // by 176 pixels; the minimum size checks the height against the smallest screen.
    ASSERT_LT(screen->availableGeometry().width(), 1200);

    ui::DisplayPanel(app.monitorPanel);
    expectFits(app.monitorPanel, "main window");
    cDataTableCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    expectFits(app.tablePanel, "table");
    cSetLoggerCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_GT(loggerSettings.panel, 0);
    expectFits(loggerSettings.panel, "logger settings");
    cSettingCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_GT(linkState.portPanel, 0);
    expectFits(linkState.portPanel, "serial settings");
    showCompareWindow();
    expectFits(static_cast<QWidget*>(ui::CompareWindowWidget()), "comparison");
    ui::CloseCompareWindow();
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreenFit, ::testing::ValuesIn(shippedLanguages()));

}  // namespace
