#include "platform/PdfDocument.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <algorithm>

#include "platform/QtAccess.h"

namespace ui {

namespace {

using qt::qs;

// Screen-like units (96 a inch): the chart lays itself out as it would in a window, and the text
// stays vector text whatever the unit.
constexpr int resolution = 96;
constexpr double margin = 56.0;  // about 15 mm
constexpr double valueTab = 230.0;
constexpr double footerHeight = 22.0;

QFont plainFont(const QString& family) {
    QFont font(family);
    // Ligatures would turn "fi" into one glyph, and a search in the PDF for "file" would miss it.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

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

constexpr int wrapFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

struct PlacedLine {
    const PdfLine* line;
    int page;
    double y;
    double height;
};

double lineHeight(const PdfLine& line, QPaintDevice* device, double width) {
    const QFontMetricsF metrics(fontFor(line.style), device);
    const double gap = line.style == PdfStyle::Heading ? metrics.height() * 0.6 : 0.0;
    double height = 0.0;
    if (line.value.empty()) {
        height = metrics.boundingRect(QRectF(0, 0, width, 1e6), wrapFlags, qs(line.text)).height();
    } else {
        const double left =
            metrics.boundingRect(QRectF(0, 0, valueTab - 8, 1e6), wrapFlags, qs(line.text)).height();
        const double right =
            metrics.boundingRect(QRectF(0, 0, width - valueTab, 1e6), wrapFlags, qs(line.value)).height();
        height = std::max(left, right);
    }
    return gap + std::max(height, metrics.height()) + metrics.height() * 0.15;
}

void drawLine(QPainter& painter, const PlacedLine& placed, double width) {
    const PdfLine& line = *placed.line;
    painter.setFont(fontFor(line.style));
    painter.setPen(colourFor(line.style));
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double top = placed.y + (line.style == PdfStyle::Heading ? metrics.height() * 0.6 : 0.0);
    if (line.value.empty()) {
        painter.drawText(QRectF(margin, top, width, placed.height), wrapFlags, qs(line.text));
        return;
    }
    painter.drawText(QRectF(margin, top, valueTab - 8, placed.height), wrapFlags, qs(line.text));
    painter.drawText(QRectF(margin + valueTab, top, width - valueTab, placed.height), wrapFlags,
                     qs(line.value));
}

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

// The chart as vector graphics: an unshown chart object painted straight onto the page.
void drawChart(QCPPainter& painter, const PdfChart& chart, const QRectF& area) {
    QCustomPlot plot;
    plot.setBackground(Qt::white);
    QFont font = plainFont(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(7.5);
    plot.setFont(font);
    for (QCPAxis* axis : {plot.xAxis, plot.yAxis, plot.yAxis2}) {
        axis->setTickLabelFont(font);
        axis->setLabelFont(font);
    }
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeSpec(Qt::UTC);  // device time is wall-clock time: no zone shift
    ticker->setDateTimeFormat(dateTimeFormat(chart.dateOrder));
    plot.xAxis->setTicker(ticker);
    plot.yAxis->setLabel(qs(chart.leftLabel));
    plot.yAxis2->setLabel(qs(chart.rightLabel));
    bool right = false;
    const QVector<double> keys(chart.keys.begin(), chart.keys.end());
    for (const PdfCurve& curve : chart.curves) {
        QCPGraph* graph = plot.addGraph(plot.xAxis, curve.rightAxis ? plot.yAxis2 : plot.yAxis);
        right = right || curve.rightAxis;
        graph->setName(qs(curve.name));
        graph->setPen(QPen(QColor::fromRgb(static_cast<QRgb>(curve.colour)), 1.0));
        QVector<double> values(curve.values.begin(), curve.values.end());
        values.resize(keys.size());
        graph->setData(keys, values, true);
        // A single record has no line to draw: it shows as its point.
        if (keys.size() < 2) {
            graph->setLineStyle(QCPGraph::lsNone);
            graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 5));
        }
    }
    for (const PdfLimit& limit : chart.limits) {
        right = right || limit.rightAxis;
        auto* line = new QCPItemStraightLine(&plot);
        line->setClipAxisRect(plot.axisRect());
        line->point1->setAxes(plot.xAxis, limit.rightAxis ? plot.yAxis2 : plot.yAxis);
        line->point2->setAxes(plot.xAxis, limit.rightAxis ? plot.yAxis2 : plot.yAxis);
        line->point1->setCoords(0.0, limit.value);
        line->point2->setCoords(1.0, limit.value);
        line->setPen(QPen(QColor::fromRgb(static_cast<QRgb>(limit.colour)), 1.0, Qt::DashLine));
    }
    plot.yAxis2->setVisible(right);
    plot.rescaleAxes();
    for (QCPAxis* axis : {plot.yAxis, plot.yAxis2}) {
        // A flat curve still gets a band to lie in.
        if (axis->range().size() <= 0.0)
            axis->setRange(axis->range().lower - 1.0, axis->range().upper + 1.0);
        else
            axis->scaleRange(1.08, axis->range().center());
    }
    // Limits stay in view, with the curves.
    for (const PdfLimit& limit : chart.limits) {
        QCPAxis* axis = limit.rightAxis ? plot.yAxis2 : plot.yAxis;
        QCPRange range = axis->range();
        range.expand(limit.value);
        axis->setRange(range);
    }
    if (keys.size() == 1) plot.xAxis->setRange(keys[0] - 1800.0, keys[0] + 1800.0);
    for (const PdfSpan& span : chart.shaded) {
        auto* rect = new QCPItemRect(&plot);
        rect->setClipAxisRect(plot.axisRect());
        rect->topLeft->setTypeX(QCPItemPosition::ptPlotCoords);
        rect->topLeft->setTypeY(QCPItemPosition::ptAxisRectRatio);
        rect->bottomRight->setTypeX(QCPItemPosition::ptPlotCoords);
        rect->bottomRight->setTypeY(QCPItemPosition::ptAxisRectRatio);
        rect->topLeft->setCoords(span.from, 0.0);
        rect->bottomRight->setCoords(span.to, 1.0);
        QColor colour = QColor::fromRgb(static_cast<QRgb>(span.colour));
        colour.setAlpha(45);
        rect->setPen(Qt::NoPen);
        rect->setBrush(colour);
        rect->setLayer(QStringLiteral("background"));
    }
    plot.legend->setVisible(!chart.curves.empty());
    plot.legend->setFont(font);
    plot.axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);

