// The grow box.
#include "CSizeBox.h"

#include <algorithm>

#include "CSwitchboard.h"
#include "CWindow.h"
#include "RCursor.h"
#include "UColor.h"
#include "XCanvasWindow.h"
#include "XPointRect.h"
#include "XRegion.h"

namespace {
const RGBColor kBoxBlack = {0, 0, 0};
const RGBColor kMarkColor = {0x7777, 0x7777, 0x7777};
}  // namespace

void CSizeBox::ISizeBox(CView* enclosure, CBureaucrat* supervisor) {
    LongRect frame = {0, 0, 0, 0};
    if (enclosure) enclosure->GetFrame(&frame);
    IPane(enclosure, supervisor, kSize, kSize, frame.right - kSize, frame.bottom - kSize, sizingFollowRight,
          sizingFollowBottom);
    wantsClicks = TRUE;
}

void CSizeBox::Draw(Rect*) {
    if (!gXGraphics) return;
    Rect r;
    LongToQDRect(&itsFrame, &r);
    gXGraphics->PenNormal();
    gXGraphics->RGBBackColor(&UColor::kWhite);
    gXGraphics->EraseRect(&r);
    gXGraphics->RGBForeColor(&kBoxBlack);
    gXGraphics->FrameRect(&r);
    if (!IsActive()) return;
    // Three diagonal ridges toward the corner.
    gXGraphics->RGBForeColor(&kMarkColor);
    for (SInt16 i = 4; i <= 12; i += 4) {
        gXGraphics->MoveTo(SInt16(r.right - 2), SInt16(r.bottom - 2 - i));
        gXGraphics->LineTo(SInt16(r.right - 2 - i), SInt16(r.bottom - 2));
    }
    gXGraphics->RGBForeColor(&kBoxBlack);
}

void CSizeBox::Activate() {
    if (active) return;
    CPane::Activate();
    Refresh();
}

void CSizeBox::Deactivate() {
    if (!active) return;
    active = FALSE;
    cPreparedView = nullptr;
    if (!ReallyVisible()) return;
    Rect area;
    FrameToWindR(&itsAperture, &area);
    DrawAll(&area);
    if (itsWindow) itsWindow->ValidRect(&area);
}

void CSizeBox::AdjustCursor(Point, RgnHandle mouseRgn) {
    RCursor::SetArrowCursor();
    if (!mouseRgn) return;
    Rect global;
    FrameToGlobalR(&itsAperture, &global);
    RectRgn(mouseRgn, &global);
}

void CSizeBox::DoClick(Point, SInt16, UInt32) {
    CWindow* window = itsWindow;
    if (!window) return;
    Rect content;
    window->GetContentRect(&content);
    // The press in window coordinates (the content's top-left stays put
    // while the window grows), and how far the corner lies from it.
    Point press = gCurrentEvent.where;
    press.h = SInt16(press.h - content.left);
    press.v = SInt16(press.v - content.top);
    const SInt16 dh = SInt16(content.right - content.left - press.h);
    const SInt16 dv = SInt16(content.bottom - content.top - press.v);
    Point where = press;
    // The box may be held for as long as the user likes: idle turns go on
    // meanwhile, as while a bar menu is open, so the maps are polled and
    // the servers served. One of them may close the window, and this box
    // with it: the canvas's number, never used again, tells.
    auto* canvas = static_cast<XCanvasWindow*>(window->GetWindowPtr());
    const UInt32 number = canvas ? canvas->GetNumber() : 0;
    SKIdleAllowed idle;
    Boolean held = TRUE;
    while (held && itsWindow == window) {
        held = window->TrackMouseLocation(&where);
        if (canvas && XCanvasWindow::FromNumber(number) != canvas) return;
        const SInt16 width = SInt16(std::clamp<SInt32>(SInt32(where.h) + dh, 1, 32767));
        const SInt16 height = SInt16(std::clamp<SInt32>(SInt32(where.v) + dv, 1, 32767));
        Rect now;
        window->GetContentRect(&now);
        if (width != now.right - now.left || height != now.bottom - now.top) window->ChangeSize(width, height, FALSE);
    }
}
