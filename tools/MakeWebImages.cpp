// Draws the pictures of the built-in web pages with libgd, from shapes and
// libgd's own bitmap fonts (no outside artwork):
//
//     tq_make_web_images <resource folder>
//
// writes <folder>/GuIm/<id> <name> (the image folder: the blank and spacer
// GIFs, the JPEG and PNG shown when a map or chart picture cannot be made,
// the eight device status GIFs, the fades, icons and header) and
// <folder>/TopL/128 favicon.ico. The output is the same on every run.
//
// A status picture is a disc in the state's colour; the acknowledged form
// of a state is a ring of the same colour around a white centre.
#include <gd.h>
#include <gdfontmb.h>
#include <gdfontt.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "WriteBytes.h"

namespace {

struct RGB {
    int r, g, b;
};

constexpr RGB kWhite{255, 255, 255};
constexpr RGB kBlue{40, 120, 200};

int Colour(gdImagePtr im, RGB c) { return gdImageColorResolve(im, c.r, c.g, c.b); }

// A palette picture on a white background that browsers show as clear.
gdImagePtr ClearPicture(int w, int h) {
    gdImagePtr im = gdImageCreate(w, h);
    gdImageColorTransparent(im, Colour(im, kWhite));
    return im;
}

// Status discs: 12 x 12, centred in the square; inside `hole` is white.
gdImagePtr StatusDisc(RGB fill, bool ring) {
    gdImagePtr im = ClearPicture(12, 12);
    const int edge = Colour(im, {fill.r * 3 / 5, fill.g * 3 / 5, fill.b * 3 / 5});
    const int inside = Colour(im, fill);
    const int hole = gdImageColorAllocate(im, 255, 255, 254);  // white, but not the clear colour
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            double dx = x + 0.5 - 6, dy = y + 0.5 - 6, d2 = dx * dx + dy * dy;
            if (d2 > 5.8 * 5.8) continue;
            gdImageSetPixel(im, x, y, d2 > 4.8 * 4.8 ? edge : (ring && d2 <= 3.2 * 3.2) ? hole : inside);
        }
    return im;
}

// The picture shown in place of a map or chart that could not be made: a
// light box with a red cross.
gdImagePtr BrokenPicture() {
    gdImagePtr im = gdImageCreateTrueColor(32, 32);
    gdImageFilledRectangle(im, 0, 0, 31, 31, Colour(im, {232, 232, 232}));
    gdImageRectangle(im, 0, 0, 31, 31, Colour(im, {96, 96, 96}));
    gdImageSetThickness(im, 4);
    const int red = Colour(im, {200, 0, 0});
    gdImageLine(im, 7, 7, 24, 24, red);
    gdImageLine(im, 24, 7, 7, 24, red);
    gdImageSetThickness(im, 1);
    return im;
}

// A vertical fade from top to bottom colour.
gdImagePtr Fade(RGB top, RGB bottom) {
    gdImagePtr im = gdImageCreate(16, 16);
    for (int y = 0; y < 16; ++y) {
        auto mix = [&](int a, int b) { return a + (b - a) * y / 15; };
        gdImageLine(im, 0, y, 15, y, Colour(im, {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b)}));
    }
    return im;
}

gdImagePtr StopIcon() {
    gdImagePtr im = ClearPicture(16, 16);
    gdPoint octagon[] = {{5, 0}, {10, 0}, {15, 5}, {15, 10}, {10, 15}, {5, 15}, {0, 10}, {0, 5}};
    gdImageFilledPolygon(im, octagon, 8, Colour(im, {220, 0, 0}));
    gdImagePolygon(im, octagon, 8, Colour(im, {120, 0, 0}));
    gdImageFilledRectangle(im, 3, 6, 12, 9, gdImageColorAllocate(im, 255, 255, 254));
    return im;
}

