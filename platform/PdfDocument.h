#pragma once
// A PDF document of text lines, a page of charts and one long table (QPdfWriter, vector text), and the
// SHA-256 of a file. Needs the toolkit to be running (the charts are drawn by an unshown chart
// object, on the user-interface thread), but no window; the pages themselves may be drawn on any
// thread. Pages: the lines, the charts, the table, the appendices, the closing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

struct PdfPrepared;

enum class PdfStyle { Title, Heading, Text, Pass, Fail, Small, Mono };

struct PdfLine {
    PdfStyle style = PdfStyle::Text;
    std::string text;
    std::string value;  // when set, a second column at a fixed tab
};

struct PdfCurve {
    std::string name;
    int colour = 0;  // 0xRRGGBB
    std::vector<double> values;
    std::vector<double> keys;  // its own times; empty: the chart's
};

// A limit drawn across a chart, and a stretch of time shaded behind its curves.
struct PdfLimit {
    double value = 0.0;
    int colour = 0;
};
struct PdfSpan {
    double from = 0.0;  // keys, as the chart's
    double to = 0.0;
    int colour = 0;
};

// One small chart of one quantity: its own value axis, captioned with the quantity and its unit.
struct PdfChartPanel {
    std::string label;  // "Air pressure (hPa)"
    std::vector<PdfCurve> curves;
    std::vector<PdfLimit> limits;
    std::vector<PdfSpan> shaded;
};

// The charts of a recording, one under the other on one page, over the same span of time.
struct PdfChart {
    std::string title;
    std::vector<double> keys;  // seconds since 1970-01-01, shown as UTC wall-clock time
    std::vector<PdfChartPanel> panels;
    int dateOrder = 2;  // as the settings number it: 2 Y-M-D, 1 D-M-Y, 0 M-D-Y
};

struct PdfTable {
    std::string title;
    std::vector<std::string> headers;
    int32_t rows = 0;
    std::vector<double> widths;  // relative column widths; empty: the records table's
    // Fills the cells of one row (0-based), one per header.
    std::function<void(int32_t row, std::vector<std::string>& cells)> row;
};

struct PdfDocument {
    std::string title;    // document title in the PDF's information
    std::string creator;  // the program and its version
    bool letter = false;  // Letter paper; A4 otherwise
    std::vector<PdfLine> lines;
    PdfChart chart;
    std::vector<PdfChart> moreCharts;  // each on a page of its own after the chart
    PdfTable table;
    std::vector<PdfTable> appendices;  // after the table, each from a new page
    std::vector<PdfLine> closing;      // a last page of its own (review and approval)
    std::string footer;                // left under every page
    std::string pageText;              // "Page %1 of %2"
    // The charts as drawn by PreparePdfDocument; the writer needs nothing else of the toolkit.
    std::shared_ptr<const PdfPrepared> prepared;
};

// Draws what only the user-interface thread may draw (the charts are widgets); call it there.
// Afterwards the document may be written on any thread, as long as nothing changes it.
void PreparePdfDocument(PdfDocument& document);

// Told of each page as it is drawn; returning false stops the writing.
using PdfProgress = std::function<bool(int page, int pages)>;

// Draws the document into the open descriptor `fd`, which stays open and is the caller's (saving
// goes through atomicfile::write); false with `error` set when it cannot be written, and with
// errno ECANCELED when `progress` stopped it. An unprepared document is prepared first, which
// only the user-interface thread may do.
bool WritePdfDocument(const PdfDocument& document, int fd, std::string* error,
                      const PdfProgress& progress = {});

// The paper the user's locale uses: true for Letter (the United States and Canada, and the other
// places whose locale measures in US units).
bool LocaleUsesLetter();

// Lower-case hexadecimal SHA-256 of a file's bytes; false with `error` set when it cannot be read.
bool FileSha256(const std::string& path, std::string* hex, std::string* error);

}  // namespace ui
