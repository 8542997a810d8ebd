#pragma once
// Spreadsheet export: the records in the store as a plain CSV that pandas and office programs
// open with no options (an ISO 8601 time column, one column per recorded channel titled with its
// name and unit, commas, full stops, UTF-8), and a small JSON side file for what a table cannot
// carry (identifier, model, interval, unit). The data file format is not touched by any of this.

#include <string>
#include <vector>

// The column titles the export writes for the store as it is: the time column first.
std::vector<std::string> spreadsheetTitles();

// The whole CSV text for the records in the store; LF line ends, whatever the locale.
std::string formatSpreadsheet();
// One field of a CSV line: RFC 4180 quoting where needed, and a text a spreadsheet would take for a
// formula ("=...", "+...", "@...") kept as text.
std::string csvField(std::string text);
// The CSV file's bytes: formatSpreadsheet after a UTF-8 byte order mark, without which office
// programs read "°C" in the titles as the locale's 8-bit code page.
std::string spreadsheetFileBytes();

// One value column of the export: its title (name and unit), where its values are in the store
// and how they are shown.
struct SpreadsheetColumn {
    std::string title;
    int channel = 1;     // 1..5
    double scale = 1.0;  // from the store's value to the exported number
    int decimals = 0;
};
std::vector<SpreadsheetColumn> spreadsheetColumns();
// Records the export holds: the store's, within its limit.
int spreadsheetRecordCount();
// The model code of the records: the attached logger's own when it is of their type, else the
// catalogue's.
std::string spreadsheetModelCode();

// The records as an Excel workbook (xlsx): a sheet of typed cells (date-times with a date format,
// numbers with each channel's decimals, units in the titles) and a sheet that names the
// recording (model, identifier, interval, start, time zone offset, file SHA-256, origin). False
// with `error` when the workbook cannot be made.
bool formatSpreadsheetWorkbook(std::string* bytes, std::string* error);
// formatSpreadsheetWorkbook, written atomically to `path`.
bool exportSpreadsheetWorkbook(const std::string& path, std::string* error);
// True for a name that ends in ".xlsx" in any case: the export's choice of format by name.
bool isWorkbookPath(const std::string& path);

// The side file's JSON text; `dataFileName` names the CSV it belongs to.
std::string formatSpreadsheetMeta(const std::string& dataFileName);

// Where the side file of `csvPath` goes: "run.csv" -> "run.meta.json", other names get
// ".meta.json" appended.
std::string spreadsheetMetaPath(const std::string& csvPath);

// Writes the CSV and its side file, each replaced atomically. False when either fails; `error`
// says which and why. No dialogs, no messages.
bool exportSpreadsheet(const std::string& csvPath, std::string* error);

// Export command: asks for a path and a file type (CSV or workbook) and exports there. Acts on commit only;
// returns 0.
int cExportFileCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
