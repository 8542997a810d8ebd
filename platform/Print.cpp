// Printing on QPrinter. Panels print as the image they show; tables print as text drawn row by
// row straight from the model, which keeps a 32,400-row table at a few seconds.

#include "platform/Print.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPageLayout>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/ChartColours.h"
#include "platform/QtAccess.h"
#include "platform/RunTimeParts.h"
#include "platform/Ui.h"

namespace ui {

PrintState printState;

struct PrintJob {
    QPrinter printer{QPrinter::HighResolution};
    QPainter painter;
    int result = 0;  // first failure or cancel; later prints of the job return it
};

namespace {

constexpr size_t maxLoggedPages = 100000;
constexpr int cellPadding = 3;    // screen pixels each side of a cell text
constexpr double maxWiden = 1.5;  // widest a table column grows on paper

int indexOf(int attribute) {
    for (size_t i = 0; i < printAttributes.size(); ++i) {
        if (printAttributes[i].attribute == attribute) return static_cast<int>(i);
    }
    return -1;
}

int32_t option(int attribute) {
    int i = indexOf(attribute);
    return i < 0 ? 0 : printState.values[static_cast<size_t>(i)];
}

using qt::qs;

void applyOptions(QPrinter& printer) {
    printer.setPageOrientation(option(PRINT_ORIENTATION) == 2 ? QPageLayout::Landscape
                                                              : QPageLayout::Portrait);
    printer.setColorMode(option(PRINT_COLOUR) != 0 ? QPrinter::Color : QPrinter::GrayScale);
    printer.setCopyCount(option(PRINT_COPIES));
}

// Settles where the job prints: a named file, the responder's file, the dialog or the default
// printer; then opens the painter on it.
int openJob(PrintJob& job, const std::string& fileName, int confirm, const std::string& what) {
    QPrinter& printer = job.printer;
    applyOptions(printer);
    if (!fileName.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(qs(fileName));
    } else if (confirm != 0) {
        PopupRequest request;
        request.kind = PopupRequest::Kind::Print;
        request.title = "Print";
        request.message = what;
        request.pattern = "*.pdf";
        RecordPopup(request);
        if (HasPopupResponder()) {
            PopupAnswer answer = AskResponder(request);
            if (answer.result == PRINT_CANCELLED) return PRINT_CANCELLED;
            if (answer.text.empty()) return PRINT_ERR_NO_PRINTER;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(qs(answer.text));
        } else {
            QPrintDialog dialog(&printer, QApplication::activeWindow());
            if (dialog.exec() != QDialog::Accepted) return PRINT_CANCELLED;
        }
    }
    // Without a print system Qt falls back to a PDF file with no name: there is no printer then.
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
        return PRINT_ERR_NO_PRINTER;
    }
    if (printer.outputFormat() == QPrinter::NativeFormat && !printer.isValid()) return PRINT_ERR_NO_PRINTER;
    if (!job.painter.begin(&printer)) return PRINT_ERR_OUTPUT;
    job.painter.setRenderHint(QPainter::SmoothPixmapTransform);
    return 0;
}

// Runs one page of the current job (or of a job of its own), drawing it with `draw`.
int printPage(const std::string& fileName, int confirm, const std::string& what,
              const std::function<PrintedPage(QPainter&, const QRect&, int resolution)>& draw) {
    const bool ownJob = !printState.job;
    if (ownJob) BeginPrintJob();
    PrintJob& job = *printState.job;
    if (job.result == 0) {
        if (!job.painter.isActive()) {
            job.result = openJob(job, fileName, confirm, what);
        } else if (!job.printer.newPage()) {
            job.result = PRINT_ERR_OUTPUT;
        }
    }
    if (job.result == 0) {
        QRect page = job.printer.pageLayout().paintRectPixels(job.printer.resolution());
        job.painter.save();
        PrintedPage printed = draw(job.painter, QRect(QPoint(0, 0), page.size()), job.printer.resolution());
        printed.pageWidth = page.width();
        printed.pageHeight = page.height();
        job.painter.restore();
        if (printState.pages.size() < maxLoggedPages) printState.pages.push_back(printed);
    }
    int result = job.result;
    if (ownJob) {
        int finished = EndPrintJob();
        if (result == 0) result = finished;
    }
    return result;
}

// Printer pixels per screen pixel: the page's own fit, or the screen's size on paper as long as
// that fits the page (a cut-off right edge would lose part of the window without a word).
double scaleFor(int scaling, const QSize& source, const QRect& page, int resolution, const QWidget* widget) {
    const double fit = std::min(static_cast<double>(page.width()) / source.width(),
                                static_cast<double>(page.height()) / source.height());
    if (scaling != 0) return fit;
    int dpi = widget->logicalDpiX() > 0 ? widget->logicalDpiX() : 96;
    return std::min(static_cast<double>(resolution) / dpi, fit);
}

PrintedPage drawImage(QPainter& painter, const QRect& page, int resolution, const QPixmap& image, int scaling,
                      const QWidget* widget) {
    // The grab is in device pixels; its logical size is what the screen shows.
    QSize size = image.deviceIndependentSize().toSize();
    double scale = scaleFor(scaling, size, page, resolution, widget);
    painter.setClipRect(page);
    double x = scaling != 0 ? (page.width() - size.width() * scale) / 2.0 : 0.0;
    painter.drawPixmap(QRectF(x, 0.0, size.width() * scale, size.height() * scale), image,
                       QRectF(image.rect()));
    PrintedPage printed;
    printed.sourceWidth = size.width();
    printed.sourceHeight = size.height();
    printed.scale = scale;
    return printed;
}

// The rows a table shows: from its top row as many as fit its visible height.
int visibleRowCount(QTableView* view) {
    int rowHeight = view->verticalHeader()->defaultSectionSize();
    if (rowHeight <= 0) return 0;
    int height = 0;
    if (view->isVisible()) {
        height = view->viewport()->height();
    } else {
        // A hidden view has not laid out its viewport: take its height less the frame, header
        // and scroll bar.
        QHeaderView* header = view->horizontalHeader();
        int headerHeight = header->isHidden() ? 0 : std::max(header->height(), header->sizeHint().height());
        int scrollBar =
            view->horizontalScrollBar()->isHidden() ? 0 : view->horizontalScrollBar()->sizeHint().height();
        height = view->height() - 2 * view->frameWidth() - headerHeight - scrollBar;
    }
    return std::max(0, height / rowHeight);
}

// firstRow is 1-based; 0 takes the view's top row. pageRows 0: as many as the view shows.
PrintedPage drawTable(QPainter& painter, const QRect& page, int resolution, QTableView* view, int firstRow,
                      int scaling, int pageRows, const PageFooter* footer) {
    const QAbstractItemModel* model = view->model();
    std::vector<int> columns;
    std::vector<int> widths;
    int totalWidth = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (view->isColumnHidden(c)) continue;
        int w = view->columnWidth(c);
        if (w <= 0) w = view->horizontalHeader()->defaultSectionSize();
        columns.push_back(c);
        widths.push_back(w);
        totalWidth += w;
    }
    const int rowHeight = std::max(1, view->verticalHeader()->defaultSectionSize());
    const int shownRows = pageRows > 0 ? pageRows : visibleRowCount(view);
    // The footer sits one blank row under a full page, at the same place on every page.
    const int footerRows = footer ? 2 : 0;
    const int rowCount = model->rowCount();
    const int top = firstRow > 0 ? firstRow - 1 : rowCount > 0 ? std::max(0, view->rowAt(0)) : 0;
    const int rows = std::clamp(rowCount - top, 0, shownRows);

