#pragma once
// A PNG built into the program, decoded by libpng straight into an image. Qt's own image reading
// first looks through every image plugin it has, which costs more than the decoding of a small
// image; the program icon is read this way as the first window is made.

#include <QImage>
#include <QString>

namespace ui {

// The image, or a null one when the resource is missing or no PNG.
QImage ReadPngResource(const QString& path);

}  // namespace ui
