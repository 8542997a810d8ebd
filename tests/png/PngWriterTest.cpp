// The PNG writer on raw pixel rows: parameters, text chunks, the layout chosen for each pixel
// depth, and what a failed save leaves behind.

#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <iterator>

#include "PngReadBack.h"
#include "PngTestSupport.h"
#include "output/ReadSavePng.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Binary mode keeps the bytes exactly as stored, so two results can be compared as file images. A
// file that cannot be opened gives an empty string.
std::string fileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Parameters and text slots live in the global pngWriter, so they are reset before each test;
// otherwise a gamma or title set by one test would turn up in the next one's file.
class PngWriterTest : public PngFolderTest {
  protected:
    void SetUp() override {
        PngFolderTest::SetUp();
        resetPngWriter();
    }
};

TEST_F(PngWriterTest, StartsWith72DpiLibraryDefaultsAndNoTexts) {
    const PngWriteParams& p = pngWriter.params;
    EXPECT_EQ(p.gamma, 0.5);
    EXPECT_EQ(p.interlace, 0);
    // 72 dots per inch over 0.0254 metres per inch is about 2834.65, which is not the 2800 that
    // Png_SetParameters puts in for a resolution of 0.
    EXPECT_DOUBLE_EQ(p.pixelsPerMetre, 72.0 / 0.0254);
    EXPECT_EQ(p.compressionLevel, -1);
    EXPECT_EQ(p.keepAlpha, 0);
    // A null keyword is what marks a slot as empty, so this shows that no text is set after a
    // reset.
    for (const PngTextEntry& entry : pngWriter.texts) {
        EXPECT_EQ(entry.keyword, nullptr);
    }
}

