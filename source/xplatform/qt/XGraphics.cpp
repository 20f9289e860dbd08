// The GUI's body of the drawing surface: a picture's calls go to its
// palette surface, as the daemon's do; every other surface's to its port
// (XQtPort), which keeps the drawing state and reads it back.
#include "XGraphics.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "CStream.h"
#include "SKHandleLock.h"
#include "XFile.h"
#include "XMemory.h"
#include "XPaletteGraphics.h"
#include "XPaletteImage.h"
#include "XPlatform.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "XRegion.h"
#include "XString.h"

// The current surface. This pointer does not own it; the destructor clears it when the surface it
// names goes away.
XGraphics* gXGraphics = nullptr;
RgnHandle gUtilRgn = nullptr;

// The port half of a surface. The surface's destructor deletes it, and the XQtPort goes with it.
struct XGraphics::Port {
    std::unique_ptr<XQtPort> port;
    // Local coordinates of the image's top-left at origin (0, 0).
    Point base = {0, 0};
    // Holds the name GetStyledFontFamilyName returns, so that the pointer stays good after the
    // call. The next call on the same surface overwrites it.
    Str255 styledName = {0};
};

namespace {


constexpr RGBColor kWhiteRGB = {0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kBlue = {0, 0, 0xFFFF};
constexpr RGBColor kBlackRGB = {0, 0, 0};

// The port's families (see XQtPort.h) by number, with their style names.
struct Family {
    SInt16 number;
    const char* name;
    // The word added for the italic style, which differs from face to face.
    const char* slanted;
};
// The first row is also the fallback of FamilyOf and GetFontNumber, so moving the rows changes
// what an unknown number or name gives.
constexpr Family kFamilies[] = {
    {3, "DejaVu Sans", "Oblique"},
    {2, "DejaVu Serif", "Italic"},
    {4, "DejaVu Sans Mono", "Oblique"},
};

const Family& FamilyOf(SInt16 number) {
    for (const Family& f : kFamilies)
        if (f.number == number) return f;
    return kFamilies[0];
}

// Writes a length byte and then the characters, with no NUL at the end: "DejaVu Sans" becomes 11
// and its 11 bytes. Text past 255 bytes is cut, as the length byte can't count further, so the
// target needs up to 256 bytes.
void SetPString(unsigned char* to, const std::string& from) {
    size_t n = std::min<size_t>(from.size(), 255);
    to[0] = UInt8(n);
    memcpy(to + 1, from.data(), n);
}

// Bytes up to the first NUL among count.
int TextLength(const unsigned char* text, SInt16 count) {
    // A negative count must stop here: cast to size_t it would become huge and memchr would run
    // far past the text.
    if (count <= 0) return 0;
    const void* nul = memchr(text, 0, size_t(count));
    return nul ? int(static_cast<const unsigned char*>(nul) - text) : count;
}

// Takes ownership of the port.
XGraphics::Port* NewPort(XQtPort* port) {
    auto* p = new XGraphics::Port;
    p->port.reset(port);
    return p;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

XGraphics::XGraphics(UInt16 width, UInt16 height) {
    // An empty surface is refused before anything is allocated.
    if (width == 0 || height == 0) XThrow(kErrParam);
    itsPort = NewPort(new XQtPort(width, height));
}

// A picture: drawn by the palette surface, the daemon's body, so that its
// bytes are the daemon's.
XGraphics::XGraphics(const LongRect* rect) : itsPalette(new XPaletteGraphics(rect)) {}

// A picture file keeps the palette surface's reading of it beside the
// port's: drawn into a picture it gives the daemon's pixels.
XGraphics::XGraphics(XFile* file) {
    XString path(256);
    file->GetFullPath(&path);
    XQtPort* port = XQtPort::NewFromFile(path.GetCStr());
    if (!port) XThrow(kErrMemFull);
    itsPort = NewPort(port);
    // The port's reading is required, the palette's is not: if it fails, the surface still works,
    // and DrawXGraphics passes its pixels to a picture as PNG. An exception let out of here would
    // also leak itsPort, since the destructor doesn't run for a constructor that throws.
    try {
        itsPalette = new XPaletteGraphics(file);
    } catch (...) {
        XCaughtException();
    }
}

// Gives NULL when the port can't read the data; otherwise the caller owns the surface. As with a
// picture file, the surface holds both readings, and its drawing calls go to the port.
XGraphics* XGraphics::NewFromPictureData(const void* data, SInt32 size, SInt64 maxPixels) {
    XQtPort* port = XQtPort::NewFromData(data, size, maxPixels);
    if (!port) return nullptr;
    auto* surface = new XGraphics(NewPort(port));
    surface->itsPalette = XPaletteGraphics::NewFromPictureData(data, size, maxPixels);
    return surface;
}

// Takes ownership of a port already wrapped by NewPort, and leaves the surface without a palette
// reading.
XGraphics::XGraphics(Port* port) : itsPort(port) { XAssert(port); }

XGraphics::XGraphics(XPaletteGraphics* palette) : itsPalette(palette) { XAssert(palette); }

// The current surface never outlives its surface: a pane prepared later
// without a port of its own would draw on freed memory.
XGraphics::~XGraphics() {
    if (gXGraphics == this) gXGraphics = nullptr;
    delete itsPort;
    delete itsPalette;
}

Boolean XGraphics::IsBackgroundSet() const { return itsPort ? itsBackgroundSet : itsPalette->IsBackgroundSet(); }

// NULL for a surface with a port, even one that also holds a palette reading, since later drawing
// reaches only the port.
tqgd::gdImage* XGraphics::GetImage() { return itsPort ? nullptr : itsPalette->GetImage(); }

// The surface is the caller's to delete. It has a port only, so its pixels reach a picture by way
// of PNG.
XGraphics* XQtGraphics::NewOnWindow(XCanvasWindow* window) {
    XAssertText(window, "window");
    return new XGraphics(NewPort(new XQtPort(window)));
}

// Asserts on a palette surface, which has no port. The port returned stays the surface's and dies
// with it.
XQtPort* XQtGraphics::PortOf(XGraphics* surface) {
    XAssert(surface && surface->GetPort());
    return surface->GetPort()->port.get();
}

// ---------------------------------------------------------------------------
// Colours

void XGraphics::RGBForeColor(const RGBColor* color) {
    // The test is on itsPort, not itsPalette: a surface read from a picture file has both, and
    // must draw through its port. The methods below choose in the same way.
    if (!itsPort) return itsPalette->RGBForeColor(color);
    itsPort->port->RGBForeColor(color);
}

void XGraphics::RGBBackColor(const RGBColor* color) {
    if (!itsPort) return itsPalette->RGBBackColor(color);
    itsPort->port->RGBBackColor(color);
    // AddColor and MakeBackgroundTransparent assert on this for a port surface, so a background
    // colour has to be set before either is called.
    itsBackgroundSet = TRUE;
}

// Highlighting inverts the pixels (XQtPort::InvertRect): no colour to keep.
void XGraphics::HiliteColor(const RGBColor*) {}

void XGraphics::GetForeColor(RGBColor* color) {
    if (!itsPort) return itsPalette->GetForeColor(color);
    *color = itsPort->port->GetForeColor();
}

void XGraphics::GetBackColor(RGBColor* color) {
    if (!itsPort) return itsPalette->GetBackColor(color);
    *color = itsPort->port->GetBackColor();
}

void XGraphics::AddBackgroundColor(RGBColor color) {
    if (!itsPort) return itsPalette->AddBackgroundColor(color);
    // A port has no list of colours to add to, so adding one simply makes it the current colour.
    RGBBackColor(&color);
}

void XGraphics::UseBackColor(const RGBColor* color) {
    if (!itsPort) return itsPalette->UseBackColor(color);
    RGBBackColor(color);
}

void XGraphics::AddColor(RGBColor color) {
    if (!itsPort) return itsPalette->AddColor(color);
    XAssertText(itsBackgroundSet, "isBackgroundSet");
    RGBForeColor(&color);
}

void XGraphics::MakeBackgroundTransparent() {
    if (!itsPort) return itsPalette->MakeBackgroundTransparent();
    XAssertText(itsBackgroundSet, "isBackgroundSet");
    RGBColor back = itsPort->port->GetBackColor();
    itsPort->port->SetTransparentColor(&back);
}

// There is no palette: entry 0 is the first background colour, as in the
// daemon's pictures, and the only one that can be named.
void XGraphics::MakeColorTransparent(int index) {
    if (!itsPort) return itsPalette->MakeColorTransparent(index);
    XAssertText(index == 0, "index == 0");
    MakeBackgroundTransparent();
}

// ---------------------------------------------------------------------------
// Pen

void XGraphics::MoveTo(SInt16 h, SInt16 v) {
    if (!itsPort) return itsPalette->MoveTo(h, v);
    itsPort->port->MoveTo(h, v);
}
void XGraphics::LineTo(SInt16 h, SInt16 v) {
    if (!itsPort) return itsPalette->LineTo(h, v);
    itsPort->port->LineTo(h, v);
}
void XGraphics::PenSize(SInt16 width, SInt16 height) {
    if (!itsPort) return itsPalette->PenSize(width, height);
    itsPort->port->PenSize(width, height);
}
void XGraphics::GetPenSize(SInt16* width, SInt16* height) {
    if (!itsPort) return itsPalette->GetPenSize(width, height);
    itsPort->port->GetPenSize(width, height);
}
void XGraphics::PenPat(const Pattern* pat) {
    if (!itsPort) return itsPalette->PenPat(pat);
    itsPort->port->PenPat(pat);
}
void XGraphics::GetPenPat(Pattern* pat) {
    if (!itsPort) return itsPalette->GetPenPat(pat);
    *pat = itsPort->port->GetPenPat();
}
void XGraphics::PenMode(SInt16 mode) {
    if (!itsPort) return itsPalette->PenMode(mode);
    itsPort->port->PenMode(mode);
}
SInt16 XGraphics::GetPenMode() {
    if (!itsPort) return itsPalette->GetPenMode();
    return itsPort->port->GetPenMode();
}
void XGraphics::PenNormal() {
    if (!itsPort) return itsPalette->PenNormal();
    itsPort->port->PenNormal();
}
void XGraphics::GetBlackPat(Pattern* pat) {
    if (!itsPort) return itsPalette->GetBlackPat(pat);
    *pat = kBlackPattern;
}
void XGraphics::GetWhitePat(Pattern* pat) {
    if (!itsPort) return itsPalette->GetWhitePat(pat);
    *pat = kWhitePattern;
}
void XGraphics::GetGrayPat(Pattern* pat) {
    if (!itsPort) return itsPalette->GetGrayPat(pat);
    *pat = kGrayPattern;
}

// ---------------------------------------------------------------------------
// Shapes

void XGraphics::EraseRect(const Rect* r) {
    if (!itsPort) return itsPalette->EraseRect(r);
    itsPort->port->EraseRect(r);
}
void XGraphics::FrameRect(const Rect* r) {
    if (!itsPort) return itsPalette->FrameRect(r);
    itsPort->port->FrameRect(r);
}
void XGraphics::PaintRect(const Rect* r) {
    if (!itsPort) return itsPalette->PaintRect(r);
    itsPort->port->PaintRect(r);
}
void XGraphics::EraseOval(const Rect* r) {
    if (!itsPort) return itsPalette->EraseOval(r);
    itsPort->port->EraseOval(r);
}
void XGraphics::FrameOval(const Rect* r) {
    if (!itsPort) return itsPalette->FrameOval(r);
    itsPort->port->FrameOval(r);
}
void XGraphics::EraseArc(const Rect* r, SInt16 start, SInt16 arc) {
    if (!itsPort) return itsPalette->EraseArc(r, start, arc);
    itsPort->port->EraseArc(r, start, arc);
}
void XGraphics::FrameArc(const Rect* r, SInt16 start, SInt16 arc) {
    if (!itsPort) return itsPalette->FrameArc(r, start, arc);
    itsPort->port->FrameArc(r, start, arc);
}

// ---------------------------------------------------------------------------
// Text

void XGraphics::FontFamily(SInt16 family) {
    if (!itsPort) return itsPalette->FontFamily(family);
    itsPort->port->TextFont(family);
}
void XGraphics::FontSize(SInt16 size) {
    if (!itsPort) return itsPalette->FontSize(size);
    itsPort->port->TextSize(size);
}
void XGraphics::FontStyle(SInt16 style) {
    if (!itsPort) return itsPalette->FontStyle(style);
    itsPort->port->TextFace(style);
}
void XGraphics::TextMode(SInt16 mode) {
    if (!itsPort) return itsPalette->TextMode(mode);
    itsPort->port->TextMode(mode);
}
void XGraphics::TextKerning(Boolean on) {
    if (!itsPort) return itsPalette->TextKerning(on);
    itsPort->port->TextKerning(on);
}
Boolean XGraphics::GetTextKerning() {
    if (!itsPort) return itsPalette->GetTextKerning();
    return itsPort->port->GetTextKerning() ? TRUE : FALSE;
}
SInt16 XGraphics::GetFontFamily() {
    if (!itsPort) return itsPalette->GetFontFamily();
    return itsPort->port->GetTextFont();
}
SInt16 XGraphics::GetFontSize() {
    if (!itsPort) return itsPalette->GetFontSize();
    return itsPort->port->GetTextSize();
}
SInt16 XGraphics::GetFontStyle() {
    if (!itsPort) return itsPalette->GetFontStyle();
    return itsPort->port->GetTextFace();
}
SInt16 XGraphics::GetTextMode() {
    if (!itsPort) return itsPalette->GetTextMode();
    return itsPort->port->GetTextMode();
}
SInt16 XGraphics::GetFontAscent() {
    if (!itsPort) return itsPalette->GetFontAscent();
    return itsPort->port->GetAscent();
}
SInt16 XGraphics::GetFontDescent() {
    if (!itsPort) return itsPalette->GetFontDescent();
    return itsPort->port->GetDescent();
}
SInt16 XGraphics::GetFontLeading() {
    if (!itsPort) return itsPalette->GetFontLeading();
    return itsPort->port->GetLeading();
}

SInt16 XGraphics::GetFontHeight() {
    if (!itsPort) return itsPalette->GetFontHeight();
    // Ascent 12, descent 3 and leading 1 give 16, the distance from one line to the next.
    return SInt16(GetFontAscent() + GetFontDescent() + GetFontLeading());
}

// Measures count bytes from offset first, ending early at a NUL: for "abcdef" with first 2 and
// count 5 only the four bytes "cdef" are measured.
SInt16 XGraphics::GetTextWidth(const unsigned char* text, SInt16 first, SInt16 count) {
    if (!itsPort) return itsPalette->GetTextWidth(text, first, count);
    XAssertText(text, "string");
    return itsPort->port->TextWidth(text + first, TextLength(text + first, count));
}

SInt16 XGraphics::GetStringWidth(const unsigned char* str) {
    if (!itsPort) return itsPalette->GetStringWidth(str);
    // Offset 1 skips the length byte of the Pascal string, and str[0] is the count.
    return GetTextWidth(str, 1, str[0]);
}

// A NUL character counts as empty text, because TextLength stops at it.
SInt16 XGraphics::GetOneCharWidth(char c) {
    if (!itsPort) return itsPalette->GetOneCharWidth(c);
    unsigned char one = (unsigned char)c;
    return GetTextWidth(&one, 0, 1);
}

void XGraphics::DrawText(const char* text, SInt16 first, SInt16 count) {
    if (!itsPort) return itsPalette->DrawText(text, first, count);
    XAssertText(text, "string");
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text) + first;
    // The pen is saved and put back, so drawing text doesn't move it: a second DrawText without a
    // MoveTo between starts at the same point.
    Point pen = itsPort->port->GetPen();
    itsPort->port->DrawText(bytes, TextLength(bytes, count));
    itsPort->port->MoveTo(pen.h, pen.v);
}

void XGraphics::DrawString(const unsigned char* str) {
    if (!itsPort) return itsPalette->DrawString(str);
    // As in GetStringWidth, the length byte is skipped; a NUL inside the string ends the drawing
    // early.
    DrawText(reinterpret_cast<const char*>(str), 1, str[0]);
}

const unsigned char* XGraphics::GetStyledFontFamilyName() {
    if (!itsPort) return itsPalette->GetStyledFontFamilyName();
    // Family 2 in bold and italic gives "DejaVu Serif Bold Italic", family 3 in italic "DejaVu
    // Sans Oblique". Other style bits add nothing to the name, and an unknown family is named as
    // the first in the table.
    const Family& f = FamilyOf(GetFontFamily());
    SInt16 style = GetFontStyle();
    std::string name = f.name;
    if (style & bold) name += " Bold";
    if (style & italic) name += std::string(" ") + f.slanted;
    SetPString(itsPort->styledName, name);
    return itsPort->styledName;
}

// The caller's buffer must hold the length byte and the whole name. An unknown number gives the
// first family's name.
void XGraphics::GetFontName(SInt16 family, unsigned char* name) {
    if (!itsPort) return itsPalette->GetFontName(family, name);
    SetPString(name, FamilyOf(family).name);
}

// Only an exact plain family name matches, case included. A styled name such as "DejaVu Sans Mono
// Bold" isn't found and gives the first family's number, 3.
SInt16 XGraphics::GetFontNumber(const unsigned char* name) {
    if (!itsPort) return itsPalette->GetFontNumber(name);
    std::string wanted(reinterpret_cast<const char*>(name) + 1, name[0]);
    for (const Family& f : kFamilies)
        if (wanted == f.name) return f.number;
    return kFamilies[0].number;
}

// ---------------------------------------------------------------------------
// Origin, aperture and clip

void XGraphics::SetOrigin(SInt16 h, SInt16 v) {
    if (!itsPort) return itsPalette->SetOrigin(h, v);
    // The caller's origin is relative to base, while GetAperture reports the port's origin with
    // base already added in.
    itsPort->port->SetOrigin(SInt16(h + itsPort->base.h), SInt16(v + itsPort->base.v));
}

void XGraphics::GetAperture(LongRect* r) {
    if (!itsPort) return itsPalette->GetAperture(r);
    // The aperture is the whole image in local coordinates: origin h 10, v 20 on a surface 100
    // wide and 50 high gives left 10, top 20, right 110, bottom 70. The sums are 32-bit, so an
    // origin near 32767 doesn't wrap.
    Point o = itsPort->port->GetOrigin();
    SetLongRect(r, o.h, o.v, SInt32(o.h) + itsPort->port->GetWidth(), SInt32(o.v) + itsPort->port->GetHeight());
}

void XGraphics::GetAperture(Rect* r) {
    if (!itsPort) return itsPalette->GetAperture(r);
    LongRect l;
    // The edges are worked out in the long form first, and narrowed to 16 bits only at the end.
    GetAperture(&l);
    LongToQDRect(&l, r);
}

RgnHandle XGraphics::NewRgn() {
    if (!itsPort) return itsPalette->NewRgn();
    // The "::" is needed: a plain NewRgn would find this method and call itself without end. A
    // region should go back through DisposeRgn of the same surface, as a palette surface has its
    // own pair of calls.
    return ::NewRgn();
}
void XGraphics::DisposeRgn(RgnHandle rgn) {
    if (!itsPort) return itsPalette->DisposeRgn(rgn);
    ::DisposeRgn(rgn);
}
void XGraphics::GetClip(RgnHandle rgn) {
    if (!itsPort) return itsPalette->GetClip(rgn);
    itsPort->port->GetClipRegion(rgn);
}
void XGraphics::SetClip(RgnHandle rgn) {
    if (!itsPort) return itsPalette->SetClip(rgn);
    itsPort->port->SetClipRegion(rgn);
}
void XGraphics::ClipRect(const Rect* r) {
    if (!itsPort) return itsPalette->ClipRect(r);
    itsPort->port->ClipRect(r);
}
Boolean XGraphics::IsSurfaceRectVisible(const Rect* r) {
    if (!itsPort) return itsPalette->IsSurfaceRectVisible(r);
    return itsPort->port->IsImageRectVisible(r);
}

// ---------------------------------------------------------------------------
// Images

void XGraphics::CopyBits(const BitMap* source, const Rect* sourceRect, const Rect* destRect, SInt16 mode) {
    if (!itsPort) return itsPalette->CopyBits(source, sourceRect, destRect, mode);
    itsPort->port->CopyBits(source, sourceRect, destRect, mode);
}

// Draws an icon of up to 32 by 32 in two passes, the mask in one colour and then the image bits
// over it in another. The plain form uses the surface's background and foreground colours for
// these; the transparent form uses fixed ones and erases the area first. The foreground colour is
// put back at the end.
void XGraphics::DrawBlackAndWhiteIcon(Handle icon, Point where, SInt16 width, SInt16 height, unsigned char flag,
                                      unsigned char transparent) {
    if (!itsPort) return itsPalette->DrawBlackAndWhiteIcon(icon, where, width, height, flag, transparent);
    XAssert(icon);
    // Only a surface made for one icon takes the transparent form.
    if (transparent && !itsBackgroundSet && flag) XImpossible();
    XQtPort& port = *itsPort->port;
    // Icon data comes from files: bits the handle does not hold are clear.
    UInt8 bits[256] = {};
    {
        // The lock is held just for the copy; the drawing works from the local bits. A handle of
        // 128 bytes fills the image half and leaves the mask clear, and bytes past 256 are
        // ignored.
        SKHandleLock lock(icon);
        memcpy(bits, *icon, size_t(std::clamp<SInt32>(XGetHandleSize(icon), 0, 256)));
    }
    // The bitmaps below are 32 by 32, so a larger size would read outside them; a negative one
    // becomes 0.
    SInt16 w = std::clamp<SInt16>(width, 0, 32), h = std::clamp<SInt16>(height, 0, 32);
    // Kept because both passes change the port's foreground colour.
    RGBColor fore = port.GetForeColor();
    RGBColor maskColor = port.GetBackColor(), iconColor = fore;
    // With where at h 10, v 20 and a full-size icon this is top 20, left 10, bottom 52, right 42.
    Rect area = {where.v, where.h, SInt16(where.v + h), SInt16(where.h + w)};
    if (transparent) {
        // Only when no background was chosen does the icon bring its own, white and transparent.
        // This comes before the erase, which paints with the background colour.
        if (!itsBackgroundSet) {
            AddBackgroundColor(kWhiteRGB);
            MakeBackgroundTransparent();
        }
        maskColor = kBlue;
        iconColor = kBlackRGB;
        if (w > 0 && h > 0) port.EraseRect(&area);
    }
    Rect from = {0, 0, h, w};
    // 32 rows of 4 bytes make 128, so the image is the first half of the data and the mask starts
    // at byte 128.
    BitMap mask = {reinterpret_cast<Ptr>(bits + 128), 4, {0, 0, 32, 32}};
    BitMap image = {reinterpret_cast<Ptr>(bits), 4, {0, 0, 32, 32}};
    // In this mode only set bits are painted, in the foreground colour; pixels under clear bits
    // keep what they had.
    const SInt16 srcOr = 1;
    // The mask has to go first, or it would cover the image bits.
    port.RGBForeColor(&maskColor);
    port.CopyBits(&mask, &from, &area, srcOr);
    port.RGBForeColor(&iconColor);
    port.CopyBits(&image, &from, &area, srcOr);
    port.RGBForeColor(&fore);
}

// A source of the other kind is handed over as PNG bytes, which keep
// every pixel's colour.
void XGraphics::DrawXGraphics(XGraphics* source, Point where) {
    // Two surfaces of the same kind draw directly; otherwise the pixels are encoded and read again
    // as a temporary copy, freed on return. If that copy can't be made, nothing is drawn.
    XAssert(source);
    if (!itsPort) {
        // A source read from a file or from picture data may have a palette reading beside its
        // port; using it avoids the way through PNG.
        if (source->itsPalette) return itsPalette->DrawPicture(source->itsPalette, where);
        const std::string png = source->itsPort->port->EncodePNG();
        // The pixel limit for the reading is the source's own size, so it admits exactly this
        // image. The product is 64-bit, as 50000 by 50000 would already overflow 32 bits.
        const SInt64 pixels = SInt64(source->itsPort->port->GetWidth()) * source->itsPort->port->GetHeight();
        std::unique_ptr<XPaletteGraphics> copy(
            XPaletteGraphics::NewFromPictureData(png.data(), SInt32(png.size()), pixels));
        if (copy) itsPalette->DrawPicture(copy.get(), where);
        return;
    }
    if (source->itsPort) return itsPort->port->DrawPort(*source->itsPort->port, where);
    // A source without a port has a palette surface, as every constructor sets at least one of the
    // two. The image remains that surface's and isn't freed here.
    tqgd::gdImage* image = source->itsPalette->GetImage();
    std::string png;
    // The writer may deliver the PNG in pieces, so each is appended. The lambda captures nothing
    // and reaches the string through its last argument.
    auto append = [](const void* data, SInt32 length, void* to) {
        static_cast<std::string*>(to)->append(static_cast<const char*>(data), size_t(length));
    };
    tqgd::WritePng(image, append, &png);
    std::unique_ptr<XQtPort> copy(XQtPort::NewFromData(png.data(), SInt32(png.size()), SInt64(image->sx) * image->sy));
    if (copy) itsPort->port->DrawPort(*copy, where);
}

void XGraphics::WriteAsPNG(CStream* stream) {
    if (!itsPort) return itsPalette->WriteAsPNG(stream);
    std::string png = itsPort->port->EncodePNG();
    stream->Put(png.data(), SInt32(png.size()));
}

// JPEG is lossy and can't hold transparent pixels, so its bytes would not do for the exchange in
// DrawXGraphics.
void XGraphics::WriteAsJPEG(CStream* stream) {
    if (!itsPort) return itsPalette->WriteAsJPEG(stream);
    std::string jpeg = itsPort->port->EncodeJPEG();
    stream->Put(jpeg.data(), SInt32(jpeg.size()));
}
