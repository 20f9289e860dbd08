// The daemon's body of the drawing surface: every surface is a palette
// surface, which does the drawing (XPaletteGraphics.cpp).
#include "XGraphics.h"

#include "XPaletteGraphics.h"

// Null until some code makes a surface current, and null again once that surface is deleted, so
// code that draws through this pointer has to allow for null.
XGraphics* gXGraphics = nullptr;
RgnHandle gUtilRgn = nullptr;

// Whichever constructor runs, the object ends up holding one palette surface, and the forwarding
// methods below use it with no null test. If making the palette surface throws, this constructor
// throws too and ~XGraphics does not run, so no half-made surface is left behind.
XGraphics::XGraphics(UInt16 width, UInt16 height) : itsPalette(new XPaletteGraphics(width, height)) {}

XGraphics::XGraphics(const LongRect* rect) : itsPalette(new XPaletteGraphics(rect)) {}

XGraphics::XGraphics(XFile* file) : itsPalette(new XPaletteGraphics(file)) {}

// Takes over a palette surface that already exists, as NewFromPictureData does. ~XGraphics deletes
// it, so it must come from new, must not be null if anything is to be drawn, and must not be
// deleted by the caller or given to a second XGraphics.
XGraphics::XGraphics(XPaletteGraphics* palette) : itsPalette(palette) {}

// Reads the picture first and wraps it afterwards, so data that yields no palette surface gives a
// null result instead of an XGraphics with nothing behind it. The caller tests for null and
// deletes what it gets; maxPixels is passed on for the palette surface to apply.
XGraphics* XGraphics::NewFromPictureData(const void* data, SInt32 size, SInt64 maxPixels) {
    XPaletteGraphics* palette = XPaletteGraphics::NewFromPictureData(data, size, maxPixels);
    return palette ? new XGraphics(palette) : nullptr;
}

// The current surface never outlives its surface.
XGraphics::~XGraphics() {
    // The pointers are compared because a surface that is not the current one may go at any time,
    // and its end must leave the current one in place.
    if (gXGraphics == this) gXGraphics = nullptr;
    // This is the one release of the palette surface, whether a constructor here made it or it was
    // handed over.
    delete itsPalette;
}

Boolean XGraphics::IsBackgroundSet() const { return itsPalette->IsBackgroundSet(); }

// The image comes straight from the palette surface, which goes with this object, so do not count
// on the pointer after the XGraphics is deleted.
tqgd::gdImage* XGraphics::GetImage() { return itsPalette->GetImage(); }

