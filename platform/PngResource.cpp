/*
 * Reads the PNG's header first for its size, allocates the image to match, then has libpng write
 * the pixels straight into its rows.
 */
#include "platform/PngResource.h"

#include <png.h>

#include <QByteArray>
#include <QFile>
#include <cstring>

namespace ui {

QImage ReadPngResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    png_image png;
    // libpng requires the control structure zeroed, with its version set, before reading begins.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, bytes.constData(), static_cast<png_size_t>(bytes.size())) ==
        0) {
        return {};
    }
    // Blue, green, red, alpha in memory is what ARGB32 holds on a little-endian machine.
    png.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage image(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_ARGB32);
    if (image.isNull() ||
        png_image_finish_read(&png, nullptr, image.bits(), static_cast<png_int_32>(image.bytesPerLine()),
                              nullptr) == 0) {
        // When the image is null, the finishing read never ran to release libpng's state, so it is
        // freed here.
        png_image_free(&png);
        return {};
    }
    return image;
}

}  // namespace ui
