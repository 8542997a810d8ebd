// Printing the main window and the data table to PDF files through the print responder.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTableView>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/Vrel.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "local/LocalLoad.h"
#include "output/Print.h"
#include "output/Table.h"
#include "platform/Print.h"
#include "platform/QtAccess.h"
#include "platform/Table.h"
#include "platform/Ui.h"
#include "tests/support/WiringFaults.h"

namespace {

// Prints the main window and the data table to PDF files with no real dialog or printer. The
// fixture's responder takes range prompts from a queue, answers the print dialog with a target
// file and notes the print options in force at that moment. Commands are run by calling their
// callbacks as the menu would. Results are checked in two places: the page records the platform
// layer keeps for the latest print, and the PDF itself, whose bytes are searched for page objects
// and the page size.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Page objects of a PDF file (not the page tree, "/Type /Pages").
int pdfPageCount(const std::string& pdf) {
    const std::string key = "/Type /Page";
    int count = 0;
    for (size_t at = pdf.find(key); at != std::string::npos; at = pdf.find(key, at + key.size())) {
        size_t next = at + key.size();
        // The character after the key tells a page from the page tree. A missing file reads as an
        // empty string and so counts 0 pages.
        if (next < pdf.size() && pdf[next] != 's') ++count;
    }
    return count;
}

// Width and height of the first page's media box, in points.
std::pair<double, double> pdfPageSize(const std::string& pdf) {
    // Static, so the pattern is compiled once.
    static const std::regex box(R"(/MediaBox\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\])");
    std::smatch m;
    // Without a media box both sides are 0, and the tests that compare width with height then
    // fail.
    if (!std::regex_search(pdf, m, box)) return {0.0, 0.0};
    // The box gives two opposite corners, so sizes are differences: "0 0 595 842" is 595 by 842.
    return {std::stod(m[3]) - std::stod(m[1]), std::stod(m[4]) - std::stod(m[2])};
}

int attribute(int number) {
    int value = 0;
    EXPECT_EQ(ui::GetPrintAttribute(number, &value), 0);
    return value;
}

// Rows are numbered from 1, and the list covers only the latest print, since each print replaces
// the page records.
std::vector<int> firstRows() {
    std::vector<int> rows;
    for (const ui::PrintedPage& page : ui::printState.pages) rows.push_back(page.firstRow);
    return rows;
}

// A test queues its prompt answers and sets printAnswer first, then calls a command and looks at
// the page records, the logged pop-ups and the options noted.
class Printing : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "meltrix-print-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable string and the
        // finished path is read from the same one.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;

