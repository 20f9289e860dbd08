// The framework's own check box, icons, bevel buttons, theme pieces,
// shadows and icon images (see UCheckbox.h).
#include "UCheckbox.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "SKHandleLock.h"
#include "UCarbon.h"
#include "UColor.h"
#include "UResource.h"
#include "XCanvasWindow.h"
#include "XControls.h"
#include "XEventSource.h"
#include "XImageImporter.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XPointRect.h"
#include "XQtGraphics.h"
#include "XQtPort.h"

namespace {

// The port's raster operations on one-bit images.
enum : SInt16 { kCheckboxSrcOr = 1, kCheckboxSrcBic = 3 };
// What DrawIcon throws when an icon number has neither a picture nor a black-and-white icon.
constexpr SInt16 kCheckboxResNotFound = -192;
constexpr ResType kCheckboxPictureIconType = FourCC("PNGf");
constexpr ResType kCheckboxBWIconType = FourCC("ICN#");
// A picture icon larger than this is not drawn.
constexpr SInt64 kCheckboxMaxIconPixels = SInt64(1024) * 1024;
// The selected look of a black-and-white icon: its white turns dark grey.
constexpr RGBColor kCheckboxSelectedIconBack = {0x7000, 0x7000, 0x7000};
// The disabled look: its black turns light grey.
constexpr RGBColor kCheckboxDisabledIconFore = {0xAAAA, 0xAAAA, 0xAAAA};
// The window header's text: the small system font.
constexpr SInt16 kCheckboxHeaderFont = 1;
constexpr SInt16 kCheckboxHeaderSize = 10;
constexpr SInt16 kCheckboxHeaderBrush = 3;

// Puts back the colours and text mode of the current port on every exit.
class CheckboxColorKeeper {
public:
    // The port is remembered, so the destructor restores this one even if another has become
    // current. Without a port, Fore and Back give black and white.
    CheckboxColorKeeper() : itsPort(gXGraphics) {
        if (!itsPort) return;
        itsPort->GetForeColor(&itsFore);
        itsPort->GetBackColor(&itsBack);
        itsMode = itsPort->GetTextMode();
    }
    ~CheckboxColorKeeper() {
        if (!itsPort) return;
        itsPort->RGBForeColor(&itsFore);
        itsPort->RGBBackColor(&itsBack);
        itsPort->TextMode(itsMode);
    }
    CheckboxColorKeeper(const CheckboxColorKeeper&) = delete;
    CheckboxColorKeeper& operator=(const CheckboxColorKeeper&) = delete;
    // Fore and Back are the colours at the start, whatever the port has been set to since. Drawing
    // with Back as the foreground is how the check box code erases lines.
    const RGBColor& Fore() const { return itsFore; }
    const RGBColor& Back() const { return itsBack; }

private:
    XGraphics* itsPort;
    RGBColor itsFore = {0, 0, 0};
    RGBColor itsBack = {0xFFFF, 0xFFFF, 0xFFFF};
    SInt16 itsMode = 1;
};

void CheckboxFlush() {
    // Drawing in a tracking loop has to be flushed at each change, since the loop does not return
    // to the main event loop in between.
    if (XGraphics* port = gXGraphics) UCarbon::QDFlushPortBuffer(port, nullptr);
}

void CheckboxThemePiece(XThemeControlKind kind, const Rect& bounds, Boolean active, Boolean pressed,
                        SInt16 value = 0) {
    if (!gXGraphics) return;
    XThemeControlInfo info;
    info.kind = kind;
    info.bounds = bounds;
    info.active = active;
    info.pressed = pressed;
    // What the value means depends on the kind: a bevel button passes 2 while pressed, a
    // disclosure triangle 1 when open.
    info.value = value;
    DrawThemeControl(gXGraphics, info);
}

// The 256 bytes of a black-and-white icon; what the handle lacks is clear.
void CheckboxIconBytes(Handle icon, UInt8 bits[256]) {
    std::memset(bits, 0, 256);
    // Keeps the block in place while its bytes are copied through the dereferenced handle.
    SKHandleLock lock(icon);
    // A handle of 128 bytes fills the image half and leaves the mask half clear; of one with 300
    // bytes the first 256 are taken.
    std::memcpy(bits, *icon, size_t(std::clamp<SInt32>(XGetHandleSize(icon), 0, 256)));
}

// A tracking loop: draw(inside) at every change while the button is held;
// TRUE when it came up inside. The press starts inside.
template <typename DrawFn>
Boolean CheckboxTrack(const Rect* rect, DrawFn draw) {
    Boolean inside = TRUE;
    draw(TRUE);
    CheckboxFlush();
    Point where;
    Boolean held = TRUE;
    while (held) {
        // The point is filled in for the release too, so the last pass through the loop tests
        // where the button came up.
        held = UCheckbox::TrackMouseDown(&where);
        const Boolean now = PtInRect(where, rect);
        // Drawing only when the pointer crosses the edge avoids flicker. The release itself draws
        // nothing, so the final look is left to the caller.
        if (held && now != inside) {
            inside = now;
            draw(inside);
            CheckboxFlush();
        }
        if (!held) inside = now;
    }
    return inside;
}

}  // namespace