    painter.save();
    painter.translate(area.topLeft());
    painter.setMode(QCPPainter::pmVectorized);
    plot.toPainter(&painter, static_cast<int>(area.width()), static_cast<int>(area.height()));
    painter.restore();
}

struct TableGeometry {
    QFont font;
    double rowHeight = 0.0;
    int rowsPerPage = 1;
    std::vector<double> columnRight;  // right edge of each column (numbers align right)
};

TableGeometry tableGeometry(const PdfTable& table, QPaintDevice* device, double width, double height) {
    TableGeometry g;
    g.font = fontFor(PdfStyle::Small);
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
    auto drawRow = [&](const std::vector<std::string>& cells, int lines) {
        const int flags = lines > 1 ? Qt::AlignRight | Qt::AlignBottom | Qt::TextWordWrap
                                    : Qt::AlignRight | Qt::AlignVCenter;
        for (size_t c = 0; c < cells.size() && c < g.columnRight.size(); ++c) {
            const double left = c == 0 ? margin : g.columnRight[c - 1];
            painter.drawText(QRectF(left, y, g.columnRight[c] - left - pad, g.rowHeight * lines), flags,
                             qs(cells[c]));
        }
        y += g.rowHeight * lines;
    };
    QFont bold = g.font;
    bold.setBold(true);
    painter.setFont(bold);
    drawRow(table.headers, 2);
    painter.drawLine(QPointF(margin, y), QPointF(margin + width, y));
    painter.setFont(g.font);
    std::vector<std::string> cells(table.headers.size());
    const int32_t last = std::min(table.rows, first + g.rowsPerPage);
    for (int32_t row = first; row < last; ++row) {
        std::fill(cells.begin(), cells.end(), std::string());
        table.row(row, cells);
        drawRow(cells, 1);
    }
}

QString pageLabel(const std::string& pattern, int page, int pages) {
    QString text = qs(pattern.empty() ? std::string("%1 / %2") : pattern);
    if (!text.contains(QLatin1String("%1")) || !text.contains(QLatin1String("%2"))) {
        text += QStringLiteral(" %1/%2");
    }
    return text.replace(QLatin1String("%1"), QString::number(page))
        .replace(QLatin1String("%2"), QString::number(pages));
}

}  // namespace

bool WritePdfDocument(const PdfDocument& document, int fd, std::string* error) {
    // The chart inside is a widget: without the widget run time it would abort the program.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (error) *error = "no widget run time for the chart";
        return false;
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
    const QRectF page(QPointF(0, 0), QSizeF(writer.width(), writer.height()));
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
    const int pages = linePages + 1 + tablePages + appendixPages + (document.closing.empty() ? 0 : 1);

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
    auto nextPage = [&] {
        footer();
        writer.newPage();
        ++pageNumber;
    };

    for (const PlacedLine& line : placed) {
        while (line.page + 1 > pageNumber) nextPage();
        drawLine(painter, line, width);
    }
    nextPage();
    painter.setFont(fontFor(PdfStyle::Heading));
    painter.setPen(Qt::black);
    const QFontMetricsF heading(painter.font(), &writer);
    painter.drawText(QPointF(margin, margin + heading.ascent()), qs(document.chart.title));
    const double chartTop = margin + heading.height() * 1.5;
    drawChart(painter, document.chart,
              QRectF(margin, chartTop, width, std::min(width * 0.8, bottom - chartTop)));
    for (int32_t first = 0; first < document.table.rows; first += geometry.rowsPerPage) {
        nextPage();
        drawTablePage(painter, document.table, geometry, first, width);
    }
    for (size_t a = 0; a < document.appendices.size(); ++a) {
        const PdfTable& appendix = document.appendices[a];
        const TableGeometry& g = appendixGeometry[a];
        int32_t first = 0;
        do {
            nextPage();
            drawTablePage(painter, appendix, g, first, width);
            first += g.rowsPerPage;
        } while (first < appendix.rows);
    }
    if (!document.closing.empty()) {
        nextPage();
        double top = margin;
        for (const PdfLine& line : document.closing) {
            const double height = lineHeight(line, &writer, width);
            drawLine(painter, PlacedLine{&line, pageNumber - 1, top, height}, width);
            top += height;
        }
    }
    footer();
    painter.end();
    // A write that failed on the way (a full disk) shows only here.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        if (error) *error = qt::ss(file.errorString());
        return false;
    }
    return true;
}

bool LocaleUsesLetter() {
    return QLocale().measurementSystem() == QLocale::ImperialUSSystem;
}

bool FileSha256(const std::string& path, std::string* hex, std::string* error) {
    QFile file(qs(path));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = qt::ss(file.errorString());
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        if (error) *error = qt::ss(file.errorString());
        return false;
    }
    *hex = hash.result().toHex().toStdString();
    return true;
}

}  // namespace ui