// From here on, colours, pen, font, origin and clip are kept by the palette surface and not by
// this object. A setting made through one XGraphics therefore does not carry over to another, and
// a getter reports what its own palette surface holds.
void XGraphics::RGBForeColor(const RGBColor* color) { itsPalette->RGBForeColor(color); }
void XGraphics::RGBBackColor(const RGBColor* color) { itsPalette->RGBBackColor(color); }
void XGraphics::HiliteColor(const RGBColor* color) { itsPalette->HiliteColor(color); }
void XGraphics::GetForeColor(RGBColor* color) { itsPalette->GetForeColor(color); }
void XGraphics::GetBackColor(RGBColor* color) { itsPalette->GetBackColor(color); }
void XGraphics::AddBackgroundColor(RGBColor color) { itsPalette->AddBackgroundColor(color); }
void XGraphics::UseBackColor(const RGBColor* color) { itsPalette->UseBackColor(color); }
void XGraphics::AddColor(RGBColor color) { itsPalette->AddColor(color); }
void XGraphics::MakeBackgroundTransparent() { itsPalette->MakeBackgroundTransparent(); }
void XGraphics::MakeColorTransparent(int index) { itsPalette->MakeColorTransparent(index); }
void XGraphics::MoveTo(SInt16 h, SInt16 v) { itsPalette->MoveTo(h, v); }
void XGraphics::LineTo(SInt16 h, SInt16 v) { itsPalette->LineTo(h, v); }
void XGraphics::PenSize(SInt16 width, SInt16 height) { itsPalette->PenSize(width, height); }
void XGraphics::GetPenSize(SInt16* width, SInt16* height) { itsPalette->GetPenSize(width, height); }
void XGraphics::PenPat(const Pattern* pat) { itsPalette->PenPat(pat); }
void XGraphics::GetPenPat(Pattern* pat) { itsPalette->GetPenPat(pat); }
void XGraphics::PenMode(SInt16 mode) { itsPalette->PenMode(mode); }
SInt16 XGraphics::GetPenMode() { return itsPalette->GetPenMode(); }
void XGraphics::PenNormal() { itsPalette->PenNormal(); }
void XGraphics::GetBlackPat(Pattern* pat) { itsPalette->GetBlackPat(pat); }
void XGraphics::GetWhitePat(Pattern* pat) { itsPalette->GetWhitePat(pat); }
void XGraphics::GetGrayPat(Pattern* pat) { itsPalette->GetGrayPat(pat); }
void XGraphics::EraseRect(const Rect* r) { itsPalette->EraseRect(r); }
void XGraphics::FrameRect(const Rect* r) { itsPalette->FrameRect(r); }
void XGraphics::PaintRect(const Rect* r) { itsPalette->PaintRect(r); }
void XGraphics::EraseOval(const Rect* r) { itsPalette->EraseOval(r); }
void XGraphics::FrameOval(const Rect* r) { itsPalette->FrameOval(r); }
void XGraphics::EraseArc(const Rect* r, SInt16 start, SInt16 arc) { itsPalette->EraseArc(r, start, arc); }
void XGraphics::FrameArc(const Rect* r, SInt16 start, SInt16 arc) { itsPalette->FrameArc(r, start, arc); }
void XGraphics::FontFamily(SInt16 family) { itsPalette->FontFamily(family); }
void XGraphics::FontSize(SInt16 size) { itsPalette->FontSize(size); }
void XGraphics::FontStyle(SInt16 style) { itsPalette->FontStyle(style); }
void XGraphics::TextMode(SInt16 mode) { itsPalette->TextMode(mode); }
void XGraphics::TextKerning(Boolean on) { itsPalette->TextKerning(on); }
Boolean XGraphics::GetTextKerning() { return itsPalette->GetTextKerning(); }
SInt16 XGraphics::GetFontFamily() { return itsPalette->GetFontFamily(); }
SInt16 XGraphics::GetFontSize() { return itsPalette->GetFontSize(); }
SInt16 XGraphics::GetFontStyle() { return itsPalette->GetFontStyle(); }
SInt16 XGraphics::GetTextMode() { return itsPalette->GetTextMode(); }
SInt16 XGraphics::GetFontAscent() { return itsPalette->GetFontAscent(); }
SInt16 XGraphics::GetFontDescent() { return itsPalette->GetFontDescent(); }
SInt16 XGraphics::GetFontLeading() { return itsPalette->GetFontLeading(); }
SInt16 XGraphics::GetFontHeight() { return itsPalette->GetFontHeight(); }
// The range goes on unchanged: nothing here checks first and count against the text, so a caller
// must pass a range that suits it.
SInt16 XGraphics::GetTextWidth(const unsigned char* text, SInt16 first, SInt16 count) {
    return itsPalette->GetTextWidth(text, first, count);
}
SInt16 XGraphics::GetStringWidth(const unsigned char* str) { return itsPalette->GetStringWidth(str); }
SInt16 XGraphics::GetOneCharWidth(char c) { return itsPalette->GetOneCharWidth(c); }
void XGraphics::GetFontName(SInt16 family, unsigned char* name) { itsPalette->GetFontName(family, name); }
SInt16 XGraphics::GetFontNumber(const unsigned char* name) { return itsPalette->GetFontNumber(name); }
void XGraphics::DrawText(const char* text, SInt16 first, SInt16 count) { itsPalette->DrawText(text, first, count); }
void XGraphics::DrawString(const unsigned char* str) { itsPalette->DrawString(str); }
const unsigned char* XGraphics::GetStyledFontFamilyName() { return itsPalette->GetStyledFontFamilyName(); }
void XGraphics::SetOrigin(SInt16 h, SInt16 v) { itsPalette->SetOrigin(h, v); }
// Two overloads differ in the rectangle type alone; the type of the caller's variable picks the
// one used, here and again in the palette surface.
void XGraphics::GetAperture(LongRect* r) { itsPalette->GetAperture(r); }
void XGraphics::GetAperture(Rect* r) { itsPalette->GetAperture(r); }
RgnHandle XGraphics::NewRgn() { return itsPalette->NewRgn(); }
void XGraphics::DisposeRgn(RgnHandle rgn) { itsPalette->DisposeRgn(rgn); }
void XGraphics::GetClip(RgnHandle rgn) { itsPalette->GetClip(rgn); }
void XGraphics::SetClip(RgnHandle rgn) { itsPalette->SetClip(rgn); }
void XGraphics::ClipRect(const Rect* r) { itsPalette->ClipRect(r); }
Boolean XGraphics::IsSurfaceRectVisible(const Rect* r) { return itsPalette->IsSurfaceRectVisible(r); }
void XGraphics::CopyBits(const BitMap* source, const Rect* sourceRect, const Rect* destRect, SInt16 mode) {
    itsPalette->CopyBits(source, sourceRect, destRect, mode);
}
void XGraphics::DrawBlackAndWhiteIcon(Handle icon, Point where, SInt16 width, SInt16 height, unsigned char flag,
                                      unsigned char transparent) {
    itsPalette->DrawBlackAndWhiteIcon(icon, where, width, height, flag, transparent);
}
// Palette surfaces know nothing of this wrapper, so the source is unwrapped to its own palette
// surface before the drawing. The source must not be null, since it is read here without a test.
void XGraphics::DrawXGraphics(XGraphics* source, Point where) { itsPalette->DrawPicture(source->itsPalette, where); }
void XGraphics::WriteAsPNG(CStream* stream) { itsPalette->WriteAsPNG(stream); }
void XGraphics::WriteAsJPEG(CStream* stream) { itsPalette->WriteAsJPEG(stream); }