TEST_F(PngWriterTest, SetParametersReplacesZeroAndOutOfRangeValues) {
    struct Case {
        double gamma;
        int32_t interlace;
        double resolution;
        int32_t level;
        int32_t keepAlpha;
        double wantGamma;
        double wantPixelsPerMetre;
        int32_t wantLevel;
    };
    // The resolution is multiplied by 100: 96 gives 9600 and 0.5 gives 50, while 0 becomes 2800. A
    // gamma of 0 turns into 0.5, but a negative one such as -0.4 is kept. Levels 10 and -5 fall
    // outside the range and become -1, the library default, whereas 0 is a valid level and stays.
    // Interlace and keepAlpha are stored as passed, even 7 and 3.
    const Case cases[] = {
        {1.0, 0, 96.0, 1, 0, 1.0, 9600.0, 1},   {0.0, 0, 0.0, 0, 0, 0.5, 2800.0, 0},
        {2.2, 1, 10.0, 9, 1, 2.2, 1000.0, 9},   {-0.4, 7, 0.5, 10, 3, -0.4, 50.0, -1},
        {1.0, 0, 96.0, -5, 0, 1.0, 9600.0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gamma " << c.gamma << " level " << c.level);
        Png_SetParameters(c.gamma, c.interlace, c.resolution, c.level, c.keepAlpha);
        const PngWriteParams& p = pngWriter.params;
        EXPECT_EQ(p.gamma, c.wantGamma);
        EXPECT_EQ(p.interlace, c.interlace);
        EXPECT_DOUBLE_EQ(p.pixelsPerMetre, c.wantPixelsPerMetre);
        EXPECT_EQ(p.compressionLevel, c.wantLevel);
        EXPECT_EQ(p.keepAlpha, c.keepAlpha);
    }
}

TEST_F(PngWriterTest, TextSlotsTakeTheirKeywordAndAnEmptyTextEmptiesThem) {
    Png_SetTextTitle("first", 1);
    // The second call for the same slot must replace both the text and the compression flag of the
    // first.
    Png_SetTextTitle("LOGGER-01", 0);
    Png_SetTextCreationTime("12-14-2026", 1);
    const PngTextEntry& title = pngWriter.texts[PNG_SLOT_TITLE];
    const PngTextEntry& created = pngWriter.texts[PNG_SLOT_CREATION_TIME];
    ASSERT_NE(title.keyword, nullptr);
    EXPECT_STREQ(title.keyword, "Title");
    EXPECT_EQ(title.text, "LOGGER-01");
    // The flag is translated to libpng's numbering: 0 becomes -1 for a plain tEXt chunk, and 1
    // becomes 0 for a compressed zTXt chunk, as the creation time below shows.
    EXPECT_EQ(title.compression, -1);
    ASSERT_NE(created.keyword, nullptr);
    EXPECT_STREQ(created.keyword, "CreationTime");
    EXPECT_EQ(created.compression, 0);

    Png_SetTextTitle("", 0);
    EXPECT_EQ(pngWriter.texts[PNG_SLOT_TITLE].keyword, nullptr);
}

// What the program itself writes for a window: 32-bit pixels with the export's settings.
TEST_F(PngWriterTest, ProgramSettingsGiveRgbWithAllChunksAndPixelsInRgbOrder) {
    Png_SetTextTitle("LOGGER-01", 0);
    Png_SetTextCreationTime("12-14-2026", 0);
    Png_SetParameters(1.0, 0, 96.0, 1, 0);
    // Two rows of three pixels, blue, green, red, 0xFF each.
    const Bytes pixels = {
        0x01, 0x02, 0x03, 0xFF, 0x10, 0x20, 0x30, 0xFF, 0xFF, 0x00, 0x80, 0xFF,
        0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF,
    };
    // Red and blue change places on the way into the file; comparing with this copy afterwards
    // proves that the swap was not done in the caller's buffer.
    const Bytes before = pixels;
    const std::string path = pathOf("window.png");
    // Three pixels of 4 bytes fill the 12-byte row exactly, so there is no padding here. The save
    // returns 0 on success and 1 on failure.
    ASSERT_EQ(Png_SaveBitmapToFile(pixels.data(), 12, 32, 3, 2, path), 0);
    EXPECT_EQ(pixels, before);

    const PngReadBack png = readPngFile(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 3u);
    EXPECT_EQ(png.height, 2u);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png.interlace, PNG_INTERLACE_NONE);
    ASSERT_TRUE(png.hasGamma);
    EXPECT_DOUBLE_EQ(png.gamma, 1.0);
    ASSERT_TRUE(png.hasPhys);
    // The pHYs chunk holds whole numbers per metre: 96 times 100 gives 9600 in both directions.
    EXPECT_EQ(png.physX, 9600u);
    EXPECT_EQ(png.physY, 9600u);
    EXPECT_EQ(png.physUnit, PNG_RESOLUTION_METER);
    ASSERT_TRUE(png.hasOffs);
    EXPECT_EQ(png.offsX, 0);
    EXPECT_EQ(png.offsY, 0);
    EXPECT_EQ(png.offsUnit, PNG_OFFSET_PIXEL);
    ASSERT_TRUE(png.hasSbit);
    // Three entries, not four: with keepAlpha 0 the file has no alpha channel, so none is
    // described here either.
    EXPECT_EQ(png.sbit, (std::vector<int>{8, 8, 8}));
    ASSERT_EQ(png.texts.size(), 2u);
    EXPECT_EQ(png.texts[0].keyword, "Title");
    EXPECT_EQ(png.texts[0].text, "LOGGER-01");
    EXPECT_EQ(png.texts[0].compression, PNG_TEXT_COMPRESSION_NONE);
    EXPECT_EQ(png.texts[1].keyword, "CreationTime");
    EXPECT_EQ(png.texts[1].text, "12-14-2026");
    EXPECT_EQ(png.texts[1].compression, PNG_TEXT_COMPRESSION_NONE);
    ASSERT_EQ(png.rows.size(), 2u);
    // The first pixel 01 02 03 FF is stored as 03 02 01: the first and third bytes swap and the
    // fourth is dropped.
    EXPECT_EQ(png.rows[0], (Bytes{0x03, 0x02, 0x01, 0x30, 0x20, 0x10, 0x80, 0x00, 0xFF}));
    EXPECT_EQ(png.rows[1], (Bytes{0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF}));
}

