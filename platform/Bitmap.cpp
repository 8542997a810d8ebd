// Display bitmaps on Qt: QWidget::grab() renders a widget and its children off the screen, so a
// capture works for hidden or covered windows too.

#include "platform/Bitmap.h"

#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "platform/QtAccess.h"

namespace ui {

// Holds the bitmaps that the functions below create, read and discard by handle. Captures go
// through captureWidget, which turns a widget into pixel rows and, for controls, a shape mask;
// NewBitmap checks raw data from the caller instead. Both paths end in storeBitmap, which hands
// out the handle that GetBitmapData and DiscardBitmap look up later.
BitmapState bitmapState;

// Numbering starts again at 1 too, so a handle kept from before the reset may later name a
// different bitmap.
void resetBitmapState() {
    bitmapState = BitmapState{};
}

namespace {

// Takes over the bitmap's buffers and numbers it. Discarding does not free a number for reuse, so
// a stale handle fails until the state is reset. With a null handle the bitmap is still stored,
// but the caller does not learn its number.
int storeBitmap(DisplayBitmap&& bitmap, int* handle) {
    const int id = bitmapState.nextHandle++;
    bitmapState.bitmaps.emplace(id, std::move(bitmap));
    if (handle != nullptr) {
        *handle = id;
    }
    return 0;
}

// Bits of the widget's shape mask, scaled like the captured image (device pixel ratio).
std::vector<uint8_t> maskBits(const QWidget& widget, const QImage& image) {
    const QRegion region = widget.mask();
    if (region.isEmpty()) {
        return {};
    }
    // Rounds up to whole bytes: a width of 10 needs (10 + 7) / 8 = 2 bytes per row.
    const int rowBytes = (image.width() + 7) / 8;
    std::vector<uint8_t> mask(static_cast<size_t>(rowBytes) * image.height(), 0);
    const qreal ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    for (const QRect& rect : region) {
        const int left = std::max(0, static_cast<int>(rect.left() * ratio));
        const int top = std::max(0, static_cast<int>(rect.top() * ratio));
        // QRect::right() is the last column inside, so adding 1 before scaling gives an exclusive
        // edge. Columns 2 to 4 at ratio 1.5 become left 3 and right 7 (7.5 cut down), which sets
        // pixels 3 to 6. Clamping to the image keeps the writes inside the mask.
        const int right = std::min(image.width(), static_cast<int>((rect.right() + 1) * ratio));
        const int bottom = std::min(image.height(), static_cast<int>((rect.bottom() + 1) * ratio));
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1 of
                // the row.
                mask[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return mask;
}

int captureWidget(QWidget* widget, bool withMask, int* handle) {
    if (widget == nullptr) {
        return -1;
    }
    // Whatever the screen depth, hand out one layout: a 16-bit screen would otherwise give pixels
    // the writer can only turn into gray.
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        return -1;
    }
    DisplayBitmap bitmap;
    bitmap.pixelDepth = 32;
    bitmap.width = image.width();
    bitmap.height = image.height();
    bitmap.bytesPerRow = image.width() * 4;
    bitmap.bits.resize(static_cast<size_t>(bitmap.bytesPerRow) * bitmap.height);
    // Copying by scan line keeps the result independent of how QImage lays out its rows.
    for (int y = 0; y < bitmap.height; ++y) {
        std::memcpy(bitmap.bits.data() + static_cast<size_t>(y) * bitmap.bytesPerRow, image.constScanLine(y),
                    static_cast<size_t>(bitmap.bytesPerRow));
    }
    if (withMask) {
        // The mask is measured against the captured image, so both share one size and pixel ratio.
        bitmap.mask = maskBits(*widget, image);
    }
    return storeBitmap(std::move(bitmap), handle);
}

}  // namespace

int GetPanelDisplayBitmap(int panel, int* bitmap) {
    return captureWidget(qt::panelWidget(panel), false, bitmap);
}

int GetCtrlDisplayBitmap(int panel, int control, int* bitmap) {
    // The caption label is a widget of its own beside the control, so grabbing the control
    // leaves it out.
    return captureWidget(qt::widgetOf(panel, control), true, bitmap);
}

int NewBitmap(int bytesPerRow, int pixelDepth, int width, int height, const std::vector<uint8_t>& colourTable,
              const std::vector<uint8_t>& bits, const std::vector<uint8_t>& mask, int* bitmap) {
    // A row must hold all its pixels: 10 pixels at depth 1 need 10 bits, so 1 byte per row is
    // refused and 2 are accepted. The products are widened first so that large arguments do not
    // overflow int.
    if (width <= 0 || height <= 0 || pixelDepth <= 0 || bytesPerRow <= 0 ||
        static_cast<int64_t>(bytesPerRow) * 8 < static_cast<int64_t>(width) * pixelDepth ||
        bits.size() < static_cast<size_t>(bytesPerRow) * static_cast<size_t>(height)) {
        return -1;
    }
    DisplayBitmap made;
    made.bytesPerRow = bytesPerRow;
    made.pixelDepth = pixelDepth;
    made.width = width;
    made.height = height;
    made.colourTable = colourTable;
    // Bytes beyond the last row are dropped, so the stored bits have exactly bytesPerRow x height
    // bytes.
    made.bits.assign(bits.begin(), bits.begin() + static_cast<std::ptrdiff_t>(bytesPerRow) * height);
    made.mask = mask;
    return storeBitmap(std::move(made), bitmap);
}

int GetBitmapData(int bitmap, int* bytesPerRow, int* pixelDepth, int* width, int* height,
                  std::vector<uint8_t>* colourTable, std::vector<uint8_t>* bits, std::vector<uint8_t>* mask) {
    // An unknown handle returns before any output is written, so the caller's variables keep their
    // values.
    const auto found = bitmapState.bitmaps.find(bitmap);
    if (found == bitmapState.bitmaps.end()) {
        return -1;
    }
    const DisplayBitmap& b = found->second;
    if (bytesPerRow != nullptr) *bytesPerRow = b.bytesPerRow;
    if (pixelDepth != nullptr) *pixelDepth = b.pixelDepth;
    if (width != nullptr) *width = b.width;
    if (height != nullptr) *height = b.height;
    if (colourTable != nullptr) *colourTable = b.colourTable;
    if (bits != nullptr) *bits = b.bits;
    if (mask != nullptr) *mask = b.mask;
    return 0;
}

int DiscardBitmap(int bitmap) {
    // erase returns how many entries it removed, so discarding the same handle twice gives 0, then
    // -1.
    return bitmapState.bitmaps.erase(bitmap) == 1 ? 0 : -1;
}

}  // namespace ui
