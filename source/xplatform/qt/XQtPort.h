// The GUI's drawing port: QuickDraw's model (a pen with position, size,
// 8 x 8 pattern and transfer mode; fore and back colours; rectangles,
// ovals and lines; text with font, size, face and mode; a clip and an
// origin) drawn with QPainter into a canvas window's backing image or an
// image of its own.
//
// Rectangles cover left <= h < right, top <= v < bottom. Pattern modes
// (8 patCopy .. 15 notPatBic) paint the pattern's set bits (the "not"
// modes its clear bits) in the fore colour (patCopy, patOr), invert under
// them (patXor) or paint them in the back colour (patBic); patCopy also
// paints the other bits in the back colour. Text modes: 0 srcCopy and 1
// srcOr draw the glyphs in the fore colour (srcCopy on the back colour),
// 2 srcXor inverts under them. Fonts: families 0, 1 and 3 are DejaVu Sans,
// 2 DejaVu Serif, 4 DejaVu Sans Mono; sizes are pixels; text is Mac Roman
// and drawn without antialiasing, so pictures are the same on every
// machine. InvertRect inverts the pixels (the highlight); GetHilite is
// the palette's highlight colour. A long origin is kept as its remainder
// of 8192, as the panes that scroll over long coordinates expect.
//
// Patterns are anchored at the local origin (0, 0), so a pane's patterns
// stay in step with its content as it scrolls; a picture's port anchors
// them at its image's top-left pixel instead (AnchorPatternsAtImage), as
// the daemon's off-screen surface does, so a map picture is the same
// whichever program draws it.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "XGeometry.h"
#include "XGraphics.h"

class XCanvasWindow;

// The standard patterns.
inline constexpr Pattern kBlackPattern = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
inline constexpr Pattern kGrayPattern = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
inline constexpr Pattern kWhitePattern = {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};

class XQtPort {
public:
    explicit XQtPort(XCanvasWindow* window);
    // An image of its own, white; one too large to make throws kErrMemFull.
    XQtPort(int width, int height);
    // A port on a PNG or JPEG picture; NULL when the file or bytes are
    // neither, or (data) name a picture of more than maxPixels pixels,
    // which is known before anything is decoded.
    static XQtPort* NewFromFile(const char* path);
    static XQtPort* NewFromData(const void* data, SInt32 size, SInt64 maxPixels);
    ~XQtPort();
    XQtPort(const XQtPort&) = delete;
    XQtPort& operator=(const XQtPort&) = delete;

    // Origin and clip.
    void SetOrigin(SInt16 h, SInt16 v);
    void SetLongOrigin(SInt32 h, SInt32 v);
    Point GetOrigin() const { return itsOrigin; }
    void ClipRect(const Rect* r);
    void ClipOval(const Rect* r);
    void NoClip();
    // The clip as a region of XRegion.h (unclipped: the whole 16-bit
    // plane), and a region as the clip.
    void GetClipRegion(RgnHandle rgn) const;
    void SetClipRegion(RgnHandle rgn);
    // The visible region: where drawing can land at all, whatever the
    // clip (the whole image until set). It stays where it is on the image
    // when the origin moves; both calls speak local coordinates.
    void GetVisibleRegion(RgnHandle rgn) const;
    void SetVisibleRegion(RgnHandle rgn);
    // Whether r, in the image's pixels, meets the visible region (always,
    // while none is set).
    bool IsImageRectVisible(const Rect* r) const;

    // Colours and pen.
    void RGBForeColor(const RGBColor* color);
    void RGBBackColor(const RGBColor* color);
    void PenMode(SInt16 mode);
    void PenPat(const Pattern* pattern);
    // From now on the 8 x 8 patterns start at the image's pixel (0, 0),
    // whatever the origin.
    void AnchorPatternsAtImage();
    void PenSize(SInt16 width, SInt16 height);
    void PenNormal();
    static RGBColor GetHilite();
    // The system font: the family that family 0 draws in and the size that
    // size 0 draws at, for every port.
    static void SetSystemFont(SInt16 family, SInt16 size);
    static void GetSystemFont(SInt16* family, SInt16* size);
    // What was last set.
    RGBColor GetForeColor() const;
    RGBColor GetBackColor() const;
    SInt16 GetPenMode() const;
    Pattern GetPenPat() const;
    void GetPenSize(SInt16* width, SInt16* height) const;
    Point GetPen() const;

