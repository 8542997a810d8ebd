#pragma once
// Reads a PNG file back with libpng, keeping its header, the chunks the writer sets and the raw
// rows (no transformations: packed 1-bit rows stay packed).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PngTextChunk {
    std::string keyword;
    std::string text;
    int compression = 0;  // -1 tEXt, 0 zTXt
};

struct PngReadBack {
    bool ok = false;
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    bool hasGamma = false;
    double gamma = 0.0;
    int32_t gammaFixed = 0;  // as stored in the chunk: gamma times 100,000
    bool hasPhys = false;
    uint32_t physX = 0;
    uint32_t physY = 0;
    int physUnit = -1;
    bool hasOffs = false;
    int32_t offsX = -1;
    int32_t offsY = -1;
    int offsUnit = -1;
    bool hasSbit = false;
    std::vector<int> sbit;  // the channels the colour type has: gray or red, green, blue; alpha
    std::vector<std::array<uint8_t, 3>> palette;
    std::vector<PngTextChunk> texts;
    std::vector<std::vector<uint8_t>> rows;
};

PngReadBack readPngFile(const std::string& path);
