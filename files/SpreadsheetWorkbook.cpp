// Spreadsheet export as an Excel workbook: the one spreadsheet file that every office program
// opens with numbers as numbers and dates as dates, whatever its locale.

#include <locale.h>
#include <stdlib.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "clock/Clock.h"
#include "data/Recording.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "files/SpreadsheetExport.h"
#include "local/Format.h"
#include "local/Local.h"
#include "platform/Ui.h"

namespace {

// Excel's day number of 2010-01-01, the logger clock's day 1 (days since 1899-12-30).
constexpr double excelDayOf2010 = 40179.0;

// False for a clock value the logger cannot hold: such a cell stays blank.
bool excelDate(uint32_t deviceTime, double* serial) {
    if (isoDateTime(deviceTime).empty()) return false;
    *serial = excelDayOf2010 + static_cast<double>(deviceTime) / 86400.0;
    return true;
}

// The value as the CSV shows it (rounded to the channel's decimals), so both exports agree.
double shownValue(double value, int decimals) {
    char buffer[512];
    const auto printed =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (printed.ec != std::errc()) return value;
    double rounded = value;
    std::from_chars(buffer, printed.ptr, rounded);
    return rounded == 0.0 ? 0.0 : rounded;  // no "-0"
}

std::string decimalsFormat(int decimals) {
    return decimals <= 0 ? "0" : "0." + std::string(static_cast<std::size_t>(std::min(decimals, 15)), '0');
}

// A sheet name from a language text: at most 31 characters, none of those Excel refuses.
std::string sheetName(lxw_workbook* book, const std::string& text, const char* fallback) {
    std::string name = asUtf8(text);
    for (char& c : name) {
        if (std::strchr("[]:*?/\\", c) != nullptr) c = '_';
    }
    if (name.empty() || workbook_validate_sheet_name(book, name.c_str()) != LXW_NO_ERROR) return fallback;
    return name;
}

std::string originSource() {
    const Recording& r = store.recording;
    if (!r.filePath.empty()) return r.filePath;
    return r.port;
}

struct Book {
    lxw_workbook* workbook = nullptr;
    ~Book() {
        // A book never closed still owns its memory; closing writes it, which a failure discards.
        if (workbook != nullptr) workbook_close(workbook);
    }
};

bool fill(lxw_workbook* book) {
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd hh:mm:ss");

    const std::string recordsName = sheetName(book, textOr("ExportSheetRecords"), "Records");
    std::string recordingName = sheetName(book, textOr("ExportSheetRecording"), "Recording");
    if (recordingName == recordsName) recordingName = "Recording";
    lxw_worksheet* sheet = workbook_add_worksheet(book, recordsName.c_str());
    lxw_worksheet* about = workbook_add_worksheet(book, recordingName.c_str());
    if (sheet == nullptr || about == nullptr) return false;

    const std::vector<SpreadsheetColumn> columns = spreadsheetColumns();
    const std::vector<std::string> titles = spreadsheetTitles();
    std::vector<lxw_format*> formats;
    for (const SpreadsheetColumn& column : columns) {
        lxw_format* format = workbook_add_format(book);
        format_set_num_format(format, decimalsFormat(column.decimals).c_str());
        formats.push_back(format);
    }
    for (std::size_t t = 0; t < titles.size(); ++t) {
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(t), titles[t].c_str(), bold);
    }
    worksheet_set_column(sheet, 0, 0, 20, nullptr);
    if (!columns.empty()) worksheet_set_column(sheet, 1, static_cast<lxw_col_t>(columns.size()), 16, nullptr);
    worksheet_freeze_panes(sheet, 1, 0);
    const int count = spreadsheetRecordCount();
    for (int n = 0; n < count; ++n) {
        const lxw_row_t row = static_cast<lxw_row_t>(n + 1);
        double serial = 0;
        if (excelDate(store.recordTimes[n], &serial)) worksheet_write_number(sheet, row, 0, serial, date);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const SpreadsheetColumn& c = columns[k];
            const double value = shownValue(store.channelData[c.channel - 1][n] * c.scale, c.decimals);
            if (worksheet_write_number(sheet, row, static_cast<lxw_col_t>(k + 1), value, formats[k]) !=
                LXW_NO_ERROR) {
                return false;
            }
        }
    }

    const Recording& r = store.recording;
    lxw_row_t row = 0;
    const auto label = [&](const char* key) {
        worksheet_write_string(about, row, 0, asUtf8(textOr(key)).c_str(), bold);
    };
    const auto text = [&](const char* key, const std::string& value) {
        label(key);
        worksheet_write_string(about, row++, 1, asUtf8(value).c_str(), nullptr);
    };
    text("ExportModel", spreadsheetModelCode());
    text("ExportIdentifier", r.loggerId);
    label("ExportInterval");
    worksheet_write_number(about, row++, 1, r.sampleInterval, nullptr);
    label("ExportStart");
    double start = 0;
    const uint32_t startTime = r.startTime != 0 || count == 0 ? r.startTime : store.recordTimes[0];
    if (excelDate(startTime, &start)) worksheet_write_number(about, row, 1, start, date);
    ++row;
    text("ExportTimeZone", ui::UtcOffsetText());
    label("ExportRecordCount");
    worksheet_write_number(about, row++, 1, count, nullptr);
    text("ExportOrigin", originName(r.origin));
    text("ExportSource", originSource());
    text("ExportFileSha256", r.fileSha256);
    worksheet_set_column(about, 0, 0, 22, nullptr);
    worksheet_set_column(about, 1, 1, 66, nullptr);
    return true;
}

}  // namespace

