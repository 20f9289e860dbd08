#include "XPaletteImage.h"

#include <gd.h>
#include <gdfonts.h>
#include <png.h>
// libjpeg's header uses FILE and size_t without including their headers.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "XMemory.h"
#include "XPlatform.h"

namespace tqgd {

// Truncated toward zero, the values graphics code has long used, so arcs
// land on the same pixels as elsewhere.
const int gdCosT[360] = {
    1024, 1023, 1023, 1022, 1021, 1020, 1018, 1016, 1014, 1011, 1008, 1005,
    1001, 997, 993, 989, 984, 979, 973, 968, 962, 955, 949, 942,
    935, 928, 920, 912, 904, 895, 886, 877, 868, 858, 848, 838,
    828, 817, 806, 795, 784, 772, 760, 748, 736, 724, 711, 698,
    685, 671, 658, 644, 630, 616, 601, 587, 572, 557, 542, 527,
    512, 496, 480, 464, 448, 432, 416, 400, 383, 366, 350, 333,
    316, 299, 282, 265, 247, 230, 212, 195, 177, 160, 142, 124,
    107, 89, 71, 53, 35, 17, 0, -17, -35, -53, -71, -89,
    -107, -124, -142, -160, -177, -195, -212, -230, -247, -265, -282, -299,
    -316, -333, -350, -366, -383, -400, -416, -432, -448, -464, -480, -496,
    -511, -527, -542, -557, -572, -587, -601, -616, -630, -644, -658, -671,
    -685, -698, -711, -724, -736, -748, -760, -772, -784, -795, -806, -817,
    -828, -838, -848, -858, -868, -877, -886, -895, -904, -912, -920, -928,
    -935, -942, -949, -955, -962, -968, -973, -979, -984, -989, -993, -997,
    -1001, -1005, -1008, -1011, -1014, -1016, -1018, -1020, -1021, -1022, -1023, -1023,
    -1024, -1023, -1023, -1022, -1021, -1020, -1018, -1016, -1014, -1011, -1008, -1005,
    -1001, -997, -993, -989, -984, -979, -973, -968, -962, -955, -949, -942,
    -935, -928, -920, -912, -904, -895, -886, -877, -868, -858, -848, -838,
    -828, -817, -806, -795, -784, -772, -760, -748, -736, -724, -711, -698,
    -685, -671, -658, -644, -630, -616, -601, -587, -572, -557, -542, -527,
    -512, -496, -480, -464, -448, -432, -416, -400, -383, -366, -350, -333,
    -316, -299, -282, -265, -247, -230, -212, -195, -177, -160, -142, -124,
    -107, -89, -71, -53, -35, -17, 0, 17, 35, 53, 71, 89,
    107, 124, 142, 160, 177, 195, 212, 230, 247, 265, 282, 299,
    316, 333, 350, 366, 383, 400, 416, 432, 448, 464, 480, 496,
    512, 527, 542, 557, 572, 587, 601, 616, 630, 644, 658, 671,
    685, 698, 711, 724, 736, 748, 760, 772, 784, 795, 806, 817,
    828, 838, 848, 858, 868, 877, 886, 895, 904, 912, 920, 928,
    935, 942, 949, 955, 962, 968, 973, 979, 984, 989, 993, 997,
    1001, 1005, 1008, 1011, 1014, 1016, 1018, 1020, 1021, 1022, 1023, 1023,
};
const int gdSinT[360] = {
    0, 17, 35, 53, 71, 89, 107, 124, 142, 160, 177, 195,
    212, 230, 247, 265, 282, 299, 316, 333, 350, 366, 383, 400,
    416, 432, 448, 464, 480, 496, 511, 527, 542, 557, 572, 587,
    601, 616, 630, 644, 658, 671, 685, 698, 711, 724, 736, 748,
    760, 772, 784, 795, 806, 817, 828, 838, 848, 858, 868, 877,
    886, 895, 904, 912, 920, 928, 935, 942, 949, 955, 962, 968,
    973, 979, 984, 989, 993, 997, 1001, 1005, 1008, 1011, 1014, 1016,
    1018, 1020, 1021, 1022, 1023, 1023, 1024, 1023, 1023, 1022, 1021, 1020,
    1018, 1016, 1014, 1011, 1008, 1005, 1001, 997, 993, 989, 984, 979,
    973, 968, 962, 955, 949, 942, 935, 928, 920, 912, 904, 895,
    886, 877, 868, 858, 848, 838, 828, 817, 806, 795, 784, 772,
    760, 748, 736, 724, 711, 698, 685, 671, 658, 644, 630, 616,
    601, 587, 572, 557, 542, 527, 511, 496, 480, 464, 448, 432,
    416, 400, 383, 366, 350, 333, 316, 299, 282, 265, 247, 230,
    212, 195, 177, 160, 142, 124, 107, 89, 71, 53, 35, 17,
    0, -17, -35, -53, -71, -89, -107, -124, -142, -160, -177, -195,
    -212, -230, -247, -265, -282, -299, -316, -333, -350, -366, -383, -400,
    -416, -432, -448, -464, -480, -496, -512, -527, -542, -557, -572, -587,
    -601, -616, -630, -644, -658, -671, -685, -698, -711, -724, -736, -748,
    -760, -772, -784, -795, -806, -817, -828, -838, -848, -858, -868, -877,
    -886, -895, -904, -912, -920, -928, -935, -942, -949, -955, -962, -968,
    -973, -979, -984, -989, -993, -997, -1001, -1005, -1008, -1011, -1014, -1016,
    -1018, -1020, -1021, -1022, -1023, -1023, -1024, -1023, -1023, -1022, -1021, -1020,
    -1018, -1016, -1014, -1011, -1008, -1005, -1001, -997, -993, -989, -984, -979,
    -973, -968, -962, -955, -949, -942, -935, -928, -920, -912, -904, -895,
    -886, -877, -868, -858, -848, -838, -828, -817, -806, -795, -784, -772,
    -760, -748, -736, -724, -711, -698, -685, -671, -658, -644, -630, -616,
    -601, -587, -572, -557, -542, -527, -512, -496, -480, -464, -448, -432,
    -416, -400, -383, -366, -350, -333, -316, -299, -282, -265, -247, -230,
    -212, -195, -177, -160, -142, -124, -107, -89, -71, -53, -35, -17,
};

namespace {

// A plane larger than this cannot be had as one block.
constexpr SInt64 kMaxPlaneBytes = 0x7FFFFF00;

inline unsigned char* PixelAt(const gdImage* im, int x, int y) {
    return im->pixels + SInt64(y) * im->sx + x;
}

inline int Degree(int i) {
    int d = i % 360;
    return d < 0 ? d + 360 : d;
}

// Clamps a 64-bit coordinate into int range; points that far out are off
// any image, and the clamp keeps the arithmetic of the shapes defined.
inline int ClampInt(SInt64 v) {
    return int(std::clamp<SInt64>(v, INT_MIN / 4, INT_MAX / 4));
}

// What a transfer mode writes for a pattern bit: the colour, the current
// background, the exclusive-or of the snapshot, or nothing.
enum class Write { kColor, kBackground, kXor, kNothing };

Write ModeWrite(int mode, Boolean bit) {
    switch (mode) {
    case kPatCopy:
        return bit ? Write::kColor : Write::kBackground;
    case kPatOr:
        return bit ? Write::kColor : Write::kNothing;
    case kPatXor:
        return bit ? Write::kXor : Write::kNothing;
    case kPatBic:
        return bit ? Write::kBackground : Write::kNothing;
    case kNotPatCopy:
        return bit ? Write::kBackground : Write::kColor;
    case kNotPatOr:
        return bit ? Write::kNothing : Write::kColor;
    case kNotPatXor:
        return bit ? Write::kNothing : Write::kXor;
    case kNotPatBic:
        return bit ? Write::kNothing : Write::kBackground;
    default:
        return Write::kNothing;
    }
}

// Pixels x1 to x2 of row y in a plain colour, already within the bounds.
// A pattern row of all set or all clear bits writes one value across the
// row, so the row is filled at once; anything else goes pixel by pixel.
void FillSpan(gdImage* im, int x1, int x2, int y, int color) {
    // An index outside the palette is never stored.
    if (x1 > x2 || color >= kMaxColors) return;
    unsigned char row = im->pattern[y & 7];
    if (row == 0x00 || row == 0xFF) {
        switch (ModeWrite(im->mode, row == 0xFF)) {
        case Write::kColor:
            memset(PixelAt(im, x1, y), color, size_t(x2 - x1) + 1);
            return;
        case Write::kBackground:
            memset(PixelAt(im, x1, y), im->background, size_t(x2 - x1) + 1);
            return;
        case Write::kNothing:
            return;
        case Write::kXor:
            break;
        }
    }
    for (int x = x1; x <= x2; ++x) gdImageSetPixel(im, x, y, color);
}

void BrushApply(gdImage* im, int x, int y) {
    gdImage* brush = im->brush;
    if (!brush) return;
    int y1 = y - brush->sy / 2;
    int x1 = x - brush->sx / 2;
    for (int sy = 0; sy < brush->sy; ++sy) {
        for (int sx = 0; sx < brush->sx; ++sx) {
            int p = gdImageGetPixel(brush, sx, sy);
            if (p != brush->transparent) gdImageSetPixel(im, x1 + sx, y1 + sy, im->brushColorMap[p]);
        }
    }
}

void TileApply(gdImage* im, int x, int y) {
    gdImage* tile = im->tile;
    if (!tile) return;
    int p = gdImageGetPixel(tile, x % tile->sx, y % tile->sy);
    if (p != tile->transparent) gdImageSetPixel(im, x, y, im->tileColorMap[p]);
}

void ResolveColorMap(gdImage* im, const gdImage* from, int* map) {
    for (int i = 0; i < from->colorsTotal; ++i)
        map[i] = gdImageColorResolve(im, from->red[i], from->green[i], from->blue[i]);
}

}  // namespace

const gdFont* gdFontGetSmall() {
    static const gdFont font = [] {
        ::gdFontPtr f = ::gdFontGetSmall();
        return gdFont{f->nchars, f->offset, f->w, f->h, f->data};
    }();
    return &font;
}

gdImage* gdImageCreate(int sx, int sy) {
    if (sx <= 0 || sy <= 0) return nullptr;
    SInt64 bytes = SInt64(sx) * SInt64(sy);
    if (bytes > kMaxPlaneBytes) return nullptr;
    gdImage* im = reinterpret_cast<gdImage*>(XNewPtrClear(SInt32(sizeof(gdImage))));
    if (!im) return nullptr;
    im->pixels = reinterpret_cast<unsigned char*>(XNewPtrClear(SInt32(bytes)));
    if (!im->pixels) {
        XDisposePtr(im);
        return nullptr;
    }
    // Most pictures never draw in an exclusive-or mode: their snapshot
    // plane would only cost a second clearing of the whole picture.
    im->xorPixels = nullptr;
    im->sx = sx;
    im->sy = sy;
    im->colorsTotal = 0;
    for (int i = 0; i < kMaxColors; ++i) im->open[i] = 1;
    im->transparent = -1;
    im->background = 0;
    im->polyInts = nullptr;
    im->polyAllocated = 0;
    im->brush = nullptr;
    im->tile = nullptr;
    im->style = nullptr;
    im->styleLength = 0;
    im->stylePos = 0;
    im->interlace = 0;
    im->mode = kPatCopy;
    im->minX = 0;
    im->maxX = sx - 1;
    im->minY = 0;
    im->maxY = sy - 1;
    return im;
}

void gdImageDestroy(gdImage* im) {
    if (!im) return;
    XDisposePtr(im->pixels);
    if (im->xorPixels) XDisposePtr(im->xorPixels);
    if (im->polyInts) XDisposePtr(im->polyInts);
    if (im->style) XDisposePtr(im->style);
    XDisposePtr(im);
}

void CopyXorPixels(gdImage* im) {
    if (im->mode != kPatXor && im->mode != kNotPatXor) return;
    size_t bytes = size_t(im->sx) * size_t(im->sy);
    if (!im->xorPixels) {
        im->xorPixels = reinterpret_cast<unsigned char*>(XNewPtr(SInt32(bytes)));
        XThrowIfNULL(im->xorPixels);
    }
    memcpy(im->xorPixels, im->pixels, bytes);
}

Boolean GetPatPixel(const unsigned char* pattern, int x, int y) {
    return (pattern[y] >> (7 - x)) & 1;
}

void gdImageSetPat(gdImage* im, const unsigned char* pattern) { memcpy(im->pattern, pattern, 8); }

void gdImageSetMode(gdImage* im, int mode) { im->mode = mode; }

void gdImageSetBounds(gdImage* im, int minX, int maxX, int maxY, int minY) {
    im->minX = std::max(minX, 0);
    im->maxX = std::min(maxX, im->sx - 1);
    im->minY = std::max(minY, 0);
    im->maxY = std::min(maxY, im->sy - 1);
}

Boolean gdImageBoundsSafe(const gdImage* im, int x, int y) {
    return im->minX <= x && x <= im->maxX && im->minY <= y && y <= im->maxY;
}

void gdImageSetPixel(gdImage* im, int x, int y, int color) {
    switch (color) {
    case kStyled:
    case kStyledBrushed: {
        if (!im->style) return;
        int p = im->style[im->stylePos++];
        im->stylePos %= im->styleLength;
        // Style entries are colours; a special value among them draws
        // nothing rather than recursing.
        if (color == kStyled) {
            if (p >= 0) gdImageSetPixel(im, x, y, p);
        } else if (p > 0) {
            BrushApply(im, x, y);
        }
        return;
    }
    case kBrushed:
        BrushApply(im, x, y);
        return;
    case kTiled:
        TileApply(im, x, y);
        return;
    default:
        break;
    }
    // An index outside the palette (an allocation that failed) is not
    // stored as some other colour.
    if (color < 0 || color >= kMaxColors) return;
    if (!gdImageBoundsSafe(im, x, y)) return;
    unsigned char* p = PixelAt(im, x, y);
    switch (ModeWrite(im->mode, GetPatPixel(im->pattern, x & 7, y & 7))) {
    case Write::kColor:
        *p = (unsigned char)color;
        break;
    case Write::kBackground:
        *p = (unsigned char)im->background;
        break;
    case Write::kXor:
        *p = im->xorPixels && im->xorPixels[p - im->pixels] != 0 ? 0 : (unsigned char)color;
        break;
    case Write::kNothing:
        break;
    }
}

int gdImageGetPixel(const gdImage* im, int x, int y) {
    return gdImageBoundsSafe(im, x, y) ? *PixelAt(im, x, y) : 0;
}

namespace {

// Visits the points of the line from (x1, y1) to (x2, y2), one per step
// along its longer axis, from its left (or upper) end.
template <class Plot>
void WalkLine(int x1, int y1, int x2, int y2, Plot plot) {
    SInt64 dx = std::abs(SInt64(x2) - x1);
    SInt64 dy = std::abs(SInt64(y2) - y1);
    if (dy <= dx) {
        SInt64 d = 2 * dy - dx;
        SInt64 incr1 = 2 * dy;
        SInt64 incr2 = 2 * (dy - dx);
        int x, y, ydirflag, xend;
        if (x1 > x2) {
            x = x2;
            y = y2;
            ydirflag = -1;
            xend = x1;
        } else {
            x = x1;
            y = y1;
            ydirflag = 1;
            xend = x2;
        }
        plot(x, y);
        int step = (SInt64(y2) - y1) * ydirflag > 0 ? 1 : -1;
        while (x < xend) {
            ++x;
            if (d < 0) {
                d += incr1;
            } else {
                y += step;
                d += incr2;
            }
            plot(x, y);
        }
    } else {
        SInt64 d = 2 * dx - dy;
        SInt64 incr1 = 2 * dx;
        SInt64 incr2 = 2 * (dx - dy);
        int x, y, xdirflag, yend;
        if (y1 > y2) {
            y = y2;
            x = x2;
            yend = y1;
            xdirflag = -1;
        } else {
            y = y1;
            x = x1;
            yend = y2;
            xdirflag = 1;
        }
        plot(x, y);
        int step = (SInt64(x2) - x1) * xdirflag > 0 ? 1 : -1;
        while (y < yend) {
            ++y;
            if (d < 0) {
                d += incr1;
            } else {
                x += step;
                d += incr2;
            }
            plot(x, y);
        }
    }
}

// The brush's one colour in the picture, or -1 when its pixels differ or
// any is transparent.
int UniformBrushColor(const gdImage* im) {
    const gdImage* brush = im->brush;
    SInt64 n = SInt64(brush->sx) * brush->sy;
    int p = brush->pixels[0];
    if (p == brush->transparent) return -1;
    for (SInt64 i = 1; i < n; ++i)
        if (brush->pixels[i] != p) return -1;
    int color = im->brushColorMap[p];
    return color >= 0 && color < kMaxColors ? color : -1;
}

// A line drawn with a brush of one colour: the union of the brush's
// stamps, one per point of the line, filled a row at a time. The points
// move by at most one pixel along each axis per step and never turn back,
// so the stamps covering a row are those of a run of consecutive points;
// its ends, in the first and last rows the row reaches, bound its span.
// Every write depends only on the pixel's place and the snapshot, so the
// order of the writes does not change the picture.
void BrushedLine(gdImage* im, int x1, int y1, int x2, int y2, int color) {
    const int w = im->brush->sx, h = im->brush->sy;
    const int hx = w / 2, hy = h / 2;
    // A stamp at row py covers rows py - hy to py - hy + h - 1; only the
    // points whose stamps reach the bounds count.
    const SInt64 pyLo = std::max<SInt64>(std::min(y1, y2), SInt64(im->minY) + hy - h + 1);
    const SInt64 pyHi = std::min<SInt64>(std::max(y1, y2), SInt64(im->maxY) + hy);
    if (pyLo > pyHi) return;
    std::vector<int> rowMin(size_t(pyHi - pyLo + 1), INT_MAX), rowMax(size_t(pyHi - pyLo + 1), INT_MIN);
    WalkLine(x1, y1, x2, y2, [&](int x, int y) {
        if (y < pyLo || y > pyHi) return;
        size_t i = size_t(y - pyLo);
        rowMin[i] = std::min(rowMin[i], x);
        rowMax[i] = std::max(rowMax[i], x);
    });
    const SInt64 yFrom = std::max<SInt64>(im->minY, pyLo - hy), yTo = std::min<SInt64>(im->maxY, pyHi - hy + h - 1);
    for (SInt64 y = yFrom; y <= yTo; ++y) {
        size_t a = size_t(std::max(pyLo, y + hy - h + 1) - pyLo);
        size_t b = size_t(std::min(pyHi, y + hy) - pyLo);
        SInt64 lo = SInt64(std::min(rowMin[a], rowMin[b])) - hx;
        SInt64 hi = SInt64(std::max(rowMax[a], rowMax[b])) - hx + w - 1;
        FillSpan(im, int(std::max<SInt64>(lo, im->minX)), int(std::min<SInt64>(hi, im->maxX)), int(y), color);
    }
}

}  // namespace

void gdImageLine(gdImage* im, int x1, int y1, int x2, int y2, int color) {
    CopyXorPixels(im);
    // A plain colour writes nothing outside the bounds, so a horizontal
    // line need not walk there.
    if (color >= 0 && y1 == y2) {
        if (y1 < im->minY || y1 > im->maxY) return;
        FillSpan(im, std::max(std::min(x1, x2), im->minX), std::min(std::max(x1, x2), im->maxX), y1, color);
        return;
    }
    if (color == kBrushed && im->brush) {
        int brushColor = UniformBrushColor(im);
        if (brushColor >= 0) {
            BrushedLine(im, x1, y1, x2, y2, brushColor);
            return;
        }
    }
    WalkLine(x1, y1, x2, y2, [im, color](int x, int y) { gdImageSetPixel(im, x, y, color); });
}

void gdImageRectangle(gdImage* im, int x1, int y1, int x2, int y2, int color) {
    gdImageLine(im, x1, y1, x2, y1, color);
    gdImageLine(im, x1, y2, x2, y2, color);
    gdImageLine(im, x1, y1, x1, y2, color);
    gdImageLine(im, x2, y1, x2, y2, color);
}

void gdImageFilledRectangle(gdImage* im, int x1, int y1, int x2, int y2, int color) {
    if (color < 0) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) gdImageSetPixel(im, x, y, color);
        return;
    }
    // Of a plain colour only the part within the bounds can change.
    x1 = std::max(x1, im->minX);
    x2 = std::min(x2, im->maxX);
    y1 = std::max(y1, im->minY);
    y2 = std::min(y2, im->maxY);
    for (int y = y1; y <= y2; ++y) FillSpan(im, x1, x2, y, color);
}