// ---------------------------------------------------------------------------
// Check box

void UCheckbox::DrawCheckbox(const Rect* rect, Boolean checked) {
    if (!gXGraphics) return;
    gXGraphics->FrameRect(rect);
    if (checked) DrawMark(rect);
}

void UCheckbox::DrawMark(const Rect* rect) {
    if (!gXGraphics) return;
    // For a box from 0 to 12 the strokes run between 1 and 10, just inside the frame, which takes
    // 0 and 11.
    gXGraphics->MoveTo(SInt16(rect->left + 1), SInt16(rect->top + 1));
    gXGraphics->LineTo(SInt16(rect->right - 2), SInt16(rect->bottom - 2));
    gXGraphics->MoveTo(SInt16(rect->right - 2), SInt16(rect->top + 1));
    gXGraphics->LineTo(SInt16(rect->left + 1), SInt16(rect->bottom - 2));
}

void UCheckbox::DrawCheck(const Rect* rect, Boolean pressed, Boolean checked) {
    if (!gXGraphics) return;
    Rect inner = *rect;
    // The pressed look is a second ring just inside the box's own frame. The outer frame is not
    // drawn here, so DrawCheckbox must have drawn it before.
    InsetRect(&inner, 1, 1);
    if (pressed) {
        gXGraphics->FrameRect(&inner);
        return;
    }
    {
        // The inner block ends before the mark is drawn, so that the mark gets the port's own
        // foreground colour again.
        CheckboxColorKeeper keep;
        // Framing in the background colour erases the pressed ring. In a 12-pixel box that ring
        // lies on rows and columns 1 and 10, where the mark has its ends, so a checked box needs
        // its mark drawn again below.
        gXGraphics->RGBForeColor(&keep.Back());
        gXGraphics->FrameRect(&inner);
    }
    if (checked) DrawMark(rect);
}

Boolean UCheckbox::TrackClickInCheckbox(const Rect* rect, Boolean checked) {
    // The mark keeps its old state while the button is held; only a release inside changes it.
    const Boolean inside = CheckboxTrack(rect, [&](Boolean in) { DrawCheck(rect, in, checked); });
    if (!inside) return FALSE;
    // Takes the pressed ring away and shows the old state, from which the mark is then switched.
    DrawCheck(rect, FALSE, checked);
    if (checked) {
        CheckboxColorKeeper keep;
        // Drawing the same two strokes in the background colour removes the mark. DrawCheck has
        // just drawn it, so the strokes match pixel for pixel.
        if (gXGraphics) gXGraphics->RGBForeColor(&keep.Back());
        DrawMark(rect);
    } else {
        DrawMark(rect);
    }
    CheckboxFlush();
    return TRUE;
}

Boolean UCheckbox::TrackClickInCheckbox(const Rect* rect, Boolean checked, const RGBColor* backColor) {
    CheckboxColorKeeper keep;
    // The other overload reads its erasing colour from the port, so setting the background here is
    // enough to pass it on. With a null backColor the port's own background is used.
    if (gXGraphics && backColor) gXGraphics->RGBBackColor(backColor);
    return TrackClickInCheckbox(rect, checked);
}

