// Chart operations on QCustomPlot. Each chart control gets a small helper object (a child of the
// plot) that remembers the active y axis, the batched point graphs, the time scale of the x axis
// and the cursor, so nothing here lives in statics.

#include "platform/Chart.h"

#include <QElapsedTimer>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ChartAxis.h"
#include "platform/ChartColours.h"
#include "platform/ChartDots.h"
#include "platform/ChartLegend.h"
#include "platform/ChartView.h"
#include "platform/QtAccess.h"
#include "platform/Ui.h"
#include "qcustomplot.h"

namespace ui {
namespace {

// Offsets arrive counted from 1900-01-01; QCustomPlot's date ticker counts from 1970-01-01.
constexpr double secondsFrom1900To1970 = 2208988800.0;
// At most about ten replots a second, however fast points arrive.
constexpr int minReplotGapMs = 100;
// How close (pixels) a press must be to the cursor line to grab it.
constexpr int cursorGrabPixels = 5;
constexpr int clickSlopPixels = 4;
constexpr double valueMarginRatio = 0.03;

using qt::qs;
using qt::ss;

using namespace chartparts;

class ChartExtras : public QObject {
  public:
    static constexpr const char* name = "meltrixChartExtras";

    ChartExtras(QCustomPlot* plot, int panel, int control)
        : QObject(plot), plot_(plot), panel_(panel), control_(control) {
        setObjectName(QString::fromLatin1(name));
        ticker_ = QSharedPointer<IndexTimeTicker>::create();
        ticker_->setDateTimeSpec(Qt::UTC);  // device time is wall-clock time: no zone shift
        ticker_->setDateTimeFormat(dateTimeFormat(2));
        plot_->xAxis->setTicker(ticker_);
        plot_->yAxis2->setVisible(true);
        plot_->yAxis2->setTickLabels(true);
        plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
        // The library's own legend is never shown (the curve names have a row of their own), yet
        // it would be laid out on every replot with an entry per curve.
        plot_->setAutoAddPlottableToLegend(false);
        QList<QCPAxis*> horizontal{plot_->xAxis};
        QList<QCPAxis*> vertical{plot_->yAxis, plot_->yAxis2};
        plot_->axisRect()->setRangeDragAxes(horizontal, vertical);
        plot_->axisRect()->setRangeZoomAxes(horizontal, vertical);
        plot_->setFocusPolicy(Qt::StrongFocus);

        // The cursor sits on the library's top layer, buffered on its own: moving it repaints only
        // that layer. Only the library's selection rectangle waits there, never drawn in this
        // chart; a further buffered layer would cost every replot one more buffer to clear and blend.
        cursorLayer_ = plot_->layer(QString::fromLatin1(cursorLayerName));
        cursorLayer_->setMode(QCPLayer::lmBuffered);
        cursor_ = new QCPItemStraightLine(plot_);
        cursor_->setLayer(cursorLayer_);
        cursor_->setSelectable(false);
        FollowPalette(plot_);
        cursor_->setPen(QPen(plot_->palette().color(QPalette::Text), 1));
        for (QCPItemPosition* p : {cursor_->point1, cursor_->point2}) {
            p->setAxes(plot_->xAxis, plot_->yAxis);
            p->setAxisRect(plot_->axisRect());
            p->setTypeX(QCPItemPosition::ptPlotCoords);
            p->setTypeY(QCPItemPosition::ptAxisRectRatio);
        }
        cursor_->point1->setCoords(0.0, 0.0);
        cursor_->point2->setCoords(0.0, 1.0);

        kept_ = new KeptDots(plot_, QStringLiteral("main"));

        replotTimer_.setSingleShot(true);
        connect(&replotTimer_, &QTimer::timeout, this, [this]() {
            sinceReplot_.restart();
            if (!needFull_ && pointsAdded_ && kept_->addNewDots()) {
                pointsAdded_ = false;
                emit plot_->afterReplot();  // for whoever waits for the points to show
            } else if (needFull_ || pointsAdded_) {
                plot_->replot(QCustomPlot::rpRefreshHint);
            }
        });
        connect(plot_, &QCustomPlot::beforeReplot, this, [this]() {
            needFull_ = false;
            pointsAdded_ = false;
            flush();
            thinDots();
            updateIdle();
        });
        // A range the user or another helper set is not the one the last rescale recorded.
        for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis, plot_->yAxis2}) {
            connect(axis, QOverload<const QCPRange&>::of(&QCPAxis::rangeChanged), this,
                    [this](const QCPRange&) {
                        if (!rescaling_) boundsKnown_ = false;
                    });
        }
        connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent*) { resetView(); });
        plot_->installEventFilter(this);

        // The library queues a first replot of its own. Ours, the timer's, does the same work but
        // is skipped when something replotted first, as the first show of the window does.
        QCoreApplication::removePostedEvents(plot_, QEvent::MetaCall);
        changed(false);
    }

    static ChartExtras* of(int panel, int control) {
        auto* plot = qobject_cast<QCustomPlot*>(qt::widgetOf(panel, control));
        if (!plot) return nullptr;
        auto* found = dynamic_cast<ChartExtras*>(
            plot->findChild<QObject*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly));
        return found ? found : new ChartExtras(plot, panel, control);
    }

    QCustomPlot* plot() const { return plot_; }
    QCPAxis* yAxisOf(Axis axis) const { return axis == Axis::Right ? plot_->yAxis2 : plot_->yAxis; }
    QCPAxis* activeAxis() const { return yAxisOf(active_); }
    void setActive(Axis axis) { active_ = axis; }
    IndexTimeTicker& ticker() { return *ticker_; }
    int newHandle() { return nextHandle_++; }

    // Points of one axis and colour share one scatter graph.
    QCPGraph* pointGraph(int colour) {
        auto key = std::make_pair(static_cast<int>(active_), colour);
        auto it = points_.find(key);
        if (it != points_.end() && it->second) return it->second;
        auto* g = new PointGraph(plot_->xAxis, activeAxis());
        g->setLineStyle(QCPGraph::lsNone);
        g->setScatterStyle(dotStyle(colourOf(colour), 4));
        g->setPen(QPen(colourOf(colour), 1));
        g->setAdaptiveSampling(true);
        points_[key] = g;
        return g;
    }

    void deleteAll() {
        plot_->clearGraphs();
        for (int i = plot_->itemCount() - 1; i >= 0; --i) {
            QCPAbstractItem* item = plot_->item(i);
            if (item != cursor_) plot_->removeItem(item);
        }
        points_.clear();
        spans_.clear();
        setXStep(0.0);
        changed();
    }

    void setXStep(double step) {
        xStep_ = step > 0 && std::isfinite(step) ? step : 0.0;
        lastShownKey_ = -std::numeric_limits<double>::infinity();
        boundsKnown_ = false;
        changed();
    }

    // A point goes on the chart: when it changes no range, it is drawn on its own.
    void pointAdded(double x, double y, int colour) {
        if (!(colour & COLOUR_TRANSPARENT)) lastShownKey_ = std::max(lastShownKey_, x);
        if (needFull_ || !fitsRanges(x, y)) {
            changed();
            return;
        }
        pointsAdded_ = true;
        schedule();
    }

    // Something changed: the chart needs a redraw and, when plots changed, its ranges a rescale;
    // both are deferred, so a burst of points costs one rescale and one redraw.
    void changed(bool plotsChanged = true) {
        if (plotsChanged) dirty_ = true;
        needFull_ = true;
        schedule();
    }

    void schedule() {
        if (replotTimer_.isActive()) return;
        qint64 wait = sinceReplot_.isValid() ? minReplotGapMs - sinceReplot_.elapsed() : 0;
        replotTimer_.start(static_cast<int>(std::max<qint64>(0, wait)));
    }

    // Brings ranges and label alignment up to date (runs before every replot).
    void flush() {
        if (!dirty_) return;
        dirty_ = false;
        rescale();
    }

    // A curve's dots are hidden while more than one falls on every three pixel columns: they
    // cannot be told apart there, and drawing them is half the cost of a full redraw. Zooming in
    // brings them back.
    void thinDots() {
        const double pixels = std::max(1, plot_->axisRect()->width());
        const bool dense = plot_->xAxis->range().size() > pixels / 3.0;
        for (int i = 0; i < plot_->graphCount(); ++i) {
            QCPGraph* g = plot_->graph(i);
            QVariant dot = g->property("curveDot");
            if (!dot.isValid()) continue;
            const bool showing = g->scatterStyle().shape() != QCPScatterStyle::ssNone;
            if (dense && showing) {
                g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
            } else if (!dense && !showing) {
                g->setScatterStyle(dotStyle(dot.value<QColor>(), 3));
            }
        }
    }

    void rememberSpan(const QCPGraph* g, int count, double low, double high) {
        Span span;
        span.anyKey = count > 0;
        span.keys = QCPRange(0.0, count - 1.0);
        span.anyValue = low <= high;
        span.values = QCPRange(low, high);
        spans_[g] = span;
    }

    // What rescaleAxes(true) does for our three axes, with the curves' spans known beforehand.
    void rescale() {
        if (plot_->graphCount() == 0) return;
        rescaling_ = true;
        const Bounds bounds = dataBounds();
        fit(plot_->xAxis, bounds.keys, bounds.anyKey);
        fit(plot_->yAxis, bounds.values[0], bounds.anyValue[0]);
        fit(plot_->yAxis2, bounds.values[1], bounds.anyValue[1]);
        if (xStep_ > 0 && std::isfinite(lastShownKey_) && bounds.anyKey) {
            const double end = (std::floor(lastShownKey_ / xStep_) + 1.0) * xStep_;
            plot_->xAxis->setRange(bounds.keys.lower, std::max(bounds.keys.upper, end));
        }
        for (QCPAxis* axis : {plot_->yAxis, plot_->yAxis2}) {
            QCPRange r = axis->range();
            double margin = r.size() * valueMarginRatio;
            if (margin > 0) axis->setRange(r.lower - margin, r.upper + margin);
        }
        recordBounds(bounds);
        rescaling_ = false;
        alignTexts();
    }

    // A span of one value keeps the axis's size around it, as QCustomPlot's own rescale does.
    static void fit(QCPAxis* axis, QCPRange span, bool any) {
        if (!any) return;
        if (!QCPRange::validRange(span)) {
            const double centre = (span.lower + span.upper) * 0.5;
            const double half = axis->range().size() / 2.0;
            span = QCPRange(centre - half, centre + half);
        }
        axis->setRange(span);
    }

    // Whether a rescale would leave every range as it is with the point (x, y) on the active axis.
    bool fitsRanges(double x, double y) const {
        if (!boundsKnown_ || !std::isfinite(x) || !std::isfinite(y)) return false;
        const bool inX = x >= xBounds_.lower && x < xBounds_.upper;
        const int a = active_ == Axis::Right ? 1 : 0;
        return inX && holdsData_[a] && valueBounds_[a].contains(y);
    }

    struct Span {
        QCPRange keys;
        QCPRange values;
        bool anyKey = false;
        bool anyValue = false;
    };
    struct Bounds {
        QCPRange keys;
        QCPRange values[2];  // left and right y axis
        bool anyKey = false;
        bool anyValue[2] = {false, false};
    };

    // What the shown plots span: keys, and values per y axis.
    Bounds dataBounds() const {
        Bounds b;
        auto join = [](QCPRange& into, bool& any, const QCPRange& r) {
            into = any ? QCPRange(std::min(into.lower, r.lower), std::max(into.upper, r.upper)) : r;
            any = true;
        };
        for (int i = 0; i < plot_->graphCount(); ++i) {
            QCPGraph* g = plot_->graph(i);
            if (!g->realVisibility()) continue;
            const int a = g->valueAxis() == plot_->yAxis2 ? 1 : 0;
            const auto known = spans_.find(g);
            if (known != spans_.end()) {
                if (known->second.anyKey) join(b.keys, b.anyKey, known->second.keys);
                if (known->second.anyValue) join(b.values[a], b.anyValue[a], known->second.values);
                continue;
            }
            bool found = false;
            const QCPRange k = g->getKeyRange(found);
            if (found) join(b.keys, b.anyKey, k);
            const QCPRange v = g->getValueRange(found);
            if (found) join(b.values[a], b.anyValue[a], v);
        }
        return b;
    }

    // Keeps the bounds the rescale used. A single value has no span of its own (the axis keeps
    // its size around it), so the next point rescales.
    void recordBounds(const Bounds& b) {
        boundsKnown_ = false;
        if (!b.anyKey || xStep_ <= 0) return;
        xBounds_ = QCPRange(b.keys.lower, plot_->xAxis->range().upper);
        for (int a = 0; a < 2; ++a) {
            holdsData_[a] = b.anyValue[a] && b.values[a].size() > 0;
            valueBounds_[a] = b.values[a];
        }
        boundsKnown_ = true;
    }

    // A name in the right half of the chart is drawn to the left of its point, so it stays inside.
    // Only curve names: the cursor's time and the limit captions place themselves.
    void alignTexts() {
        double middle = plot_->xAxis->range().center();
        for (int i = 0; i < plot_->itemCount(); ++i) {
            auto* text = qobject_cast<QCPItemText*>(plot_->item(i));
            if (!text || !text->property(curveNameTag).isValid()) continue;
            Qt::Alignment h = text->position->coords().x() > middle ? Qt::AlignRight : Qt::AlignLeft;
            text->setPositionAlignment(h | Qt::AlignBottom);
        }
    }

    void refreshNow() {
        replotTimer_.stop();
        flush();
        sinceReplot_.restart();
        plot_->replot(QCustomPlot::rpImmediateRefresh);
    }

    void resetView() {
        dirty_ = true;
        flush();
        plot_->replot(QCustomPlot::rpQueuedReplot);
    }

    // With nothing plotted the chart shows what to do instead of axes that mean nothing.
    void setIdleText(const QString& text) {
        idleText_ = text;
        if (idleElement_) idleElement_->setText(text);  // the next paint shows it, records or not
        changed(false);
    }

    bool idle() const {
        if (idleText_.isEmpty()) return false;
        for (int i = 0; i < plot_->graphCount(); ++i) {
            const QCPGraph* g = plot_->graph(i);
            // Transparent anchors hold ranges but show nothing.
            if (!g->data()->isEmpty() && g->pen().color().alpha() > 0) return false;
        }
        return true;
    }

    void updateIdle() {
        const bool empty = idle();
        if (empty && !idleElement_) {
            idleElement_ = new MeasuredText(plot_, idleText_);
            QFont font = plot_->font();
            font.setPointSizeF(font.pointSizeF() * 1.3);
            idleElement_->setFont(font);
            idleElement_->setTextColor(plot_->palette().color(QPalette::PlaceholderText));
            plot_->axisRect()->insetLayout()->addElement(idleElement_, Qt::AlignCenter);
        }
        if (idleElement_) {
            idleElement_->setText(idleText_);
            idleElement_->setVisible(empty);
        }
        for (const char* name : {"axes", "grid"}) {
            if (QCPLayer* layer = plot_->layer(QString::fromLatin1(name))) layer->setVisible(!empty);
        }
        cursorLayer_->setVisible(!empty);
    }

    QString shownIdleText() const {
        return idleElement_ && idleElement_->visible() ? idleElement_->text() : QString();
    }

    double cursorX() const { return cursor_->point1->coords().x(); }

    void placeCursor(double x) {
        cursor_->point1->setCoords(x, 0.0);
        cursor_->point2->setCoords(x, 1.0);
        replotCursor();
    }

    // A layer's own replot turns into a full, immediate replot while plots were added or removed
    // (their paint buffer is stale): the pending redraw draws the cursor then.
    void replotCursor() {
        if (needFull_) return;
        cursorLayer_->replot();
    }

    // User moves raise the commit event; programmatic moves do not.
    void moveCursorByUser(double x) {
        if (!std::isfinite(x) || x == cursorX()) return;
        placeCursor(x);
        qt::raiseCtrlEvent(panel_, control_, EVENT_COMMIT);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != plot_) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* me = static_cast<QMouseEvent*>(event);
                if (me->button() != Qt::LeftButton) break;
                QPointF pos = me->position();
                if (!plot_->axisRect()->rect().contains(pos.toPoint())) break;
                double cursorPixel = plot_->xAxis->coordToPixel(cursorX());
                if (std::abs(pos.x() - cursorPixel) <= cursorGrabPixels) {
                    dragging_ = true;
                    plot_->setFocus(Qt::MouseFocusReason);
                    return true;
                }
                clickCandidate_ = true;
                pressPos_ = pos;
                break;
            }
            case QEvent::MouseMove: {
                auto* me = static_cast<QMouseEvent*>(event);
                if (dragging_) {
                    moveCursorByUser(recordAt(me->position().x()));
                    return true;
                }
                if (clickCandidate_ && (me->position() - pressPos_).manhattanLength() > clickSlopPixels) {
                    clickCandidate_ = false;
                }
                break;
            }
            case QEvent::MouseButtonRelease: {
                auto* me = static_cast<QMouseEvent*>(event);
                if (me->button() != Qt::LeftButton) break;
                if (dragging_) {
                    dragging_ = false;
                    return true;
                }
                if (clickCandidate_) {
                    clickCandidate_ = false;
                    moveCursorByUser(recordAt(me->position().x()));
                }
                break;
            }
            case QEvent::KeyPress: {
                auto* ke = static_cast<QKeyEvent*>(event);
                // One record per key press, stopping at the first and the last; the key still
                // reaches the control's callback.
                const int key = ke->key();
                double first = 0.0;
                double last = 0.0;
                if ((key == Qt::Key_Left || key == Qt::Key_Right) && recordRange(&first, &last)) {
                    const double step = key == Qt::Key_Left ? -1.0 : 1.0;
                    moveCursorByUser(std::clamp(std::round(cursorX()) + step, first, last));
                }
                break;
            }
            default:
                break;
        }
        return false;
    }

  private:
    double recordAt(double pixelX) const { return std::round(plot_->xAxis->pixelToCoord(pixelX)); }

    // The first and the last record on the chart: the key range of everything plotted.
    bool recordRange(double* first, double* last) const {
        bool any = false;
        for (int i = 0; i < plot_->graphCount(); ++i) {
            bool found = false;
            const QCPRange keys = plot_->graph(i)->getKeyRange(found);
            if (!found) continue;
            *first = any ? std::min(*first, keys.lower) : keys.lower;
            *last = any ? std::max(*last, keys.upper) : keys.upper;
            any = true;
        }
        if (any) {
            *first = std::ceil(*first);
            *last = std::floor(*last);
        }
        return any && *first <= *last;
    }

    QCustomPlot* plot_;
    int panel_;
    int control_;
    Axis active_ = Axis::Left;
    QSharedPointer<IndexTimeTicker> ticker_;
    QCPLayer* cursorLayer_ = nullptr;
    QCPItemStraightLine* cursor_ = nullptr;
    std::map<std::pair<int, int>, QPointer<QCPGraph>> points_;
    QTimer replotTimer_;
    QElapsedTimer sinceReplot_;
    bool dirty_ = false;
    bool needFull_ = false;     // the next replot draws every layer
    bool pointsAdded_ = false;  // only points that fit the ranges came since the last replot
    KeptDots* kept_ = nullptr;
    std::unordered_map<const QCPAbstractPlottable*, Span> spans_;  // curves: what they span
    double xStep_ = 0.0;
    double lastShownKey_ = -std::numeric_limits<double>::infinity();
    // The data bounds the last rescale found: x (as stepped) and the left and right value axes.
    bool boundsKnown_ = false;
    bool rescaling_ = false;
    QCPRange xBounds_;
    QCPRange valueBounds_[2];
    bool holdsData_[2] = {false, false};
    bool dragging_ = false;
    bool clickCandidate_ = false;
    QPointF pressPos_;
    int nextHandle_ = 1;
    QCPTextElement* caption_ = nullptr;
    QString idleText_;
    QCPTextElement* idleElement_ = nullptr;

  public:
    QCPTextElement*& captionElement() { return caption_; }
};

}  // namespace