TEST_F(PngWriterTest, EachPixelDepthGetsItsLayout) {
    struct Case {
        const char* name;
        int depth;
        int keepAlpha;
        int bytesPerRow;
        Bytes pixels;  // two rows, each padded with 0xEE beyond its pixels
        int colourType;
        int bitDepth;
        std::vector<int> sbit;
        Bytes row0;
        Bytes row1;
    };
    // Each row is longer than its pixels need, so a writer that ignored bytesPerRow would let 0xEE
    // into the second row. The 24-bit row, for example, has 9 pixel bytes and a step of 10. Byte
    // order depends on the depth: 24-bit pixels are written as they come, while 32-bit ones have
    // bytes one and three swapped. For 16 bits the second byte of a pixel is its alpha, kept or
    // dropped according to keepAlpha.
    const Case cases[] = {
        {"8 gray",
         8,
         0,
         4,
         {0x00, 0x7F, 0xFF, 0xEE, 0x10, 0x20, 0x30, 0xEE},
         PNG_COLOR_TYPE_GRAY,
         8,
         {8},
         {0x00, 0x7F, 0xFF},
         {0x10, 0x20, 0x30}},
        {"16 gray from first byte",
         16,
         0,
         8,
         {0x11, 0xA1, 0x22, 0xA2, 0x33, 0xA3, 0xEE, 0xEE, 0x44, 0xB1, 0x55, 0xB2, 0x66, 0xB3, 0xEE, 0xEE},
         PNG_COLOR_TYPE_GRAY,
         8,
         {8},
         {0x11, 0x22, 0x33},
         {0x44, 0x55, 0x66}},
        {"16 gray with alpha",
         16,
         1,
         8,
         {0x11, 0xA1, 0x22, 0xA2, 0x33, 0xA3, 0xEE, 0xEE, 0x44, 0xB1, 0x55, 0xB2, 0x66, 0xB3, 0xEE, 0xEE},
         PNG_COLOR_TYPE_GRAY_ALPHA,
         8,
         {8, 8},
         {0x11, 0xA1, 0x22, 0xA2, 0x33, 0xA3},
         {0x44, 0xB1, 0x55, 0xB2, 0x66, 0xB3}},
        {"24 as given",
         24,
         0,
         10,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0xEE},
         PNG_COLOR_TYPE_RGB,
         8,
         {8, 8, 8},
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         {11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {"32 without alpha",
         32,
         0,
         16,
         {1,  2,  3,  0xFF, 4,  5,  6,  0xFF, 7,  8,  9,  0xFF, 0xEE, 0xEE, 0xEE, 0xEE,
          11, 12, 13, 0xFF, 14, 15, 16, 0xFF, 17, 18, 19, 0xFF, 0xEE, 0xEE, 0xEE, 0xEE},
         PNG_COLOR_TYPE_RGB,
         8,
         {8, 8, 8},
         {3, 2, 1, 6, 5, 4, 9, 8, 7},
         {13, 12, 11, 16, 15, 14, 19, 18, 17}},
        {"32 with alpha",
         32,
         1,
         16,
         {1,  2,  3,  0x80, 4,  5,  6,  0x90, 7,  8,  9,  0xA0, 0xEE, 0xEE, 0xEE, 0xEE,
          11, 12, 13, 0xB0, 14, 15, 16, 0xC0, 17, 18, 19, 0xD0, 0xEE, 0xEE, 0xEE, 0xEE},
         PNG_COLOR_TYPE_RGB_ALPHA,
         8,
         {8, 8, 8, 8},
         {3, 2, 1, 0x80, 6, 5, 4, 0x90, 9, 8, 7, 0xA0},
         {13, 12, 11, 0xB0, 16, 15, 14, 0xC0, 19, 18, 17, 0xD0}},
    };
    for (const Case& c : cases) {
        // Names the table row in a failure message, since the same assertions run for each case.
        SCOPED_TRACE(c.name);
        resetPngWriter();
        Png_SetParameters(1.0, 0, 96.0, 1, c.keepAlpha);
        const Bytes before = c.pixels;
        const std::string path = pathOf(std::string(c.name) + ".png");
        ASSERT_EQ(Png_SaveBitmapToFile(c.pixels.data(), c.bytesPerRow, c.depth, 3, 2, path), 0);
        EXPECT_EQ(c.pixels, before);
        const PngReadBack png = readPngFile(path);
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.colourType, c.colourType);
        EXPECT_EQ(png.bitDepth, c.bitDepth);
        ASSERT_TRUE(png.hasSbit);
        EXPECT_EQ(png.sbit, c.sbit);
        ASSERT_EQ(png.rows.size(), 2u);
        EXPECT_EQ(png.rows[0], c.row0);
        EXPECT_EQ(png.rows[1], c.row1);
    }
}