void gdImageFilledPolygon(gdImage* im, const gdPoint* p, int n, int color) {
    if (n <= 0) return;
    if (im->polyAllocated < n) {
        int want = std::max(n, im->polyAllocated * 2);
        Ptr more = im->polyInts ? XResizePtr(im->polyInts, SInt32(sizeof(int)) * want)
                                : XNewPtr(SInt32(sizeof(int)) * want);
        XThrowIfNULL(more);
        im->polyInts = reinterpret_cast<int*>(more);
        im->polyAllocated = want;
    }
    int miny = p[0].y;
    int maxy = p[0].y;
    for (int i = 1; i < n; ++i) {
        miny = std::min(miny, p[i].y);
        maxy = std::max(maxy, p[i].y);
    }
    int from = miny;
    int to = maxy;
    if (color >= 0) {
        from = std::max(from, im->minY);
        to = std::min(to, im->maxY);
    }
    for (int y = from; y <= to; ++y) {
        int ints = 0;
        for (int i = 0; i < n; ++i) {
            int ind1 = i ? i - 1 : n - 1;
            int ind2 = i;
            int y1 = p[ind1].y, y2 = p[ind2].y, x1, x2;
            if (y1 < y2) {
                x1 = p[ind1].x;
                x2 = p[ind2].x;
            } else if (y1 > y2) {
                y2 = p[ind1].y;
                y1 = p[ind2].y;
                x2 = p[ind1].x;
                x1 = p[ind2].x;
            } else {
                continue;
            }
            // A vertex counts once: an edge takes its upper end, and only
            // the last row takes lower ends.
            if ((y >= y1 && y < y2) || (y == maxy && y > y1 && y <= y2))
                im->polyInts[ints++] = ClampInt((SInt64(y) - y1) * (SInt64(x2) - x1) / (SInt64(y2) - y1) + x1);
        }
        std::sort(im->polyInts, im->polyInts + ints);
        for (int i = 0; i + 1 < ints; i += 2) gdImageLine(im, im->polyInts[i], y, im->polyInts[i + 1], y, color);
    }
}