int SetActiveYAxis(int panel, int control, Axis axis) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    c->setActive(axis);
    return 0;
}

int SetAxisName(int panel, int control, Axis axis, const std::string& name) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    c->yAxisOf(axis)->setLabel(qs(name));
    c->changed(false);
    return 0;
}

std::string GetAxisName(int panel, int control, Axis axis) {
    ChartExtras* c = ChartExtras::of(panel, control);
    return c ? c->yAxisOf(axis)->label().toStdString() : std::string();
}

int SetAxisVisible(int panel, int control, Axis axis, int visible) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    c->yAxisOf(axis)->setVisible(visible != 0);
    c->changed(false);
    return 0;
}

int GetAxisVisible(int panel, int control, Axis axis) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    return c->yAxisOf(axis)->visible() ? 1 : 0;
}

int SetAxisColour(int panel, int control, Axis axis, int colour) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    QCPAxis* a = c->yAxisOf(axis);
    QColor col = colourOf(colour);
    for (auto setPen : {&QCPAxis::setBasePen, &QCPAxis::setTickPen, &QCPAxis::setSubTickPen}) {
        (a->*setPen)(QPen(col, 1));
    }
    a->setTickLabelColor(col);
    a->setLabelColor(col);
    c->changed(false);
    return 0;
}

