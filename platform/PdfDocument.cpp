#include "platform/PdfDocument.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPicture>
#include <QRawFont>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <unordered_map>

#include "platform/QtAccess.h"

namespace ui {

namespace {

using qt::qs;

// Screen-like units (96 a inch): the chart lays itself out as it would in a window, and the text
// stays vector text whatever the unit.
constexpr int resolution = 96;
constexpr double margin = 56.0;  // about 15 mm
// Distance from the left margin to the value column. The text column ends 8 units before it.
constexpr double valueTab = 230.0;
constexpr double footerHeight = 22.0;

QFont plainFont(const QString& family) {
    QFont font(family);
    // Ligatures would turn "fi" into one glyph, and a search in the PDF for "file" would miss it.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Used for measuring and for painting alike, so a size changed here moves the layout with it.
QFont fontFor(PdfStyle style) {
    QFont font = plainFont(style == PdfStyle::Mono ? QStringLiteral("DejaVu Sans Mono")
                                                   : QStringLiteral("DejaVu Sans"));
    switch (style) {
        case PdfStyle::Title:
            font.setPointSizeF(15);
            font.setBold(true);
            break;
        case PdfStyle::Heading:
            font.setPointSizeF(11.5);
            font.setBold(true);
            break;
        case PdfStyle::Pass:
        case PdfStyle::Fail:
            font.setPointSizeF(9.5);
            font.setBold(true);
            break;
        case PdfStyle::Small:
            font.setPointSizeF(7.5);
            break;
        case PdfStyle::Mono:
            font.setPointSizeF(8.5);
            break;
        case PdfStyle::Text:
            font.setPointSizeF(9.5);
            break;
    }
    return font;
}

QColor colourFor(PdfStyle style) {
    if (style == PdfStyle::Pass) return QColor(0, 110, 40);
    if (style == PdfStyle::Fail) return QColor(190, 0, 0);
    return Qt::black;
}

// Shared by lineHeight and drawLine: different flags would wrap the text differently from what was
// measured.
constexpr int wrapFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// `line` points into the document's own lines, so the document must outlive the layout. `page`
// counts from 0, and `y` is the top of the line including the gap above a heading.
struct PlacedLine {
    const PdfLine* line;
    int page;
    double y;
    double height;
};

// The result is the gap above a heading, the wrapped text and 15 % spacing. With a font height of
// 20, a one-line heading takes 12 + 20 + 3 = 35. An empty line still gets the height of one row,
// which lets it serve as a spacer.
double lineHeight(const PdfLine& line, QPaintDevice* device, double width) {
    const QFontMetricsF metrics(fontFor(line.style), device);
    const double gap = line.style == PdfStyle::Heading ? metrics.height() * 0.6 : 0.0;
    double height = 0.0;
    if (line.value.empty()) {
        // The huge height leaves the wrapping bound by width alone.
        height = metrics.boundingRect(QRectF(0, 0, width, 1e6), wrapFlags, qs(line.text)).height();
    } else {
        const double left =
            metrics.boundingRect(QRectF(0, 0, valueTab - 8, 1e6), wrapFlags, qs(line.text)).height();
        const double right =
            metrics.boundingRect(QRectF(0, 0, width - valueTab, 1e6), wrapFlags, qs(line.value)).height();
        // The two columns wrap separately and the taller one sets the height.
        height = std::max(left, right);
    }
    return gap + std::max(height, metrics.height()) + metrics.height() * 0.15;
}

void drawLine(QPainter& painter, const PlacedLine& placed, double width) {
    const PdfLine& line = *placed.line;
    painter.setFont(fontFor(line.style));
    painter.setPen(colourFor(line.style));
    const QFontMetricsF metrics(painter.font(), painter.device());
    // Must be the same gap that lineHeight added, or the heading runs into its neighbours.
    const double top = placed.y + (line.style == PdfStyle::Heading ? metrics.height() * 0.6 : 0.0);
    if (line.value.empty()) {
        painter.drawText(QRectF(margin, top, width, placed.height), wrapFlags, qs(line.text));
        return;
    }
    painter.drawText(QRectF(margin, top, valueTab - 8, placed.height), wrapFlags, qs(line.text));
    painter.drawText(QRectF(margin + valueTab, top, width - valueTab, placed.height), wrapFlags,
                     qs(line.value));
}

// The line break puts the time under the date in each tick label. Values other than 1 and 2 give
// month first.
QString dateTimeFormat(int dateOrder) {
    switch (dateOrder) {
        case 2:
            return QStringLiteral("yyyy-MM-dd\nhh:mm");
        case 1:
            return QStringLiteral("dd-MM-yyyy\nhh:mm");
        default:
            return QStringLiteral("MM-dd-yyyy\nhh:mm");
    }
}

// The page a document is laid out on, in writer units: the same for the charts drawn beforehand
// and for the pages.
QRectF pageRect(const PdfDocument& document) {
    const QPageLayout layout(QPageSize(document.letter ? QPageSize::Letter : QPageSize::A4),
                             QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    return QRectF(layout.paintRectPixels(resolution));
}

constexpr double chartHeadingHeight = 34.0;

// Where the charts go on their page: under the heading, as tall as there are charts.
QRectF chartArea(const PdfDocument& document, const PdfChart& chart) {
    const QRectF page = pageRect(document);
    const double width = page.width() - 2 * margin;
    const double top = margin + chartHeadingHeight;
    const double room = page.height() - margin - footerHeight - top;
    const size_t panels = std::max<size_t>(1, chart.panels.size());
    const double height = panels == 1 ? width * 0.6 : 40.0 + 205.0 * static_cast<double>(panels);
    return QRectF(margin, top, width, std::min(height, room));
}

// The charts as vector graphics: an unshown chart object, one axis rectangle a quantity, its
// drawing recorded so that the page can be drawn on another thread.
QPicture drawCharts(const PdfChart& chart, const QSizeF& size) {
    QCustomPlot plot;
    plot.setBackground(Qt::white);
    QFont font = plainFont(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);  // pixels, not points: the picture is played back at the page's scale
    plot.setFont(font);
    plot.plotLayout()->clear();
    // The first legend made would become the plot's own, and collect every curve of every chart.
    plot.setAutoAddPlottableToLegend(false);
    plot.plotLayout()->setRowSpacing(6);
    auto* group = new QCPMarginGroup(&plot);
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeSpec(Qt::UTC);  // device time is wall-clock time: no zone shift
    ticker->setDateTimeFormat(dateTimeFormat(chart.dateOrder));
    const QVector<double> keys(chart.keys.begin(), chart.keys.end());
    const int count = static_cast<int>(chart.panels.size());
    for (int p = 0; p < count; ++p) {
        const PdfChartPanel& panel = chart.panels[static_cast<size_t>(p)];
        auto* rect = new QCPAxisRect(&plot);
        plot.plotLayout()->addElement(p, 0, rect);
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, group);
        QCPAxis* x = rect->axis(QCPAxis::atBottom);
        QCPAxis* y = rect->axis(QCPAxis::atLeft);
        for (QCPAxis* axis : {x, y}) {
            axis->setTickLabelFont(font);
            axis->setLabelFont(font);
        }
        x->setTicker(ticker);
        // The time is read under the last chart; the ones above keep their grid in line with it.
        x->setTickLabels(p == count - 1);
        y->setLabel(qs(panel.label));
        for (const PdfCurve& curve : panel.curves) {
            QCPGraph* graph = plot.addGraph(x, y);
            graph->setName(qs(curve.name));
            graph->setPen(QPen(QColor::fromRgb(static_cast<QRgb>(curve.colour)), 1.0));
            const QVector<double> own(curve.keys.begin(), curve.keys.end());
            const QVector<double>& curveKeys = curve.keys.empty() ? keys : own;
            QVector<double> values(curve.values.begin(), curve.values.end());
            values.resize(curveKeys.size());
            graph->setData(curveKeys, values, true);
            // A single record has no line to draw: it shows as its point.
            if (curveKeys.size() < 2) {
                graph->setLineStyle(QCPGraph::lsNone);
                graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 5));
            }
        }
        bool first = true;
        for (QCPGraph* graph : rect->graphs()) {
            graph->rescaleAxes(!first);
            first = false;
        }
        // A flat curve still gets a band to lie in; limits stay in view, with the curves.
        if (y->range().size() <= 0.0)
            y->setRange(y->range().lower - 1.0, y->range().upper + 1.0);
        else
            y->scaleRange(1.08, y->range().center());
        for (const PdfLimit& limit : panel.limits) {
            QCPRange range = y->range();
            range.expand(limit.value);
            y->setRange(range);
            auto* line = new QCPItemStraightLine(&plot);
            line->setClipAxisRect(rect);
            line->point1->setAxes(x, y);
            line->point2->setAxes(x, y);
            line->point1->setCoords(0.0, limit.value);
            line->point2->setCoords(1.0, limit.value);
            line->setPen(QPen(QColor::fromRgb(static_cast<QRgb>(limit.colour)), 1.0, Qt::DashLine));
        }
        if (keys.size() == 1) x->setRange(keys[0] - 1800.0, keys[0] + 1800.0);
        for (const PdfSpan& span : panel.shaded) {
            auto* shade = new QCPItemRect(&plot);
            shade->setClipAxisRect(rect);
            for (QCPItemPosition* corner : {shade->topLeft, shade->bottomRight}) {
                corner->setAxisRect(rect);
                corner->setAxes(x, y);
                corner->setTypeX(QCPItemPosition::ptPlotCoords);
                corner->setTypeY(QCPItemPosition::ptAxisRectRatio);
            }
            shade->topLeft->setCoords(span.from, 0.0);
            shade->bottomRight->setCoords(span.to, 1.0);
            QColor colour = QColor::fromRgb(static_cast<QRgb>(span.colour));
            colour.setAlpha(45);
            shade->setPen(Qt::NoPen);
            shade->setBrush(colour);
            shade->setLayer(QStringLiteral("background"));
        }
        // One curve is named by its axis; two of one quantity are told apart by a legend.
        // A legend of more curves than 24 would cover the chart; the pages before name them all.
        if (panel.curves.size() > 1 && panel.curves.size() <= 24) {
            auto* legend = new QCPLegend;
            rect->insetLayout()->addElement(legend, Qt::AlignTop | Qt::AlignLeft);
            legend->setLayer(QStringLiteral("legend"));
            legend->setFont(font);
            for (QCPGraph* graph : rect->graphs()) graph->addToLegend(legend);
        }
    }
    QPicture picture;
    QCPPainter painter;
    if (painter.begin(&picture)) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setMode(QCPPainter::pmVectorized);
        plot.toPainter(&painter, static_cast<int>(size.width()), static_cast<int>(size.height()));
        painter.end();
    }
    return picture;
}