bool formatSpreadsheetWorkbook(std::string* bytes, std::string* error) {
    const auto fail = [error](const std::string& reason) {
        if (error != nullptr) *error = reason;
        return false;
    };
    // The library writes only to a named file: a private folder holds it (and the library's own
    // scratch files) until its bytes are read back.
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "meltrix-xlsx-XXXXXX").string();
    if (ec) pattern = "/tmp/meltrix-xlsx-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return fail(std::strerror(errno));
    const std::filesystem::path folder(pattern);
    const std::string file = (folder / "records.xlsx").string();
    bool made = false;
    std::string reason = "cannot make the workbook";
    // The library prints its numbers with the C library's printf, which writes the locale's decimal
    // mark: "21,5" in a German session is no number to any reader. This thread writes in C.
    const locale_t numbersInC = ::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    const locale_t previous = numbersInC != static_cast<locale_t>(0) ? ::uselocale(numbersInC) : nullptr;
    {
        lxw_workbook_options options = {};
        options.tmpdir = pattern.data();
        options.use_zip64 = LXW_FALSE;
        Book book;
        book.workbook = workbook_new_opt(file.c_str(), &options);
        if (book.workbook != nullptr && fill(book.workbook)) {
            const lxw_error closed = workbook_close(book.workbook);
            book.workbook = nullptr;
            made = closed == LXW_NO_ERROR;
            if (!made) reason = lxw_strerror(closed);
        }
    }
    if (numbersInC != static_cast<locale_t>(0)) {
        ::uselocale(previous);
        ::freelocale(numbersInC);
    }
    if (made) {
        std::ifstream in(file, std::ios::binary);
        bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        made = in.good() || in.eof();
        if (!made || bytes->empty()) {
            made = false;
            reason = "cannot read the workbook back";
        }
    }
    std::filesystem::remove_all(folder, ec);
    return made || fail(reason);
}

bool exportSpreadsheetWorkbook(const std::string& path, std::string* error) {
    std::string bytes, reason;
    if (!formatSpreadsheetWorkbook(&bytes, &reason) || !writeDataFileText(path, bytes, &reason)) {
        if (error != nullptr) *error = path + ": " + reason;
        return false;
    }
    return true;
}