int SetAxisLabelsVisible(int panel, int control, Axis axis, int visible) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    c->yAxisOf(axis)->setTickLabels(visible != 0);
    c->changed(false);
    return 0;
}

int SetXTimeScale(int panel, int control, double offsetSeconds, double gainSeconds) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    c->ticker().setScale(offsetSeconds - secondsFrom1900To1970, gainSeconds);
    c->changed(false);
    return 0;
}

int SetXDateOrder(int panel, int control, int dateOrder) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    c->ticker().setDateTimeFormat(dateTimeFormat(dateOrder));
    c->changed(false);
    return 0;
}

std::string GetXLabel(int panel, int control, double x) {
    ChartExtras* c = ChartExtras::of(panel, control);
    return c ? c->ticker().labelAt(x).toStdString() : std::string();
}

int SetChartCaption(int panel, int control, const std::string& caption) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    QCustomPlot* plot = c->plot();
    if (!c->captionElement()) {
        plot->plotLayout()->insertRow(0);
        c->captionElement() = new MeasuredText(plot, QString());
        c->captionElement()->setTextColor(plot->palette().color(QPalette::Text));
        plot->plotLayout()->addElement(0, 0, c->captionElement());
    }
    c->captionElement()->setText(qs(caption));
    c->changed(false);
    return 0;
}

