// Controls: the pane's side of a control record, and the tracking of the
// mouse in it.
#include "CControl.h"

#include <algorithm>

#include "CWindow.h"
#include "UResource.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XPointRect.h"
#include "XQtGraphics.h"
#include "XQtPort.h"

namespace {

enum : SInt32 { kValueChanged = 3, kClickStarted = 4 };

// How far the clip reaches past the aperture, so that a control's focus
// ring and default outline draw.
constexpr SInt16 kClipMargin = 5;

// Where a control template keeps its visible flag.
constexpr size_t kControlTemplateVisible = 10;

}  // namespace

// ---------------------------------------------------------------------------
// Construction from a template

void CControl::IControl(SInt16 resID, CView* enclosure, CBureaucrat* supervisor) {
    // The pane starts with no size because its place comes from the template. IPane has to run
    // before the record is made, since the record's window is found through the pane's port.
    IPane(enclosure, supervisor, 0, 0, 0, 0, sizingSticky, sizingSticky);
    InitPaneMembers();
    cPreparedView = nullptr;
    Boolean isVisible = FALSE;
    InitControlResource(resID, &isVisible);
    const Rect& bounds = macControl->bounds;
    SInt32 oh = 0, ov = 0;
    // The template's bounds are window coordinates, so the enclosure's origin is added to get the
    // pane's place in it: a left edge of 100 with an origin of -80 gives hEncl 20.
    if (itsEnclosure) itsEnclosure->GetOrigin(&oh, &ov);
    width = SInt16(bounds.right - bounds.left);
    height = SInt16(bounds.bottom - bounds.top);
    hEncl = bounds.left + oh;
    vEncl = bounds.top + ov;
    CalcFrame();
    CalcAperture();
    // Show returns early on a visible pane and writes to the control record, so it works here
    // because InitPaneMembers cleared visible and the record already exists.
    if (isVisible) Show();
}

void CControl::InitPaneMembers() {
    visible = FALSE;
    wantsClicks = TRUE;
    hSizing = sizingSticky;
    vSizing = sizingSticky;
    printClip = printClipFrame;
    undimmed = FALSE;
}

void CControl::InitControlResource(SInt16 resID, Boolean* isVisible) {
    Handle copy = UResource::GetMutableControlResource(resID);
    try {
        MakeControlFromTemplate(copy, isVisible);
    } catch (...) {
        UResource::ReleaseMutableResource(copy);
        throw;
    }
    UResource::ReleaseMutableResource(copy);
}

// The template is file data: the decoder checks every field against the
// handle before it is read.
void CControl::MakeControlFromTemplate(Handle controlTemplate, Boolean* isVisible) {
    // The fields are decoded before the byte is cleared, so fields.visible still holds what the
    // template asked for. The byte's offset follows from the layout: 8 bytes of bounds and 2 of
    // value put it at 10.
    UDialogResource::Control fields;
    if (!controlTemplate ||
        !UDialogResource::DecodeControl(*controlTemplate, size_t(XGetHandleSize(controlTemplate)), &fields))
        XThrowException(kErrParam, XSOURCE_FILE, __LINE__);
    // The copy keeps the flag cleared: the control is made hidden and
    // shown once the pane is in place.
    reinterpret_cast<UInt8*>(*controlTemplate)[kControlTemplateVisible] = 0;
    *isVisible = fields.visible;
    MakeControl(fields);
}

void CControl::MakeControl(const UDialogResource::Control& fields) {
    const Rect& bounds = fields.bounds;
    // Checked before the record is allocated. Equal edges pass, so an empty rectangle is accepted.
    if (bounds.right < bounds.left || bounds.bottom < bounds.top) XThrowException(kErrParam, XSOURCE_FILE, __LINE__);
    XGraphics* port = GetPort();
    // A pane without a port still gets a record, made with a null window.
    XQtPort* qtPort = port ? XQtGraphics::PortOf(port) : nullptr;
    macControl = NewControl(qtPort ? qtPort->GetWindow() : nullptr, bounds, FALSE);
    XThrowIfNULL(macControl);
    macControl->value = fields.value;
    macControl->maximum = fields.max;
    macControl->minimum = fields.min;
    macControl->kind = fields.procID;
    macControl->reference = reinterpret_cast<void*>(uintptr_t(fields.refCon));
    macControl->title = fields.title;
}

