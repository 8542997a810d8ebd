// Spreadsheet export of the record store: CSV plus a JSON side file.

#include "files/SpreadsheetExport.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "clock/Clock.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "link/Link.h"
#include "local/ChannelTexts.h"
#include "local/Format.h"
#include "local/Local.h"
#include "model/Models.h"
#include "platform/PdfDocument.h"
#include "platform/Ui.h"
#include "state/AppState.h"
#include "state/AuditNote.h"

namespace {

struct ExportColumn {
    int8_t channel;  // 1..5
    int8_t bit;      // recording-mask bit that fills it; 0: always filled
    double scale;    // kept in thousands in the store, exported in units
    int8_t decimals;
};

// The export's columns are the table window's: its channels, bits, decimals and scaling.
ExportColumn exportColumn(const model::Model& row, int c) {
    const model::TableColumn& column = row.table.column[c];
    return {column.channel, column.bit, model::shownScale(row, column.channel), column.decimals};
}

int32_t recordsToExport() {
    if (store.recordTimes == nullptr) return 0;
    const int32_t limit = std::clamp(store.recordLimit, 0, maxStoreRecords);
    return std::clamp(store.recordCount, 0, limit);
}

struct Selected {
    ExportColumn column;
    int slot;  // 1..5, display position
};

// Columns of channels that the records hold: an unrecorded channel would be stale or zero.
std::vector<Selected> selectedColumns() {
    const model::Model& row = model::modelOf(store.recording.deviceType);
    std::vector<Selected> selected;
    for (int c = 0; c < row.channels; ++c) {
        const ExportColumn column = exportColumn(row, c);
        if (column.bit != 0 && (store.logChannelMask & column.bit) == 0) continue;
        if (store.channelData[column.channel - 1] == nullptr) continue;
        selected.push_back({column, c + 1});
    }
    return selected;
}

// Blanks and no-break spaces at either end (a name may end in one to join an axis unit).
std::string trimmed(std::string_view text) {
    const auto space = [](std::string_view t, bool front) {
        if (t.empty()) return std::size_t{0};
        if (front ? t.front() == ' ' : t.back() == ' ') return std::size_t{1};
        if (t.size() >= 2 && (front ? t.substr(0, 2) : t.substr(t.size() - 2)) == "\xC2\xA0")
            return std::size_t{2};
        return std::size_t{0};
    };
    for (std::size_t n; (n = space(text, true)) != 0;) text.remove_prefix(n);
    for (std::size_t n; (n = space(text, false)) != 0;) text.remove_suffix(n);
    return std::string(text);
}

std::string columnTitle(const Selected& selected) {
    const model::Model& row = model::modelOf(store.recording.deviceType);
    const int channel = selected.column.channel;
    std::string name = asUtf8(channelName(row, channel));
    if (name.empty()) name = textOr("ExportChannel") + std::string(" ") + std::to_string(selected.slot);
    return withUnit(name, asUtf8(channelUnit(row, channel, imperial(store.unitCode))));
}

void appendNumber(std::string& out, double value, int decimals) {
    char buffer[512];  // room for the widest double in fixed notation
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return;  // an empty cell reads as missing, never as a wrong value
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // "-0.0" is a rounding artefact, not a reading below zero.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos) text.remove_prefix(1);
    out.append(text);
}

// "2017-02-27T22:00:00"; empty for a clock value the logger cannot hold, which reads as missing.
void appendTimestamp(std::string& out, uint32_t value) {
    out += isoDateTime(value);
}

}  // namespace

std::vector<std::string> spreadsheetTitles() {
    std::vector<std::string> titles{trimmed(asUtf8(textOr("ExportTime")))};
    for (const Selected& selected : selectedColumns()) {
        std::string title = columnTitle(selected);
        // Two equal titles would be renamed by the reading program; keep them apart here.
        for (int n = 2; std::find(titles.begin(), titles.end(), title) != titles.end(); ++n) {
            title = columnTitle(selected) + " " + std::to_string(n);
        }
        titles.push_back(title);
    }
    return titles;
}

std::string formatSpreadsheet() {
    const std::vector<Selected> columns = selectedColumns();
    const int32_t count = recordsToExport();
    std::string out;
    out.reserve(64 + static_cast<std::size_t>(count) * (20 + 10 * columns.size()));
    const std::vector<std::string> titles = spreadsheetTitles();
    for (std::size_t t = 0; t < titles.size(); ++t) {
        if (t > 0) out += ',';
        out += csvField(titles[t]);
    }
    out += '\n';
    for (int32_t n = 0; n < count; ++n) {
        appendTimestamp(out, store.recordTimes[n]);
        for (const Selected& selected : columns) {
            const ExportColumn& column = selected.column;
            out += ',';
            appendNumber(out, store.channelData[column.channel - 1][n] * column.scale, column.decimals);
        }
        out += '\n';
    }
    return out;
}

std::string spreadsheetFileBytes() {
    return "\xEF\xBB\xBF" + formatSpreadsheet();
}

std::vector<SpreadsheetColumn> spreadsheetColumns() {
    const std::vector<Selected> selected = selectedColumns();
    const std::vector<std::string> titles = spreadsheetTitles();
    std::vector<SpreadsheetColumn> columns;
    for (std::size_t k = 0; k < selected.size(); ++k) {
        const ExportColumn& c = selected[k].column;
        columns.push_back({titles[k + 1], c.channel, c.scale, c.decimals});
    }
    return columns;
}

int spreadsheetRecordCount() {
    return recordsToExport();
}

