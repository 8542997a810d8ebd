#pragma once
// Printing panels and controls (QPrinter behind it), with print options that stay in force from
// one print to the next until set again.
//
// Print results: 0 printed, PRINT_CANCELLED when the user cancelled, another positive code for an
// error (GetUILErrorString explains it). Wrong use of the option calls returns a negative value.
//
// With a pop-up responder installed, the print dialog becomes a PopupRequest of Kind::Print: an
// answer with result PRINT_CANCELLED cancels, any other answer prints to the PDF file named in its
// text. A non-empty fileName prints to that PDF file without asking anybody.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// Option numbers, and what each stands for here.
enum PrintAttribute : int {
    PRINT_ORIENTATION = 1300,  // 1 portrait, 2 landscape                  -> page orientation
    PRINT_WIDTH = 1301,        // width of the print, -1 automatic       (kept as given)
    PRINT_HEIGHT = 1302,       // height of the print, -1 automatic      (kept as given)
    PRINT_COLOUR = 1316,       // 1 colour, 0 grey scale                  -> colour mode
    PRINT_COPIES = 1317,       // copies, 1 to 999                        -> copy count
    PRINT_OPTION_1327 = 1327,  // no counterpart in Qt                    (kept as given)
};

struct PrintAttributeDef {
    int attribute;
    int32_t defaultValue;
    int32_t minimum;
    int32_t maximum;
};
inline constexpr std::array<PrintAttributeDef, 6> printAttributes{{
    {PRINT_ORIENTATION, 1, 1, 2},
    {PRINT_WIDTH, -1, -1, INT32_MAX},
    {PRINT_HEIGHT, -1, -1, INT32_MAX},
    {PRINT_COLOUR, 1, 0, 1},
    {PRINT_COPIES, 1, 1, 999},
    {PRINT_OPTION_1327, 0, INT32_MIN, INT32_MAX},
}};

enum : int {
    PRINT_CANCELLED = 1024,
    PRINT_ERR_NOT_FOUND = 1025,   // no such panel or control
    PRINT_ERR_ARGUMENT = 1026,    // scaling, scope or confirm out of range
    PRINT_ERR_NO_PRINTER = 1027,  // no printer to print on
    PRINT_ERR_OUTPUT = 1028,      // the printer or file could not be written
    PRINT_ERR_NOTHING = 1029,     // nothing of the panel is visible
    PRINT_ERR_NO_RUNTIME = 1030,  // the toolkit is not running
};

// One page that a print put out, for the caller's records and for tests. Source sizes are in
// screen pixels; scale is printer pixels per screen pixel.
struct PrintedPage {
    int firstRow = 0;  // tables: first row (1-based) and rows printed; 0 for images
    int rows = 0;
    int columns = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;
    double scale = 0.0;
    int pageWidth = 0;
    int pageHeight = 0;
    std::string footer;  // tables: the footer line as printed, its two parts joined by " | "
};

// The line under a printed table page: left and right aligned texts.
struct PageFooter {
    std::string left;
    std::string right;
};

struct PrintJob;  // the open printer, in Print.cpp

struct PrintState {
    std::array<int32_t, printAttributes.size()> values = [] {
        std::array<int32_t, printAttributes.size()> v{};
        for (size_t i = 0; i < v.size(); ++i) v[i] = printAttributes[i].defaultValue;
        return v;
    }();
    std::shared_ptr<PrintJob> job;   // open between BeginPrintJob and EndPrintJob
    std::vector<PrintedPage> pages;  // pages of the latest job
};
extern PrintState printState;
void resetPrintState();  // ends an open job without printing more, restores the defaults

// 0; -1 for an unknown option, -2 for a value out of its range (the option keeps its value).
int SetPrintAttributeEx(int attribute, int value);
int GetPrintAttribute(int attribute, int* value);

// Prints a panel as an image. scaling 1: fit the page, 0: its size on screen, made smaller only
// when it would not fit the page. scope 1: the whole
// panel, 0: the part of it that lies on the screen. confirm 1: offer the print dialog.
int PrintPanel(int panel, const std::string& fileName, int scaling, int scope, int confirm);
// Prints a control. A table prints its header and the rows it shows (as many as fit its visible
// height, from its top row) as text; any other control prints as an image.
int PrintCtrl(int panel, int control, const std::string& fileName, int scaling, int confirm);
// A table page that begins at firstRow (1-based) whatever the view shows: a view cannot scroll its
// last rows to the top, a page can begin there. As many rows as the table shows, fewer at the end.
// rows > 0 prints that many rows a page whatever the window's height, so that the window need not
// grow; a footer, when given, goes under every page.
int PrintTablePage(int panel, int control, int firstRow, const std::string& fileName, int scaling,
                   int confirm, int rows = 0, const PageFooter* footer = nullptr);
std::string GetUILErrorString(int code);

// Several prints in one document: the first print inside the job chooses the printer (dialog or
// file), each later one adds a page. Once a print is cancelled or fails, the rest of the job
// returns that result without printing. EndPrintJob finishes the document and returns the job's
// result. Begin while a job is open returns -1; End without a job returns 0.
int BeginPrintJob();
int EndPrintJob();

}  // namespace ui