    PrintedPage printed;
    printed.firstRow = rows > 0 ? top + 1 : 0;
    printed.rows = rows;
    printed.columns = static_cast<int>(columns.size());
    // Every page keeps the scale of a full one, so a short last page looks like the others.
    printed.sourceWidth = std::max(1, totalWidth);
    printed.sourceHeight = (shownRows + 1 + footerRows) * rowHeight;
    if (footer) printed.footer = footer->left + " | " + footer->right;
    printed.scale =
        scaleFor(scaling, QSize(printed.sourceWidth, printed.sourceHeight), page, resolution, view);
    if (columns.empty()) return printed;
    // A page that is filled top to bottom has width to spare: give some of it to the columns, so
    // that long titles fit, without spreading the table thin.
    if (scaling != 0 && totalWidth > 0) {
        double widen = std::min(maxWiden, page.width() / printed.scale / totalWidth);
        if (widen > 1.0) {
            totalWidth = 0;
            for (int& w : widths) {
                w = static_cast<int>(w * widen);
                totalWidth += w;
            }
            printed.sourceWidth = totalWidth;
        }
    }

    painter.setClipRect(page);
    double x0 = scaling != 0 ? (page.width() - printed.sourceWidth * printed.scale) / 2.0 : 0.0;
    painter.translate(x0, 0.0);
    painter.scale(printed.scale, printed.scale);

