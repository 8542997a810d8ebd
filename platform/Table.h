#pragma once
// Table operations on a table control backed by column buffers (QTableView over a model), so that
// whole columns are written in one call. Rows and columns are 1-based.

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

int InsertTableRows(int panel, int control, int beforeRow, int count);  // beforeRow -1: append
int DeleteTableRows(int panel, int control, int firstRow, int count);   // count -1: all
int GetNumTableRows(int panel, int control, int* rows);
int SetTableCellVal(int panel, int control, int row, int column, double value);
int SetTableCellVal(int panel, int control, int row, int column, const std::string& value);
int GetTableCellVal(int panel, int control, int row, int column, std::string* shown);
// Writes `count` values of one column starting at firstRow.
int SetTableCellRangeVals(int panel, int control, int column, int firstRow, const int32_t* values, int count);
int SetTableCellRangeVals(int panel, int control, int column, int firstRow, const float* values, int count);
int SetTableCellRangeVals(int panel, int control, int column, int firstRow,
                          const std::vector<std::string>& values);
int SetTableColumnLabel(int panel, int control, int column, const std::string& label);
std::string GetTableColumnLabel(int panel, int control, int column);
int SetTableColumnPrecision(int panel, int control, int column, int decimals);
int SetTableVisibleColumns(int panel, int control, int columns);
int SetTableVisibleRows(int panel, int control, int rows);
int SetTableTopRow(int panel, int control, int row);
// Rows with a selected cell, ascending; empty when nothing is selected.
std::vector<int> GetTableSelectedRows(int panel, int control);
// Columns that are not hidden, ascending.
std::vector<int> GetTableShownColumns(int panel, int control);

}  // namespace ui
