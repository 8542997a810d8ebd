#include "platform/CompareWindow.h"

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/QtAccess.h"
#include "platform/Ui.h"
#include "qcustomplot.h"

namespace ui {

namespace {

using qt::qs;

// The lowest and highest value of a block of points, with where each is.
struct Block {
    double low = 0.0;
    double high = 0.0;
    uint32_t lowAt = 0;
    uint32_t highAt = 0;
    bool any = false;  // a value that is a number
    bool gap = false;  // a missing value
    double key = 0.0;  // the first point's, read by the cutting without a stride through the keys
};

// A curve's every point, kept here; the chart holds only what the range in view shows of them.
// levels[L] sums up blocks of 8 << L points, so a wide range is cut from blocks, not points.
struct Series {
    std::vector<double> keys;
    std::vector<double> values;
    std::vector<std::vector<Block>> levels;
};

constexpr std::size_t firstBlock = 8;

void addTo(Block& into, const Block& b) {
    if (b.any) {
        if (!into.any || b.low < into.low) into.low = b.low, into.lowAt = b.lowAt;
        if (!into.any || b.high > into.high) into.high = b.high, into.highAt = b.highAt;
        into.any = true;
    }
    into.gap = into.gap || b.gap;
}

void buildLevels(Series& s) {
    const std::size_t n = std::min(s.keys.size(), s.values.size());
    s.levels.clear();
    if (n < firstBlock * 2) return;
    std::vector<Block> level((n + firstBlock - 1) / firstBlock);
    for (std::size_t i = 0; i < n; ++i) {
        Block& b = level[i / firstBlock];
        const double v = s.values[i];
        if (std::isnan(v)) {
            b.gap = true;
            continue;
        }
        addTo(b, Block{v, v, static_cast<uint32_t>(i), static_cast<uint32_t>(i), true, false});
    }
    for (std::size_t b = 0; b < level.size(); ++b) level[b].key = s.keys[b * firstBlock];
    s.levels.push_back(std::move(level));
    while (s.levels.back().size() >= 4) {
        const std::vector<Block>& below = s.levels.back();
        std::vector<Block> up((below.size() + 1) / 2);
        for (std::size_t b = 0; b < below.size(); ++b) addTo(up[b / 2], below[b]);
        for (std::size_t b = 0; b < up.size(); ++b) up[b].key = below[b * 2].key;
        s.levels.push_back(std::move(up));
    }
}

class CurveCanvas;

struct CompareWindow {
    QPointer<QDialog> dialog;
    CurveCanvas* canvas = nullptr;
    std::vector<Series> series;
    QCPRange fedRange;  // the range and width the chart's data was cut for
    int fedWidth = -1;
    QCustomPlot* plot = nullptr;
    QCPItemStraightLine* cursor = nullptr;
    QCPItemStraightLine* lowLine = nullptr;
    QCPItemStraightLine* highLine = nullptr;
    QCPItemRect* period = nullptr;
    QTableWidget* list = nullptr;
    QLabel* summary = nullptr;
    QLabel* empty = nullptr;
    QComboBox* quantity = nullptr;
    QLineEdit* low = nullptr;
    QLineEdit* high = nullptr;
    QPushButton* buttons[8] = {};  // add files, add archive, remove, stable, overlap, export, report, close
    QLabel* captions[3] = {};      // quantity, low, high
    CompareHooks hooks;
    bool filling = false;  // the list is being filled: its changes are not the user's
    QPoint pressedAt;
};
CompareWindow window;

QString dateTimeFormat(int order) {
    switch (order) {
        case 1:
            return QStringLiteral("dd-MM-yyyy\nhh:mm");
        case 0:
            return QStringLiteral("MM-dd-yyyy\nhh:mm");
        default:
            return QStringLiteral("yyyy-MM-dd\nhh:mm");
    }
}

// The points of `s` that the range in view shows at `width` pixels: all of them while they are
// few, else each pixel column's lowest and highest in the order they came (and the neighbours
// just outside the range, so the lines run to the edges). What is drawn is what drawing every
// point would draw, at a cost that does not grow with the records.
void cutFor(const Series& s, const QCPRange& range, int width, QVector<double>* keys,
            QVector<double>* values) {
    keys->clear();
    values->clear();
    const std::size_t n = std::min(s.keys.size(), s.values.size());
    if (n == 0) return;
    std::size_t first = static_cast<std::size_t>(
        std::lower_bound(s.keys.begin(), s.keys.begin() + n, range.lower) - s.keys.begin());
    std::size_t last = static_cast<std::size_t>(
        std::upper_bound(s.keys.begin(), s.keys.begin() + n, range.upper) - s.keys.begin());
    if (first > 0) --first;
    if (last >= n) last = n - 1;
    if (last < first) return;
    const std::size_t count = last - first + 1;
    const int columns = std::max(1, width);
    if (count <= static_cast<std::size_t>(columns) * 4) {
        keys->reserve(static_cast<qsizetype>(count));
        values->reserve(static_cast<qsizetype>(count));
        for (std::size_t i = first; i <= last; ++i) {
            keys->push_back(s.keys[i]);
            values->push_back(s.values[i]);
        }
        return;
    }
    keys->reserve(columns * 2 + 4);
    values->reserve(columns * 2 + 4);
    const auto put = [&](std::size_t i) {
        keys->push_back(s.keys[i]);
        values->push_back(s.values[i]);
    };
    // The coarsest blocks that still leave two or more to each pixel column.
    std::size_t level = 0;
    while (level + 1 < s.levels.size() &&
           count / (firstBlock << (level + 1)) >= static_cast<std::size_t>(columns) * 2)
        ++level;
    const std::size_t size = firstBlock << level;
    const std::vector<Block>& blocks = s.levels[level];
    put(first);
    const double columnWidth = range.size() / columns;
    Block column;
    double columnEnd = -std::numeric_limits<double>::infinity();
    const auto flush = [&] {
        if (column.any) {
            put(std::min(column.lowAt, column.highAt));
            if (column.lowAt != column.highAt) put(std::max(column.lowAt, column.highAt));
        }
        if (column.gap) {
            // A missing reading breaks the line, as it does when every point is drawn.
            keys->push_back(keys->back());
            values->push_back(std::numeric_limits<double>::quiet_NaN());
        }
        column = Block{};
    };
    for (std::size_t b = (first + 1) / size; b <= (last - 1) / size && b < blocks.size(); ++b) {
        const double key = blocks[b].key;
        if (key >= columnEnd) {
            flush();
            columnEnd = range.lower + (std::floor((key - range.lower) / columnWidth) + 1.0) * columnWidth;
        }
        addTo(column, blocks[b]);
    }
    flush();
    put(last);
}

// The curves, drawn by this layerable rather than by their graphs (which keep the data on a layer
// never drawn) into a kept image of the axis rect: a pan by whole pixels moves the image and draws
// only the columns it uncovers, anything else redraws all of it.
class CurveCanvas : public QCPLayerable {
  public:
    explicit CurveCanvas(QCustomPlot* plot) : QCPLayerable(plot) {}
    void invalidate() { kept = false; }

  protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override {
        applyAntialiasingHint(painter, false, QCP::aePlottables);
    }
    QRect clipRect() const override { return mParentPlot->axisRect()->rect(); }
    void draw(QCPPainter* painter) override {
        const QRect rect = mParentPlot->axisRect()->rect();
        const QCPRange keys = mParentPlot->xAxis->range(), values = mParentPlot->yAxis->range();
        if (rect.isEmpty()) return;
        const int w = rect.width(), h = rect.height();
        int dx = 0;
        bool reuse = kept && rect == keptRect && values == keptValues &&
                     std::abs(keys.size() - keptKeys.size()) <= keys.size() * 1e-9;
        if (reuse) {
            const double shift = (keptKeys.lower - keys.lower) / keys.size() * w;
            dx = static_cast<int>(std::lround(shift));
            reuse = std::abs(shift - dx) < 1e-3 && std::abs(dx) < w;
        }
        const std::size_t column = static_cast<std::size_t>(h);
        if (!reuse) {
            columns.assign(static_cast<std::size_t>(w) * column, 0u);
            paint(rect, 0, w);
        } else if (dx != 0) {
            const std::size_t moved = static_cast<std::size_t>(w - std::abs(dx)) * column;
            const std::size_t uncovered = static_cast<std::size_t>(std::abs(dx)) * column;
            if (dx > 0)
                std::memmove(columns.data() + uncovered, columns.data(), moved * sizeof(QRgb));
            else
                std::memmove(columns.data(), columns.data() + uncovered, moved * sizeof(QRgb));
            const auto redraw = [&](int from, int to) {
                from = std::max(from, 0);
                to = std::min(to, w);
                std::fill(columns.begin() + static_cast<std::ptrdiff_t>(from * column),
                          columns.begin() + static_cast<std::ptrdiff_t>(to * column), 0u);
                paint(rect, from, to);
            };
            // The uncovered columns and the one next to them, and the far edge: each edge column
            // was drawn towards the record beyond it, not towards its neighbour's low and high.
            if (dx > 0) {
                redraw(0, dx + 1);
                redraw(w - 1, w);
            } else {
                redraw(w + dx - 1, w);
                redraw(0, 1);
            }
        }
        if (!reuse || dx != 0 || image.size() != rect.size()) {
            if (image.size() != rect.size()) image = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < h; ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                const QRgb* from = columns.data() + y;
                for (int x = 0; x < w; ++x) line[x] = from[static_cast<std::size_t>(x) * column];
            }
        }
        kept = true;
        keptRect = rect;
        keptKeys = keys;
        keptValues = values;
        painter->drawImage(rect.topLeft(), image);
        // Dots and pens the columns do not draw, through the painter, every time.
        for (int g = 0; g < mParentPlot->graphCount(); ++g) {
            QCPGraph* graph = mParentPlot->graph(g);
            if (!graph->visible() || ownPen(graph)) continue;
            painter->setPen(graph->pen());
            painter->setBrush(graph->lineStyle() == QCPGraph::lsNone ? QBrush(graph->pen().color())
                                                                     : QBrush());
            points(
                graph, keys.lower, keys.upper,
                [&](const QPointF& at) {
                    if (graph->lineStyle() == QCPGraph::lsNone) painter->drawEllipse(at, 2.5, 2.5);
                },
                [&] {
                    if (graph->lineStyle() != QCPGraph::lsNone && line.size() > 1)
                        painter->drawPolyline(line);
                },
                rect.topLeft(), graph->lineStyle() != QCPGraph::lsNone);
        }
    }

