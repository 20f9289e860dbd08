#include "CProgressBar.h"

#include <algorithm>

#include "CDLOGDialog.h"
#include "CWindow.h"
#include "UCarbon.h"
#include "XGraphics.h"

void CProgressBar::IProgressBar(CView* enclosure, CBureaucrat* supervisor, SInt16 theWidth, SInt16 theHeight,
                                SInt32 left, SInt32 top, SizingOption theHSizing, SizingOption theVSizing) {
    INewControl(kProgressBarProc, theWidth, theHeight, left, top, TRUE, enclosure, supervisor);
    wantsClicks = FALSE;
    itsScale = RProgressScale();
    itsPhase = 0;
    macControl->title.clear();
    macControl->minimum = itsScale.controlMin;
    macControl->maximum = itsScale.controlMax;
    macControl->value = itsScale.controlValue;
    SetSizing(theHSizing, theVSizing);
}

// ---------------------------------------------------------------------------
// The dialog item "@ProgressBar": a bar at the item's place, following the
// top left of its enclosure, its supervisor the dialog.

CPane* CProgressBar::MakeDialogItem(CDLOGDialog* dialog, const DialogItemPlace& place,
                                    const UDialogItems::Overloaded&) {
    return New<CProgressBar>([&](CProgressBar* bar) {
        bar->IProgressBar(place.enclosure, dialog, place.width, place.height, place.left, place.top, sizingFollowLeft,
                          sizingFollowTop);
    });
}

namespace {

const bool gProgressBarItemRegistered = [] {
    CDLOGDialog::RegisterNamedItem("ProgressBar", &CProgressBar::MakeDialogItem);
    return true;
}();

}  // namespace

// ---------------------------------------------------------------------------
// The numbers

void CProgressBar::SetMinMaxValues(SInt32 min, SInt32 max) {
    itsScale.SetMinMaxValues(min, max);
    ShowScale();
}

void CProgressBar::SetCurrentValue(SInt32 value) {
    itsScale.SetCurrentValue(value);
    ShowScale();
}

// A long task steps the bar thousands of times: it is drawn again only
// once its filled part has moved by a quarter of a pixel and a frame's
// time has passed since it was last drawn so, and when full. A step not
// drawn leaves the bar as last drawn, a frame behind at most, until a
// later step draws it.
void CProgressBar::DeltaCurrentValue(SInt32 delta) {
    if (!itsScale.DeltaCurrentValue(delta)) {
        Idle();
        return;
    }
    if (itsScale.IsDone() ||
        (FilledQuarters() != itsDrawnQuarters && itsDrawPace.Due(RStepPace::kDrawTicks))) {
        ShowScale();
        return;
    }
    macControl->value = itsScale.controlValue;
}

SInt32 CProgressBar::FilledQuarters() const {
    const SInt64 span = SInt64(itsScale.controlMax) - itsScale.controlMin;
    if (span <= 0) return 0;
    const SInt64 width = std::max<SInt64>(1, itsAperture.right - itsAperture.left);
    return SInt32((SInt64(itsScale.controlValue) - itsScale.controlMin) * 4 * width / span);
}

void CProgressBar::SetIndeterminate(Boolean indeterminate) {
    if (itsScale.indeterminate == (indeterminate != FALSE)) return;
    itsScale.indeterminate = indeterminate != FALSE;
    ShowScale();
}

void CProgressBar::Idle() {
    if (!itsScale.indeterminate) return;
    ++itsPhase;
    ShowScale();
}

void CProgressBar::Dawdle(SInt32* maxSleep) {
    if (!itsScale.indeterminate) return;
    *maxSleep = std::min(*maxSleep, SInt32(kIdleTicks));
    Idle();
}

// ---------------------------------------------------------------------------
// Drawing

void CProgressBar::ShowScale() {
    XAssertText(macControl, "macControl");
    macControl->minimum = itsScale.controlMin;
    macControl->maximum = itsScale.controlMax;
    macControl->value = itsScale.controlValue;
    itsDrawnQuarters = FilledQuarters();
    if (!itsWindow || !ReallyVisible()) return;
    Rect area;
    FrameToWindR(&itsAperture, &area);
    DrawAll(&area);
    itsWindow->ValidRect(&area);
    if (XGraphics* port = GetPort()) UCarbon::QDFlushPortBuffer(port, nullptr);
}

void CProgressBar::DrawControl() {
    XThemeControlInfo info;
    info.kind = kThemeProgressBar;
    info.bounds = macControl->bounds;
    info.active = macControl->hilite != kInactiveHilite && active;
    info.value = macControl->value;
    info.minimum = macControl->minimum;
    info.maximum = macControl->maximum;
    info.indeterminate = itsScale.indeterminate;
    info.phase = itsPhase;
    DrawThemeControl(gXGraphics, info);
}