void gdImageArc(gdImage* im, int cx, int cy, int w, int h, int start, int end, int color) {
    while (end < start) end += 360;
    int w2 = w / 2, h2 = h / 2;
    int lx = 0, ly = 0;
    for (int i = start; i <= end; ++i) {
        int x = ClampInt(SInt64(w2) * gdCosT[Degree(i)] / 1024 + cx);
        int y = ClampInt(SInt64(h2) * gdSinT[Degree(i)] / 1024 + cy);
        if (i != start) gdImageLine(im, lx, ly, x, y, color);
        lx = x;
        ly = y;
    }
}

void gdImageFilledArc(gdImage* im, int cx, int cy, int w, int h, int start, int end, int color) {
    while (end < start) end += 360;
    int w2 = w / 2, h2 = h / 2;
    gdPoint pts[3];
    pts[2] = gdPoint{cx, cy};
    for (int i = start; i <= end; ++i) {
        gdPoint pt{ClampInt(SInt64(w2) * gdCosT[Degree(i)] / 1024 + cx),
                   ClampInt(SInt64(h2) * gdSinT[Degree(i)] / 1024 + cy)};
        if (i != start) {
            pts[1] = pt;
            gdImageFilledPolygon(im, pts, 3, color);
        }
        pts[0] = pt;
    }
}

