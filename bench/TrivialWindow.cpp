// The start-up baseline: a trivial Qt window (a main window with a menu bar and one label), timed
// like the program's start-up probe (bench/FirstPaintNote.h). Takes and ignores the program's
// arguments; "--quit-after S" ends it after S seconds.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

#include "bench/FirstPaintNote.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    bench::FirstPaintNote::installIfAsked();
    QMainWindow window;
    window.menuBar()->addMenu("File");
    window.setCentralWidget(new QLabel("Hello"));
    window.resize(800, 600);
    window.show();
    bench::quitAfterIfAsked(argc, argv);
    return application.exec();
}
