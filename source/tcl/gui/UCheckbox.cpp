// Bevel buttons drawn by the framework, and the mouse tracking they use.
#include "UCheckbox.h"

#include "UCarbon.h"
#include "XCanvasWindow.h"
#include "XControls.h"
#include "XEventSource.h"
#include "XPointRect.h"
#include "XQtGraphics.h"
#include "XQtPort.h"

namespace {

const RGBColor kBevelDarkGray = {0x7000, 0x7000, 0x7000};

// The pop-up arrow: a small triangle pointing down in the 16 x 16 box.
void DrawBevelPopupArrow(const Rect& box) {
    const SInt16 h = SInt16(box.left + 4), v = SInt16(box.top + 6);
    for (SInt16 row = 0; row < 4; ++row) {
        gXGraphics->MoveTo(SInt16(h + row), SInt16(v + row));
        gXGraphics->LineTo(SInt16(h + 6 - row), SInt16(v + row));
    }
}

}  // namespace

void UCheckbox::DrawBevelButton(const Rect* rect, SInt16, Boolean active, Boolean pressed,
                                const unsigned char* title, BevelIcon, const RGBColor* fillColor, Boolean hasPopup) {
    if (!gXGraphics) return;
    XThemeControlInfo info;
    info.kind = kThemeBevelButton;
    info.bounds = *rect;
    info.active = active;
    info.pressed = pressed;
    DrawThemeControl(gXGraphics, info);
    RGBColor fore;
    gXGraphics->GetForeColor(&fore);
    if (hasPopup) DrawBevelPopupArrow(Rect{SInt16(rect->top + 6), SInt16(rect->right - 12), SInt16(rect->top + 22),
                                           SInt16(rect->right + 4)});
    if (title && title[0] > 0) {
        const SInt16 mode = gXGraphics->GetTextMode();
        gXGraphics->TextMode(1);  // srcOr
        if (!active) gXGraphics->RGBForeColor(&kBevelDarkGray);
        const SInt16 width = gXGraphics->GetStringWidth(title);
        const SInt16 ascent = gXGraphics->GetFontAscent(), descent = gXGraphics->GetFontDescent();
        const SInt16 h = hasPopup ? SInt16(rect->left + 6) : SInt16((rect->left + rect->right - width) / 2);
        gXGraphics->MoveTo(h, SInt16((rect->top + rect->bottom + ascent + descent) / 2 - descent));
        gXGraphics->DrawString(title);
        gXGraphics->TextMode(mode);
        gXGraphics->RGBForeColor(&fore);
    }
    if (fillColor) {
        Rect frame = *rect;
        InsetRect(&frame, 3, 3);
        gXGraphics->FrameRect(&frame);
        InsetRect(&frame, 1, 1);
        gXGraphics->RGBForeColor(fillColor);
        gXGraphics->PaintRect(&frame);
        gXGraphics->RGBForeColor(&fore);
    }
}

Boolean UCheckbox::TrackMouseDown(Point* point) {
    XEventSource* source = GetEventSource();
    XQueuedEvent up;
    const Boolean released = source->WaitNextEvent(EventMaskOf(mouseUp), &up, 1);
    const Point global = released ? up.event.where : source->GetMouse();
    WindowRef window = gXGraphics ? UCarbon::GetWindowFromPort(gXGraphics) : nullptr;
    const Rect content = window ? window->GetScreenBounds() : Rect{0, 0, 0, 0};
    const Point origin = gXGraphics ? XQtGraphics::PortOf(gXGraphics)->GetOrigin() : Point{0, 0};
    *point = Point{SInt16(global.v - content.top + origin.v), SInt16(global.h - content.left + origin.h)};
    return !released;
}

// Decided by where the button came up: the release's own point.
Boolean UCheckbox::TrackClickInBevelButton(const Rect* rect, SInt16 kind, const unsigned char* title,
                                           BevelIcon icon, const RGBColor* fillColor) {
    Boolean inside = TRUE;
    DrawBevelButton(rect, kind, TRUE, TRUE, title, icon, fillColor, FALSE);
    if (XGraphics* port = gXGraphics) UCarbon::QDFlushPortBuffer(port, nullptr);
    Point where;
    Boolean held = TRUE;
    while (held) {
        held = TrackMouseDown(&where);
        const Boolean now = PtInRect(where, rect);
        if (now != inside || !held) {
            inside = now;
            DrawBevelButton(rect, kind, TRUE, inside && held, title, icon, fillColor, FALSE);
            if (XGraphics* port = gXGraphics) UCarbon::QDFlushPortBuffer(port, nullptr);
        }
    }
    return inside;
}
