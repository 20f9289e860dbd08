// The dialog window: making it (from a template or from arguments through
// the shared template 10), the panorama that holds its items, the keys it
// handles itself, the walk for the next keyboard target, and validation.
#include "CDialog.h"

#include <cstring>
#include <string>

#include "CAbstractText.h"
#include "CBevelButton.h"
#include "CButton.h"
#include "CDialogText.h"
#include "CDirector.h"
#include "CEditText.h"
#include "CPanorama.h"
#include "CScrollPane.h"
#include "RWindowTemplate.h"
#include "UResource.h"
#include "USystem7.h"
#include "XByteOrder.h"
#include "XEvents.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XPointRect.h"

namespace {

enum : char { kDialogReturnChar = 13, kDialogEnterChar = 3, kDialogTabChar = 9 };

// The window template's fields that INewDialog writes (high byte first):
// bounds at 0, definition id at 8, visible at 10, close box at 12,
// reference word at 14, the title's length at 18.
enum : SInt32 { kDialogProcOffset = 8, kDialogCloseBoxOffset = 12, kDialogRefConOffset = 14 };

// Sixteen ids count as floating, both ends included: 2048 and 2063 pass, 2047 and 2064 do not.
// INewDialog uses the answer twice, for the floating argument of IWindow and for the background
// brush.
Boolean DialogIsFloatingProc(SInt16 procID) { return procID >= 2048 && procID <= 2063; }

}  // namespace

// ---------------------------------------------------------------------------
// Making

void CDialog::InitDialogFields() {
    // No default button and no panorama is a valid state: GetDefaultButton then returns NULL and
    // ScrollToPane does nothing. Both ways of making a dialog come through here once IWindow has
    // returned.
    itsDefaultButton = nullptr;
    itsPanorama = nullptr;
    scrolls = FALSE;
}

// A dialog made from a template of its own is always registered as not floating, and its content
// colour is left as IWindow set it; INewDialog differs in both.
void CDialog::IDialog(SInt16 windowTemplate, CDesktop* desktop, CDirector* director) {
    IWindow(windowTemplate, FALSE, desktop, director);
    InitDialogFields();
}

// The arguments travel to IWindow through the shared template, so they must all be written before
// that call. bounds is read without a test and must not be NULL.
void CDialog::INewDialog(const Rect* bounds, Boolean visible, SInt16 procID, Boolean closeBox, SInt32 refCon,
                         CDesktop* desktop, CDirector* director) {
    Handle h = UResource::GetMutableWindowResource(kSharedTemplateID);  // -192 when missing
    const SInt32 size = XGetHandleSize(h);
    // The highest byte written below is the title's length at kTitleOffset, so the block must hold
    // at least kTitleOffset + 1 bytes. The test comes before the save, which reads that many.
    if (size < RWindowTemplate::kTitleOffset + 1) XThrow(kErrResNotFound);
    // The template is shared by every dialog made from arguments: what is
    // written here is put back however making the window ends.
    struct Restorer {
        Handle h;
        std::string saved;
        // Reads the handle again instead of keeping a pointer, so the bytes go back to the right
        // place even if the block has moved during IWindow.
        ~Restorer() { memcpy(*h, saved.data(), saved.size()); }
    } restorer{h, std::string(*h, size_t(RWindowTemplate::kTitleOffset + 1))};
    // Points into the handle's block, so it is used only for the writes before IWindow.
    unsigned char* t = reinterpret_cast<unsigned char*>(*h);
    // The cast keeps the bit pattern of negative coordinates: a top of -10 is stored as FF F6 and
    // reads back as -10 when taken as signed.
    PutBE16(t + 0, UInt16(bounds->top));
    PutBE16(t + 2, UInt16(bounds->left));
    PutBE16(t + 4, UInt16(bounds->bottom));
    PutBE16(t + 6, UInt16(bounds->right));
    PutBE16(t + kDialogProcOffset, UInt16(procID));
    // The flag is the first byte of its two-byte field. Stored high byte first, 256 gives the
    // bytes 01 00, while a value of 1 would leave the flag byte zero.
    PutBE16(t + RWindowTemplate::kVisibleOffset, visible ? 256 : 0);
    PutBE16(t + kDialogCloseBoxOffset, closeBox ? 256 : 0);
    PutBE32(t + kDialogRefConOffset, UInt32(refCon));
    // A length of zero makes the title empty whatever text follows it in the template, so that
    // text needs neither clearing nor saving.
    t[RWindowTemplate::kTitleOffset] = 0;

    const Boolean floating = DialogIsFloatingProc(procID);
    IWindow(kSharedTemplateID, floating, desktop, director);
    InitDialogFields();
    const RGBColor background =
        CEditText::ThemeBrushColor(floating ? kUtilityBackgroundBrush : kDialogBackgroundBrush);
    SetContentColor(&background);
    // Shown only after the content colour is set, so this call never brings the window up in the
    // earlier colour.
    if (visible) Show();
}

