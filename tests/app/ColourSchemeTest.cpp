// Light or dark, the chart reads: its background, time axis and texts follow the palette, and a
// curve colour that would vanish into a dark background is lightened (and left as it is on a
// light one). The screenshots of both are in the report of this change; this holds them to it.

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "app/Vrel.h"
#include "layout/Layout.h"
#include "platform/ChartColours.h"
#include "platform/QtAccess.h"
#include "tests/support/MainWindows.h"

namespace {

double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class ColourScheme : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(resetProgramWithMainWindows()); }
    void TearDown() override { QApplication::setPalette(QApplication::style()->standardPalette()); }
    QCustomPlot* plot() const {
        return qobject_cast<QCustomPlot*>(ui::qt::widgetOf(app.monitorPanel, layout::MONITOR_CHART));
    }
};

TEST_F(ColourScheme, ChartAndCurvesReadOnLightAndDark) {
    // The layout's curve colours: red, blue, green, orange, purple.
    const QColor curves[] = {QColor(0xE8000B), QColor(0x1A55FF), QColor(0x00A050), QColor(0xFF8C00),
                             QColor(0x8B2BE2)};
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 32));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    for (const bool isDark : {false, true}) {
        SCOPED_TRACE(isDark ? "dark" : "light");
        QApplication::setPalette(isDark ? dark : QApplication::style()->standardPalette());
        QApplication::processEvents();
        ASSERT_NE(plot(), nullptr);
        const QColor background = plot()->axisRect()->backgroundBrush().color();
        EXPECT_EQ(background, QApplication::palette().color(QPalette::Base));
        EXPECT_GE(contrast(plot()->xAxis->tickLabelColor(), background), 7.0);
        EXPECT_GE(contrast(plot()->xAxis->grid()->pen().color(), background), 1.5);
        for (const QColor& curve : curves) {
            const QColor drawn = ui::ReadableOnChart(curve);
            if (isDark) {
                EXPECT_GE(contrast(drawn, background), 4.5) << curve.name().toStdString();
            } else {
                EXPECT_EQ(drawn, curve);
            }
        }
        // A chart printed is on paper colours whatever the screen shows, and the screen stays.
        plot()->resize(400, 300);
        const QImage paper = ui::GrabOnPaper(plot()).toImage();
        ASSERT_FALSE(paper.isNull());
        const QColor corner = paper.pixelColor(paper.width() / 2, 2);
        EXPECT_GT(corner.lightness(), 200) << corner.name().toStdString();
        EXPECT_EQ(plot()->axisRect()->backgroundBrush().color(), background);
    }
}

}  // namespace