void gdImageSetRow(gdImage* im, int x, int y, const char* cells, int w, int color) {
    // A row wholly inside the bounds in a plain colour, whose pattern row
    // writes one value across, is written at once: labels and icons are
    // most of the pixels of a map picture set one by one.
    unsigned char row = im->pattern[y & 7];
    if (color >= 0 && color < kMaxColors && x >= im->minX && x + w - 1 <= im->maxX && y >= im->minY &&
        y <= im->maxY && (row == 0x00 || row == 0xFF)) {
        Write write = ModeWrite(im->mode, row == 0xFF);
        if (write == Write::kNothing) return;
        if (write != Write::kXor) {
            const unsigned char value = (unsigned char)(write == Write::kColor ? color : im->background);
            unsigned char* p = PixelAt(im, x, y);
            for (int cx = 0; cx < w; ++cx)
                if (cells[cx]) p[cx] = value;
            return;
        }
    }
    for (int cx = 0; cx < w; ++cx)
        if (cells[cx]) gdImageSetPixel(im, x + cx, y, color);
}

void gdImageChar(gdImage* im, const gdFont* f, int x, int y, int c, int color) {
    if (c < f->offset || c >= f->offset + f->nchars) return;
    const char* glyph = f->data + (c - f->offset) * f->h * f->w;
    for (int cy = 0; cy < f->h; ++cy) gdImageSetRow(im, x, y + cy, glyph + cy * f->w, f->w, color);
}

