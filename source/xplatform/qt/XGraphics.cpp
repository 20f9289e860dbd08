// The GUI's body of the drawing surface: every call goes to the surface's
// port (XQtPort), which keeps the drawing state and reads it back.
#include "XGraphics.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "CStream.h"
#include "SKHandleLock.h"
#include "XFile.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "XRegion.h"
#include "XString.h"

XGraphics* gXGraphics = nullptr;
RgnHandle gUtilRgn = nullptr;

struct XGraphics::Port {
    std::unique_ptr<XQtPort> port;
    // Local coordinates of the image's top-left at origin (0, 0).
    Point base = {0, 0};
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
    const char* slanted;
};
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

void SetPString(unsigned char* to, const std::string& from) {
    size_t n = std::min<size_t>(from.size(), 255);
    to[0] = UInt8(n);
    memcpy(to + 1, from.data(), n);
}

// Bytes up to the first NUL among count.
int TextLength(const unsigned char* text, SInt16 count) {
    if (count <= 0) return 0;
    const void* nul = memchr(text, 0, size_t(count));
    return nul ? int(static_cast<const unsigned char*>(nul) - text) : count;
}

XGraphics::Port* NewPort(XQtPort* port) {
    auto* p = new XGraphics::Port;
    p->port.reset(port);
    return p;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

XGraphics::XGraphics(UInt16 width, UInt16 height) {
    if (width == 0 || height == 0) XThrow(kErrParam);
    itsPort = NewPort(new XQtPort(width, height));
}

XGraphics::XGraphics(const LongRect* rect) {
    SInt64 width = SInt64(rect->right) - rect->left + 1;
    SInt64 height = SInt64(rect->bottom) - rect->top + 1;
    if (width <= 0 || height <= 0) XThrow(kErrParam);
    if (width > 32767 || height > 32767) XThrow(kErrMemFull);
    itsPort = NewPort(new XQtPort(int(width), int(height)));
    // A picture: its patterns start at its top-left pixel, as the daemon's
    // pictures' do.
    itsPort->port->AnchorPatternsAtImage();
    itsPort->base = Point{SInt16(std::clamp<SInt32>(rect->top, -32768, 32767)),
                          SInt16(std::clamp<SInt32>(rect->left, -32768, 32767))};
    SetOrigin(0, 0);
}

XGraphics::XGraphics(XFile* file) {
    XString path(256);
    file->GetFullPath(&path);
    XQtPort* port = XQtPort::NewFromFile(path.GetCStr());
    if (!port) XThrow(kErrMemFull);
    itsPort = NewPort(port);
}

XGraphics* XGraphics::NewFromPictureData(const void* data, SInt32 size, SInt64 maxPixels) {
    XQtPort* port = XQtPort::NewFromData(data, size, maxPixels);
    return port ? new XGraphics(NewPort(port)) : nullptr;
}

XGraphics::XGraphics(Port* port) : itsPort(port) { XAssert(port); }

XGraphics::~XGraphics() { delete itsPort; }

XGraphics* XQtGraphics::NewOnWindow(XCanvasWindow* window) {
    XAssertText(window, "window");
    return new XGraphics(NewPort(new XQtPort(window)));
}

XQtPort* XQtGraphics::PortOf(XGraphics* surface) {
    XAssert(surface && surface->GetPort());
    return surface->GetPort()->port.get();
}

// ---------------------------------------------------------------------------
// Colours

void XGraphics::RGBForeColor(const RGBColor* color) { itsPort->port->RGBForeColor(color); }

void XGraphics::RGBBackColor(const RGBColor* color) {
    itsPort->port->RGBBackColor(color);
    itsBackgroundSet = TRUE;
}

// Highlighting inverts the pixels (XQtPort::InvertRect): no colour to keep.
void XGraphics::HiliteColor(const RGBColor*) {}

void XGraphics::GetForeColor(RGBColor* color) { *color = itsPort->port->GetForeColor(); }

void XGraphics::GetBackColor(RGBColor* color) { *color = itsPort->port->GetBackColor(); }

void XGraphics::AddBackgroundColor(RGBColor color) { RGBBackColor(&color); }

void XGraphics::UseBackColor(const RGBColor* color) { RGBBackColor(color); }

void XGraphics::AddColor(RGBColor color) {
    XAssertText(itsBackgroundSet, "isBackgroundSet");
    RGBForeColor(&color);
}

void XGraphics::MakeBackgroundTransparent() {
    XAssertText(itsBackgroundSet, "isBackgroundSet");
    RGBColor back = itsPort->port->GetBackColor();
    itsPort->port->SetTransparentColor(&back);
}

// There is no palette: entry 0 is the first background colour, as in the
// daemon's pictures, and the only one that can be named.
void XGraphics::MakeColorTransparent(int index) {
    XAssertText(index == 0, "index == 0");
    MakeBackgroundTransparent();
}

// ---------------------------------------------------------------------------
// Pen

void XGraphics::MoveTo(SInt16 h, SInt16 v) { itsPort->port->MoveTo(h, v); }
void XGraphics::LineTo(SInt16 h, SInt16 v) { itsPort->port->LineTo(h, v); }
void XGraphics::PenSize(SInt16 width, SInt16 height) { itsPort->port->PenSize(width, height); }
void XGraphics::GetPenSize(SInt16* width, SInt16* height) { itsPort->port->GetPenSize(width, height); }
void XGraphics::PenPat(const Pattern* pat) { itsPort->port->PenPat(pat); }
void XGraphics::GetPenPat(Pattern* pat) { *pat = itsPort->port->GetPenPat(); }
void XGraphics::PenMode(SInt16 mode) { itsPort->port->PenMode(mode); }
SInt16 XGraphics::GetPenMode() { return itsPort->port->GetPenMode(); }
void XGraphics::PenNormal() { itsPort->port->PenNormal(); }
void XGraphics::GetBlackPat(Pattern* pat) { *pat = kBlackPattern; }
void XGraphics::GetWhitePat(Pattern* pat) { *pat = kWhitePattern; }
void XGraphics::GetGrayPat(Pattern* pat) { *pat = kGrayPattern; }

// ---------------------------------------------------------------------------
// Shapes

void XGraphics::EraseRect(const Rect* r) { itsPort->port->EraseRect(r); }
void XGraphics::FrameRect(const Rect* r) { itsPort->port->FrameRect(r); }
void XGraphics::PaintRect(const Rect* r) { itsPort->port->PaintRect(r); }
void XGraphics::EraseOval(const Rect* r) { itsPort->port->EraseOval(r); }
void XGraphics::FrameOval(const Rect* r) { itsPort->port->FrameOval(r); }
void XGraphics::EraseArc(const Rect* r, SInt16 start, SInt16 arc) { itsPort->port->EraseArc(r, start, arc); }
void XGraphics::FrameArc(const Rect* r, SInt16 start, SInt16 arc) { itsPort->port->FrameArc(r, start, arc); }

// ---------------------------------------------------------------------------
// Text

void XGraphics::FontFamily(SInt16 family) { itsPort->port->TextFont(family); }
void XGraphics::FontSize(SInt16 size) { itsPort->port->TextSize(size); }
void XGraphics::FontStyle(SInt16 style) { itsPort->port->TextFace(style); }
void XGraphics::TextMode(SInt16 mode) { itsPort->port->TextMode(mode); }
void XGraphics::TextKerning(Boolean on) { itsPort->port->TextKerning(on); }
Boolean XGraphics::GetTextKerning() { return itsPort->port->GetTextKerning() ? TRUE : FALSE; }
SInt16 XGraphics::GetFontFamily() { return itsPort->port->GetTextFont(); }
SInt16 XGraphics::GetFontSize() { return itsPort->port->GetTextSize(); }
SInt16 XGraphics::GetFontStyle() { return itsPort->port->GetTextFace(); }
SInt16 XGraphics::GetTextMode() { return itsPort->port->GetTextMode(); }
SInt16 XGraphics::GetFontAscent() { return itsPort->port->GetAscent(); }
SInt16 XGraphics::GetFontDescent() { return itsPort->port->GetDescent(); }
SInt16 XGraphics::GetFontLeading() { return itsPort->port->GetLeading(); }

SInt16 XGraphics::GetFontHeight() { return SInt16(GetFontAscent() + GetFontDescent() + GetFontLeading()); }

SInt16 XGraphics::GetTextWidth(const unsigned char* text, SInt16 first, SInt16 count) {
    XAssertText(text, "string");
    return itsPort->port->TextWidth(text + first, TextLength(text + first, count));
}

SInt16 XGraphics::GetStringWidth(const unsigned char* str) { return GetTextWidth(str, 1, str[0]); }

SInt16 XGraphics::GetOneCharWidth(char c) {
    unsigned char one = (unsigned char)c;
    return GetTextWidth(&one, 0, 1);
}

void XGraphics::DrawText(const char* text, SInt16 first, SInt16 count) {
    XAssertText(text, "string");
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text) + first;
    Point pen = itsPort->port->GetPen();
    itsPort->port->DrawText(bytes, TextLength(bytes, count));
    itsPort->port->MoveTo(pen.h, pen.v);
}

