// The palette surface: pictures on a 256-colour image (see XPaletteGraphics.h).
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "CStream.h"
#include "XFile.h"
#include "XPaletteGraphics.h"
#include "XMemory.h"
#include "XPaletteImage.h"
#include "SKHandleLock.h"
#include "XPlatform.h"
#include "XString.h"

namespace {

constexpr Pattern kBlackPat = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
constexpr Pattern kWhitePat = {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
// Each byte is one row of eight pixels; 0xAA and 0x55 set opposite bits, which makes a
// checkerboard.
constexpr Pattern kGrayPat = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};

// Below the baseline, and between lines, in the one font there is.
constexpr SInt16 kFontDescent = 2;
constexpr SInt16 kFontLeading = 1;

// The families known by number, and their names for the styles.
struct DefaultFontEntry {
    SInt16 family;
    const char* plain;
    const char* bold;
    const char* boldItalic;
    const char* italic;
};
// FinishConstruction copies kFontMapCount rows from here, so that count must not exceed the rows.
// The first row is also what FontFamily falls back to for an unknown number.
constexpr DefaultFontEntry DefaultFontMap[] = {
    {3, "Helvetica", "HelveticaBold", "HelveticaBold", "Helvetica"},
    {4, "Courier", "CourierBold", "CourierBold", "Courier"},
    {2, "TimesRoman", "TimesBold", "TimesBoldItalic", "TimesItalic"},
};

// The system's text is Mac Roman; the font's glyphs are ISO 8859-2. Bytes
// 0x80 to 0xFF go through this table, a character the font lacks becoming
// "?", so one byte stays one cell and every width is unchanged.
constexpr UInt8 kMacRomanToFont[128] = {
    0xC4, 0x3F, 0xC7, 0xC9, 0x3F, 0xD6, 0xDC, 0xE1, 0x3F, 0xE2, 0xE4, 0x3F, 0x3F, 0xE7, 0xE9, 0x3F,
    0x3F, 0xEB, 0xED, 0x3F, 0xEE, 0x3F, 0x3F, 0xF3, 0x3F, 0xF4, 0xF6, 0x3F, 0xFA, 0x3F, 0x3F, 0xFC,
    0x3F, 0xB0, 0x3F, 0x3F, 0xA7, 0x3F, 0x3F, 0xDF, 0x3F, 0x3F, 0x3F, 0xB4, 0xA8, 0x3F, 0x3F, 0x3F,
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xA0, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xF7, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xC2, 0x3F, 0xC1, 0xCB, 0x3F, 0xCD, 0xCE, 0x3F, 0x3F, 0xD3, 0xD4,
    0x3F, 0x3F, 0xDA, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xA2, 0xFF, 0x3F, 0xB8, 0xBD, 0xB2, 0xB7,
};

// 257 maps the ends exactly: 65535 / 257 is 255, and 255 * 257 is 65535. An 8-bit value survives
// the trip to 16 bits and back, but a 16-bit one loses its low part: 32768 becomes 127, then
// 32639.
int Color16to8(UInt16 v) { return v / 257; }
UInt16 Color8to16(int v) { return UInt16(v * 257); }

// Writes a Pascal string: a length byte, then the characters without a terminating NUL. `room`
// includes the length byte and must lie between 1 and 256, as room - 1 would wrap at 0 and a
// longer length would not fit the byte. Names that are too long are cut.
void CopyName(const char* from, unsigned char* to, size_t room) {
    size_t n = std::min(strlen(from), room - 1);
    to[0] = (unsigned char)n;
    memcpy(to + 1, from, n);
}

// Stopping at a quarter of the int range leaves headroom: the difference of two clamped values, or
// a clamped value plus a small offset, still fits an int.
int ClampToInt(SInt64 v) { return int(std::clamp<SInt64>(v, INT_MIN / 4, INT_MAX / 4)); }

// Bytes up to the first NUL among count.
int TextLength(const unsigned char* text, SInt16 count) {
    // This must come before memchr, where a negative count would turn into a huge size_t.
    if (count <= 0) return 0;
    const void* nul = memchr(text, 0, size_t(count));
    return nul ? int(static_cast<const unsigned char*>(nul) - text) : count;
}

// refCon must be the CStream pointer itself, as WriteAsPNG and WriteAsJPEG pass it; the cast
// cannot check that.
void PutToStream(const void* data, SInt32 length, void* refCon) {
    static_cast<CStream*>(refCon)->Put(data, length);
}

// Destroys a brush when a drawing operation ends, however it ends.
class SKBrush {
public:
    explicit SKBrush(tqgd::gdImage* brush) : itsBrush(brush) {}
    ~SKBrush() { tqgd::gdImageDestroy(itsBrush); }
    SKBrush(const SKBrush&) = delete;
    SKBrush& operator=(const SKBrush&) = delete;

private:
    tqgd::gdImage* itsBrush;
};

}  // namespace

