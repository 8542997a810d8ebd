/*
 * Draws recorded curves over time in one dialog, with a table of the curves, limits, a cursor and
 * a marked period. Showing the dialog builds it, so that has to come first; curves, limits and
 * readings handed over earlier are ignored. Each curve is stored with blocks of lows and highs,
 * cut down to a few points per pixel column when drawn, and painted into an image that is kept for
 * the next pan. The functions share one window object, in which an index means the same curve in
 * the plot's graphs, the series and the table's rows. User actions go back to the caller through
 * hooks.
 */
#include "platform/CompareWindow.h"

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/QtAccess.h"
#include "platform/Ui.h"
#include "qcustomplot.h"

namespace ui {

// One block's lowest and highest taken into another's.
inline void CurveLevels::mergeInto(Block& into, const Block& b) {
    // Strict comparisons keep the earlier record on a tie, as blocks are merged in the order of
    // their keys. The keys at which a block begins and ends are not merged here; assign sets them.
    const bool lower = b.low < into.low;
    const bool higher = b.high > into.high;
    into.low = lower ? b.low : into.low;
    into.lowKey = lower ? b.lowKey : into.lowKey;
    into.lowAt = lower ? b.lowAt : into.lowAt;
    into.high = higher ? b.high : into.high;
    into.highKey = higher ? b.highKey : into.highKey;
    into.highAt = higher ? b.highAt : into.highAt;
    into.gap = into.gap || b.gap;
}

// Keeps the points and builds levels of blocks over them: on the first level a block covers
// firstBlock points, on each next level twice as many. Keys must be in ascending order, since cut
// finds its place in them by binary search. Positions are kept in 32 bits, which bounds the number
// of points.
void CurveLevels::assign(std::vector<double> keys, std::vector<double> values) {
    keys_ = std::move(keys);
    values_ = std::move(values);
    // Of two lists of unequal length the surplus is dropped, so that an index is good for both.
    const std::size_t n = std::min(keys_.size(), values_.size());
    keys_.resize(n);
    values_.resize(n);
    levels_.clear();
    // A short curve gets no levels; cut then hands out its points one by one.
    if (n < firstBlock * 2) return;
    // Rounded up, so the last block may cover fewer than firstBlock points. cut takes a block only
    // if its full size fits before the end of the range, so it passes over such a partial one.
    std::vector<Block> level((n + firstBlock - 1) / firstBlock);
    for (std::size_t i = 0; i < n; ++i) {
        Block& b = level[i / firstBlock];
        if (i % firstBlock == 0) b.key = keys_[i];
        b.lastKey = keys_[i];
        const double v = values_[i];
        // A NaN is a missing reading: it marks the block and stays out of its low and high.
        if (std::isnan(v)) {
            b.gap = true;
            continue;
        }
        const auto at = static_cast<uint32_t>(i);
        mergeInto(b, Block{0.0, 0.0, v, keys_[i], v, keys_[i], at, at, false});
    }
    levels_.push_back(std::move(level));
    // Halves the number of blocks until fewer than four are left: 10 blocks give 5, then 3. With
    // an odd number the last block above covers a single one below.
    while (levels_.back().size() >= 4) {
        const std::vector<Block>& below = levels_.back();
        std::vector<Block> up((below.size() + 1) / 2);
        for (std::size_t b = 0; b < below.size(); ++b) {
            if (b % 2 == 0) up[b / 2].key = below[b].key;
            up[b / 2].lastKey = below[b].lastKey;
            mergeInto(up[b / 2], below[b]);
        }
        // The push may move the levels in memory, so the reference to the one below must not be
        // used after it.
        levels_.push_back(std::move(up));
    }
}

// Fills the two buffers with what has to be drawn between lower and upper on the given number of
// pixel columns, limited to the columns from fromColumn up to, but not including, toColumn. Where
// points are dense, a column is reduced to its lowest and highest. One point beyond each side is
// added where there is one, so that the line reaches the edge. The buffers are cleared first, even
// when the curve is empty.
void CurveLevels::cut(double lower, double upper, int columns, std::vector<double>* keys,
                      std::vector<double>* values, int fromColumn, int toColumn) const {
    keys->clear();
    values->clear();
    const std::size_t n = keys_.size();
    if (n == 0) return;
    columns = std::max(1, columns);
    const auto put = [&](double key, double value) {
        keys->push_back(key);
        values->push_back(value);
    };
    // The drawing's arithmetic, so that a point falls in the column it is drawn in; keys here are
    // at least `lower`, so truncation is the floor.
    const double scale = columns / (upper - lower);
    const auto columnOf = [&](double key) {
        // A key equal to upper would fall one past the end: with 50 columns from 0 to 100 the
        // scale is 0.5, key 99 gives column 49, and key 100 gives 50, held to 49.
        return std::min(static_cast<int>((key - lower) * scale), columns - 1);
    };
    // The least key of column `c` or beyond, found once per column: from then on a key is placed
    // by comparing, exactly as columnOf would place it.
    const double infinity = std::numeric_limits<double>::infinity();
    const auto edgeOf = [&](int c) {
        if (c <= 0) return -infinity;
        if (c >= columns) return infinity;
        // The neighbouring double, without the library call: this runs once per column.
        const auto step = [](double e, bool up) {
            if (e == 0.0)
                return up ? std::numeric_limits<double>::denorm_min()
                          : -std::numeric_limits<double>::denorm_min();
            // The bits of a double, read as an integer, grow with its magnitude: one more is the
            // next value away from zero, one less the next towards it. Zero is dealt with above,
            // because this stepping cannot cross it.
            const auto bits = std::bit_cast<uint64_t>(e);
            return std::bit_cast<double>((e > 0.0) == up ? bits + 1 : bits - 1);
        };
        // The computed edge can be off by rounding. The first loop walks down until the key falls
        // before column c, the second up to the first double that columnOf puts in it; each walk
        // is bounded to 64 steps.
        double e = lower + c / scale;
        for (int n = 0; n < 64 && columnOf(e) >= c; ++n) e = step(e, false);
        for (int n = 0; n < 64 && columnOf(e) < c; ++n) e = step(e, true);
        return e;
    };
    const auto first = [&](double key) {
        return static_cast<std::size_t>(std::lower_bound(keys_.begin(), keys_.end(), key) - keys_.begin());
    };
    const std::size_t rangeBegin = first(lower);
    const std::size_t rangeEnd =
        static_cast<std::size_t>(std::upper_bound(keys_.begin(), keys_.end(), upper) - keys_.begin());
    // An empty or reversed range has no usable scale, so column edges are not asked for there.
    const bool windowed = (fromColumn > 0 || toColumn < columns) && upper > lower;
    const std::size_t begin = windowed ? std::max(rangeBegin, first(edgeOf(fromColumn))) : rangeBegin;
    const std::size_t end =
        windowed && toColumn < columns ? std::min(rangeEnd, first(edgeOf(toColumn))) : rangeEnd;
    // Few points in the whole range: all of them, whatever the window.
    const std::size_t whole = rangeEnd > rangeBegin ? rangeEnd - rangeBegin : 0;
    if (whole <= static_cast<std::size_t>(columns) * 4 || levels_.empty() || !(upper > lower)) {
        // One point more at each end, held within the list. With 800 columns this branch serves
        // ranges of up to 3200 points.
        for (std::size_t i = begin > 0 ? begin - 1 : 0; i < std::min(n, end + 1); ++i)
            put(keys_[i], values_[i]);
        return;
    }
    if (begin > 0) put(keys_[begin - 1], values_[begin - 1]);
    // No point inside the window: the neighbours on either side are enough for the line that
    // crosses it.
    if (begin >= end) {
        if (end < n) put(keys_[end], values_[end]);
        return;
    }
    // The density of the whole range, so that a window takes the blocks the whole cut takes.
    const std::size_t count = whole;

    // One column's lowest and highest, put out in their order when the next column begins; kept
    // in locals, so that the walk runs in registers.
    double low = infinity, lowKey = 0.0, high = -infinity, highKey = 0.0;
    uint32_t lowAt = none, highAt = none;
    bool gap = false;
    int current = columnOf(keys_[begin]);
    double next = edgeOf(current + 1);
    double columnKey = keys_[begin];
    // Puts out the finished column. Values 5, 2, 9, 4 leave the low 2 in second place and the high
    // 9 in third, so 2 goes out before 9. A lone point is low and high at once and goes out once.
    // A column of missing readings alone has neither and gives just the NaN.
    const auto flush = [&] {
        if (lowAt != none && highAt != none) {
            const bool lowFirst = lowAt <= highAt;
            put(lowFirst ? lowKey : highKey, lowFirst ? low : high);
            if (lowAt != highAt) put(lowFirst ? highKey : lowKey, lowFirst ? high : low);
        }
        // A missing reading breaks the line, as it does when every point is drawn.
        if (gap) put(keys->empty() ? columnKey : keys->back(), std::numeric_limits<double>::quiet_NaN());
        low = infinity, high = -infinity, lowAt = highAt = none, gap = false;
    };
    // Moves on to the column of this key once it lies past the current one. Keys ascend, so a
    // column is not returned to, and columns without points are jumped over without output.
    const auto reach = [&](double key) {
        if (key < next) return;
        flush();
        current = columnOf(key);
        next = edgeOf(current + 1);
        columnKey = key;
    };
    // Written without branches: which block or point holds a column's extreme is as good as random.
    const auto take = [&](double bLow, double bLowKey, uint32_t bLowAt, double bHigh, double bHighKey,
                          uint32_t bHighAt) {
        const bool lower = bLow < low;
        const bool higher = bHigh > high;
        low = lower ? bLow : low;
        lowKey = lower ? bLowKey : lowKey;
        lowAt = lower ? bLowAt : lowAt;
        high = higher ? bHigh : high;
        highKey = higher ? bHighKey : highKey;
        highAt = higher ? bHighAt : highAt;
    };
    // The coarsest blocks that still leave two or more to each pixel column; from each point on, the
    // largest block that begins there, ends in the range and lies in one column, else the point.
    std::size_t top = 0;
    // With 1000 columns the blocks double in size as long as the range holds 2000 or more of the
    // larger ones.
    while (top + 1 < levels_.size() &&
           count / (firstBlock << (top + 1)) >= static_cast<std::size_t>(columns) * 2)
        ++top;
    std::size_t i = begin;
    while (i < end) {
        // firstBlock has to be a power of two, 1 << firstShift, for this mask and the shifts
        // below. A block is considered only where i stands at its first point and the whole of it
        // lies before end.
        if ((i & (firstBlock - 1)) == 0 && i + firstBlock <= end) {
            // The trailing zero bits of i tell the largest block that begins there: at i = 12 *
            // firstBlock, 12 being 1100 in binary, that is level 2, a block of four first-level
            // ones. Point 0 begins a block on every level.
            std::size_t level = i == 0 ? top
                                       : std::min<std::size_t>(
                                             top, static_cast<std::size_t>(std::countr_zero(i)) - firstShift);
            while (level > 0 && i + (firstBlock << level) > end) --level;
            bool taken = false;
            // The blocks tried here all begin at point i, so reach changes the column at most
            // once; after that only the block's last key decides whether it fits.
            for (;; --level) {
                const Block& block = levels_[level][i >> (firstShift + level)];
                reach(block.key);
                if (block.lastKey < next) {
                    take(block.low, block.lowKey, block.lowAt, block.high, block.highKey, block.highAt);
                    gap = gap || block.gap;
                    i += firstBlock << level;
                    taken = true;
                    break;
                }
                if (level == 0) break;  // across a column's edge: smaller blocks
            }
            if (taken) continue;
        }
        // A single point is its own low and high. A NaN fails both comparisons in take, so it
        // changes neither and only sets the gap. The walk then goes on point by point until i
        // comes to the next block boundary.
        const double key = keys_[i], v = values_[i];
        reach(key);
        const auto at = static_cast<uint32_t>(i);
        take(v, key, at, v, key, at);
        gap = gap || std::isnan(v);
        ++i;
    }
    // No later key arrives to push out the last column, so it is done here.
    flush();
    if (end < n) put(keys_[end], values_[end]);
}

namespace {

using qt::qs;

// A curve: its points and what the range in view shows of them (cut anew when the range or the
// width changes, into the same buffers every time).
struct Series {
    CurveLevels points;
    std::vector<double> keys, values;
};

class CurveCanvas;

struct CompareWindow {
    // Null until ShowCompareWindow first builds the dialog, which is why the functions below test
    // it. The plain pointers are to widgets below the dialog and items of the plot; Qt owns them
    // and deletes them with their parents.
    QPointer<QDialog> dialog;
    CurveCanvas* canvas = nullptr;
    // series[g] holds the points of the plot's graph g, listed in the table's row g;
    // SetCompareCurves fills the three together.
    std::vector<Series> series;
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

// 0 puts the month first, 1 the day, any other number the year; the line break sets the time under
// the date.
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

// The curves, drawn by this layerable rather than by their graphs (which keep the data on a layer
// never drawn) into a kept image of the axis rect: a pan by whole pixels moves the image and draws
// only the columns it uncovers, anything else redraws all of it.
class CurveCanvas : public QCPLayerable {
  public:
    explicit CurveCanvas(QCustomPlot* plot) : QCPLayerable(plot) {}
    // draw compares only the rectangle and the ranges with the last ones, so whoever changes the
    // curves, their visibility or their pens has to call this before the replot, or the old image
    // is shown again.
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
        // The image can be moved only if nothing but the position along the time axis has changed:
        // same rectangle, same value range, and a key range of the same width up to rounding.
        bool reuse = kept && rect == keptRect && values == keptValues &&
                     std::abs(keys.size() - keptKeys.size()) <= keys.size() * 1e-9;
        if (reuse) {
            // How far the picture moves to the right: 800 pixels over 8000 seconds, with the lower
            // end gone from 1000 to 900, give a shift of 10. A shift that is not a whole number of
            // pixels to within a thousandth, or that reaches the full width, has everything drawn
            // anew.
            const double shift = (keptKeys.lower - keys.lower) / keys.size() * w;
            dx = static_cast<int>(std::lround(shift));
            reuse = std::abs(shift - dx) < 1e-3 && std::abs(dx) < w;
        }
        const std::size_t column = static_cast<std::size_t>(h);
        if (!reuse) {
            columns.assign(static_cast<std::size_t>(w) * column, 0);
            paint(rect, 0, w);
        } else if (dx != 0) {
            // Columns lie one after another, h bytes each, so moving the picture sideways is a
            // single move of memory; memmove, since source and target can overlap.
            const std::size_t moved = static_cast<std::size_t>(w - std::abs(dx)) * column;
            const std::size_t uncovered = static_cast<std::size_t>(std::abs(dx)) * column;
            if (dx > 0)
                std::memmove(columns.data() + uncovered, columns.data(), moved);
            else
                std::memmove(columns.data(), columns.data() + uncovered, moved);
            const auto redraw = [&](int from, int to) {
                from = std::max(from, 0);
                to = std::min(to, w);
                // Cleared before painting, because stroke only adds pixels and takes none away.
                std::fill(columns.begin() + static_cast<std::ptrdiff_t>(from * column),
                          columns.begin() + static_cast<std::ptrdiff_t>(to * column), 0);
                paint(rect, from, to);
            };
            // The uncovered columns and the one next to them, and the far edge: each edge column
            // was drawn towards the record beyond it, not towards its neighbour's low and high.
            if (dx > 0) {
                // With dx = 10 these are columns 0 to 10 and then the last; with dx = -10 and 800
                // columns, the other branch draws 789 to 799 and then column 0.
                redraw(0, dx + 1);
                redraw(w - 1, w);
            } else {
                redraw(w + dx - 1, w);
                redraw(0, 1);
            }
        }
        // Turns the columns into the image's rows and the curve numbers into colours. Number 0
        // stays fully transparent, so the grid below remains visible. When nothing has moved, the
        // image of the last frame is used as it is.
        if (!reuse || dx != 0 || image.size() != rect.size()) {
            if (image.size() != rect.size()) image = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
            QRgb palette[256] = {};
            for (int g = 0; g < mParentPlot->graphCount() && g < 255; ++g)
                palette[g + 1] = mParentPlot->graph(g)->pen().color().rgb() | 0xff000000u;
            for (int y = 0; y < h; ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                const uint8_t* from = columns.data() + y;
                for (int x = 0; x < w; ++x) line[x] = palette[from[static_cast<std::size_t>(x) * column]];
            }
        }
        // Records what the image now shows; after a pan, the next shift is measured from here and
        // not from the last full drawing.
        kept = true;
        keptRect = rect;
        keptKeys = keys;
        keptValues = values;
        painter->drawImage(rect.topLeft(), image);
        // Dots and pens the columns do not draw, through the painter, every time.
        for (int g = 0; g < mParentPlot->graphCount(); ++g) {
            QCPGraph* graph = mParentPlot->graph(g);
            if (!graph->visible() || ownPen(g, graph)) continue;
            // points reads the buffers that cut fills, so cut comes first. These curves have no
            // share in the kept image and are drawn over the full width each time.
            cut(g, 0, rect.width());
            painter->setPen(graph->pen());
            painter->setBrush(graph->lineStyle() == QCPGraph::lsNone ? QBrush(graph->pen().color())
                                                                     : QBrush());
            points(
                g, keys.lower, keys.upper,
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
    // The curves the columns draw: one-pixel opaque lines, of the first 255 (the columns keep which
    // curve a pixel shows, the image its colour).
    static bool ownPen(int g, const QCPGraph* graph) {
        // g + 1 has to fit in a byte of columns, where 0 means no curve. SetCompareCurves gives
        // its curves a solid opaque pen of width 1, so those with two points or more qualify.
        const QPen pen = graph->pen();
        return g < 255 && graph->lineStyle() == QCPGraph::lsLine && pen.style() == Qt::SolidLine &&
               pen.color().alpha() == 255 && pen.widthF() <= 1.0;
    }

    // The cut points of curve `g` from `lower` to `upper` and one beyond each, in pixels from the
    // axis rect's corner plus `shift`, gathered in `line` (when `gather`) up to each missing value,
    // where `flush` takes them. The arithmetic is the cutting's, so each point lands in its column.
    template <typename Each, typename Flush>
    void points(int g, double lower, double upper, Each each, Flush flush, QPoint shift, bool gather) {
        line.clear();
        if (g >= static_cast<int>(window.series.size())) return;
        const Series& s = window.series[static_cast<std::size_t>(g)];
        if (s.keys.empty()) return;
        const QRect rect = mParentPlot->axisRect()->rect();
        const QCPRange xr = mParentPlot->xAxis->range(), yr = mParentPlot->yAxis->range();
        const double h = rect.height(), scale = rect.width() / (xr.upper - xr.lower);
        // Steps out to the neighbour on each side, if there is one, so that lines leaving the
        // stretch are drawn up to its edge.
        auto from = std::lower_bound(s.keys.begin(), s.keys.end(), lower);
        if (from != s.keys.begin()) --from;
        auto to = std::upper_bound(from, s.keys.end(), upper);
        if (to != s.keys.end()) ++to;
        const auto last = static_cast<std::size_t>(to - s.keys.begin());
        for (auto i = static_cast<std::size_t>(from - s.keys.begin()); i < last; ++i) {
            const double v = s.values[i];
            if (std::isnan(v)) {
                flush();
                line.clear();
                continue;
            }
            // Rows count downwards: with h = 400 and values from 0 to 100 in view, a value of 0
            // lies at 399, 25 at 299 and 100 at -1, just above the top row.
            const QPointF at((s.keys[i] - xr.lower) * scale + shift.x(),
                             (h - 1.0) - (v - yr.lower) / yr.size() * h + shift.y());
            each(at);
            if (gather) line.append(at);
        }
        flush();
        line.clear();
    }

    // Curve `g`'s points for the pixel columns [from, to) of the range in view, into its own
    // buffers: a wheel step cuts every column anew, a drag step only those it uncovers.
    void cut(int g, int from, int to) {
        if (g >= static_cast<int>(window.series.size())) return;
        Series& s = window.series[static_cast<std::size_t>(g)];
        const QCPRange range = mParentPlot->xAxis->range();
        s.points.cut(range.lower, range.upper, mParentPlot->axisRect()->width(), &s.keys, &s.values, from,
                     to);
    }

    // The columns [from, to) of every shown curve drawn in the one-pixel opaque pen.
    void paint(const QRect& rect, int from, int to) {
        // A column's line may come from the point before it: one point more on each side.
        const double lower = mParentPlot->xAxis->pixelToCoord(rect.left() + from - 1.0);
        const double upper = mParentPlot->xAxis->pixelToCoord(rect.left() + to + 1.0);
        for (int g = 0; g < mParentPlot->graphCount(); ++g) {
            QCPGraph* graph = mParentPlot->graph(g);
            if (!graph->visible() || !ownPen(g, graph)) continue;
            // One column wider on each side, to match the wider stretch that points is asked for;
            // stroke then writes only within [from, to).
            cut(g, std::max(0, from - 1), std::min(rect.width(), to + 1));
            points(
                g, lower, upper, [](const QPointF&) {},
                [&] { stroke(static_cast<uint8_t>(g + 1), from, to, rect.height()); }, QPoint(), true);
        }
    }

    // The line through `line`, one pixel wide and not smoothed: in each pixel column the rows it
    // passes through, filled once per column (a column's low and high joined as one run, where the
    // raster engine's stroker goes over them twice, pixel by pixel). Columns are kept transposed,
    // so a run is contiguous.
    void stroke(uint8_t colour, int from, int to, int h) {
        // Goes along the segments from left to right and gathers the span of rows touched in the
        // current column. The span is written out when another column begins, and once more after
        // the loop for the last one. -1 means no column yet.
        int current = -1;
        double low = 0.0, high = 0.0;
        const auto fill = [&] {
            if (current < 0) return;
            int a, b;
            // A span under one row gets a single pixel, so that a flat line stays one pixel thick:
            // 10.6 to 11.2 has its middle at 10.9 and takes row 10 alone, not 10 and 11.
            if (high - low < 1.0) {
                a = b = static_cast<int>(std::floor((low + high) / 2.0));
            } else {
                a = static_cast<int>(std::floor(low));
                b = static_cast<int>(std::floor(high));
            }
            // Rows outside the picture are cut off; a span wholly above or below it leaves a > b
            // and draws nothing.
            a = std::max(a, 0);
            b = std::min(b, h - 1);
            if (a > b) return;
            uint8_t* run = columns.data() + static_cast<std::size_t>(current) * static_cast<std::size_t>(h);
            std::memset(run + a, colour, static_cast<std::size_t>(b - a + 1));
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
            // From (2.5, 10) to (4.5, 30) the slope is 10: column 2 gets the rows from 10 to 15,
            // column 3 from 15 to 25 and column 4 from 25 to 30. Columns outside [from, to) are
            // left out, so that finished neighbours are not drawn over.
            const double first = std::max(std::floor(a.x()), static_cast<double>(from));
            const double last = std::min(std::floor(b.x()), static_cast<double>(to - 1));
            const double slope = span > 0.0 ? (b.y() - a.y()) / span : 0.0;
            for (double c = first; c <= last; c += 1.0) {
                const double xa = std::max(a.x(), c), xb = std::min(b.x(), c + 1.0);
                // A vertical segment has no span to divide by; its one column takes the heights of
                // both ends.
                const double ya = span > 0.0 ? a.y() + (xa - a.x()) * slope : a.y();
                const double yb = span > 0.0 ? a.y() + (xb - a.x()) * slope : b.y();
                touch(static_cast<int>(c), ya, yb);
            }
        }
        fill();
    }

    std::vector<uint8_t> columns;  // the curves' pixels, column by column: 0, or the curve's number + 1
    QImage image;
    QPolygonF line;  // reused from frame to frame
    bool kept = false;
    QRect keptRect;
    QCPRange keptKeys, keptValues;
};

QCPItemStraightLine* horizontalLine(QCustomPlot* plot, const QColor& colour) {
    auto* line = new QCPItemStraightLine(plot);
    line->setClipAxisRect(plot->axisRect());
    line->setPen(QPen(colour, 1.0, Qt::DashLine));
    line->setVisible(false);
    return line;
}

void placeHorizontal(QCPItemStraightLine* line, bool shown, double value) {
    line->setVisible(shown);
    // A straight line item runs on without end through its two points, so the keys 0 and 1 serve
    // only to make it horizontal.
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

// Clicks, arrow keys and MoveCompareCursor all come through here, so the caller's hook hears of
// each of these moves.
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
            // Less than 4 pixels across and down together is a click: from (100, 50) to (102, 51)
            // is 3 and sets the cursor, to (102, 52) is 4 and counts as a drag. Mouse events go on
            // to the plot either way, which does the dragging itself.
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
            // With a day in view, 86400 seconds, a step is 432 seconds, and 4320 with Shift. A
            // cursor out of view starts from the middle, so the first step brings it back into
            // sight.
            const double step = range.size() / ((key->modifiers() & Qt::ShiftModifier) ? 20.0 : 200.0);
            double at = CompareCursor();
            if (at < range.lower || at > range.upper) at = range.center();
            cursorTo(at + (key->key() == Qt::Key_Left ? -step : step));
            return true;
        }
        return false;
    }
};

// Builds the dialog, still hidden and without texts; ShowCompareWindow puts in the texts and the
// hooks. Order matters in places: a layer has to exist before an item is put on it, and the plot
// before the items that belong to it.
void build() {
    auto* dialog = new QDialog(nullptr);
    // Closing only hides the dialog, so its curves and the pointers in window are still good at
    // the next showing.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->resize(1200, 720);
    window.dialog = dialog;

    auto* plot = new QCustomPlot(dialog);
    window.plot = plot;
    plot->setMinimumSize(360, 300);
    plot->setNotAntialiasedElements(QCP::aePlottables);
    plot->setPlottingHint(QCP::phFastPolylines, true);
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // Mouse and wheel change the time axis alone, so a drag leaves the value range as it is and
    // the canvas can move its image.
    plot->axisRect()->setRangeDrag(Qt::Horizontal);
    plot->axisRect()->setRangeZoom(Qt::Horizontal);
    plot->setFocusPolicy(Qt::StrongFocus);
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeSpec(Qt::UTC);  // device time is wall-clock time: no zone shift
    plot->xAxis->setTicker(ticker);
    plot->addLayer(QStringLiteral("cursor"), plot->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    // A buffered layer has a paint buffer of its own, which is what lets placeCursor repaint it
    // alone.
    plot->layer(QStringLiteral("cursor"))->setMode(QCPLayer::lmBuffered);
    window.cursor = new QCPItemStraightLine(plot);
    window.cursor->setLayer(QStringLiteral("cursor"));
    window.cursor->setPen(QPen(QColor(40, 40, 40), 1.0));
    window.cursor->setVisible(false);
    window.lowLine = horizontalLine(plot, QColor(0, 0, 204));
    window.highLine = horizontalLine(plot, QColor(204, 0, 0));
    window.period = new QCPItemRect(plot);
    window.period->setClipAxisRect(plot->axisRect());
    // Heights are ratios of the axis rect, 0 at its top and 1 at its bottom, so the band fills the
    // plot whatever the value range. Its two sides stay on the time axis.
    window.period->topLeft->setTypeY(QCPItemPosition::ptAxisRectRatio);
    window.period->bottomRight->setTypeY(QCPItemPosition::ptAxisRectRatio);
    window.period->setPen(Qt::NoPen);
    window.period->setBrush(QColor(255, 220, 120, 60));
    window.period->setLayer(QStringLiteral("background"));
    window.period->setVisible(false);
    plot->addLayer(QStringLiteral("curves"), plot->layer(QStringLiteral("main")), QCustomPlot::limBelow);
    // Graphs on this hidden layer draw nothing themselves; they hold pen, line style and
    // visibility for CurveCanvas, while the points are in window.series.
    plot->layer(QStringLiteral("curves"))->setVisible(false);
    window.canvas = new CurveCanvas(plot);
    window.canvas->setLayer(QStringLiteral("main"));
    plot->installEventFilter(new PlotInput(plot));
    // A child of the plot without a layout: its place is set by hand in ShowCompareWindow and
    // SetCompareCurves.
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
        // Filling the table raises itemChanged as well; without this test the caller would be told
        // of its own changes as if the user had made them.
        if (window.filling) return;
        const int row = item->row();
        if (item->column() == 0) {
            const bool shown = item->checkState() == Qt::Checked;
            if (row < window.plot->graphCount()) {
                window.plot->graph(row)->setVisible(shown);
                // Hiding a curve changes no range, so without this the canvas would show its kept
                // image again.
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
    // Looks the hook up at the click and not when connecting: ShowCompareWindow may have put in
    // another since, and an unset one is passed over.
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
    // activated comes from the user's choice and not from setCurrentIndex, so a quantity set from
    // code does not come back as a choice.
    QObject::connect(window.quantity, &QComboBox::activated, dialog, [](int index) {
        if (window.hooks.quantityChosen) window.hooks.quantityChosen(index);
    });
    window.low = new QLineEdit(dialog);
    window.high = new QLineEdit(dialog);
    for (QLineEdit* field : {window.low, window.high}) {
        field->setMaximumWidth(80);
        // Either field sends both texts, so the hook gets the two limits together.
        QObject::connect(field, &QLineEdit::editingFinished, dialog, [] {
            if (window.hooks.limitsEdited)
                window.hooks.limitsEdited(qt::ss(window.low->text()), qt::ss(window.high->text()));
        });
    }
    // The recordings on one row, what is compared on the next: in one row the window would be
    // wider than a small screen in some languages.
    auto* top = new QHBoxLayout;
    for (int b = 0; b < 3; ++b) top->addWidget(window.buttons[b]);
    top->addStretch();
    auto* choice = new QHBoxLayout;
    QWidget* fields[3] = {window.quantity, window.low, window.high};
    for (int c = 0; c < 3; ++c) {
        window.captions[c] = new QLabel(dialog);
        window.captions[c]->setBuddy(fields[c]);
        choice->addWidget(window.captions[c]);
        choice->addWidget(fields[c]);
        if (c < 2) choice->addSpacing(16);
    }
    choice->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(window.buttons[3]);
    bottom->addWidget(window.buttons[4]);
    bottom->addStretch();
    for (int b = 5; b < 8; ++b) bottom->addWidget(window.buttons[b]);
    window.summary = new QLabel(dialog);
    window.summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    window.summary->setWordWrap(true);
    // Room for four lines from the start, 68 pixels at a line spacing of 16, so that the layout
    // holds still while texts of up to four lines come and go.
    window.summary->setMinimumHeight(window.summary->fontMetrics().lineSpacing() * 4 + 4);
    window.summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(top);
    layout->addLayout(choice);
    layout->addWidget(splitter, 1);
    layout->addWidget(window.summary);
    layout->addLayout(bottom);
}

}  // namespace

// Brings the window up, building it if there is none. Hooks, captions and the list of quantities
// are replaced at each call, so a change of language takes effect here; curves, cursor and ranges
// stay.
void ShowCompareWindow(const CompareTexts& texts, CompareHooks hooks) {
    if (!window.dialog) build();
    window.hooks = std::move(hooks);
    // The order has to be that of window.buttons, as the captions are handed out by index.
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
    // Each showing fits the screen's free area (a 1024x768 screen has less than its preferred
    // size, and a language may need a wider window than the last one): a size and place of the
    // user's that fit stay as they are.
    QScreen* screen = window.dialog->screen() ? window.dialog->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect free = screen->availableGeometry();
        const QSize frame(16, 48);  // title bar and borders, on the large side
        // A free area of 1024 by 768 leaves 1008 by 720, so the first size of 1200 by 720 shrinks
        // in width. The minimum size hint comes last and wins, even over the screen.
        window.dialog->resize(window.dialog->size()
                                  .boundedTo(free.size() - frame)
                                  .expandedTo(window.dialog->minimumSizeHint()));
    }
    window.dialog->show();
    if (screen) {
        const QRect free = screen->availableGeometry();
        // Done after show, when the frame around the window can be measured. Right and bottom come
        // before left and top, so that a window larger than the screen keeps its title bar and
        // left edge in sight.
        QRect placed = window.dialog->frameGeometry();
        if (placed.right() > free.right()) placed.moveRight(free.right());
        if (placed.bottom() > free.bottom()) placed.moveBottom(free.bottom());
        if (placed.left() < free.left()) placed.moveLeft(free.left());
        if (placed.top() < free.top()) placed.moveTop(free.top());
        if (placed.topLeft() != window.dialog->frameGeometry().topLeft())
            window.dialog->move(placed.topLeft());
    }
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
    // Graphs and series are emptied together and refilled in step, one of each per curve, since
    // the canvas finds a graph's points by its index.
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
        // fromRgb makes the colour opaque whatever its top byte holds, and the canvas's columns
        // take opaque pens only.
        const QColor colour = QColor::fromRgb(static_cast<QRgb>(curve.colour));
        QCPGraph* graph = plot->addGraph();
        graph->setLayer(QStringLiteral("curves"));
        graph->setPen(QPen(colour, 1.0));
        graph->setName(qs(curve.label));
        window.series.emplace_back();
        window.series.back().points.assign(curve.keys, curve.values);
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
        // Keys are in ascending order, so the first and the last bound the curve, even where their
        // readings are missing.
        if (n > 0) {
            keyLow = std::min(keyLow, curve.keys.front());
            keyHigh = std::max(keyHigh, curve.keys[n - 1]);
        }
        // A single point makes no line. Without a line style, the canvas draws it as a dot through
        // the painter.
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
        // These cells lack the editable flag, unlike the label's. The reading and the time stay
        // blank until SetCompareReadout fills them.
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
    // Without rescale, or with missing readings alone, the view stays where it was. A single
    // moment gets half an hour on each side. Values from 20 to 30 get an axis from 19.5 to 30.5; a
    // constant 20 is first widened to 19 and 21, then to 18.9 and 21.1.
    if (rescale && any) {
        plot->xAxis->setRange(keyHigh > keyLow ? QCPRange(keyLow, keyHigh)
                                               : QCPRange(keyLow - 1800.0, keyLow + 1800.0));
        QCPRange y(valueLow, valueHigh);
        if (y.size() <= 0.0) y = QCPRange(y.lower - 1.0, y.upper + 1.0);
        plot->yAxis->setRange(y.lower - y.size() * 0.05, y.upper + y.size() * 0.05);
    }
    // New points may come with unchanged ranges, which draw could not tell from the old picture.
    window.canvas->invalidate();
    plot->replot(QCustomPlot::rpQueuedReplot);
}

// Shows the quantity without calling the hook; ChooseCompareQuantity does both.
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
        // A limit out of view stretches the range to 5 % of its size beyond the limit: with 20 to
        // 30 in view, a high limit of 35 moves the upper end to 35.5. The range is not narrowed
        // again here when a limit is taken away.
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
    // Goes by the table's rows: a row past the end of either list is blanked there, and surplus
    // entries are ignored.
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

void ShowCompareProgress(const std::string& text) {
    if (!window.summary || !window.dialog->isVisible()) return;
    window.summary->setText(qs(text));
    // Painted at once, because a caller busy computing does not return to the event loop, which
    // would otherwise do it.
    window.summary->repaint();
}

// The cursor item is itself the store of the position; before the window is built the answer is 0.
double CompareCursor() {
    return window.cursor ? window.cursor->point1->coords().x() : 0.0;
}

void MoveCompareCursor(double key) {
    if (window.dialog) cursorTo(key);
}

void PanCompareChart(double fraction) {
    if (!window.dialog) return;
    // The fraction is of the width in view, positive towards later times: 0.25 with a day in view
    // moves six hours. The replot is immediate, so the chart is drawn by the time this returns.
    window.plot->xAxis->moveRange(window.plot->xAxis->range().size() * fraction);
    window.plot->replot(QCustomPlot::rpImmediateRefresh);
}

void ZoomCompareChart(double factor) {
    if (!window.dialog) return;
    // The middle stays in place and the width is multiplied: 0.5 shows half the time span, 2 shows
    // twice as much.
    window.plot->xAxis->scaleRange(factor, window.plot->xAxis->range().center());
    window.plot->replot(QCustomPlot::rpImmediateRefresh);
}

void ReplotCompareChart() {
    if (window.dialog) window.plot->replot(QCustomPlot::rpImmediateRefresh);
}

void CompareVisibleRange(double* from, double* to) {
    // Without a window both targets are left untouched, so a caller has to give them values
    // beforehand.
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
    // The first column carries a check box and no text, so its state is put into words. A cell
    // that does not exist reads as empty.
    if (column == 0) return item->checkState() == Qt::Checked ? "on" : "off";
    return qt::ss(item->text());
}

void EditCompareLabel(int row, const std::string& label) {
    // Raises itemChanged as the user's typing does, so a label that differs from the old one
    // reaches the labelEdited hook.
    if (QTableWidgetItem* item = window.list ? window.list->item(row, 1) : nullptr) item->setText(qs(label));
}

void SetCompareRowShown(int row, bool shown) {
    // This too goes through itemChanged, which shows or hides the curve and tells the caller.
    if (QTableWidgetItem* item = window.list ? window.list->item(row, 0) : nullptr)
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
}

void PressCompareButton(int button) {
    // click runs the same handlers as the mouse. The numbers are those of window.buttons, from 0
    // for adding files to 7 for closing.
    if (window.dialog && button >= 0 && button < 8) window.buttons[button]->click();
}

void SelectCompareRow(int row) {
    if (window.list) window.list->selectRow(row);
}

void ChooseCompareQuantity(int index) {
    if (!window.quantity) return;
    window.quantity->setCurrentIndex(index);
    // setCurrentIndex raises no activated signal, so the hook is called by hand.
    if (window.hooks.quantityChosen) window.hooks.quantityChosen(index);
}

void TypeCompareLimits(const std::string& low, const std::string& high) {
    if (!window.dialog) return;
    window.low->setText(qs(low));
    window.high->setText(qs(high));
    // Texts set from code do not count as finished editing, so here too the hook is called
    // directly.
    if (window.hooks.limitsEdited) window.hooks.limitsEdited(low, high);
}

// With a popup responder in place the answer comes from FileSelectPopup as one text, otherwise
// from Qt's own file dialog. An empty list means that nothing was chosen.
std::vector<std::string> ChooseCompareFiles(const std::string& folder, const std::string& title) {
    std::vector<std::string> paths;
    if (HasPopupResponder()) {
        std::string answer;
        if (FileSelectPopup(folder, "*.csv", "Data files (*.csv *.txt)", title, false, &answer) !=
            FILE_SELECT_EXISTING)
            return paths;
        std::size_t pos = 0;
        // Splits the answer at line breaks: a.csv and b.csv, each followed by a break, give two
        // paths, and the empty piece after the last break is dropped. pos may then equal the size,
        // which substr still accepts.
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
    // The address is that of the QDialog, so a caller has to cast back to that type; null before
    // the window is built.
    return window.dialog.data();
}

}  // namespace ui
