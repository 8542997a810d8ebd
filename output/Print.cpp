// The two print commands of the main window.

#include "output/Print.h"

#include "local/Local.h"
#include "platform/Print.h"
#include "platform/Ui.h"
#include "state/AppState.h"

namespace {

void reportPrintError(int result) {
    ui::MessagePopup(uiText("WARN7"), ui::GetUILErrorString(result));
}

}  // namespace

int cPrintGraphCallBack(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT) return 0;
    ui::SetPrintAttributeEx(ui::PRINT_ORIENTATION, 2);
    ui::SetPrintAttributeEx(ui::PRINT_COLOUR, 1);
    ui::SetPrintAttributeEx(ui::PRINT_COPIES, 1);
    ui::SetPrintAttributeEx(ui::PRINT_OPTION_1327, 1);
    ui::SetPrintAttributeEx(ui::PRINT_COPIES, 1);
    int result = ui::PrintPanel(app.monitorPanel, "", 1, 1, 1);
    // A cancelled dialog is the user's choice, not an error.
    if (result > 0 && result != ui::PRINT_CANCELLED) reportPrintError(result);
    return 0;
}

int cPrintWindowCallBack(int, int, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT) return 0;
    // Option 1327 stays as the last print left it.
    ui::SetPrintAttributeEx(ui::PRINT_ORIENTATION, 2);
    ui::SetPrintAttributeEx(ui::PRINT_COLOUR, 1);
    ui::SetPrintAttributeEx(ui::PRINT_COPIES, 1);
    int result = ui::PrintPanel(app.monitorPanel, "", 0, 0, 1);
    if (result > 0) reportPrintError(result);
    return 0;
}