Boolean UCheckbox::TrackMouseDown(Point* point) {
    XEventSource* source = GetEventSource();
    XQueuedEvent up;
    // Only a mouse-up is asked for, and the short wait paces the caller's loop. No event within it
    // means the button is still held.
    const Boolean released = source->WaitNextEvent(EventMaskOf(mouseUp), &up, 1);
    // A release is judged by the point stored in its event, because the mouse may have moved on by
    // the time the event is read.
    const Point global = released ? up.event.where : source->GetMouse();
    WindowRef window = gXGraphics ? UCarbon::GetWindowFromPort(gXGraphics) : nullptr;
    const Rect content = window ? window->GetScreenBounds() : Rect{0, 0, 0, 0};
    // Global points become local ones by taking off the window's corner and adding the port's
    // origin: 130 on the screen, with the window's top at 100 and an origin of 5, is 130 - 100 + 5
    // = 35. Without a window or a port the missing part counts as 0.
    const Point origin = gXGraphics ? XQtGraphics::PortOf(gXGraphics)->GetOrigin() : Point{0, 0};
    *point = Point{SInt16(global.v - content.top + origin.v), SInt16(global.h - content.left + origin.h)};
    return !released;
}

// ---------------------------------------------------------------------------
// Icons

void UCheckbox::DrawIcon(const Rect* rect, SInt16 iconID, Boolean hilited, Boolean disabled) {
    if (!gXGraphics) return;
    const SInt16 transform =
        SInt16((hilited ? kThemeIconSelected : kThemeIconNormal) | (disabled ? kThemeIconDisabled : 0));
    // A picture takes precedence over a black-and-white icon of the same number. Once a picture is
    // found there is no falling back, even if it cannot be drawn.
    if (Handle picture = UResource::GetResource(kCheckboxPictureIconType, iconID)) {
        // Bytes that are no picture draw nothing.
        SKHandleLock lock(picture);
        DrawThemeImageIcon(gXGraphics, *rect, *picture, XGetHandleSize(picture), kCheckboxMaxIconPixels, transform);
        return;
    }
    Handle icon = UResource::GetResource(kCheckboxBWIconType, iconID);
    if (!icon) XThrow(kCheckboxResNotFound);
    UInt8 bits[256];
    CheckboxIconBytes(icon, bits);
    CheckboxColorKeeper keep;
    gXGraphics->RGBForeColor(disabled ? &kCheckboxDisabledIconFore : &UColor::kBlack);
    gXGraphics->RGBBackColor(hilited ? &kCheckboxSelectedIconBack : &UColor::kWhite);
    const Rect from = {0, 0, 32, 32};
    // A row of 32 pixels takes 4 bytes, so the image fills the first 32 * 4 = 128 bytes and the
    // mask begins right after it.
    const BitMap mask = {reinterpret_cast<Ptr>(bits + 128), 4, {0, 0, 32, 32}};
    const BitMap image = {reinterpret_cast<Ptr>(bits), 4, {0, 0, 32, 32}};
    // The mask goes first: it sets the icon's shape to the background colour, and the image then
    // puts its black pixels on top in the foreground colour. The other way round the mask would
    // wipe out the image. Pixels outside both keep what was under them.
    gXGraphics->CopyBits(&mask, &from, rect, kCheckboxSrcBic);
    gXGraphics->CopyBits(&image, &from, rect, kCheckboxSrcOr);
}

Boolean UCheckbox::TrackClickInIcon(const Rect* rect, SInt16 iconID) {
    const Boolean inside = CheckboxTrack(rect, [&](Boolean in) { DrawIcon(rect, iconID, in, FALSE); });
    // After a release inside the icon still has its selected look, so it is drawn plain once more.
    if (inside) {
        DrawIcon(rect, iconID, FALSE, FALSE);
        CheckboxFlush();
    }
    return inside;
}

void UCheckbox::DrawSystemIcon(UInt32 type, const Rect* rect, Boolean active, Boolean pressed) {
    if (!gXGraphics) return;
    SInt16 transform = pressed ? kThemeIconSelected : kThemeIconNormal;
    // Disabled is added to the selected or normal look instead of replacing it, so an inactive
    // icon can be pressed too.
    if (!active) transform = SInt16(transform | kThemeIconDisabled);
    // An icon the theme does not have is simply not drawn.
    DrawThemeSystemIcon(gXGraphics, *rect, type, transform);
}