// The glyphs of single-line texts in one font, looked up once a character: a table's cells are
// drawn as one run of glyphs a page. Qt writes every text it draws to a PDF with a preamble of
// its own, and laying out 260,000 cells one by one took most of the time of a long report.
class Glyphs {
  public:
    Glyphs(const QFont& font, double pixelSize) : raw_(QRawFont::fromFont(font)) {
        raw_.setPixelSize(pixelSize);
    }
    // Appends the glyphs of `text` from `x` on `baseline`, ending at `right`; false when the font
    // lacks one of them (the caller draws that text as text, with the toolkit's fallback fonts).
    bool place(const QString& text, double right, double baseline, QVector<quint32>& indexes,
               QVector<QPointF>& positions) {
        glyphs_.clear();
        double width = 0.0;
        for (const QChar c : text) {
            const Glyph* glyph = lookUp(c);
            if (glyph == nullptr) return false;
            glyphs_.push_back(*glyph);
            width += glyph->advance;
        }
        double x = right - width;
        for (const Glyph& glyph : glyphs_) {
            indexes.push_back(glyph.index);
            positions.push_back(QPointF(x, baseline));
            x += glyph.advance;
        }
        return true;
    }
    const QRawFont& font() const { return raw_; }

  private:
    struct Glyph {
        quint32 index = 0;
        double advance = 0.0;
    };
    const Glyph* lookUp(QChar c) {
        if (c.isSurrogate() || !raw_.isValid()) return nullptr;
        auto found = known_.find(c.unicode());
        if (found == known_.end()) {
            Glyph glyph;
            const QList<quint32> index = raw_.glyphIndexesForString(QString(c));
            if (index.size() == 1 && index[0] != 0) {
                glyph.index = index[0];
                glyph.advance = raw_.advancesForGlyphIndexes(index).value(0).x();
            }
            found = known_.emplace(c.unicode(), glyph).first;
        }
        return found->second.index != 0 ? &found->second : nullptr;
    }
    QRawFont raw_;
    std::unordered_map<char16_t, Glyph> known_;
    std::vector<Glyph> glyphs_;
};

