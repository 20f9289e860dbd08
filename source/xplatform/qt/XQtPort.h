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
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "XGeometry.h"
#include "XGraphics.h"

class XCanvasWindow;

class XQtPort {
public:
    explicit XQtPort(XCanvasWindow* window);
    XQtPort(SInt16 width, SInt16 height);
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

    // Colours and pen.
    void RGBForeColor(const RGBColor* color);
    void RGBBackColor(const RGBColor* color);
    void PenMode(SInt16 mode);
    void PenPat(const Pattern* pattern);
    void PenSize(SInt16 width, SInt16 height);
    void PenNormal();
    static RGBColor GetHilite();

    // Shapes.
    void MoveTo(SInt16 h, SInt16 v);
    void LineTo(SInt16 h, SInt16 v);
    void FrameRect(const Rect* r);
    void PaintRect(const Rect* r);
    void EraseRect(const Rect* r);
    void InvertRect(const Rect* r);
    void FrameOval(const Rect* r);
    void PaintOval(const Rect* r);

    // Text.
    void TextFont(SInt16 family);
    void TextSize(SInt16 size);
    void TextFace(SInt16 face);
    void TextMode(SInt16 mode);
    // At the pen (the baseline's left end); the pen moves past it.
    void DrawString(const unsigned char* text);
    SInt16 StringWidth(const unsigned char* text);

    // 1-bit pixels: set bits in the fore colour; srcCopy (0) paints clear
    // ones in the back colour, srcOr (1) leaves them.
    void CopyBits(const BitMap* source, const Rect* sourceRect, const Rect* destRect, SInt16 mode);

    SInt16 GetWidth() const;
    SInt16 GetHeight() const;
    Boolean WritePNG(const std::string& path) const;
    // The window drawn into, NULL for a port with an image of its own.
    XCanvasWindow* GetWindow() const { return itsWindow; }

private:
    struct Impl;
    std::unique_ptr<Impl> itsImpl;
    XCanvasWindow* itsWindow = nullptr;
    Point itsOrigin = {0, 0};
};
