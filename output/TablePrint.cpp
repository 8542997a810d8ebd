// Printing a range of the data table, one page per 70 rows, all pages in one print job.

#include <cstdint>
#include <string>

#include "clock/Clock.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "output/Table.h"
#include "platform/Ascii.h"
#include "platform/Print.h"
#include "platform/Table.h"
#include "platform/Ui.h"
#include "state/AppState.h"

namespace {

constexpr int printedRows = 70;  // rows on one page
constexpr int maxAnswerLength = 20;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads an integer the way a "%d" conversion does (blanks, sign, digits), but holds an
// out-of-range number at the int32 limit instead of overflowing.
bool readNumber(const std::string& text, size_t& pos, int32_t* value) {
    size_t p = pos;
    while (p < text.size() && isBlank(text[p])) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    if (p >= text.size() || !isDigit(text[p])) return false;
    int64_t n = 0;
    for (; p < text.size() && isDigit(text[p]); ++p) {
        if (n <= INT32_MAX) n = n * 10 + (text[p] - '0');
    }
    if (negative) n = -n;
    *value = static_cast<int32_t>(n < INT32_MIN ? INT32_MIN : n > INT32_MAX ? INT32_MAX : n);
    pos = p;
    return true;
}

struct PrintRange {
    int32_t first = 1;
    int32_t last = 1;
};

// The answer reads as number, one character, number. Anything that leaves both numbers at 1
// (nothing, "1", "1-1", words) means every record; without a '-' only the first page.
PrintRange parseRange(const std::string& answer, int32_t recordCount) {
    PrintRange range;
    char separator = 0;
    size_t pos = 0;
    if (readNumber(answer, pos, &range.first) && pos < answer.size()) {
        separator = answer[pos++];
        readNumber(answer, pos, &range.last);
    }
    if (range.first == 1 && range.last == 1) {
        range.last = recordCount;
    } else if (separator != '-') {
        range.last = range.first;
    }
    if (range.last > recordCount) range.last = recordCount;
    // A range that begins before the first row begins with it.
    if (range.first < 1) range.first = 1;
    return range;
}

// "Page %1 of %2" with the numbers put in; a text without the marks gets them appended.
std::string pageText(int page, int pages) {
    std::string text = textOr("PageOf");
    const std::string n = std::to_string(page);
    const std::string m = std::to_string(pages);
    const size_t first = text.find("%1");
    const size_t second = text.find("%2");
    if (first == std::string::npos || second == std::string::npos) return text + " " + n + "/" + m;
    if (first < second) {
        text.replace(second, 2, m);
        text.replace(first, 2, n);
    } else {
        text.replace(first, 2, n);
        text.replace(second, 2, m);
    }
    return text;
}

// Whose records these are: the logger's identifier, and the file they came from or went to
// (a file name left from before a download or a live run names other records).
std::string sourceText() {
    std::string text;
    if (!store.recording.loggerId.empty()) text = "ID1=" + store.recording.loggerId;
    const bool fromFile = (app.linkStatus & (LINK_DOWNLOAD_DONE | LINK_LIVE)) == 0;
    const std::string& path = dataFile.dataFilePath;
    if (fromFile && !path.empty()) {
        const size_t slash = path.find_last_of('/');
        if (!text.empty()) text += "  ";
        text += slash == std::string::npos ? path : path.substr(slash + 1);
    }
    return text;
}

}  // namespace

int cTablePrintCallBack(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2) {
    if (event != ui::EVENT_COMMIT) return 0;
    if (table.tableOpen == 0) {
        cDataTableCallBack(panel, control, event, callbackData, eventData1, eventData2);
    } else {
        updateTable();
    }

    const int32_t recordCount = store.recordCount;
    // A prompt for "Records: 1-0" would lead nowhere.
    if (recordCount <= 0) {
        ui::MessagePopup(uiText("MSG12"), textOr("MSGNoRecordsToPrint"));
        return 0;
    }
    std::string answer;
    if (ui::PromptPopup(uiText("MSG12"), uiText("MSG14") + std::to_string(recordCount), maxAnswerLength,
                        &answer) != ui::PROMPT_OK) {
        return 1;
    }
    const PrintRange range = parseRange(answer, recordCount);

    ui::SetPrintAttributeEx(ui::PRINT_COLOUR, 1);
    ui::SetPrintAttributeEx(ui::PRINT_ORIENTATION, 1);
    ui::SetPrintAttributeEx(ui::PRINT_OPTION_1327, 1);
    ui::SetPrintAttributeEx(ui::PRINT_WIDTH, -1);
    ui::SetPrintAttributeEx(ui::PRINT_HEIGHT, -1);

    const int tablePanel = app.tablePanel;
    constexpr int dataTable = layout::TABLE_DATA;
    // One job for all pages: one dialog, one document. Each page names its first row and row
    // count, so the window neither grows to 70 rows (taller than most screens) nor scrolls
    // away from where the user left it. A first row past the records has nothing to print.
    int result = 0;
    if (range.first <= recordCount) {
        const int32_t pages = range.last >= range.first ? (range.last - range.first) / printedRows + 1 : 1;
        ui::PageFooter footer;
        footer.left = sourceText();
        const std::string printed = textOr("PrintedOn") + " " + dateTimeNow();
        ui::BeginPrintJob();
        int32_t start = range.first;
        int32_t page = 1;
        do {
            footer.right = printed + "    " + pageText(page, pages);
            result = ui::PrintTablePage(tablePanel, dataTable, start, "", 1, start == range.first ? 1 : 0,
                                        printedRows, &footer);
            if (result == ui::PRINT_CANCELLED || result > 0) break;
            ++page;
            start += printedRows;
        } while (start <= range.last);
        int finished = ui::EndPrintJob();
        if (result == 0) result = finished;
    }

    // A printer failure is told like that of the other print commands; a cancel is not.
    if (result > 0 && result != ui::PRINT_CANCELLED) {
        ui::MessagePopup(uiText("WARN7"), ui::GetUILErrorString(result));
    }
    return 0;
}
