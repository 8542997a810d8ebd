#include "layout/TextGrid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "layout/ReadableColour.h"

namespace {
constexpr int padding = 1;

int widthOf(const QStaticText& text) {
    return static_cast<int>(std::ceil(text.size().width())) + 2 * padding;
}

// One cell as a screen reader sees it: its words, or what it says in full where the panel gave
// that (the channel, the figure, the value with its unit). It looks its grid up each time it is
// asked, so new numbers need no new interface.
class TextGridCellAccessible : public QAccessibleInterface {
  public:
    TextGridCellAccessible(TextGrid* grid, qsizetype index) : grid_(grid), index_(index) {}
    bool isValid() const override { return grid_ && index_ < grid_->cellCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(grid_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        qsizetype row = 0, cell = 0;
        if (!grid_ || !grid_->cellAt(index_, &row, &cell)) return {};
        const TextGrid::Cell& c = grid_->rows()[row].cells[cell];
        if (t == QAccessible::Name) return c.spoken.isEmpty() ? c.text : c.spoken;
        if (t == QAccessible::Value) return c.text;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        qsizetype row = 0, cell = 0;
        if (!grid_ || !grid_->cellAt(index_, &row, &cell)) return {};
        const QRect area = grid_->cellArea(row, cell);
        return QRect(grid_->mapToGlobal(area.topLeft()), area.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = !grid_ || !grid_->isVisible();
        return state;
    }

  private:
    QPointer<TextGrid> grid_;
    qsizetype index_;
};

// The grid: a list of its cells. The cells' interfaces are kept by the toolkit's cache and
// dropped with the grid.
class TextGridAccessible : public QAccessibleWidget {
  public:
    explicit TextGridAccessible(TextGrid* grid) : QAccessibleWidget(grid, QAccessible::List) {}
    ~TextGridAccessible() override {
        for (QAccessible::Id id : std::as_const(cells_)) QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return static_cast<int>(grid()->cellCount()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        while (cells_.size() <= index) {
            auto* cell = new TextGridCellAccessible(grid(), cells_.size());
            cells_.push_back(QAccessible::registerAccessibleInterface(cell));
        }
        return QAccessible::accessibleInterface(cells_[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (qsizetype i = 0; i < cells_.size(); ++i) {
            if (QAccessible::accessibleInterface(cells_[i]) == child) return static_cast<int>(i);
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* cell = child(i);
            if (cell && cell->rect().contains(x, y)) return cell;
        }
        return nullptr;
    }

  private:
    TextGrid* grid() const { return static_cast<TextGrid*>(widget()); }
    mutable QList<QAccessible::Id> cells_;
};

QAccessibleInterface* textGridAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("TextGrid") && object && object->isWidgetType()) {
        if (auto* grid = qobject_cast<TextGrid*>(object)) return new TextGridAccessible(grid);
    }
    return nullptr;
}
}  // namespace

TextGrid::TextGrid(QWidget* parent) : QFrame(parent) {
    static std::once_flag factory;
    std::call_once(factory, [] { QAccessible::installFactory(&textGridAccessible); });
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Painting its own background spares the panel behind a repaint for every change.
    setAutoFillBackground(true);
    measure();
}

void TextGrid::setRows(const QList<Row>& rows) {
    if (rows == rows_) return;
    const QList<Row> old = std::exchange(rows_, rows);
    if (QAccessible::isActive()) {
        // A screen reader asks again for cells that came or went, and for the words of the others.
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    const QSize before = hint_;
    const QList<int> columnsBefore = columns_;
    shapeAll(old);
    measure();
    if (hint_ != before) updateGeometry();
    // Not QList's ==: on two empty lists it hands null pointers to memcmp.
    const bool columnsMoved = columns_.size() != columnsBefore.size() ||
                              !std::equal(columns_.cbegin(), columns_.cend(), columnsBefore.cbegin());
    if (hint_ != before || columnsMoved || old.size() != rows_.size()) {
        update();
        return;
    }
    // Most cells of a live panel stay as they were: only the changed ones are painted again.
    for (qsizetype r = 0; r < rows_.size(); ++r) {
        if (rows_[r] == old[r]) continue;
        if (rows_[r].cells.size() != old[r].cells.size() || rows_[r].flow != old[r].flow) {
            const QRect area = contentsRect();
            update(
                QRect(area.left(), area.top() + static_cast<int>(r) * rowHeight_, area.width(), rowHeight_));
            continue;
        }
        for (qsizetype c = 0; c < rows_[r].cells.size(); ++c) {
            if (!(rows_[r].cells[c] == old[r].cells[c])) update(cellRect(r, c));
        }
    }
}

// Where a cell is painted: its columns' room, or in a flow row all from its start to the end.
QRect TextGrid::cellRect(qsizetype r, qsizetype c) const {
    const QRect area = contentsRect();
    const Row& row = rows_[r];
    const int y = area.top() + static_cast<int>(r) * rowHeight_;
    int x = area.left();
    int column = 0;
    for (qsizetype k = 0; k <= c; ++k) {
        int room = widthOf(shaped_[r][k]);
        if (!row.flow) {
            const int span = std::max(1, row.cells[k].span);
            room = (span - 1) * gap_;
            for (int j = column; j < column + span && j < columns_.size(); ++j) room += columns_[j];
            column += span;
        }
        if (k == c)
            return row.flow ? QRect(x, y, area.right() - x + 1, rowHeight_) : QRect(x, y, room, rowHeight_);
        x += row.flow ? room + 2 * gap_ : room + gap_;
    }
    return {};
}

QString TextGrid::plainText() const {
    QStringList lines;
    for (const Row& row : rows_) {
        QStringList cells;
        for (const Cell& cell : row.cells) cells << cell.text;
        lines << cells.join(row.flow ? QStringLiteral(" ") : QStringLiteral("\t"));
    }
    return lines.join(QLatin1Char('\n'));
}

qsizetype TextGrid::cellCount() const {
    qsizetype count = 0;
    for (const Row& row : rows_) count += row.cells.size();
    return count;
}

bool TextGrid::cellAt(qsizetype index, qsizetype* row, qsizetype* cell) const {
    for (qsizetype r = 0; r < rows_.size(); ++r) {
        if (index < rows_[r].cells.size()) {
            *row = r;
            *cell = index;
            return true;
        }
        index -= rows_[r].cells.size();
    }
    return false;
}

QSize TextGrid::sizeHint() const {
    return hint_;
}

QSize TextGrid::minimumSizeHint() const {
    return hint_;
}

// Cells whose words are unchanged keep their shape from the rows before; only new words are laid
// out, so the steady captions cost nothing and the few new numbers little.
void TextGrid::shapeAll(const QList<Row>& old) {
    auto key = [](const Cell& cell) { return (cell.bold ? QLatin1Char('b') : QLatin1Char('p')) + cell.text; };
    const QList<QList<QStaticText>> before = std::exchange(shaped_, {});
    // Most cells stand where they stood with the same words. When rows came or went, or cells
    // within one, the others are looked up by words; otherwise a changed cell has new words.
    bool shifted = old.size() != rows_.size();
    for (qsizetype r = 0; !shifted && r < rows_.size(); ++r)
        shifted = old[r].cells.size() != rows_[r].cells.size();
    QHash<QString, QStaticText> moved;
    bool movedFilled = false;
    QFont boldFont = font();
    boldFont.setBold(true);
    for (qsizetype r = 0; r < rows_.size(); ++r) {
        QList<QStaticText> texts;
        texts.reserve(rows_[r].cells.size());
        for (qsizetype c = 0; c < rows_[r].cells.size(); ++c) {
            const Cell& cell = rows_[r].cells[c];
            if (r < old.size() && r < before.size() && c < old[r].cells.size() && c < before[r].size() &&
                old[r].cells[c].text == cell.text && old[r].cells[c].bold == cell.bold) {
                texts.push_back(before[r][c]);
                continue;
            }
            if (shifted && !movedFilled) {
                for (qsizetype o = 0; o < old.size() && o < before.size(); ++o) {
                    for (qsizetype k = 0; k < old[o].cells.size() && k < before[o].size(); ++k)
                        moved.insert(key(old[o].cells[k]), before[o][k]);
                }
                movedFilled = true;
            }
            if (shifted) {
                const auto found = moved.constFind(key(cell));
                if (found != moved.constEnd()) {
                    texts.push_back(*found);
                    continue;
                }
            }
            QStaticText text(cell.text);
            text.setTextFormat(Qt::PlainText);
            text.prepare(QTransform(), cell.bold ? boldFont : font());
            texts.push_back(text);
        }
        shaped_.push_back(texts);
    }
}

void TextGrid::measure() {
    const QFontMetrics metrics(font());
    rowHeight_ = metrics.height() + 2 * padding;
    gap_ = metrics.horizontalAdvance(QLatin1Char(' '));
    columns_.clear();
    // Single cells set the columns first; a cell spanning several widens its last one if needed.
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype r = 0; r < rows_.size(); ++r) {
            if (rows_[r].flow) continue;
            int column = 0;
            for (qsizetype c = 0; c < rows_[r].cells.size(); ++c) {
                const int span = std::max(1, rows_[r].cells[c].span);
                if (columns_.size() < column + span) columns_.resize(column + span, 0);
                if ((span == 1) == (pass == 0)) {
                    int room = (span - 1) * gap_;
                    for (int k = column; k < column + span; ++k) room += columns_[k];
                    const int need = widthOf(shaped_[r][c]);
                    if (need > room) columns_[column + span - 1] += need - room;
                }
                column += span;
            }
        }
    }
    int width = 0;
    for (int w : columns_) width += w;
    if (!columns_.isEmpty()) width += gap_ * static_cast<int>(columns_.size() - 1);
    for (qsizetype r = 0; r < rows_.size(); ++r) {
        if (!rows_[r].flow) continue;
        int flowWidth = 0;
        for (const QStaticText& text : shaped_[r]) flowWidth += widthOf(text) + 2 * gap_;
        width = std::max(width, flowWidth - 2 * gap_);
    }
    const QMargins m = contentsMargins();
    hint_ = QSize(width + m.left() + m.right(),
                  rowHeight_ * static_cast<int>(rows_.size()) + m.top() + m.bottom());
}

void TextGrid::paintEvent(QPaintEvent* event) {
    // No frame is drawn: the grid stands on the panel as its text did.
    QPainter painter(this);
    const QRect area = contentsRect();
    const QColor text = palette().color(QPalette::WindowText);
    QFont bold = font();
    bold.setBold(true);
    int y = area.top();
    for (qsizetype r = 0; r < rows_.size(); ++r, y += rowHeight_) {
        if (y > event->rect().bottom()) break;
        // Only the changed rows are asked for; the others between them are left as they are.
        if (!event->region().intersects(QRect(area.left(), y, area.width(), rowHeight_))) continue;
        const Row& row = rows_[r];
        for (qsizetype c = 0; c < row.cells.size(); ++c) {
            const Cell& cell = row.cells[c];
            const QRect place = cellRect(r, c);
            if (!event->region().intersects(place)) continue;
            const int width = widthOf(shaped_[r][c]);
            const int left = cell.alignRight && !row.flow ? place.right() + 1 - width : place.left();
            painter.setPen(cell.colour.isValid() ? layout::readableColour(cell.colour, palette()) : text);
            // A static text is drawn in the painter's font; it must be the one it was laid out in.
            painter.setFont(cell.bold ? bold : font());
            painter.drawStaticText(QPointF(left + padding, y + padding), shaped_[r][c]);
        }
    }
}

void TextGrid::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        shaped_.clear();
        shapeAll({});
        measure();
        updateGeometry();
    }
    QFrame::changeEvent(event);
}
void TextGrid::copy() const {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(plainText());
}

void TextGrid::contextMenuEvent(QContextMenuEvent* event) {
    // Qt's own words for the menu a text label had, so its translations still apply.
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"));
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(!rows_.isEmpty());
    if (menu.exec(event->globalPos()) == copyAction) copy();
}

void TextGrid::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    QFrame::keyPressEvent(event);
}
