#include "platform/ListWindow.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/QtAccess.h"

namespace ui {

namespace {

struct ListWindow {
    QPointer<QDialog> dialog;
    QStandardItemModel* model = nullptr;
    QSortFilterProxyModel* proxy = nullptr;
    QTableView* view = nullptr;
    QLineEdit* search = nullptr;
    QPushButton* open = nullptr;
    QPushButton* close = nullptr;
    std::function<void(int)> onOpen;
};
ListWindow window;

constexpr int rowRole = Qt::UserRole + 1;

void build() {
    auto* dialog = new QDialog(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->resize(1000, 500);
    window.dialog = dialog;
    window.model = new QStandardItemModel(dialog);
    window.proxy = new QSortFilterProxyModel(dialog);
    window.proxy->setSourceModel(window.model);
    window.proxy->setFilterKeyColumn(-1);  // the search looks at every column
    window.proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    window.proxy->setSortRole(Qt::UserRole);
    window.search = new QLineEdit(dialog);
    window.search->setClearButtonEnabled(true);
    window.view = new QTableView(dialog);
    window.view->setModel(window.proxy);
    window.view->setSortingEnabled(true);
    window.view->setSelectionBehavior(QAbstractItemView::SelectRows);
    window.view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    window.view->verticalHeader()->hide();
    window.view->setWordWrap(false);
    // Fixed heights and set widths: resizing to contents costs seconds on thousands of rows.
    window.view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    window.view->horizontalHeader()->setStretchLastSection(true);
    window.open = new QPushButton(dialog);
    window.close = new QPushButton(dialog);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(window.open);
    buttons->addWidget(window.close);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(window.search);
    layout->addWidget(window.view);
    layout->addLayout(buttons);
    QObject::connect(window.search, &QLineEdit::textChanged, window.proxy,
                     [](const QString& text) { window.proxy->setFilterFixedString(text); });
    QObject::connect(window.open, &QPushButton::clicked, dialog, [] {
        const QModelIndexList chosen = window.view->selectionModel()->selectedRows();
        if (!chosen.isEmpty()) OpenListWindowRow(chosen.front().row());
    });
    QObject::connect(window.view, &QTableView::doubleClicked, dialog,
                     [](const QModelIndex& index) { OpenListWindowRow(index.row()); });
    QObject::connect(window.close, &QPushButton::clicked, dialog, &QDialog::hide);
}

}  // namespace

void ShowListWindow(const ListWindowContents& contents, std::function<void(int row)> onOpen) {
    if (!window.dialog) build();
    window.onOpen = std::move(onOpen);
    window.dialog->setWindowTitle(qt::qs(contents.title));
    window.search->setPlaceholderText(qt::qs(contents.searchHint));
    window.open->setText(qt::qs(contents.openText));
    window.close->setText(qt::qs(contents.closeText));
    QStandardItemModel* model = window.model;
    model->clear();
    QStringList headers;
    for (const std::string& h : contents.headers) headers << qt::qs(h);
    model->setHorizontalHeaderLabels(headers);
    model->setRowCount(static_cast<int>(contents.rows.size()));
    model->setColumnCount(static_cast<int>(contents.headers.size()));
    for (int r = 0; r < static_cast<int>(contents.rows.size()); ++r) {
        const std::vector<std::string>& row = contents.rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < static_cast<int>(row.size()) && c < model->columnCount(); ++c) {
            const QString text = qt::qs(row[static_cast<std::size_t>(c)]);
            auto* item = new QStandardItem(text);
            const bool number = static_cast<std::size_t>(c) < contents.numeric.size() && contents.numeric[c];
            item->setData(number ? QVariant(text.toDouble()) : QVariant(text), Qt::UserRole);
            item->setData(r, rowRole);
            model->setItem(r, c, item);
        }
    }
    for (int c = 0; c < static_cast<int>(contents.widths.size()); ++c)
        window.view->setColumnWidth(c, contents.widths[c]);
    window.view->sortByColumn(0, Qt::AscendingOrder);
    window.dialog->show();
    window.dialog->raise();
}

void CloseListWindow() {
    if (window.dialog) window.dialog->hide();
}

bool ListWindowShown() {
    return window.dialog && window.dialog->isVisible();
}

void SetListWindowFilter(const std::string& text) {
    if (window.search) window.search->setText(qt::qs(text));
}

void SortListWindow(int column, bool ascending) {
    if (window.view) window.view->sortByColumn(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

int ListWindowVisibleRows() {
    return window.proxy ? window.proxy->rowCount() : 0;
}

std::string ListWindowCell(int visibleRow, int column) {
    if (!window.proxy) return {};
    return qt::ss(window.proxy->index(visibleRow, column).data(Qt::DisplayRole).toString());
}

bool OpenListWindowRow(int visibleRow) {
    if (!window.proxy || visibleRow < 0 || visibleRow >= window.proxy->rowCount()) return false;
    const int row = window.proxy->index(visibleRow, 0).data(rowRole).toInt();
    if (window.onOpen) window.onOpen(row);
    return true;
}

}  // namespace ui