int SetChartIdleText(int panel, int control, const std::string& text) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    c->setIdleText(qs(text));
    return 0;
}

std::string GetChartIdleText(int panel, int control) {
    ChartExtras* c = ChartExtras::of(panel, control);
    return c ? ss(c->shownIdleText()) : std::string();
}

int SetChartXStep(int panel, int control, double step) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    c->setXStep(step);
    return 0;
}

int DeleteGraphPlot(int panel, int control) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    c->deleteAll();
    return 0;
}

namespace {

QVector<QCPGraphData> graphPoints(const double* values, int count, double* lowOut, double* highOut) {
    static_assert(QTypeInfo<QCPGraphData>::isRelocatable && std::is_trivially_copyable_v<QCPGraphData>);
    *lowOut = std::numeric_limits<double>::infinity();
    *highOut = -*lowOut;
    if (count <= 0) return {};
    auto [header, point] = QTypedArrayData<QCPGraphData>::allocate(count);
    if (!header || !point) return {};
    // Four spans in locals, so that no comparison waits for the one before; a gap (NaN) compares
    // false and changes nothing.
    constexpr int lanes = 4;
    double low[lanes];
    double high[lanes];
    std::fill(low, low + lanes, *lowOut);
    std::fill(high, high + lanes, *highOut);
    int i = 0;
    for (; i + lanes <= count; i += lanes) {
        for (int k = 0; k < lanes; ++k) {
            const double v = values[i + k];
            point[i + k].key = i + k;
            point[i + k].value = v;
            low[k] = v < low[k] ? v : low[k];
            high[k] = v > high[k] ? v : high[k];
        }
    }
    for (; i < count; ++i) {
        const double v = values[i];
        point[i].key = i;
        point[i].value = v;
        low[0] = v < low[0] ? v : low[0];
        high[0] = v > high[0] ? v : high[0];
    }
    for (int k = 0; k < lanes; ++k) {
        *lowOut = low[k] < *lowOut ? low[k] : *lowOut;
        *highOut = high[k] > *highOut ? high[k] : *highOut;
    }
    return QVector<QCPGraphData>(QArrayDataPointer<QCPGraphData>(header, point, count));
}

}  // namespace