        // All state is reset before the panels are loaded, because their handles are stored in
        // app.
        resetAppState();
        resetLinkState();
        resetTableState();
        resetDataFileState();
        local = LocalSettings{};
        ui::resetPrintState();
        // The store has to be allocated before it can be reset and filled.
        ASSERT_TRUE(allocateStore());
        resetStore();
        app.monitorPanel = ui::LoadPanel(0, layout::PANEL_MONITOR);
        app.tablePanel = ui::LoadPanel(0, layout::PANEL_TABLE);
        ASSERT_GT(app.monitorPanel, 0);
        ASSERT_GT(app.tablePanel, 0);
        // Keeps the timer from firing while a test processes events.
        ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerEnabled, 0);
        clearUiTexts();
        localMainWindowFrom(std::string(MELTRIX_SOURCE_DIR) + "/lang/english.lng", app.monitorPanel,
                            app.menuBar);
        // Titles are compared with uiText("WARN7"). Had the language file not loaded, two empty
        // strings would match and prove nothing.
        ASSERT_FALSE(uiText("WARN7").empty());

        ui::ClearPopupLog();
        ui::SetPopupResponder([this](const ui::PopupRequest& request) { return answer(request); });
    }
    void TearDown() override {
        // The responder uses this fixture, so it is taken away before anything it relies on.
        ui::SetPopupResponder({});
        ui::resetPrintState();
        ui::DiscardPanel(app.tablePanel);
        ui::DiscardPanel(app.monitorPanel);
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed clean-up cannot end the test
        // run.
        std::filesystem::remove_all(folder, ignored);
    }

    ui::PopupAnswer answer(const ui::PopupRequest& request) {
        switch (request.kind) {
            case ui::PopupRequest::Kind::Prompt:
                // A test that queues nothing gets a cancelled prompt.
                if (prompts.empty()) return {ui::PROMPT_CANCELLED, ""};
                {
                    ui::PopupAnswer a = prompts.front();
                    prompts.pop_front();
                    return a;
                }
            case ui::PopupRequest::Kind::Print: {
                int number = 0;
                // The options are read while the dialog is being answered, which shows what the
                // command had set by then rather than what is left afterwards.
                for (int a : {1300, 1301, 1302, 1316, 1317, 1327}) {
                    ui::GetPrintAttribute(a, &number);
                    optionsAtPrint[a] = number;
                }
                ++printRequests;
                return printAnswer;
            }
            default:
                return {};
        }
    }

    std::string pathOf(const std::string& name) const { return (folder / name).string(); }

    std::vector<ui::PopupRequest> requestsOf(ui::PopupRequest::Kind kind) const {
        std::vector<ui::PopupRequest> found;
        for (const ui::PopupRequest& r : ui::PopupLog()) {
            if (r.kind == kind) found.push_back(r);
        }
        return found;
    }

    // A store of `count` records of device type 7; channel 1 holds the record's index.
    void fillStore(int32_t count) {
        linkState.deviceType = 7;
        // Called after the device type is set, as it takes no argument of its own.
        getDeviceAttributes();
        // Bits 0 to 4, one for each of the five channels filled below.
        store.logChannelMask = 0x1F;
        for (int32_t i = 0; i < count; ++i) {
            store.recordTimes[i] = static_cast<uint32_t>(i) * 60u;
            // Each channel adds a tenth to the record's index, so values can be told apart: record
            // 10 holds 10.0 in the first channel and 10.2 in the third.
            for (int c = 0; c < 5; ++c) store.channelData[c][i] = i + c / 10.0;
        }
        store.recordCount = count;
        store.valueCount = count;
        // The store was changed directly, so the table has to be marked as out of date by hand.
        table.tableStale = 1;
    }

    // Queues the answer to the range prompt, names the PDF file and runs the table command.
    // Returns the callback's own result, which is 0 even when the range selects no rows.
    int printTable(const std::string& rangeAnswer, const std::string& pdf = "table.pdf") {
        prompts.push_back({ui::PROMPT_OK, rangeAnswer});
        printAnswer = {0, pathOf(pdf)};
        return cTablePrintCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    }

    std::filesystem::path folder;
    std::deque<ui::PopupAnswer> prompts;
    ui::PopupAnswer printAnswer;
    // Entries stay from one print to the next, so a test that prints twice clears the map to be
    // sure it sees the second print.
    std::map<int, int> optionsAtPrint;
    int printRequests = 0;
};

TEST_F(Printing, GraphPrintsTheWholeWindowScaledToALandscapePage) {
    ui::DisplayPanel(app.monitorPanel);
    printAnswer = {0, pathOf("graph.pdf")};
    cPrintGraphCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);

    EXPECT_EQ(printRequests, 1);
    EXPECT_TRUE(requestsOf(ui::PopupRequest::Kind::Message).empty());
    std::string pdf = readFile(pathOf("graph.pdf"));
    // Finding the signature at position 0 shows the file starts as a PDF.
    ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_EQ(pdfPageCount(pdf), 1);
    auto [width, height] = pdfPageSize(pdf);
    EXPECT_GT(width, height);
    EXPECT_EQ((std::map<int, int>{{1300, 2}, {1301, -1}, {1302, -1}, {1316, 1}, {1317, 1}, {1327, 1}}),
              optionsAtPrint);

    QWidget* window = ui::qt::panelWidget(app.monitorPanel);
    ASSERT_EQ(ui::printState.pages.size(), 1u);
    const ui::PrintedPage& page = ui::printState.pages[0];
    EXPECT_EQ(page.sourceWidth, window->width());
    EXPECT_EQ(page.sourceHeight, window->height());
    // Scaled to the page: as large as fits, filling it one way.
    double across = page.sourceWidth * page.scale / page.pageWidth;
    double down = page.sourceHeight * page.scale / page.pageHeight;
    // The fuller direction must reach exactly 1. A source of 1000 by 500 at scale 12 on a page of
    // 12000 by 8000 gives 1.0 across and 0.75 down.
    EXPECT_NEAR(std::max(across, down), 1.0, 1e-6);
    EXPECT_LE(std::min(across, down), 1.0);
}

