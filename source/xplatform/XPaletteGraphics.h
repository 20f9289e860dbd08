// The palette surface: the one body of the drawing operations that makes
// pictures, in both programs. Every surface of the daemon is one of these;
// the GUI draws its pictures on one too (XGraphics), so that a picture is
// the same bytes whichever program draws it.
//
// A 256-colour palette image that can be written as PNG. Local coordinates
// become pixels by subtracting the aperture's top-left. Rectangles handed
// to the drawing operations include their right and bottom edges. Arc
// angles are degrees, 0 at twelve o'clock, positive clockwise, with a
// signed extent.
//
// Colours: the first background colour set on a new surface takes palette
// entry 0, which every pixel already holds, so it becomes the colour of the
// whole picture: set the background before drawing. Each background (and
// AddColor) call takes a new entry; once all 256 are taken the closest
// entry is used instead and a debug line says so. Foreground colours reuse
// an equal entry, else take a new one, else the closest.
//
// Text is always drawn in one built-in bitmap font of 6 x 13 pixels a
// character, whatever family, size and style are set: a string of n
// characters measures 6n + 1; the pen is the text's bottom-left. Text
// bytes are Mac Roman; the font is ISO 8859-2, so a character it has is
// drawn with its own glyph and any other as "?".
//
// The operations are those of XGraphics (see there). Main thread only.
#pragma once

#include "XGraphics.h"

namespace tqgd {
struct gdFont;
}  // namespace tqgd

class XPaletteGraphics {
public:
    // Aperture (0, 0) to (width - 1, height - 1). A picture too large to
    // allocate throws -108.
    XPaletteGraphics(UInt16 width, UInt16 height);
    // The aperture is rect, both corners included. An empty rectangle
    // throws -50, one too large to allocate -108.
    explicit XPaletteGraphics(const LongRect* rect);
    // A PNG or JPEG picture file, as a source for DrawPicture; a file
    // that cannot be opened or read either way throws -108.
    explicit XPaletteGraphics(XFile* file);
    // A new picture of PNG or JPEG bytes in memory, of at most maxPixels
    // pixels (the header is checked before anything is decoded); NULL when
    // the bytes are neither or name a larger picture. Throws nothing.
    static XPaletteGraphics* NewFromPictureData(const void* data, SInt32 size, SInt64 maxPixels);
    ~XPaletteGraphics();
    XPaletteGraphics(const XPaletteGraphics&) = delete;
    XPaletteGraphics& operator=(const XPaletteGraphics&) = delete;

    // Colours.
    void RGBForeColor(const RGBColor* color);
    void RGBBackColor(const RGBColor* color);
    void HiliteColor(const RGBColor* color);
    void GetForeColor(RGBColor* color);
    void GetBackColor(RGBColor* color);
    // FALSE until the first background colour is set.
    Boolean IsBackgroundSet() const { return itsBackgroundSet; }
    void AddBackgroundColor(RGBColor color);
    // A background colour for drawing (an erase, a pattern's gaps) that
    // reuses an equal entry, as foreground colours do, so that shapes
    // switching colours many times do not fill the palette. The first
    // background of a surface is still AddBackgroundColor's.
    void UseBackColor(const RGBColor* color);
    // A new entry becomes the foreground; only after a background is set.
    void AddColor(RGBColor color);
    void MakeBackgroundTransparent();
    void MakeColorTransparent(int index);

    // Pen.
    void MoveTo(SInt16 h, SInt16 v);
    void LineTo(SInt16 h, SInt16 v);
    void PenSize(SInt16 width, SInt16 height);
    void GetPenSize(SInt16* width, SInt16* height);
    void PenPat(const Pattern* pat);
    void GetPenPat(Pattern* pat);
    void PenMode(SInt16 mode);
    SInt16 GetPenMode();
    // 1 x 1, black pattern, pattern copy.
    void PenNormal();
    void GetBlackPat(Pattern* pat);
    void GetWhitePat(Pattern* pat);
    void GetGrayPat(Pattern* pat);

    // Shapes.
    void EraseRect(const Rect* r);
    void FrameRect(const Rect* r);
    void PaintRect(const Rect* r);
    void EraseOval(const Rect* r);
    void FrameOval(const Rect* r);
    void EraseArc(const Rect* r, SInt16 start, SInt16 arc);
    void FrameArc(const Rect* r, SInt16 start, SInt16 arc);

