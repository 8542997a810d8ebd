#pragma once
// Display bitmaps: what a panel or control shows, captured as pixel rows. A bitmap is addressed by
// a handle > 0 and lives until DiscardBitmap. Captures are 32 bits per pixel, bytes blue, green,
// red, 0xFF in memory, rows without padding, no colour table.

#include <cstdint>
#include <map>
#include <vector>

namespace ui {

struct DisplayBitmap {
    int bytesPerRow = 0;
    int pixelDepth = 0;  // bits per pixel: 1, 8, 16, 24 or 32
    int width = 0;
    int height = 0;
    std::vector<uint8_t> colourTable;  // empty: none
    std::vector<uint8_t> bits;         // height rows of bytesPerRow bytes
    std::vector<uint8_t> mask;         // empty: none; else 1 bit per pixel, rows of (width + 7) / 8
};

struct BitmapState {
    std::map<int, DisplayBitmap> bitmaps;
    int nextHandle = 1;
};
extern BitmapState bitmapState;
void resetBitmapState();  // discards every bitmap (tests)

// The panel's whole client rectangle, child controls included. 0 on success, negative on failure.
int GetPanelDisplayBitmap(int panel, int* bitmap);
// The control alone, without its caption label. A control with a shape mask gets that mask.
int GetCtrlDisplayBitmap(int panel, int control, int* bitmap);
// A bitmap from raw data; bits must hold height x bytesPerRow bytes.
int NewBitmap(int bytesPerRow, int pixelDepth, int width, int height, const std::vector<uint8_t>& colourTable,
              const std::vector<uint8_t>& bits, const std::vector<uint8_t>& mask, int* bitmap);
// Copies out whatever is asked for (null pointers are skipped).
int GetBitmapData(int bitmap, int* bytesPerRow, int* pixelDepth, int* width, int* height,
                  std::vector<uint8_t>* colourTable, std::vector<uint8_t>* bits, std::vector<uint8_t>* mask);
int DiscardBitmap(int bitmap);

}  // namespace ui