TEST_F(Printing, WindowPrintsTheVisibleAreaAtItsOwnSize) {
    ui::DisplayPanel(app.monitorPanel);
    QWidget* window = ui::qt::panelWidget(app.monitorPanel);
    QRect screen = window->screen()->geometry();
    // Windows open inside the screen; one the user has dragged half off it shows only a part.
    window->move(screen.right() - window->width() / 2, screen.top());
    QRect global(window->mapToGlobal(QPoint(0, 0)), window->size());
    QRect visible = global.intersected(screen);
    // Makes sure that part of the window really is hidden, as otherwise the size checks would also
    // pass for a print of the whole window.
    ASSERT_LT(visible.width() * visible.height(), window->width() * window->height());

    printAnswer = {0, pathOf("window.pdf")};
    cPrintWindowCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);

    EXPECT_EQ(pdfPageCount(readFile(pathOf("window.pdf"))), 1);
    ASSERT_EQ(ui::printState.pages.size(), 1u);
    EXPECT_EQ(ui::printState.pages[0].sourceWidth, visible.width());
    EXPECT_EQ(ui::printState.pages[0].sourceHeight, visible.height());
    // Own size means the scale comes from the screen's resolution alone: at 96 dots per inch it is
    // 12.5 page units per pixel.
    EXPECT_DOUBLE_EQ(ui::printState.pages[0].scale, 1200.0 / window->logicalDpiX());
    EXPECT_TRUE(requestsOf(ui::PopupRequest::Kind::Message).empty());
}

// A window wider than the page is made smaller to fit, never cut off at its right edge.
TEST_F(Printing, WindowWiderThanThePageShrinksToFit) {
    QWidget* window = ui::qt::panelWidget(app.monitorPanel);
    // At 96 dots per inch, 2400 pixels are 25 inches, more than the page offers.
    window->resize(2400, 700);
    ui::SetPrintAttributeEx(ui::PRINT_ORIENTATION, 2);
    ASSERT_EQ(ui::PrintPanel(app.monitorPanel, pathOf("wide.pdf"), 0, 1, 0), 0);
    ASSERT_EQ(ui::printState.pages.size(), 1u);
    const ui::PrintedPage& page = ui::printState.pages[0];
    EXPECT_EQ(page.sourceWidth, 2400);
    EXPECT_LT(page.scale, 1200.0 / window->logicalDpiX());
    // The shrunken window fills the page width, with one page unit allowed for rounding.
    EXPECT_NEAR(page.sourceWidth * page.scale, page.pageWidth, 1.0);

    // One that fits keeps its size on screen.
    window->resize(600, 400);
    ASSERT_EQ(ui::PrintPanel(app.monitorPanel, pathOf("small.pdf"), 0, 1, 0), 0);
    // Still one page, as the second print replaced the record of the first.
    ASSERT_EQ(ui::printState.pages.size(), 1u);
    EXPECT_DOUBLE_EQ(ui::printState.pages[0].scale, 1200.0 / window->logicalDpiX());
}