int PlotY(int panel, int control, const double* values, int count, int colour, LineStyle style) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    if (count < 0 || (count > 0 && !values)) return -2;
    QCustomPlot* plot = c->plot();
    // The points go over in one pass, their value span with them, so no rescale walks them.
    // Written once into uninitialised storage: a filled vector costs a second pass over megabytes,
    // and the library's constructor is out of line, a call per point.
    double low = 0.0;
    double high = 0.0;
    QVector<QCPGraphData> points = graphPoints(values, count, &low, &high);
    if (points.size() != count) return -3;  // out of memory
    QCPGraph* g = plot->addGraph(plot->xAxis, c->activeAxis());
    g->data()->set(points, true);
    c->rememberSpan(g, count, low, high);
    QColor col = colourOf(colour);
    // One-pixel pens only: wider ones are drawn orders of magnitude slower.
    QPen pen(col, 1, style == LineStyle::Dashed ? Qt::DashLine : Qt::SolidLine);
    g->setPen(pen);
    g->setLineStyle(style == LineStyle::None ? QCPGraph::lsNone : QCPGraph::lsLine);
    g->setScatterStyle(dotStyle(col, 3));
    g->setProperty("curveDot", col);
    g->setAdaptiveSampling(true);
    c->changed();
    return c->newHandle();
}

