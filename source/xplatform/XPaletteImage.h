// The 256-colour palette image that the off-screen drawing paints into.
//
// The functions keep the names and arguments of the classic gd graphics
// library, but live in their own namespace: the system's copy of that
// library (libgd, used here only for its small font, for reading PNG and
// JPEG files) exports functions of the same names, and the two must never
// meet. The core draws the way QuickDraw does:
//
// - every pixel write applies the image's 8x8 pattern (anchored at pixel
//   (0, 0)) and one of the pattern transfer modes 8 to 15, which write the
//   colour or the image's current background index; for the exclusive-or
//   modes index 0 plays the background, any other index a set pixel;
// - the exclusive-or modes (10, 14) read a snapshot plane that each line
//   takes once at its start, so the overlapping brush stamps of one line
//   do not cancel each other;
// - every write and read is limited to inclusive clip bounds, which never
//   reach outside the image.
//
// Allocation failures: gdImageCreate returns NULL; the other functions
// that need memory throw -108.
#pragma once

#include <cstdio>

#include "XTypes.h"

namespace tqgd {

constexpr int kMaxColors = 256;

// Special colour arguments of the pixel functions.
constexpr int kStyled = -2;
constexpr int kBrushed = -3;
constexpr int kStyledBrushed = -4;
constexpr int kTiled = -5;
// Only inside a style: leave the pixel alone.
constexpr int kTransparent = -6;

// Pattern transfer modes (QuickDraw numbering).
enum : int {
    kPatCopy = 8,
    kPatOr = 9,
    kPatXor = 10,
    kPatBic = 11,
    kNotPatCopy = 12,
    kNotPatOr = 13,
    kNotPatXor = 14,
    kNotPatBic = 15
};

struct gdImage {
    // sx * sy palette indexes, row after row.
    unsigned char* pixels;
    // The snapshot read by the exclusive-or modes, the same shape; NULL
    // (read as all index 0) until an exclusive-or mode first takes one.
    unsigned char* xorPixels;
    int sx;
    int sy;
    // Entries in use or once used (0 to 256).
    int colorsTotal;
    int red[kMaxColors];
    int green[kMaxColors];
    int blue[kMaxColors];
    // 1 = entry free.
    int open[kMaxColors];
    // -1 for none.
    int transparent;
    // What the transfer modes write for the background: the index of the
    // current background colour (0, the picture's own, until set).
    int background;
    int* polyInts;
    int polyAllocated;
    gdImage* brush;
    gdImage* tile;
    int brushColorMap[kMaxColors];
    int tileColorMap[kMaxColors];
    int styleLength;
    int stylePos;
    int* style;
    int interlace;
    // Rows top first, bit 7 the leftmost pixel.
    unsigned char pattern[8];
    int mode;
    // Inclusive.
    int minX;
    int maxX;
    int minY;
    int maxY;
};

struct gdPoint {
    int x;
    int y;
};

// A fixed-size bitmap font: nchars glyphs from character offset, each w x h
// bytes, non-zero for a set pixel.
struct gdFont {
    int nchars;
    int offset;
    int w;
    int h;
    const char* data;
};

// The built-in small font, 6 x 13 pixels a character.
const gdFont* gdFontGetSmall();

// The 1024-scaled cosine and sine of each whole degree; 0 degrees is three
// o'clock and angles grow clockwise on the image.
extern const int gdCosT[360];
extern const int gdSinT[360];

// All pixels index 0, an empty palette, no transparent index, mode 8,
// bounds the whole image. The pattern is not set: set one before drawing.
// NULL when either size is not positive or the pixels cannot be had.
gdImage* gdImageCreate(int sx, int sy);
void gdImageDestroy(gdImage* im);

// In the exclusive-or modes, copies the pixels into the snapshot plane,
// which the first call makes.
void CopyXorPixels(gdImage* im);
Boolean GetPatPixel(const unsigned char* pattern, int x, int y);
void gdImageSetPat(gdImage* im, const unsigned char* pattern);
void gdImageSetMode(gdImage* im, int mode);
// Note the argument order. The bounds are cut to the image.
void gdImageSetBounds(gdImage* im, int minX, int maxX, int maxY, int minY);
Boolean gdImageBoundsSafe(const gdImage* im, int x, int y);
void gdImageSetPixel(gdImage* im, int x, int y, int color);
// The pixels from (x, y) rightwards whose cell of the w cells is non-zero,
// each set as gdImageSetPixel sets it.
void gdImageSetRow(gdImage* im, int x, int y, const char* cells, int w, int color);
// 0 outside the bounds.
int gdImageGetPixel(const gdImage* im, int x, int y);

void gdImageLine(gdImage* im, int x1, int y1, int x2, int y2, int color);
void gdImageRectangle(gdImage* im, int x1, int y1, int x2, int y2, int color);
void gdImageFilledRectangle(gdImage* im, int x1, int y1, int x2, int y2, int color);
void gdImageFilledPolygon(gdImage* im, const gdPoint* p, int n, int color);
// Angles in degrees; w and h are the full width and height.
void gdImageArc(gdImage* im, int cx, int cy, int w, int h, int start, int end, int color);
void gdImageFilledArc(gdImage* im, int cx, int cy, int w, int h, int start, int end, int color);
void gdImageString(gdImage* im, const gdFont* f, int x, int y, const unsigned char* s, int len,
                   int color);
void gdImageChar(gdImage* im, const gdFont* f, int x, int y, int c, int color);
// Copies w x h pixels; the source's transparent pixels are skipped, each
// source colour is mapped once to an equal entry, else a new one, else the
// closest.
void gdImageCopy(gdImage* dst, gdImage* src, int dstX, int dstY, int srcX, int srcY, int w, int h);

// The first free entry or a new one; -1 when all 256 are taken.
int gdImageColorAllocate(gdImage* im, int r, int g, int b);
// -1 when no entry is in use.
int gdImageColorClosest(const gdImage* im, int r, int g, int b);
int gdImageColorExact(const gdImage* im, int r, int g, int b);
// An equal entry, else a free or new one, else the closest.
int gdImageColorResolve(gdImage* im, int r, int g, int b);
void gdImageColorTransparent(gdImage* im, int color);

// The brush and tile are not owned; their colours are resolved in im.
void gdImageSetBrush(gdImage* im, gdImage* brush);
void gdImageSetTile(gdImage* im, gdImage* tile);
// Copies the style; n <= 0 removes it.
void gdImageSetStyle(gdImage* im, const int* style, int n);

// Receives the encoded bytes; throws to abandon the image.
typedef void (*PngWriteProc)(const void* data, SInt32 length, void* refCon);
// An indexed PNG of the palette's colorsTotal entries (at least one), 1, 2,
// 4 or 8 bits deep, with every pixel keeping its index; a transparent index
// becomes a tRNS chunk. An image without colours gets one black entry.
void WritePng(const gdImage* im, PngWriteProc proc, void* refCon);
// A baseline JFIF JPEG of the same pixels (each pixel its palette entry's
// colour; JPEG has no transparency, so a transparent index keeps its own
// colour), through libjpeg at quality 90. Errors of proc are thrown again
// once libjpeg's state is gone; libjpeg's own failures throw -108.
void WriteJpeg(const gdImage* im, PngWriteProc proc, void* refCon);
// A PNG file, else a JPEG file, as a palette image (true-colour pictures
// are reduced to 256 colours). NULL when the file is neither.
gdImage* CreateFromPngOrJpeg(FILE* file);
// The same from bytes in memory. Only a picture whose header names at most
// maxPixels pixels is decoded (the header is read first, so a small file
// that claims a huge picture allocates nothing); NULL otherwise.
gdImage* CreateFromPngOrJpegData(const void* data, SInt32 size, SInt64 maxPixels);
// The width and height a PNG (IHDR) or JPEG (first start-of-frame) header
// names: false when the bytes hold neither header.
Boolean GetPngOrJpegSize(const void* data, SInt32 size, SInt32* width, SInt32* height);

}  // namespace tqgd
