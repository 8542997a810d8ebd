#pragma once
// The PNG writer (it writes only; the name is historical): captures a panel or control and writes it through
// libpng, or writes raw pixel rows. Callers set the parameters and the text chunks before each save.

#include <cstdint>
#include <string>

struct PngWriteParams {
    double gamma = 0.5;                          // gAMA chunk
    int32_t interlace = 0;                       // non-zero: Adam7
    double pixelsPerMetre = 2834.6456692913384;  // pHYs, both axes (72 dpi)
    int32_t compressionLevel = -1;               // zlib 0..9, -1 library default
    int32_t keepAlpha = 0;                       // keep the 4th byte of 32-bit (2nd of 16-bit) pixels
};

struct PngTextEntry {
    int32_t compression = -1;       // -1 plain tEXt, 0 zTXt
    const char* keyword = nullptr;  // nullptr: slot empty, not written
    std::string text;
};

constexpr int PNG_TEXT_SLOTS = 10;
// Slots keep the order of the registered PNG keywords; only these two are ever filled.
constexpr int PNG_SLOT_TITLE = 0;
constexpr int PNG_SLOT_CREATION_TIME = 4;

struct PngWriterState {
    PngWriteParams params;
    PngTextEntry texts[PNG_TEXT_SLOTS];
};
extern PngWriterState pngWriter;
void resetPngWriter();  // start values, all text slots empty (tests)

// gamma exactly 0 -> 0.5; resolution in pixels per centimetre (0 -> 2800 per metre, else x 100);
// a compression level outside 0..9 -> -1; interlace and keepAlpha stored as given.
void Png_SetParameters(double gamma, int32_t interlace, double resolution, int32_t compressionLevel,
                       int32_t keepAlpha);
// An empty text empties the slot; compress non-zero writes zTXt, else tEXt.
void Png_SetTextTitle(const std::string& text, int compress);
void Png_SetTextCreationTime(const std::string& text, int compress);

// Captures the control of the panel (control 0: the panel's visible area) and writes it to path.
// Bitmaps with a colour table, fewer than 16 bits per pixel or a mask are refused with a
// "PNG Error" pop-up. 0 saved, 1 not saved.
int Png_SavePanelControlToFile(int panel, int control, const std::string& path);
// Same checks and write for a display bitmap that is already captured (ui::Get*DisplayBitmap);
// the bitmap stays the caller's. 0 saved, 1 not saved.
int Png_SaveDisplayBitmapToFile(int bitmap, const std::string& path);
// Writes height rows of bytesPerRow bytes; pixel depth 1, 8, 16, 24 or 32 (32: blue, green, red,
// fourth byte). The caller's pixels are never modified. Nothing is left at path unless the whole image
// was written; an earlier file there survives a failed save. 0 saved, 1 not saved.
int Png_SaveBitmapToFile(const uint8_t* bits, int bytesPerRow, int pixelDepth, int width, int height,
                         const std::string& path);
