// Table operations on a QTableView over a model that owns one buffer per column, so a whole
// column is one copy and one dataChanged, and the view only ever formats the rows it shows.

#include "platform/Table.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLayout>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/QtAccess.h"

namespace ui {
namespace {

// A new model starts with this many Number columns; ensureColumn adds more when a write names a
// higher one.
constexpr int defaultColumns = 8;
constexpr int maxColumns = 64;
constexpr int maxRows = 1 << 22;  // far above any store; keeps a bad count from eating memory
// Digits after the decimal point, so 3.14159 shows as 3.1 until a column gets its own precision.
constexpr int defaultPrecision = 1;
// An empty cell must be found with std::isnan, because NaN compares unequal even to itself.
constexpr double emptyNumber = std::numeric_limits<double>::quiet_NaN();
// Rows inserted ahead of their values show nothing, not a record number 0.
constexpr int32_t emptyInteger = std::numeric_limits<int32_t>::min();

using qt::qs;

// Rule for every change here: in each column only the buffer that matches its kind holds rows_
// entries, and the other two stay empty. Readers index that buffer without further checks, so
// inserts, removals and conversions must keep its length equal to rows_.
class ColumnModel : public QAbstractTableModel {
  public:
    enum class Kind { Number, Integer, Text };

    explicit ColumnModel(QObject* parent) : QAbstractTableModel(parent), columns_(defaultColumns) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : rows_;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rows_ || index.column() >= columnCount()) return {};
        const Column& c = columns_[static_cast<size_t>(index.column())];
        if (role == Qt::DisplayRole) return shown(c, static_cast<size_t>(index.row()));
        if (role == Qt::TextAlignmentRole) {
            return static_cast<int>((c.kind == Kind::Text ? Qt::AlignHCenter : Qt::AlignRight) |
                                    Qt::AlignVCenter);
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        // Row numbers count from 1, as the callers' rows do.
        if (orientation == Qt::Vertical) return section + 1;
        if (section < 0 || section >= columnCount()) return {};
        return columns_[static_cast<size_t>(section)].label;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    bool insertAt(int before, int count) {
        // before == rows_ is allowed and appends. The limit is tested by subtraction, so a huge
        // count cannot overflow the sum: with 4,194,300 rows there is room for 4 more.
        if (count <= 0 || before < 0 || before > rows_ || count > maxRows - rows_) return false;
        // Qt wants the last new row inclusive: 3 rows before index 5 are announced as 5 to 7.
        beginInsertRows(QModelIndex(), before, before + count - 1);
        // Only the buffer in use may grow. The others are empty, so begin() + before would point
        // outside them.
        for (Column& c : columns_) {
            switch (c.kind) {
                case Kind::Number:
                    c.numbers.insert(c.numbers.begin() + before, static_cast<size_t>(count), emptyNumber);
                    break;
                case Kind::Integer:
                    c.ints.insert(c.ints.begin() + before, static_cast<size_t>(count), emptyInteger);
                    break;
                case Kind::Text:
                    c.texts.insert(c.texts.begin() + before, static_cast<size_t>(count), std::string());
                    break;
            }
        }
        rows_ += count;
        endInsertRows();
        return true;
    }

    bool removeAt(int first, int count) {
        if (first < 0 || first >= rows_ || count <= 0) return false;
        // A count past the end is cut to what is left: with 10 rows, first 7 and count 100 remove
        // 3.
        count = std::min(count, rows_ - first);
        // Emptying the table is a model reset instead of a row removal. Columns keep their kind,
        // label and precision, and clear() keeps the buffers' capacity for the next fill.
        if (first == 0 && count == rows_) {
            beginResetModel();
            for (Column& c : columns_) {
                c.numbers.clear();
                c.ints.clear();
                c.texts.clear();
            }
            rows_ = 0;
            endResetModel();
            return true;
        }
        beginRemoveRows(QModelIndex(), first, first + count - 1);
        for (Column& c : columns_) {
            auto erase = [first, count](auto& v) {
                // The two buffers that do not match the column's kind are empty and must be
                // skipped, since first would lie outside them.
                if (!v.empty()) v.erase(v.begin() + first, v.begin() + first + count);
            };
            erase(c.numbers);
            erase(c.ints);
            erase(c.texts);
        }
        rows_ -= count;
        endRemoveRows();
        return true;
    }

    // Column index is 0-based here; grows the model up to maxColumns.
    bool ensureColumn(int column) {
        if (column < 0 || column >= maxColumns) return false;
        if (column < columnCount()) return true;
        // Every missing column up to the wanted one is added, not just that one: asking for index
        // 10 in a model of 8 adds 8, 9 and 10.
        int first = columnCount();
        beginInsertColumns(QModelIndex(), first, column);
        while (columnCount() <= column) {
            Column c;
            // A new column is of kind Number, so its number buffer must have one empty entry per
            // existing row at once.
            c.numbers.assign(static_cast<size_t>(rows_), emptyNumber);
            columns_.push_back(std::move(c));
        }
        endInsertColumns();
        return true;
    }

    // Checks rows in full but the column only for being non-negative; callers test its upper end
    // or grow the model first. firstRow <= rows_ comes before the subtraction, so that cannot go
    // negative. With 10 rows, firstRow 8 takes a count of 2 but not 3, and a count of 0 passes
    // even at firstRow 10.
    bool validRange(int column, int firstRow, int count) const {
        return column >= 0 && firstRow >= 0 && count >= 0 && firstRow <= rows_ && count <= rows_ - firstRow;
    }

    // The order matters: the column must exist before it is looked up, the range must hold before
    // anything is written, and convert must run before fill, because only then does the buffer of
    // the new kind have rows_ entries. fill has to write into that buffer and no other.
    template <typename Fill>
    bool writeRange(int column, int firstRow, int count, Kind kind, Fill fill) {
        if (!ensureColumn(column) || !validRange(column, firstRow, count)) return false;
        Column& c = columns_[static_cast<size_t>(column)];
        convert(c, kind);
        fill(c);
        // With a count of 0 the last index would lie before the first, so no signal is sent.
        if (count > 0) emit dataChanged(index(firstRow, column), index(firstRow + count - 1, column));
        return true;
    }

    // Unlike the other writers, this one keeps the column's kind and fits the value to it: 2.6
    // goes into an Integer column as 3, and into a Text column as "2.6" at precision 1.
    bool writeNumber(int row, int column, double value) {
        if (!ensureColumn(column) || !validRange(column, row, 1)) return false;
        Column& c = columns_[static_cast<size_t>(column)];
        size_t r = static_cast<size_t>(row);
        switch (c.kind) {
            case Kind::Number:
                c.numbers[r] = value;
                break;
            case Kind::Integer:
                c.ints[r] = toInt(value);
                break;
            case Kind::Text:
                c.texts[r] = format(value, c.precision).toStdString();
                break;
        }
        emit dataChanged(index(row, column), index(row, column));
        return true;
    }

    // One text cell turns the whole column into Text; its other cells keep the text they showed
    // before.
    bool writeText(int row, int column, const std::string& value) {
        if (!ensureColumn(column) || !validRange(column, row, 1)) return false;
        Column& c = columns_[static_cast<size_t>(column)];
        convert(c, Kind::Text);
        c.texts[static_cast<size_t>(row)] = value;
        emit dataChanged(index(row, column), index(row, column));
        return true;
    }

    // Gives the text as displayed, so 3.14159 at precision 1 comes back as "3.1" and an empty cell
    // as an empty string. Reading never adds columns.
    bool cellText(int row, int column, std::string* out) const {
        if (column < 0 || column >= columnCount() || !validRange(column, row, 1)) return false;
        *out = shown(columns_[static_cast<size_t>(column)], static_cast<size_t>(row)).toStdString();
        return true;
    }

    bool setLabel(int column, const QString& label) {
        if (!ensureColumn(column)) return false;
        columns_[static_cast<size_t>(column)].label = label;
        emit headerDataChanged(Qt::Horizontal, column, column);
        return true;
    }
    QString label(int column) const {
        return column >= 0 && column < columnCount() ? columns_[static_cast<size_t>(column)].label
                                                     : QString();
    }

    // The decimals are checked first, so a refused precision adds no column. Stored numbers keep
    // all their digits and only their text changes, which is why the whole column is announced. In
    // a Text column the setting affects only numbers written later.
    bool setPrecision(int column, int decimals) {
        if (decimals < 0 || decimals > 15 || !ensureColumn(column)) return false;
        columns_[static_cast<size_t>(column)].precision = decimals;
        if (rows_ > 0) emit dataChanged(index(0, column), index(rows_ - 1, column));
        return true;
    }

    // Direct buffer access for the bulk writers.
    std::vector<int32_t>& ints(int column) { return columns_[static_cast<size_t>(column)].ints; }
    std::vector<double>& numbers(int column) { return columns_[static_cast<size_t>(column)].numbers; }
    std::vector<std::string>& texts(int column) { return columns_[static_cast<size_t>(column)].texts; }

  private:
    // kind says which of the three buffers is in use; it may change only together with them, in
    // convert.
    struct Column {
        Kind kind = Kind::Number;
        std::vector<double> numbers;  // NaN: empty cell
        std::vector<int32_t> ints;
        std::vector<std::string> texts;
        int precision = defaultPrecision;
        QString label;
    };

    static QString format(double value, int precision) {
        if (std::isnan(value)) return QString();
        return QString::number(value, 'f', precision);  // QString::number never uses a locale
    }
    // Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. NaN becomes an empty cell,
    // and an infinity becomes 0.
    static int32_t toInt(double value) {
        if (std::isnan(value)) return emptyInteger;
        if (!std::isfinite(value)) return 0;
        double r = std::round(value);
        // The lowest int32 marks an empty cell, so a real value stops one above it: -3e9 is stored
        // as -2147483647. Both limits are applied before the cast, which is undefined for values
        // out of range.
        if (r <= emptyInteger) return emptyInteger + 1;
        if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
        return static_cast<int32_t>(r);
    }

    // The one place that turns a cell into text, shared by painting, cellText and the conversion
    // to Text, so all three agree.
    QString shown(const Column& c, size_t row) const {
        switch (c.kind) {
            case Kind::Number:
                return format(c.numbers[row], c.precision);
            case Kind::Integer:
                return c.ints[row] == emptyInteger ? QString() : QString::number(c.ints[row]);
            case Kind::Text:
                return qs(c.texts[row]);
        }
        return {};
    }

    // A column holds one kind of value; a write of another kind converts what is there.
    void convert(Column& c, Kind kind) {
        if (c.kind == kind) return;
        size_t n = static_cast<size_t>(rows_);
        switch (kind) {
            case Kind::Number:
                // Starts out blank and then copies only from integers. Text is not parsed, so a
                // Text column that becomes Number loses its contents.
                c.numbers.assign(n, emptyNumber);
                if (c.kind == Kind::Integer) {
                    for (size_t i = 0; i < n; ++i)
                        c.numbers[i] = c.ints[i] == emptyInteger ? emptyNumber : c.ints[i];
                }
                break;
            case Kind::Integer:
                c.ints.assign(n, emptyInteger);
                // Fractions are rounded away here, and a later change back to Number does not
                // restore them. Text cells become empty.
                if (c.kind == Kind::Number) {
                    for (size_t i = 0; i < n; ++i) c.ints[i] = toInt(c.numbers[i]);
                }
                break;
            case Kind::Text:
                c.texts.assign(n, std::string());
                // shown picks the buffer by c.kind, so the kind must still be the old one here.
                // The digits are fixed by the precision at this moment: 3.14159 becomes "3.1", and
                // a higher precision set later cannot bring the rest back.
                for (size_t i = 0; i < n; ++i) c.texts[i] = shown(c, i).toStdString();
                break;
        }
        // Swapping with an empty vector gives the memory back, where clear() would keep the
        // capacity.
        if (kind != Kind::Number) std::vector<double>().swap(c.numbers);
        if (kind != Kind::Integer) std::vector<int32_t>().swap(c.ints);
        if (kind != Kind::Text) std::vector<std::string>().swap(c.texts);
        // Set last, because the loops above need the old kind to read the old values.
        c.kind = kind;
    }

    int rows_ = 0;
    std::vector<Column> columns_;
};

// The cast gives null for a widget of another type, which the table functions report as -1 or as
// an empty result.
QTableView* viewOf(int panel, int control) {
    return qobject_cast<QTableView*>(qt::widgetOf(panel, control));
}

// Spreads a wider window over the shown columns, in proportion to their natural widths; a
// narrower one keeps the natural widths and scrolls. Widths are set, never measured from the
// contents, so a 32,400-row table stays as fast as with fixed widths.
class ColumnFitter : public QObject {
  public:
    ColumnFitter(QTableView* view, int firstWidth, int otherWidth)
        : QObject(view), view_(view), firstWidth_(firstWidth), otherWidth_(otherWidth) {
        // The viewport is watched, not the view, because its width is the space the columns really
        // have. The view is the parent and deletes this object.
        view->viewport()->installEventFilter(this);
    }