void gdImageString(gdImage* im, const gdFont* f, int x, int y, const unsigned char* s, int len,
                   int color) {
    for (int i = 0; i < len; ++i) {
        gdImageChar(im, f, x, y, s[i], color);
        x += f->w;
    }
}

void gdImageCopy(gdImage* dst, gdImage* src, int dstX, int dstY, int srcX, int srcY, int w, int h) {
    int colorMap[kMaxColors];
    for (int& c : colorMap) c = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int c = gdImageGetPixel(src, srcX + x, srcY + y);
            if (c == src->transparent) continue;
            if (colorMap[c] == -1) {
                int nc = dst == src ? c : gdImageColorExact(dst, src->red[c], src->green[c], src->blue[c]);
                if (nc == -1) {
                    nc = gdImageColorAllocate(dst, src->red[c], src->green[c], src->blue[c]);
                    if (nc == -1) nc = gdImageColorClosest(dst, src->red[c], src->green[c], src->blue[c]);
                }
                colorMap[c] = nc;
            }
            gdImageSetPixel(dst, dstX + x, dstY + y, colorMap[c]);
        }
    }
}

int gdImageColorAllocate(gdImage* im, int r, int g, int b) {
    int ct = -1;
    for (int i = 0; i < im->colorsTotal; ++i) {
        if (im->open[i]) {
            ct = i;
            break;
        }
    }
    if (ct == -1) {
        if (im->colorsTotal == kMaxColors) return -1;
        ct = im->colorsTotal++;
    }
    im->red[ct] = r;
    im->green[ct] = g;
    im->blue[ct] = b;
    im->open[ct] = 0;
    return ct;
}

