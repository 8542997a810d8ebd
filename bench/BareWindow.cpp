// The second start-up baseline: the program's main window as its layout builds it, with nothing
// of the program behind it (no settings, language, port, store or chart set-up), timed like the
// start-up probe (bench/FirstPaintNote.h). What start-up costs beyond this is the program's own.
// Takes and ignores the program's arguments; "--quit-after S" ends it after S seconds.

#include <QApplication>
#include <QWidget>

#include "bench/FirstPaintNote.h"
#include "layout/Layout.h"
#include "layout/PanelDefs.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    bench::FirstPaintNote::installIfAsked();
    const layout::qt::PanelDef* panel = layout::qt::findPanelDef(layout::PANEL_MONITOR);
    if (panel == nullptr) return 1;
    QWidget* window = panel->create();
    window->show();
    bench::quitAfterIfAsked(argc, argv);
    const int result = QApplication::exec();
    delete window;
    return result;
}