// Cancel and failure: the graph command is silent on a cancel, the window command reports it.
TEST_F(Printing, CancelAndErrorPopUps) {
    // One row per command and outcome. The callbacks share a signature, so a plain function
    // pointer is enough.
    struct Case {
        const char* name;
        int (*command)(int, int, int, void*, int, int);
        bool cancel;
        int reported;  // 0: no pop-up
    };
    const Case cases[] = {
        {"graph cancelled", &cPrintGraphCallBack, true, 0},
        {"window cancelled", &cPrintWindowCallBack, true, ui::PRINT_CANCELLED},
        {"graph unwritable", &cPrintGraphCallBack, false, ui::PRINT_ERR_OUTPUT},
        {"window unwritable", &cPrintWindowCallBack, false, ui::PRINT_ERR_OUTPUT},
    };
    ui::DisplayPanel(app.monitorPanel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The message count below is per case, so earlier pop-ups are dropped.
        ui::ClearPopupLog();
        std::string target = pathOf("missing-folder/out.pdf");
        // A cancelled answer still names a file, which lets the test check that nothing is written
        // there. The failing cases aim at a folder that does not exist.
        printAnswer = c.cancel ? ui::PopupAnswer{ui::PRINT_CANCELLED, pathOf("cancelled.pdf")}
                               : ui::PopupAnswer{0, target};
        // The callbacks return 0 on a cancel and on a failure as well, so the outcome shows only
        // in the pop-ups.
        EXPECT_EQ(c.command(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
        auto messages = requestsOf(ui::PopupRequest::Kind::Message);
        if (c.reported == 0) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].title, uiText("WARN7"));
            EXPECT_EQ(messages[0].message, ui::GetUILErrorString(c.reported));
        }
        EXPECT_FALSE(std::filesystem::exists(pathOf("cancelled.pdf")));
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    // Other events do nothing at all.
    ui::ClearPopupLog();
    // Each command gets a different event, none of them a commit, and the log must stay empty.
    cPrintGraphCallBack(0, 0, ui::EVENT_LEFT_CLICK, nullptr, 0, 0);
    cPrintWindowCallBack(0, 0, ui::EVENT_VAL_CHANGED, nullptr, 0, 0);
    cTablePrintCallBack(0, 0, ui::EVENT_GOT_FOCUS, nullptr, 0, 0);
    EXPECT_TRUE(ui::PopupLog().empty());
}

TEST_F(Printing, ErrorTextsAreDistinct) {
    std::vector<std::string> texts;
    for (int code :
         std::initializer_list<int>{0, ui::PRINT_CANCELLED, ui::PRINT_ERR_NOT_FOUND, ui::PRINT_ERR_ARGUMENT,
                                    ui::PRINT_ERR_NO_PRINTER, ui::PRINT_ERR_OUTPUT, ui::PRINT_ERR_NOTHING,
                                    ui::PRINT_ERR_NO_RUNTIME, 77}) {
        texts.push_back(ui::GetUILErrorString(code));
        EXPECT_FALSE(texts.back().empty());
    }
    // std::unique only drops neighbours that are equal, so the texts are sorted first to bring
    // duplicates together.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
    // An unknown code must still give a text that contains its number.
    EXPECT_NE(ui::GetUILErrorString(77).find("77"), std::string::npos);
}

TEST_F(Printing, BadRequestsFailWithoutAsking) {
    {
        ExpectWiringFaults faults;
        // Each bad handle is tried in a scope of its own, so that its fault count starts afresh.
        EXPECT_EQ(ui::PrintPanel(9999, "", 1, 1, 1), ui::PRINT_ERR_NOT_FOUND);
        EXPECT_EQ(faults.count, 1);
    }
    {
        ExpectWiringFaults faults;
        EXPECT_EQ(ui::PrintCtrl(app.tablePanel, 99, "", 1, 1), ui::PRINT_ERR_NOT_FOUND);
        EXPECT_EQ(faults.count, 1);
    }
    EXPECT_EQ(ui::PrintPanel(app.monitorPanel, "", 2, 1, 1), ui::PRINT_ERR_ARGUMENT);
    EXPECT_EQ(printRequests, 0);
    // A file name prints without a dialog; no printer without one either.
    EXPECT_EQ(ui::PrintPanel(app.monitorPanel, pathOf("direct.pdf"), 1, 1, 1), 0);
    EXPECT_EQ(pdfPageCount(readFile(pathOf("direct.pdf"))), 1);
    printAnswer = {0, ""};
    // An empty name raises the dialog, and an answer with no file in it leaves nowhere to print.
    EXPECT_EQ(ui::PrintPanel(app.monitorPanel, "", 1, 1, 1), ui::PRINT_ERR_NO_PRINTER);
    // One request in total: the direct print to a file before it did not ask.
    EXPECT_EQ(printRequests, 1);
}

TEST_F(Printing, OptionsCheckTheirRangeAndKeepTheirValue) {
    EXPECT_EQ(ui::SetPrintAttributeEx(1301, 250), 0);
    EXPECT_EQ(attribute(1301), 250);
    // A known option with a value out of range gives -2, while an unknown option gives -1. A
    // refused value leaves the old one in place, as the reads below show.
    EXPECT_EQ(ui::SetPrintAttributeEx(1300, 3), -2);
    EXPECT_EQ(ui::SetPrintAttributeEx(1317, 0), -2);
    EXPECT_EQ(ui::SetPrintAttributeEx(1999, 1), -1);
    int value = 0;
    EXPECT_EQ(ui::GetPrintAttribute(1999, &value), -1);
    EXPECT_EQ(attribute(1300), 1);
    EXPECT_EQ(attribute(1317), 1);
    ui::resetPrintState();
    // The reset also undoes the 250 that was accepted.
    EXPECT_EQ(attribute(1301), -1);
}

