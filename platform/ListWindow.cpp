/*
 * Shows lists in one reusable table window with a search line, sortable columns, an open button
 * and extra action buttons. All state sits in the single object `window`, which the first
 * ShowListWindow fills through build(); until then the other functions find null pointers or no
 * actions and return without effect. Rows go from the contents into a source model and through a
 * filtering, sorting proxy to the view. Two row numbers therefore exist: callers of this interface
 * pass visible rows, counted in the proxy, while callbacks receive rows of the contents, which the
 * cells carry under rowRole.
 */
#include "platform/ListWindow.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/QtAccess.h"

namespace ui {

namespace {

// The plain pointers refer to objects in the dialog's own tree and are valid as long as it lives;
// the dialog pointer itself turns null if the dialog is deleted.
struct ListWindow {
    QPointer<QDialog> dialog;
    QStandardItemModel* model = nullptr;
    QSortFilterProxyModel* proxy = nullptr;
    QTableView* view = nullptr;
    QLineEdit* search = nullptr;
    QPushButton* open = nullptr;
    QPushButton* close = nullptr;
    QHBoxLayout* actionRow = nullptr;
    std::vector<QPushButton*> actionButtons;
    QLabel* status = nullptr;
    std::function<void(int)> onOpen;
    std::vector<ListWindowAction> actions;
};
ListWindow window;

// Qt::UserRole itself is taken by the sort key.
constexpr int rowRole = Qt::UserRole + 1;

void build() {
    auto* dialog = new QDialog(nullptr);
    // Closing hides the dialog and keeps it, so the pointers in `window` stay good and the next
    // list reuses it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->resize(1000, 500);
    window.dialog = dialog;
    window.model = new QStandardItemModel(dialog);
    window.proxy = new QSortFilterProxyModel(dialog);
    window.proxy->setSourceModel(window.model);
    window.proxy->setFilterKeyColumn(-1);  // the search looks at every column
    window.proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Sorts by the stored key instead of the shown text, so that in a numeric column 9 comes
    // before 10.
    window.proxy->setSortRole(Qt::UserRole);
    window.search = new QLineEdit(dialog);
    window.search->setClearButtonEnabled(true);
    window.view = new QTableView(dialog);
    window.view->setModel(window.proxy);
    window.view->setSortingEnabled(true);
    window.view->setSelectionBehavior(QAbstractItemView::SelectRows);
    window.view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    window.view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    window.view->verticalHeader()->hide();
    window.view->setWordWrap(false);
    // Fixed heights and set widths: resizing to contents costs seconds on thousands of rows.
    window.view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    window.view->horizontalHeader()->setStretchLastSection(true);
    window.open = new QPushButton(dialog);
    window.close = new QPushButton(dialog);
    auto* buttons = new QHBoxLayout;
    window.actionRow = new QHBoxLayout;
    buttons->addLayout(window.actionRow);
    buttons->addStretch();
    buttons->addWidget(window.open);
    buttons->addWidget(window.close);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(window.search);
    layout->addWidget(window.view);
    layout->addLayout(buttons);
    window.status = new QLabel(dialog);
    window.status->setWordWrap(true);
    layout->addWidget(window.status);
    // The typed text is matched literally: a dot or a star is not a pattern.
    QObject::connect(window.search, &QLineEdit::textChanged, window.proxy,
                     [](const QString& text) { window.proxy->setFilterFixedString(text); });
    // With several rows chosen, one is opened: the first that selectedRows() reports.
    QObject::connect(window.open, &QPushButton::clicked, dialog, [] {
        const QModelIndexList chosen = window.view->selectionModel()->selectedRows();
        if (!chosen.isEmpty()) OpenListWindowRow(chosen.front().row());
    });
    QObject::connect(window.view, &QTableView::doubleClicked, dialog,
                     [](const QModelIndex& index) { OpenListWindowRow(index.row()); });
    QObject::connect(window.close, &QPushButton::clicked, dialog, &QDialog::hide);
}

// The chosen rows as indices into the contents' rows, in the order shown.
std::vector<int> chosenRows() {
    std::vector<int> rows;
    if (!window.view || !window.view->selectionModel()) return rows;
    QModelIndexList chosen = window.view->selectionModel()->selectedRows();
    // selectedRows() promises no display order. Visible rows chosen as 5, then 2, are put as 2, 5
    // before they are turned into contents rows.
    std::sort(chosen.begin(), chosen.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : chosen) rows.push_back(index.data(rowRole).toInt());
    return rows;
}

void setActions(const std::vector<ListWindowAction>& actions) {
    // Later: the button pressed may be the one whose action shows the window anew.
    for (QPushButton* button : window.actionButtons) {
        // Deletion waits for the event loop, so the old buttons are hidden now or they would stand
        // beside the new ones.
        button->hide();
        button->deleteLater();
    }
    window.actionButtons.clear();
    window.actions = actions;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        auto* button = new QPushButton(qt::qs(actions[i].text), window.dialog);
        if (!actions[i].shortcut.empty()) {
            button->setShortcut(QKeySequence(qt::qs(actions[i].shortcut)));
            button->setToolTip(QKeySequence(qt::qs(actions[i].shortcut)).toString(QKeySequence::NativeText));
        }
        // The button holds an index, not the action itself; the action is looked up in
        // window.actions at the click, so both lists must keep the same order.
        QObject::connect(button, &QPushButton::clicked, window.dialog,
                         [i] { TriggerListWindowAction(static_cast<int>(i)); });
        window.actionRow->addWidget(button);
        window.actionButtons.push_back(button);
    }
}

}  // namespace