int gdImageColorClosest(const gdImage* im, int r, int g, int b) {
    int ct = -1;
    SInt64 mindist = 0;
    for (int i = 0; i < im->colorsTotal; ++i) {
        if (im->open[i]) continue;
        SInt64 rd = im->red[i] - r, gd = im->green[i] - g, bd = im->blue[i] - b;
        SInt64 dist = rd * rd + gd * gd + bd * bd;
        if (ct == -1 || dist < mindist) {
            mindist = dist;
            ct = i;
        }
    }
    return ct;
}

int gdImageColorExact(const gdImage* im, int r, int g, int b) {
    for (int i = 0; i < im->colorsTotal; ++i)
        if (!im->open[i] && im->red[i] == r && im->green[i] == g && im->blue[i] == b) return i;
    return -1;
}

int gdImageColorResolve(gdImage* im, int r, int g, int b) {
    int exact = gdImageColorExact(im, r, g, b);
    if (exact != -1) return exact;
    int allocated = gdImageColorAllocate(im, r, g, b);
    // A full palette falls back to the closest entry, however far.
    return allocated != -1 ? allocated : gdImageColorClosest(im, r, g, b);
}

void gdImageColorTransparent(gdImage* im, int color) { im->transparent = color; }

void gdImageSetBrush(gdImage* im, gdImage* brush) {
    im->brush = brush;
    if (brush) ResolveColorMap(im, brush, im->brushColorMap);
}

void gdImageSetTile(gdImage* im, gdImage* tile) {
    im->tile = tile;
    if (tile) ResolveColorMap(im, tile, im->tileColorMap);
}

void gdImageSetStyle(gdImage* im, const int* style, int n) {
    if (im->style) XDisposePtr(im->style);
    im->style = nullptr;
    im->styleLength = 0;
    im->stylePos = 0;
    if (n <= 0) return;
    Ptr copy = XNewPtr(SInt32(sizeof(int)) * n);
    XThrowIfNULL(copy);
    memcpy(copy, style, sizeof(int) * size_t(n));
    im->style = reinterpret_cast<int*>(copy);
    im->styleLength = n;
}

// ---------------------------------------------------------------------------
// PNG output through libpng. libpng reports its errors by a long jump; a
// failure of the caller's procedure is carried across it as an error code
// and thrown again once libpng's state is gone.