    // The class has no Q_OBJECT macro, so the child is found with dynamic_cast, not qobject_cast.
    static ColumnFitter* of(QTableView* view) {
        for (QObject* child : view->children()) {
            if (auto* fitter = dynamic_cast<ColumnFitter*>(child)) return fitter;
        }
        return nullptr;
    }

    // Widths of 80, 110 and 110 make 300; in a viewport of 400 they are cut to 106, 146 and 146,
    // which is 398, and the last column gets the missing 2 pixels.
    void fit() {
        const int columns = view_->model() ? view_->model()->columnCount() : 0;
        int natural = 0;
        for (int c = 0; c < columns; ++c) {
            if (!view_->isColumnHidden(c)) natural += naturalWidth(c);
        }
        const int available = view_->viewport()->width();
        // No model or no shown column leaves nothing to divide by.
        if (natural <= 0) return;
        const double widen = available > natural ? static_cast<double>(available) / natural : 1.0;
        int used = 0;
        int last = -1;
        for (int c = 0; c < columns; ++c) {
            if (view_->isColumnHidden(c)) continue;
            const int w = static_cast<int>(naturalWidth(c) * widen);
            view_->setColumnWidth(c, w);
            used += w;
            last = c;
        }
        // Rounding leaves a few pixels: the last column takes them.
        if (widen > 1.0 && last >= 0 && used < available) {
            view_->setColumnWidth(last, view_->columnWidth(last) + available - used);
        }
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // A view being torn down is no QTableView any more: leave it alone.
        if (event->type() == QEvent::Resize && qobject_cast<QTableView*>(static_cast<QObject*>(view_))) fit();
        // The event is passed on, since the viewport still has to handle its own resize.
        return false;
    }