struct TableGeometry {
    std::shared_ptr<Glyphs> glyphs;
    QFont font;
    double rowHeight = 0.0;
    int rowsPerPage = 1;
    std::vector<double> columnRight;  // right edge of each column (numbers align right)
};

TableGeometry tableGeometry(const PdfTable& table, QPaintDevice* device, double width, double height) {
    TableGeometry g;
    g.font = fontFor(PdfStyle::Small);
    g.glyphs = std::make_shared<Glyphs>(g.font, g.font.pointSizeF() * device->logicalDpiY() / 72.0);
    const QFontMetricsF metrics(g.font, device);
    g.rowHeight = metrics.height() * 1.15;
    const double titleHeight = QFontMetricsF(fontFor(PdfStyle::Heading), device).height() * 1.4;
    // The header takes two lines: a long title ("Air velocity (m/s)") wraps instead of being cut.
    g.rowsPerPage = std::max(1, static_cast<int>((height - titleHeight - 3 * g.rowHeight) / g.rowHeight));
    const size_t n = table.headers.size();
    // First column narrow (record number), date and time wider, values share the rest.
    std::vector<double> widths(n, 1.0);
    if (n > 0) widths[0] = 0.7;
    if (n > 1) widths[1] = 1.3;
    if (n > 2) widths[2] = 1.1;
    for (size_t i = 0; i < n && i < table.widths.size(); ++i) widths[i] = table.widths[i];
    double sum = 0.0;
    for (double w : widths) sum += w;
    double right = margin;
    for (size_t i = 0; i < n; ++i) {
        right += width * widths[i] / sum;
        g.columnRight.push_back(right);
    }
    return g;
}