// ---------------------------------------------------------------------------
// Construction

void CControl::INewControl(SInt16 kind, SInt16 theWidth, SInt16 theHeight, SInt32 theHEncl, SInt32 theVEncl,
                           Boolean isVisible, CView* enclosure, CBureaucrat* supervisor) {
    IPane(enclosure, supervisor, theWidth, theHeight, theHEncl, theVEncl, sizingSticky, sizingSticky);
    undimmed = FALSE;
    wantsClicks = TRUE;
    visible = isVisible;
    XGraphics* port = GetPort();
    XQtPort* qtPort = port ? XQtGraphics::PortOf(port) : nullptr;
    Rect bounds;
    FrameToWindR(&itsFrame, &bounds);
    // The frame is already known here, so the record is made with its final visibility and no call
    // to Show. The pane's visible flag and the record's must agree, because Show and Hide return
    // early on the pane's flag alone.
    macControl = NewControl(qtPort ? qtPort->GetWindow() : nullptr, bounds, isVisible);
    XThrowIfNULL(macControl);
    macControl->kind = kind;
    macControl->value = 0;
    macControl->minimum = 0;
    macControl->maximum = 1;
    macControl->reference = nullptr;
    cPreparedView = nullptr;
}

void CControl::Dispose() {
    // The test lets a pane be disposed when its initialiser failed before making a record.
    // Clearing the pointer afterwards is what turns later calls into assertion failures.
    if (macControl) DisposeControl(macControl);
    macControl = nullptr;
    CPane::Dispose();
}

// ---------------------------------------------------------------------------
// Value range

void CControl::SetValue(SInt16 value) {
    XAssertText(macControl, "macControl");
    Prepare();
    // std::clamp needs its lower bound not to exceed its upper one, so a maximum below the minimum
    // is treated as equal to it: with minimum 5 and maximum 2, every value becomes 5.
    SInt16 pinned = std::clamp(value, macControl->minimum, std::max(macControl->minimum, macControl->maximum));
    if (pinned != macControl->value) {
        macControl->value = pinned;
        Refresh();
    }
    // Sent even when the value did not change, and with the pinned value: 9 in a range of 0 to 1
    // is reported as 1. The pointer is to a local, so a listener must read it during the call.
    BroadcastChange(kValueChanged, &pinned);
}

SInt16 CControl::GetValue() {
    XAssertText(macControl, "macControl");
    return macControl->value;
}

void CControl::SetMaxValue(SInt16 value) {
    XAssertText(macControl, "macControl");
    Prepare();
    macControl->maximum = value;
    // The value follows the new limit down without a broadcast: lowering the maximum from 100 to
    // 50 turns a value of 80 into 50, and listeners are not told.
    macControl->value = std::clamp(macControl->value, macControl->minimum, std::max(macControl->minimum, value));
    Refresh();
}

SInt16 CControl::GetMaxValue() {
    XAssertText(macControl, "macControl");
    return macControl->maximum;
}

void CControl::SetMinValue(SInt16 value) {
    XAssertText(macControl, "macControl");
    Prepare();
    macControl->minimum = value;
    macControl->value = std::clamp(macControl->value, value, std::max(value, macControl->maximum));
    Refresh();
}

SInt16 CControl::GetMinValue() {
    XAssertText(macControl, "macControl");
    return macControl->minimum;
}

void CControl::SetTitle(const unsigned char* title) {
    XAssertText(macControl, "macControl");
    Prepare();
    // The first byte is the length, so the text begins one byte later and may be empty or contain
    // zero bytes.
    std::string text(reinterpret_cast<const char*>(title + 1), title[0]);
    if (text == macControl->title) return;
    macControl->title = std::move(text);
    Refresh();
}

