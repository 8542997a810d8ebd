// The chart view helpers on QCustomPlot. A small object per chart (a child of the plot) forwards
// range changes and label clicks; lines and the cursor label are plot items tagged by a property,
// so a full redraw's DeleteGraphPlot removes the lines and the cursor label is made again on need.

#include "platform/ChartView.h"

#include <QMouseEvent>
#include <QPointer>
#include <vector>

#include "platform/ChartColours.h"
#include "platform/ChartLegend.h"
#include "platform/QtAccess.h"
#include "qcustomplot.h"

namespace ui {
namespace {

// Gives a chart zooming with a way back, limit lines, a cursor label, curves hidden by colour, and
// reports of range changes and name clicks. The exported functions turn a panel and control number
// into a plot on every call and return -1 when there is none. What must outlast a call (callback,
// past x ranges, cursor label) lives in a ChartView, made on first use and found again by its
// object name. A zoom first records the x range, then changes it, refits the y axes and queues a
// replot. Mouse input reaches the same history through an event filter.
constexpr const char* viewName = "meltrixChartView";
constexpr const char* limitLineTag = "limitLine";
// ChartLegend.cpp reads this property by its literal text, so both strings must stay equal;
// otherwise a greyed name's line style is looked up by the grey instead of its curve's colour.
constexpr const char* slotColourTag = "slotColour";  // original colour of a greyed name label
constexpr double valueMarginRatio = 0.03;
const QColor hiddenLabelColour(170, 170, 170);

QColor colourOf(int colour) {
    return ReadableOnChart(QColor((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
}
// Packs a colour in the layout colourOf unpacks and drops alpha: red 255, green 128, blue 0 gives
// 0xFF8000.
int colourValue(const QColor& c) {
    return (c.red() << 16) | (c.green() << 8) | c.blue();
}

// The cast yields null for a widget that is not a plot as well as for no widget, so callers need
// just one null test.
QCustomPlot* plotOf(int panel, int control) {
    return qobject_cast<QCustomPlot*>(qt::widgetOf(panel, control));
}

class ChartView : public QObject {
  public:
    explicit ChartView(QCustomPlot* plot) : QObject(plot), plot_(plot) {
        setObjectName(QString::fromLatin1(viewName));
        // The signal follows any change of the range, by mouse or by code, so during ZoomChart the
        // callback runs inside scaleRange, before the y axes are refitted.
        connect(plot_->xAxis, QOverload<const QCPRange&>::of(&QCPAxis::rangeChanged), this,
                [this](const QCPRange&) {
                    if (callback_) callback_(CHART_RANGE_CHANGED, 0);
                });
        plot_->installEventFilter(this);
    }

    static ChartView* of(int panel, int control) {
        QCustomPlot* plot = plotOf(panel, control);
        if (!plot) return nullptr;
        // The class has no Q_OBJECT macro, so Qt cannot search for it by type: the name finds the
        // object and dynamic_cast confirms its class. A new one belongs to the plot and is deleted
        // with it.
        auto* found = dynamic_cast<ChartView*>(
            plot->findChild<QObject*>(QString::fromLatin1(viewName), Qt::FindDirectChildrenOnly));
        return found ? found : new ChartView(plot);
    }

    void setCallback(ChartViewCallback callback) { callback_ = callback; }

    // The x range before a change the user makes, so that Back can return to it.
    void remember() {
        // Presses that leave the range unchanged add one entry, not several. Beyond 64 entries the
        // oldest is dropped.
        const QCPRange now = plot_->xAxis->range();
        if (!history_.empty() && history_.back() == now) return;
        history_.push_back(now);
        if (history_.size() > historyLength) history_.erase(history_.begin());
    }
    // Going back is not recorded itself, so repeated calls walk further into the past until the
    // history is empty and the result is false.
    bool back() {
        if (history_.empty()) return false;
        const QCPRange previous = history_.back();
        history_.pop_back();
        plot_->xAxis->setRange(previous);
        return true;
    }
    void forget() { history_.clear(); }

    QCPItemText* cursorLabel() {
        // The plot owns the item and may delete it in a redraw; the QPointer then turns null and a
        // new label is built here.
        if (label_) return label_;
        QCPLayer* layer = plot_->layer(QString::fromLatin1(cursorLayerName));
        label_ = new QCPItemText(plot_);
        label_->setProperty("cursorLabel", true);
        if (layer) label_->setLayer(layer);
        label_->setSelectable(false);
        // x is in plot coordinates, so the label follows its time when the range moves; y is a
        // fraction of the plot area, so 0.0 stays at the top whatever the y axes show.
        label_->position->setTypeX(QCPItemPosition::ptPlotCoords);
        label_->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        label_->position->setAxes(plot_->xAxis, plot_->yAxis);
        label_->position->setAxisRect(plot_->axisRect());
        label_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        label_->setPadding(QMargins(3, 1, 3, 1));
        QColor back = plot_->palette().color(QPalette::Base);
        back.setAlpha(220);
        label_->setBrush(back);
        label_->setPen(QPen(plot_->palette().color(QPalette::Mid)));
        label_->setColor(plot_->palette().color(QPalette::Text));
        label_->setClipToAxisRect(true);
        return label_;
    }

    // Keeps the label on the cursor line, and inside the chart near its right edge.
    void placeLabel(double x) {
        QCPItemText* label = cursorLabel();
        // With 0 to 100 in view the centre is 50: at x = 80 the label's right edge sits on the
        // cursor and the text runs left, while at 50 or less it runs right.
        const bool rightHalf = x > plot_->xAxis->range().center();
        label->setPositionAlignment((rightHalf ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
        label->position->setCoords(x, 0.0);
    }

  protected:
    // The filter sees events before the plot does, so remember() still gets the range from before
    // the drag or wheel step. It comes ahead of the callback test, so the history also works with
    // no callback installed. Returning false lets the plot handle the event as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A drag or a wheel notch starts a change of view the user may want to go back from.
        if (watched == plot_ &&
            (event->type() == QEvent::Wheel || event->type() == QEvent::MouseButtonPress)) {
            remember();
        }
        if (watched != plot_ || event->type() != QEvent::MouseButtonPress || !callback_) return false;
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton) return false;
        // The legend is asked first; a hit there ends the loop below before it starts.
        QCPItemText* clicked = legendNameAt(me->position());
        for (int i = 0; i < plot_->itemCount() && !clicked; ++i) {
            auto* text = qobject_cast<QCPItemText*>(plot_->item(i));
            if (!text || text == label_ || !text->visible() || text->property(limitLineTag).isValid())
                continue;
            // A negative distance means no hit; passing false also tests items that cannot be
            // selected.
            const double distance = text->selectTest(me->position(), false);
            if (distance >= 0 && distance <= 2) clicked = text;
        }
        if (!clicked) return false;
        // A greyed name reports its saved colour, not the grey on screen: a red label, 0xFF0000,
        // still reports 0xFF0000 while hidden, so the receiver can tell which curve to show again.
        const QVariant original = clicked->property(slotColourTag);
        const int colour = original.isValid() ? original.toInt() : colourValue(clicked->color());
        callback_(CHART_LABEL_CLICKED, colour);
        return true;  // a click on a name does not move the cursor
    }

    // The curve name whose legend entry lies under `pos`; only names still on the plot count.
    QCPItemText* legendNameAt(const QPointF& pos) const {
        // The recursive list reaches entries inside the legend, and it can hold nulls for empty
        // grid cells.
        for (QCPLayoutElement* element : plot_->plotLayout()->elements(true)) {
            if (!element) continue;
            const QVariant source = element->property(curveNameSourceTag);
            if (!source.isValid() || !element->outerRect().contains(pos.toPoint())) continue;
            // The text item may have been deleted since the entry was given its pointer, so the
            // address is only compared with items now on the plot and is not followed.
            const QObject* wanted = source.value<QObject*>();
            for (int i = 0; i < plot_->itemCount(); ++i) {
                if (static_cast<QObject*>(plot_->item(i)) == wanted)
                    return qobject_cast<QCPItemText*>(plot_->item(i));
            }
        }
        return nullptr;
    }

  private:
    static constexpr size_t historyLength = 64;
    QCustomPlot* plot_;
    ChartViewCallback callback_ = nullptr;
    QPointer<QCPItemText> label_;
    std::vector<QCPRange> history_;
};

void rescaleValueAxes(QCustomPlot* plot) {
    for (QCPAxis* axis : {plot->yAxis, plot->yAxis2}) {
        bool any = false;
        for (QCPAbstractPlottable* p : axis->plottables()) any = any || p->visible();
        if (!any) continue;
        axis->rescale(true);
        QCPRange r = axis->range();
        const double margin = r.size() * valueMarginRatio;
        if (margin > 0) axis->setRange(r.lower - margin, r.upper + margin);
    }
}

}  // namespace

// A chart holds one callback: a later one replaces it, and null stops the reports.
int InstallChartViewCallback(int panel, int control, ChartViewCallback callback) {
    ChartView* v = ChartView::of(panel, control);
    if (!v) return -1;
    v->setCallback(callback);
    return 0;
}

int ZoomChart(int panel, int control, double factor) {
    ChartView* v = ChartView::of(panel, control);
    QCustomPlot* plot = plotOf(panel, control);
    // Written as a negation so that NaN is refused along with zero and negative factors.
    if (!v || !plot || !(factor > 0.0)) return -1;
    // Brings the ranges up to date with plots just added; remember() must come after it, or Back
    // would return to an outdated range.
    UpdateGraphRanges(panel, control);
    v->remember();
    // Factor 2 on 0 to 100 scales by 0.5 about 50 and leaves 25 to 75.
    plot->xAxis->scaleRange(1.0 / factor, plot->xAxis->range().center());
    rescaleValueAxes(plot);
    plot->replot(QCustomPlot::rpQueuedReplot);
    return 0;
}

int ZoomChartAll(int panel, int control) {
    ChartView* v = ChartView::of(panel, control);
    QCustomPlot* plot = plotOf(panel, control);
    if (!v || !plot) return -1;
    UpdateGraphRanges(panel, control);
    v->remember();
    // Only visible plots count, so a hidden curve does not widen the view.
    plot->xAxis->rescale(true);
    rescaleValueAxes(plot);
    plot->replot(QCustomPlot::rpQueuedReplot);
    return 0;
}

int ZoomChartBack(int panel, int control) {
    ChartView* v = ChartView::of(panel, control);
    QCustomPlot* plot = plotOf(panel, control);
    if (!v || !plot) return -1;
    if (!v->back()) return 1;
    // The history holds x ranges alone; the y axes are fitted anew rather than restored.
    rescaleValueAxes(plot);
    plot->replot(QCustomPlot::rpQueuedReplot);
    return 0;
}

int ForgetChartZoom(int panel, int control) {
    ChartView* v = ChartView::of(panel, control);
    if (!v) return -1;
    v->forget();
    return 0;
}

int GetChartXRange(int panel, int control, double* from, double* to) {
    QCustomPlot* plot = plotOf(panel, control);
    if (!plot) return -1;
    UpdateGraphRanges(panel, control);  // plots added just now hold the range they will have
    if (from) *from = plot->xAxis->range().lower;
    if (to) *to = plot->xAxis->range().upper;
    return 0;
}

int SetColourPlotsVisible(int panel, int control, int colour, int visible) {
    QCustomPlot* plot = plotOf(panel, control);
    if (!plot) return -1;
    const QColor wanted = colourOf(colour);
    bool changed = false;
    for (int i = 0; i < plot->graphCount(); ++i) {
        QCPGraph* g = plot->graph(i);
        // Curves are matched by their drawn colour, after ReadableOnChart, while the labels below
        // are matched by colour number.
        if (g->pen().color() != wanted || g->visible() == (visible != 0)) continue;
        g->setVisible(visible != 0);
        changed = true;
    }
    for (int i = 0; i < plot->itemCount(); ++i) {
        auto* text = qobject_cast<QCPItemText*>(plot->item(i));
        if (!text || text->property(limitLineTag).isValid()) continue;
        const QVariant original = text->property(slotColourTag);
        const int own = original.isValid() ? original.toInt() : colourValue(text->color());
        if (own != colour) continue;
        if (visible) {
            text->setColor(wanted);
            // Setting an invalid QVariant removes the property, so the label counts as not greyed
            // again.
            text->setProperty(slotColourTag, QVariant());
        } else {
            // Hiding twice does no harm to the saved colour: for a label already greyed, `own`
            // came from this property, not from the grey.
            text->setProperty(slotColourTag, own);
            text->setColor(hiddenLabelColour);
        }
    }
    if (changed) rescaleValueAxes(plot);
    plot->replot(QCustomPlot::rpQueuedReplot);
    return 0;
}

int PlotHorizontalLine(int panel, int control, Axis axis, double y, int colour, const std::string& caption) {
    QCustomPlot* plot = plotOf(panel, control);
    if (!plot) return -1;
    QCPAxis* yAxis = axis == Axis::Right ? plot->yAxis2 : plot->yAxis;
    const QColor col = colourOf(colour);
    auto* line = new QCPItemStraightLine(plot);
    // The tag lets DeleteHorizontalLines find the line, and keeps SetCursorLabel from taking it
    // for the cursor. The caption carries it too, so clicks and colour changes pass it over.
    line->setProperty(limitLineTag, true);
    line->setSelectable(false);
    for (QCPItemPosition* p : {line->point1, line->point2}) {
        p->setAxes(plot->xAxis, yAxis);
        // As a fraction of the plot area, 0 to 1 spans the full width at any zoom, while y stays
        // tied to the axis value.
        p->setTypeX(QCPItemPosition::ptAxisRectRatio);
        p->setTypeY(QCPItemPosition::ptPlotCoords);
        p->setAxisRect(plot->axisRect());
    }
    line->point1->setCoords(0.0, y);
    line->point2->setCoords(1.0, y);
    line->setPen(QPen(col, 1, Qt::DashDotLine));
    if (!caption.empty()) {
        auto* text = new QCPItemText(plot);
        text->setProperty(limitLineTag, true);
        text->setSelectable(false);
        text->position->setAxes(plot->xAxis, yAxis);
        text->position->setAxisRect(plot->axisRect());
        text->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
        text->position->setTypeY(QCPItemPosition::ptPlotCoords);
        // The caption stands just inside the edge of the axis it belongs to, right or left, and
        // its bottom alignment puts it above the line.
        text->position->setCoords(axis == Axis::Right ? 0.995 : 0.005, y);
        text->setPositionAlignment((axis == Axis::Right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom);
        text->setText(qt::qs(caption));
        text->setColor(col);
        text->setFont(plot->font());
    }
    RequestGraphRedraw(panel, control);
    return 0;
}

int DeleteHorizontalLines(int panel, int control) {
    QCustomPlot* plot = plotOf(panel, control);
    if (!plot) return -1;
    // Runs from the end because removing an item shifts the indices of those after it.
    for (int i = plot->itemCount() - 1; i >= 0; --i) {
        if (plot->item(i)->property(limitLineTag).isValid()) plot->removeItem(i);
    }
    RequestGraphRedraw(panel, control);
    return 0;
}

int SetCursorLabel(int panel, int control, const std::string& text) {
    ChartView* v = ChartView::of(panel, control);
    QCustomPlot* plot = plotOf(panel, control);
    if (!v || !plot) return -1;
    QCPItemText* label = v->cursorLabel();
    // Empty text hides the label but keeps the item for the next call.
    label->setVisible(!text.empty());
    label->setText(qt::qs(text));
    // The cursor is the one straight line without the limit tag.
    for (int i = 0; i < plot->itemCount(); ++i) {
        auto* line = qobject_cast<QCPItemStraightLine*>(plot->item(i));
        if (!line || line->property(limitLineTag).isValid()) continue;
        v->placeLabel(line->point1->coords().x());
        break;
    }
    RefreshGraphCursor(panel, control);
    return 0;
}

}  // namespace ui