// ---------------------------------------------------------------------------
// Construction

XPaletteGraphics::XPaletteGraphics(UInt16 width, UInt16 height) {
    if (width == 0 || height == 0) XThrow(kErrParam);
    // Both edges of an aperture are inside it, so a width of 640 gives columns 0 to 639.
    SetLongRect(&itsAperture, 0, 0, SInt32(width) - 1, SInt32(height) - 1);
    itsWidth = width;
    itsHeight = height;
    FinishConstruction();
}

XPaletteGraphics::XPaletteGraphics(const LongRect* rect) {
    // Computed in 64 bits because the distance between two 32-bit edges can overflow 32 bits. The
    // 1 is added as both edges count: left 10 and right 19 make 10 columns.
    SInt64 width = SInt64(rect->right) - rect->left + 1;
    SInt64 height = SInt64(rect->bottom) - rect->top + 1;
    if (width <= 0 || height <= 0) XThrow(kErrParam);
    if (width > INT_MAX || height > INT_MAX) XThrow(kErrMemFull);
    itsAperture = *rect;
    itsWidth = SInt32(width);
    itsHeight = SInt32(height);
    FinishConstruction();
}

XPaletteGraphics::XPaletteGraphics(XFile* file) {
    XString path(256);
    file->GetFullPath(&path);
    FILE* f = fopen(path.GetCStr(), "rb");
    if (!f) XThrow(kErrMemFull);
    tqgd::gdImage* image = tqgd::CreateFromPngOrJpeg(f);
    fclose(f);
    if (!image) XThrow(kErrMemFull);
    itsImage = image;
    itsWidth = image->sx;
    itsHeight = image->sy;
    SetLongRect(&itsAperture, 0, 0, itsWidth - 1, itsHeight - 1);
    FinishConstruction();
}

// Data that cannot be decoded gives null here instead of an exception. The caller owns the object
// returned.
XPaletteGraphics* XPaletteGraphics::NewFromPictureData(const void* data, SInt32 size, SInt64 maxPixels) {
    tqgd::gdImage* image = tqgd::CreateFromPngOrJpegData(data, size, maxPixels);
    return image ? new XPaletteGraphics(image) : nullptr;
}

// Takes over the image, which the destructor then destroys.
XPaletteGraphics::XPaletteGraphics(tqgd::gdImage* image) {
    itsImage = image;
    itsWidth = image->sx;
    itsHeight = image->sy;
    SetLongRect(&itsAperture, 0, 0, itsWidth - 1, itsHeight - 1);
    FinishConstruction();
}

// The shared last step of the constructors. The aperture, width and height must be set before it;
// an image is created only when the constructor has not already supplied one.
void XPaletteGraphics::FinishConstruction() {
    // The starting aperture is kept so that SetOrigin can count from it each time.
    itsOriginBase = itsAperture;
    itsClip = itsAperture;
    if (!itsImage) {
        itsImage = tqgd::gdImageCreate(itsWidth, itsHeight);
        XThrowIfNULL(itsImage);
    }
    // One bit per pixel, rounded up to whole bytes: 9 pixels need 2 bytes.
    itsRowBytes = SInt16((SInt64(itsWidth) + 7) / 8);
    itsBackgroundSet = FALSE;
    itsBackgroundIndex = 0;
    itsForegroundIndex = 0;
    itsFont = tqgd::gdFontGetSmall();
    itsFontSize = 12;
    itsFontStyle = 0;
    itsFontIndex = 0;
    itsPenWidth = 1;
    itsPenHeight = 1;
    itsPenPat = kBlackPat;
    // The image starts in the resting state that RestoreImagePen brings back after each line or
    // frame.
    tqgd::gdImageSetPat(itsImage, kBlackPat.pat);
    itsPenMode = patCopy;
    for (int i = 0; i < kFontMapCount; ++i) {
        const DefaultFontEntry& from = DefaultFontMap[i];
        FontEntry& to = itsFontMap[i];
        to.family = from.family;
        CopyName(from.plain, to.plain, sizeof(to.plain));
        CopyName(from.bold, to.bold, sizeof(to.bold));
        CopyName(from.boldItalic, to.boldItalic, sizeof(to.boldItalic));
        CopyName(from.italic, to.italic, sizeof(to.italic));
    }
}

XPaletteGraphics::~XPaletteGraphics() {
    // The cached line brush belongs to this object, separately from the picture.
    tqgd::gdImageDestroy(itsLineBrush);
    tqgd::gdImageDestroy(itsImage);
}

// Turns a surface coordinate into an image column: with the aperture's left at -20, h = 5 is
// column 25. The subtraction is done in 64 bits so that it cannot overflow before the clamp.
int XPaletteGraphics::PixelH(SInt32 h) const { return ClampToInt(SInt64(h) - itsAperture.left); }