  private:
    static bool ownPen(const QCPGraph* graph) {
        const QPen pen = graph->pen();
        return graph->lineStyle() == QCPGraph::lsLine && pen.style() == Qt::SolidLine &&
               pen.color().alpha() == 255 && pen.widthF() <= 1.0;
    }

    // The graph's points from `lower` to `upper` and one beyond each, in pixels from `origin`,
    // gathered in `line` (when `gather`) up to each missing value, where `flush` takes them.
    template <typename Each, typename Flush>
    void points(QCPGraph* graph, double lower, double upper, Each each, Flush flush, QPoint origin,
                bool gather) {
        const QSharedPointer<QCPGraphDataContainer> data = graph->data();
        line.clear();
        if (data->isEmpty()) return;
        QCPAxis* x = mParentPlot->xAxis;
        QCPAxis* y = mParentPlot->yAxis;
        const auto end = data->findEnd(upper, true);
        for (auto it = data->findBegin(lower, true); it != end; ++it) {
            if (std::isnan(it->value)) {
                flush();
                line.clear();
                continue;
            }
            const QPointF at(x->coordToPixel(it->key) - origin.x(), y->coordToPixel(it->value) - origin.y());
            each(at);
            if (gather) line.append(at);
        }
        flush();
        line.clear();
    }

    // The columns [from, to) of every shown curve drawn in the one-pixel opaque pen.
    void paint(const QRect& rect, int from, int to) {
        // A column's line may come from the point before it: one point more on each side.
        const double lower = mParentPlot->xAxis->pixelToCoord(rect.left() + from - 1.0);
        const double upper = mParentPlot->xAxis->pixelToCoord(rect.left() + to + 1.0);
        for (int g = 0; g < mParentPlot->graphCount(); ++g) {
            QCPGraph* graph = mParentPlot->graph(g);
            if (!graph->visible() || !ownPen(graph)) continue;
            const QRgb colour = graph->pen().color().rgb() | 0xff000000u;
            points(
                graph, lower, upper, [](const QPointF&) {}, [&] { stroke(colour, from, to, rect.height()); },
                rect.topLeft(), true);
        }
    }

