#pragma once
// A window of rows: sortable by any column, filtered by a search box, and an Open button (or a
// double click) that hands the chosen row back. One at a time; showing it again replaces its rows.

#include <functional>
#include <string>
#include <vector>

namespace ui {

// A button beside Open that acts on the chosen rows (indices into contents.rows, as shown).
struct ListWindowAction {
    std::string text;
    std::string shortcut;  // as QKeySequence spells it ("Del", "Ctrl+E"); may be empty
    std::function<void(const std::vector<int>& rows)> run;
};

struct ListWindowContents {
    std::string title;
    std::string searchHint;  // shown in the empty search box
    std::string openText;
    std::string closeText;
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> numeric;  // per column: sorted as numbers
    std::vector<int> widths;    // per column, in pixels; the last column takes the rest
    std::vector<ListWindowAction> actions;
    std::string status;  // the line under the table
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
// Chooses these visible rows (and only these) as a click with Ctrl would; false when one is not there.
bool SelectListWindowRows(const std::vector<int>& visibleRows);
// Presses action `index` on the rows chosen; false when there is no such action.
bool TriggerListWindowAction(int index);
void SetListWindowStatus(const std::string& text);
std::string ListWindowStatus();

}  // namespace ui