    // Pixel-sized fonts follow the painter's scale; point sizes would follow the printer's dpi.
    QFont font = view->font();
    font.setPixelSize(std::max(1, QFontInfo(view->font()).pixelSize()));
    QFont bold = font;
    bold.setBold(true);
    const QPen gridPen(QColor(160, 160, 160), 1.0);
    const int tableHeight = (rows + 1) * rowHeight;

    painter.fillRect(QRect(0, 0, totalWidth, rowHeight), QColor(225, 225, 225));
    painter.setFont(bold);
    QFontMetrics boldMetrics(bold);
    int x = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        QString label = model->headerData(columns[i], Qt::Horizontal, Qt::DisplayRole).toString();
        QRect cell(x + cellPadding, 0, widths[i] - 2 * cellPadding, rowHeight);
        painter.drawText(cell, Qt::AlignCenter, boldMetrics.elidedText(label, Qt::ElideRight, cell.width()));
        x += widths[i];
    }

    painter.setFont(font);
    QFontMetrics metrics(font);
    const int widest = std::max(1, metrics.maxWidth());
    for (int r = 0; r < rows; ++r) {
        int y = (r + 1) * rowHeight;
        x = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            QModelIndex index = model->index(top + r, columns[i]);
            QString text = model->data(index, Qt::DisplayRole).toString();
            QVariant align = model->data(index, Qt::TextAlignmentRole);
            int flags = align.isValid() ? align.toInt() : static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
            QRect cell(x + cellPadding, y, widths[i] - 2 * cellPadding, rowHeight);
            // Measuring every cell costs time; only a text that might not fit is measured.
            if (text.size() * widest > cell.width())
                text = metrics.elidedText(text, Qt::ElideRight, cell.width());
            painter.drawText(cell, flags, text);
            x += widths[i];
        }
    }

    if (footer) {
        QRect line(cellPadding, (shownRows + 2) * rowHeight, totalWidth - 2 * cellPadding, rowHeight);
        const QString right = qs(footer->right);
        const int rightWidth = metrics.horizontalAdvance(right);
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, right);
        QRect leftPart = line.adjusted(0, 0, -(rightWidth + 4 * cellPadding), 0);
        painter.drawText(
            leftPart, Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(qs(footer->left), Qt::ElideMiddle, std::max(0, leftPart.width())));
    }

    painter.setPen(gridPen);
    for (int r = 0; r <= rows + 1; ++r) painter.drawLine(0, r * rowHeight, totalWidth, r * rowHeight);
    x = 0;
    painter.drawLine(0, 0, 0, tableHeight);
    for (int w : widths) {
        x += w;
        painter.drawLine(x, 0, x, tableHeight);
    }
    return printed;
}

bool validFlag(int value) {
    return value == 0 || value == 1;
}

std::string describe(const QWidget* widget) {
    QString title = widget->window()->windowTitle();
    return title.isEmpty() ? std::string("Meltrix") : title.toStdString();
}

}  // namespace

void resetPrintState() {
    if (printState.job && printState.job->painter.isActive()) printState.job->painter.end();
    printState = PrintState{};
}

int SetPrintAttributeEx(int attribute, int value) {
    int i = indexOf(attribute);
    if (i < 0) return -1;
    const PrintAttributeDef& def = printAttributes[static_cast<size_t>(i)];
    if (value < def.minimum || value > def.maximum) return -2;
    printState.values[static_cast<size_t>(i)] = value;
    return 0;
}

int GetPrintAttribute(int attribute, int* value) {
    int i = indexOf(attribute);
    if (i < 0 || !value) return -1;
    *value = printState.values[static_cast<size_t>(i)];
    return 0;
}

