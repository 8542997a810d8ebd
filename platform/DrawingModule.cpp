// The drawing part of a program without windows, loaded when it writes a PDF: the charts of a
// report are drawn by chart widgets, so this part carries the widget application (offscreen)
// and the chart library, and the tool itself links neither.

#include <QApplication>
#include <clocale>
#include <string>

#include "platform/PdfDocument.h"

extern "C" {

__attribute__((visibility("default"))) int meltrixDrawingStart(int* argc, char** argv) {
    if (QCoreApplication::instance())
        return qobject_cast<QApplication*>(QCoreApplication::instance()) ? 0 : -1;
    new QApplication(*argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return 0;
}

__attribute__((visibility("default"))) void meltrixDrawingPrepare(ui::PdfDocument* document) {
    ui::PreparePdfDocument(*document);
}

__attribute__((visibility("default"))) bool meltrixDrawingWrite(const ui::PdfDocument* document, int fd,
                                                                std::string* error,
                                                                const ui::PdfProgress* progress) {
    return ui::WritePdfDocument(*document, fd, error, *progress);
}
}