void CControl::GetTitle(unsigned char* title) {
    XAssertText(macControl, "macControl");
    // The record's title is a std::string and can be longer than a length byte can express. The
    // caller's buffer needs up to 256 bytes, the length included.
    const size_t length = std::min<size_t>(macControl->title.size(), 255);
    title[0] = UInt8(length);
    std::copy_n(macControl->title.data(), length, title + 1);
}

void CControl::GetControlData(SInt16 part, UInt32 tag, void* buffer, SInt32* ioSize) {
    XAssertText(macControl, "macControl");
    XAssertText(ioSize != nullptr, "ioSize != NULL");
    XAssertText(buffer != nullptr, "ioBuffer != NULL");
    XAssertText(*ioSize > 0, "*ioSize > 0");
    SInt32 actual = 0;
    // The size on entry is the buffer's capacity. A failure throws before *ioSize is written, so
    // the caller's value stays as it was.
    OSErr err = ::GetControlData(macControl, part, tag, *ioSize, buffer, &actual);
    if (err != 0) XThrowException(err, XSOURCE_FILE, __LINE__);
    *ioSize = actual;
}

void CControl::SetControlData(SInt16 part, UInt32 tag, const void* buffer, SInt32 size) {
    XAssertText(macControl, "macControl");
    OSErr err = ::SetControlData(macControl, part, tag, size, buffer);
    if (err != 0) XThrowException(err, XSOURCE_FILE, __LINE__);
    Refresh();
}

void CControl::SetControlFontStyle(const ControlFontStyleRec* style) {
    XAssertText(macControl, "macControl");
    OSErr err = ::SetControlFontStyle(macControl, style);
    if (err != 0) XThrowException(err, XSOURCE_FILE, __LINE__);
    Refresh();
}

void CControl::SetActionProc(ControlActionProc proc) {
    XAssertText(macControl, "macControl");
    macControl->action = proc;
}

void CControl::GetControlBounds(Rect* bounds) {
    XAssertText(macControl, "macControl");
    *bounds = macControl->bounds;
}

// ---------------------------------------------------------------------------
// Drawing

void CControl::Prepare() {
    if (!TakePort()) return;
    // The record's bounds are window coordinates, so the origin has to be 0,0 for the control to
    // land in its place. The negative inset grows the clip: an aperture from 10 to 50 is clipped
    // from 5 to 55.
    gXGraphics->SetOrigin(0, 0);
    Rect clip;
    FrameToWindR(&itsAperture, &clip);
    InsetRect(&clip, -kClipMargin, -kClipMargin);
    gXGraphics->ClipRect(&clip);
}

// The area is in window coordinates, which are the control's drawing
// coordinates.
void CControl::DrawAll(Rect* area) {
    Prepare();
    if (!gXGraphics) return;
    // On screen the clip is narrowed to the part of the aperture inside the area; in printing the
    // clip from Prepare stands. The overlap is tested before the margin is added, so an area that
    // touches only the margin draws nothing.
    if (!printing) {
        Rect clip;
        FrameToWindR(&itsAperture, &clip);
        if (!SectRect(&clip, area, &clip)) return;
        InsetRect(&clip, -kClipMargin, -kClipMargin);
        gXGraphics->ClipRect(&clip);
        // The port now has the narrowed clip and not the one Prepare sets, so this view no longer
        // counts as prepared.
        cPreparedView = nullptr;
    }
    Draw(area);
}

void CControl::Draw(Rect*) {
    if (macControl && macControl->visible) DrawControl();
}

void CControl::DrawControl() {
    if (DrawThemeKind()) return;
    gXGraphics->PenNormal();
    gXGraphics->FrameRect(&macControl->bounds);
}

