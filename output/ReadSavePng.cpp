// The PNG writer. libpng reports errors by longjmp, so everything that runs between setjmp and
// the last libpng call lives in writeChunks below and holds nothing with a destructor; buffers
// are owned by the callers above it.

#include "output/ReadSavePng.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Bitmap.h"
#include "platform/Ui.h"

// Turns a captured panel or control, or raw pixel rows, into a PNG file through libpng. The
// setters fill this shared state, which saves read but do not change, so settings and texts last
// until they are set again. A save passes down a chain: capture, format checks, conversion into a
// PngJob, the atomic file write and at last the libpng calls. Each level frees what it acquired
// and reports failure upwards as 1.
PngWriterState pngWriter;

void resetPngWriter() {
    pngWriter = PngWriterState{};
}

void Png_SetParameters(double gamma, int32_t interlace, double resolution, int32_t compressionLevel,
                       int32_t keepAlpha) {
    PngWriteParams& p = pngWriter.params;
    p.gamma = gamma == 0.0 ? 0.5 : gamma;
    p.interlace = interlace;
    // A resolution of 28.35 per centimetre becomes 2835 per metre. A negative or non-finite value
    // is stored here too; it later costs the image its pHYs chunk, not the save.
    p.pixelsPerMetre = resolution == 0.0 ? 2800.0 : resolution * 100.0;
    p.compressionLevel = (compressionLevel >= 0 && compressionLevel <= 9) ? compressionLevel : -1;
    p.keepAlpha = keepAlpha;
}

namespace {

void setTextSlot(int slot, const char* keyword, const std::string& text, int compress) {
    PngTextEntry& entry = pngWriter.texts[slot];
    entry.compression = compress != 0 ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
    if (text.empty()) {
        // The keyword alone marks a slot as used. The old text stays in the entry but is skipped
        // when the chunks are gathered.
        entry.keyword = nullptr;
        return;
    }
    // Only the pointer is kept, so a keyword must outlive the state; both callers pass string
    // literals.
    entry.keyword = keyword;
    entry.text = text;
}

}  // namespace

void Png_SetTextTitle(const std::string& text, int compress) {
    setTextSlot(PNG_SLOT_TITLE, "Title", text, compress);
}

void Png_SetTextCreationTime(const std::string& text, int compress) {
    setTextSlot(PNG_SLOT_CREATION_TIME, "CreationTime", text, compress);
}

namespace {

const char* const kLowDepthMessage =
    "SaveAsPng can handle only 16/24 or 32 bits colors.\n"
    "Change you color setting with [Control Panel][Display][Settings][Colors]\n"
    "Sorry...";
const char* const kMaskMessage = "SaveAsPng can handle only unmasked 24-bits bitmaps.\nSorry...";

// Everything libpng needs for one image, prepared beforehand. Plain data only.
struct PngJob {
    // Set by writeFileAtomically just before the stream is written, and closed there.
    FILE* file;
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colourType;
    int interlace;
    png_color_8 significantBits;
    int compressionLevel;
    double gamma;
    int writeResolution;
    png_uint_32 pixelsPerMetre;
    // Points into vectors local to Png_SaveBitmapToFile, which live until the write has returned.
    png_bytepp rows;
    png_textp texts;
    int textCount;
};

// With no warning function libpng prints its warnings to stderr. Errors still go to its default
// handler, which ends in the longjmp.
void ignoreWarning(png_structp, png_const_charp) {}

// Returns 0 when the image was written, 1 when libpng gave up. Nothing here may own a resource:
// an error jumps straight back to the setjmp.
int writeChunks(png_structp png, png_infop info, const PngJob* job) {
    // The first pass returns 0 and goes on; a libpng error comes back here with a non-zero value.
    // It must precede the calls below, since an error has nowhere to land before it.
    if (setjmp(png_jmpbuf(png))) {
        return 1;
    }
    png_init_io(png, job->file);
    png_set_write_status_fn(png, nullptr);
    png_set_oFFs(png, info, 0, 0, PNG_OFFSET_PIXEL);
    png_color_8 significantBits = job->significantBits;
    png_set_sBIT(png, info, &significantBits);
    png_set_compression_level(png, job->compressionLevel);
    png_set_gAMA(png, info, job->gamma);
    png_set_IHDR(png, info, job->width, job->height, job->bitDepth, job->colourType,
                 job->interlace != 0 ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Only 1-bit images take this branch: bit 0 shows black, bit 1 white.
    if (job->colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
        png_set_PLTE(png, info, palette, 2);
    }
    if (job->writeResolution != 0) {
        png_set_pHYs(png, info, job->pixelsPerMetre, job->pixelsPerMetre, PNG_RESOLUTION_METER);
    }
    if (job->textCount > 0) {
        png_set_text(png, info, job->texts, job->textCount);
    }
    // Emits the chunks that stand before the pixels, so the settings above must be complete by
    // now.
    png_write_info(png, info);
    // Runs all Adam7 passes itself when interlacing is on, which is why it needs every row pointer
    // at once.
    png_write_image(png, job->rows);
    png_write_end(png, info);
    return 0;
}

int writePngStream(const PngJob* job) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning);
    if (png == nullptr) {
        return 1;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return 1;
    }
    // The structs are created and destroyed out here, so one destroy call serves both a normal
    // return and a jump out of libpng.
    const int result = writeChunks(png, info, job);
    png_destroy_write_struct(&png, &info);
    return result;
}