    // Text.
    void FontFamily(SInt16 family);
    void FontSize(SInt16 size);
    void FontStyle(SInt16 style);
    void TextMode(SInt16 mode);
    // Pair kerning of drawn and measured text, on for a new surface. Off,
    // each character advances by its own width, as the text engine
    // measures it. The daemon's one font has no kerning to turn off.
    void TextKerning(Boolean on);
    Boolean GetTextKerning();
    SInt16 GetFontFamily();
    SInt16 GetFontSize();
    SInt16 GetFontStyle();
    SInt16 GetTextMode();
    SInt16 GetFontAscent();
    SInt16 GetFontDescent();
    SInt16 GetFontLeading();
    SInt16 GetFontHeight();
    // count bytes from text + first, up to the first NUL among them.
    SInt16 GetTextWidth(const unsigned char* text, SInt16 first, SInt16 count);
    SInt16 GetStringWidth(const unsigned char* str);
    SInt16 GetOneCharWidth(char c);
    void GetFontName(SInt16 family, unsigned char* name);
    SInt16 GetFontNumber(const unsigned char* name);
    // The pen does not move.
    void DrawText(const char* text, SInt16 first, SInt16 count);
    void DrawString(const unsigned char* str);
    // The selected family's name for the current style (bold, bold italic,
    // italic or plain).
    const unsigned char* GetStyledFontFamilyName();

    // Origin, aperture and clip.
    void SetOrigin(SInt16 h, SInt16 v);
    void GetAperture(LongRect* r);
    void GetAperture(Rect* r);
    RgnHandle NewRgn();
    void DisposeRgn(RgnHandle rgn);
    void GetClip(RgnHandle rgn);
    void SetClip(RgnHandle rgn);
    void ClipRect(const Rect* r);
    // Whether drawing may still land in r, given in the surface's own
    // pixels whatever the origin: FALSE only when r lies wholly outside
    // the part of a window being drawn again, so that what lies there
    // need not be drawn at all.
    Boolean IsSurfaceRectVisible(const Rect* r);

    // Images. The mode of CopyBits is ignored: set source bits draw in the
    // foreground colour, clear ones leave the pixel.
    void CopyBits(const BitMap* source, const Rect* sourceRect, const Rect* destRect, SInt16 mode);
    // icon: 128 bytes of 32 x 32 icon bits, then 128 bytes of mask bits.
    void DrawBlackAndWhiteIcon(Handle icon, Point where, SInt16 width, SInt16 height, unsigned char flag,
                               unsigned char transparent);
    // The whole source picture with its top-left at where.
    void DrawPicture(XPaletteGraphics* source, Point where);
    // An indexed PNG of the picture: every pixel keeps its palette index,
    // and a transparent index is written as PNG transparency.
    void WriteAsPNG(CStream* stream);
    // A JPEG of the same pixels, for clients that do not ask for PNG.
    void WriteAsJPEG(CStream* stream);

    // The pixels drawn into.
    tqgd::gdImage* GetImage() { return itsImage; }

private:
    // Takes over the image.
    explicit XPaletteGraphics(tqgd::gdImage* image);

    // A family known by number, with its names for the styles.
    struct FontEntry {
        SInt16 family;
        Str31 plain;
        Str31 bold;
        Str31 boldItalic;
        Str31 italic;
    };
    static constexpr int kFontMapCount = 3;

    void FinishConstruction();
    void RecomputeBounds();
    // Local coordinates to pixels.
    int PixelH(SInt32 h) const;
    int PixelV(SInt32 v) const;
    tqgd::gdImage* CreateBrush();
    // The brush of LineTo, kept while the pen's size and colours stay the
    // same: a chart draws tens of thousands of lines in one colour.
    tqgd::gdImage* LineBrush();
    void SetPenIntoImage(tqgd::gdImage* brush);
    void RestoreImagePen(tqgd::gdImage* brush);
    // Fills the eight numbers of brect; draws the text when image is given.
    void ImageString(tqgd::gdImage* image, int* brect, int x, int y, const unsigned char* text, int len);
    int AllocateOrClosest(RGBColor color);
    void AdjustAngles(SInt16 start, SInt16 arc, int* begin, int* end);

    tqgd::gdImage* itsImage = nullptr;
    tqgd::gdImage* itsLineBrush = nullptr;
    UInt64 itsLineBrushKey = 0;
    Boolean itsBackgroundSet = FALSE;
    SInt32 itsBackgroundIndex = 0;
    SInt32 itsForegroundIndex = 0;
    SInt32 itsWidth = 0;
    SInt32 itsHeight = 0;
    SInt16 itsRowBytes = 0;
    LongRect itsAperture = {};
    LongRect itsClip = {};
    LongRect itsOriginBase = {};
    SInt16 itsPenH = 0;
    SInt16 itsPenV = 0;
    SInt16 itsFontIndex = 0;
    SInt16 itsFontSize = 12;
    SInt16 itsFontStyle = 0;
    SInt16 itsTextMode = 0;
    Boolean itsTextKerning = TRUE;
    const tqgd::gdFont* itsFont = nullptr;
    SInt32 itsPenHeight = 1;
    SInt32 itsPenWidth = 1;
    Pattern itsPenPat = {};
    SInt32 itsPenMode = patCopy;
    FontEntry itsFontMap[kFontMapCount] = {};
};