Boolean CControl::DrawThemeKind() {
    XThemeControlInfo info;
    // Masking out the window font bit lets both forms of a kind share a case: 9 becomes 1, a check
    // box, and 376 becomes 368, a push button.
    switch (macControl->kind & ~kUseWindowFont) {
        case kPushButtonKind:
        case kThemePushButtonKind:
            info.kind = kThemePushButton;
            break;
        case kCheckBoxKind:
        case kThemeCheckBoxKind:
            info.kind = kThemeCheckBox;
            break;
        case kRadioButtonKind:
        case kThemeRadioButtonKind:
            info.kind = kThemeRadioButton;
            break;
        default:
            return FALSE;
    }
    info.bounds = macControl->bounds;
    info.title = macControl->title;
    info.active = macControl->hilite != kInactiveHilite && active;
    // A highlight from 1 to 128 is a pressed button part. 129 and up are indicators, and 255 means
    // inactive, so neither draws as pressed.
    info.pressed = macControl->hilite > 0 && macControl->hilite <= 128;
    info.isDefault = macControl->isDefault;
    info.value = macControl->value;
    // The system font unless the kind asks for the window's, or the font
    // style record names one.
    const SInt16 family = gXGraphics->GetFontFamily(), size = gXGraphics->GetFontSize(),
                 face = gXGraphics->GetFontStyle();
    if (!(macControl->kind & kUseWindowFont)) {
        gXGraphics->FontFamily(0);
        gXGraphics->FontSize(0);
        gXGraphics->FontStyle(0);
    }
    if (macControl->fontFlags & kControlUseFontMask) gXGraphics->FontFamily(macControl->font);
    if (macControl->fontFlags & kControlUseSizeMask) gXGraphics->FontSize(macControl->size);
    if (macControl->fontFlags & kControlUseFaceMask) gXGraphics->FontStyle(macControl->style);
    DrawThemeControl(gXGraphics, info);
    // The port is shared with whatever draws next, so its font, size and style are put back as
    // they were found.
    gXGraphics->FontFamily(family);
    gXGraphics->FontSize(size);
    gXGraphics->FontStyle(face);
    return TRUE;
}

void CControl::PlaceMacControl() {
    XAssertText(macControl, "macControl");
    LongRect interior;
    GetInterior(&interior);
    FrameToWindR(&interior, &macControl->bounds);
    // The pane's place or size has changed, so a clip prepared from the old aperture no longer
    // fits.
    cPreparedView = nullptr;
}

void CControl::SetHilite(UInt8 hilite) {
    // TrackControl calls this on every pass, so an unchanged highlight must not ask for another
    // redraw.
    if (macControl->hilite == hilite) return;
    macControl->hilite = hilite;
    Refresh();
}

// ---------------------------------------------------------------------------
// Place, size, visibility and activation

// The pane's work first; the record follows. Moving the record draws
// nothing by itself, so a move without redraw leaves the window's pending
// update as it was.
void CControl::Offset(SInt32 dh, SInt32 dv, Boolean redraw) {
    CPane::Offset(dh, dv, redraw);
    PlaceMacControl();
}

void CControl::ChangeSize(const Rect* delta, Boolean redraw) {
    CPane::ChangeSize(delta, redraw);
    PlaceMacControl();
}

void CControl::Show() {
    if (visible) return;
    // The record is changed and its rectangle invalidated before the pane's own Show. Hide keeps
    // the same order, so in both cases the control's whole rectangle is due for an update.
    Prepare();
    macControl->visible = TRUE;
    if (itsWindow) itsWindow->InvalRect(&macControl->bounds);
    CPane::Show();
}

void CControl::Hide() {
    if (!visible) return;
    Prepare();
    macControl->visible = FALSE;
    if (itsWindow) itsWindow->InvalRect(&macControl->bounds);
    CPane::Hide();
}

void CControl::Activate() {
    if (active) return;
    active = TRUE;
    cPreparedView = nullptr;
    Prepare();
    // Zero replaces the 255 that Deactivate stored. Until then FindPart answers no part, and the
    // control cannot be clicked.
    macControl->hilite = 0;
    Refresh();
}

// Drawn inactive at once, so a window losing the front shows it without
// waiting for an update.
void CControl::Deactivate() {
    if (!active) return;
    active = FALSE;
    cPreparedView = nullptr;
    Prepare();
    macControl->hilite = kInactiveHilite;
    // The flags and highlight are already set, so a hidden control still looks inactive when it is
    // shown later; only the immediate drawing is skipped.
    if (!itsWindow || !ReallyVisible()) return;
    Rect area;
    FrameToWindR(&itsAperture, &area);
    DrawAll(&area);
    // What was just drawn is taken out of the window's pending update, so it is not drawn a second
    // time.
    itsWindow->ValidRect(&area);
}