// Three linked nodes, the program's mark, in a box of `size` at (x, y).
void Network(gdImagePtr im, int x, int y, int size, RGB node, RGB link) {
    auto at = [&](int px, int py) { return gdPoint{x + px * size / 32, y + py * size / 32}; };
    gdPoint a = at(8, 9), b = at(24, 9), c = at(16, 23);
    const int l = Colour(im, link), n = Colour(im, node);
    gdImageSetThickness(im, size >= 24 ? 2 : 1);
    gdImageLine(im, a.x, a.y, b.x, b.y, l);
    gdImageLine(im, b.x, b.y, c.x, c.y, l);
    gdImageLine(im, c.x, c.y, a.x, a.y, l);
    gdImageSetThickness(im, 1);
    const int d = size >= 24 ? 8 : 4;
    for (gdPoint p : {a, b, c}) gdImageFilledEllipse(im, p.x, p.y, d, d, n);
}

// The program's icon: the nodes in white on a blue square with cut corners.
gdImagePtr AppIcon(int size) {
    gdImagePtr im = ClearPicture(size, size);
    const int corner = size / 16, last = size - 1;
    gdImageFilledRectangle(im, corner, 0, last - corner, last, Colour(im, kBlue));
    gdImageFilledRectangle(im, 0, corner, last, last - corner, Colour(im, kBlue));
    Network(im, 0, corner, size, {255, 255, 254}, {255, 255, 254});
    return im;
}

gdImagePtr DocIcon() {
    gdImagePtr im = ClearPicture(32, 32);
    gdPoint page[] = {{4, 0}, {21, 0}, {27, 6}, {27, 31}, {4, 31}};
    gdImageFilledPolygon(im, page, 5, Colour(im, {240, 240, 240}));
    gdImagePolygon(im, page, 5, Colour(im, {80, 80, 80}));
    gdImageLine(im, 21, 0, 21, 6, Colour(im, {80, 80, 80}));
    gdImageLine(im, 21, 6, 27, 6, Colour(im, {80, 80, 80}));
    Network(im, 6, 10, 20, kBlue, {60, 60, 60});
    return im;
}

void Text(gdImagePtr im, gdFontPtr font, int x, int y, const char* text, RGB c) {
    gdImageString(im, font, x, y, reinterpret_cast<unsigned char*>(const_cast<char*>(text)), Colour(im, c));
}

gdImagePtr MadeWith() {
    gdImagePtr im = gdImageCreate(88, 31);
    gdImageFilledRectangle(im, 0, 0, 87, 30, Colour(im, kBlue));
    gdImageRectangle(im, 0, 0, 87, 30, Colour(im, {20, 60, 100}));
    Text(im, gdFontGetTiny(), 4, 3, "Made with", kWhite);
    Text(im, gdFontGetMediumBold(), 5, 13, "Topowatcher", kWhite);
    return im;
}

gdImagePtr GlobalHeader() {
    gdImagePtr im = gdImageCreate(400, 20);
    gdImageFilledRectangle(im, 0, 0, 399, 19, Colour(im, {51, 102, 153}));
    gdImageLine(im, 0, 19, 399, 19, Colour(im, {102, 153, 204}));
    Text(im, gdFontGetMediumBold(), 8, 3, "Topowatcher", kWhite);
    return im;
}

std::vector<uint8_t> Bytes(void* data, int size) {
    std::vector<uint8_t> out;
    if (data) out.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    gdFree(data);
    return out;
}

enum class Format { kGIF, kJPEG, kPNG };

std::vector<uint8_t> Encode(gdImagePtr im, Format format) {
    int size = 0;
    void* data = format == Format::kGIF    ? gdImageGifPtr(im, &size)
                 : format == Format::kJPEG ? gdImageJpegPtr(im, &size, 90)
                                           : gdImagePngPtrEx(im, &size, 9);
    gdImageDestroy(im);
    return Bytes(data, size);
}

void Put16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(uint8_t(v)), out->push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>* out, uint32_t v) { Put16(out, v & 0xFFFF), Put16(out, v >> 16); }