void XGraphics::DrawString(const unsigned char* str) { DrawText(reinterpret_cast<const char*>(str), 1, str[0]); }

const unsigned char* XGraphics::GetStyledFontFamilyName() {
    const Family& f = FamilyOf(GetFontFamily());
    SInt16 style = GetFontStyle();
    std::string name = f.name;
    if (style & bold) name += " Bold";
    if (style & italic) name += std::string(" ") + f.slanted;
    SetPString(itsPort->styledName, name);
    return itsPort->styledName;
}

void XGraphics::GetFontName(SInt16 family, unsigned char* name) { SetPString(name, FamilyOf(family).name); }

SInt16 XGraphics::GetFontNumber(const unsigned char* name) {
    std::string wanted(reinterpret_cast<const char*>(name) + 1, name[0]);
    for (const Family& f : kFamilies)
        if (wanted == f.name) return f.number;
    return kFamilies[0].number;
}

// ---------------------------------------------------------------------------
// Origin, aperture and clip

void XGraphics::SetOrigin(SInt16 h, SInt16 v) {
    itsPort->port->SetOrigin(SInt16(h + itsPort->base.h), SInt16(v + itsPort->base.v));
}

void XGraphics::GetAperture(LongRect* r) {
    Point o = itsPort->port->GetOrigin();
    SetLongRect(r, o.h, o.v, SInt32(o.h) + itsPort->port->GetWidth(), SInt32(o.v) + itsPort->port->GetHeight());
}