std::string spreadsheetModelCode() {
    std::string code = catalogueModelCode(store.recording.deviceType);
    // The attached logger's own code says more (its sixth character), when it is of this type.
    if (!code.empty() && lookupDevice(store.recording.modelCode, code)) code = store.recording.modelCode;
    return code;
}

bool isWorkbookPath(const std::string& path) {
    return path.size() > 5 && ui::CompareStringsIgnoreCase(path.substr(path.size() - 5), ".xlsx");
}

std::string formatSpreadsheetMeta(const std::string& dataFileName) {
    const int type = store.recording.deviceType;
    const std::string code = spreadsheetModelCode();
    // Kept for scripts that read it: the unit of every temperature, whichever channels hold one.
    const model::Unit& unitOfTemperatures =
        imperial(store.unitCode) ? model::parts::temperature.imperial : model::parts::temperature.metric;
    std::string out = "{\n";
    out += "  \"dataFile\": " + jsonString(dataFileName) + ",\n";
    out += "  \"identifier\": " + jsonString(store.recording.loggerId) + ",\n";
    out += "  \"model\": " + jsonString(code) + ",\n";
    out += "  \"deviceType\": " + std::to_string(type) + ",\n";
    out += "  \"sampleIntervalSeconds\": " + std::to_string(store.recording.sampleInterval) + ",\n";
    out += "  \"unit\": " + jsonString(imperial(store.unitCode) ? "imperial" : "metric") + ",\n";
    out += "  \"temperatureUnit\": " + jsonString(unitOfTemperatures.symbol) + ",\n";
    // Each value column's quantity and unit, so that a script need not take titles apart.
    const model::Model& row = model::modelOf(type);
    const std::vector<Selected> columns = selectedColumns();
    const std::vector<std::string> titles = spreadsheetTitles();
    out += "  \"channels\": [";
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const int channel = columns[k].column.channel;
        out += std::string(k == 0 ? "" : ",") + "\n    {\"title\": " + jsonString(titles[k + 1]) +
               ", \"quantity\": " + jsonString(quantityText(row, channel)) +
               ", \"unit\": " + jsonString(channelUnit(row, channel, imperial(store.unitCode))) + "}";
    }
    out += columns.empty() ? "],\n" : "\n  ],\n";
    // The time column is the PC's local time (the logger keeps the time of the PC that set its clock):
    // the offset says which, and the first and last record carry it in ISO 8601.
    const std::string offset = ui::UtcOffsetText();
    const int32_t records = recordsToExport();
    out += "  \"timeZone\": " + jsonString(offset) + ",\n";
    if (records > 0) {
        out += "  \"firstRecord\": " + jsonString(isoDateTime(store.recordTimes[0], offset)) + ",\n";
        out += "  \"lastRecord\": " + jsonString(isoDateTime(store.recordTimes[records - 1], offset)) + ",\n";
    }
    out += "  \"records\": " + std::to_string(records) + "\n";
    out += "}\n";
    return out;
}

std::string spreadsheetMetaPath(const std::string& csvPath) {
    std::string base = csvPath;
    const std::size_t slash = base.rfind('/');
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) &&
        ui::CompareStringsIgnoreCase(base.substr(dot), ".csv")) {
        base.erase(dot);
    }
    return base + ".meta.json";
}

bool exportSpreadsheet(const std::string& csvPath, std::string* error) {
    std::string reason;
    if (!writeDataFileText(csvPath, spreadsheetFileBytes(), &reason)) {
        if (error != nullptr) *error = csvPath + ": " + reason;
        return false;
    }
    const std::size_t slash = csvPath.rfind('/');
    const std::string name = slash == std::string::npos ? csvPath : csvPath.substr(slash + 1);
    const std::string metaPath = spreadsheetMetaPath(csvPath);
    if (!writeDataFileText(metaPath, formatSpreadsheetMeta(name), &reason)) {
        if (error != nullptr) *error = metaPath + ": " + reason;
        return false;
    }
    std::string sha256;
    if (!ui::FileSha256(csvPath, &sha256, nullptr)) sha256.clear();
    noteAudit({"export", "", "", "file=" + csvPath + "\nfile-sha256=" + sha256 + "\nmeta=" + metaPath, true});
    return true;
}

int cExportFileCallBack(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT) return 0;
    if (recordsToExport() == 0) {
        sendWarnMessage(textOr("WARNExportEmpty"));
        return 0;
    }
    std::string path;
    // The type list names both formats; the dialog gives the name the suffix of the type chosen.
    const int chosen = ui::FileSelectPopup(saveDialogFolder(), "*.csv",
                                           textOr("ExportFileType") + ";;" + textOr("ExportWorkbookType"),
                                           textOr("MenuExport"), true, &path);
    if ((chosen != ui::FILE_SELECT_EXISTING && chosen != ui::FILE_SELECT_NEW) || path.empty()) return 0;
    std::string error;
    const bool written =
        isWorkbookPath(path) ? exportSpreadsheetWorkbook(path, &error) : exportSpreadsheet(path, &error);
    if (!written) {
        const std::string title = textOr("WARNExport");
        sendWarnMessage(title);
        ui::MessagePopup(title, error);
        return 0;
    }
    // The records stay marked unsaved: this file cannot be opened again as records.
    sendUserMessage(textOr("MSGExported") + " " + path);
    dataFile.lastFolder = std::filesystem::path(path).parent_path().string();
    return 0;
}

std::string csvField(std::string text) {
    if (!text.empty() && std::strchr("=+@\t\r", text.front()) != nullptr) text.insert(0, "'");
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}
