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

// The side file's JSON text; `dataFileName` names the CSV it belongs to.
std::string formatSpreadsheetMeta(const std::string& dataFileName);

// Where the side file of `csvPath` goes: "run.csv" -> "run.meta.json", other names get
// ".meta.json" appended.
std::string spreadsheetMetaPath(const std::string& csvPath);

// Writes the CSV and its side file, each replaced atomically. False when either fails; `error`
// says which and why. No dialogs, no messages.
bool exportSpreadsheet(const std::string& csvPath, std::string* error);

// Export command: asks for a path and exports there. Acts on commit only; returns 0.
int cExportFileCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