// Replaces the callback, texts, rows and actions of the window, whether it is open or not. The
// search text is left alone, so a filter set earlier applies to the new rows too.
void ShowListWindow(const ListWindowContents& contents, std::function<void(int row)> onOpen) {
    if (!window.dialog) build();
    window.onOpen = std::move(onOpen);
    window.dialog->setWindowTitle(qt::qs(contents.title));
    window.search->setPlaceholderText(qt::qs(contents.searchHint));
    window.open->setText(qt::qs(contents.openText));
    window.close->setText(qt::qs(contents.closeText));
    QStandardItemModel* model = window.model;
    // Also drops the headers and columns, which is why labels, counts and widths are set again
    // below.
    model->clear();
    QStringList headers;
    for (const std::string& h : contents.headers) headers << qt::qs(h);
    model->setHorizontalHeaderLabels(headers);
    model->setRowCount(static_cast<int>(contents.rows.size()));
    model->setColumnCount(static_cast<int>(contents.headers.size()));
    for (int r = 0; r < static_cast<int>(contents.rows.size()); ++r) {
        const std::vector<std::string>& row = contents.rows[static_cast<std::size_t>(r)];
        // Cells beyond the last header are dropped: with 3 headers, a row of 5 cells yields 3
        // items.
        for (int c = 0; c < static_cast<int>(row.size()) && c < model->columnCount(); ++c) {
            const QString text = qt::qs(row[static_cast<std::size_t>(c)]);
            auto* item = new QStandardItem(text);
            // The numeric list may be shorter than the headers; columns past its end count as
            // text.
            const bool number = static_cast<std::size_t>(c) < contents.numeric.size() && contents.numeric[c];
            // In a numeric column, text that is no number, such as "n/a", gets the key 0 and sorts
            // there.
            item->setData(number ? QVariant(text.toDouble()) : QVariant(text), Qt::UserRole);
            // The row's place in the contents travels with the cell through sorting and filtering:
            // contents row 7 shown at the top is visible row 0 but still reports 7.
            item->setData(r, rowRole);
            model->setItem(r, c, item);
        }
    }
    for (int c = 0; c < static_cast<int>(contents.widths.size()); ++c)
        window.view->setColumnWidth(c, contents.widths[c]);
    // A new list starts sorted by its first column, whatever order the user had picked before.
    window.view->sortByColumn(0, Qt::AscendingOrder);
    setActions(contents.actions);
    window.status->setText(qt::qs(contents.status));
    window.status->setVisible(!contents.status.empty());
    window.dialog->show();
    // An open window may lie behind others, and show() alone would not bring it forward.
    window.dialog->raise();
}

void CloseListWindow() {
    if (window.dialog) window.dialog->hide();
}

bool ListWindowShown() {
    return window.dialog && window.dialog->isVisible();
}

// Goes through the search line, whose textChanged signal updates the proxy just as typing does.
void SetListWindowFilter(const std::string& text) {
    if (window.search) window.search->setText(qt::qs(text));
}

void SortListWindow(int column, bool ascending) {
    if (window.view) window.view->sortByColumn(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Counts the rows that pass the current filter, not those of the contents.
int ListWindowVisibleRows() {
    return window.proxy ? window.proxy->rowCount() : 0;
}

// A row or column out of range gives an invalid index, whose data reads as an empty string.
std::string ListWindowCell(int visibleRow, int column) {
    if (!window.proxy) return {};
    return qt::ss(window.proxy->index(visibleRow, column).data(Qt::DisplayRole).toString());
}

// Turns the visible row into the contents row before calling back. True means that the row exists,
// even if no callback is set.
bool OpenListWindowRow(int visibleRow) {
    if (!window.proxy || visibleRow < 0 || visibleRow >= window.proxy->rowCount()) return false;
    const int row = window.proxy->index(visibleRow, 0).data(rowRole).toInt();
    if (window.onOpen) window.onOpen(row);
    return true;
}

// All or nothing: one row out of range returns false before the view's selection is touched. An
// empty list clears the selection and returns true.
bool SelectListWindowRows(const std::vector<int>& visibleRows) {
    if (!window.proxy) return false;
    QItemSelection selection;
    for (int row : visibleRows) {
        if (row < 0 || row >= window.proxy->rowCount()) return false;
        // The range spans all columns because selectedRows() reports just those rows that are
        // selected in full.
        selection.select(window.proxy->index(row, 0),
                         window.proxy->index(row, window.proxy->columnCount() - 1));
    }
    window.view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    return true;
}

bool TriggerListWindowAction(int index) {
    if (index < 0 || index >= static_cast<int>(window.actions.size())) return false;
    // A copy: the action may show the window anew, which replaces the list of actions.
    const std::function<void(const std::vector<int>&)> run =
        window.actions[static_cast<std::size_t>(index)].run;
    // The action runs even with nothing chosen and then gets an empty list.
    if (run) run(chosenRows());
    return true;
}

// An empty text hides the label, so it takes no space in the layout.
void SetListWindowStatus(const std::string& text) {
    if (!window.status) return;
    window.status->setText(qt::qs(text));
    window.status->setVisible(!text.empty());
}

std::string ListWindowStatus() {
    return window.status ? qt::ss(window.status->text()) : std::string();
}

}  // namespace ui
