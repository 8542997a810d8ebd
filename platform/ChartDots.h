#pragma once
// The chart's dots (platform/Chart.cpp alone includes this): the dot images, and the live points
// painted once into a kept image instead of on every replot.

#include <QColor>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/ChartColours.h"
#include "platform/Ui.h"
#include "qcustomplot.h"

namespace ui::chartparts {

inline QColor colourOf(int colour) {
    if (colour & COLOUR_TRANSPARENT) return QColor(Qt::transparent);
    return ReadableOnChart(QColor((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
}

// A filled dot drawn once into a pixmap: QCustomPlot then blits it per point, four times faster
// than drawing a disc shape for each of 5 x 32,400 points. Transparent anchors stay plain discs.
inline QCPScatterStyle dotStyle(const QColor& colour, int size) {
    if (colour.alpha() == 0) return QCPScatterStyle(QCPScatterStyle::ssDisc, colour, size);
    // Every redraw asks again for the same few colours.
    static QHash<QPair<QRgb, int>, QPixmap> kept;
    if (auto it = kept.constFind({colour.rgba(), size}); it != kept.constEnd()) return QCPScatterStyle(*it);
    QPixmap dot(size, size);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, size, size));
    painter.end();
    if (kept.size() > 64) kept.clear();
    kept.insert({colour.rgba(), size}, dot);
    return QCPScatterStyle(dot);
}

// Points added one at a time (live readings) are graphs that do not draw themselves: KeptDots
// paints their dots into an image it keeps, shown by a see-through child widget over the plot
// area. A new point paints its own dot there and repaints those few pixels; the whole chart is
// drawn again only when a range or the plot area changes.
class PointGraph : public QCPGraph {
  public:
    using QCPGraph::QCPGraph;
    int drawn = 0;  // points already in the kept image
    double lastDrawnKey = 0.0;

  protected:
    void draw(QCPPainter*) override {}
};

class DotsOverlay : public QWidget {
  public:
    explicit DotsOverlay(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    QImage image;

  protected:
    void paintEvent(QPaintEvent* event) override {
        if (image.isNull()) return;
        QPainter painter(this);
        const QRect target = event->rect();
        const qreal ratio = image.devicePixelRatio();
        const QRectF source(target.x() * ratio, target.y() * ratio, target.width() * ratio,
                            target.height() * ratio);
        painter.drawImage(QRectF(target), image, source);
    }
};

class KeptDots : public QCPLayerable {
  public:
    KeptDots(QCustomPlot* plot, const QString& layer)
        : QCPLayerable(plot, layer), overlay_(new DotsOverlay(plot)) {
        overlay_->hide();
    }

    // Paints the dots that came since the last time and repaints their pixels. False when the
    // image no longer fits the chart (ranges, plot area, styles): then only a replot will do.
    bool addNewDots() {
        if (!current()) return false;
        // The dots of one reading stand one above another: a region of their own small squares,
        // not the tall strip around them all, so the chart beneath repaints only those pixels.
        QRegion dirty = paintNew();
        if (!dirty.isEmpty()) overlay_->update(dirty.translated(-view_.rect.topLeft()));
        return true;
    }

  protected:
    void applyDefaultAntialiasingHint(QCPPainter*) const override {}
    QRect clipRect() const override { return mParentPlot->axisRect()->rect(); }

    void draw(QCPPainter* painter) override {
        if (painter->modes() & (QCPPainter::pmNoCaching | QCPPainter::pmVectorized)) {
            // Exports and print-outs get the dots themselves, not a picture of them.
            for (PointGraph* g : graphs()) drawDots(painter, g, 0, nullptr);
            return;
        }
        // On screen the overlay shows the dots; a replot brings its image up to date. A chart
        // without dots keeps no image (nor fills one the size of the plot on its first show).
        if (graphs().empty()) {
            overlay_->hide();
            overlay_->image = QImage();
            hasDots_ = false;
            return;
        }
        if (!current()) rebuild();
        paintNew(false);
        overlay_->setGeometry(view_.rect);
        overlay_->setVisible(hasDots_);
        overlay_->raise();
        overlay_->update();
    }

  private:
    struct View {
        QRect rect;
        QCPRange x;
        QCPRange y;
        QCPRange y2;
        qreal ratio = 1.0;
        std::vector<QString> styles;  // per point graph: visibility, colour, dot
        bool operator==(const View& o) const {
            return rect == o.rect && x == o.x && y == o.y && y2 == o.y2 && ratio == o.ratio &&
                   styles == o.styles;
        }
    };

    View viewNow() const {
        View v{mParentPlot->axisRect()->rect(), mParentPlot->xAxis->range(),      mParentPlot->yAxis->range(),
               mParentPlot->yAxis2->range(),    mParentPlot->devicePixelRatioF(), {}};
        for (PointGraph* g : graphs()) {
            const QCPScatterStyle style = g->scatterStyle();
            v.styles.push_back(QStringLiteral("%1 %2 %3 %4 %5")
                                   .arg(reinterpret_cast<quintptr>(g))
                                   .arg(g->realVisibility())
                                   .arg(g->pen().color().rgba())
                                   .arg(style.shape())
                                   .arg(style.size()));
        }
        return v;
    }

    // Whether the kept image still shows the chart as it is, but for points added at the end.
    bool current() const {
        if (overlay_->image.isNull() || !(viewNow() == view_)) return false;
        for (PointGraph* g : graphs()) {
            if (g->drawn > g->dataCount()) return false;
            if (g->drawn > 0 && (g->data()->constBegin() + (g->drawn - 1))->key != g->lastDrawnKey)
                return false;
        }
        return true;
    }

    void rebuild() {
        view_ = viewNow();
        const QSize size = view_.rect.size().expandedTo(QSize(1, 1));
        overlay_->image = QImage(size * view_.ratio, QImage::Format_ARGB32_Premultiplied);
        overlay_->image.setDevicePixelRatio(view_.ratio);
        overlay_->image.fill(Qt::transparent);
        for (PointGraph* g : graphs()) g->drawn = 0;
        hasDots_ = false;
    }

    // Paints every point not yet in the image; returns the plot pixels it touched.
    QRegion paintNew(bool wantDirty = true) {
        std::vector<QRect> touched;
        std::vector<QRect>* dirty = wantDirty ? &touched : nullptr;
        QCPPainter onImage(&overlay_->image);
        onImage.translate(-view_.rect.topLeft());
        onImage.setClipRect(view_.rect);  // pixmap dots are drawn only inside a clip
        int painted = 0;
        for (PointGraph* g : graphs()) {
            if (g->drawn < g->dataCount()) painted += drawDots(&onImage, g, g->drawn, dirty);
            g->drawn = g->dataCount();
            if (g->drawn > 0) g->lastDrawnKey = (g->data()->constEnd() - 1)->key;
        }
        onImage.end();
        if (painted > 0) hasDots_ = true;
        if (hasDots_ && !overlay_->isVisible()) overlay_->show();
        // A few dots (a reading) are a region of their own squares; many, their bounding box.
        constexpr std::size_t fewDots = 64;
        QRegion region;
        QRect bounds;
        for (const QRect& r : touched) {
            if (touched.size() <= fewDots) region += r;
            bounds |= r;
        }
        return touched.size() <= fewDots ? region : QRegion(bounds);
    }

    std::vector<PointGraph*> graphs() const {
        std::vector<PointGraph*> found;
        for (int i = 0; i < mParentPlot->graphCount(); ++i) {
            if (auto* g = dynamic_cast<PointGraph*>(mParentPlot->graph(i))) found.push_back(g);
        }
        return found;
    }

    // The dots of points from index `from` on, as the graph itself would draw them.
    static int drawDots(QCPPainter* painter, PointGraph* g, int from, std::vector<QRect>* dirty) {
        const QCPScatterStyle style = g->scatterStyle();
        if (!g->realVisibility() || g->pen().color().alpha() == 0 || style.isNone()) return 0;
        painter->setAntialiasing(g->antialiasedScatters());
        style.applyTo(painter, g->pen());
        const QCPAxis* keys = g->keyAxis();
        const QCPAxis* values = g->valueAxis();
        const int reach = static_cast<int>(std::ceil(style.size() / 2.0)) + 2;
        // One reference to the data for the whole walk: each data() call is an atomic count.
        const QSharedPointer<QCPGraphDataContainer> data = g->data();
        for (auto it = data->constBegin() + from; it != data->constEnd(); ++it) {
            const double x = keys->coordToPixel(it->key);
            const double y = values->coordToPixel(it->value);
            style.drawShape(painter, x, y);
            if (dirty) {
                dirty->emplace_back(static_cast<int>(x) - reach, static_cast<int>(y) - reach, 2 * reach + 1,
                                    2 * reach + 1);
            }
        }
        return static_cast<int>(data->size()) - from;
    }

    DotsOverlay* overlay_;
    View view_;
    bool hasDots_ = false;
};

}  // namespace ui::chartparts
