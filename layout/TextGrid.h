#pragma once
// A small table of plain text cells, painted directly. A rich-text label lays out a whole text
// document for every change, which costs milliseconds; this keeps the shaped text of every cell
// and only shapes a cell whose words are new, so a panel that changes once a reading stays cheap.
// Screen readers read it cell by cell, each cell saying what it is (TextGridAccessible).

#include <QColor>
#include <QFrame>
#include <QList>
#include <QStaticText>
#include <QString>

class TextGrid : public QFrame {
    Q_OBJECT

  public:
    struct Cell {
        QString text;
        QColor colour;  // invalid: the palette's text colour
        bool bold = false;
        bool alignRight = false;
        int span = 1;    // columns this cell covers
        QString spoken;  // what a screen reader says of it; empty: the text
        bool operator==(const Cell&) const = default;
    };
    struct Row {
        QList<Cell> cells;
        bool flow = false;  // cells follow one another across the whole width, out of the columns
        bool operator==(const Row&) const = default;
    };

    explicit TextGrid(QWidget* parent = nullptr);

    void setRows(const QList<Row>& rows);
    const QList<Row>& rows() const { return rows_; }
    // Cells joined by tabs, rows by line breaks: what Copy puts on the clipboard.
    QString plainText() const;
    // Cells counted row by row, as a screen reader walks them; the place of one on screen.
    qsizetype cellCount() const;
    bool cellAt(qsizetype index, qsizetype* row, qsizetype* cell) const;
    QRect cellArea(qsizetype row, qsizetype cell) const { return cellRect(row, cell); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void shapeAll(const QList<Row>& old);
    QRect cellRect(qsizetype row, qsizetype cell) const;
    void measure();
    void copy() const;

    QList<Row> rows_;
    QList<QList<QStaticText>> shaped_;  // per row and cell, laid out in the widget's font
    QList<int> columns_;                // width of each column
    QSize hint_;
    int rowHeight_ = 0;
    int gap_ = 0;
};
