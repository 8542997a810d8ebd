/*
 * Adds reading access to the table window on top of the chart fixture, which supplies the store
 * and chart side. The helpers ask the live control through app.tablePanel, so they show what the
 * last rebuild wrote and not what the store holds now. Rows and columns count from 1 in cell and
 * title, but from 0 in Qt's own view.
 */
#pragma once
// The table window on the real panel, as the table tests read it: its rows, cells, column titles
// and the columns shown.

#include <QTableView>
#include <string>

#include "../chart/ChartFixture.h"
#include "layout/Layout.h"
#include "local/Local.h"
#include "output/Table.h"
#include "platform/QtAccess.h"
#include "platform/Table.h"
#include "platform/Ui.h"
#include "state/AppState.h"

class TableFixture : public ChartFixture {
  protected:
    void SetUp() override {
        ChartFixture::SetUp();
        local.languageFilePath = MELTRIX_SOURCE_DIR "/lang/english.lng";
    }

    static QTableView* view() {
        return qobject_cast<QTableView*>(ui::qt::widgetOf(app.tablePanel, layout::TABLE_DATA));
    }
    static int rows() {
        // No real row count is -1, so a failed query can't pass for an empty table.
        int n = -1;
        ui::GetNumTableRows(app.tablePanel, layout::TABLE_DATA, &n);
        return n;
    }
    static std::string cell(int row, int column) {
        std::string text = "<none>";
        ui::GetTableCellVal(app.tablePanel, layout::TABLE_DATA, row, column, &text);
        return text;
    }
    static std::string title(int column) {
        return ui::GetTableColumnLabel(app.tablePanel, layout::TABLE_DATA, column);
    }
    static void openTable() { cDataTableCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0); }
    static int visibleColumns() {
        int n = 0;
        for (int c = 0; c < view()->model()->columnCount(); ++c) n += view()->isColumnHidden(c) ? 0 : 1;
        return n;
    }
};