int PlotPoint(int panel, int control, double x, double y, int colour) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    c->pointGraph(colour)->addData(x, y);
    c->pointAdded(x, y, colour);
    return c->newHandle();
}

int PlotText(int panel, int control, double x, double y, const std::string& text, int colour) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    QCustomPlot* plot = c->plot();
    auto* item = new QCPItemText(plot);
    item->position->setType(QCPItemPosition::ptPlotCoords);
    item->position->setAxes(plot->xAxis, c->activeAxis());
    item->position->setCoords(x, y);
    item->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
    item->setText(qs(text));
    item->setColor(colourOf(colour));
    item->setBrush(Qt::NoBrush);
    item->setPen(Qt::NoPen);
    item->setFont(plot->font());
    item->setSelectable(false);
    item->setProperty(curveNameTag, true);
    keepCurveNamesInLegend(plot);
    c->changed();
    return c->newHandle();
}

int RefreshGraph(int panel, int control) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    c->refreshNow();
    return 0;
}

int UpdateGraphRanges(int panel, int control) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    c->flush();
    return 0;
}

int RequestGraphRedraw(int panel, int control) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    c->changed(false);
    return 0;
}

int RefreshGraphCursor(int panel, int control) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    c->replotCursor();
    return 0;
}

int GetGraphCursor(int panel, int control, double* x, double* y) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    if (x) *x = c->cursorX();
    if (y) *y = 0.0;
    return 0;
}

int SetGraphCursor(int panel, int control, double x, double y) {
    (void)y;
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    if (!std::isfinite(x)) return -2;
    c->placeCursor(x);
    return 0;
}

int ResetChartView(int panel, int control) {
    ChartExtras* c = ChartExtras::of(panel, control);
    if (!c) return -1;
    c->resetView();
    return 0;
}

}  // namespace ui
