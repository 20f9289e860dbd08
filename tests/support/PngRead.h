// Reads an indexed PNG with libpng, for tests that check what the system
// wrote: the palette, the transparency entries and every pixel's index.
// Programs that include this link libpng (the platform library does).
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

namespace tqtest {

struct PngIndexed {
    bool ok = false;
    std::string error;
    unsigned width = 0;
    unsigned height = 0;
    int bitDepth = 0;
    int colorType = -1;
    std::vector<unsigned> palette;  // 0xRRGGBB
    std::vector<unsigned char> alpha;  // the tRNS entries, none without
    std::vector<unsigned char> pixels;  // one index a byte, row after row

    int At(unsigned x, unsigned y) const { return pixels[y * width + x]; }
};

namespace pngread_detail {

struct Source {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

inline void Read(png_structp png, png_bytep out, png_size_t n) {
    Source* s = static_cast<Source*>(png_get_io_ptr(png));
    if (n > s->size - s->pos) png_error(png, "data ends early");
    memcpy(out, s->data + s->pos, n);
    s->pos += n;
}

inline void Error(png_structp png, png_const_charp msg) {
    std::string* text = static_cast<std::string*>(png_get_error_ptr(png));
    *text = msg;
    png_longjmp(png, 1);
}

inline void Warning(png_structp, png_const_charp) {}

// Only plain data in this frame: libpng may leave it by a long jump.
inline bool Decode(const unsigned char* data, size_t size, PngIndexed* out, std::string* error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, error, Error, Warning);
    png_infop info = png_create_info_struct(png);
    png_bytep* volatile rows = nullptr;
    Source src{data, size, 0};
    if (setjmp(png_jmpbuf(png))) {
        delete[] rows;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, Read);
    png_read_info(png, info);
    out->width = png_get_image_width(png, info);
    out->height = png_get_image_height(png, info);
    out->bitDepth = png_get_bit_depth(png, info);
    out->colorType = png_get_color_type(png, info);
    if (out->colorType != PNG_COLOR_TYPE_PALETTE) png_error(png, "not an indexed image");
    png_colorp plte = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &plte, &count);
    for (int i = 0; i < count; ++i)
        out->palette.push_back((unsigned(plte[i].red) << 16) | (unsigned(plte[i].green) << 8) | plte[i].blue);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_bytep trans = nullptr;
        int n = 0;
        png_get_tRNS(png, info, &trans, &n, nullptr);
        out->alpha.assign(trans, trans + n);
    }
    if (out->bitDepth < 8) png_set_packing(png);
    png_read_update_info(png, info);
    out->pixels.assign(size_t(out->width) * out->height, 0);
    rows = new png_bytep[out->height];
    for (unsigned y = 0; y < out->height; ++y) rows[y] = out->pixels.data() + size_t(y) * out->width;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    delete[] rows;
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace pngread_detail

inline PngIndexed ReadIndexedPng(const std::vector<unsigned char>& bytes) {
    PngIndexed result;
    result.ok = pngread_detail::Decode(bytes.data(), bytes.size(), &result, &result.error);
    return result;
}

}  // namespace tqtest
