#pragma once
// A window of rows: sortable by any column, filtered by a search box, and an Open button (or a
// double click) that hands the chosen row back. One at a time; showing it again replaces its rows.

#include <functional>
#include <string>
#include <vector>

namespace ui {

struct ListWindowContents {
    std::string title;
    std::string searchHint;  // shown in the empty search box
    std::string openText;
    std::string closeText;
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> numeric;  // per column: sorted as numbers
    std::vector<int> widths;    // per column, in pixels; the last column takes the rest
};

// Shows (or raises) the window; `onOpen` hears the index into contents.rows of the row opened.
void ShowListWindow(const ListWindowContents& contents, std::function<void(int row)> onOpen);
void CloseListWindow();
bool ListWindowShown();

// As the user would (tests): type into the search box, sort, open the visible row `visibleRow`.
void SetListWindowFilter(const std::string& text);
void SortListWindow(int column, bool ascending);
int ListWindowVisibleRows();
std::string ListWindowCell(int visibleRow, int column);
bool OpenListWindowRow(int visibleRow);

}  // namespace ui