int XPaletteGraphics::PixelV(SInt32 v) const { return ClampToInt(SInt64(v) - itsAperture.top); }

// ---------------------------------------------------------------------------
// Colours

int XPaletteGraphics::AllocateOrClosest(RGBColor color) {
    int r = Color16to8(color.red), g = Color16to8(color.green), b = Color16to8(color.blue);
    // Asks for a new entry, where RGBForeColor resolves the colour and so can reuse an equal entry
    // already in the palette.
    int index = tqgd::gdImageColorAllocate(itsImage, r, g, b);
    if (index == -1) {
        // All 256 entries are taken: the nearest colour, not an arbitrary one.
        index = tqgd::gdImageColorClosest(itsImage, r, g, b);
        gDebug->Printf("XGraphics - palette full: %d,%d,%d drawn as entry %d\r", r, g, b, index);
    }
    return index;
}

void XPaletteGraphics::RGBForeColor(const RGBColor* color) {
    itsForegroundIndex = tqgd::gdImageColorResolve(itsImage, Color16to8(color->red), Color16to8(color->green),
                                                   Color16to8(color->blue));
}

void XPaletteGraphics::RGBBackColor(const RGBColor* color) { AddBackgroundColor(*color); }

void XPaletteGraphics::AddBackgroundColor(RGBColor color) {
    itsBackgroundIndex = AllocateOrClosest(color);
    // The image keeps its own background index for pattern gaps, so it has to change together with
    // itsBackgroundIndex.
    itsImage->background = itsBackgroundIndex;
    itsBackgroundSet = TRUE;
}

void XPaletteGraphics::UseBackColor(const RGBColor* color) {
    // The first background goes through AddBackgroundColor, which also sets the flag that AddColor
    // and MakeBackgroundTransparent insist on. Later ones are only resolved, so repeated calls
    // with one colour do not fill the palette.
    if (!itsBackgroundSet) {
        AddBackgroundColor(*color);
        return;
    }
    itsBackgroundIndex = tqgd::gdImageColorResolve(itsImage, Color16to8(color->red), Color16to8(color->green),
                                                   Color16to8(color->blue));
    // Clear pattern bits show it, as the gaps of a dotted line on a halo.
    itsImage->background = itsBackgroundIndex;
}

void XPaletteGraphics::AddColor(RGBColor color) {
    XAssertText(itsBackgroundSet, "isBackgroundSet");
    itsForegroundIndex = AllocateOrClosest(color);
}

void XPaletteGraphics::HiliteColor(const RGBColor*) {}

void XPaletteGraphics::GetForeColor(RGBColor* color) {
    // The colour is read back from the palette, so it can differ from the one requested: it has
    // 8-bit precision, and with a full palette it may be another colour altogether.
    int i = itsForegroundIndex;
    *color = RGBColor{Color8to16(itsImage->red[i]), Color8to16(itsImage->green[i]), Color8to16(itsImage->blue[i])};
}

void XPaletteGraphics::GetBackColor(RGBColor* color) {
    int i = itsBackgroundIndex;
    *color = RGBColor{Color8to16(itsImage->red[i]), Color8to16(itsImage->green[i]), Color8to16(itsImage->blue[i])};
}

void XPaletteGraphics::MakeBackgroundTransparent() {
    XAssertText(itsBackgroundSet, "isBackgroundSet");
    // Transparency belongs to the palette entry, so it affects pixels drawn with that index before
    // this call as well as after it.
    tqgd::gdImageColorTransparent(itsImage, itsBackgroundIndex);
}

void XPaletteGraphics::MakeColorTransparent(int index) { tqgd::gdImageColorTransparent(itsImage, index); }

// ---------------------------------------------------------------------------
// Pen and lines

void XPaletteGraphics::MoveTo(SInt16 h, SInt16 v) {
    // The pen position is stored with half the pen's size added: width 3 at h = 10 stores 11, and
    // a stamp centred there covers 10 to 12. The size in force now is used, so call PenSize before
    // MoveTo; a later change does not move the stored point.
    itsPenH = SInt16(h + itsPenWidth / 2);
    itsPenV = SInt16(v + itsPenHeight / 2);
}