int BeginPrintJob() {
    if (printState.job) return -1;
    printState.job = std::make_shared<PrintJob>();
    printState.pages.clear();
    return 0;
}

int EndPrintJob() {
    if (!printState.job) return 0;
    std::shared_ptr<PrintJob> job = std::move(printState.job);
    printState.job.reset();
    if (job->painter.isActive() && !job->painter.end() && job->result == 0) job->result = PRINT_ERR_OUTPUT;
    return job->result;
}

int PrintPanel(int panel, const std::string& fileName, int scaling, int scope, int confirm) {
    if (!detail::windowsReady()) return PRINT_ERR_NO_RUNTIME;
    QWidget* widget = qt::panelWidget(panel);
    if (!widget) return PRINT_ERR_NOT_FOUND;
    if (!validFlag(scaling) || !validFlag(scope) || !validFlag(confirm)) return PRINT_ERR_ARGUMENT;
    QRect area = widget->rect();
    if (scope == 0) {
        // The visible area: what of the window lies on its screen.
        if (QScreen* screen = widget->screen()) {
            QRect global(widget->mapToGlobal(QPoint(0, 0)), widget->size());
            area = global.intersected(screen->geometry()).translated(-global.topLeft());
        }
    }
    if (area.isEmpty()) return PRINT_ERR_NOTHING;
    QPixmap image = widget->grab(area);
    if (image.isNull()) return PRINT_ERR_NOTHING;
    return printPage(fileName, confirm, describe(widget),
                     [&](QPainter& painter, const QRect& page, int resolution) {
                         return drawImage(painter, page, resolution, image, scaling, widget);
                     });
}

int PrintCtrl(int panel, int control, const std::string& fileName, int scaling, int confirm) {
    if (!detail::windowsReady()) return PRINT_ERR_NO_RUNTIME;
    QWidget* widget = qt::widgetOf(panel, control);
    if (!widget) return PRINT_ERR_NOT_FOUND;
    if (auto* view = qobject_cast<QTableView*>(widget); view && view->model()) {
        return PrintTablePage(panel, control, 0, fileName, scaling, confirm, 0, nullptr);
    }
    if (!validFlag(scaling) || !validFlag(confirm)) return PRINT_ERR_ARGUMENT;
    if (widget->rect().isEmpty()) return PRINT_ERR_NOTHING;
    QPixmap image = GrabOnPaper(widget);
    return printPage(fileName, confirm, describe(widget),
                     [&](QPainter& painter, const QRect& page, int resolution) {
                         return drawImage(painter, page, resolution, image, scaling, widget);
                     });
}

int PrintTablePage(int panel, int control, int firstRow, const std::string& fileName, int scaling,
                   int confirm, int rows, const PageFooter* footer) {
    if (!detail::windowsReady()) return PRINT_ERR_NO_RUNTIME;
    auto* view = qobject_cast<QTableView*>(qt::widgetOf(panel, control));
    if (!view || !view->model()) return PRINT_ERR_NOT_FOUND;
    if (!validFlag(scaling) || !validFlag(confirm) || firstRow < 0 || rows < 0 || rows > 1000 ||
        (firstRow > 0 && firstRow > view->model()->rowCount())) {
        return PRINT_ERR_ARGUMENT;
    }
    return printPage(fileName, confirm, describe(view),
                     [&](QPainter& painter, const QRect& page, int resolution) {
                         return drawTable(painter, page, resolution, view, firstRow, scaling, rows, footer);
                     });
}

std::string GetUILErrorString(int code) {
    switch (code) {
        case 0:
            return "No error.";
        case PRINT_CANCELLED:
            return "Printing was cancelled.";
        case PRINT_ERR_NOT_FOUND:
            return "The window or control to print does not exist.";
        case PRINT_ERR_ARGUMENT:
            return "The print request is not valid.";
        case PRINT_ERR_NO_PRINTER:
            return "No printer is available.";
        case PRINT_ERR_OUTPUT:
            return "The printer or the print file could not be written.";
        case PRINT_ERR_NOTHING:
            return "Nothing of the window is visible to print.";
        case PRINT_ERR_NO_RUNTIME:
            return "The user interface is not running.";
        default:
            return "Unknown error " + std::to_string(code) + ".";
    }
}

}  // namespace ui