void CDialog::MakePanorama(Boolean hScroll, Boolean vScroll, Boolean sizeBox) {
    // Both bars are needed for automatic scrolling to the keyboard target. With one bar, or only a
    // size box, there is a scroll pane but ScrollToPane returns at once.
    scrolls = hScroll && vScroll;
    CView* enclosure = this;
    LongRect interior;
    GetInterior(&interior);
    const SInt16 width = SInt16(interior.right - interior.left);
    const SInt16 height = SInt16(interior.bottom - interior.top);
    CScrollPane* scrollPane = nullptr;
    if (hScroll || vScroll || sizeBox) {
        scrollPane = New<CScrollPane>([&](CScrollPane* p) {
            p->IScrollPane(this, this, width, height, 0, 0, sizingElastic, sizingElastic, hScroll, vScroll, sizeBox);
        });
        scrollPane->FitToEnclosure(TRUE, TRUE);
        scrollPane->SetSteps(10, 10);
        scrollPane->SetID(kScrollPaneID);
        enclosure = scrollPane;
    }
    itsPanorama = New<CPanorama>([&](CPanorama* p) {
        p->IPanorama(enclosure, this, width, height, 0, 0, sizingElastic, sizingElastic);
    });
    itsPanorama->FitToEnclosure(TRUE, TRUE);
    itsPanorama->SetWantsClicks(TRUE);
    if (scrollPane) scrollPane->InstallPanorama(itsPanorama);
    // The items' window coordinates are the panorama's frame coordinates.
    LongRect bounds = interior;
    // Moves the interior so that its top left is 0, 0 and its size is unchanged: left 5, right 305
    // becomes 0 to 300. The interior was measured before the scroll pane existed, so the bounds
    // cover the whole of it, scroll bars included.
    OffsetLongRect(&bounds, -interior.left, -interior.top);
    itsPanorama->SetBounds(&bounds);
    itsPanorama->SetID(kPanoramaID);
}

void CDialog::Dispose() {
    // Cleared before the base class takes the window apart, so a call arriving meanwhile finds no
    // button or panorama instead of one being destroyed.
    itsDefaultButton = nullptr;
    itsPanorama = nullptr;
    CWindow::Dispose();
}

// ---------------------------------------------------------------------------
// Keys

Boolean CDialog::IsDialogKey(char theChar, UInt8 keyCode, const EventRecord* macEvent) {
    // Must stay in step with the tests in DoKeyDown. It tells which keys the dialog takes, even
    // when it has no button to answer them.
    return theChar == kDialogReturnChar || theChar == kDialogEnterChar || theChar == kDialogTabChar ||
           keyCode == kVKEscape || (macEvent && USystem7::IsCancelEvent(macEvent));
}

void CDialog::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    if (theChar == kDialogReturnChar || theChar == kDialogEnterChar) {
        if (CButton* button = GetDefaultButton()) button->SimulateClick();
        // The key is used up even without a default button; it does not reach CWindow.
        return;
    }
    if (theChar == kDialogTabChar) {
        // Tab goes forward unless shift is down; without an event record it goes forward.
        DoTab(!(macEvent && (macEvent->modifiers & shiftKey)));
        return;
    }
    if (keyCode == kVKEscape || (macEvent && USystem7::IsCancelEvent(macEvent))) {
        if (CButton* cancel = FindButton(cmdCancel)) cancel->SimulateClick();
        return;
    }
    CWindow::DoKeyDown(theChar, keyCode, macEvent);
}