TEST_F(Printing, TableOptionsStayInForceForTheWindowPrint) {
    fillStore(100);
    // Values the table command must overwrite. The check below finds none of them in force when
    // the dialog is raised.
    ui::SetPrintAttributeEx(1301, 400);
    ui::SetPrintAttributeEx(1302, 300);
    ui::SetPrintAttributeEx(1327, 0);
    ASSERT_EQ(printTable("5"), 0);
    EXPECT_EQ((std::map<int, int>{{1300, 1}, {1301, -1}, {1302, -1}, {1316, 1}, {1317, 1}, {1327, 1}}),
              optionsAtPrint);
    // The table goes on a page higher than it is wide, unlike the graph.
    auto [width, height] = pdfPageSize(readFile(pathOf("table.pdf")));
    EXPECT_LT(width, height);

    optionsAtPrint.clear();
    // The window command must set this one back to 1, whereas the 1 in 1327 is left over from the
    // table print.
    ui::SetPrintAttributeEx(1317, 3);
    printAnswer = {0, pathOf("window.pdf")};
    cPrintWindowCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ((std::map<int, int>{{1300, 2}, {1301, -1}, {1302, -1}, {1316, 1}, {1317, 1}, {1327, 1}}),
              optionsAtPrint);
    // The window print leaves 1327 alone whatever it is.
    ui::SetPrintAttributeEx(1327, 0);
    cPrintWindowCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(optionsAtPrint[1327], 0);
}

TEST_F(Printing, TablePromptAsksForTheRangeAndCancelPrintsNothing) {
    fillStore(300);
    // A cancelled prompt returns 1, in contrast to a cancelled print dialog, which returns 0.
    EXPECT_EQ(cTablePrintCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 1);  // no answer queued: cancelled
    auto asked = requestsOf(ui::PopupRequest::Kind::Prompt);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, uiText("MSG12"));
    // The prompt ends with the number of records, so the user can see the highest row to ask for.
    EXPECT_EQ(asked[0].message, uiText("MSG14") + "300");
    EXPECT_EQ(asked[0].maxLength, 20);
    EXPECT_EQ(printRequests, 0);
    EXPECT_TRUE(ui::printState.pages.empty());
    // The window was opened for the prompt, as the table command opens it.
    EXPECT_EQ(table.tableOpen, 1);
    EXPECT_TRUE(ui::PanelVisible(app.tablePanel));
}

// Pages start at the first row and every 70 rows after it; every page shows 70 rows where the
// table has them; all pages go into one document after one dialog.
TEST_F(Printing, TableRangeAnswers) {
    struct Case {
        const char* answer;
        std::vector<int> pages;
    };
    // With 300 records, "5-200" starts pages at 5, 75 and 145, since the next start, 215, lies
    // beyond 200. An empty answer, "1", "1-1" and "all" print everything. A single other number
    // prints one page from that row, and a start past the last record prints nothing. A start of 0
    // counts as 1, and an end past the last record is cut to it.
    const Case cases[] = {
        {"", {1, 71, 141, 211, 281}},
        {"1", {1, 71, 141, 211, 281}},
        {"1-1", {1, 71, 141, 211, 281}},
        {"all", {1, 71, 141, 211, 281}},
        {"5", {5}},
        {"5-200", {5, 75, 145}},
        {"5 200", {5}},
        {"5-", {5}},
        {"250-9999", {250}},
        {"9999999999-3", {}},
        {"0-80", {1, 71}},
        {"400", {}},
    };
    fillStore(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
        printRequests = 0;
        // Removes the file of the case before, so that its absence means something when nothing is
        // to be printed.
        std::filesystem::remove(pathOf("table.pdf"));
        ASSERT_EQ(printTable(c.answer), 0);
        if (c.pages.empty()) {
            EXPECT_EQ(printRequests, 0);
            EXPECT_FALSE(std::filesystem::exists(pathOf("table.pdf")));
            continue;
        }
        EXPECT_EQ(printRequests, 1);
        EXPECT_EQ(firstRows(), c.pages);
        for (const ui::PrintedPage& page : ui::printState.pages) {
            // The last page holds what is left: from row 281 that is 20 rows, from row 250 it is
            // 51. The end of the range only limits where pages start, so "5-200" still shows 70
            // rows from 145.
            EXPECT_EQ(page.rows, std::min(70, 300 - page.firstRow + 1));
            EXPECT_EQ(page.columns, 8);
        }
        EXPECT_EQ(pdfPageCount(readFile(pathOf("table.pdf"))), static_cast<int>(c.pages.size()));
    }
    EXPECT_TRUE(requestsOf(ui::PopupRequest::Kind::Message).empty());
}