void drawTablePage(QPainter& painter, const PdfTable& table, const TableGeometry& g, int32_t first,
                   double width) {
    painter.setPen(Qt::black);
    painter.setFont(fontFor(PdfStyle::Heading));
    const QFontMetricsF heading(painter.font(), painter.device());
    painter.drawText(QPointF(margin, margin + heading.ascent()), qs(table.title));
    double y = margin + heading.height() * 1.4;
    painter.setFont(g.font);
    const QFontMetricsF metrics(g.font, painter.device());
    const double pad = metrics.averageCharWidth();
    QFont bold = g.font;
    bold.setBold(true);
    painter.setFont(bold);
    // The header may wrap to two lines.
    const int headerFlags = Qt::AlignRight | Qt::AlignBottom | Qt::TextWordWrap;
    for (size_t c = 0; c < table.headers.size() && c < g.columnRight.size(); ++c) {
        const double left = c == 0 ? margin : g.columnRight[c - 1];
        painter.drawText(QRectF(left, y, g.columnRight[c] - left - pad, g.rowHeight * 2), headerFlags,
                         qs(table.headers[c]));
    }
    y += g.rowHeight * 2;
    painter.drawLine(QPointF(margin, y), QPointF(margin + width, y));
    painter.setFont(g.font);
    // Cells are one line each, aligned right, without shaping or kerning (the font is set so):
    // their glyphs placed side by side are what the toolkit would draw.
    const double baseline = (g.rowHeight - metrics.height()) / 2 + metrics.ascent();
    std::vector<std::string> cells(table.headers.size());
    QVector<quint32> indexes;
    QVector<QPointF> positions;
    const int32_t last = std::min(table.rows, first + g.rowsPerPage);
    for (int32_t row = first; row < last; ++row) {
        std::fill(cells.begin(), cells.end(), std::string());
        table.row(row, cells);
        for (size_t c = 0; c < cells.size() && c < g.columnRight.size(); ++c) {
            const QString text = qs(cells[c]);
            const double right = g.columnRight[c] - pad;
            if (!g.glyphs->place(text, right, y + baseline, indexes, positions)) {
                const double left = c == 0 ? margin : g.columnRight[c - 1];
                painter.drawText(QRectF(left, y, right - left, g.rowHeight),
                                 Qt::AlignRight | Qt::AlignVCenter, text);
            }
        }
        y += g.rowHeight;
    }
    if (!indexes.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(g.glyphs->font());
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
}

// A pattern that lacks either placeholder gets both appended, so the numbers are not lost: "Page"
// on page 2 of 5 becomes "Page 2/5". An empty pattern gives "2 / 5".
QString pageLabel(const std::string& pattern, int page, int pages) {
    QString text = qs(pattern.empty() ? std::string("%1 / %2") : pattern);
    if (!text.contains(QLatin1String("%1")) || !text.contains(QLatin1String("%2"))) {
        text += QStringLiteral(" %1/%2");
    }
    return text.replace(QLatin1String("%1"), QString::number(page))
        .replace(QLatin1String("%2"), QString::number(pages));
}

}  // namespace