    // Shapes.
    void MoveTo(SInt16 h, SInt16 v);
    void LineTo(SInt16 h, SInt16 v);
    void FrameRect(const Rect* r);
    void PaintRect(const Rect* r);
    void EraseRect(const Rect* r);
    void InvertRect(const Rect* r);
    void FrameOval(const Rect* r);
    void PaintOval(const Rect* r);
    void EraseOval(const Rect* r);
    // Angles in degrees, 0 at twelve o'clock, clockwise, signed extent.
    // The frame is the outline of the arc alone, the erase its wedge.
    void FrameArc(const Rect* r, SInt16 start, SInt16 arc);
    void EraseArc(const Rect* r, SInt16 start, SInt16 arc);
    void PaintArc(const Rect* r, SInt16 start, SInt16 arc);
    // A rectangle with corners rounded by ovals of that width and height.
    void FrameRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
    // The inside of the closed polygon through the points, in the pen's
    // pattern and mode, or in the back colour.
    void PaintPolygon(const Point* points, int count);
    void ErasePolygon(const Point* points, int count);
    // Inverted as InvertRect inverts (the highlight).
    void InvertOval(const Rect* r);
    void InvertArc(const Rect* r, SInt16 start, SInt16 arc);

    // Text.
    void TextFont(SInt16 family);
    void TextSize(SInt16 size);
    void TextFace(SInt16 face);
    void TextMode(SInt16 mode);
    SInt16 GetTextFont() const;
    SInt16 GetTextSize() const;
    SInt16 GetTextFace() const;
    SInt16 GetTextMode() const;
    // Pair kerning, on for a new port (see XGraphics::TextKerning).
    void TextKerning(bool on);
    bool GetTextKerning() const;
    // Text drawn while the port records is also kept as runs: what a
    // printed page, an image, carries as its text layer (so the PDF can be
    // searched and its text copied). A run is the text in UTF-8, where its
    // baseline starts in image pixels, and its font; text drawn in XOR
    // mode or outside the clip and the image is not kept.
    struct TextRun {
        std::string text;
        int h = 0;
        int v = 0;
        std::string family;
        int pixelSize = 0;
        bool bold = false;
        bool italic = false;
    };
    void RecordText(bool on);
    const std::vector<TextRun>& GetTextRuns() const;
    // At the pen (the baseline's left end); the pen moves past it.
    void DrawString(const unsigned char* text);
    void DrawText(const unsigned char* bytes, int count);
    SInt16 StringWidth(const unsigned char* text);
    SInt16 TextWidth(const unsigned char* bytes, int count);
    // The current font's.
    SInt16 GetAscent();
    SInt16 GetDescent();
    SInt16 GetLeading();

    // 1-bit pixels: srcCopy (0) paints set bits in the fore colour and
    // clear ones in the back colour; srcOr (1) paints set bits in the fore
    // colour, srcBic (3) in the back colour, and srcXor (2) inverts under
    // them, each leaving the pixels of clear bits. A port's pixel map
    // (GetBitMapForCopyBits) is copied as it is, whatever the mode, and
    // scaled to the destination; the source may be this port.
    void CopyBits(const BitMap* source, const Rect* sourceRect, const Rect* destRect, SInt16 mode);
    // The port's pixels as CopyBits takes them: bounds is the image in
    // local coordinates, the high bit of rowBytes marks a pixel map and
    // baseAddr names the port (not pixels). Valid while the port lives;
    // the next call refreshes the bounds.
    const BitMap* GetBitMapForCopyBits();
    // The main screen's rectangle (global coordinates); 0,0,0,0 without a
    // screen.
    static Rect GetScreenBounds();

    // The source port's whole image with its top-left at where; pixels of
    // the source's transparent colour are left out.
    void DrawPort(const XQtPort& source, Point where);
    // Pixels of this colour become transparent in the PNG form and where
    // the port is drawn into another (NULL: none).
    void SetTransparentColor(const RGBColor* color);

    // Runs paint with a painter (a QPainter*) on the port's image set up
    // as the port's own calls are: local coordinates, the clip, the
    // current font, no antialiasing. For the window system's own pieces
    // (controls) drawn by this folder.
    void PaintNative(const std::function<void(void* painter)>& paint);

    // The colour of the pixel at a local point (white outside the image).
    void GetCPixel(SInt16 h, SInt16 v, RGBColor* color) const;

    SInt16 GetWidth() const;
    SInt16 GetHeight() const;
    Boolean WritePNG(const std::string& path) const;
    // The PNG form's bytes.
    std::string EncodePNG() const;
    // The JPEG form's bytes (no transparency: the image's own colours).
    std::string EncodeJPEG() const;
    // The window drawn into, NULL for a port with an image of its own.
    XCanvasWindow* GetWindow() const { return itsWindow; }

private:
    // reader: a QImageReader.
    static XQtPort* NewOnPicture(void* reader, SInt64 maxPixels);

    struct Impl;
    std::unique_ptr<Impl> itsImpl;
    XCanvasWindow* itsWindow = nullptr;
    Point itsOrigin = {0, 0};
};