// A solid block of the pen's size in the foreground colour; none for a pen
// without area, which draws nothing.
tqgd::gdImage* XPaletteGraphics::CreateBrush() {
    if (itsPenWidth <= 0 || itsPenHeight <= 0) return nullptr;
    tqgd::gdImage* brush = tqgd::gdImageCreate(itsPenWidth, itsPenHeight);
    XThrowIfNULL(brush);
    // The stamp itself is solid. The pen's own pattern is set on the target image by
    // SetPenIntoImage and takes effect there.
    tqgd::gdImageSetPat(brush, kBlackPat.pat);
    int bi = itsBackgroundIndex, fi = itsForegroundIndex;
    // The brush has a palette of its own, so this surface's indexes mean nothing in it; the
    // colours are carried over by their RGB values.
    int back = tqgd::gdImageColorResolve(brush, itsImage->red[bi], itsImage->green[bi], itsImage->blue[bi]);
    int fore = tqgd::gdImageColorResolve(brush, itsImage->red[fi], itsImage->green[fi], itsImage->blue[fi]);
    tqgd::gdImageFilledRectangle(brush, 0, 0, itsPenWidth - 1, itsPenHeight - 1, back);
    tqgd::gdImageFilledRectangle(brush, 0, 0, itsPenWidth - 1, itsPenHeight - 1, fore);
    return brush;
}

// Returns the cached brush, rebuilt only when its size or colours have changed. The cache keeps
// ownership: callers must not destroy it, and a later call may replace it.
tqgd::gdImage* XPaletteGraphics::LineBrush() {
    if (itsPenWidth <= 0 || itsPenHeight <= 0) return nullptr;
    int bi = itsBackgroundIndex, fi = itsForegroundIndex;
    // Packs a palette entry into 24 bits. The foreground goes above the background in the key, so
    // red on white gives 0xFF0000FFFFFF. Using colours, not indexes, keeps the brush valid when
    // another index holds the same colour.
    auto rgb = [this](int i) {
        return UInt64(itsImage->red[i] & 0xFF) << 16 | UInt64(itsImage->green[i] & 0xFF) << 8 | UInt64(itsImage->blue[i] & 0xFF);
    };
    // The two colours; the size is the brush's own.
    UInt64 key = rgb(fi) << 24 | rgb(bi);
    if (itsLineBrush && key == itsLineBrushKey && itsLineBrush->sx == itsPenWidth && itsLineBrush->sy == itsPenHeight)
        return itsLineBrush;
    // The new brush is made before the old one is destroyed, so if CreateBrush throws, the cache
    // still holds a valid brush and its matching key.
    tqgd::gdImage* brush = CreateBrush();
    tqgd::gdImageDestroy(itsLineBrush);
    itsLineBrush = brush;
    itsLineBrushKey = key;
    return brush;
}

// Pen settings live in this object and reach the image only here, around one drawing call. Each
// use needs a RestoreImagePen after it.
void XPaletteGraphics::SetPenIntoImage(tqgd::gdImage* brush) {
    if (brush) tqgd::gdImageSetBrush(itsImage, brush);
    tqgd::gdImageSetPat(itsImage, itsPenPat.pat);
    tqgd::gdImageSetMode(itsImage, itsPenMode);
}

// Fills, ovals and text set no pen state themselves and count on finding a solid pattern and
// patCopy. The brush is taken out because LineBrush may destroy it later, which would leave the
// image with a dangling pointer.
void XPaletteGraphics::RestoreImagePen(tqgd::gdImage* brush) {
    tqgd::gdImageSetMode(itsImage, patCopy);
    tqgd::gdImageSetPat(itsImage, kBlackPat.pat);
    if (brush) tqgd::gdImageSetBrush(itsImage, nullptr);
}

void XPaletteGraphics::LineTo(SInt16 h, SInt16 v) {
    // The same half-pen offset as in MoveTo: with a width of 4, a line from 10 to 20 runs between
    // stored points 12 and 22.
    SInt16 endH = SInt16(h + itsPenWidth / 2);
    SInt16 endV = SInt16(v + itsPenHeight / 2);
    tqgd::gdImage* brush = LineBrush();
    SetPenIntoImage(brush);
    // Each stamp is centred on the line's point; with the half-pen offsets
    // its top-left lies on the requested points, so the pen hangs below and
    // to the right of its position.
    if (brush)
        tqgd::gdImageLine(itsImage, PixelH(itsPenH), PixelV(itsPenV), PixelH(endH), PixelV(endV), tqgd::kBrushed);
    // The end becomes the start of the next LineTo, also when a pen without area has drawn
    // nothing.
    itsPenH = endH;
    itsPenV = endV;
    RestoreImagePen(brush);
}

void XPaletteGraphics::PenSize(SInt16 width, SInt16 height) {
    itsPenWidth = width;
    itsPenHeight = height;
}

void XPaletteGraphics::GetPenSize(SInt16* width, SInt16* height) {
    *width = SInt16(itsPenWidth);
    *height = SInt16(itsPenHeight);
}

void XPaletteGraphics::PenPat(const Pattern* pat) { itsPenPat = *pat; }

void XPaletteGraphics::GetPenPat(Pattern* pat) { *pat = itsPenPat; }

// Only stored; LineTo and FrameRect hand it to the image when they draw.
void XPaletteGraphics::PenMode(SInt16 mode) { itsPenMode = mode; }