// A truncated, representable pHYs value; false when the resolution cannot be written.
bool resolutionToUint32(double pixelsPerMetre, png_uint_32* value) {
    // PNG limits its four-byte numbers to 31 bits, and casting a NaN or an out-of-range double
    // would be undefined. The start value 2834.6456 passes and is written as 2834.
    if (!std::isfinite(pixelsPerMetre) || pixelsPerMetre < 0.0 || pixelsPerMetre >= 2147483648.0) {
        return false;
    }
    *value = static_cast<png_uint_32>(pixelsPerMetre);
    return true;
}

// Through the program's one atomic writer: a failed save neither leaves half an image nor
// destroys the file that was there, and a write-protected image stays as it is.
int writeFileAtomically(PngJob* job, const std::string& path) {
    // Starts as failure, so a write that ends before the lambda runs is not taken for a saved
    // image.
    int result = 1;
    const atomicfile::Outcome outcome = atomicfile::write(path, [&](int fd) {
        // fclose also closes the descriptor under the stream, so the stream gets a duplicate and
        // fd stays open for the atomic writer.
        const int own = ::dup(fd);
        FILE* file = own >= 0 ? ::fdopen(own, "wb") : nullptr;
        if (file == nullptr) {
            if (own >= 0) ::close(own);
            return false;
        }
        job->file = file;
        result = writePngStream(job);
        // libpng's output sits in the stdio buffer, so a full disk may show only at this flush or
        // at the close below.
        if (result == 0 && (std::fflush(file) != 0 || std::ferror(file) != 0)) result = 1;
        if (std::fclose(file) != 0) result = 1;
        return result == 0;
    });
    return outcome && result == 0 ? 0 : 1;
}

}  // namespace