    // The line through `line`, one pixel wide and not smoothed: in each pixel column the rows it
    // passes through, filled once per column (a column's low and high joined as one run, where the
    // raster engine's stroker goes over them twice, pixel by pixel). Columns are kept transposed,
    // so a run is contiguous.
    void stroke(QRgb colour, int from, int to, int h) {
        int current = -1;
        double low = 0.0, high = 0.0;
        const auto fill = [&] {
            if (current < 0) return;
            int a, b;
            if (high - low < 1.0) {
                a = b = static_cast<int>(std::floor((low + high) / 2.0));
            } else {
                a = static_cast<int>(std::floor(low));
                b = static_cast<int>(std::floor(high));
            }
            a = std::max(a, 0);
            b = std::min(b, h - 1);
            if (a > b) return;
            QRgb* run = columns.data() + static_cast<std::size_t>(current) * static_cast<std::size_t>(h);
            std::fill(run + a, run + b + 1, colour);
        };
        const auto touch = [&](int c, double y0, double y1) {
            if (c != current) {
                fill();
                current = c;
                low = std::min(y0, y1);
                high = std::max(y0, y1);
            } else {
                low = std::min(low, std::min(y0, y1));
                high = std::max(high, std::max(y0, y1));
            }
        };
        for (qsizetype i = 1; i < line.size(); ++i) {
            QPointF a = line[i - 1], b = line[i];
            if (b.x() < a.x()) std::swap(a, b);
            const double span = b.x() - a.x();
            const double first = std::max(std::floor(a.x()), static_cast<double>(from));
            const double last = std::min(std::floor(b.x()), static_cast<double>(to - 1));
            for (double c = first; c <= last; c += 1.0) {
                const double xa = std::max(a.x(), c), xb = std::min(b.x(), c + 1.0);
                const double ya = span > 0.0 ? a.y() + (xa - a.x()) / span * (b.y() - a.y()) : a.y();
                const double yb = span > 0.0 ? a.y() + (xb - a.x()) / span * (b.y() - a.y()) : b.y();
                touch(static_cast<int>(c), ya, yb);
            }
        }
        fill();
    }

    std::vector<QRgb> columns;  // the curves' pixels, column by column
    QImage image;
    QPolygonF line;  // reused from frame to frame
    bool kept = false;
    QRect keptRect;
    QCPRange keptKeys, keptValues;
};

// Before every replot: the chart's data cut anew when the range or the width changed.
void feed(bool force) {
    QCustomPlot* plot = window.plot;
    const QCPRange range = plot->xAxis->range();
    const int width = plot->axisRect()->width();
    if (!force && width == window.fedWidth && range == window.fedRange) return;
    window.fedRange = range;
    window.fedWidth = width;
    if (force) window.canvas->invalidate();
    // Kept between replots: the graphs copy them, and a drag cuts anew at every step.
    static QVector<double> keys, values;
    for (int g = 0; g < plot->graphCount() && g < static_cast<int>(window.series.size()); ++g) {
        cutFor(window.series[static_cast<std::size_t>(g)], range, width, &keys, &values);
        plot->graph(g)->setData(keys, values, true);
    }
}

QCPItemStraightLine* horizontalLine(QCustomPlot* plot, const QColor& colour) {
    auto* line = new QCPItemStraightLine(plot);
    line->setClipAxisRect(plot->axisRect());
    line->setPen(QPen(colour, 1.0, Qt::DashLine));
    line->setVisible(false);
    return line;
}

void placeHorizontal(QCPItemStraightLine* line, bool shown, double value) {
    line->setVisible(shown);
    line->point1->setCoords(0.0, value);
    line->point2->setCoords(1.0, value);
}

void placeCursor(double key) {
    window.cursor->point1->setCoords(key, 0.0);
    window.cursor->point2->setCoords(key, 1.0);
    window.cursor->setVisible(true);
    // The cursor has a layer of its own: moving it repaints that layer only.
    window.cursor->layer()->replot();
}

void cursorTo(double key) {
    placeCursor(key);
    if (window.hooks.cursorMoved) window.hooks.cursorMoved(key);
}

// Clicks set the cursor, drags pan, the wheel zooms, the arrow keys step the cursor.
class PlotInput : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            window.pressedAt = static_cast<QMouseEvent*>(event)->pos();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton &&
                (mouse->pos() - window.pressedAt).manhattanLength() < 4) {
                cursorTo(window.plot->xAxis->pixelToCoord(mouse->pos().x()));
            } else if (mouse->button() == Qt::LeftButton) {
                // The drag's moved image drawn anew, as if never moved.
                window.canvas->invalidate();
                window.plot->replot(QCustomPlot::rpQueuedReplot);
            }
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Left && key->key() != Qt::Key_Right) return false;
            const QCPRange range = window.plot->xAxis->range();
            const double step = range.size() / ((key->modifiers() & Qt::ShiftModifier) ? 20.0 : 200.0);
            double at = CompareCursor();
            if (at < range.lower || at > range.upper) at = range.center();
            cursorTo(at + (key->key() == Qt::Key_Left ? -step : step));
            return true;
        }
        return false;
    }
};