// A one-picture icon file holding a 32-bit bitmap: its rows bottom up, blue,
// green, red and alpha, then the (all clear) 1-bit mask the format wants.
std::vector<uint8_t> Ico(gdImagePtr im) {
    const int w = gdImageSX(im), h = gdImageSY(im);
    const uint32_t maskRow = uint32_t((w + 31) / 32 * 4);
    const uint32_t bitmap = 40 + uint32_t(w * h * 4) + maskRow * uint32_t(h);
    std::vector<uint8_t> out;
    Put16(&out, 0), Put16(&out, 1), Put16(&out, 1);  // reserved, icon, one picture
    out.push_back(uint8_t(w)), out.push_back(uint8_t(h)), out.push_back(0), out.push_back(0);
    Put16(&out, 1), Put16(&out, 32), Put32(&out, bitmap), Put32(&out, 6 + 16);
    Put32(&out, 40), Put32(&out, uint32_t(w)), Put32(&out, uint32_t(h * 2));  // colour and mask rows
    Put16(&out, 1), Put16(&out, 32);
    for (int i = 0; i < 6; ++i) Put32(&out, 0);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            int c = gdImageGetPixel(im, x, y);
            bool clear = c == gdImageGetTransparent(im);
            out.push_back(uint8_t(gdImageBlue(im, c)));
            out.push_back(uint8_t(gdImageGreen(im, c)));
            out.push_back(uint8_t(gdImageRed(im, c)));
            out.push_back(clear ? 0 : 255);
        }
    out.insert(out.end(), maskRow * uint32_t(h), 0);
    gdImageDestroy(im);
    return out;
}

struct Picture {
    const char* path;
    std::function<std::vector<uint8_t>()> make;
};

const std::vector<Picture>& Pictures() {
    auto gif = [](std::function<gdImagePtr()> draw) { return [draw] { return Encode(draw(), Format::kGIF); }; };
    auto status = [gif](RGB c, bool ack) { return gif([c, ack] { return StatusDisc(c, ack); }); };
    const RGB okay{0, 176, 0}, warning{255, 204, 0}, alarm{255, 128, 0}, down{224, 0, 0}, unknown{144, 144, 144};
    static const std::vector<Picture> pictures = {
        {"GuIm/128 !blank.gif", gif([] { return ClearPicture(1, 1); })},
        {"GuIm/129 !jpegerror.jpg", [] { return Encode(BrokenPicture(), Format::kJPEG); }},
        {"GuIm/130 !pngerror.png", [] { return Encode(BrokenPicture(), Format::kPNG); }},
        {"GuIm/131 !status_alarm.gif", status(alarm, false)},
        {"GuIm/132 !status_alarm_ack.gif", status(alarm, true)},
        {"GuIm/133 !status_down.gif", status(down, false)},
        {"GuIm/134 !status_down_ack.gif", status(down, true)},
        {"GuIm/135 !status_okay.gif", status(okay, false)},
        {"GuIm/136 !status_unknown.gif", status(unknown, false)},
        {"GuIm/137 !status_warning.gif", status(warning, false)},
        {"GuIm/138 !status_warning_ack.gif", status(warning, true)},
        {"GuIm/139 !wspace.gif", gif([] { return ClearPicture(1, 1); })},
        {"GuIm/140 !wspace5.gif", gif([] { return ClearPicture(5, 1); })},
        {"GuIm/141 MadeWithTopowatcher.gif", gif(MadeWith)},
        {"GuIm/142 fade.gif", gif([] { return Fade({176, 192, 216}, {232, 238, 246}); })},
        {"GuIm/143 fade2.gif", gif([] { return Fade({208, 220, 236}, {246, 249, 252}); })},
        {"GuIm/144 stop_icon.gif", gif(StopIcon)},
        {"GuIm/145 topowatcher_app_icon.gif", gif([] { return AppIcon(32); })},
        {"GuIm/146 topowatcher_doc_icon.gif", gif(DocIcon)},
        {"GuIm/147 webglobalheader.gif", gif(GlobalHeader)},
        {"TopL/128 favicon.ico", [] { return Ico(AppIcon(16)); }},
    };
    return pictures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: tq_make_web_images <resource folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (const Picture& p : Pictures())
        if (!WriteBytes(folder + "/" + p.path, p.make())) {
            fprintf(stderr, "tq_make_web_images: cannot write %s/%s\n", folder.c_str(), p.path);
            return 1;
        }
    return 0;
}