SInt16 XPaletteGraphics::GetPenMode() { return SInt16(itsPenMode); }

// Position and colours stay as they are.
void XPaletteGraphics::PenNormal() {
    itsPenWidth = 1;
    itsPenHeight = 1;
    itsPenPat = kBlackPat;
    itsPenMode = patCopy;
}

void XPaletteGraphics::GetBlackPat(Pattern* pat) { *pat = kBlackPat; }

void XPaletteGraphics::GetWhitePat(Pattern* pat) { *pat = kWhitePat; }

void XPaletteGraphics::GetGrayPat(Pattern* pat) { *pat = kGrayPat; }

// ---------------------------------------------------------------------------
// Shapes

void XPaletteGraphics::EraseRect(const Rect* r) {
    // The right and bottom edges are filled too: left 0 and right 10 cover 11 columns. PaintRect
    // does the same.
    tqgd::gdImageFilledRectangle(itsImage, PixelH(r->left), PixelV(r->top), PixelH(r->right), PixelV(r->bottom),
                                 itsBackgroundIndex);
}

void XPaletteGraphics::PaintRect(const Rect* r) {
    tqgd::gdImageFilledRectangle(itsImage, PixelH(r->left), PixelV(r->top), PixelH(r->right), PixelV(r->bottom),
                                 itsForegroundIndex);
}

// The pen's pattern and mode apply, its size does not: the frame is drawn
// in the foreground colour itself, so it needs no brush.
void XPaletteGraphics::FrameRect(const Rect* r) {
    SetPenIntoImage(nullptr);
    tqgd::gdImageRectangle(itsImage, PixelH(r->left), PixelV(r->top), PixelH(r->right), PixelV(r->bottom),
                           itsForegroundIndex);
    RestoreImagePen(nullptr);
}

void XPaletteGraphics::EraseOval(const Rect* r) {
    // The image wants a centre and a size: left 10 and right 30 give centre 20 and width 20. An
    // odd sum drops the half, so 10 and 31 also give 20.
    tqgd::gdImageFilledArc(itsImage, PixelH((SInt32(r->left) + r->right) / 2), PixelV((SInt32(r->top) + r->bottom) / 2),
                           SInt32(r->right) - r->left, SInt32(r->bottom) - r->top, 0, 360, itsBackgroundIndex);
}

void XPaletteGraphics::FrameOval(const Rect* r) {
    tqgd::gdImageArc(itsImage, PixelH((SInt32(r->left) + r->right) / 2), PixelV((SInt32(r->top) + r->bottom) / 2),
                     SInt32(r->right) - r->left, SInt32(r->bottom) - r->top, 0, 360, itsForegroundIndex);
}

// QuickDraw's angles (0 at twelve o'clock, clockwise, signed extent) to the
// image's (0 at three o'clock, clockwise, drawn from begin to end).
void XPaletteGraphics::AdjustAngles(SInt16 start, SInt16 arc, int* begin, int* end) {
    // Worked in int, since the sums can leave the 16-bit range.
    int s = start, a = arc;
    int b, e;
    if (a >= 0) {
        // Start 0 with arc 90 gives 0 to 90, then 270 to 360 after the shift below: from twelve to
        // three o'clock.
        b = s >= 0 ? s : s + 360;
        e = b + a;
    } else if (s >= 0) {
        // A negative arc runs backwards, so its far end becomes the beginning. Start 90 with arc
        // -90 gives 630 to 360, and 630 is 270 plus a full turn: the same quarter as start 0, arc
        // 90. With start 0 and arc -90 the end is 0, which becomes 360 below, giving 540 to 630,
        // from nine to twelve o'clock.
        b = s + a + 360;
        e = s;
    } else {
        // Both ends are moved up by a turn more than for a start from 0 up: start -90 with arc -90
        // gives 540 and 270, then 810 and 540, the quarter from six to nine o'clock.
        b = s + a + 720;
        e = s + 360;
    }
    // An empty arc from twelve o'clock is the whole ellipse.
    if (e == 0) e = 360;
    *begin = b + 270;
    *end = e + 270;
}

void XPaletteGraphics::EraseArc(const Rect* r, SInt16 start, SInt16 arc) {
    int b, e;
    AdjustAngles(start, arc, &b, &e);
    tqgd::gdImageFilledArc(itsImage, PixelH((SInt32(r->left) + r->right) / 2), PixelV((SInt32(r->top) + r->bottom) / 2),
                           SInt32(r->right) - r->left, SInt32(r->bottom) - r->top, b, e, itsBackgroundIndex);
}

