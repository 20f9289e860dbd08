// Group borders: where the title breaks the frame, and the etched frame.
#include "CGenericDlogBorder.h"

#include <algorithm>
#include <climits>

#include "XGraphics.h"

// A title edge of -1 is the mark Draw reads as not yet located, so the search waits for the first
// draw and also sees siblings added after the border.
void CGenericDlogBorder::IGenericDlogBorder(CView* enclosure, CBureaucrat* supervisor, SInt16 theWidth,
                                            SInt16 theHeight, SInt32 left, SInt32 top, SizingOption theHSizing,
                                            SizingOption theVSizing) {
    IPane(enclosure, supervisor, theWidth, theHeight, left, top, theHSizing, theVSizing);
    wantsClicks = TRUE;
    itsTitleLeft = -1;
    itsTitleRight = -1;
    itsBorderVisible = TRUE;
}

void CGenericDlogBorder::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    CPane::IViewTemp(enclosure, supervisor, viewData);
    itsTitleLeft = -1;
    itsTitleRight = -1;
    itsBorderVisible = TRUE;
}

void CGenericDlogBorder::SetBorderVisible(Boolean on) {
    if (itsBorderVisible == on) return;
    itsBorderVisible = on;
    Refresh();
}

// Both edges go to 0 first, so an untitled border, or one without an enclosure, passes Draw's test
// for a negative left edge and is not searched again.
void CGenericDlogBorder::LocateTitle() {
    itsTitleLeft = 0;
    itsTitleRight = 0;
    if (!itsEnclosure) return;
    SInt32 left = INT32_MAX, right = INT32_MIN;
    for (CView* view : itsEnclosure->GetSubviews()) {
        auto* pane = dynamic_cast<CPane*>(view);
        if (!pane || pane == this) continue;
        SInt16 w = 0, h = 0;
        pane->GetLengths(&w, &h);
        const SInt32 top = pane->GetVEncl(), paneLeft = pane->GetHEncl();
        // A title placed at 10 and 16 high crosses a border placed at 18, since 10 <= 18 < 26.
        if (!(top <= vEncl && vEncl < top + h)) continue;
        if (!(paneLeft >= hEncl && paneLeft + w < hEncl + width)) continue;
        left = std::min(left, paneLeft);
        right = std::max(right, paneLeft + w);
    }
    // The starting values are still in reverse order when no sibling matched, so the edges stay 0,
    // 0.
    if (left > right) return;
    // Local coordinates: the frame's left is the border's place.
    itsTitleLeft = SInt16(itsFrame.left + (left - hEncl) - 2);
    // With the border at 20, the frame's left at 0 and a title from 30 to 90, the gap runs from 8
    // to 72.
    itsTitleRight = SInt16(itsFrame.left + (right - hEncl) + 2);
}

void CGenericDlogBorder::Draw(Rect*) {
    if (!itsBorderVisible || !gXGraphics) return;
    if (itsTitleLeft < 0) LocateTitle();
    RGBColor fore, back;
    gXGraphics->GetForeColor(&fore);
    gXGraphics->GetBackColor(&back);
    // The grey between the colours the pane draws with.
    const RGBColor grey = {UInt16((UInt32(fore.red) + back.red) / 2), UInt16((UInt32(fore.green) + back.green) / 2),
                           UInt16((UInt32(fore.blue) + back.blue) / 2)};
    gXGraphics->PenNormal();
    gXGraphics->RGBForeColor(&grey);
    DrawDlogBorder(DlogBorder{SInt16(itsFrame.top), SInt16(itsFrame.left), SInt16(itsFrame.bottom),
                              SInt16(itsFrame.right), itsTitleLeft, itsTitleRight});
    gXGraphics->RGBForeColor(&fore);
}

void CGenericDlogBorder::DrawDlogBorder(const DlogBorder& b) {
    XGraphics* g = gXGraphics;
    // The height is tested first, so a frame small both ways becomes a line along its top.
    if (b.bottom - b.top <= 9) {
        g->MoveTo(b.left, b.top);
        g->LineTo(b.right, b.top);
        return;
    }
    if (b.right - b.left <= 9) {
        g->MoveTo(b.left, b.top);
        g->LineTo(b.left, b.bottom);
        return;
    }
    RGBColor pen;
    g->GetForeColor(&pen);
    // One path, clockwise from the right of the title round to its left, leaves the gap undrawn.
    // With the gap at 0, 0 and the frame's left at 0, it starts and ends at the top left corner
    // and closes the top edge.
    g->MoveTo(b.titleRight, b.top);
    g->LineTo(SInt16(b.right - 2), b.top);
    g->LineTo(SInt16(b.right - 2), SInt16(b.bottom - 2));
    g->LineTo(b.left, SInt16(b.bottom - 2));
    g->LineTo(b.left, b.top);
    g->LineTo(b.titleLeft, b.top);
    const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
    // The white lines lie one pixel below or to the right of the first ones, which gives the
    // etched look; they keep the same gap.
    g->RGBForeColor(&white);
    g->MoveTo(b.titleRight, SInt16(b.top + 1));
    g->LineTo(SInt16(b.right - 3), SInt16(b.top + 1));
    g->MoveTo(SInt16(b.right - 1), b.top);
    g->LineTo(SInt16(b.right - 1), SInt16(b.bottom - 1));
    g->LineTo(b.left, SInt16(b.bottom - 1));
    g->MoveTo(b.titleLeft, SInt16(b.top + 1));
    g->LineTo(SInt16(b.left + 1), SInt16(b.top + 1));
    g->LineTo(SInt16(b.left + 1), SInt16(b.bottom - 3));
    g->RGBForeColor(&pen);
}