void XGraphics::GetAperture(Rect* r) {
    LongRect l;
    GetAperture(&l);
    LongToQDRect(&l, r);
}

RgnHandle XGraphics::NewRgn() { return ::NewRgn(); }
void XGraphics::DisposeRgn(RgnHandle rgn) { ::DisposeRgn(rgn); }
void XGraphics::GetClip(RgnHandle rgn) { itsPort->port->GetClipRegion(rgn); }
void XGraphics::SetClip(RgnHandle rgn) { itsPort->port->SetClipRegion(rgn); }
void XGraphics::ClipRect(const Rect* r) { itsPort->port->ClipRect(r); }
Boolean XGraphics::IsSurfaceRectVisible(const Rect* r) { return itsPort->port->IsImageRectVisible(r); }

// ---------------------------------------------------------------------------
// Images

void XGraphics::CopyBits(const BitMap* source, const Rect* sourceRect, const Rect* destRect, SInt16 mode) {
    itsPort->port->CopyBits(source, sourceRect, destRect, mode);
}

void XGraphics::DrawBlackAndWhiteIcon(Handle icon, Point where, SInt16 width, SInt16 height, unsigned char flag,
                                      unsigned char transparent) {
    XAssert(icon);
    // Only a surface made for one icon takes the transparent form.
    if (transparent && !itsBackgroundSet && flag) XImpossible();
    XQtPort& port = *itsPort->port;
    // Icon data comes from files: bits the handle does not hold are clear.
    UInt8 bits[256] = {};
    {
        SKHandleLock lock(icon);
        memcpy(bits, *icon, size_t(std::clamp<SInt32>(XGetHandleSize(icon), 0, 256)));
    }
    SInt16 w = std::clamp<SInt16>(width, 0, 32), h = std::clamp<SInt16>(height, 0, 32);
    RGBColor fore = port.GetForeColor();
    RGBColor maskColor = port.GetBackColor(), iconColor = fore;
    Rect area = {where.v, where.h, SInt16(where.v + h), SInt16(where.h + w)};
    if (transparent) {
        if (!itsBackgroundSet) {
            AddBackgroundColor(kWhiteRGB);
            MakeBackgroundTransparent();
        }
        maskColor = kBlue;
        iconColor = kBlackRGB;
        if (w > 0 && h > 0) port.EraseRect(&area);
    }
    Rect from = {0, 0, h, w};
    BitMap mask = {reinterpret_cast<Ptr>(bits + 128), 4, {0, 0, 32, 32}};
    BitMap image = {reinterpret_cast<Ptr>(bits), 4, {0, 0, 32, 32}};
    const SInt16 srcOr = 1;
    port.RGBForeColor(&maskColor);
    port.CopyBits(&mask, &from, &area, srcOr);
    port.RGBForeColor(&iconColor);
    port.CopyBits(&image, &from, &area, srcOr);
    port.RGBForeColor(&fore);
}

void XGraphics::DrawXGraphics(XGraphics* source, Point where) {
    XAssert(source);
    itsPort->port->DrawPort(*source->itsPort->port, where);
}

void XGraphics::WriteAsPNG(CStream* stream) {
    std::string png = itsPort->port->EncodePNG();
    stream->Put(png.data(), SInt32(png.size()));
}

void XGraphics::WriteAsJPEG(CStream* stream) {
    std::string jpeg = itsPort->port->EncodeJPEG();
    stream->Put(jpeg.data(), SInt32(jpeg.size()));
}