void XPaletteGraphics::FrameArc(const Rect* r, SInt16 start, SInt16 arc) {
    int b, e;
    AdjustAngles(start, arc, &b, &e);
    tqgd::gdImageArc(itsImage, PixelH((SInt32(r->left) + r->right) / 2), PixelV((SInt32(r->top) + r->bottom) / 2),
                     SInt32(r->right) - r->left, SInt32(r->bottom) - r->top, b, e, itsForegroundIndex);
}

// ---------------------------------------------------------------------------
// Text

void XPaletteGraphics::ImageString(tqgd::gdImage* image, int* brect, int x, int y, const unsigned char* text, int len) {
    XAssert(brect);
    XAssertText(text, "string");
    // Every character has the same cell width, so measuring needs no image; GetTextWidth passes
    // null and takes only the box.
    int w = itsFont->w * len;
    int h = itsFont->h;
    if (image && len > 0) {
        // The caller's text is const, so the bytes are converted in a copy.
        std::string glyphs(reinterpret_cast<const char*>(text), size_t(len));
        // char may be signed, so each byte is read as UInt8 before it is compared or used as a
        // table index.
        for (char& c : glyphs)
            if (UInt8(c) >= 0x80) c = char(kMacRomanToFont[UInt8(c) - 0x80]);
        // y is the baseline while the image wants the top of the cell, hence y - h.
        tqgd::gdImageString(image, itsFont, x, y - h, reinterpret_cast<const unsigned char*>(glyphs.data()), len,
                            itsForegroundIndex);
    }
    const int box[8] = {x, y + h, x + w, y + h, x + w, y + h, x, y};
    memcpy(brect, box, sizeof(box));
}

void XPaletteGraphics::DrawText(const char* text, SInt16 first, SInt16 count) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text) + first;
    int brect[8];
    // The pen does not advance, so the caller must move it before drawing the next piece. The
    // stored position includes the half-pen offset, which shifts the text when the pen is wide.
    ImageString(itsImage, brect, PixelH(itsPenH), PixelV(itsPenV), bytes, TextLength(bytes, count));
}

void XPaletteGraphics::DrawString(const unsigned char* str) {
    // A Pascal string: byte 0 holds the length and the characters start at byte 1.
    DrawText(reinterpret_cast<const char*>(str), 1, str[0]);
}

SInt16 XPaletteGraphics::GetTextWidth(const unsigned char* text, SInt16 first, SInt16 count) {
    int brect[8];
    ImageString(nullptr, brect, 0, 0, text + first, TextLength(text + first, count));
    // One is added to the cells' total, so widths do not add up: with 6-pixel cells three
    // characters measure 19, but 7 each when measured singly. Empty text measures 1.
    return SInt16(brect[2] - brect[0] + 1);
}

SInt16 XPaletteGraphics::GetStringWidth(const unsigned char* str) { return GetTextWidth(str, 1, str[0]); }

SInt16 XPaletteGraphics::GetOneCharWidth(char c) {
    unsigned char one = (unsigned char)c;
    return GetTextWidth(&one, 0, 1);
}

SInt16 XPaletteGraphics::GetFontAscent() { return SInt16(itsFont->h); }

SInt16 XPaletteGraphics::GetFontDescent() { return kFontDescent; }

SInt16 XPaletteGraphics::GetFontLeading() { return kFontLeading; }

// The whole cell counts as ascent, so a 13-pixel cell gives 13 + 2 + 1 = 16.
SInt16 XPaletteGraphics::GetFontHeight() { return SInt16(GetFontAscent() + GetFontDescent() + GetFontLeading()); }

void XPaletteGraphics::FontFamily(SInt16 family) {
    // An unknown family keeps index 0, and GetFontFamily then reports 3, not the number asked for.
    itsFontIndex = 0;
    for (int i = 0; i < kFontMapCount; ++i) {
        if (itsFontMap[i].family == family) {
            itsFontIndex = SInt16(i);
            break;
        }
    }
}

SInt16 XPaletteGraphics::GetFontFamily() { return itsFontMap[itsFontIndex].family; }

// Kept only to be reported by GetFontSize; drawing and measuring use itsFont, whatever the size.
void XPaletteGraphics::FontSize(SInt16 size) { itsFontSize = size; }

void XPaletteGraphics::FontStyle(SInt16 style) { itsFontStyle = style; }

void XPaletteGraphics::TextMode(SInt16 mode) { itsTextMode = mode; }

void XPaletteGraphics::TextKerning(Boolean on) { itsTextKerning = on; }

Boolean XPaletteGraphics::GetTextKerning() { return itsTextKerning; }

SInt16 XPaletteGraphics::GetFontSize() { return itsFontSize; }

SInt16 XPaletteGraphics::GetFontStyle() { return itsFontStyle; }

SInt16 XPaletteGraphics::GetTextMode() { return itsTextMode; }

