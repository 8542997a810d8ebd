#pragma once
// The comparison window: many curves on one time axis (zoom, pan, a cursor line), a list that is
// the legend (colour, on/off, a position label to type, the reading at the cursor with its time),
// the period and limit fields and the buttons. What the buttons do is the program's, through the
// hooks; this file only shows what it is given. One window at a time.

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace ui {

// A curve's points, with the lowest and highest value of every block of 8, 16, 32 ... of them,
// summed up once: a range is cut for drawing from the blocks, at a cost that follows the pixel
// columns rather than the records. Keys ascend.
class CurveLevels {
  public:
    void assign(std::vector<double> keys, std::vector<double> values);
    // The points that draw [lower, upper] at `columns` pixel columns (a key's column is
    // floor((key - lower) * (columns / (upper - lower))), the drawing's own arithmetic), and the neighbour
    // just outside either end so the line runs to the edges. While the range holds few points, all of them;
    // else each column's lowest and highest point in their order, then a NaN where the column holds a missing
    // value. What is drawn is what drawing every point would draw: no extreme is left out.
    // Only the columns [fromColumn, toColumn) when given (a pan draws only those it uncovers):
    // the same points there as the whole cut, with the neighbours just outside them.
    void cut(double lower, double upper, int columns, std::vector<double>* keys, std::vector<double>* values,
             int fromColumn = 0, int toColumn = std::numeric_limits<int>::max()) const;

  private:
    struct Block {
        double key = 0.0, lastKey = 0.0;  // the first and the last point's
        // Where the block holds no number, low and high stand beyond every number and lowAt and
        // highAt are `none`: merging blocks needs no test for it.
        double low = std::numeric_limits<double>::infinity(), lowKey = 0.0;
        double high = -std::numeric_limits<double>::infinity(), highKey = 0.0;
        uint32_t lowAt = none, highAt = none;
        bool gap = false;  // a missing value
    };
    static constexpr uint32_t none = 0xffffffffu;
    static void mergeInto(Block& into, const Block& b);
    static constexpr std::size_t firstShift = 3;
    static constexpr std::size_t firstBlock = std::size_t{1} << firstShift;
    std::vector<double> keys_, values_;
    std::vector<std::vector<Block>> levels_;  // levels_[L] sums up blocks of firstBlock << L points
};

struct CompareCurve {
    std::string label;   // the position label, editable in the list
    std::string logger;  // identifier and model, as the list shows them
    int colour = 0;      // 0xRRGGBB
    bool visible = true;
    std::vector<double> keys;  // seconds since 1970-01-01, shown as UTC wall-clock time
    std::vector<double> values;
};

struct CompareTexts {
    std::string title;
    std::string addFiles, addArchive, remove, exportCsv, report, close;
    std::string quantity;                 // the caption of the quantity choice
    std::vector<std::string> quantities;  // the choice's items
    std::string low, high;                // limit field captions
    std::string markStable, wholeOverlap;
    std::vector<std::string> columns;  // shown, position, logger, reading, record time
    std::string empty;                 // said on the chart while it holds no curve
};

struct CompareHooks {
    std::function<void()> addFiles, addArchive, exportCsv, report, wholeOverlap;
    std::function<void(int row)> remove;
    std::function<void(int index)> quantityChosen;
    std::function<void(int row, const std::string& label)> labelEdited;
    std::function<void(int row, bool visible)> visibilityChanged;
    std::function<void(const std::string& low, const std::string& high)> limitsEdited;
    std::function<void(double from, double to)> markStable;  // the keys of the range in view
    std::function<void(double key)> cursorMoved;
};

// Shows (or raises) the window with these texts and hooks.
void ShowCompareWindow(const CompareTexts& texts, CompareHooks hooks);
bool CompareWindowShown();
void CloseCompareWindow();

// Replaces every curve; the view takes in all of them when `rescale`.
void SetCompareCurves(const std::vector<CompareCurve>& curves, int dateOrder, const std::string& axisLabel,
                      bool rescale);
void SetCompareQuantity(int index);
// Limit lines across the chart (none when `has...` is false) and the period shaded behind the curves.
void SetCompareLimits(bool hasLow, double low, bool hasHigh, double high);
void SetComparePeriod(bool shown, double from, double to);
// The list's reading and record time per row, and the figures line under the chart.
void SetCompareReadout(const std::vector<std::string>& readings, const std::vector<std::string>& times);
void SetCompareSummary(const std::string& text);
// Says `text` in the figures line at once, painted before the call returns: for long work on
// this thread (many files read), where no event loop runs until it ends.
void ShowCompareProgress(const std::string& text);
// Where the cursor line stands (a key), and moving it as the user would (raises cursorMoved).
double CompareCursor();
void MoveCompareCursor(double key);

// As the user would (tests, benchmarks): pan by a fraction of the range in view, zoom by a
// factor about its centre (each replots at once), and what the list shows.
void PanCompareChart(double fraction);
void ZoomCompareChart(double factor);
void ReplotCompareChart();
void CompareVisibleRange(double* from, double* to);
int CompareRows();
std::string CompareCell(int row, int column);
void EditCompareLabel(int row, const std::string& label);
void SetCompareRowShown(int row, bool shown);
enum CompareButton : int {
    COMPARE_ADD_FILES,
    COMPARE_ADD_ARCHIVE,
    COMPARE_REMOVE,
    COMPARE_MARK_STABLE,
    COMPARE_WHOLE_OVERLAP,
    COMPARE_EXPORT,
    COMPARE_REPORT,
    COMPARE_CLOSE
};
void PressCompareButton(int button);
void SelectCompareRow(int row);
void ChooseCompareQuantity(int index);
void TypeCompareLimits(const std::string& low, const std::string& high);
// The data files to add, several at once (the file dialog's multiple choice); none when cancelled.
// Answered by the pop-up responder when one is installed (a path per line).
std::vector<std::string> ChooseCompareFiles(const std::string& folder, const std::string& title);
// The window, for screenshots.
void* CompareWindowWidget();

}  // namespace ui