int Png_SaveBitmapToFile(const uint8_t* bits, int bytesPerRow, int pixelDepth, int width, int height,
                         const std::string& path) {
    // Must come before the casts to size_t, where a negative size would turn into a huge one.
    if (bits == nullptr || width <= 0 || height <= 0 || bytesPerRow <= 0) {
        return 1;
    }
    const PngWriteParams& params = pngWriter.params;
    const bool keepAlpha = params.keepAlpha != 0;
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    const size_t stride = static_cast<size_t>(bytesPerRow);

    PngJob job{};
    job.width = static_cast<png_uint_32>(width);
    job.height = static_cast<png_uint_32>(height);
    job.bitDepth = 8;
    job.interlace = params.interlace;
    job.compressionLevel = params.compressionLevel;
    job.gamma = params.gamma;
    size_t minimumRow = 0;
    switch (pixelDepth) {
        case 1:
            job.bitDepth = 1;
            job.colourType = PNG_COLOR_TYPE_PALETTE;
            job.significantBits.gray = 1;
            // Eight pixels share a byte, rounded up: 10 pixels need (10 + 7) / 8 = 2 bytes.
            minimumRow = (w + 7) / 8;
            break;
        case 8:
            job.colourType = PNG_COLOR_TYPE_GRAY;
            job.significantBits.gray = 8;
            minimumRow = w;
            break;
        case 16:
            job.colourType = keepAlpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY;
            job.significantBits.gray = 8;
            job.significantBits.alpha = keepAlpha ? 8 : 0;
            minimumRow = 2 * w;
            break;
        case 24:
        case 32:
            job.colourType = (pixelDepth == 32 && keepAlpha) ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
            job.significantBits.red = job.significantBits.green = job.significantBits.blue = 8;
            job.significantBits.alpha = (pixelDepth == 32 && keepAlpha) ? 8 : 0;
            minimumRow = w * static_cast<size_t>(pixelDepth / 8);
            break;
        default:
            return 1;
    }
    if (stride < minimumRow) {
        return 1;  // rows would be read past their end
    }

    // Pixels that need rearranging go into a buffer of our own; the caller's stay untouched.
    // Row by row, so padding at the end of a caller's row cannot shift the image.
    std::vector<uint8_t> converted;
    // Base and stride describe wherever the final pixels lie. They start at the caller's rows, and
    // the conversions below redirect them, so one loop can build the row pointers for every depth.
    const uint8_t* rowBase = bits;
    size_t rowStride = stride;
    if (pixelDepth == 16 && !keepAlpha) {
        converted.resize(w * h);
        for (size_t y = 0; y < h; ++y) {
            const uint8_t* in = bits + y * stride;
            uint8_t* out = converted.data() + y * w;
            for (size_t x = 0; x < w; ++x) {
                // Keeps the first byte of each pair: 50, 255, 60, 255 becomes 50, 60.
                out[x] = in[2 * x];
            }
        }
        rowBase = converted.data();
        rowStride = w;
    } else if (pixelDepth == 32) {
        // Pixels arrive blue, green, red, fourth byte; PNG wants red first.
        const size_t outPixel = keepAlpha ? 4 : 3;
        converted.resize(w * h * outPixel);
        for (size_t y = 0; y < h; ++y) {
            const uint8_t* in = bits + y * stride;
            uint8_t* out = converted.data() + y * w * outPixel;
            for (size_t x = 0; x < w; ++x, in += 4, out += outPixel) {
                // The bytes 10, 20, 30, 255 come out as 30, 20, 10, with 255 following only when
                // alpha is kept.
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                if (keepAlpha) {
                    out[3] = in[3];
                }
            }
        }
        rowBase = converted.data();
        rowStride = w * outPixel;
    }

    // libpng only reads through the row pointers; the const_cast never leads to a write.
    std::vector<png_bytep> rows(h);
    for (size_t y = 0; y < h; ++y) {
        rows[y] = const_cast<png_bytep>(rowBase + y * rowStride);
    }
    job.rows = rows.data();

    std::vector<png_text> texts;
    for (const PngTextEntry& entry : pngWriter.texts) {
        if (entry.keyword == nullptr) {
            continue;
        }
        png_text text{};
        text.compression = entry.compression;
        text.key = const_cast<png_charp>(entry.keyword);
        // Borrowed from pngWriter, so the texts must not be changed until the write has finished.
        text.text = const_cast<png_charp>(entry.text.c_str());
        text.text_length = std::strlen(entry.text.c_str());
        texts.push_back(text);
    }
    job.texts = texts.empty() ? nullptr : texts.data();
    job.textCount = static_cast<int>(texts.size());

    job.writeResolution = resolutionToUint32(params.pixelsPerMetre, &job.pixelsPerMetre) ? 1 : 0;
    return writeFileAtomically(&job, path);
}

int Png_SaveDisplayBitmapToFile(int bitmap, const std::string& path) {
    int bytesPerRow = 0;
    int pixelDepth = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> colourTable;
    std::vector<uint8_t> bits;
    std::vector<uint8_t> mask;
    if (ui::GetBitmapData(bitmap, &bytesPerRow, &pixelDepth, &width, &height, &colourTable, &bits, &mask) <
        0) {
        return 1;
    }
    // The raw writer accepts 1 and 8 bits, but it takes no colour table, so a palette's colours
    // would be lost.
    if (!colourTable.empty() || pixelDepth < 16) {
        ui::MessagePopup("PNG Error", kLowDepthMessage);
        return 1;
    }
    if (!mask.empty()) {
        ui::MessagePopup("PNG Error", kMaskMessage);
        return 1;
    }
    // The raw writer gets a bare pointer and cannot know the buffer's length, so it is checked
    // here.
    if (bits.size() < static_cast<size_t>(bytesPerRow) * static_cast<size_t>(height)) {
        return 1;
    }
    return Png_SaveBitmapToFile(bits.data(), bytesPerRow, pixelDepth, width, height, path);
}

int Png_SavePanelControlToFile(int panel, int control, const std::string& path) {
    int bitmap = 0;
    const int captured = control == 0 ? ui::GetPanelDisplayBitmap(panel, &bitmap)
                                      : ui::GetCtrlDisplayBitmap(panel, control, &bitmap);
    if (captured < 0) {
        return 1;
    }
    const int result = Png_SaveDisplayBitmapToFile(bitmap, path);
    // The capture belongs to this function, so it is discarded whether or not the save worked; a
    // failed capture has already returned above.
    ui::DiscardBitmap(bitmap);
    return result;
}