// Returns a Pascal string inside this object's font map, so the pointer must not outlive the
// object. Style bits other than bold and italic have no effect.
const unsigned char* XPaletteGraphics::GetStyledFontFamilyName() {
    const FontEntry& entry = itsFontMap[itsFontIndex];
    if (itsFontStyle & bold) return (itsFontStyle & italic) ? entry.boldItalic : entry.bold;
    if (itsFontStyle & italic) return entry.italic;
    return entry.plain;
}

// The buffer must have the 256 bytes of a full Pascal string, the room promised to CopyName.
void XPaletteGraphics::GetFontName(SInt16, unsigned char* name) { CopyName("Geneva", name, 256); }

SInt16 XPaletteGraphics::GetFontNumber(const unsigned char* name) {
    const SInt16 family = 3;
    gDebug->Printf("XGraphics::GetFontNumber() - %#s mapped to %d\r", name, family);
    return family;
}

// ---------------------------------------------------------------------------
// Origin, aperture and clip

void XPaletteGraphics::RecomputeBounds() {
    // The clip is kept in surface coordinates and the bounds in pixels, so this must run whenever
    // the clip or the aperture changes. The arguments go left, right, bottom, top.
    tqgd::gdImageSetBounds(itsImage, PixelH(itsClip.left), PixelH(itsClip.right), PixelV(itsClip.bottom),
                           PixelV(itsClip.top));
}

void XPaletteGraphics::SetOrigin(SInt16 h, SInt16 v) {
    // Coordinates wrap around at 32 bits, as all 32-bit coordinates do.
    auto add = [](SInt32 a, SInt32 b) { return SInt32(UInt32(a) + UInt32(b)); };
    // The origin counts from the starting aperture, not the current one: from a base of 0,
    // SetOrigin(10, 0) called twice still gives left 10. The clip keeps its coordinates, so its
    // left edge at 0 then falls on pixel -10.
    itsAperture.left = add(h, itsOriginBase.left);
    itsAperture.top = add(v, itsOriginBase.top);
    itsAperture.right = add(itsAperture.left, itsWidth - 1);
    itsAperture.bottom = add(itsAperture.top, itsHeight - 1);
    RecomputeBounds();
}

void XPaletteGraphics::GetAperture(LongRect* r) { *r = itsAperture; }

void XPaletteGraphics::GetAperture(Rect* r) {
    r->top = SInt16(itsAperture.top);
    r->left = SInt16(itsAperture.left);
    r->bottom = SInt16(itsAperture.bottom);
    r->right = SInt16(itsAperture.right);
}

RgnHandle XPaletteGraphics::NewRgn() {
    // A region here is a single LongRect, so only rectangular clips can be saved. No rectangle is
    // stored yet: fill it with GetClip before giving it to SetClip.
    Handle rgn = XNewHandle(SInt32(sizeof(LongRect)));
    XThrowIfNULL(rgn);
    return rgn;
}

void XPaletteGraphics::DisposeRgn(RgnHandle rgn) {
    XAssert(rgn);
    XDisposeHandle(rgn);
}

void XPaletteGraphics::GetClip(RgnHandle rgn) {
    XAssert(rgn);
    memcpy(*rgn, &itsClip, sizeof(LongRect));
}

void XPaletteGraphics::SetClip(RgnHandle rgn) {
    XAssert(rgn);
    // The handle must hold a whole LongRect, as one from NewRgn does.
    memcpy(&itsClip, *rgn, sizeof(LongRect));
    RecomputeBounds();
}

void XPaletteGraphics::ClipRect(const Rect* r) {
    QDToLongRect(r, &itsClip);
    RecomputeBounds();
}

// A picture has no window's part to be drawn again.
Boolean XPaletteGraphics::IsSurfaceRectVisible(const Rect*) { return TRUE; }

// ---------------------------------------------------------------------------
// Images

void XPaletteGraphics::CopyBits(const BitMap* source, const Rect* sourceRect, const Rect* destRect, SInt16) {
    SInt16 savedRowBytes = itsRowBytes;
    itsRowBytes = source->rowBytes;
    // The rows and columns copied are those of the source rectangle, read
    // from the start of the bits; never more than the bitmap holds.
    int rows = std::min(SInt32(sourceRect->bottom) - sourceRect->top, SInt32(source->bounds.bottom) - source->bounds.top);
    // A row of 4 bytes holds at most 32 columns, however wide the source rectangle is. A negative
    // width or height simply copies nothing.
    int cols = std::min(SInt32(sourceRect->right) - sourceRect->left, SInt32(itsRowBytes) * 8);
    const UInt8* bits = reinterpret_cast<const UInt8*>(source->baseAddr);
    // Only set bits are drawn, so the picture shows through the clear ones. The destination
    // rectangle gives just the top-left corner; nothing is scaled.
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            // The highest bit of a byte is its leftmost pixel: column 10 is in byte 1 under mask
            // 0x20.
            if (bits[i * itsRowBytes + j / 8] & (0x80 >> (j % 8)))
                tqgd::gdImageSetPixel(itsImage, PixelH(SInt32(destRect->left) + j), PixelV(SInt32(destRect->top) + i),
                                      itsForegroundIndex);
        }
    }
    itsRowBytes = savedRowBytes;
}

