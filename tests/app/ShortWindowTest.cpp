// On a short screen (1920x1080 at scale 2: 960x540 points) the main window puts its action
// buttons side by side so that the statistics keep a channel's block of rows; on a tall one
// they stand stacked as before.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLayout>
#include <QPushButton>
#include <QWidget>

#include "app/Vrel.h"
#include "layout/Layout.h"
#include "platform/QtAccess.h"
#include "platform/Ui.h"
#include "tests/support/MainWindows.h"

namespace {

TEST(ShortWindow, ButtonsStandSideBySideAndTheStatisticsKeepTheirRows) {
    ASSERT_TRUE(resetProgramWithMainWindows());
    QWidget* window = ui::qt::panelWidget(app.monitorPanel);
    ASSERT_NE(window, nullptr);
    ui::DisplayPanel(app.monitorPanel);
    auto* start = window->findChild<QPushButton*>(QStringLiteral("startButton"));
    auto* exit = window->findChild<QPushButton*>(QStringLiteral("exitButton"));
    auto* statistics = window->findChild<QWidget*>(QStringLiteral("statisticsArea"));
    ASSERT_TRUE(start && exit && statistics);
    const QRect before = window->geometry();
    for (const QSize size : {QSize(952, 532), QSize(1200, 900)}) {
        SCOPED_TRACE(size.height());
        window->resize(size);
        QApplication::processEvents();
        window->layout()->activate();
        QApplication::processEvents();
        const bool short_ = size.height() < 640;
        EXPECT_EQ(exit->x() > start->x(), short_) << "buttons side by side only when short";
        if (short_) {
            EXPECT_GE(statistics->height(), 4 * statistics->fontMetrics().lineSpacing());
            EXPECT_LE(exit->mapTo(window, QPoint(0, exit->height())).y(), window->height());
        }
    }
    window->setGeometry(before);
    QApplication::processEvents();
}

}  // namespace