void UCheckbox::DrawBevelIcon(BevelIcon icon, const Rect* rect, Boolean active, Boolean pressed) {
    switch (icon) {
        case kHelpBevelIcon:
            DrawSystemIcon(FourCC("help"), rect, active, pressed);
            break;
        case kAlertSoundBevelIcon:
            DrawSystemIcon(FourCC("asnd"), rect, active, pressed);
            break;
        case kSoundBevelIcon:
            DrawSystemIcon(FourCC("dsnd"), rect, active, pressed);
            break;
        case kAscendingBevelIcon:
        case kDescendingBevelIcon: {
            // Five rows, one pixel wider on each side per row.
            if (!gXGraphics) break;
            CheckboxColorKeeper keep;
            gXGraphics->RGBForeColor(active ? &UColor::kBlack : &UColor::kDarkGray);
            // These offsets fit a 16-pixel box like the one DrawBevelButton passes: the middle
            // column is 8 and the rows are 6 to 10.
            const SInt16 h = SInt16(rect->left + 8), top = SInt16(rect->top + 6);
            for (SInt16 row = 0; row < 5; ++row) {
                // Ascending gives 0 to 4, so rows of 1, 3, 5, 7 and 9 pixels with the point at the
                // top; descending runs the same widths backwards.
                const SInt16 half = icon == kAscendingBevelIcon ? row : SInt16(4 - row);
                gXGraphics->MoveTo(SInt16(h - half), SInt16(top + row));
                gXGraphics->LineTo(SInt16(h + half), SInt16(top + row));
            }
            break;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Bevel buttons

void UCheckbox::DrawBevelButton(const Rect* rect, SInt16, Boolean active, Boolean pressed,
                                const unsigned char* title, BevelIcon icon, const RGBColor* fillColor,
                                Boolean hasPopup) {
    if (!gXGraphics) return;
    CheckboxThemePiece(kThemeBevelButton, *rect, active, pressed, pressed ? 2 : 0);
    if (hasPopup) {
        // The arrow's box is 16 pixels square and reaches 4 pixels past the button's right edge.
        // DrawIcon throws if the arrow icon does not exist.
        const Rect arrow = {SInt16(rect->top + 6), SInt16(rect->right - 12), SInt16(rect->top + 22),
                            SInt16(rect->right + 4)};
        DrawIcon(&arrow, kPopupArrowIconID, FALSE, FALSE);
    }
    if (icon != kNoBevelIcon) {
        // Centres a 16-pixel box: between 10 and 50 it starts at 60 / 2 - 8 = 22 and ends at 38.
        const SInt16 h = SInt16((rect->left + rect->right) / 2 - 8), v = SInt16((rect->top + rect->bottom) / 2 - 8);
        const Rect box = {v, h, SInt16(v + 16), SInt16(h + 16)};
        DrawBevelIcon(icon, &box, active, pressed);
    }
    CheckboxColorKeeper keep;
    if (title && title[0] > 0) {
        gXGraphics->TextMode(kCheckboxSrcOr);
        if (!active) gXGraphics->RGBForeColor(&UColor::kDarkGray);
        const SInt16 width = gXGraphics->GetStringWidth(title);
        const SInt16 ascent = gXGraphics->GetFontAscent(), descent = gXGraphics->GetFontDescent();
        // With a popup arrow the title starts 6 pixels from the left edge instead of being
        // centred.
        const SInt16 h = hasPopup ? SInt16(rect->left + 6) : SInt16((rect->left + rect->right - width) / 2);
        // The baseline that centres the text's full height: from 0 to 20 with ascent 9 and descent
        // 3 it is 32 / 2 - 3 = 13, so the text covers 4 to 16.
        gXGraphics->MoveTo(h, SInt16((rect->top + rect->bottom + ascent + descent) / 2 - descent));
        gXGraphics->DrawString(title);
        // The swatch's frame below is drawn in the foreground colour, and the grey of an inactive
        // title must not carry over to it.
        gXGraphics->RGBForeColor(&keep.Fore());
    }
    if (fillColor) {
        // The colour swatch has its frame 3 pixels inside the button and its fill 4. It is painted
        // last, so it covers an icon or a title in the same place.
        Rect frame = *rect;
        InsetRect(&frame, 3, 3);
        gXGraphics->FrameRect(&frame);
        InsetRect(&frame, 1, 1);
        gXGraphics->RGBForeColor(fillColor);
        gXGraphics->PaintRect(&frame);
    }
}

// Decided by where the button came up: the release's own point.
Boolean UCheckbox::TrackClickInBevelButton(const Rect* rect, SInt16 kind, const unsigned char* title,
                                           BevelIcon icon, const RGBColor* fillColor) {
    const Boolean inside = CheckboxTrack(
        rect, [&](Boolean in) { DrawBevelButton(rect, kind, TRUE, in, title, icon, fillColor, FALSE); });
    // Done wherever the button came up, so that the bevel never stays pressed.
    DrawBevelButton(rect, kind, TRUE, FALSE, title, icon, fillColor, FALSE);
    CheckboxFlush();
    return inside;
}

// ---------------------------------------------------------------------------
// Theme pieces

void UCheckbox::DrawDisclosureTriangle(Point where, Boolean open, Boolean pressed) {
    // The point is the top left corner of a box 16 high and 12 wide.
    const Rect box = {where.v, where.h, SInt16(where.v + 16), SInt16(where.h + 12)};
    CheckboxThemePiece(kThemeDisclosureTriangle, box, TRUE, pressed, open ? 1 : 0);
}

void UCheckbox::DrawWindowHeader(const Rect* rect, Boolean active) {
    CheckboxThemePiece(kThemeWindowHeader, *rect, active, FALSE);
}

void UCheckbox::DrawEditTextFrame(const Rect* rect, Boolean active) {
    CheckboxThemePiece(kThemeEditTextFrame, *rect, active, FALSE);
}

void UCheckbox::DrawListBoxFrame(const Rect* rect, Boolean active) {
    CheckboxThemePiece(kThemeListBoxFrame, *rect, active, FALSE);
}

void UCheckbox::DrawPlacard(const Rect* rect, Boolean active, Boolean pressed) {
    // A pressed placard is drawn as active even when the caller says it is not.
    CheckboxThemePiece(kThemePlacard, *rect, active || pressed, pressed);
}

void UCheckbox::EraseRectWithThemeBrush(const Rect* rect, SInt16 brush) {
    if (!gXGraphics) return;
    RGBColor color;
    // A brush without a colour erases nothing, and the port has not been touched yet.
    if (!GetThemeBrushColor(brush, &color)) return;
    CheckboxColorKeeper keep;
    // EraseRect fills with the port's background colour, so that is the colour to set.
    gXGraphics->RGBBackColor(&color);
    gXGraphics->EraseRect(rect);
}

void UCheckbox::DrawWindowHeaderString(const Rect* rect, const unsigned char* text, SInt16 justify) {
    if (!gXGraphics) return;
    XGraphics* port = gXGraphics;
    CheckboxColorKeeper keep;
    const SInt16 family = port->GetFontFamily(), size = port->GetFontSize(), style = port->GetFontStyle();
    const Point origin = XQtGraphics::PortOf(port)->GetOrigin();
    // The saved clip lives in a region of its own, which Restore both puts back and disposes of.
    RgnHandle clip = port->NewRgn();
    port->GetClip(clip);
    // Put back on every exit: the origin, the clip and the font.
    struct Restore {
        XGraphics* port;
        Point origin;
        RgnHandle clip;
        SInt16 family, size, style;
        ~Restore() {
            XQtGraphics::PortOf(port)->SetOrigin(origin.h, origin.v);
            port->SetClip(clip);
            port->DisposeRgn(clip);
            port->FontFamily(family);
            port->FontSize(size);
            port->FontStyle(style);
        }
    } restore{port, origin, clip, family, size, style};
    // Changing the origin renumbers the port's coordinates, so the box is moved by the same amount
    // to stay where it was on the screen. With an old origin of 11, a left edge of 20 becomes 20 +
    // 1 - 11 = 10, and 10 - 1 equals 20 - 11.
    XQtGraphics::PortOf(port)->SetOrigin(1, 1);
    Rect box = *rect;
    OffsetRect(&box, SInt16(1 - origin.h), SInt16(1 - origin.v));
    RGBColor background;
    // Leaving here is fine after the origin has changed, because Restore puts it back.
    if (!GetThemeBrushColor(kCheckboxHeaderBrush, &background)) return;
    // The pen position below is worked out for right-justified text only.
    XAssertText(justify == teJustRight, "justify == teJustRight");
    // Text wider than the box starts left of it, and the clip cuts off that part.
    port->ClipRect(&box);
    port->RGBBackColor(&background);
    port->EraseRect(&box);
    port->FontFamily(kCheckboxHeaderFont);
    port->FontSize(kCheckboxHeaderSize);
    port->FontStyle(0);
    port->TextMode(kCheckboxSrcOr);
    port->RGBForeColor(&UColor::kBlack);
    const SInt16 width = port->GetStringWidth(text);
    const SInt16 ascent = port->GetFontAscent(), descent = port->GetFontDescent();
    // The text ends at the right edge: with the edge at 200 and a width of 40 it starts at 160.
    // Vertically it is centred as in a bevel button: 0 to 20 with ascent 9 and descent 3 gives 26
    // / 2 = 13.
    port->MoveTo(SInt16(box.right - width), SInt16((box.top + box.bottom + ascent - descent) / 2));
    port->DrawString(text);
}

// ---------------------------------------------------------------------------
// Shadows

void UCheckbox::DrawShadowOut(const Rect* rect) {
    if (!gXGraphics) return;
    CheckboxColorKeeper keep;
    const Rect& r = *rect;
    // Light above and left with dark below and right makes the area look raised. In a box from 0
    // to 10 the light lines take row 0 and column 0 in full, corners included, and the dark ones
    // take column 9 from row 1 down and row 9 from 1 to 8, so no pixel is drawn twice.
    gXGraphics->RGBForeColor(&UColor::kGrayLightShadow);
    gXGraphics->MoveTo(r.left, r.top);
    gXGraphics->LineTo(SInt16(r.right - 1), r.top);
    gXGraphics->MoveTo(r.left, SInt16(r.top + 1));
    gXGraphics->LineTo(r.left, SInt16(r.bottom - 1));
    gXGraphics->RGBForeColor(&UColor::kGrayDarkShadow);
    gXGraphics->MoveTo(SInt16(r.right - 1), SInt16(r.top + 1));
    gXGraphics->LineTo(SInt16(r.right - 1), SInt16(r.bottom - 1));
    gXGraphics->MoveTo(SInt16(r.left + 1), SInt16(r.bottom - 1));
    gXGraphics->LineTo(SInt16(r.right - 2), SInt16(r.bottom - 1));
}

void UCheckbox::DrawShadowIn(const Rect* rect) {
    if (!gXGraphics) return;
    CheckboxColorKeeper keep;
    const Rect& r = *rect;
    // The colours change places for a sunken look, but the top right and bottom left corners stay
    // light: in a box from 0 to 10 the dark lines stop at 8, and the light ones cover column 9
    // from row 0 and all of row 9.
    gXGraphics->RGBForeColor(&UColor::kGrayDarkShadow);
    gXGraphics->MoveTo(r.left, r.top);
    gXGraphics->LineTo(SInt16(r.right - 2), r.top);
    gXGraphics->MoveTo(r.left, SInt16(r.top + 1));
    gXGraphics->LineTo(r.left, SInt16(r.bottom - 2));
    gXGraphics->RGBForeColor(&UColor::kGrayLightShadow);
    gXGraphics->MoveTo(SInt16(r.right - 1), r.top);
    gXGraphics->LineTo(SInt16(r.right - 1), SInt16(r.bottom - 2));
    gXGraphics->MoveTo(r.left, SInt16(r.bottom - 1));
    gXGraphics->LineTo(SInt16(r.right - 1), SInt16(r.bottom - 1));
}

// ---------------------------------------------------------------------------
// Icon images

void UCheckbox::DrawBlackAndWhiteIcon(Handle iconRes, Point where, SInt16 width, SInt16 height, Boolean inverted) {
    XAssertText(iconRes, "iconRes");
    if (!gXGraphics) return;
    CheckboxColorKeeper keep;
    if (inverted) {
        // Inverting is done with the colours alone: the foreground becomes the port's old
        // background and the background becomes black. The icon's bytes are not changed.
        gXGraphics->RGBForeColor(&keep.Back());
        gXGraphics->RGBBackColor(&UColor::kBlack);
    }
    gXGraphics->DrawBlackAndWhiteIcon(iconRes, where, width, height, FALSE, FALSE);
}

void UCheckbox::CalcBlackAndWhiteIconSize(Handle iconRes, SInt16* width, SInt16* height) {
    XAssertText(iconRes, "iconRes");
    UInt8 bits[256];
    CheckboxIconBytes(iconRes, bits);
    UInt32 columns = 0;
    SInt16 lastRow = 0;
    for (SInt16 row = 0; row < 32; ++row) {
        // The size is taken from the mask, which starts at byte 128, and not from the image.
        const UInt8* p = bits + 128 + 4 * row;
        const UInt32 mask = UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3];
        if (mask) lastRow = SInt16(row + 1);
        // Collects every column used by some row. A mask covering the top left 16 by 16 pixels
        // gives 0xFFFF0000, whose 16 low zero bits make the width 32 - 16 = 16, and a last row of
        // 16. Empty rows and columns above or left of the shape count in the size. An empty mask
        // gives 0 by 0, tested apart because __builtin_ctz has no defined result for 0.
        columns |= mask;
    }
    // The lowest set bit is the rightmost pixel: bit b is column 32 - b.
    *width = columns ? SInt16(32 - __builtin_ctz(columns)) : 0;
    *height = lastRow;
    XAssertText(*width >= 0 && *width <= 32, "*width >= 0 && *width <= 32");
    XAssertText(*height >= 0 && *height <= 32, "*height >= 0 && *height <= 32");
}

void UCheckbox::DrawPictureIcon(Handle pic, Point where, SInt16 width, SInt16 height, Boolean) {
    XAssertText(pic, "iconH");
    if (!gXGraphics) return;
    // The picture goes into a box of the size asked for, not its natural size. The unnamed last
    // argument has no effect here.
    const Rect box = {where.v, where.h, SInt16(where.v + height), SInt16(where.h + width)};
    SKHandleLock lock(pic);
    DrawThemeImageIcon(gXGraphics, box, *pic, XGetHandleSize(pic), kCheckboxMaxIconPixels, kThemeIconNormal);
}

void UCheckbox::CalcPictureIconSize(Handle pic, SInt16* width, SInt16* height) {
    XAssertText(pic, "iconH");
    Rect frame = {0, 0, 0, 0};
    {
        // The importer is declared after the lock, so it is destroyed first and never outlives the
        // locked data it was made from.
        SKHandleLock lock(pic);
        std::unique_ptr<XImageImporter> importer(XImageImporter::NewFromData(*pic, XGetHandleSize(pic)));
        importer->GetNaturalBounds(&frame);
    }
    *width = SInt16(frame.right - frame.left);
    *height = SInt16(frame.bottom - frame.top);
}

void UCheckbox::DrawQuickTimeIcon(XImageImporter* importer, Point where, SInt16 width, SInt16 height, Boolean) {
    const Rect box = {where.v, where.h, SInt16(where.v + height), SInt16(where.h + width)};
    // A missing importer is treated as error -50. Any error is only logged, so the caller does not
    // learn that nothing was drawn.
    const OSErr err = importer ? importer->Draw(gXGraphics, box) : OSErr(-50);
    if (err) gDebug->Printf("UCheckbox::DrawQuickTimeIcon err = %ld\r", SInt32(err));
}

void UCheckbox::CalcQuickTimeIconSize(XImageImporter* importer, SInt16* width, SInt16* height) {
    Rect bounds = {0, 0, 0, 0};
    const OSErr err = importer ? importer->GetNaturalBounds(&bounds) : OSErr(-50);
    // On failure the size is 10 by 10, so the caller still gets a size that is not empty.
    if (err) {
        gDebug->Printf("UCheckbox::CalcQuickTimeIconSize err = %ld\r", SInt32(err));
        *width = *height = 10;
        return;
    }
    *width = SInt16(bounds.right - bounds.left);
    *height = SInt16(bounds.bottom - bounds.top);
}
