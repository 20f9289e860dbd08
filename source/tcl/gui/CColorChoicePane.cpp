// The colour swatch: drawing, the click and the picker.
#include "CColorChoicePane.h"

#include "CDLOGDialog.h"
#include "UCarbon.h"
#include "UCheckbox.h"
#include "XColorPicker.h"
#include "XPointRect.h"

namespace {

constexpr SInt16 kColorChoiceBevelKind = 8;
// QuickDraw's pen mode that clears what the pen covers (patBic).
constexpr SInt16 kColorChoiceClearMode = 11;

}  // namespace

void CColorChoicePane::IColorChoicePane(CView* enclosure, CBureaucrat* supervisor, SInt16 theWidth,
                                        SInt16 theHeight, SInt32 theHEncl, SInt32 theVEncl,
                                        SizingOption theHSizing, SizingOption theVSizing) {
    IPane(enclosure, supervisor, theWidth, theHeight, theHEncl, theVEncl, theHSizing, theVSizing);
    itsColor = RGBColor{0, 0, 0};
    wantsClicks = TRUE;
}

void CColorChoicePane::SetColor(const RGBColor* color) {
    // All three components must match for the early return, so a change in blue alone still stores
    // the colour and redraws.
    if (color->red == itsColor.red && color->green == itsColor.green && color->blue == itsColor.blue) return;
    itsColor = *color;
    Refresh();
}

void CColorChoicePane::Draw(Rect* area) {
    Rect r;
    FrameToQDR(&itsFrame, &r);
    UCheckbox::DrawBevelButton(&r, kColorChoiceBevelKind, TRUE, FALSE, nullptr, UCheckbox::kNoBevelIcon, &itsColor,
                               FALSE);
    CPane::Draw(area);
}

void CColorChoicePane::DoClick(Point, SInt16, UInt32) {
    Prepare();
    Rect r;
    FrameToQDR(&itsFrame, &r);
    // The kind, icon and colour are the ones Draw passes, so the button keeps its look while it is
    // tracked; change both calls together.
    if (UCheckbox::TrackClickInBevelButton(&r, kColorChoiceBevelKind, nullptr, UCheckbox::kNoBevelIcon, &itsColor))
        PickColor();
}

void CColorChoicePane::PickColor() {
    const RGBColor start = itsColor;
    // Starting from the present colour means that confirming without a change reaches SetColor
    // with an equal colour and redraws nothing. A cancelled picker leaves itsColor alone.
    RGBColor chosen = start;
    if (XColorPicker::GetColor(Point{-1, -1}, reinterpret_cast<const unsigned char*>(""), &start, &chosen))
        SetColor(&chosen);
}

Boolean CColorChoicePane::TrackMouseClick(const Rect* rect) {
    XGraphics* port = GetPort();
    Boolean framed = FALSE;
    // Framed in the pen's colour; cleared by the same lines in the
    // clearing mode.
    auto frame = [&](Boolean on) {
        // framed records what is on screen, so a mouse that stays on one side of the edge causes
        // no drawing. Without a port nothing is drawn, but tracking goes on and still gives an
        // answer.
        if (!port || on == framed) return;
        // The port's own pen mode is saved and put back after each frame, so the clearing mode
        // does not leak into later drawing.
        const SInt16 mode = port->GetPenMode();
        if (!on) port->PenMode(kColorChoiceClearMode);
        port->FrameRect(rect);
        port->PenMode(mode);
        framed = on;
        // The loop below holds control until the release, so the buffer is flushed here to make
        // the frame appear at once.
        UCarbon::QDFlushPortBuffer(port, nullptr);
    };
    Prepare();
    Point where;
    Boolean inside = FALSE;
    for (Boolean held = TRUE; held;) {
        held = UCheckbox::TrackMouseDown(&where);
        inside = PtInRect(where, rect);
        // On the pass that sees the release, held is false, so the frame is cleared even with the
        // mouse inside; inside itself keeps the answer.
        frame(held && inside);
    }
    frame(FALSE);
    return inside;
}

CPane* CColorChoicePane::MakeDialogItem(CDLOGDialog* dialog, const DialogItemPlace& place,
                                        const UDialogItems::Overloaded&) {
    return New<CColorChoicePane>([&](CColorChoicePane* pane) {
        pane->IColorChoicePane(place.enclosure, dialog, place.width, place.height, place.left, place.top,
                               sizingFollowLeft, sizingFollowTop);
    });
}

namespace {

// The constant exists for its initialiser, which registers the item during static initialisation,
// before a dialog can ask for it by name.
const bool gColorChoicePaneItemRegistered = [] {
    CDLOGDialog::RegisterNamedItem("ColorChoicePane", &CColorChoicePane::MakeDialogItem);
    return true;
}();

}  // namespace
