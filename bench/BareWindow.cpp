// The second start-up baseline: the program's main window as its layout builds it, with nothing
// of the program behind it (no settings, language, port, store or chart set-up), timed like the
// start-up probe (bench/FirstPaintNote.h). What start-up costs beyond this is the program's own.
// Takes and ignores the program's arguments; "--quit-after S" ends it after S seconds, and
// "--without-chart" hides the chart.

#include <QApplication>
#include <QWidget>
#include <cstring>

#include "bench/FirstPaintNote.h"
#include "layout/Layout.h"
#include "layout/PanelForms.h"
#include "qcustomplot.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    bench::FirstPaintNote::installIfAsked();
    QWidget* window = layout::qt::createPanelWidget(layout::PANEL_MONITOR);
    if (window == nullptr) return 1;
    // "--without-chart": the same window with its chart hidden, so never replotted or painted,
    // to show what the rest of the layout costs on its own.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--without-chart") != 0) continue;
        for (QCustomPlot* chart : window->findChildren<QCustomPlot*>()) chart->hide();
    }
    window->show();
    bench::quitAfterIfAsked(argc, argv);
    const int result = QApplication::exec();
    delete window;
    return result;
}