namespace {

struct PngSink {
    PngWriteProc proc;
    void* refCon;
    SInt32 error;
};

void PngWriteData(png_structp png, png_bytep data, png_size_t length) {
    PngSink* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    try {
        sink->proc(data, SInt32(length), sink->refCon);
    } catch (const XPlatform_Exception& e) {
        sink->error = e.code ? e.code : kErrParam;
    } catch (...) {
        sink->error = kErrForeignException;
    }
    // The long jump is taken only after the handler has ended: jumping out
    // of a handler would leave the exception caught for ever.
    if (sink->error) png_error(png, "write failed");
}

void PngFlush(png_structp) {}

void PngWarning(png_structp, png_const_charp) {}

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// A row of indexes packed at Depth bits a pixel (their low bits), the
// first pixel in the high bits, as PNG stores them: a byte at a time with
// the depth known, where libpng's own packing goes a pixel at a time.
template <int Depth>
void PackRowAt(const unsigned char* pixels, int width, png_byte* row) {
    constexpr int kPerByte = 8 / Depth;
    constexpr unsigned kMask = (1u << Depth) - 1;
    int x = 0;
    for (; x + kPerByte <= width; x += kPerByte) {
        unsigned byte = 0;
        for (int k = 0; k < kPerByte; ++k) byte = byte << Depth | (pixels[x + k] & kMask);
        *row++ = png_byte(byte);
    }
    if (x < width) {
        unsigned byte = 0;
        int k = 0;
        for (; x < width; ++x, ++k) byte = byte << Depth | (pixels[x] & kMask);
        *row = png_byte(byte << (Depth * (kPerByte - k)));
    }
}

void PackRow(const unsigned char* pixels, int width, int bitDepth, png_byte* row) {
    switch (bitDepth) {
    case 1: PackRowAt<1>(pixels, width, row); break;
    case 2: PackRowAt<2>(pixels, width, row); break;
    default: PackRowAt<4>(pixels, width, row); break;
    }
}

// Only plain data lives in this frame: it may be left by a long jump.
// row: room for one row packed at bitDepth.
SInt32 WritePngFrame(const gdImage* im, PngSink* sink, const png_color* palette, int colors,
                     const png_byte* alpha, int alphaCount, int bitDepth, png_byte* row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) return kErrMemFull;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return kErrMemFull;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return sink->error ? sink->error : kErrMemFull;
    }
    png_set_write_fn(png, sink, PngWriteData, PngFlush);
    png_set_IHDR(png, info, png_uint_32(im->sx), png_uint_32(im->sy), bitDepth, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level 4 is the fastest with lazy matching: on a busy map it takes
    // about 60 % of the default level's time for some 15 % more bytes,
    // and pictures are drawn for every request.
    png_set_compression_level(png, 4);
    png_set_PLTE(png, info, palette, colors);
    if (alphaCount > 0) png_set_tRNS(png, info, alpha, alphaCount, nullptr);
    png_write_info(png, info);
    for (int y = 0; y < im->sy; ++y) {
        const unsigned char* pixels = im->pixels + SInt64(y) * im->sx;
        if (bitDepth < 8) {
            PackRow(pixels, im->sx, bitDepth, row);
            png_write_row(png, row);
        } else {
            png_write_row(png, pixels);
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return 0;
}

}  // namespace

void WritePng(const gdImage* im, PngWriteProc proc, void* refCon) {
    png_color palette[kMaxColors];
    png_byte alpha[kMaxColors];
    int colors = std::max(im->colorsTotal, 1);
    for (int i = 0; i < colors; ++i) {
        palette[i].red = png_byte(im->red[i]);
        palette[i].green = png_byte(im->green[i]);
        palette[i].blue = png_byte(im->blue[i]);
        alpha[i] = 255;
    }
    // Pixels never hold an index past the palette's entries, but a picture
    // with no colour yet still needs one entry for its index 0.
    int alphaCount = 0;
    if (im->transparent >= 0 && im->transparent < colors) {
        alpha[im->transparent] = 0;
        alphaCount = im->transparent + 1;
    }
    int bitDepth = colors <= 2 ? 1 : colors <= 4 ? 2 : colors <= 16 ? 4 : 8;
    PngSink sink{proc, refCon, 0};
    std::vector<png_byte> row(size_t(std::max(im->sx, 1)));
    SInt32 err = WritePngFrame(im, &sink, palette, colors, alpha, alphaCount, bitDepth, row.data());
    if (err) XThrow(err);
}

// ---------------------------------------------------------------------------
// JPEG output through libjpeg. Its errors end in error_exit, which must not
// return: a long jump back to the frame that set up the compression, as for
// PNG; the caller's exception is carried across the jump as a code.

namespace {

struct JpegSink {
    jpeg_destination_mgr manager;
    jpeg_error_mgr errors;
    std::jmp_buf jump;
    PngWriteProc proc;
    void* refCon;
    SInt32 error;
    JOCTET buffer[4096];
};

JpegSink* SinkOf(j_common_ptr cinfo) { return static_cast<JpegSink*>(cinfo->client_data); }
JpegSink* SinkOf(j_compress_ptr cinfo) { return static_cast<JpegSink*>(cinfo->client_data); }

void JpegSend(j_compress_ptr cinfo, size_t length) {
    JpegSink* sink = SinkOf(cinfo);
    try {
        sink->proc(sink->buffer, SInt32(length), sink->refCon);
    } catch (const XPlatform_Exception& e) {
        sink->error = e.code ? e.code : kErrParam;
    } catch (...) {
        sink->error = kErrForeignException;
    }
    // As for PNG: the jump only once the handler has ended.
    if (sink->error) std::longjmp(sink->jump, 1);
    sink->manager.next_output_byte = sink->buffer;
    sink->manager.free_in_buffer = sizeof sink->buffer;
}

void JpegInit(j_compress_ptr cinfo) {
    JpegSink* sink = SinkOf(cinfo);
    sink->manager.next_output_byte = sink->buffer;
    sink->manager.free_in_buffer = sizeof sink->buffer;
}

boolean JpegEmpty(j_compress_ptr cinfo) {
    JpegSend(cinfo, sizeof SinkOf(cinfo)->buffer);
    return TRUE;
}

void JpegTerm(j_compress_ptr cinfo) {
    JpegSink* sink = SinkOf(cinfo);
    const size_t used = sizeof sink->buffer - sink->manager.free_in_buffer;
    if (used > 0) JpegSend(cinfo, used);
}

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) { std::longjmp(SinkOf(cinfo)->jump, 1); }

void JpegSilent(j_common_ptr, int) {}

// Only plain data lives in this frame and the row buffer is the caller's:
// it may be left by a long jump.
SInt32 WriteJpegFrame(const gdImage* im, JpegSink* sink, JSAMPLE* row) {
    jpeg_compress_struct cinfo{};
    cinfo.err = jpeg_std_error(&sink->errors);
    sink->errors.error_exit = JpegErrorExit;
    sink->errors.emit_message = JpegSilent;
    // jpeg_create_compress keeps err and client_data: the error exit finds
    // the sink even when the creation fails.
    cinfo.client_data = sink;
    if (setjmp(sink->jump)) {
        jpeg_destroy_compress(&cinfo);
        return sink->error ? sink->error : kErrMemFull;
    }
    jpeg_create_compress(&cinfo);
    cinfo.dest = &sink->manager;
    sink->manager.init_destination = JpegInit;
    sink->manager.empty_output_buffer = JpegEmpty;
    sink->manager.term_destination = JpegTerm;
    cinfo.image_width = JDIMENSION(im->sx);
    cinfo.image_height = JDIMENSION(im->sy);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Map pictures are thin lines, small text and flat colour: a high
    // quality and colour at full resolution (no 4:2:0 subsampling) keep
    // a one-pixel coloured line its colour.
    jpeg_set_quality(&cinfo, 90, TRUE);
    cinfo.comp_info[0].h_samp_factor = 1;
    cinfo.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < im->sy; ++y) {
        const unsigned char* index = im->pixels + SInt64(y) * im->sx;
        for (int x = 0; x < im->sx; ++x) {
            row[3 * x] = JSAMPLE(im->red[index[x]]);
            row[3 * x + 1] = JSAMPLE(im->green[index[x]]);
            row[3 * x + 2] = JSAMPLE(im->blue[index[x]]);
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 0;
}

}  // namespace

void WriteJpeg(const gdImage* im, PngWriteProc proc, void* refCon) {
    // libjpeg refuses an empty picture, and JPEG sizes end at 65500.
    if (im->sx <= 0 || im->sy <= 0 || im->sx > JPEG_MAX_DIMENSION || im->sy > JPEG_MAX_DIMENSION) XThrow(kErrParam);
    std::vector<JSAMPLE> row(size_t(im->sx) * 3);
    auto sink = std::make_unique<JpegSink>();
    sink->proc = proc;
    sink->refCon = refCon;
    sink->error = 0;
    SInt32 err = WriteJpegFrame(im, sink.get(), row.data());
    if (err) XThrow(err);
}

// ---------------------------------------------------------------------------
// PNG and JPEG input through libgd.

namespace {

// A libgd picture as our palette image; the libgd one is freed.
gdImage* FromLibgd(::gdImagePtr in) {
    if (!in) return nullptr;
    if (in->trueColor && !::gdImageTrueColorToPalette(in, 0, kMaxColors)) {
        ::gdImageDestroy(in);
        return nullptr;
    }
    gdImage* im = gdImageCreate(in->sx, in->sy);
    if (!im) {
        ::gdImageDestroy(in);
        return nullptr;
    }
    im->colorsTotal = std::min(in->colorsTotal, kMaxColors);
    for (int i = 0; i < im->colorsTotal; ++i) {
        im->red[i] = in->red[i];
        im->green[i] = in->green[i];
        im->blue[i] = in->blue[i];
        im->open[i] = in->open[i];
    }
    for (int y = 0; y < in->sy; ++y) {
        unsigned char* row = PixelAt(im, 0, y);
        for (int x = 0; x < in->sx; ++x) {
            int c = in->pixels[y][x];
            row[x] = (unsigned char)(c < im->colorsTotal ? c : 0);
        }
    }
    im->transparent = in->transparent >= 0 && in->transparent < im->colorsTotal ? in->transparent : -1;
    ::gdImageDestroy(in);
    return im;
}

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

}  // namespace

gdImage* CreateFromPngOrJpeg(FILE* file) {
    ::gdImagePtr in = ::gdImageCreateFromPng(file);
    if (!in) {
        rewind(file);
        in = ::gdImageCreateFromJpeg(file);
    }
    return FromLibgd(in);
}

Boolean GetPngOrJpegSize(const void* data, SInt32 size, SInt32* width, SInt32* height) {
    const unsigned char* b = static_cast<const unsigned char*>(data);
    auto be16 = [&](SInt32 at) { return SInt32(b[at]) << 8 | b[at + 1]; };
    auto be32 = [&](SInt32 at) { return SInt64(be16(at)) << 16 | be16(at + 2); };
    if (size >= 24 && memcmp(b, kPngSignature, 8) == 0 && memcmp(b + 12, "IHDR", 4) == 0) {
        SInt64 w = be32(16), h = be32(20);
        if (w > INT_MAX || h > INT_MAX) return FALSE;
        *width = SInt32(w);
        *height = SInt32(h);
        return TRUE;
    }
    if (size < 4 || b[0] != 0xFF || b[1] != 0xD8) return FALSE;
    // The JPEG segments up to the first frame header; libjpeg reads no
    // further before it allocates the picture.
    SInt32 at = 2;
    while (at + 4 <= size) {
        if (b[at] != 0xFF) return FALSE;
        UInt8 marker = b[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        SInt32 length = be16(at + 2);
        if (length < 2) return FALSE;
        Boolean frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > size) return FALSE;
            *height = be16(at + 5);
            *width = be16(at + 7);
            return TRUE;
        }
        at += 2 + length;
    }
    return FALSE;
}

gdImage* CreateFromPngOrJpegData(const void* data, SInt32 size, SInt64 maxPixels) {
    SInt32 width = 0, height = 0;
    if (size <= 0 || !GetPngOrJpegSize(data, size, &width, &height)) return nullptr;
    // A JPEG may name height 0 and give it later (DNL): libjpeg refuses it.
    if (width <= 0 || height <= 0 || SInt64(width) * height > maxPixels) return nullptr;
    void* bytes = const_cast<void*>(data);
    ::gdImagePtr in = size >= 8 && memcmp(data, kPngSignature, 8) == 0 ? ::gdImageCreateFromPngPtr(size, bytes)
                                                          : ::gdImageCreateFromJpegPtr(size, bytes);
    if (in && SInt64(in->sx) * in->sy > maxPixels) {
        ::gdImageDestroy(in);
        return nullptr;
    }
    return FromLibgd(in);
}

}  // namespace tqgd