  private:
    // Wide enough for the numbers, and for the column's name, so no name is cut.
    int naturalWidth(int column) const {
        const int numbers = column == 0 ? firstWidth_ : otherWidth_;
        const QString name = view_->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        const QFontMetrics metrics(view_->horizontalHeader()->font());
        // The name gets two average characters and 8 pixels of room: a name of 120 pixels with
        // 7-pixel characters needs 142, which beats a number width of 110.
        return std::max(numbers, metrics.horizontalAdvance(name) + 2 * metrics.averageCharWidth() + 8);
    }

    QTableView* view_;
    int firstWidth_;
    int otherWidth_;
};

int rowHeightOf(QTableView* view) {
    return view->fontMetrics().height() + 6;
}

// The model is put on the view on first use, together with the view settings that keep a
// 32,400-row table fast: fixed row heights and column widths chosen once.
ColumnModel* modelOf(int panel, int control, QTableView** viewOut = nullptr) {
    QTableView* view = viewOf(panel, control);
    if (!view) return nullptr;
    // Set before the early return below, so callers get the view on later calls too, not just the
    // first.
    if (viewOut) *viewOut = view;
    if (auto* m = dynamic_cast<ColumnModel*>(view->model())) return m;
    // The view is the parent, so the model is deleted with it.
    auto* model = new ColumnModel(view);
    view->setModel(model);
    QHeaderView* rowsHeader = view->verticalHeader();
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
    rowsHeader->setDefaultSectionSize(rowHeightOf(view));
    // Even hidden, this header still decides the row heights, and SetTableVisibleRows reads its
    // section size.
    rowsHeader->hide();
    QHeaderView* columnsHeader = view->horizontalHeader();
    // The user can drag the columns, but the next fit sets the widths again.
    columnsHeader->setSectionResizeMode(QHeaderView::Interactive);
    // Widths are counted in digits of the view's font, 8 for the first column and 11 for the
    // others, so they follow the font size.
    int digit = view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    columnsHeader->setDefaultSectionSize(digit * 11);
    view->setColumnWidth(0, digit * 8);
    (new ColumnFitter(view, digit * 8, digit * 11))->fit();
    view->setWordWrap(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    return model;
}

// A range of numbers into the column buffer `buffer` of the column's new `kind`.
template <typename Value, typename Buffer>
int writeValues(int panel, int control, int column, int firstRow, const Value* values, int count,
                ColumnModel::Kind kind, Buffer buffer) {
    ColumnModel* m = modelOf(panel, control);
    if (!m) return -1;
    // A null pointer is accepted only when there is nothing to copy; a negative count is refused
    // later by validRange.
    if (count > 0 && !values) return -2;
    const int c = column - 1;
    const int r = firstRow - 1;
    // The buffer is looked up inside the callback, after writeRange has converted the column;
    // before that it may be empty. The callback takes auto& because Column is private to the
    // model.
    const bool ok = m->writeRange(
        c, r, count, kind, [&](auto&) { std::copy(values, values + count, (m->*buffer)(c).begin() + r); });
    return ok ? 0 : -2;
}

}  // namespace

// Result codes of the int functions here: 0 for done, -1 when the control is no table or a needed
// output pointer is null, -2 when the arguments are refused. beforeRow 1 inserts at the top, and
// both -1 and one past the last row append.
int InsertTableRows(int panel, int control, int beforeRow, int count) {
    ColumnModel* m = modelOf(panel, control);
    if (!m) return -1;
    int before = beforeRow == -1 ? m->rowCount() : beforeRow - 1;
    return m->insertAt(before, count) ? 0 : -2;
}

int DeleteTableRows(int panel, int control, int firstRow, int count) {
    ColumnModel* m = modelOf(panel, control);
    if (!m) return -1;
    // Clearing an empty table counts as done; removeAt would refuse it because no first row
    // exists.
    if (m->rowCount() == 0 && count == -1) return 0;
    // A count of -1 reaches from firstRow to the end: with 10 rows and firstRow 4 that is 7 rows.
    int n = count == -1 ? m->rowCount() - (firstRow - 1) : count;
    return m->removeAt(firstRow - 1, n) ? 0 : -2;
}

int GetNumTableRows(int panel, int control, int* rows) {
    ColumnModel* m = modelOf(panel, control);
    if (!m || !rows) return -1;
    *rows = m->rowCount();
    return 0;
}

int SetTableCellVal(int panel, int control, int row, int column, double value) {
    ColumnModel* m = modelOf(panel, control);
    if (!m) return -1;
    return m->writeNumber(row - 1, column - 1, value) ? 0 : -2;
}

int SetTableCellVal(int panel, int control, int row, int column, const std::string& value) {
    ColumnModel* m = modelOf(panel, control);
    if (!m) return -1;
    return m->writeText(row - 1, column - 1, value) ? 0 : -2;
}

int GetTableCellVal(int panel, int control, int row, int column, std::string* shown) {
    ColumnModel* m = modelOf(panel, control);
    if (!m || !shown) return -1;
    return m->cellText(row - 1, column - 1, shown) ? 0 : -2;
}

// Makes the column Integer, converting what it held outside the written rows as well.
int SetTableCellRangeVals(int panel, int control, int column, int firstRow, const int32_t* values,
                          int count) {
    return writeValues(panel, control, column, firstRow, values, count, ColumnModel::Kind::Integer,
                       &ColumnModel::ints);
}

// The floats are stored as doubles, which hold each of them exactly.
int SetTableCellRangeVals(int panel, int control, int column, int firstRow, const float* values, int count) {
    return writeValues(panel, control, column, firstRow, values, count, ColumnModel::Kind::Number,
                       &ColumnModel::numbers);
}

int SetTableCellRangeVals(int panel, int control, int column, int firstRow,
                          const std::vector<std::string>& values) {
    ColumnModel* m = modelOf(panel, control);
    if (!m) return -1;
    int c = column - 1;
    int r = firstRow - 1;
    // The clamp keeps the size within int before the cast; writeRange then checks it against the
    // rows present.
    int count = static_cast<int>(std::min<size_t>(values.size(), static_cast<size_t>(maxRows)));
    bool ok = m->writeRange(c, r, count, ColumnModel::Kind::Text, [&](auto&) {
        std::copy(values.begin(), values.begin() + count, m->texts(c).begin() + r);
    });
    return ok ? 0 : -2;
}

int SetTableColumnLabel(int panel, int control, int column, const std::string& label) {
    QTableView* view = nullptr;
    ColumnModel* m = modelOf(panel, control, &view);
    if (!m) return -1;
    const QString text = qs(label);
    // Unchanged (every chart redraw sets them): no new header, no refit of the columns.
    if (column >= 1 && column <= m->columnCount() && m->label(column - 1) == text) return 0;
    if (!m->setLabel(column - 1, text)) return -2;
    // A column is at least as wide as its name, so a new label can change the share of every
    // column.
    if (ColumnFitter* fitter = ColumnFitter::of(view)) fitter->fit();
    return 0;
}

// An unknown table or column gives an empty string, just as a column without a label does.
std::string GetTableColumnLabel(int panel, int control, int column) {
    ColumnModel* m = modelOf(panel, control);
    return m ? m->label(column - 1).toStdString() : std::string();
}

int SetTableColumnPrecision(int panel, int control, int column, int decimals) {
    ColumnModel* m = modelOf(panel, control);
    if (!m) return -1;
    return m->setPrecision(column - 1, decimals) ? 0 : -2;
}

int SetTableVisibleColumns(int panel, int control, int columns) {
    QTableView* view = nullptr;
    ColumnModel* m = modelOf(panel, control, &view);
    if (!m) return -1;
    // Missing columns are created, so asking for 10 in a new table works; 0 skips that step and
    // hides them all.
    if (columns < 0 || (columns > 0 && !m->ensureColumn(columns - 1))) return -2;
    for (int c = 0; c < m->columnCount(); ++c) view->setColumnHidden(c, c >= columns);
    if (ColumnFitter* fitter = ColumnFitter::of(view)) fitter->fit();
    return 0;
}

int SetTableVisibleRows(int panel, int control, int rows) {
    QTableView* view = nullptr;
    ColumnModel* m = modelOf(panel, control, &view);
    if (!m) return -1;
    if (rows <= 0 || rows > 1000) return -2;
    QHeaderView* header = view->horizontalHeader();
    // The size hint covers a header that has not been laid out yet and is still too low.
    int headerHeight = header->isHidden() ? 0 : std::max(header->height(), header->sizeHint().height());
    // The bar's own flag says nothing while its container is hidden; ask about the whole chain.
    QScrollBar* bar = view->horizontalScrollBar();
    const bool barShown =
        view->isVisible() ? bar->isVisible() : view->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    const int scrollBar = barShown ? bar->sizeHint().height() : 0;
    // With a frame of 1, a header of 24 and 10 rows of 20 pixels this gives 2 + 24 + 200 = 226,
    // plus the scroll bar if it shows.
    int height = 2 * view->frameWidth() + headerHeight + rows * view->verticalHeader()->defaultSectionSize() +
                 scrollBar;
    QWidget* window = view->window();
    // Without a surrounding layout nothing else has to move, so the view alone is resized.
    if (!window || window == view || !window->layout()) {
        view->resize(view->width(), height);
        return 0;
    }
    // Pin the height while the window fits itself around it, then let go, so that the user can
    // still resize the window afterwards.
    const int minimum = view->minimumHeight();
    // Both limits are saved because setFixedHeight overwrites them.
    const int maximum = view->maximumHeight();
    view->setFixedHeight(height);
    // The layout must take in the pinned height first, or the window's size hint below would still
    // be the old one.
    window->layout()->activate();
    window->resize(window->width(), window->sizeHint().height());
    window->layout()->activate();
    view->setMinimumHeight(minimum);
    view->setMaximumHeight(maximum);
    window->layout()->activate();
    return 0;
}

int SetTableTopRow(int panel, int control, int row) {
    QTableView* view = nullptr;
    ColumnModel* m = modelOf(panel, control, &view);
    if (!m) return -1;
    // Also refuses every row of an empty table, so the index below always exists.
    if (row < 1 || row > m->rowCount()) return -2;
    view->scrollTo(m->index(row - 1, 0), QAbstractItemView::PositionAtTop);
    return 0;
}

std::vector<int> GetTableSelectedRows(int panel, int control) {
    QTableView* view = nullptr;
    if (!modelOf(panel, control, &view) || !view->selectionModel()) return {};
    // Ranges, not indexes: selecting all of 32,400 rows must not list a quarter million cells.
    std::vector<int> rows;
    for (const QItemSelectionRange& range : view->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row + 1);
    }
    // Ranges can share rows: index ranges 2 to 4 and 4 to 5 give 3, 4, 5, 5, 6, and unique removes
    // the second 5 only because sorting has put equal rows side by side.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

std::vector<int> GetTableShownColumns(int panel, int control) {
    QTableView* view = nullptr;
    ColumnModel* m = modelOf(panel, control, &view);
    if (!m) return {};
    std::vector<int> columns;
    for (int c = 0; c < m->columnCount(); ++c) {
        if (!view->isColumnHidden(c)) columns.push_back(c + 1);
    }
    return columns;
}

}  // namespace ui
