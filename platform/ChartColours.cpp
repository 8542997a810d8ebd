/*
 * Colours a plot from its widget palette through one shared routine, which runs at setup, on each
 * palette change and around a grab for paper. FollowPalette colours once and leaves an event
 * filter on the plot to repeat it. GrabOnPaper swaps in the style's standard palette, draws and
 * grabs, then puts the former state back.
 */
#include "platform/ChartColours.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QEvent>
#include <QPixmap>
#include <QStyle>

#include "layout/ReadableColour.h"

namespace ui {

namespace {

void colour(QCustomPlot* plot) {
    const QPalette p = plot->palette();
    const bool dark = layout::darkPalette(p);
    const QColor text = p.color(QPalette::Text);
    plot->setBackground(p.brush(QPalette::Base));
    plot->axisRect()->setBackground(p.brush(QPalette::Base));
    const QColor grid = dark ? QColor(85, 85, 90) : QColor(200, 200, 200);
    const QColor subGrid = dark ? QColor(60, 60, 64) : QColor(225, 225, 225);
    for (QCPAxis* axis : plot->axisRect()->axes()) {
        axis->grid()->setPen(QPen(grid, 1, Qt::DotLine));
        axis->grid()->setSubGridPen(QPen(subGrid, 1, Qt::DotLine));
        axis->grid()->setZeroLinePen(QPen(grid, 1));
    }
    // The y axes take their curve's colour elsewhere; the time axis and the texts take the palette's.
    for (QCPAxis* axis : {plot->xAxis, plot->xAxis2}) {
        axis->setBasePen(QPen(text, 1));
        axis->setTickPen(QPen(text, 1));
        axis->setSubTickPen(QPen(text, 1));
        axis->setTickLabelColor(text);
        axis->setLabelColor(text);
    }
    // Layout cells can be empty or hold the axis rect; the cast gives null for both, so they are
    // skipped. Titles added later keep their own colour until the next run.
    for (int e = 0; e < plot->plotLayout()->elementCount(); ++e) {
        if (auto* title = qobject_cast<QCPTextElement*>(plot->plotLayout()->elementAt(e)))
            title->setTextColor(text);
    }
    plot->legend->setBrush(p.brush(QPalette::Base));
    plot->legend->setTextColor(text);
    plot->legend->setBorderPen(QPen(p.color(QPalette::Mid)));
}

// Re-colours its plot when the palette changes (the desktop switched schemes).
class PaletteFollower : public QObject {
  public:
    // The plot is the parent and deletes this object, so plot_ is not owned here.
    explicit PaletteFollower(QCustomPlot* plot) : QObject(plot), plot_(plot) {
        plot->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == plot_ && event->type() == QEvent::PaletteChange) {
            colour(plot_);
            plot_->replot(QCustomPlot::rpQueuedReplot);
        }
        // False lets the plot handle the event itself too.
        return false;
    }

  private:
    QCustomPlot* plot_;
};

}  // namespace

void FollowPalette(QCustomPlot* plot) {
    if (plot == nullptr) return;
    colour(plot);
    new PaletteFollower(plot);
}

QPixmap GrabOnPaper(QWidget* widget) {
    auto* plot = qobject_cast<QCustomPlot*>(widget);
    if (plot == nullptr || !layout::darkPalette(plot->palette())) return widget->grab();
    // Read before setPalette below, which sets this attribute itself.
    const bool ownPalette = plot->testAttribute(Qt::WA_SetPalette);
    const QPalette screen = plot->palette();
    plot->setPalette(QApplication::style()->standardPalette());
    colour(plot);
    // Drawn at once, because a queued replot would come after the grab.
    plot->replot(QCustomPlot::rpImmediateRefresh);
    QPixmap image = plot->grab();
    // An empty palette makes the plot inherit again; setting `screen` would pin it to today's
    // scheme.
    plot->setPalette(ownPalette ? screen : QPalette());
    colour(plot);
    plot->replot(QCustomPlot::rpQueuedReplot);
    return image;
}

QColor ReadableOnChart(const QColor& colour) {
    // Judged by the application's palette, since no plot is passed in.
    return layout::readableColour(colour, QApplication::palette());
}

}  // namespace ui