TEST_F(PngWriterTest, OneBitPixelsBecomeABlackAndWhitePalette) {
    // The leftmost pixel is the highest bit: 0xA0 is 1010 0000 and 0x50 is 0101 0000. A set bit
    // selects palette entry 1, white.
    const Bytes pixels = {0xA0, 0xEE, 0x50, 0xEE};  // 3 pixels a row: 1 0 1, then 0 1 0
    const std::string path = pathOf("mono.png");
    ASSERT_EQ(Png_SaveBitmapToFile(pixels.data(), 2, 1, 3, 2, path), 0);
    const PngReadBack png = readPngFile(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.bitDepth, 1);
    ASSERT_EQ(png.palette.size(), 2u);
    EXPECT_EQ(png.palette[0], (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(png.palette[1], (std::array<uint8_t, 3>{255, 255, 255}));
    ASSERT_EQ(png.rows.size(), 2u);
    // Three pixels occupy the top three bits, and the other five are padding whose value does not
    // matter, so the mask removes them. That is why 0x50 is expected as 0x40: its fourth bit lies
    // beyond the image.
    EXPECT_EQ(png.rows[0][0] & 0xE0, 0xA0);
    EXPECT_EQ(png.rows[1][0] & 0xE0, 0x40);
}

TEST_F(PngWriterTest, InterlacedImageReadsBackTheSamePixels) {
    Png_SetParameters(1.0, 1, 96.0, 9, 0);
    // Nine pixels each way go one past the 8 by 8 pattern that Adam7 repeats, so partly filled
    // blocks are covered as well.
    Bytes pixels(9 * 9 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Because 7 is odd, the products modulo 256 repeat only after 256 steps. The 243 bytes
        // therefore all differ, and a misplaced pixel cannot go unnoticed.
        pixels[i] = static_cast<uint8_t>(i * 7);
    }
    const std::string path = pathOf("adam7.png");
    ASSERT_EQ(Png_SaveBitmapToFile(pixels.data(), 27, 24, 9, 9, path), 0);
    const PngReadBack png = readPngFile(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.interlace, PNG_INTERLACE_ADAM7);
    ASSERT_EQ(png.rows.size(), 9u);
    for (size_t y = 0; y < 9; ++y) {
        EXPECT_EQ(png.rows[y], Bytes(pixels.begin() + y * 27, pixels.begin() + (y + 1) * 27));
    }
}

TEST_F(PngWriterTest, CompressedTextsAreZtxtAndAnEmptyTitleIsLeftOut) {
    // Setting an empty text leaves the title slot without a keyword, so the creation time is the
    // file's first and sole text, at index 0.
    Png_SetTextTitle("", 0);
    Png_SetTextCreationTime("01-02-2030", 1);
    const Bytes pixels = {1, 2, 3};
    const std::string path = pathOf("texts.png");
    ASSERT_EQ(Png_SaveBitmapToFile(pixels.data(), 3, 24, 1, 1, path), 0);
    const PngReadBack png = readPngFile(path);
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.texts.size(), 1u);
    EXPECT_EQ(png.texts[0].keyword, "CreationTime");
    EXPECT_EQ(png.texts[0].text, "01-02-2030");
    EXPECT_EQ(png.texts[0].compression, PNG_TEXT_COMPRESSION_zTXt);
}

TEST_F(PngWriterTest, RefusedImagesLeaveNoFile) {
    const Bytes pixels(64, 0x55);
    struct Case {
        const char* name;
        int depth;
        int bytesPerRow;
    };
    // Each depth case has enough bytes for its four pixels, 48 bits needing 24 of the 32 given, so
    // the depth alone causes the refusal. In the last case four 32-bit pixels need 16 bytes and
    // the row has 15.
    const Case cases[] = {
        {"depth 0", 0, 16},
        {"depth 4", 4, 16},
        {"depth 15", 15, 16},
        {"depth 48", 48, 32},
        {"rows shorter than the pixels", 32, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Png_SaveBitmapToFile(pixels.data(), c.bytesPerRow, c.depth, 4, 2, pathOf("x.png")), 1);
    }
    EXPECT_EQ(Png_SaveBitmapToFile(nullptr, 16, 32, 4, 2, pathOf("x.png")), 1);
    EXPECT_EQ(Png_SaveBitmapToFile(pixels.data(), 16, 32, 0, 2, pathOf("x.png")), 1);
    // Checked once after the whole series: neither the target nor a temporary file may remain from
    // any of the refusals.
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(PngWriterTest, SaveIntoAMissingFolderFails) {
    const Bytes pixels(12, 0x55);
    EXPECT_EQ(Png_SaveBitmapToFile(pixels.data(), 12, 32, 3, 1, pathOf("gone/x.png")), 1);
    // The save must not create the missing folder either.
    EXPECT_TRUE(folderEntries().empty());
}

// A libpng error half-way through (here an impossible gamma) must neither leave a broken image
// nor destroy the image that was saved before under the same name.
TEST_F(PngWriterTest, LibraryErrorKeepsThePreviousFileAndLeavesNoTemporary) {
    const Bytes pixels(12, 0x55);
    const std::string path = pathOf("kept.png");
    Png_SetParameters(1.0, 0, 96.0, 1, 0);
    ASSERT_EQ(Png_SaveBitmapToFile(pixels.data(), 12, 32, 3, 1, path), 0);
    // The whole file is kept for a byte comparison, which would also notice a rewrite that still
    // decodes to the same pixels.
    const std::string saved = fileContents(path);

    // Setting the parameters does not reject a negative gamma, as zero is the one value replaced,
    // so the failure comes during the save itself.
    Png_SetParameters(-1.0, 0, 96.0, 1, 0);
    EXPECT_EQ(Png_SaveBitmapToFile(pixels.data(), 12, 32, 3, 1, path), 1);
    EXPECT_EQ(fileContents(path), saved);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"kept.png"});
}

// The image is written under a private temporary name first; it must still end up with the
// permissions any new file in that folder gets.
TEST_F(PngWriterTest, SavingAgainReplacesTheImageWithOrdinaryPermissions) {
    const std::string path = pathOf("again.png");
    // One pixel wide at first and two afterwards, so the width read back tells which of the two
    // images is in the file.
    const Bytes first = {1, 2, 3};
    const Bytes second = {9, 8, 7, 6, 5, 4};
    ASSERT_EQ(Png_SaveBitmapToFile(first.data(), 3, 24, 1, 1, path), 0);
    ASSERT_EQ(Png_SaveBitmapToFile(second.data(), 6, 24, 2, 1, path), 0);
    const PngReadBack png = readPngFile(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 2u);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"again.png"});

    // The ordinary file is created after the folder listing has been checked. Comparing with it,
    // not with a fixed mode, lets the test pass under whatever umask is in force.
    std::ofstream(pathOf("plain.txt")) << "x";
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::status(pathOf("plain.txt")).permissions());
}

}  // namespace
