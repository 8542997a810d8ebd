/*
 * Decodes a PNG whole with one libpng call, then copies its header fields, optional chunks and
 * rows into a plain struct. The copying has to happen before libpng's structures are destroyed,
 * because the getters hand out pointers into memory those structures own. A file that cannot be
 * opened or decoded comes back with ok false and the other fields at their defaults.
 */
#include "PngReadBack.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace {

// Takes the place of libpng's default warning handler, which would print to stderr. The error
// handler stays the default one, which jumps back to the setjmp point.
void quietWarning(png_structp, png_const_charp) {}

// Only libpng calls that may jump back live here; nothing with a destructor.
bool readAll(png_structp png, png_infop info, FILE* file) {
    // setjmp returns 0 when first called; a libpng error during the read lands here again with a
    // nonzero value, which becomes a plain false.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

void collect(png_structp png, png_infop info, PngReadBack* out) {
    out->width = png_get_image_width(png, info);
    out->height = png_get_image_height(png, info);
    out->bitDepth = png_get_bit_depth(png, info);
    out->colourType = png_get_color_type(png, info);
    out->interlace = png_get_interlace_type(png, info);
    double gamma = 0.0;
    out->hasGamma = png_get_gAMA(png, info, &gamma) != 0;
    out->gamma = gamma;
    png_fixed_point fixed = 0;
    if (png_get_gAMA_fixed(png, info, &fixed) != 0) out->gammaFixed = fixed;
    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = 0;
    out->hasPhys = png_get_pHYs(png, info, &x, &y, &unit) != 0;
    out->physX = x;
    out->physY = y;
    out->physUnit = unit;
    png_int_32 ox = 0;
    png_int_32 oy = 0;
    out->hasOffs = png_get_oFFs(png, info, &ox, &oy, &unit) != 0;
    out->offsX = ox;
    out->offsY = oy;
    out->offsUnit = unit;
    png_color_8p sbit = nullptr;
    out->hasSbit = png_get_sBIT(png, info, &sbit) != 0;
    if (out->hasSbit) {
        if ((out->colourType & PNG_COLOR_MASK_COLOR) != 0) {
            out->sbit = {sbit->red, sbit->green, sbit->blue};
        } else {
            out->sbit = {sbit->gray};
        }
        if ((out->colourType & PNG_COLOR_MASK_ALPHA) != 0) {
            out->sbit.push_back(sbit->alpha);
        }
    }
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) != 0) {
        for (int i = 0; i < entries; ++i) {
            out->palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
        }
    }
    png_textp texts = nullptr;
    const int count = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < count; ++i) {
        out->texts.push_back(
            {texts[i].key, std::string(texts[i].text, texts[i].text_length), texts[i].compression});
    }
    png_bytepp rows = png_get_rows(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    // The rows belong to info, so their bytes are copied. With no transformations, three 8-bit RGB
    // pixels make 9 bytes and three 1-bit pixels make 1.
    for (uint32_t r = 0; r < out->height; ++r) {
        out->rows.emplace_back(rows[r], rows[r] + rowBytes);
    }
}

}  // namespace

PngReadBack readPngFile(const std::string& path) {
    PngReadBack result;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return result;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quietWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info != nullptr && readAll(png, info, file)) {
        collect(png, info, &result);
        result.ok = true;
    }
    // Reached on success and failure alike; libpng accepts null structures here.
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return result;
}