void XPaletteGraphics::DrawBlackAndWhiteIcon(Handle icon, Point where, SInt16 width, SInt16 height, unsigned char flag,
                                      unsigned char transparent) {
    XAssert(icon);
    // Only a surface made for one icon takes the transparent form.
    if (transparent && !itsBackgroundSet && flag) XImpossible();
    // The icon is 32 rows of 4 bytes, 128 in all, and its mask follows directly.
    const SInt32 kMaskOffset = 128;
    // `data` points into the handle's block, so the lock has to last until the final row is drawn.
    SKHandleLock lock(icon);
    SInt16 savedRowBytes = itsRowBytes;
    itsRowBytes = 4;
    const UInt8* data = reinterpret_cast<const UInt8*>(*icon);
    SInt32 size = XGetHandleSize(icon);
    // Icon data comes from files: bits the handle does not hold are clear.
    auto bit = [&](SInt32 offset, int row, int col) {
        // Mask row 2, column 9 is byte 128 + 8 + 1 = 137, bit 0x40.
        SInt32 at = offset + row * itsRowBytes + col / 8;
        return at < size && (data[at] & (0x80 >> (col % 8)));
    };
    // The limit of 32 keeps j within `cells` and the shift by 31 - j from going negative.
    int w = std::clamp<int>(width, 0, 32), h = std::clamp<int>(height, 0, 32);
    int x0 = PixelH(where.h), y0 = PixelV(where.v);
    int maskColor = itsBackgroundIndex, iconColor = itsForegroundIndex;
    if (transparent) {
        if (!itsBackgroundSet) {
            // The background must be added first, because MakeBackgroundTransparent asserts that
            // there is one.
            AddBackgroundColor(RGBColor{65535, 65535, 65535});
            maskColor = AllocateOrClosest(RGBColor{0, 0, 65535});
            iconColor = AllocateOrClosest(RGBColor{0, 0, 0});
            MakeBackgroundTransparent();
        } else {
            // On later calls the colours are looked up again, so the palette does not gain new
            // entries for each icon.
            maskColor = tqgd::gdImageColorResolve(itsImage, 0, 0, 255);
            iconColor = tqgd::gdImageColorResolve(itsImage, 0, 0, 0);
        }
        // The far corner is included, hence the - 1. An empty size must be skipped, as its far
        // corner would lie before the near one.
        if (w > 0 && h > 0) tqgd::gdImageFilledRectangle(itsImage, x0, y0, x0 + w - 1, y0 + h - 1, itsBackgroundIndex);
    }
    // The mask, then the icon over it, a row at a time.
    char cells[32];
    for (SInt32 offset : {kMaskOffset, SInt32(0)}) {
        for (int i = 0; i < h; ++i) {
            const SInt32 at = offset + i * itsRowBytes;
            // A row held in full is read as one 32-bit value. A cut one goes through bit(): with a
            // size of 130, mask row 0 starts at 128, so columns 0 to 15 come from the data and the
            // rest are clear.
            if (at + 4 <= size) {
                const UInt32 bits = UInt32(data[at]) << 24 | UInt32(data[at + 1]) << 16 | UInt32(data[at + 2]) << 8 |
                                    data[at + 3];
                for (int j = 0; j < w; ++j) cells[j] = char((bits >> (31 - j)) & 1);
            } else {
                for (int j = 0; j < w; ++j) cells[j] = bit(offset, i, j) ? 1 : 0;
            }
            // A nonzero offset marks the mask's pass, which comes first so that the icon's colour
            // ends on top.
            tqgd::gdImageSetRow(itsImage, x0, y0 + i, cells, w, offset ? maskColor : iconColor);
        }
    }
    itsRowBytes = savedRowBytes;
}

void XPaletteGraphics::DrawPicture(XPaletteGraphics* source, Point where) {
    tqgd::gdImage* from = source->itsImage;
    // The source is taken whole, from its pixel 0, 0; its origin and clip play no part. Only
    // `where` goes through this surface's aperture.
    tqgd::gdImageCopy(itsImage, from, PixelH(where.h), PixelV(where.v), 0, 0, from->sx, from->sy);
}

// The stream goes through as refCon and comes back in PutToStream for each piece of output.
void XPaletteGraphics::WriteAsPNG(CStream* stream) { tqgd::WritePng(itsImage, PutToStream, stream); }

void XPaletteGraphics::WriteAsJPEG(CStream* stream) { tqgd::WriteJpeg(itsImage, PutToStream, stream); }