void CDialog::DoTab(Boolean forward) {
    tGopherInfo info;
    FindGophers(&info);
    CView* target = forward ? info.next : info.previous;
    if (!target || target == gGopher) return;
    if (target->BecomeGopher(TRUE))
        if (auto* text = dynamic_cast<CAbstractText*>(target)) text->SelectAll(TRUE);
}

void CDialog::FindGophers(tGopherInfo* info) {
    *info = tGopherInfo();
    // NULL when the keyboard target is not a view. No view then matches, and the walk ends with
    // next as the first candidate and previous as the last.
    info->current = dynamic_cast<CView*>(gGopher);
    for (CView* view : itsSubviews) WalkGophers(view, info);
    // Wraps round at the ends. With fields A, B, C and C current, the walk finds no next, so it
    // becomes A, and previous is B; with A current, previous becomes C.
    if (!info->next) info->next = info->first;
    if (!info->previous) info->previous = info->last;
}

void CDialog::WalkGophers(CView* view, tGopherInfo* info) {
    if (!view->ReallyVisible()) return;  // with its subviews
    // Tested before CanBeGopher, so the current target is never first, last, next or previous.
    // When it is the only candidate all four stay NULL and DoTab does nothing.
    if (view == info->current) {
        info->passedCurrent = TRUE;
    } else if (view->CanBeGopher()) {
        if (!info->first) info->first = view;
        info->last = view;
        if (info->passedCurrent) {
            if (!info->next) info->next = view;
        } else {
            // Overwritten by each candidate until the current target is met, so the nearest one
            // before it remains.
            info->previous = view;
        }
    }
    // A view is handled before its subviews, so the tab order is the order of the subview lists,
    // depth first.
    for (CView* sub : view->GetSubviews()) WalkGophers(sub, info);
}

// ---------------------------------------------------------------------------
// Buttons

namespace {

struct DialogButtonMatch {
    SInt32 cmd;
    Boolean bevel;
};

Boolean DialogMatchesButton(CView* view, void* data) {
    const auto* match = static_cast<DialogButtonMatch*>(data);
    if (match->bevel) {
        auto* bevel = dynamic_cast<CBevelButton*>(view);
        return bevel && bevel->GetClickCmd() == match->cmd;
    }
    auto* button = dynamic_cast<CButton*>(view);
    return button && button->GetClickCmd() == match->cmd;
}

}  // namespace

CButton* CDialog::FindButton(SInt32 cmd) {
    DialogButtonMatch match = {cmd, FALSE};
    // The cast holds because with bevel FALSE the match function accepts only a CButton; no match
    // stays NULL.
    return static_cast<CButton*>(MatchView(DialogMatchesButton, &match));
}

CBevelButton* CDialog::FindBevelButton(SInt32 cmd) {
    DialogButtonMatch match = {cmd, TRUE};
    return static_cast<CBevelButton*>(MatchView(DialogMatchesButton, &match));
}

void CDialog::SetCmdEnable(SInt32 cmd, Boolean enable) {
    CPane* pane = FindButton(cmd);
    // A bevel button is tried only when no plain button has the command. If both carry it, only
    // the plain one changes.
    if (!pane) pane = FindBevelButton(cmd);
    if (!pane) return;
    if (enable)
        pane->Activate();
    else
        pane->Deactivate();
}

void CDialog::SetDefaultCmd(SInt32 cmd) {
    if (CButton* button = FindButton(cmd)) SetDefaultButton(button);
}

