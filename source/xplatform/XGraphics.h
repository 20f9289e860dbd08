// The drawing surface through which every pane, label, icon, chart and text
// measurement draws, with QuickDraw's model: a pen with a position, size,
// 8x8 pattern and transfer mode; foreground and background colours;
// rectangles, ovals and arcs that are erased, framed or painted; text with
// a font family, size, style and mode; a clip rectangle and an origin.
//
// Pictures are drawn by one body in both programs: the palette surface
// (XPaletteGraphics.h), a 256-colour image written as PNG, with its one
// bitmap font. The daemon's surfaces are all palette surfaces. In the GUI
// a picture (the rectangle constructor: the map's and the charts'
// pictures, the web's icons) is one too, so "*map.png" is the same bytes
// from either program; every other surface of the GUI (a window's, a
// scratch or measuring one, a picture file's) draws through a port of the
// window system (source/xplatform/qt) as QuickDraw does: rectangles
// exclude their right and bottom edges, the pen is the baseline's left
// end, any number of colours, text in the DejaVu families at sizes in
// pixels; its regions are the window system's and GetImage is NULL.
//
// Each program links one body of this class: the daemon's
// (source/headless) hands every call to its palette surface; the GUI's
// (source/xplatform/qt) to its palette surface when it has one, else to
// its port. A picture file read by the GUI keeps both, so that it draws
// the same pixels into a picture as the daemon's does.
//
// Main thread only.
#pragma once

#include "LongRect.h"
#include "XGeometry.h"
#include "XTypes.h"

class CStream;
class XFile;
class XPaletteGraphics;
namespace tqgd {
struct gdImage;
}  // namespace tqgd

// 8 rows from the top; bit 7 of each byte is the leftmost pixel, a set bit
// draws with the pen colour.
struct Pattern {
    UInt8 pat[8];
};

// 1-bit pixels.
struct BitMap {
    Ptr baseAddr;
    SInt16 rowBytes;
    Rect bounds;
};

// A clip area: in the daemon a handle of 16 bytes holding one LongRect, in
// the GUI a region of the window system (source/xplatform/qt/XRegion.h).
typedef Handle RgnHandle;

// Pattern transfer modes.
enum : SInt16 {
    patCopy = 8,
    patOr = 9,
    patXor = 10,
    patBic = 11,
    notPatCopy = 12,
    notPatOr = 13,
    notPatXor = 14,
    notPatBic = 15
};

// Text style bits.
enum : SInt16 { bold = 1, italic = 2, underline = 4, outline = 8, shadow = 16, condense = 32, extend = 64 };

class XGraphics {
public:
    // Aperture (0, 0) to (width - 1, height - 1). A picture too large to
    // allocate throws -108.
    XGraphics(UInt16 width, UInt16 height);
    // The aperture is rect, both corners included. An empty rectangle
    // throws -50, one too large to allocate -108.
    explicit XGraphics(const LongRect* rect);
    // A PNG or JPEG picture file, as a source for DrawXGraphics; a file
    // that cannot be opened or read either way throws -108.
    explicit XGraphics(XFile* file);
    // A new picture of PNG or JPEG bytes in memory, of at most maxPixels
    // pixels (the header is checked before anything is decoded); NULL when
    // the bytes are neither or name a larger picture. Throws nothing, as a
    // broken picture file is an ordinary case.
    static XGraphics* NewFromPictureData(const void* data, SInt32 size, SInt64 maxPixels);
    // The GUI's body only: a surface drawing through a port of the window
    // system, which it takes over (see XQtGraphics.h).
    struct Port;
    explicit XGraphics(Port* port);
    Port* GetPort() { return itsPort; }
    // The palette surface drawn on, or NULL (a surface of the GUI drawing
    // through its port).
    XPaletteGraphics* GetPalette() { return itsPalette; }
    ~XGraphics();
    XGraphics(const XGraphics&) = delete;
    XGraphics& operator=(const XGraphics&) = delete;

    // Colours.
    void RGBForeColor(const RGBColor* color);
    void RGBBackColor(const RGBColor* color);
    void HiliteColor(const RGBColor* color);
    void GetForeColor(RGBColor* color);
    void GetBackColor(RGBColor* color);
    // FALSE until the first background colour is set.
    Boolean IsBackgroundSet() const;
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
    void DrawXGraphics(XGraphics* source, Point where);
    // An indexed PNG of the picture: every pixel keeps its palette index,
    // and a transparent index is written as PNG transparency.
    void WriteAsPNG(CStream* stream);
    // A JPEG of the same pixels, for clients that do not ask for PNG.
    void WriteAsJPEG(CStream* stream);

    // The palette surface's pixels; NULL for a surface drawing through a
    // port.
    tqgd::gdImage* GetImage();

private:
    // Takes over the palette surface.
    explicit XGraphics(XPaletteGraphics* palette);

    Port* itsPort = nullptr;
    XPaletteGraphics* itsPalette = nullptr;
    // A port's; a palette surface keeps its own.
    Boolean itsBackgroundSet = FALSE;
};

// The surface drawn on: the server core makes a default one for measuring
// text; picture code points it at a surface of its own while it draws.
extern XGraphics* gXGraphics;

// The shared scratch region: the daemon makes it with gXGraphics at
// start-up, the GUI's application with its own regions.
extern RgnHandle gUtilRgn;