TEST_F(Printing, TableShowsWhatItShowedBeforeAfterPrintingOrCancelling) {
    fillStore(300);
    cDataTableCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    // Lets the newly opened window settle before its top row is set.
    QCoreApplication::processEvents();
    ui::SetTableTopRow(app.tablePanel, layout::TABLE_DATA, 101);
    // Printing the control directly gives the rows in view, which serves as a measure of what the
    // window shows.
    ASSERT_EQ(ui::PrintCtrl(app.tablePanel, layout::TABLE_DATA, pathOf("before.pdf"), 1, 0), 0);
    ASSERT_EQ(ui::printState.pages.size(), 1u);
    const int shownBefore = ui::printState.pages[0].rows;
    EXPECT_EQ(ui::printState.pages[0].firstRow, 101);
    // The number in view depends on the window's height. This lower bound makes sure the later
    // comparison is about a real page of rows.
    EXPECT_GE(shownBefore, 20);
    for (int printResult : std::initializer_list<int>{0, ui::PRINT_CANCELLED}) {
        SCOPED_TRACE(printResult);
        prompts.push_back({ui::PROMPT_OK, "1-300"});
        printAnswer = {printResult, pathOf("table.pdf")};
        // Returns 0 for the cancelled print as well, as only the range prompt's cancel gives 1.
        ASSERT_EQ(cTablePrintCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
        EXPECT_EQ(printRequests, 1);
        // 300 rows at 70 a page make five pages, and a cancelled print leaves no page records
        // behind.
        EXPECT_EQ(ui::printState.pages.size(), printResult == 0 ? 5u : 0u);
        printRequests = 0;

        // The table's own print follows what the window shows: the same top row and row count.
        ASSERT_EQ(ui::PrintCtrl(app.tablePanel, layout::TABLE_DATA, pathOf("after.pdf"), 1, 0), 0);
        ASSERT_EQ(ui::printState.pages.size(), 1u);
        EXPECT_EQ(ui::printState.pages[0].firstRow, 101);
        EXPECT_EQ(ui::printState.pages[0].rows, shownBefore);
    }
    EXPECT_TRUE(requestsOf(ui::PopupRequest::Kind::Message).empty());
}

// Each page can be traced: whose records, when printed, which page of how many.
TEST_F(Printing, TablePagesCarryIdentifierDateAndPageNumber) {
    // 150 records give three pages, starting at rows 1, 71 and 141.
    fillStore(150);
    store.recording.loggerId = "LOG-7";
    // With this format the day comes first. The 14th cannot be taken for a month.
    local.dateFormat = 1;
    ui::SetClockOverride([] { return ui::LocalDateTime{2026, 12, 14, 9, 30, 5}; });
    ASSERT_EQ(printTable(""), 0);
    // The clock is released as soon as the print is done, since the footers are already recorded.
    ui::SetClockOverride({});
    ASSERT_EQ(ui::printState.pages.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(ui::printState.pages[static_cast<size_t>(n - 1)].footer,
                  "ID1=LOG-7 | Printed 14-12-2026 09:30:05    Page " + std::to_string(n) + " of 3");
    }

    // Records that name no logger are named by their file; the German texts come from the
    // language file.
    store.recording.loggerId.clear();
    dataFile.dataFilePath = "/home/lab/run 12.csv";
    // The English texts are cleared first, so none of them can stand in for a German one.
    clearUiTexts();
    localMainWindowFrom(std::string(MELTRIX_SOURCE_DIR) + "/lang/deutsch.lng", app.monitorPanel, app.menuBar);
    // Rows 71 to 80 start just one page, hence "1 von 1".
    ASSERT_EQ(printTable("71-80"), 0);
    ASSERT_EQ(ui::printState.pages.size(), 1u);
    // Only the file's name is used, without its folder. The name has 10 characters and the
    // separator 3, which makes the 13 compared.
    EXPECT_EQ(ui::printState.pages[0].footer.substr(0, 13), "run 12.csv | ");
    EXPECT_NE(ui::printState.pages[0].footer.find("Seite 1 von 1"), std::string::npos);
}

TEST_F(Printing, TableWithoutRecordsSaysThereIsNothingToPrint) {
    fillStore(0);
    EXPECT_EQ(cTablePrintCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    // With no records the command stops before it asks for a range.
    EXPECT_TRUE(requestsOf(ui::PopupRequest::Kind::Prompt).empty());
    auto messages = requestsOf(ui::PopupRequest::Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, uiText("MSGNoRecordsToPrint"));
    // Rules out that the check above matched only because the text is missing from the language
    // file.
    EXPECT_FALSE(messages[0].message.empty());
    EXPECT_EQ(printRequests, 0);
}

// Printing leaves the window as the user had it: same height, same rows in view.
TEST_F(Printing, TableWindowKeepsItsSizeAndViewWhilePrinting) {
    fillStore(300);
    cDataTableCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    QWidget* window = ui::qt::panelWidget(app.tablePanel);
    auto* view = qobject_cast<QTableView*>(ui::qt::widgetOf(app.tablePanel, layout::TABLE_DATA));
    ASSERT_NE(view, nullptr);
    QCoreApplication::processEvents();
    ui::SetTableTopRow(app.tablePanel, layout::TABLE_DATA, 31);
    const int height = window->height();
    const int top = view->rowAt(0);
    // The view counts rows from 0 while SetTableTopRow counts from 1, so row 31 appears as 30.
    ASSERT_EQ(top, 30);
    int heightWhilePrinting = 0;
    prompts.push_back({ui::PROMPT_OK, "1-300"});
    // Wraps the fixture's responder to note the window's height while the print dialog is up, when
    // a temporary resize would show. The answers themselves stay the same.
    ui::SetPopupResponder([&](const ui::PopupRequest& request) {
        if (request.kind == ui::PopupRequest::Kind::Print) heightWhilePrinting = window->height();
        return answer(request);
    });
    printAnswer = {0, pathOf("table.pdf")};
    ASSERT_EQ(cTablePrintCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    ASSERT_EQ(ui::printState.pages.size(), 5u);
    // Rows 281 to 300.
    EXPECT_EQ(ui::printState.pages.back().rows, 20);
    EXPECT_EQ(heightWhilePrinting, height);
    EXPECT_EQ(window->height(), height);
    EXPECT_EQ(view->rowAt(0), top);
}

TEST_F(Printing, TablePrinterFailureIsReportedOnce) {
    fillStore(300);
    prompts.push_back({ui::PROMPT_OK, ""});
    printAnswer = {0, pathOf("missing-folder/table.pdf")};
    ASSERT_EQ(cTablePrintCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    EXPECT_EQ(printRequests, 1);
    // The job has five pages to print, yet the failure must produce a single message.
    auto messages = requestsOf(ui::PopupRequest::Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, uiText("WARN7"));
    EXPECT_EQ(messages[0].message, ui::GetUILErrorString(ui::PRINT_ERR_OUTPUT));
}

TEST_F(Printing, FullStorePrintsEveryRowInOneDocument) {
    fillStore(maxStoreRecords);
    ASSERT_EQ(printTable(""), 0);
    // Rounds up to whole pages: 300 records would give 369 / 70 = 5, with the last page starting
    // at 1 + 70 * 4 = 281 and holding 20 rows.
    const int pages = (maxStoreRecords + 69) / 70;
    ASSERT_EQ(static_cast<int>(ui::printState.pages.size()), pages);
    EXPECT_EQ(ui::printState.pages.back().firstRow, 1 + 70 * (pages - 1));
    EXPECT_EQ(ui::printState.pages.back().rows, maxStoreRecords - 70 * (pages - 1));
    EXPECT_EQ(pdfPageCount(readFile(pathOf("table.pdf"))), pages);
}

}  // namespace