CButton* CDialog::GetDefaultButton() {
    if (!itsDefaultButton) return nullptr;
    // Compares addresses only and never looks inside the remembered button, which may have been
    // disposed since. If it is no longer among the dialog's views it is forgotten.
    CView* found = MatchView([](CView* view, void* data) -> Boolean { return view == data; }, itsDefaultButton);
    if (!found) itsDefaultButton = nullptr;
    return itsDefaultButton;
}

void CDialog::SetDefaultButton(CButton* button) {
    // The old button is fetched through GetDefaultButton, so one that has left the dialog is not
    // called. Setting the same button again does not switch it off first.
    if (CButton* old = GetDefaultButton(); old && old != button) old->SetDefault(FALSE);
    itsDefaultButton = button;
    if (button) button->SetDefault(TRUE);
}

// ---------------------------------------------------------------------------
// Scrolling to the keyboard target

void CDialog::ScrollToPane(CPane* pane) {
    if (!scrolls || !itsPanorama || !pane) return;
    LongRect frame;
    pane->GetFrame(&frame);
    Rect wind;
    // The pane and the panorama each have their own frame coordinates, so the rectangle goes
    // through window coordinates to be compared with the visible area.
    pane->FrameToWindR(&frame, &wind);
    InsetRect(&wind, -2, -2);
    LongRect r;
    itsPanorama->WindToFrameR(&wind, &r);
    LongRect seen;
    itsPanorama->GetAperture(&seen);
    SInt16 hScale = 1, vScale = 1;
    itsPanorama->GetScales(&hScale, &vScale);
    // Pixels to move the visible area by: the pane's far edge last, or its
    // near edge first.
    auto delta = [](SInt32 lo, SInt32 hi, SInt32 seenLo, SInt32 seenHi) -> SInt32 {
        // With 0 to 100 visible, a pane from 90 to 120 gives 20 and one from -15 to 10 gives -15.
        // The far edge is tested first, so it decides for a pane that sticks out at both ends.
        if (hi > seenHi) return hi - seenHi;
        if (lo < seenLo) return lo - seenLo;
        return 0;
    };
    const SInt32 dh = delta(r.left, r.right, seen.left, seen.right);
    const SInt32 dv = delta(r.top, r.bottom, seen.top, seen.bottom);
    if (dh == 0 && dv == 0) return;
    // Whole units, rounded away from zero so the edge is really shown.
    auto units = [](SInt32 pixels, SInt16 scale) -> SInt32 {
        // Plain division would drop the remainder. At scale 10, 3 pixels give 1 unit, 11 give 2
        // and -3 give -1, where truncation would give 0, 1 and 0.
        return pixels >= 0 ? (pixels + scale - 1) / scale : -((-pixels + scale - 1) / scale);
    };
    LongPt position;
    itsPanorama->GetPosition(&position);
    LongPt to = {position.v + units(dv, vScale), position.h + units(dh, hScale)};
    if (to.h != position.h || to.v != position.v) itsPanorama->ScrollTo(&to, TRUE);
}

void CDialog::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    // Only a provider that is a pane is scrolled to; the base class gets every notice in either
    // case.
    if (reason == kBureaucratIsGopher)
        if (auto* pane = dynamic_cast<CPane*>(provider)) ScrollToPane(pane);
    CWindow::ProviderChanged(provider, reason, info);
}

// ---------------------------------------------------------------------------
// Validation and closing

Boolean CDialog::Validate() {
    // The match function validates the fields as it is asked about them, and the view it accepts
    // is one that failed. That field gets its text selected and the keyboard, ready for
    // correction.
    if (itsSubviews.empty()) return TRUE;
    CView* invalid = MatchView(
        [](CView* view, void*) -> Boolean {
            auto* field = dynamic_cast<CDialogText*>(view);
            return field && !field->Validate();
        },
        nullptr);
    if (!invalid) return TRUE;
    auto* field = static_cast<CDialogText*>(invalid);
    field->SelectAll(TRUE);
    field->BecomeGopher(TRUE);
    return FALSE;
}

void CDialog::Close(UInt16 modifiers) {
    // A field that fails keeps the dialog open, with Validate having already moved the keyboard to
    // it.
    if (Validate()) CWindow::Close(modifiers);
}
