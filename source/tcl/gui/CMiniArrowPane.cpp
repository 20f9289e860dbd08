/*
 * Draws two triangles in a rounded frame and turns a click on either half into a command for the
 * supervisor. Drawing and clicking build their triangles from the same box, so the pressed image
 * lands exactly on the outline drawn before. DoClick picks the half, TrackMouseClick follows the
 * mouse in a loop of its own and repaints through ShowTriangle, and the command goes out only
 * after the arrow is back to its outline.
 */
#include "CMiniArrowPane.h"

#include "CDLOGDialog.h"
#include "CWindow.h"
#include "UCarbon.h"
#include "XPlatform.h"
#include "XPointRect.h"

void CMiniArrowPane::IMiniArrowPane(CView* enclosure, CBureaucrat* supervisor, SInt16 theWidth, SInt16 theHeight,
                                    SInt32 theHEncl, SInt32 theVEncl, SizingOption theHSizing,
                                    SizingOption theVSizing) {
    IPane(enclosure, supervisor, theWidth, theHeight, theHEncl, theVEncl, theHSizing, theVSizing);
    wantsClicks = TRUE;
    upCmd = 0;
    downCmd = 0;
}

CPane* CMiniArrowPane::MakeDialogItem(CDLOGDialog* dialog, const DialogItemPlace& place,
                                      const UDialogItems::Overloaded&) {
    return New<CMiniArrowPane>([&](CMiniArrowPane* arrows) {
        arrows->IMiniArrowPane(place.enclosure, dialog, place.width, place.height, place.left, place.top,
                               sizingFollowLeft, sizingFollowTop);
    });
}

namespace {

// The constant exists only to make the registration run during static initialisation.
const bool gMiniArrowItemRegistered = [] {
    CDLOGDialog::RegisterNamedItem("MiniArrowPane", &CMiniArrowPane::MakeDialogItem);
    return true;
}();

}  // namespace

void CMiniArrowPane::SetClickCmds(SInt32 up, SInt32 down) {
    upCmd = up;
    downCmd = down;
}

// ---------------------------------------------------------------------------
// The box and its arrows

void CMiniArrowPane::GetBoxRect(Rect* box) {
    FrameToQDR(&itsFrame, box);
    box->right = SInt16(box->right - 1);
}

// The base lies as far below the tip as it reaches to each side, which gives 45 degree edges. A
// box with top 0, left 0, right 12 has its middle at 6, the tip at v 2 and the base at v 6 from h
// 2 to h 10.
PolyHandle CMiniArrowPane::NewUpTriangle(const Rect* box) {
    const SInt16 middle = SInt16((box->left + box->right) / 2);
    const SInt16 base = SInt16(box->top + 2 + middle - box->left - 2);
    const Point corners[3] = {{SInt16(box->top + 2), middle},
                              {base, SInt16(box->left + 2)},
                              {base, SInt16(box->right - 2)}};
    PolyHandle triangle = UGraphics::NewPolygon(corners, 3);
    if (!triangle) XThrow(kErrMemFull);
    return triangle;
}

// Mirrors the up arrow from the bottom edge: with bottom 20, left 0 and right 12 the tip is at v
// 17 and the base at v 13.
PolyHandle CMiniArrowPane::NewDownTriangle(const Rect* box) {
    const SInt16 middle = SInt16((box->left + box->right) / 2);
    const SInt16 base = SInt16(box->bottom - 3 - (middle - box->left - 2));
    const Point corners[3] = {{SInt16(box->bottom - 3), middle},
                              {base, SInt16(box->right - 2)},
                              {base, SInt16(box->left + 2)}};
    PolyHandle triangle = UGraphics::NewPolygon(corners, 3);
    if (!triangle) XThrow(kErrMemFull);
    return triangle;
}

namespace {

// Kills a triangle when the scope ends, an exception included.
struct MiniArrowTriangle {
    PolyHandle poly;
    ~MiniArrowTriangle() { UGraphics::KillPoly(poly); }
};

}  // namespace

void CMiniArrowPane::Draw(Rect*) {
    Rect box;
    GetBoxRect(&box);
    UGraphics::FrameRoundRect(&box, 8, 8);
    MiniArrowTriangle up{NewUpTriangle(&box)};
    MiniArrowTriangle down{NewDownTriangle(&box)};
    UGraphics::FramePoly(up.poly);
    UGraphics::FramePoly(down.poly);
}

void CMiniArrowPane::ShowTriangle(PolyHandle triangle, Boolean pressed) {
    // Tracking calls this outside an update, so the pane has to make its own port and coordinates
    // current first.
    Prepare();
    if (!gXGraphics) return;
    if (pressed) {
        UGraphics::PaintPoly(triangle);
        UGraphics::FramePoly(triangle);
    } else {
        UGraphics::ErasePoly(triangle);
        UGraphics::FramePoly(triangle);
    }
    // The tracking loop does not return to the main loop while the button is down, so the change
    // is pushed to the screen here.
    if (XGraphics* port = GetPort()) UCarbon::QDFlushPortBuffer(port, nullptr);
}

// ---------------------------------------------------------------------------
// Clicks

Point CMiniArrowPane::WindowToDrawing(Point where) {
    SInt32 dh = 0, dv = 0;
    GetOrigin(&dh, &dv);
    return Point{SInt16(where.v + dv), SInt16(where.h + dh)};
}

Boolean CMiniArrowPane::TrackMouseClick(const Rect* half, PolyHandle triangle, SInt32) {
    Point where = {0, 0};
    Boolean inside = TRUE;
    ShowTriangle(triangle, TRUE);
    if (itsWindow) {
        Boolean held = TRUE;
        while (held) {
            held = itsWindow->TrackMouseLocation(&where);
            // Also runs for the pass in which the button came up, so the release point itself
            // decides the result.
            const Boolean nowInside = PtInRect(WindowToDrawing(where), half);
            // Repaints only when the mouse crosses the edge of the half, not on each pass.
            if (nowInside != inside) {
                inside = nowInside;
                ShowTriangle(triangle, inside);
            }
        }
    }
    // A release outside needs no repaint, as the loop drew the outline when the mouse left.
    if (inside) ShowTriangle(triangle, FALSE);
    return inside;
}

void CMiniArrowPane::DoClick(Point point, SInt16, UInt32) {
    Rect box;
    GetBoxRect(&box);
    // With top 0 and bottom 21 the middle is 10: a press at v 9 is up, one at v 10 is down.
    const SInt16 middle = SInt16((box.top + box.bottom) / 2);
    const Boolean up = point.v < middle;
    Rect half = box;
    if (up)
        half.bottom = middle;
    else
        half.top = middle;
    const SInt32 command = up ? upCmd : downCmd;
    MiniArrowTriangle triangle{up ? NewUpTriangle(&box) : NewDownTriangle(&box)};
    // Tracking comes first in the test, so an arrow with command 0 still reacts to the mouse and
    // merely sends nothing.
    if (TrackMouseClick(&half, triangle.poly, command) && command != 0 && itsSupervisor)
        itsSupervisor->DoCommand(command);
}
