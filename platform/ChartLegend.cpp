#include "platform/ChartLegend.h"

#include <QFontMetrics>
#include <algorithm>
#include <vector>

#include "qcustomplot.h"

namespace ui {
namespace {

constexpr const char* legendKeeperName = "meltrixCurveLegend";
constexpr int sampleWidth = 26;  // the line sample before each name
constexpr int sampleGap = 5;
constexpr int entryGap = 18;
constexpr int legendMargin = 8;

// A line sample in the curve's colour and style, then the name in the same colour.
class CurveNameEntry : public QCPAbstractLegendItem {
  public:
    CurveNameEntry(QCPLegend* legend, QCPItemText* source, Qt::PenStyle style)
        : QCPAbstractLegendItem(legend), style_(style) {
        setProperty(curveNameSourceTag, QVariant::fromValue<QObject*>(source));
        setFont(source->font());
        setTextColor(source->color());
        setSelectable(false);
        text_ = source->text();
        // Measured once: the layout asks on every replot, and font and text never change.
        const QFontMetrics metrics(mFont);
        size_ = QSize(sampleWidth + sampleGap + metrics.horizontalAdvance(text_), metrics.height() + 2);
    }

    QSize minimumOuterSizeHint() const override {
        return size_ + QSize(mMargins.left() + mMargins.right(), mMargins.top() + mMargins.bottom());
    }

  protected:
    void draw(QCPPainter* painter) override {
        const QRect r = mRect;
        const int middle = r.top() + r.height() / 2;
        painter->setPen(QPen(mTextColor, 1, style_));
        painter->drawLine(QLineF(r.left(), middle + 0.5, r.left() + sampleWidth, middle + 0.5));
        painter->setPen(Qt::NoPen);
        painter->setBrush(mTextColor);
        painter->drawEllipse(QPointF(r.left() + sampleWidth / 2.0, middle + 0.5), 2.0, 2.0);
        painter->setFont(mFont);
        painter->setPen(mTextColor);
        const QRect textRect(r.left() + sampleWidth + sampleGap, r.top(), r.width() - sampleWidth - sampleGap,
                             r.height());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

  private:
    Qt::PenStyle style_;
    QString text_;
    QSize size_;
};

struct Entry {
    QCPItemText* source;
    QString text;
    QRgb colour;
    Qt::PenStyle style;
    QFont font;
    // Drawn the same: the same words, font, colour and style, whatever item they come from.
    bool looksLike(const Entry& o) const {
        return text == o.text && colour == o.colour && style == o.style && font == o.font;
    }
};

bool lookAlike(const std::vector<Entry>& a, const std::vector<Entry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Entry& x, const Entry& y) { return x.looksLike(y); });
}

class LegendKeeper : public QObject {
  public:
    explicit LegendKeeper(QCustomPlot* plot) : QObject(plot), plot_(plot) {
        setObjectName(QString::fromLatin1(legendKeeperName));
        connect(plot_, &QCustomPlot::beforeReplot, this, [this]() { sync(); });
    }

  private:
    // The style of the curve a name belongs to: the line graph drawn in the name's colour.
    Qt::PenStyle styleOf(const QColor& colour) const {
        for (int i = 0; i < plot_->graphCount(); ++i) {
            const QCPGraph* g = plot_->graph(i);
            if (g->lineStyle() != QCPGraph::lsNone && g->pen().color().rgb() == colour.rgb()) {
                return g->pen().style();
            }
        }
        return Qt::SolidLine;
    }

    std::vector<Entry> entries() {
        std::vector<Entry> out;
        for (int i = 0; i < plot_->itemCount(); ++i) {
            auto* text = qobject_cast<QCPItemText*>(plot_->item(i));
            if (!text || !text->property(curveNameTag).isValid()) continue;
            text->setVisible(false);
            // A greyed (hidden) curve keeps its own colour in a property; its style follows it.
            const QVariant own = text->property("slotColour");
            const QColor styleColour =
                own.isValid() ? QColor::fromRgb(static_cast<QRgb>(own.toInt())) : text->color();
            out.push_back({text, text->text(), text->color().rgb(), styleOf(styleColour), text->font()});
        }
        return out;
    }

    static int entryWidth(const Entry& e) {
        return sampleWidth + sampleGap + QFontMetrics(e.font).horizontalAdvance(e.text);
    }

    // Entries side by side, as many to a line as the plot is wide enough for.
    int entriesPerLine(const std::vector<Entry>& entries) const {
        int widest = 1;
        for (const Entry& e : entries) widest = std::max(widest, entryWidth(e));
        const int room = plot_->viewport().width() - 2 * legendMargin;
        return std::max(1, (room + entryGap) / (widest + entryGap));
    }

    void sync() {
        std::vector<Entry> now = entries();
        const int width = plot_->viewport().width();
        const bool alike = lookAlike(now, shown_);
        // Measuring the names shapes their text: only when they or the room changed.
        const int perLine = alike && width == width_ ? perLine_ : entriesPerLine(now);
        width_ = width;
        if (alike && perLine == perLine_) {
            // The names were plotted anew, as every redraw does: the entries stay and answer for
            // the new items.
            for (std::size_t i = 0; legend_ && i < now.size(); ++i) {
                if (QCPAbstractLegendItem* item = legend_->item(static_cast<int>(i))) {
                    item->setProperty(curveNameSourceTag, QVariant::fromValue<QObject*>(now[i].source));
                }
            }
            shown_ = std::move(now);
            return;
        }
        shown_ = now;
        perLine_ = perLine;
        if (now.empty()) {
            removeRow();
            return;
        }
        addRow();
        legend_->clearItems();
        legend_->setWrap(perLine);
        for (const Entry& e : now) legend_->addItem(new CurveNameEntry(legend_, e.source, e.style));
    }

    void addRow() {
        if (legend_) return;
        legend_ = new QCPLegend;
        QCPLayoutGrid* grid = plot_->plotLayout();
        int row = 0;
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (grid->element(r, 0) == plot_->axisRect()) row = r;
        }
        grid->insertRow(row);
        grid->addElement(row, 0, legend_);
        grid->setRowStretchFactor(row, 0.001);  // as high as its names, no more
        legend_->setLayer(QStringLiteral("legend"));
        legend_->setBorderPen(Qt::NoPen);
        legend_->setBrush(Qt::NoBrush);
        legend_->setFillOrder(QCPLayoutGrid::foColumnsFirst, false);
        legend_->setColumnSpacing(entryGap);
        legend_->setRowSpacing(0);
        legend_->setMargins(QMargins(legendMargin, 2, legendMargin, 2));
    }

    // The row goes with its legend, so the plot has its whole height again.
    void removeRow() {
        if (!legend_) return;
        plot_->plotLayout()->remove(legend_);
        plot_->plotLayout()->simplify();
        legend_ = nullptr;
    }

    QCustomPlot* plot_;
    QCPLegend* legend_ = nullptr;  // owned by the plot's layout while shown
    std::vector<Entry> shown_;
    int perLine_ = 0;
    int width_ = -1;
};

}  // namespace

void keepCurveNamesInLegend(QCustomPlot* plot) {
    if (!plot ||
        plot->findChild<QObject*>(QString::fromLatin1(legendKeeperName), Qt::FindDirectChildrenOnly)) {
        return;
    }
    new LegendKeeper(plot);
}

}  // namespace ui