struct PdfPrepared {
    std::vector<QPicture> charts;  // the chart, then each of moreCharts
};

void PreparePdfDocument(PdfDocument& document) {
    auto prepared = std::make_shared<PdfPrepared>();
    for (size_t c = 0; c <= document.moreCharts.size(); ++c) {
        const PdfChart& chart = c == 0 ? document.chart : document.moreCharts[c - 1];
        prepared->charts.push_back(
            chart.panels.empty() ? QPicture() : drawCharts(chart, chartArea(document, chart).size()));
    }
    document.prepared = std::move(prepared);
}

bool WritePdfDocument(const PdfDocument& document, int fd, std::string* error, const PdfProgress& progress) {
    if (!document.prepared) {
        // The charts are widgets: without the widget run time, or off its thread, they would
        // abort the program.
        QCoreApplication* application = QCoreApplication::instance();
        if (!qobject_cast<QApplication*>(application) || QThread::currentThread() != application->thread()) {
            if (error) *error = "no widget run time for the chart";
            return false;
        }
        PdfDocument prepared = document;
        PreparePdfDocument(prepared);
        return WritePdfDocument(prepared, fd, error, progress);
    }
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        if (error) *error = qt::ss(file.errorString());
        return false;
    }
    QPdfWriter writer(&file);
    writer.setResolution(resolution);
    writer.setTitle(qs(document.title));
    writer.setCreator(qs(document.creator));
    writer.setPageLayout(QPageLayout(QPageSize(document.letter ? QPageSize::Letter : QPageSize::A4),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    const QRectF page = pageRect(document);
    const double width = page.width() - 2 * margin;
    const double bottom = page.height() - margin - footerHeight;

    // Lay the lines out first, so that every footer can name the number of pages.
    std::vector<PlacedLine> placed;
    int linePages = 1;
    double y = margin;
    for (size_t i = 0; i < document.lines.size(); ++i) {
        const PdfLine& line = document.lines[i];
        const double height = lineHeight(line, &writer, width);
        // A heading stays with the line under it.
        const bool heading = line.style == PdfStyle::Heading || line.style == PdfStyle::Title;
        const double keep = heading && i + 1 < document.lines.size()
                                ? lineHeight(document.lines[i + 1], &writer, width)
                                : 0.0;
        if (y + height + keep > bottom && y > margin) {
            ++linePages;
            y = margin;
        }
        placed.push_back({&line, linePages - 1, y, height});
        y += height;
    }
    const TableGeometry geometry = tableGeometry(document.table, &writer, width, bottom - margin);
    const int tablePages =
        document.table.rows > 0 ? (document.table.rows + geometry.rowsPerPage - 1) / geometry.rowsPerPage : 0;
    std::vector<TableGeometry> appendixGeometry;
    int appendixPages = 0;
    for (const PdfTable& appendix : document.appendices) {
        appendixGeometry.push_back(tableGeometry(appendix, &writer, width, bottom - margin));
        const int rowsPerPage = appendixGeometry.back().rowsPerPage;
        appendixPages += std::max(1, (appendix.rows + rowsPerPage - 1) / rowsPerPage);
    }
    const int pages = linePages + 1 + static_cast<int>(document.moreCharts.size()) + tablePages +
                      appendixPages + (document.closing.empty() ? 0 : 1);

    QCPPainter painter;
    if (!painter.begin(&writer)) {
        if (error) *error = "the PDF writer could not start";
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    int pageNumber = 1;
    auto footer = [&] {
        painter.setFont(fontFor(PdfStyle::Small));
        painter.setPen(QColor(80, 80, 80));
        const QRectF area(margin, page.height() - margin - footerHeight * 0.6, width, footerHeight);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop, qs(document.footer));
        painter.drawText(area, Qt::AlignRight | Qt::AlignTop,
                         pageLabel(document.pageText, pageNumber, pages));
    };
    bool stopped = false;
    auto nextPage = [&] {
        footer();
        if (progress && !progress(pageNumber, pages)) stopped = true;
        writer.newPage();
        ++pageNumber;
        return !stopped;
    };
    auto stop = [&] {
        painter.end();
        if (error) *error = "cancelled";
        errno = ECANCELED;
        return false;
    };

    for (const PlacedLine& line : placed) {
        while (line.page + 1 > pageNumber) {
            if (!nextPage()) return stop();
        }
        drawLine(painter, line, width);
    }
    for (size_t c = 0; c <= document.moreCharts.size(); ++c) {
        const PdfChart& chart = c == 0 ? document.chart : document.moreCharts[c - 1];
        if (!nextPage()) return stop();
        painter.setFont(fontFor(PdfStyle::Heading));
        painter.setPen(Qt::black);
        const QFontMetricsF heading(painter.font(), &writer);
        painter.drawText(QPointF(margin, margin + heading.ascent()), qs(chart.title));
        if (c < document.prepared->charts.size()) {
            painter.drawPicture(chartArea(document, chart).topLeft(), document.prepared->charts[c]);
        }
    }
    for (int32_t first = 0; first < document.table.rows; first += geometry.rowsPerPage) {
        if (!nextPage()) return stop();
        drawTablePage(painter, document.table, geometry, first, width);
    }
    for (size_t a = 0; a < document.appendices.size(); ++a) {
        const PdfTable& appendix = document.appendices[a];
        const TableGeometry& g = appendixGeometry[a];
        int32_t first = 0;
        do {
            if (!nextPage()) return stop();
            drawTablePage(painter, appendix, g, first, width);
            first += g.rowsPerPage;
        } while (first < appendix.rows);
    }
    if (!document.closing.empty()) {
        if (!nextPage()) return stop();
        double top = margin;
        for (const PdfLine& line : document.closing) {
            const double height = lineHeight(line, &writer, width);
            drawLine(painter, PlacedLine{&line, pageNumber - 1, top, height}, width);
            top += height;
        }
    }
    footer();
    if (progress) progress(pages, pages);
    painter.end();
    // A write that failed on the way (a full disk) shows only here.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        if (error) *error = qt::ss(file.errorString());
        return false;
    }
    return true;
}

}  // namespace ui