void build() {
    auto* dialog = new QDialog(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->resize(1200, 720);
    window.dialog = dialog;

    auto* plot = new QCustomPlot(dialog);
    window.plot = plot;
    plot->setMinimumSize(500, 300);
    plot->setNotAntialiasedElements(QCP::aePlottables);
    plot->setPlottingHint(QCP::phFastPolylines, true);
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot->axisRect()->setRangeDrag(Qt::Horizontal);
    plot->axisRect()->setRangeZoom(Qt::Horizontal);
    plot->setFocusPolicy(Qt::StrongFocus);
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeSpec(Qt::UTC);  // device time is wall-clock time: no zone shift
    plot->xAxis->setTicker(ticker);
    plot->addLayer(QStringLiteral("cursor"), plot->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    plot->layer(QStringLiteral("cursor"))->setMode(QCPLayer::lmBuffered);
    window.cursor = new QCPItemStraightLine(plot);
    window.cursor->setLayer(QStringLiteral("cursor"));
    window.cursor->setPen(QPen(QColor(40, 40, 40), 1.0));
    window.cursor->setVisible(false);
    window.lowLine = horizontalLine(plot, QColor(0, 0, 204));
    window.highLine = horizontalLine(plot, QColor(204, 0, 0));
    window.period = new QCPItemRect(plot);
    window.period->setClipAxisRect(plot->axisRect());
    window.period->topLeft->setTypeY(QCPItemPosition::ptAxisRectRatio);
    window.period->bottomRight->setTypeY(QCPItemPosition::ptAxisRectRatio);
    window.period->setPen(Qt::NoPen);
    window.period->setBrush(QColor(255, 220, 120, 60));
    window.period->setLayer(QStringLiteral("background"));
    window.period->setVisible(false);
    plot->addLayer(QStringLiteral("curves"), plot->layer(QStringLiteral("main")), QCustomPlot::limBelow);
    plot->layer(QStringLiteral("curves"))->setVisible(false);
    window.canvas = new CurveCanvas(plot);
    window.canvas->setLayer(QStringLiteral("main"));
    plot->installEventFilter(new PlotInput(plot));
    QObject::connect(plot, &QCustomPlot::beforeReplot, plot, [] { feed(false); });
    window.empty = new QLabel(plot);
    window.empty->setAlignment(Qt::AlignCenter);
    window.empty->setStyleSheet(QStringLiteral("color: #666; font-size: 14px;"));

    window.list = new QTableWidget(dialog);
    window.list->setColumnCount(5);
    window.list->verticalHeader()->hide();
    window.list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    window.list->setSelectionBehavior(QAbstractItemView::SelectRows);
    window.list->setSelectionMode(QAbstractItemView::SingleSelection);
    window.list->horizontalHeader()->setStretchLastSection(true);
    window.list->setWordWrap(false);
    const int widths[] = {36, 100, 105, 70};
    for (int c = 0; c < 4; ++c) window.list->setColumnWidth(c, widths[c]);
    QObject::connect(window.list, &QTableWidget::itemChanged, dialog, [](QTableWidgetItem* item) {
        if (window.filling) return;
        const int row = item->row();
        if (item->column() == 0) {
            const bool shown = item->checkState() == Qt::Checked;
            if (row < window.plot->graphCount()) {
                window.plot->graph(row)->setVisible(shown);
                window.canvas->invalidate();
                window.plot->replot(QCustomPlot::rpQueuedReplot);
            }
            if (window.hooks.visibilityChanged) window.hooks.visibilityChanged(row, shown);
        } else if (item->column() == 1 && window.hooks.labelEdited) {
            window.hooks.labelEdited(row, qt::ss(item->text()));
        }
    });

    auto* splitter = new QSplitter(dialog);
    splitter->addWidget(plot);
    splitter->addWidget(window.list);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({680, 520});

    for (int b = 0; b < 8; ++b) window.buttons[b] = new QPushButton(dialog);
    const auto hook = [](std::function<void()> CompareHooks::*member) {
        return [member] {
            if (window.hooks.*member) (window.hooks.*member)();
        };
    };
    QObject::connect(window.buttons[0], &QPushButton::clicked, dialog, hook(&CompareHooks::addFiles));
    QObject::connect(window.buttons[1], &QPushButton::clicked, dialog, hook(&CompareHooks::addArchive));
    QObject::connect(window.buttons[2], &QPushButton::clicked, dialog, [] {
        const int row = window.list->currentRow();
        if (row >= 0 && window.hooks.remove) window.hooks.remove(row);
    });
    QObject::connect(window.buttons[3], &QPushButton::clicked, dialog, [] {
        const QCPRange range = window.plot->xAxis->range();
        if (window.hooks.markStable) window.hooks.markStable(range.lower, range.upper);
    });
    QObject::connect(window.buttons[4], &QPushButton::clicked, dialog, hook(&CompareHooks::wholeOverlap));
    QObject::connect(window.buttons[5], &QPushButton::clicked, dialog, hook(&CompareHooks::exportCsv));
    QObject::connect(window.buttons[6], &QPushButton::clicked, dialog, hook(&CompareHooks::report));
    QObject::connect(window.buttons[7], &QPushButton::clicked, dialog, &QDialog::hide);

    window.quantity = new QComboBox(dialog);
    QObject::connect(window.quantity, &QComboBox::activated, dialog, [](int index) {
        if (window.hooks.quantityChosen) window.hooks.quantityChosen(index);
    });
    window.low = new QLineEdit(dialog);
    window.high = new QLineEdit(dialog);
    for (QLineEdit* field : {window.low, window.high}) {
        field->setMaximumWidth(80);
        QObject::connect(field, &QLineEdit::editingFinished, dialog, [] {
            if (window.hooks.limitsEdited)
                window.hooks.limitsEdited(qt::ss(window.low->text()), qt::ss(window.high->text()));
        });
    }
    auto* top = new QHBoxLayout;
    for (int b = 0; b < 3; ++b) top->addWidget(window.buttons[b]);
    top->addSpacing(16);
    QWidget* fields[3] = {window.quantity, window.low, window.high};
    for (int c = 0; c < 3; ++c) {
        window.captions[c] = new QLabel(dialog);
        window.captions[c]->setBuddy(fields[c]);
        top->addWidget(window.captions[c]);
        top->addWidget(fields[c]);
        if (c == 0) top->addSpacing(16);
    }
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(window.buttons[3]);
    bottom->addWidget(window.buttons[4]);
    bottom->addStretch();
    for (int b = 5; b < 8; ++b) bottom->addWidget(window.buttons[b]);
    window.summary = new QLabel(dialog);
    window.summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    window.summary->setWordWrap(true);
    window.summary->setMinimumHeight(window.summary->fontMetrics().lineSpacing() * 4 + 4);
    window.summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addWidget(window.summary);
    layout->addLayout(bottom);
}

}  // namespace

void ShowCompareWindow(const CompareTexts& texts, CompareHooks hooks) {
    if (!window.dialog) build();
    window.hooks = std::move(hooks);
    const std::vector<std::string> captions =
        withMnemonics({texts.addFiles, texts.addArchive, texts.remove, texts.markStable, texts.wholeOverlap,
                       texts.exportCsv, texts.report, texts.close});
    for (int b = 0; b < 8; ++b) window.buttons[b]->setText(qs(captions[static_cast<size_t>(b)]));
    const std::string fieldCaptions[3] = {texts.quantity, texts.low, texts.high};
    for (int c = 0; c < 3; ++c) window.captions[c]->setText(qs(fieldCaptions[c]));
    window.dialog->setWindowTitle(qs(texts.title));
    window.quantity->clear();
    for (const std::string& q : texts.quantities) window.quantity->addItem(qs(q));
    QStringList headers;
    for (const std::string& c : texts.columns) headers << qs(c);
    window.list->setHorizontalHeaderLabels(headers);
    // The check box column is as wide as its title.
    window.list->setColumnWidth(
        0, std::max(36,
                    window.list->horizontalHeader()->fontMetrics().horizontalAdvance(headers.value(0)) + 14));
    window.empty->setText(qs(texts.empty));
    window.empty->setGeometry(window.plot->rect());
    window.empty->setVisible(window.plot->graphCount() == 0);
    window.dialog->show();
    window.dialog->raise();
    window.dialog->activateWindow();
}

bool CompareWindowShown() {
    return window.dialog && window.dialog->isVisible();
}

void CloseCompareWindow() {
    if (window.dialog) window.dialog->hide();
}

void SetCompareCurves(const std::vector<CompareCurve>& curves, int dateOrder, const std::string& axisLabel,
                      bool rescale) {
    if (!window.dialog) return;
    QCustomPlot* plot = window.plot;
    plot->clearGraphs();
    window.series.clear();
    double keyLow = 0, keyHigh = 0, valueLow = 0, valueHigh = 0;
    bool any = false;
    qSharedPointerCast<QCPAxisTickerDateTime>(plot->xAxis->ticker())
        ->setDateTimeFormat(dateTimeFormat(dateOrder));
    plot->yAxis->setLabel(qs(axisLabel));
    window.filling = true;
    window.list->setRowCount(static_cast<int>(curves.size()));
    for (int r = 0; r < static_cast<int>(curves.size()); ++r) {
        const CompareCurve& curve = curves[static_cast<size_t>(r)];
        const QColor colour = QColor::fromRgb(static_cast<QRgb>(curve.colour));
        QCPGraph* graph = plot->addGraph();
        graph->setLayer(QStringLiteral("curves"));
        graph->setPen(QPen(colour, 1.0));
        graph->setName(qs(curve.label));
        window.series.push_back({curve.keys, curve.values, {}});
        buildLevels(window.series.back());
        const std::size_t n = std::min(curve.keys.size(), curve.values.size());
        for (std::size_t i = 0; i < n; ++i) {
            const double v = curve.values[i];
            if (std::isnan(v)) continue;
            if (!any) {
                keyLow = keyHigh = curve.keys[i];
                valueLow = valueHigh = v;
                any = true;
            }
            valueLow = std::min(valueLow, v);
            valueHigh = std::max(valueHigh, v);
        }
        if (n > 0) {
            keyLow = std::min(keyLow, curve.keys.front());
            keyHigh = std::max(keyHigh, curve.keys[n - 1]);
        }
        if (n < 2) {
            graph->setLineStyle(QCPGraph::lsNone);
            graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 5));
        }
        graph->setVisible(curve.visible);

        QPixmap swatch(14, 14);
        swatch.fill(colour);
        auto* shown = new QTableWidgetItem(QIcon(swatch), QString());
        shown->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        shown->setCheckState(curve.visible ? Qt::Checked : Qt::Unchecked);
        window.list->setItem(r, 0, shown);
        auto* label = new QTableWidgetItem(qs(curve.label));
        label->setForeground(colour.darker(130));
        window.list->setItem(r, 1, label);
        for (int c = 2; c < 5; ++c) {
            auto* item = new QTableWidgetItem(c == 2 ? qs(curve.logger) : QString());
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (c >= 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            window.list->setItem(r, c, item);
        }
    }
    window.filling = false;
    window.empty->setGeometry(plot->rect());
    window.empty->setVisible(curves.empty());
    if (rescale && any) {
        plot->xAxis->setRange(keyHigh > keyLow ? QCPRange(keyLow, keyHigh)
                                               : QCPRange(keyLow - 1800.0, keyLow + 1800.0));
        QCPRange y(valueLow, valueHigh);
        if (y.size() <= 0.0) y = QCPRange(y.lower - 1.0, y.upper + 1.0);
        plot->yAxis->setRange(y.lower - y.size() * 0.05, y.upper + y.size() * 0.05);
    }
    feed(true);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void SetCompareQuantity(int index) {
    if (window.quantity) window.quantity->setCurrentIndex(index);
}

void SetCompareLimits(bool hasLow, double low, bool hasHigh, double high) {
    if (!window.dialog) return;
    placeHorizontal(window.lowLine, hasLow, low);
    placeHorizontal(window.highLine, hasHigh, high);
    window.low->setText(hasLow ? QString::number(low) : QString());
    window.high->setText(hasHigh ? QString::number(high) : QString());
    // The limits stay in view with the curves.
    QCPRange range = window.plot->yAxis->range();
    if (window.plot->graphCount() > 0) {
        if (hasLow && !range.contains(low)) range.expand(low - range.size() * 0.05);
        if (hasHigh && !range.contains(high)) range.expand(high + range.size() * 0.05);
        window.plot->yAxis->setRange(range);
    }
    window.plot->replot(QCustomPlot::rpQueuedReplot);
}

void SetComparePeriod(bool shown, double from, double to) {
    if (!window.dialog) return;
    window.period->setVisible(shown);
    window.period->topLeft->setCoords(from, 0.0);
    window.period->bottomRight->setCoords(to, 1.0);
    window.plot->replot(QCustomPlot::rpQueuedReplot);
}

void SetCompareReadout(const std::vector<std::string>& readings, const std::vector<std::string>& times) {
    if (!window.dialog) return;
    window.filling = true;
    for (int r = 0; r < window.list->rowCount(); ++r) {
        const auto at = static_cast<size_t>(r);
        if (QTableWidgetItem* item = window.list->item(r, 3))
            item->setText(at < readings.size() ? qs(readings[at]) : QString());
        if (QTableWidgetItem* item = window.list->item(r, 4))
            item->setText(at < times.size() ? qs(times[at]) : QString());
    }
    window.filling = false;
}

void SetCompareSummary(const std::string& text) {
    if (window.summary) window.summary->setText(qs(text));
}

double CompareCursor() {
    return window.cursor ? window.cursor->point1->coords().x() : 0.0;
}

void MoveCompareCursor(double key) {
    if (window.dialog) cursorTo(key);
}

void PanCompareChart(double fraction) {
    if (!window.dialog) return;
    window.plot->xAxis->moveRange(window.plot->xAxis->range().size() * fraction);
    window.plot->replot(QCustomPlot::rpImmediateRefresh);
}

void ZoomCompareChart(double factor) {
    if (!window.dialog) return;
    window.plot->xAxis->scaleRange(factor, window.plot->xAxis->range().center());
    window.plot->replot(QCustomPlot::rpImmediateRefresh);
}

void ReplotCompareChart() {
    if (window.dialog) window.plot->replot(QCustomPlot::rpImmediateRefresh);
}

void CompareVisibleRange(double* from, double* to) {
    if (!window.dialog) return;
    *from = window.plot->xAxis->range().lower;
    *to = window.plot->xAxis->range().upper;
}

int CompareRows() {
    return window.list ? window.list->rowCount() : 0;
}

std::string CompareCell(int row, int column) {
    if (!window.list) return {};
    const QTableWidgetItem* item = window.list->item(row, column);
    if (item == nullptr) return {};
    if (column == 0) return item->checkState() == Qt::Checked ? "on" : "off";
    return qt::ss(item->text());
}

void EditCompareLabel(int row, const std::string& label) {
    if (QTableWidgetItem* item = window.list ? window.list->item(row, 1) : nullptr) item->setText(qs(label));
}

void SetCompareRowShown(int row, bool shown) {
    if (QTableWidgetItem* item = window.list ? window.list->item(row, 0) : nullptr)
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
}

void PressCompareButton(int button) {
    if (window.dialog && button >= 0 && button < 8) window.buttons[button]->click();
}

void SelectCompareRow(int row) {
    if (window.list) window.list->selectRow(row);
}

void ChooseCompareQuantity(int index) {
    if (!window.quantity) return;
    window.quantity->setCurrentIndex(index);
    if (window.hooks.quantityChosen) window.hooks.quantityChosen(index);
}

void TypeCompareLimits(const std::string& low, const std::string& high) {
    if (!window.dialog) return;
    window.low->setText(qs(low));
    window.high->setText(qs(high));
    if (window.hooks.limitsEdited) window.hooks.limitsEdited(low, high);
}

std::vector<std::string> ChooseCompareFiles(const std::string& folder, const std::string& title) {
    std::vector<std::string> paths;
    if (HasPopupResponder()) {
        std::string answer;
        if (FileSelectPopup(folder, "*.csv", "Data files (*.csv *.txt)", title, false, &answer) !=
            FILE_SELECT_EXISTING)
            return paths;
        std::size_t pos = 0;
        while (pos <= answer.size()) {
            const std::size_t end = answer.find('\n', pos);
            const std::string path = answer.substr(pos, end == std::string::npos ? end : end - pos);
            if (!path.empty()) paths.push_back(path);
            if (end == std::string::npos) break;
            pos = end + 1;
        }
        return paths;
    }
    const QStringList chosen = QFileDialog::getOpenFileNames(
        window.dialog, qs(title), qs(folder), QStringLiteral("Data files (*.csv *.txt);;All files (*)"),
        nullptr, QFileDialog::DontUseNativeDialog);
    for (const QString& path : chosen) paths.push_back(qt::ss(path));
    return paths;
}

void* CompareWindowWidget() {
    return window.dialog.data();
}

}  // namespace ui