// ---------------------------------------------------------------------------
// Clicks

SInt16 CControl::FindPart(Point where) {
    if (!macControl || !macControl->visible || macControl->hilite == kInactiveHilite) return kNoPart;
    if (!PtInRect(where, &macControl->bounds)) return kNoPart;
    switch (macControl->kind & ~kUseWindowFont) {
        case kPushButtonKind:
        case kThemePushButtonKind:
            return kButtonPart;
        case kCheckBoxKind:
        case kRadioButtonKind:
        case kThemeCheckBoxKind:
        case kThemeRadioButtonKind:
            return kCheckBoxPart;
        default:
            return 1;
    }
}

SInt16 CControl::TrackControl(Point start, ControlActionProc action) {
    XAssertText(macControl, "macControl");
    SInt16 pressed = FindPart(start);
    if (pressed == kNoPart) return kNoPart;
    Point where = start;
    Boolean held = TRUE;
    // Parts above 128 are dragged and change the value; the others are pressed and change only the
    // highlight. The two loops differ in their answer too: a drag returns its part wherever the
    // button comes up.
    if (pressed > 128) {
        SInt16 startValue = macControl->value;
        SetHilite(UInt8(pressed));
        while (held && itsWindow) {
            held = itsWindow->TrackMouseLocation(&where);
            // The value is worked out from the starting point and value, not from the previous
            // step, so rounding does not build up during a long drag. It is stored directly,
            // without SetValue's broadcast.
            SInt16 value = IndicatorValue(start, where, startValue);
            if (value != macControl->value) {
                macControl->value = value;
                Refresh();
                if (action) action(macControl, pressed);
            }
            // Refresh only marks the control for redrawing, and tracking does not return to the
            // event loop, so the window is updated on each pass. The window is tested again
            // because the action procedure has run in between.
            if (itsWindow) itsWindow->Update();
        }
        SetHilite(0);
        return pressed;
    }
    SInt16 under = pressed;
    while (held) {
        // The highlight is set before the action procedure runs and the window is updated after
        // it, so one update shows both the press and what the action changed.
        SetHilite(under == pressed ? UInt8(pressed) : UInt8(0));
        if (action) action(macControl, under == pressed ? pressed : kNoPart);
        if (itsWindow) itsWindow->Update();
        // Without a window the mouse cannot be followed. The loop ends after one step with under
        // unchanged, and if that is still the pressed part, it counts as a click.
        if (!itsWindow) break;
        held = itsWindow->TrackMouseLocation(&where);
        // This also runs on the pass that sees the release, so under ends as the part at the
        // release point: pressing 10 and letting go outside gives 0.
        under = FindPart(where);
    }
    SetHilite(0);
    return under == pressed ? pressed : kNoPart;
}

void CControl::DoClick(Point where, SInt16, UInt32) {
    Point local;
    LongPt frame;
    // The click arrives in the pane's drawing coordinates and goes through the frame's to the
    // window's, which FindPart and the record's bounds use.
    QDToFrame(where, &frame);
    FrameToWind(&frame, &local);
    SInt16 part = FindPart(local);
    if (part == kNoPart) return;
    if (part > 128) {
        if (SupportsLiveFeedback()) {
            TrackControl(local, macControl->action);
            return;
        }
        // Without live feedback no action procedure is passed, and the move is reported once at
        // the end as a difference: a value going from 20 to 35 calls DoThumbDragged with 15. A
        // drag that ends where it began reports nothing.
        SInt16 before = GetValue();
        TrackControl(local, nullptr);
        SInt16 delta = SInt16(GetValue() - before);
        if (delta != 0) DoThumbDragged(delta);
        return;
    }
    BroadcastChange(kClickStarted, nullptr);
    // Listeners to the broadcast may have drawn elsewhere, so the port is prepared again before
    // tracking.
    Prepare();
    if (TrackControl(local, macControl->action) == part) DoGoodClick(part);
}
